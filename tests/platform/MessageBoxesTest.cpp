/*
 * Checks the message box functions in two ways: against real QMessageBox windows, and against a
 * sink that takes the place of the windows. For real boxes, a polling timer set up before the
 * blocking call reads the open window into a SeenBox and then closes it, so the test can compare
 * both what was displayed and what the call returned. The sink test records kind, title and text
 * instead and supplies the answer itself. Presenter and sink outlive a single call, so tests that
 * replace them put the earlier one back.
 */
#include "platform/ui/MessageBoxes.h"
#include "platform/data/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// What a real box looked like on screen.
struct SeenBox {
    // Stays false when `show` returns without the timer having met a box, so tests assert it
    // before trusting the other fields.
    bool found = false;
    QString title;
    QString text;
    QStringList buttons;
    QString standing; // the default button's caption
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
};

// Runs `show` while a timer waits for the modal box, records it and clicks the
// button captioned `click`.
SeenBox showAndClick(const std::function<void()>& show, const QString& click) {
    SeenBox seen;
    QTimer timer;
    timer.setInterval(5);
    // The call in `show` blocks while its box is open, so this handler runs from the box's own
    // event loop. Capturing locals by reference works because the timer dies when the function
    // returns.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up at the first tick; the timer keeps running and looks again 5 ms
        // later.
        if (!box) return;
        // Stopped before the click so that no further tick handles the same box twice.
        timer.stop();
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.format = box->textFormat();
        if (box->defaultButton()) seen.standing = box->defaultButton()->text();
        QAbstractButton* target = nullptr;
        // Goes through the whole list before clicking, so `buttons` holds every caption even when
        // the target comes first.
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (b->text() == click) target = b;
        }
        // A caption that no button carries must still close the box, otherwise `show` would never
        // return and the test would hang.
        if (target)
            target->click();
        else
            box->reject();
    });
    timer.start();
    show();
    return seen;
}

struct BoxCase {
    const char* name;
    // One signature for all cases: the text goes in and a bool comes out. Functions with another
    // shape are wrapped in a lambda.
    std::function<bool(const QString&)> box;
    const char* title;
    QStringList buttons;
    QMessageBox::Icon icon;
    const char* click;
    // What `box` returns after `click`, which for the wrapped calls is whatever their lambda makes
    // of the result.
    bool expected;
};

TEST(MessageBoxes, RealBoxesCarryTheirTitlesAndButtons) {
    const QString sim = QStringLiteral("Sim"), nao = QString::fromUtf8("Não");
    const BoxCase cases[] = {
        {"confirm yes", ConfirmBox, "Confirmação", {sim, nao}, QMessageBox::Question, "Sim", true},
        {"confirm no", ConfirmBox, "Confirmação", {sim, nao}, QMessageBox::Question, "Não", false},
        {"warning", WarningBox, "Aviso", {"OK"}, QMessageBox::Warning, "OK", true},
        {"info", InfoBox, "Informação", {"OK"}, QMessageBox::Information, "OK", true},
        {"error", ErrorBox, "Erro", {"OK"}, QMessageBox::Critical, "OK", true},
        {"retry", ErrorRetryBox, "Erro", {"Repetir", "Cancelar"}, QMessageBox::Critical, "Repetir", true},
        // Through the data layer's messages, as the engines report.
        {"reported error",
         [](const QString& t) {
             // The data layer needs its presenter in place before it reports. The report's own
             // result is not examined, so the constant true only satisfies the table; the checks
             // that matter here are title, button and icon.
             InstallMessageBoxes();
             ReportError(t);
             return true;
         },
         "Erro",
         {"OK"},
         QMessageBox::Critical,
         "OK",
         true},
        {"reported warning",
         [](const QString& t) {
             InstallMessageBoxes();
             ReportWarning(t);
             return true;
         },
         "Aviso",
         {"OK"},
         QMessageBox::Warning,
         "OK",
         true},
        {"reported info",
         [](const QString& t) {
             InstallMessageBoxes();
             ReportInfo(t);
             return true;
         },
         "Informação",
         {"OK"},
         QMessageBox::Information,
         "OK",
         true},
        {"question with cancel",
         [](const QString& t) {
             InstallMessageBoxes();
             // Turns the three-way answer into a bool: true here means that Cancel came back, not
             // that the user agreed.
             return AskConfirmCancel(t) == AnswerCancel;
         },
         "Confirmação",
         {sim, nao, "Cancelar"},
         QMessageBox::Question,
         "Cancelar",
         true},
        {"retry cancel",
         ErrorRetryBox,
         "Erro",
         {"Repetir", "Cancelar"},
         QMessageBox::Critical,
         "Cancelar",
         false},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a call that never assigns it fails the
        // last check.
        bool answer = !c.expected;
        // The tags are deliberate: together with the PlainText check below they show that markup
        // in a message appears literally instead of being rendered.
        const QString text = QStringLiteral("Texto <b>com</b> marcas");
        const SeenBox seen = showAndClick([&] { answer = c.box(text); }, QString::fromUtf8(c.click));
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.text, text);
        EXPECT_EQ(seen.format, Qt::PlainText);
        // Button order depends on the platform's style, so both lists are sorted and only the set
        // of captions is compared.
        QStringList buttons = seen.buttons, expected = c.buttons;
        buttons.sort();
        expected.sort();
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(answer, c.expected);
    }
}

// A question whose safe answer is No stands on "Não": Enter keeps what is safe.
TEST(MessageBoxes, AQuestionThatDefaultsToNoStandsOnNao) {
    InstallMessageBoxes();
    const struct {
        std::function<bool(const QString&)> ask;
        const char* standing;
    } cases[] = {{AskConfirm, "Sim"}, {AskConfirmDefaultNo, "Não"}};
    for (const auto& c : cases) {
        // Both cases click "Não" and must end false; what tells them apart is the default button,
        // "Sim" for one and "Não" for the other.
        bool answer = true;
        const SeenBox seen =
            showAndClick([&] { answer = c.ask(QStringLiteral("Guardar?")); }, QString::fromUtf8("Não"));
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.title, QString::fromUtf8("Confirmação"));
        EXPECT_EQ(seen.standing, QString::fromUtf8(c.standing));
        EXPECT_FALSE(answer);
    }
    // Without a presenter the answer is the safe one.
    MessageSink before = setMessagePresenter({});
    EXPECT_FALSE(AskConfirmDefaultNo(QStringLiteral("Guardar?")));
    // Restores the presenter that was removed above, so later code in the same process finds it
    // again. The check before it is an EXPECT, which lets this line run even on failure.
    setMessagePresenter(std::move(before));
}

TEST(MessageBoxes, ClosingAConfirmationWithoutAnswerIsNo) {
    bool answer = true;
    // Starts true, and the helper dismisses the box with reject() instead of a button, so false
    // can only come from how the dismissal is read.
    const SeenBox seen = showAndClick([&] { answer = ConfirmBox("Apagar?"); }, QString());
    ASSERT_TRUE(seen.found);
    EXPECT_FALSE(answer);
}

TEST(MessageBoxes, ValidationBoxListsTheLinesTogether) {
    const SeenBox seen = showAndClick(
        [] {
            // The introduction is set off by a blank line, while the entries follow each other on
            // single lines.
            ValidationBox("Irregularidades no Documento", {"- Falta o cliente!", "- Falta o armazém!"},
                          "Existem as seguintes irregularidades:");
        },
        "OK");
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Irregularidades no Documento");
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.text,
              QString::fromUtf8("Existem as seguintes irregularidades:\n\n- Falta o cliente!\n- Falta o "
                                "armazém!"));
}

struct Recorded {
    MessageKind kind;
    QString title;
    QString text;
};

TEST(MessageBoxes, SinkReceivesEveryBoxAndAnswersForIt) {
    std::vector<Recorded> seen;
    // Captured by reference in the sink, so changing it between calls changes what the next box is
    // told.
    int answer = QMessageBox::Yes;
    {
        ScopedMessageSink sink([&](MessageKind kind, const QString& title, const QString& text) {
            seen.push_back({kind, title, text});
            return answer;
        });
        EXPECT_TRUE(ConfirmBox("Gravar?"));
        answer = QMessageBox::No;
        EXPECT_FALSE(ConfirmBox("Gravar?"));
        answer = QMessageBox::Ok;
        EXPECT_TRUE(ErrorBox("Falhou"));
        EXPECT_TRUE(WarningBox("Cuidado"));
        EXPECT_TRUE(InfoBox("Feito"));
        // Stays Cancel for the calls below. ErrorRetryBox turns it into false, yet the
        // ValidationBox with entries still returns true: its result says that there was something
        // to list, not which button was pressed.
        answer = QMessageBox::Cancel;
        EXPECT_FALSE(ErrorRetryBox("Filtro inválido!"));
        // With no entries, or only blank ones, nothing reaches the sink, which the final count
        // confirms.
        EXPECT_FALSE(ValidationBox("Irregularidades no Documento", {}));
        EXPECT_FALSE(ValidationBox("Irregularidades no Documento", {"", "  "}));
        // An entry may itself hold several lines. "- a\n- b" and "- c" join into three lines, the
        // empty introduction adds nothing, and the closing text follows a blank line.
        EXPECT_TRUE(ValidationBox("Irregularidades no Documento", {"- a\n- b", "- c"}, {}, "Corrija."));

        // A nested sink takes over and gives the outer one back.
        {
            int inner = 0;
            ScopedMessageSink nested([&](MessageKind, const QString&, const QString&) {
                ++inner;
                return int(QMessageBox::Ok);
            });
            // Goes to the nested sink alone; the outer one must not record "x".
            InfoBox("x");
            EXPECT_EQ(inner, 1);
        }
        InfoBox("y");
    }
    // Two confirmations, error, warning, info, retry, one validation and the final "y" make eight.
    // ASSERT stops here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].kind, MessageKind::Confirm);
    EXPECT_EQ(seen[0].title, QString::fromUtf8("Confirmação"));
    EXPECT_EQ(seen[2].kind, MessageKind::Error);
    EXPECT_EQ(seen[2].title, "Erro");
    EXPECT_EQ(seen[3].title, "Aviso");
    EXPECT_EQ(seen[4].title, QString::fromUtf8("Informação"));
    EXPECT_EQ(seen[5].kind, MessageKind::ErrorRetry);
    EXPECT_EQ(seen[5].text, QString::fromUtf8("Filtro inválido!"));
    EXPECT_EQ(seen[6].kind, MessageKind::Validation);
    EXPECT_EQ(seen[6].text, "- a\n- b\n- c\n\nCorrija.");
    EXPECT_EQ(seen[7].text, "y");
}

} // namespace
