/*
 * Supplies what a report starts from: its default variables, the captions of its copies and the
 * path of its template. Captions come from the data module first and from a fixed list second, and
 * the variables use that same lookup for copy 1. Template names are checked as text only, without
 * looking at the disk.
 */
#include "core/reports/engine/ReportDefaults.h"

#include "core/session/engine/MainModule.h"
#include "core/session/engine/ProgramSettings.h"

#include <QDir>

QString ReportCopyCaption(TMyDM& dm, int copia) {
    static const QStringList defaults = {QStringLiteral("ORIGINAL"),   QStringLiteral("DUPLICADO"),
                                         QStringLiteral("TRIPLICADO"), QStringLiteral("QUADRUPLICADO"),
                                         QStringLiteral("CÓPIA"),      QStringLiteral("2ª Via")};
    // Copy 1 becomes index 0; 0 or -1 is also taken as the first copy and 9 as the sixth, so
    // defaults[i] stays in range.
    const int i = std::clamp(copia, 1, 6) - 1;
    // value() gives an empty caption where the data module has no entry at i, and the default then
    // steps in.
    const QString caption = dm.NomeCopias.value(i);
    return caption.isEmpty() ? defaults[i] : caption;
}

QVariantHash ReportDefaultVariables(TMyDM& dm) {
    return {{QStringLiteral("Filtro"), QString()},
            // The data module keeps no other name of the licensed company.
            {QStringLiteral("NomeLicenca"), dm.NomeEmpresa},
            {QStringLiteral("NomeEmpresa"), dm.NomeEmpresa},
            {QStringLiteral("NomePrograma"), QStringLiteral("Kelvamar")},
            {QStringLiteral("Certificado"), kv::SoftwareCertificateSetting(dm)},
            {QStringLiteral("Copia"), ReportCopyCaption(dm, 1)}};
}

QString ReportTemplateFile(const QString& reportsDir, const QString& name) {
    // Trimmed before the tests, so " .. " is refused like "..". "a/b" and "C:b" are refused too,
    // while "a..b" passes, since two dots count only as the whole name.
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QLatin1Char('/')) ||
        n.contains(QLatin1Char('\\')) || n.contains(QLatin1Char(':')))
        return {};
    return QDir(reportsDir).filePath(n);
}
