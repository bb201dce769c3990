#pragma once

#include "core/shell/engine/DocEditors.h"

#include <QString>
#include <QStringList>
#include <functional>

// One document printed again: one template in the copies asked, each with its caption
// ("Copia"), on a printer or into a PDF in a folder.
struct TDocReprint {
    TDocKey key;
    int tipoRelatorio = 11;
    QString formulario; // empty: the type's first
    QStringList copias; // the caption of each copy, in order
    QString impressora; // on paper: this printer ("" the system's default)
    QString pastaPdf;   // not empty: a PDF named after the document in this folder
};
enum class TReprintResult { Ok, NotFound, Failed };

// A document's print-outs as the editors and lists ask for them: printed, written to
// PDF, previewed. The report module, later in the program's order, installs itself; the
// callers reach it without knowing it. `tipoRelatorio` is the report kind (11 commercial
// documents …), `formulario` empty means the type's own templates and `copias` -1 the
// type's own counts.
class DocPrintService {
public:
    struct Handlers {
        std::function<bool(const TDocKey&, const QString& formulario, int copias, int tipoRelatorio,
                           bool silent)>
            print;
        // The PDF's full name; empty when none was written.
        std::function<QString(const TDocKey&, const QString& formulario, int copias, int tipoRelatorio,
                              bool silent)>
            pdf;
        // semSaida: only looked at (an open document): no print or export from the preview.
        std::function<bool(const TDocKey&, const QString& formulario, int tipoRelatorio, int destino,
                           bool semSaida)>
            preview;
        // No message for a document that is not there: the caller says it.
        std::function<TReprintResult(const TDocReprint&)> reprint;
        // Whether the documents of a report kind can be printed.
        std::function<bool(int tipoRelatorio)> supports;
    };
    // Answers the handlers it replaces.
    static Handlers Install(Handlers handlers);
    static bool Available();

    // Without a module installed: a message, and false or an empty name.
    static bool PrintDoc(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                         bool silent = false);
    static QString PrintDocToPDF(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                                 bool silent = false);
    static bool PreviewDoc(const TDocKey& key, const QString& formulario, int tipoRelatorio, int destino = 0,
                           bool semSaida = false);
    static TReprintResult Reprint(const TDocReprint& reprint);
    static bool Supports(int tipoRelatorio);
};
