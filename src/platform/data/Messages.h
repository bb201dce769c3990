#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kv {

// ConfirmDefaultNo: a question whose box stands on "Não" (Enter keeps what is safe).
enum class MessageKind {
    Confirm,
    Warning,
    Info,
    Error,
    ErrorRetry,
    Validation,
    ConfirmCancel,
    ConfirmDefaultNo
};

// The answers a sink gives: the message-box buttons' values (QMessageBox::StandardButton),
// fixed here so that code without widgets can read them.
enum MessageAnswer : int {
    AnswerOk = 0x400,
    AnswerYes = 0x4000,
    AnswerNo = 0x10000,
    AnswerRetry = 0x80000,
    AnswerCancel = 0x400000
};

// Receives a message in place of the screen and answers with the button pressed.
// Tests and batch runs install one.
using MessageSink = std::function<int(MessageKind kind, const QString& title, const QString& text)>;

// Installs the sink (an empty one restores the presenter); returns the previous one.
MessageSink setMessageSink(MessageSink sink);
const MessageSink& currentMessageSink();

// Installs a sink for the lifetime of the object and puts the previous one back.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink sink) : m_previous(setMessageSink(std::move(sink))) {}
    ~ScopedMessageSink() { setMessageSink(std::move(m_previous)); }
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    MessageSink m_previous;
};

// What shows a message on the screen: the windows side installs its message boxes.
// Without one (a run without windows) the text goes to the log and the safe answer
// (OK, or No for a question) comes back.
MessageSink setMessagePresenter(MessageSink presenter);

// The sink when one is installed, else the presenter, else the log.
int DeliverMessage(MessageKind kind, const QString& title, const QString& text);

// How engine code reports to the user: through the sink or the presenter, never a
// widget of its own. The titles are the boxes' ("Erro", "Aviso", "Informação",
// "Confirmação").
void ReportError(const QString& text);
void ReportWarning(const QString& text);
void ReportInfo(const QString& text);
// True on "Sim".
bool AskConfirm(const QString& text);
// The same question with "Não" as the box's default button.
bool AskConfirmDefaultNo(const QString& text);
// "Sim", "Não" or "Cancelar" (AnswerYes, AnswerNo, AnswerCancel): a question whose step
// can still be called off.
int AskConfirmCancel(const QString& text);

// The lines of a validation list as one text: every line of every entry, trimmed, the
// empty ones left out.
QString ValidationText(const QStringList& lines);
// Reports the gathered lines together under the title (a Validation message); nothing
// when there are none. Returns whether anything was reported.
bool ReportValidation(const QString& title, const QStringList& lines);

} // namespace kv
