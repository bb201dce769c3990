#pragma once

// What the report module decides before any template is drawn: which templates and
// copies a print job holds and in what order, the PDF file a document is written to, and
// the printer a template prints on.

#include <QString>
#include <QVector>

namespace kv {

// A template of a document type with the copies it prints ("" or 0 copies: left out).
struct TFormularioCopias {
    QString formulario;
    int copias = 0;
};
// One template of the job and the copy it is (1 …), which names its caption.
struct TPaginaDoTrabalho {
    QString formulario;
    int copia = 0;
    bool operator==(const TPaginaDoTrabalho&) const = default;
};
// Copy by copy, each template in its order while it still has copies left: A×2, B×1
// gives A/1, B/1, A/2.
QVector<TPaginaDoTrabalho> PlanoDoTrabalho(const QVector<TFormularioCopias>& formularios);

// The PDF file of a document: type, "_N" number, "_A" year, "_S" series (none for "-"),
// "_V" version (budgets), ".pdf" — "FT_N25_A2011_SA.pdf".
QString NomeDoPdf(const QString& tipo, int numero, int ano, const QString& serie, const QString& versao = {});
// The folder PDFs go to: the company's setting, else the program's own; with its separator.
QString PastaDoPdf(const QString& pastaDaEmpresa, const QString& pastaDoPrograma);

// The printer of a template: its own "Default" stands for the engine's default; a printer
// asked for wins unless it is the template's own in other letters; with none asked, the
// engine's default means the system's default printer.
QString ImpressoraDoModelo(const QString& doModelo, const QString& pedida, const QString& textoPredefinida,
                           const QString& predefinidaDoSistema);

} // namespace kv
