/*
 * Answers what the document editors ask before they act: whether a key finds a stored document,
 * whether a series may be seen, whether a changed date fits the document's year and which
 * calculator to start. The functions keep no state between calls, and apart from the calculator
 * search they do not build on each other.
 */
#include "invoicing/engine/DocBase.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/db/Db.h"
#include "platform/db/StoredProc.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace kv::db;

qint64 NumDocExists(TMyDM& dm, const TDocKind& kind, int numero, int ano, const QString& tipo,
                    const QString& serie) {
    Transaction tr(dm.WorkDatabase(), TransactionOptions::reading());
    StoredProc sp(tr, kind.ProcLocalizar);
    sp.setParam(QStringLiteral("TIPO"), tipo);
    sp.setParam(QStringLiteral("ANO"), ano);
    sp.setParam(QStringLiteral("SERIE"), serie);
    sp.setParam(QStringLiteral("NUMERO"), numero);
    sp.execute();
    const QVariant id = sp.hasRow() ? sp.output(QStringLiteral("ID")) : QVariant();
    // No row, a null ID and an ID of 0 or less all become -1, so callers have one value to test.
    return id.isNull() || id.toLongLong() <= 0 ? -1 : id.toLongLong();
}

bool PodeConsultarSerie(TMyDM& dm, const QString& serie) {
    if (dm.GetUserField(dm.UserID, QStringLiteral("CONSULTA_DOC_OUTRA_SERIE")).toBool()) return true;
    return TMyDM::NormalizeSerie(serie) == dm.Serie();
}

bool ValidarAnoDocumento(bool emEdicao, int anoDocumento, const QDateTime& data, QString& erro) {
    // Only years are compared, so an invalid date passes here; erro is written only on refusal.
    if (!emEdicao || !data.isValid() || data.date().year() == anoDocumento) return true;
    erro = QString::fromUtf8("Não pode alterar a data do documento para um ano diferente!");
    return false;
}

QStringList CalculadorasConhecidas() {
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QString ProgramaCalculadora(const QString& configurada) {
    const QString nome = configurada.trimmed();
    if (!nome.isEmpty()) {
        // A full path must name an executable file; a bare name is looked up on the PATH.
        if (nome.contains(QLatin1Char('/'))) {
            const QFileInfo f(nome);
            return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
        }
        // A configured program that is not found gives an empty result. The known calculators are
        // tried only when the setting is blank.
        return QStandardPaths::findExecutable(nome);
    }
    for (const QString& c : CalculadorasConhecidas()) {
        const QString p = QStandardPaths::findExecutable(c);
        if (!p.isEmpty()) return p;
    }
    return {};
}
