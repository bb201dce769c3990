/*
 * Routes each user message to one of two process-wide callbacks, or to the log when neither is
 * set. The report and ask helpers all go through DeliverMessage, which looks at both slots on
 * every call, so a callback swapped in takes effect from the next message. The setters hand back
 * the previous callback so that a caller can restore it.
 */
#include "platform/data/Messages.h"

#include <QDebug>

namespace kv {

namespace {

MessageSink& sinkSlot() {
    static MessageSink sink;
    return sink;
}

MessageSink& presenterSlot() {
    static MessageSink presenter;
    return presenter;
}

} // namespace

MessageSink setMessageSink(MessageSink sink) {
    // The old callback is moved out first because the next line overwrites the slot.
    MessageSink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}

const MessageSink& currentMessageSink() {
    return sinkSlot();
}

MessageSink setMessagePresenter(MessageSink presenter) {
    MessageSink previous = std::move(presenterSlot());
    presenterSlot() = std::move(presenter);
    return previous;
}

int DeliverMessage(MessageKind kind, const QString& title, const QString& text) {
    if (const MessageSink& sink = sinkSlot()) return sink(kind, title, text);
    if (const MessageSink& presenter = presenterSlot()) return presenter(kind, title, text);
    qWarning().noquote() << title + QStringLiteral(": ") + text;
    // With nobody to answer, the kind decides: a confirmation gets No, so AskConfirm returns
    // false, while a retry or cancellable question gets Cancel.
    switch (kind) {
    case MessageKind::Confirm:
    case MessageKind::ConfirmDefaultNo:
        return AnswerNo;
    case MessageKind::ErrorRetry:
    case MessageKind::ConfirmCancel:
        return AnswerCancel;
    default:
        return AnswerOk;
    }
}

void ReportError(const QString& text) {
    DeliverMessage(MessageKind::Error, QStringLiteral("Erro"), text);
}

void ReportWarning(const QString& text) {
    DeliverMessage(MessageKind::Warning, QStringLiteral("Aviso"), text);
}

void ReportInfo(const QString& text) {
    DeliverMessage(MessageKind::Info, QString::fromUtf8("Informação"), text);
}

bool AskConfirm(const QString& text) {
    return DeliverMessage(MessageKind::Confirm, QString::fromUtf8("Confirmação"), text) == AnswerYes;
}

bool AskConfirmDefaultNo(const QString& text) {
    return DeliverMessage(MessageKind::ConfirmDefaultNo, QString::fromUtf8("Confirmação"), text) == AnswerYes;
}

int AskConfirmCancel(const QString& text) {
    return DeliverMessage(MessageKind::ConfirmCancel, QString::fromUtf8("Confirmação"), text);
}

QString ValidationText(const QStringList& lines) {
    QStringList shown;
    for (const QString& entry : lines) {
        // An entry may itself hold several lines: "A\n\n B" and "" together give "A\nB".
        for (const QString& line : entry.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty()) shown << trimmed;
        }
    }
    return shown.join(QLatin1Char('\n'));
}

bool ReportValidation(const QString& title, const QStringList& lines) {
    const QString text = ValidationText(lines);
    if (text.isEmpty()) return false;
    DeliverMessage(MessageKind::Validation, title, text);
    return true;
}

} // namespace kv
