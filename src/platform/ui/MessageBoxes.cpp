/*
 * Turns message kinds and ready-made questions into modal boxes with Portuguese captions.
 * InstallMessageBoxes() registers a presenter that maps a kind to icon, buttons and escape answer,
 * while the *Box functions go straight to the same showBox(). There a message sink comes first,
 * then the log when no widget application runs, and last a real QMessageBox. The answer is a
 * standard button's value as an int, whichever way it was obtained.
 */
#include "platform/ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QPushButton>

namespace kv {

namespace {

// The engines' answers are the box's buttons, so one converts to the other by value.
constexpr bool sameValue(MessageAnswer a, QMessageBox::StandardButton b) {
    return int(a) == int(b);
}
// The presenter returns button values where callers expect a MessageAnswer, so a mismatch has to
// stop the build rather than turn one answer into another.
static_assert(sameValue(AnswerOk, QMessageBox::Ok) && sameValue(AnswerYes, QMessageBox::Yes) &&
              sameValue(AnswerNo, QMessageBox::No) && sameValue(AnswerRetry, QMessageBox::Retry) &&
              sameValue(AnswerCancel, QMessageBox::Cancel));

// One button of a box: the standard button decides role and answer, the caption only what is read
// on it.
struct BoxButton {
    QMessageBox::StandardButton button;
    const char* caption; // UTF-8
};

// Without a widget application (a command-line run) there is nothing to show on:
// the text goes to the log and the box answers with its safe button.
int showBox(MessageKind kind, const QString& title, const QString& text, QMessageBox::Icon icon,
            std::initializer_list<BoxButton> buttons, QMessageBox::StandardButton escape,
            QMessageBox::StandardButton standing = QMessageBox::NoButton) {
    // An installed sink takes the message whole: its answer is returned as it is, and neither box
    // nor log line follows.
    if (const MessageSink& sink = currentMessageSink()) return sink(kind, title, text);
    // The cast also fails for a plain QCoreApplication, under which no widget may be created.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning().noquote() << title + QStringLiteral(": ") + text;
        return escape;
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // caller's text, never markup
    box.setWindowModality(Qt::ApplicationModal);
    // Adding the standard button and only then replacing its text keeps its identity, which
    // standardButton() needs below.
    for (const BoxButton& b : buttons) box.addButton(b.button)->setText(QString::fromUtf8(b.caption));
    // Enter takes the first button of the list unless another is named: "Sim" for Confirm, "Não"
    // for ConfirmDefaultNo. Both this and the escape button must already be in the box to be
    // found.
    box.setDefaultButton(standing != QMessageBox::NoButton ? standing : buttons.begin()->button);
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // A box closed without any button counts as escaped.
    return clicked ? box.standardButton(clicked) : escape;
}

int okBox(MessageKind kind, const char* title, const QString& text, QMessageBox::Icon icon) {
    return showBox(kind, QString::fromUtf8(title), text, icon, {{QMessageBox::Ok, "OK"}}, QMessageBox::Ok);
}

} // namespace

void InstallMessageBoxes() {
    setMessagePresenter([](MessageKind kind, const QString& title, const QString& text) {
        switch (kind) {
        case MessageKind::Confirm:
            return showBox(kind, title, text, QMessageBox::Question,
                           {{QMessageBox::Yes, "Sim"}, {QMessageBox::No, "Não"}}, QMessageBox::No);
        // Same box as Confirm, but Enter answers "Não".
        case MessageKind::ConfirmDefaultNo:
            return showBox(kind, title, text, QMessageBox::Question,
                           {{QMessageBox::Yes, "Sim"}, {QMessageBox::No, "Não"}}, QMessageBox::No,
                           QMessageBox::No);
        case MessageKind::ConfirmCancel:
            return showBox(
                kind, title, text, QMessageBox::Question,
                {{QMessageBox::Yes, "Sim"}, {QMessageBox::No, "Não"}, {QMessageBox::Cancel, "Cancelar"}},
                QMessageBox::Cancel);
        case MessageKind::ErrorRetry:
            return showBox(kind, title, text, QMessageBox::Critical,
                           {{QMessageBox::Retry, "Repetir"}, {QMessageBox::Cancel, "Cancelar"}},
                           QMessageBox::Cancel);
        case MessageKind::Error:
            return showBox(kind, title, text, QMessageBox::Critical, {{QMessageBox::Ok, "OK"}},
                           QMessageBox::Ok);
        case MessageKind::Info:
            return showBox(kind, title, text, QMessageBox::Information, {{QMessageBox::Ok, "OK"}},
                           QMessageBox::Ok);
        case MessageKind::Warning:
        case MessageKind::Validation:
            return showBox(kind, title, text, QMessageBox::Warning, {{QMessageBox::Ok, "OK"}},
                           QMessageBox::Ok);
        }
        // A kind without a case above shows nothing and answers OK.
        return int(QMessageBox::Ok);
    });
}

// Escape, and a run with nothing to show on, both count as "Não", so true needs an explicit yes.
bool ConfirmBox(const QString& text) {
    return showBox(MessageKind::Confirm, QString::fromUtf8("Confirmação"), text, QMessageBox::Question,
                   {{QMessageBox::Yes, "Sim"}, {QMessageBox::No, "Não"}},
                   QMessageBox::No) == QMessageBox::Yes;
}

// OK is also the escape answer here, so closing the box or only logging the text gives true as
// well.
bool WarningBox(const QString& text) {
    return okBox(MessageKind::Warning, "Aviso", text, QMessageBox::Warning) == QMessageBox::Ok;
}

bool InfoBox(const QString& text) {
    return okBox(MessageKind::Info, "Informação", text, QMessageBox::Information) == QMessageBox::Ok;
}

bool ErrorBox(const QString& text) {
    return okBox(MessageKind::Error, "Erro", text, QMessageBox::Critical) == QMessageBox::Ok;
}

bool ErrorRetryBox(const QString& text) {
    return showBox(MessageKind::ErrorRetry, QStringLiteral("Erro"), text, QMessageBox::Critical,
                   {{QMessageBox::Retry, "Repetir"}, {QMessageBox::Cancel, "Cancelar"}},
                   QMessageBox::Cancel) == QMessageBox::Retry;
}

bool ValidationBox(const QString& title, const QStringList& lines, const QString& instruction,
                   const QString& footer) {
    // The lines are turned into text first, and if that is empty an instruction or footer alone
    // does not open a box.
    const QString shown = ValidationText(lines);
    if (shown.isEmpty()) return false;
    // Instruction, lines and footer are separated by one empty line; an empty part is left out, so
    // no double gap appears.
    QStringList parts;
    if (!instruction.isEmpty()) parts << instruction;
    parts << shown;
    if (!footer.isEmpty()) parts << footer;
    showBox(MessageKind::Validation, title, parts.join(QStringLiteral("\n\n")), QMessageBox::Warning,
            {{QMessageBox::Ok, "OK"}}, QMessageBox::Ok);
    return true;
}

} // namespace kv
