#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv {

enum class MessageKind { Confirm, Warning, Info, Error, ErrorRetry, Validation };

// Receives a box in place of the screen and answers with the button pressed
// (a QMessageBox::StandardButton). Tests and batch runs install one.
using MessageSink = std::function<int(MessageKind kind, const QString& title, const QString& text)>;

// Installs the sink (an empty one restores the real boxes); returns the previous one.
MessageSink setMessageSink(MessageSink sink);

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

// "Confirmação", "Sim"/"Não": true on "Sim".
bool ConfirmBox(const QString& text);
// "Aviso", "Informação", "Erro" with one "OK" button: true on OK.
bool WarningBox(const QString& text);
bool InfoBox(const QString& text);
bool ErrorBox(const QString& text);
// "Erro" with "Repetir"/"Cancelar": true on "Repetir" (most callers ignore it).
bool ErrorRetryBox(const QString& text);

// Shows the gathered validation lines (each usually beginning with "- ") together in
// one box under the title. Nothing is shown for an empty list; returns whether a box
// was shown.
bool ValidationBox(const QString& title, const QStringList& lines, const QString& instruction = {},
                   const QString& footer = {});

} // namespace kv
