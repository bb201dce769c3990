/*
 * Passes print, PDF, preview and reprint requests on to the set of handlers installed last. That
 * set is one static object shared by the whole program. Each request checks its own handler before
 * the call, so a partly filled set serves the requests it covers; for the rest the user gets a
 * message and the caller the failure value of that request.
 */
#include "core/reports/engine/DocPrintService.h"

#include "platform/data/Messages.h"

namespace {

// Made on the first call, so Install also works while other static objects are still being set up.
DocPrintService::Handlers& handlers() {
    static DocPrintService::Handlers h;
    return h;
}

void NotAvailable() {
    kv::ReportInfo(
        QString::fromUtf8("A impressão de documentos não está disponível nesta versão do programa."));
}

} // namespace

// The old set is copied out before the new one is moved in, so a caller can restore it with a
// second Install.
DocPrintService::Handlers DocPrintService::Install(Handlers h) {
    Handlers before = handlers();
    handlers() = std::move(h);
    return before;
}

// Looks at print alone: a set with only pdf filled answers false here, though PrintDocToPDF would
// work.
bool DocPrintService::Available() {
    return bool(handlers().print);
}

bool DocPrintService::PrintDoc(const TDocKey& key, const QString& formulario, int copias, int tipoRelatorio,
                               bool silent) {
    if (!handlers().print) {
        NotAvailable();
        return false;
    }
    return handlers().print(key, formulario, copias, tipoRelatorio, silent);
}

QString DocPrintService::PrintDocToPDF(const TDocKey& key, const QString& formulario, int copias,
                                       int tipoRelatorio, bool silent) {
    if (!handlers().pdf) {
        NotAvailable();
        return {};
    }
    return handlers().pdf(key, formulario, copias, tipoRelatorio, silent);
}

bool DocPrintService::PreviewDoc(const TDocKey& key, const QString& formulario, int tipoRelatorio,
                                 int destino, bool semSaida) {
    if (!handlers().preview) {
        NotAvailable();
        return false;
    }
    return handlers().preview(key, formulario, tipoRelatorio, destino, semSaida);
}

TReprintResult DocPrintService::Reprint(const TDocReprint& reprint) {
    if (!handlers().reprint) {
        NotAvailable();
        return TReprintResult::Failed;
    }
    return handlers().reprint(reprint);
}

bool DocPrintService::Supports(int tipoRelatorio) {
    // Calling an empty std::function throws, so the first test must stay in front; a missing
    // handler means no, without a message.
    return handlers().supports && handlers().supports(tipoRelatorio);
}
