/*
 * Settles what a print job needs before anything is drawn: the order of its pages, the path of its
 * PDF and its printer. The functions keep no state and touch neither disk nor database, so each
 * result follows from the arguments alone.
 */
#include "output/reports/engine/ReportsModule.h"

#include <QDir>
#include <algorithm>

namespace kv {

QVector<TPaginaDoTrabalho> PlanoDoTrabalho(const QVector<TFormularioCopias>& formularios) {
    int copias = 0;
    // The highest count sets the number of rounds. Rounds start at 1, so a template with a count
    // of 0 never enters the plan.
    for (const TFormularioCopias& f : formularios) copias = std::max(copias, f.copias);
    QVector<TPaginaDoTrabalho> plano;
    for (int k = 1; k <= copias; ++k)
        for (const TFormularioCopias& f : formularios)
            if (!f.formulario.trimmed().isEmpty() && f.copias >= k) plano.append({f.formulario, k});
    return plano;
}

namespace {
// A part of a file name from a document's key: letters, digits and "-" only, so that no
// code can reach another folder.
QString ParteDoNome(const QString& texto) {
    QString out;
    for (const QChar c : texto.trimmed())
        if (c.isLetterOrNumber() || c == QLatin1Char('-')) out += c;
    return out;
}
} // namespace

QString NomeDoPdf(const QString& tipo, int numero, int ano, const QString& serie, const QString& versao) {
    QString nome = ParteDoNome(tipo) + QStringLiteral("_N%1_A%2").arg(numero).arg(ano);
    const QString s = ParteDoNome(serie);
    // ParteDoNome keeps "-", so a series of "-" has to be left out here by name.
    if (!s.isEmpty() && s != QLatin1String("-")) nome += QStringLiteral("_S") + s;
    if (!ParteDoNome(versao).isEmpty()) nome += QStringLiteral("_V") + ParteDoNome(versao);
    return nome + QStringLiteral(".pdf");
}

QString PastaDoPdf(const QString& pastaDaEmpresa, const QString& pastaDoPrograma) {
    QString pasta = pastaDaEmpresa.trimmed().isEmpty() ? pastaDoPrograma : pastaDaEmpresa.trimmed();
    if (!pasta.endsWith(QLatin1Char('/')) && !pasta.endsWith(QDir::separator())) pasta += QLatin1Char('/');
    return pasta;
}

QString ImpressoraDoModelo(const QString& doModelo, const QString& pedida, const QString& textoPredefinida,
                           const QString& predefinidaDoSistema) {
    // With "Default" on the template and no printer asked for, the system's printer results; "hp1"
    // asked for against the template's "HP1" gives "HP1".
    const QString modelo = doModelo == QLatin1String("Default") ? textoPredefinida : doModelo;
    if (pedida.isEmpty()) return modelo == textoPredefinida ? predefinidaDoSistema : modelo;
    return pedida.compare(modelo, Qt::CaseInsensitive) == 0 ? modelo : pedida;
}

} // namespace kv
