#pragma once

#include "core/shell/engine/DocEditors.h"

#include <QString>
#include <functional>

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
        std::function<bool(const TDocKey&, const QString& formulario, int tipoRelatorio, int destino)>
            preview;
    };
    // Answers the handlers it replaces.
    static Handlers Install(Handlers handlers);
    static bool Available();

    // Without a module installed: a message, and false or an empty name.
    static bool PrintDoc(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                         bool silent = false);
    static QString PrintDocToPDF(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                                 bool silent = false);
    static bool PreviewDoc(const TDocKey& key, const QString& formulario, int tipoRelatorio, int destino = 0);
};
