/*
 * Tests the rich text editor window and the two routines that move rich text between an editor and
 * a blob field. The fixture opens a company with one row of text, grants the right to the editor
 * and builds the form with its file choosers replaced by lambdas. The tests then type, trigger
 * actions and fill dialogs as a user would, and check the document, the panels, the files on disk
 * and the messages collected by the base fixture. What a message box answers is set through
 * answer, and what the save chooser returns through saveAnswer.
 */
#include "core/richtext/windows/TextEditorForm.h"

#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "TestSupport.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/richtext/windows/RichTextFields.h"
#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "platform/data/FibDataSet.h"
#include "platform/report/RichText.h"
#include "platform/ui/ColorGallery.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A company with a table of rich texts; the user may open the text editor.
struct TextEditorFixture : CompanyUserFixture {
    kvtest::TempDir files;
    // Held by pointer because it needs the data module, which is there only after openCompany().
    std::unique_ptr<TTextEditorForm> form;
    QStringList asked; // the names proposed by the save chooser
    // Empty means that the user cancelled the save chooser.
    QString saveAnswer;

    void SetUp() override {
        openCompany(
            QStringLiteral("CREATE TABLE NOTAS_RTF (ID INTEGER NOT NULL PRIMARY KEY, TEXTO BLOB SUB_TYPE 0);"
                           "COMMIT;"
                           "INSERT INTO NOTAS_RTF VALUES (1, NULL);"),
            TTextEditorForm::kMenuId, QStringLiteral("ACEDE = 1"));
        RegisterTextEditor();
        form = std::make_unique<TTextEditorForm>(*dm);
        form->ChooseSaveFile = [this](const QString&, const QString& name) {
            asked << name;
            return saveAnswer;
        };
        // Acts as a cancelled chooser, so no test can stop at a file dialog.
        form->ChooseOpenFile = [](const QString&, const QString&) { return QString(); };
    }
    void TearDown() override {
        // The form was built on the base fixture's data module, so it has to go before the base
        // tears down.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    void type(const QString& text) { QTest::keyClicks(form->Editor, text); }
    // textCursor() returns a copy, so moving it has no effect until it is set back. Positions
    // count from 0, and a paragraph break counts as one character.
    void placeCaret(int position) {
        QTextCursor c = form->Editor->textCursor();
        c.setPosition(position);
        form->Editor->setTextCursor(c);
    }
    // A file that cannot be opened gives an empty array, so a check on its content fails instead
    // of stopping the run.
    QByteArray fileBytes(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray stored() {
        return workValue(QStringLiteral("SELECT TEXTO FROM NOTAS_RTF WHERE ID = 1")).toByteArray();
    }
};

// Runs one table of cases through both routines. A load replaces the editor's text even when it
// fails, while a save writes only if the data set is open and the document is marked as modified.
TEST_F(TextEditorFixture, FieldRoutinesWriteOnlyWhatWasChangedAndReadWhatTheyCan) {
    struct Case {
        const char* name;
        QByteArray blob; // null: a null column
        bool open;
        bool modified;
        bool save; // else load
        bool result;
        QString editorText;
        QByteArray storedStart; // what the column starts with afterwards
    };
    // \'e1 is the RTF escape for the byte E1, which is "á" in the ANSI character set, so this
    // reads as "Olá". The closing \par adds no empty line to the expected text.
    const QByteArray rtf = "{\\rtf1\\ansi Ol\\'e1\\par}";
    const std::vector<Case> cases = {
        {"load of a null blob", QByteArray(), true, false, false, true, QString(), QByteArray()},
        {"load of RTF", rtf, true, false, false, true, QStringLiteral("Olá"), rtf},
        {"load of plain text", "linha", true, false, false, true, QStringLiteral("linha"), "linha"},
        {"load on a closed data set", rtf, false, false, false, false, QString(), rtf},
        {"load of refused RTF", "{\\rtf1 {\\b nunca fechado", true, false, false, false, QString(),
         "{\\rtf1 {\\b"},
        {"save with the modified flag clear", "outro", true, false, true, false, QStringLiteral("texto"),
         "outro"},
        {"save while browsing", "outro", true, true, true, true, QStringLiteral("texto"), "{\\rtf1"},
        {"save on a closed data set", "outro", false, true, true, false, QStringLiteral("texto"), "outro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Apostrophes are doubled for the SQL literal: the RTF sample contains \'e1, and its
        // apostrophe would otherwise end the string early.
        exec(c.blob.isNull()
                 ? QStringLiteral("UPDATE NOTAS_RTF SET TEXTO = NULL WHERE ID = 1;")
                 : QStringLiteral("UPDATE NOTAS_RTF SET TEXTO = '%1' WHERE ID = 1;")
                       .arg(QString::fromLatin1(c.blob).replace(QLatin1Char('\''), QStringLiteral("''"))));
        FibDataSet* ds = updatable(QStringLiteral("SELECT ID, TEXTO FROM NOTAS_RTF WHERE ID = 1"),
                                   QStringLiteral("NOTAS_RTF"));
        if (c.open) ds->open();
        TRichEdit editor;
        // A known text to start from: after a load it shows whether the editor was emptied or
        // filled, and in a save it is what gets written.
        editor.setPlainText(QStringLiteral("texto"));
        // Set after the text, because setPlainText() resets the flag.
        editor.document()->setModified(c.modified);
        texts.clear();
        const bool result = c.save
                                ? SaveRichEditToField(&editor, &ds->fieldByName(QStringLiteral("TEXTO")))
                                : LoadRichEditFromField(&editor, &ds->fieldByName(QStringLiteral("TEXTO")));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(editor.toPlainText(), c.editorText);
        if (c.save) {
            EXPECT_EQ(editor.document()->isModified(), c.modified) << "a save leaves the flag as it was";
            if (c.open) {
                EXPECT_EQ(ds->state(), DataSetState::Browse) << "put in edit and posted";
            }
        }
        // Only the start is compared, because a save writes a whole RTF document whose exact bytes
        // the case does not fix.
        EXPECT_TRUE(stored().startsWith(c.storedStart)) << stored().left(40).toStdString();
        // The word "refused" in a case's name is what makes a message expected, so renaming a case
        // can change the check.
        EXPECT_EQ(!texts.isEmpty(), QByteArray(c.name).contains("refused")) << shown();
        if (!texts.isEmpty()) {
            EXPECT_TRUE(texts[0].startsWith(QStringLiteral("O texto RTF não pode ser lido: ")));
        }
        // The data set belongs to this loop and is released before the next case rewrites the row.
        delete ds;
    }
}

TEST_F(TextEditorFixture, TheCommandOpensTheEditorOnlyWithItsRight) {
    CommandRegistry& registry = CommandRegistry::instance();
    // The registry is shared by the whole program, and the check set below captures this fixture.
    // The old check is put back at the end so that no later test calls into a fixture that is
    // gone.
    const CommandRegistry::AccessCheck previous = registry.accessCheck();
    registry.setAccessCheck([this](int id, TRightKind) { return TUserAcessos(*dm).Acede(id); });
    grant(QStringLiteral("ACEDE = 0"));
    EXPECT_FALSE(CommandRegistry::instance().open(TTextEditorForm::kMenuId));
    grant(QStringLiteral("ACEDE = 1"));
    bool shown = false;
    // Set up before open(), which does not return until the modal window closes. The handler ends
    // it with reject(), and since the document is unmodified no question comes up.
    kvtest::onModal<TTextEditorForm>([&](TTextEditorForm* w) {
        shown = true;
        EXPECT_EQ(w->DocumentName(), QStringLiteral("Documento1.rtf"));
        EXPECT_EQ(w->ModifiedPanel->text(), QString());
        EXPECT_FALSE(w->actGuardar->isEnabled());
        w->reject();
    });
    EXPECT_TRUE(CommandRegistry::instance().open(TTextEditorForm::kMenuId));
    EXPECT_TRUE(shown);
    registry.setAccessCheck(previous);
}

TEST_F(TextEditorFixture, SavingAsksANameOnlyForTheDefaultDocument) {
    type(QStringLiteral("Primeira versao"));
    EXPECT_EQ(form->ModifiedPanel->text(), QStringLiteral("Modificado"));
    ASSERT_TRUE(form->actGuardar->isEnabled());
    // No name chosen: nothing written, still modified.
    saveAnswer.clear();
    form->actGuardar->trigger();
    // The proposed name comes without the extension.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Documento1")});
    EXPECT_EQ(form->ModifiedPanel->text(), QStringLiteral("Modificado"));

    // Chosen without an extension: "carta" must become "carta.rtf" in the file, the document name
    // and the recent list.
    saveAnswer = files.file(QStringLiteral("carta"));
    form->actGuardar->trigger();
    const QString rtfName = files.file(QStringLiteral("carta.rtf"));
    EXPECT_EQ(form->DocumentFileName(), rtfName);
    EXPECT_EQ(form->DocumentName(), QStringLiteral("carta.rtf"));
    EXPECT_TRUE(fileBytes(rtfName).startsWith("{\\rtf1"));
    EXPECT_EQ(form->ModifiedPanel->text(), QString());
    EXPECT_EQ(form->RecentDocuments().value(0), rtfName);

    // A named document is written over without a question.
    asked.clear();
    // Saving leaves the caret at the end, so the typed text follows "Primeira versao".
    type(QStringLiteral(" e segunda"));
    form->actGuardar->trigger();
    EXPECT_TRUE(asked.isEmpty());
    // The file is parsed again because its bytes carry markup; the plain text is what can be
    // compared.
    QTextDocument back;
    ASSERT_TRUE(report::ReadRtf(fileBytes(rtfName), back).ok);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Primeira versao e segunda"));

    // As text: the mark and the name stay; the next save writes RTF again.
    type(QStringLiteral("!"));
    saveAnswer = files.file(QStringLiteral("carta.txt"));
    form->actGuardarTexto->trigger();
    // The text file holds just the UTF-8 bytes, with no byte order mark and no closing line break.
    EXPECT_EQ(fileBytes(saveAnswer), QStringLiteral("Primeira versao e segunda!").toUtf8());
    EXPECT_EQ(form->ModifiedPanel->text(), QStringLiteral("Modificado"));
    EXPECT_EQ(form->DocumentFileName(), rtfName);
    form->actGuardar->trigger();
    EXPECT_TRUE(fileBytes(rtfName).startsWith("{\\rtf1"));
    ASSERT_TRUE(report::ReadRtf(fileBytes(rtfName), back).ok);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Primeira versao e segunda!"));
}

TEST_F(TextEditorFixture, NewAndCloseAskBeforeLosingChanges) {
    type(QStringLiteral("rascunho"));
    // Cancel must stop the command before anything changes: text and modified mark both stay.
    answer = AnswerCancel;
    form->actNovo->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer guardar as alterações que fez a \"Documento1.rtf\"?")});
    EXPECT_EQ(form->Editor->toPlainText(), QStringLiteral("rascunho"));
    EXPECT_EQ(form->ModifiedPanel->text(), QStringLiteral("Modificado"));

    // Closing: Yes with the name dialog cancelled keeps the window.
    form->show();
    answer = AnswerYes;
    saveAnswer.clear();
    form->reject();
    EXPECT_TRUE(form->isVisible());
    // The name was asked for once, by the Yes; the empty answer then cancelled the close as well.
    EXPECT_EQ(asked.size(), 1);
    answer = AnswerNo;
    form->reject();
    EXPECT_FALSE(form->isVisible());

    // No to "&Novo": an empty default document.
    form->actNovo->trigger();
    EXPECT_EQ(form->Editor->toPlainText(), QString());
    EXPECT_EQ(form->DocumentName(), QStringLiteral("Documento1.rtf"));
    EXPECT_EQ(form->ModifiedPanel->text(), QString());
}

TEST_F(TextEditorFixture, FindStartsAtTheCaretAndReplaceAllCounts) {
    // The matches start at 0, 3 and 6.
    form->Editor->setPlainText(QStringLiteral("ab ab ab"));
    placeCaret(0);
    TFindReplaceDlg* find = form->FindDialog();
    find->FindText->setText(QStringLiteral("ab"));
    ASSERT_TRUE(form->FindNext(find));
    EXPECT_EQ(form->Editor->textCursor().selectionStart(), 0) << "found at the caret, at the start";
    // The first match is now selected, and the search goes on after it instead of finding it
    // again.
    ASSERT_TRUE(form->FindNext(find));
    EXPECT_EQ(form->Editor->textCursor().selectionStart(), 3);
    // Position 7 lies inside the last match, which covers 6 to 8, so nothing is left ahead and the
    // search wraps round to 0 without a message.
    placeCaret(7);
    ASSERT_TRUE(form->FindNext(find));
    EXPECT_EQ(form->Editor->textCursor().selectionStart(), 0) << "once more from the start";
    EXPECT_TRUE(texts.isEmpty()) << shown();

    TFindReplaceDlg* replace = form->ReplaceDialog();
    replace->FindText->setText(QStringLiteral("ab"));
    replace->ReplaceText->setText(QStringLiteral("x"));
    placeCaret(0);
    form->ReplaceAll(replace);
    EXPECT_EQ(form->Editor->toPlainText(), QStringLiteral("x x x"));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Replaced 3 occurances.")});
    EXPECT_EQ(titles, QStringList{QStringLiteral("Informação")});
    // The caret is back where it was before the replacement, and the same holds below when nothing
    // is found.
    EXPECT_EQ(form->Editor->textCursor().position(), 0);

    texts.clear();
    placeCaret(2);
    form->ReplaceAll(replace);
    EXPECT_EQ(texts, QStringList{QStringLiteral("The search text is not found.")});
    EXPECT_EQ(form->Editor->textCursor().position(), 2);
    texts.clear();
    // The find dialog still holds "ab", which the replacement has removed from the text, so even
    // the wrapped search fails.
    EXPECT_FALSE(form->FindNext(find));
    EXPECT_EQ(texts, QStringList{QStringLiteral("The search text is not found.")});
}

TEST_F(TextEditorFixture, SymbolsAndPicturesGoStraightInAndProtectedTextHolds) {
    // A marker text: if a symbol or picture were inserted by way of the clipboard, this would be
    // lost.
    QApplication::clipboard()->setText(QStringLiteral("da área de transferência"));
    form->Editor->setPlainText(QStringLiteral("Preço: "));
    placeCaret(7);
    QAction* euro = nullptr;
    // The action's data holds the character code, and 8364 is the euro sign.
    for (QAction* a : form->SymbolMenu->actions())
        if (a->data().toUInt() == 8364) euro = a;
    ASSERT_TRUE(euro);
    EXPECT_EQ(euro->text(), QStringLiteral("Times New Roman #8364"));
    euro->trigger();
    EXPECT_EQ(form->Editor->toPlainText(), QStringLiteral("Preço: €"));
    QTextCursor c(form->Editor->document());
    // charFormat() describes the character before the cursor, so position 8 reads the euro sign at
    // index 7.
    c.setPosition(8);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});

    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = files.file(QStringLiteral("p.png"));
    ASSERT_TRUE(img.save(png));
    ASSERT_TRUE(form->InsertPicture(png));
    // A picture counts as one object replacement character in the plain text.
    EXPECT_EQ(form->Editor->toPlainText(),
              QStringLiteral("Preço: €") + QChar(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("da área de transferência"));

    // A protected word refuses typing and deleting inside it.
    form->Editor->setPlainText(QStringLiteral("um segredo aqui"));
    QTextCursor sel(form->Editor->document());
    // Positions 3 to 10 cover "segredo": two letters and a space come before it, and the word has
    // seven letters.
    sel.setPosition(3);
    sel.setPosition(10, QTextCursor::KeepAnchor);
    form->Editor->setTextCursor(sel);
    form->actProtegido->trigger(); // pressed
    EXPECT_TRUE(form->actProtegido->isChecked());
    // Between "seg" and "redo", so Backspace and Delete both have a protected character next to
    // them.
    placeCaret(6);
    type(QStringLiteral("xyz"));
    QTest::keyClick(form->Editor, Qt::Key_Backspace);
    QTest::keyClick(form->Editor, Qt::Key_Delete);
    EXPECT_EQ(form->Editor->toPlainText(), QStringLiteral("um segredo aqui"));
    // The end of the text, 15 characters in, lies outside the protected word, so typing works
    // there.
    placeCaret(15);
    type(QStringLiteral("!"));
    EXPECT_EQ(form->Editor->toPlainText(), QStringLiteral("um segredo aqui!"));

    // Locked: read-only, with its hint in maroon.
    form->Bloqueado->click();
    EXPECT_TRUE(form->Editor->isReadOnly());
    EXPECT_EQ(form->Bloqueado->toolTip(),
              QStringLiteral("Protecção da Edição: Só Leitura. Clique para editing."));
    EXPECT_TRUE(form->Bloqueado->styleSheet().contains(QStringLiteral("maroon")));
    type(QStringLiteral("?"));
    EXPECT_EQ(form->Editor->toPlainText(), QStringLiteral("um segredo aqui!"));
    form->Bloqueado->click();
    EXPECT_EQ(form->Bloqueado->toolTip(),
              QStringLiteral("Protecção da Edição: Leitura e Escrita. Clique para bloquear edição."));
}

TEST_F(TextEditorFixture, ParagraphDialogWritesBackAndTheStatusBarFollowsTheCaret) {
    form->Editor->setPlainText(QStringLiteral("primeira\nsegunda linha"));
    // The first paragraph takes 8 characters and its break one, so the second starts at 9.
    // Position 13 is 4 further on, which is column 5 when counted from 1.
    placeCaret(13); // line 2, column 5
    EXPECT_EQ(form->LinePanel->text(), QStringLiteral(" Linha:   2 "));
    EXPECT_EQ(form->ColumnPanel->text(), QStringLiteral(" Coluna:   5 "));

    // The handler must be waiting before EditParagraph() opens the dialog; it accepts the values
    // that the callback below fills in.
    kvtest::onModal<TParaFormatDlg>([](TParaFormatDlg* d) { d->accept(); });
    form->EditParagraph([](TParaFormatDlg& d) {
        d.LeftIndent->setValue(36);
        d.RightIndent->setValue(12);
        d.FirstIndent->setValue(-18);
        d.AlignCenter->setChecked(true);
        d.SpaceBefore->setValue(6);
        d.SpaceAfter->setValue(3);
        d.LineSpacing->setValue(20);
    });
    // The dialog takes points and the document holds pixels at 96 to the inch, so values grow by
    // 96/72: 36 becomes 48, 12 becomes 16, -18 becomes -24, 6 becomes 8 and 3 becomes 4.
    const QTextBlockFormat f = form->Editor->textCursor().blockFormat();
    EXPECT_DOUBLE_EQ(f.leftMargin(), 48.0);
    EXPECT_DOUBLE_EQ(f.rightMargin(), 16.0);
    EXPECT_DOUBLE_EQ(f.textIndent(), -24.0);
    EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(f.topMargin(), 8.0);
    EXPECT_DOUBLE_EQ(f.bottomMargin(), 4.0);
    EXPECT_EQ(f.lineHeightType(), int(QTextBlockFormat::MinimumHeight));
    // The toolbar and the ruler must follow the new format without the caret being moved.
    EXPECT_TRUE(form->actCentro->isChecked());
    EXPECT_DOUBLE_EQ(form->Ruler->LeftIndent(), 48.0);
    EXPECT_EQ(form->Editor->document()->firstBlock().blockFormat().leftMargin(), 0.0)
        << "only the caret's paragraph";
}

TEST_F(TextEditorFixture, SizeBoxRefusesWhatIsNotAWholeNumber) {
    form->Editor->setPlainText(QStringLiteral("abc"));
    form->Editor->selectAll();
    form->FontSize->setEditText(QStringLiteral("14"));
    // setEditText() does not emit textActivated, so the signal is sent by hand, as when the user
    // confirms the entry.
    emit form->FontSize->textActivated(QStringLiteral("14"));
    EXPECT_DOUBLE_EQ(form->Editor->textCursor().charFormat().fontPointSize(), 14.0);
    emit form->FontSize->textActivated(QStringLiteral("1x"));
    EXPECT_EQ(texts, QStringList{QStringLiteral("\"1x\" não é um valor inteiro válido.")});
    // The refused entry leaves the selection at the last valid size.
    EXPECT_DOUBLE_EQ(form->Editor->textCursor().charFormat().fontPointSize(), 14.0);
}

TEST_F(TextEditorFixture, TheColourGalleryColoursTheSelectionAndNoColourTakesItAway) {
    form->Editor->setPlainText(QStringLiteral("cor"));
    form->Editor->selectAll();
    const QList<QToolButton*> standard = form->ColorPicker->Entries(ui::TColorPickerController::Standard);
    ASSERT_FALSE(standard.isEmpty());
    standard.first()->click();
    // The chosen colour is read back from the picker, so the test does not depend on which colour
    // comes first in the gallery.
    const QColor chosen = form->ColorPicker->Color();
    ASSERT_TRUE(chosen.isValid());
    QTextCursor c(form->Editor->document());
    // Any position after the first character would do; 2 reads the format of the "o".
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().foreground().color(), chosen);
    form->ColorPicker->ChooseNoColor();
    c.setPosition(2);
    // The property must be gone altogether, so that the text falls back to the default colour
    // instead of carrying an explicit one.
    EXPECT_FALSE(c.charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

// Makes a picture for people to look at and is skipped unless the variable names a folder.
TEST_F(TextEditorFixture, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QTextDocument sample;
    // The sample mixes a centred bold title, a coloured word, italics, underline and bullets. RTF
    // gives \fs in half points, so \fs32 is 16 points, and \li in twentieths of a point, so \li360
    // is 18 points.
    ASSERT_TRUE(
        report::ReadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                        "\\pard\\qc\\f0\\fs32\\b Or\\'e7amento de obra\\b0\\par"
                        "\\pard\\fs20 Texto com {\\cf1 cor}, {\\i it\\'e1lico} e {\\ul sublinhado}.\\par"
                        "{\\*\\pn\\pnlvlblt}\\li360 Primeiro ponto\\par Segundo ponto\\par}",
                        *form->Editor->document())
            .ok);
    form->resize(1366, 768);
    form->show();
    // Lets the window lay itself out and paint before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/editor-texto.png")));
}

} // namespace
