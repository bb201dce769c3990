/*
 * Passes e-mail requests to the one composer installed for the process and returns its answer;
 * without one, the user is told and nothing is sent.
 */
#include "core/shell/engine/EmailComposer.h"

#include "platform/data/Messages.h"

namespace {
TEmailComposerFn& composer() {
    static TEmailComposerFn c;
    return c;
}
} // namespace

void SetEmailComposer(TEmailComposerFn c) {
    composer() = std::move(c);
}

bool ComposeEmail(const TEmailRequest& request) {
    if (!composer()) {
        kv::ReportInfo(QStringLiteral("O envio por email não está disponível nesta versão do programa."));
        return false;
    }
    return composer()(request);
}
