#pragma once

#include <QString>
#include <functional>

// A message a window of any subsystem asks the user to complete and send: the e-mail
// composer registers itself here, so that the document windows reach it without
// knowing its subsystem.
struct TEmailRequest {
    QString to, cc, bcc; // addresses joined by ";"
    QString subject;
    QString html;  // the body
    QString files; // paths joined by ";"
};

// The composer's Execute: true when the message was sent.
using TEmailComposerFn = std::function<bool(const TEmailRequest&)>;
void SetEmailComposer(TEmailComposerFn composer);
// False, with a message, when no composer is registered.
bool ComposeEmail(const TEmailRequest& request);
