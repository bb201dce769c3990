// The HTML editor offscreen: from the article window, the pieces Qt cannot keep coming
// back, the table, comment, control and page commands, the save question and the source
// window, the bounds, and the e-mail composer on the same base.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/richtext/windows/RichEdit.h"
#include "core/shell/engine/HtmlEditing.h"
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "output/html/windows/HTMLEditorForm.h"
#include "output/mail/windows/EmailHTMLEditorForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/ColorGallery.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextTable>
#include <functional>

using namespace kv;

namespace {

// Each test starts with an open company, a user with the rights of the article window and two
// articles: A1 with a formatted description and A2 with an empty one. The messages that the
// windows show are gathered in texts, and answer is the reply given to the questions.
struct HTMLEditorTest : CompanyUserFixture {
    // Holds the pictures and files that a test writes, and is deleted with its content when the
    // test's fixture goes.
    QTemporaryDir dir;

    void SetUp() override {
        // SetUp runs before each test, but the windows are to be registered once in the process.
        // The static is initialised on the first run only, and the comma expression ends in true
        // just to give it a value.
        static const bool registado = (RegisterMasterData(), RegisterOutput(), true);
        Q_UNUSED(registado);
        // A fatal failure inside openCompany only leaves that function. The macro makes SetUp stop
        // as well, instead of going on without a company.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME, CARACTERISTICAS) VALUES "
                           "('A1', 'Tubo', '<p>Olá <b>mundo</b></p>');"
                           "INSERT INTO ARTIGOS (CODIGO, NOME, CARACTERISTICAS) VALUES ('A2', 'Caixa', '');"),
            TFichaArtigosForm::kMenu, kAllRights));
    }
    void TearDown() override {
        // A test may end with a dialog handler still waiting, as the one without the change right
        // does. It is dropped before the base class cleans up, so that it cannot act on a later
        // dialog.
        kvtest::cancelModalWaits();
        CompanyUserFixture::TearDown();
    }
    // Reads the description with a query of its own and not through the form's data set, so it
    // shows what was really stored.
    QString artigo(const char* codigo) {
        return workValue(QStringLiteral("SELECT CARACTERISTICAS FROM ARTIGOS WHERE CODIGO = :C"),
                         {{"C", QLatin1String(codigo)}})
            .toString();
    }
    // The cursor from find comes with the word selected, so the format command that follows acts
    // on that word alone. A word that is not there gives a null cursor. The assertion then leaves
    // this helper only, and the calling test goes on with its old selection.
    static void selectWord(THTMLEditorForm* f, const QString& word) {
        QTextCursor c = f->Editor->document()->find(word);
        ASSERT_FALSE(c.isNull()) << word.toStdString();
        f->Editor->setTextCursor(c);
    }
    // Does nothing unless KV_SCREENSHOT_DIR is set. When it is, the window is resized and its
    // events are run before the picture is taken, so the layout is that of the new size.
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        w->resize(1366, 768);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// The whole way of a description: from the article's record into the editor, back into the field
// on save, and into the database only with post.
TEST_F(HTMLEditorTest, TheArticleEditsItsDescriptionWithTheChangeRight) {
    TFichaArtigosForm form(*dm);
    ASSERT_TRUE(form.ExecuteCodigo("A1"));
    QString original;
    // The handler must be in place before the action is triggered, because trigger opens the
    // window modally and comes back only once it has closed. Taking any QDialog lets a wrong
    // window fail with its class name.
    kvtest::onModal<QDialog>([&](QDialog* d) {
        auto* w = qobject_cast<THTMLEditorForm*>(d);
        ASSERT_NE(w, nullptr) << d->metaObject()->className();
        // Copied out while the window is open, because the check comes after it has closed.
        original = w->Source();
        selectWord(w, QStringLiteral("Olá"));
        w->actItalico->trigger();
        screenshot(w, QStringLiteral("html-editor"));
        w->actGuardar->trigger();
    });
    form.findChild<QAction*>(QStringLiteral("actEditorHtml"))->trigger();
    EXPECT_EQ(original, QStringLiteral("<p>Olá <b>mundo</b></p>"));
    FibDataSet& p = *form.ibtPrincipal;
    // Saving in the editor leaves the record in edit and does not post it, so the user can still
    // cancel. The test posts it itself further down.
    ASSERT_TRUE(p.isEditing());
    const QString escrito = p.value(QStringLiteral("CARACTERISTICAS")).toString();
    // Qt writes character formats as a style on a span. The style must stand right before the
    // word, which shows that the italic fell on the selection and not on the whole paragraph.
    EXPECT_TRUE(escrito.contains(QStringLiteral("font-style:italic;\">Olá"))) << escrito.toStdString();
    EXPECT_TRUE(escrito.contains(QStringLiteral("mundo")));
    p.post();
    EXPECT_EQ(artigo("A1"), escrito);

    // An empty description opens an empty document and gets its source back.
    ASSERT_TRUE(form.ExecuteCodigo("A2"));
    bool vazio = false;
    // The same action now starts from an empty field. Whether the document is empty has to be read
    // inside the handler, while the window exists.
    kvtest::onModal<THTMLEditorForm>([&](THTMLEditorForm* w) {
        vazio = w->Editor->document()->isEmpty();
        w->actGuardar->trigger();
    });
    form.findChild<QAction*>(QStringLiteral("actEditorHtml"))->trigger();
    EXPECT_TRUE(vazio);
    // Saving an empty document does not give back an empty string: the field receives the full
    // page that Qt writes around no text.
    EXPECT_TRUE(p.value(QStringLiteral("CARACTERISTICAS")).toString().contains(QStringLiteral("<body")));
    // Takes the record out of edit. Otherwise the last check of this test would find it editing
    // because of this save and not because of the action.
    p.cancel();

    // Without the change right nothing opens.
    grant(QStringLiteral("ACEDE = 1"));
    bool aberto = false;
    // If the window did open, reject closes it, so the test would fail at the check below and not
    // hang in a modal loop.
    kvtest::onModal<THTMLEditorForm>([&](THTMLEditorForm* w) {
        aberto = true;
        w->reject();
    });
    form.findChild<QAction*>(QStringLiteral("actEditorHtml"))->trigger();
    // Gives a window opened through the event loop the chance to appear before the test concludes
    // that none did.
    QApplication::processEvents();
    EXPECT_FALSE(aberto);
    EXPECT_FALSE(p.isEditing());
}

// Here the editor gets the field directly, without the article window's action, so it has to put
// the data set in edit by itself.
TEST_F(HTMLEditorTest, ABrowsingDataSetIsPutInEditToTakeTheText) {
    TFichaArtigosForm form(*dm);
    ASSERT_TRUE(form.ExecuteCodigo("A1"));
    FibDataSet& p = *form.ibtPrincipal;
    // Without this the later check of isEditing would prove nothing.
    ASSERT_FALSE(p.isEditing());
    kvtest::onModal<THTMLEditorForm>([](THTMLEditorForm* w) {
        // The caret goes to the end first, so the new text follows the existing words.
        w->Editor->moveCursor(QTextCursor::End);
        w->Editor->insertPlainText(QStringLiteral(" fim"));
        w->actGuardar->trigger();
    });
    // Execute answers true when the user saves, and by then the text is already in the field.
    ASSERT_TRUE(CreateHTMLEditorForm(*dm)->Execute(&p.fieldByName(QStringLiteral("CARACTERISTICAS"))));
    EXPECT_TRUE(p.isEditing());
    EXPECT_TRUE(p.value(QStringLiteral("CARACTERISTICAS")).toString().contains(QStringLiteral(" fim")));
    p.cancel();
}

// An unchanged document gives back the text it was loaded from. After the first change the source
// is written from Qt's document, with the kept pieces, the title and the page colour put back.
TEST_F(HTMLEditorTest, CommentsControlsAndAnUntouchedSourceComeBack) {
    THTMLEditorForm f(*dm);
    const QString fonte = QStringLiteral(
        "<html><head><title>Ficha</title></head><body bgcolor=\"#ffffee\">\n<p>Olá <!-- nota --> "
        "<input type=\"text\" name=\"X\"> mundo <select name=\"S\"><option>a</option><option>b</option></select></p>"
        "\n</body></html>");
    ASSERT_TRUE(f.SetSource(fonte));
    // The text size concerns the view alone and must not count as a change. If it did, the next
    // line would get HTML rewritten by Qt.
    f.SetTextSize(4);
    EXPECT_EQ(f.Source(), fonte) << "untouched: byte for byte";
    selectWord(&f, QStringLiteral("mundo"));
    // The first real change: from here on Source can no longer return the loaded text.
    f.actNegrito->trigger();
    const QString escrito = f.Source();
    EXPECT_NE(escrito, fonte);
    EXPECT_TRUE(escrito.contains(QStringLiteral("<!-- nota -->"))) << escrito.toStdString();
    EXPECT_TRUE(escrito.contains(QStringLiteral("<input type=\"text\" name=\"X\">")));
    EXPECT_TRUE(escrito.contains(QStringLiteral("<select name=\"S\"><option>a</option><option>b</option></select>")));
    EXPECT_TRUE(escrito.contains(QStringLiteral("<title>Ficha</title>")));
    EXPECT_TRUE(escrito.contains(QStringLiteral("bgcolor=\"#ffffee\"")));
    // Qt writes bold as 700 or as 600 depending on its version, so both are accepted.
    EXPECT_TRUE(escrito.contains(QStringLiteral("font-weight:700;\">mundo")) ||
                escrito.contains(QStringLiteral("font-weight:600;\">mundo")))
        << escrito.toStdString();
    // And once more through Qt: nothing doubles or goes.
    ASSERT_TRUE(f.SetSource(escrito));
    // This change is needed for the second round. Without it Source would return the loaded text
    // and the counts below would say nothing about the trip through Qt.
    f.Editor->moveCursor(QTextCursor::End);
    f.Editor->insertPlainText(QStringLiteral("."));
    EXPECT_EQ(f.Source().count(QStringLiteral("<!-- nota -->")), 1);
    EXPECT_EQ(f.Source().count(QStringLiteral("<select")), 1);
}

// One dialog serves both commands: it opens with default values to insert a table and with the
// table's own values to change it. The caption on its button tells the two apart.
TEST_F(HTMLEditorTest, TablesInsertedAndModified) {
    THTMLEditorForm f(*dm);
    f.show();
    // The defaults are checked before anything is typed, and the table made from them must have
    // the same 2 rows, 5 columns and 75 percent.
    kvtest::onModal<THtmlEditorTableForm>([](THtmlEditorTableForm* d) {
        EXPECT_EQ(d->edLinhas->text(), QStringLiteral("2"));
        EXPECT_EQ(d->edColunas->text(), QStringLiteral("5"));
        EXPECT_EQ(d->edLargura->text(), QStringLiteral("75"));
        EXPECT_TRUE(d->cbPercent->isChecked());
        EXPECT_EQ(d->btnOk->text(), QStringLiteral("Inserir Tabela"));
        // Letters change nothing in the number boxes.
        QTest::keyClicks(d->edLinhas, QStringLiteral("ab"));
        EXPECT_EQ(d->edLinhas->text(), QStringLiteral("2"));
        d->btnOk->click();
    });
    // The caret is not in a table yet, so there is nothing for the properties command to change.
    EXPECT_FALSE(f.actPropTabela->isEnabled());
    f.actInserirTabela->trigger();
    // CurrentTable goes by the caret. The table belongs to the document, and the test keeps this
    // pointer to look at the same table after the second dialog.
    QTextTable* t = f.CurrentTable();
    ASSERT_NE(t, nullptr) << "the caret stays in the new table";
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 5);
    // The 75 is a percentage because the box for it was checked. The same number as a fixed length
    // would not compare equal.
    EXPECT_EQ(t->format().width(), QTextLength(QTextLength::PercentageLength, 75));
    ASSERT_TRUE(f.actPropTabela->isEnabled());

    // The caret is in a cell this time, so the group for the cell's own properties is available as
    // well.
    kvtest::onModal<THtmlEditorTableForm>([](THtmlEditorTableForm* d) {
        EXPECT_EQ(d->btnOk->text(), QStringLiteral("Modify"));
        EXPECT_TRUE(d->CellGroup->isEnabled());
        screenshot(d, QStringLiteral("html-propriedades-tabela"));
        d->edLinhas->setText(QStringLiteral("3"));
        d->edTitulo->setText(QStringLiteral("Preços"));
        d->btnOk->click();
    });
    f.actPropTabela->trigger();
    // The rows are read through the earlier pointer: the table must be changed in place. One
    // deleted and built again would leave t pointing to nothing.
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 5);
    // Qt's tables have no caption, so the title is kept beside the document and written into the
    // HTML when the source is asked for.
    EXPECT_TRUE(f.Source().contains(QStringLiteral("<caption>Preços</caption>")));

    // Outside a cell the dialog has no cell to fill.
    THtmlTableProps semCelula;
    semCelula.hasCell = false;
    f.TableDialog()->SetProps(semCelula, true);
    EXPECT_FALSE(f.TableDialog()->CellGroup->isEnabled());
    // isEnabledTo looks at the parents up to the dialog and no further. The box counts as disabled
    // because its group is, whatever the state of the dialog itself.
    EXPECT_FALSE(f.TableDialog()->edCelLargura->isEnabledTo(f.TableDialog()));
}

// The table's background picture, the cell's " Efeitos " (its picture and border colour)
// kept in the document and read back by the dialog; "Mostrar Moldura" outlines a table
// that has no border of its own.
TEST_F(HTMLEditorTest, TablePicturesCellEffectsAndTheFrameShown) {
    THTMLEditorForm f(*dm);
    // A fixed size keeps the two pictures of the viewport comparable further down.
    f.resize(900, 600);
    f.show();
    QImage fundo(8, 8, QImage::Format_RGB32);
    fundo.fill(Qt::yellow);
    const QString imagem = dir.filePath(QStringLiteral("fundo.png"));
    ASSERT_TRUE(fundo.save(imagem));
    const QString celula = dir.filePath(QStringLiteral("celula.png"));
    ASSERT_TRUE(fundo.save(celula));
    // The folders in which the chooser was asked to start, in the order of the calls.
    QStringList pastas;
    kvtest::onModal<THtmlEditorTableForm>([&](THtmlEditorTableForm* d) {
        const auto* efeitos = d->EffectsGroup;
        ASSERT_NE(efeitos, nullptr);
        EXPECT_EQ(static_cast<const QGroupBox*>(efeitos)->title(), QStringLiteral(" Efeitos "));
        EXPECT_TRUE(d->CellGroup->isAncestorOf(efeitos));
        EXPECT_TRUE(efeitos->isAncestorOf(d->edCelImagem));
        EXPECT_TRUE(efeitos->isAncestorOf(d->btnCorLimiteCelula));
        EXPECT_EQ(d->btnCorLimiteCelula->text(), QStringLiteral("Border Color..."));
        // Answers instead of the file dialog. The folder is added before the size is read, so the
        // first call sees 1 and gives the table's picture, and the second sees 2 and gives the
        // cell's.
        d->ChooseImage = [&](const QString& pasta) {
            pastas << pasta;
            return pastas.size() == 1 ? imagem : celula;
        };
        d->btnImagem->click();
        d->btnCelImagem->click();
        EXPECT_EQ(d->edImagem->text(), imagem);
        EXPECT_EQ(d->edCelImagem->text(), celula);
        d->btnCorLimiteCelula->SetColor(QColor(Qt::red));
        // With no border of its own the table draws no lines, so the frame shown by the editor is
        // the only difference between the two pictures taken later.
        d->edEspessura->setText(QStringLiteral("0"));
        d->btnOk->click();
    });
    f.actInserirTabela->trigger();
    // The chooser starts in the program's folder, then where the last picture was.
    ASSERT_EQ(pastas.size(), 2);
    EXPECT_EQ(pastas[0], QCoreApplication::applicationDirPath());
    EXPECT_EQ(pastas[1], dir.path());
    const QString html = f.Source();
    // In the source the picture is a file URL, while the dialog shows and returns a plain path.
    EXPECT_TRUE(
        html.contains(QStringLiteral("background=\"%1\"").arg(QUrl::fromLocalFile(imagem).toString())))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(celula).toString()));
    // Read back from the document and not from the dialog, which has closed. The URL has to become
    // the same path again, or opening the properties would alter the picture.
    THtmlTableProps lidas = f.CurrentTableProps();
    EXPECT_EQ(lidas.backgroundImage, imagem);
    EXPECT_EQ(lidas.cellBackgroundImage, celula);
    EXPECT_EQ(lidas.cellBorderColor, QColor(Qt::red));

    // "Mostrar Moldura": pressed at start; off, the borderless table leaves no line.
    EXPECT_TRUE(f.actMostrarMoldura->isCheckable());
    EXPECT_TRUE(f.actMostrarMoldura->isChecked());
    EXPECT_TRUE(f.Editor->ShowFrames());
    // The picture is taken while the frame is still shown, before the command switches it off.
    const QImage com = f.Editor->viewport()->grab().toImage();
    f.actMostrarMoldura->trigger();
    EXPECT_FALSE(f.Editor->ShowFrames());
    EXPECT_FALSE(f.actMostrarMoldura->isChecked());
    const QImage sem = f.Editor->viewport()->grab().toImage();
    // Nothing but the command came between the two pictures, so a difference has to come from the
    // frame.
    EXPECT_NE(com, sem) << "the frame is drawn only while shown";
    f.actMostrarMoldura->trigger();
    EXPECT_TRUE(f.Editor->ShowFrames());
    screenshot(&f, QStringLiteral("html-moldura"));
}

// Inserted controls are numbered by one counter for the window. The page's title, colours and
// picture are kept apart from Qt's document and written into the source.
TEST_F(HTMLEditorTest, ControlsAreNumberedAndThePageKeepsItsTitleColoursAndPicture) {
    THTMLEditorForm f(*dm);
    // The counter is shared by the kinds: two text boxes take 0 and 1, and the button then takes 2
    // and not 0. This way no two names end in the same number.
    f.actControlo[0]->trigger();
    f.actControlo[0]->trigger();
    f.actControlo[6]->trigger();
    // The counter holds the next number to give, 3 after three controls.
    EXPECT_EQ(f.FControlsID, 3);
    const QString controlos = f.Source();
    for (const char* nome : {"name=\"TextBox0\"", "name=\"TextBox1\"", "name=\"Button2\""})
        EXPECT_TRUE(controlos.contains(QLatin1String(nome))) << nome;

    // The four colours differ from one another, so one written to the wrong attribute would show.
    kvtest::onModal<THtmlEditorPagePropertiesForm>([](THtmlEditorPagePropertiesForm* d) {
        d->edTitulo->setText(QStringLiteral("Página"));
        d->btnTexto->SetColor(QColor(0, 0, 128));
        d->btnLigacoes->SetColor(QColor(255, 0, 0));
        d->btnVisitadas->SetColor(QColor(128, 0, 128));
        d->btnActivas->SetColor(QColor(0, 255, 0));
        d->accept();
    });
    f.actConfigurarPagina->trigger();
    QString s = f.Source();
    EXPECT_TRUE(s.contains(QStringLiteral("<title>Página</title>"))) << s.toStdString();
    // A colour is written as two hexadecimal digits for each part: 0, 0, 128 becomes #000080.
    // Comparing one string also fixes the order of the attributes.
    EXPECT_TRUE(s.contains(
        QStringLiteral("<body text=\"#000080\" link=\"#ff0000\" vlink=\"#800080\" alink=\"#00ff00\"")))
        << s.toStdString();

    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    const QString png = dir.filePath(QStringLiteral("fundo.png"));
    ASSERT_TRUE(img.save(png));
    // The picked file comes from this function and no file dialog opens.
    f.ChooseOpenFile = [&](const QString&) { return png; };
    // Clearing the picture is possible only while there is one, so the command follows the state:
    // off here, on after the choice and off again after clearing.
    EXPECT_FALSE(f.actLimparImagem->isEnabled());
    f.actEscolherImagem->trigger();
    EXPECT_TRUE(f.Source().contains(QStringLiteral("background=\"") + QUrl::fromLocalFile(png).toString()));
    ASSERT_TRUE(f.actLimparImagem->isEnabled());
    f.actLimparImagem->trigger();
    EXPECT_FALSE(f.Source().contains(QStringLiteral("background=")));
    EXPECT_FALSE(f.actLimparImagem->isEnabled());
}

// New and Clear both empty the document, but only New asks about unsaved changes. The source
// window works on a copy of the text, and closing it without accepting discards what was typed.
TEST_F(HTMLEditorTest, NewAsksClearDoesNotAndTheSourceWindowReplacesOnlyOnAccept) {
    THTMLEditorForm f(*dm);
    f.Editor->insertPlainText(QStringLiteral("texto"));
    ASSERT_TRUE(f.IsModified());
    EXPECT_TRUE(f.actDesfazer->toolTip().endsWith(QStringLiteral("  (Ctrl+Z)")));
    EXPECT_EQ(f.ModifiedPanel->text(), QStringLiteral("Modificado"));
    // The position is counted from one: after the five letters of texto the caret is at 6.
    EXPECT_EQ(f.PosPanel->text(), QStringLiteral("  Pos: 6  "));
    // Sets the reply for the question that New is about to ask. Cancel has to stop the command,
    // not just skip the saving.
    answer = kv::AnswerCancel;
    f.actNovo->trigger();
    ASSERT_EQ(texts.size(), 1);
    // The document has no file name yet, so the question calls it Sem título.
    EXPECT_EQ(texts[0], QStringLiteral("Quer guardar as alterações que fez a \"Sem título\"?"));
    EXPECT_EQ(f.Editor->toPlainText(), QStringLiteral("texto"));
    // Emptied so that the check after Clear looks only at what Clear itself may have asked.
    texts.clear();
    f.actLimpar->trigger();
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(f.Editor->document()->isEmpty());
    // Clearing also resets the modified state, so nothing would be asked about the empty document.
    EXPECT_FALSE(f.IsModified());

    ASSERT_TRUE(f.SetSource(QStringLiteral("<p>antes</p>")));
    kvtest::onModal<THtmlEditorSourceForm>([](THtmlEditorSourceForm* d) {
        // The source window gets the text as loaded, not a version rewritten by Qt.
        EXPECT_EQ(d->Code->toPlainText(), QStringLiteral("<p>antes</p>"));
        d->Code->setPlainText(QStringLiteral("<p>outro</p>"));
        // The code was changed first, so this shows that closing discards a change and not only
        // that it leaves an unchanged text alone.
        d->btnFechar->click();
    });
    f.actCodigoFonte->trigger();
    EXPECT_EQ(f.Source(), QStringLiteral("<p>antes</p>"));
    kvtest::onModal<THtmlEditorSourceForm>([](THtmlEditorSourceForm* d) {
        d->Code->setPlainText(QStringLiteral("<p>depois</p>"));
        d->btnAceitar->click();
    });
    f.actCodigoFonte->trigger();
    // The accepted text comes back exactly as typed, although the document now counts as modified.
    // Being modified here means there is something to save, not that Qt has to write the source
    // again.
    EXPECT_EQ(f.Source(), QStringLiteral("<p>depois</p>"));
    EXPECT_EQ(f.Editor->toPlainText(), QStringLiteral("depois"));
    EXPECT_TRUE(f.IsModified());
}

// The bounds hold for each way in: a file, a whole source and a piece inserted at the caret. A
// refusal gives one message and leaves both the document and its file name as they were.
TEST_F(HTMLEditorTest, TooLargeOrTooDeepIsRefusedAndTheDocumentStays) {
    THTMLEditorForm f(*dm);
    ASSERT_TRUE(f.SetSource(QStringLiteral("<p>fica</p>")));
    const QString grande = dir.filePath(QStringLiteral("grande.html"));
    {
        // The inner block closes the file and writes out its data before the editor opens it.
        QFile out(grande);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(9 * 1024 * 1024, 'a'));
    }
    EXPECT_FALSE(f.OpenDocument(grande));
    QString fundo;
    // 300 levels against a bound of 256. The blocks are never closed, and they still count as
    // nested.
    for (int i = 0; i < 300; ++i) fundo += QStringLiteral("<div>");
    EXPECT_FALSE(f.SetSource(fundo));
    EXPECT_FALSE(f.InsertHtml(fundo));
    // One message from each of the three calls, in their order. The test stops on another count
    // because the lines below index into the list.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("O HTML tem mais de 8 MB e não pode ser aberto."));
    EXPECT_EQ(texts[1], QStringLiteral("O HTML tem mais de 256 níveis encadeados e não pode ser aberto."));
    EXPECT_EQ(f.Source(), QStringLiteral("<p>fica</p>"));
    // The refused file must not leave its name on the document, which still holds the earlier
    // text.
    EXPECT_TRUE(f.DocumentFileName().isEmpty());
}

// Nested tables and blocks: loaded, inserted or pasted, within the structural bound or
// refused with its reason, the document as it was.
TEST_F(HTMLEditorTest, NestedMarkupIsOpenedWithinTheBoundOrRefused) {
    const auto repetir = [](const QString& s, int n) {
        QString r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    // The x marks a level and fundo the innermost cell, which the checks below use to count copies
    // and to find the deepest place.
    const auto tabelas = [&](int n) {
        return repetir(QStringLiteral("<table><tr><td>x"), n) + QStringLiteral("fundo") +
               repetir(QStringLiteral("</td></tr></table>"), n);
    };
    const QString tabelasAMais =
        QStringLiteral("O HTML tem tabelas encadeadas em mais de 8 níveis e não pode ser aberto.");
    struct Caso {
        const char* nome;
        QString html;
        const char* recusa; // empty: opened
    };
    // Which bound answers depends on the numbers. A level of table opens three elements, so 30
    // tables are 90 levels deep and break only the table bound of 8, while 3,000 tables are 9,000
    // levels deep and are already stopped by the general depth of 256.
    const Caso casos[] = {
        {"8 tables", tabelas(8), ""},
        {"10 tables", tabelas(10), "tabelas"},
        {"30 tables", tabelas(30), "tabelas"},
        {"3,000 tables", tabelas(3000), "níveis"},
        {"100,000 blocks", repetir(QStringLiteral("<div>"), 100000) + QStringLiteral("meio"), "níveis"},
    };
    // Measures the nesting in Qt's document and not in the HTML: it goes down the tree of frames
    // and counts only those that are tables.
    const auto profundidade = [](QTextDocument* d) {
        int mais = 0;
        // A std::function, because the lambda has to call itself by name.
        const std::function<void(QTextFrame*, int)> descer = [&](QTextFrame* f, int n) {
            if (qobject_cast<QTextTable*>(f)) ++n;
            mais = std::max(mais, n);
            for (QTextFrame* c : f->childFrames()) descer(c, n);
        };
        descer(d->rootFrame(), 0);
        return mais;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        THTMLEditorForm f(*dm);
        ASSERT_TRUE(f.SetSource(QStringLiteral("<p>fica</p>")));
        // texts is shared by the whole test, so each case starts from an empty list.
        texts.clear();
        const bool aberto = QLatin1String(c.recusa).isEmpty();
        EXPECT_EQ(f.SetSource(c.html), aberto);
        // Inserted and pasted after what the document has.
        f.Editor->moveCursor(QTextCursor::End);
        EXPECT_EQ(f.InsertHtml(c.html), aberto);
        f.Editor->moveCursor(QTextCursor::End);
        QMimeData colado;
        colado.setHtml(c.html);
        // Pasting gives no result to check. A refusal shows only in the messages and in the
        // unchanged document.
        f.Editor->insertFromMimeData(&colado);
        if (aberto) {
            EXPECT_TRUE(texts.isEmpty()) << shown();
            // The first tables replace the document and the other two copies come after them, so
            // the three stand side by side and the depth is still 8. The three fundo show that
            // none of them was dropped.
            EXPECT_EQ(profundidade(f.Editor->document()), 8);
            EXPECT_EQ(f.Editor->toPlainText().count(QStringLiteral("fundo")), 3);
            // Inside the deepest cell, the same tables would be sixteen deep: refused.
            QTextCursor dentro(f.Editor->document());
            // An index in the plain text can serve as a caret position, since Qt's plain text has
            // one character for each position. The first fundo lies in the innermost cell of the
            // first copy.
            dentro.setPosition(f.Editor->toPlainText().indexOf(QStringLiteral("fundo")));
            f.Editor->setTextCursor(dentro);
            EXPECT_FALSE(f.InsertHtml(c.html));
            f.Editor->insertFromMimeData(&colado);
            // Eight levels around the caret and eight in the new HTML make 16. The bound thus
            // depends on the place of insertion and not only on the HTML, and both inserting and
            // pasting have to look at it.
            EXPECT_EQ(texts, QStringList(2, tabelasAMais));
            EXPECT_EQ(profundidade(f.Editor->document()), 8);
            continue;
        }
        // One message each for loading, inserting and pasting; shown() lists them if the count is
        // wrong.
        ASSERT_EQ(texts.size(), 3) << shown();
        for (const QString& t : texts)
            EXPECT_EQ(
                t, QString::fromUtf8(c.recusa) == QLatin1String("tabelas")
                       ? tabelasAMais
                       : QStringLiteral("O HTML tem mais de 256 níveis encadeados e não pode ser aberto."));
        // The source still equals the first text exactly, so a refusal has not even marked the
        // document as changed.
        EXPECT_EQ(f.Source(), QStringLiteral("<p>fica</p>"));
        EXPECT_EQ(f.Editor->toPlainText(), QStringLiteral("fica"));
    }
}

// The e-mail composer uses the same commands and keeps comments in its HTML, but it does not track
// the text as a document to be saved.
TEST_F(HTMLEditorTest, TheComposerHasTheEditorsCommands) {
    TEmailHTMLEditorForm f(*dm);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Mensagem de Email"));
    EXPECT_NE(f.FFontColorPickerController, nullptr);
    f.Editor->setHtml(QStringLiteral("<p>corpo</p>"));
    selectWord(&f, QStringLiteral("corpo"));
    f.actNegrito->trigger();
    // InsertComment adds no spaces of its own around the text, so the marks stand directly against
    // the word.
    f.InsertComment(QStringLiteral("assinatura"));
    EXPECT_TRUE(f.Html().contains(QStringLiteral("<!--assinatura-->")));
    // The bold and the comment did change the text, yet there is nothing to ask about when the
    // composer closes, and its title shows no sign of the change either.
    EXPECT_FALSE(f.HasUnsavedChanges());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Mensagem de Email"));
}

TEST_F(HTMLEditorTest, EnterOnTheWindowReachesTheControlAndTheRulerFollowsTheIndent) {
    THTMLEditorForm f(*dm);
    ASSERT_TRUE(f.SetSource(QStringLiteral("<p>um</p>")));
    QTextCursor fim(f.Editor->document());
    fim.movePosition(QTextCursor::End);
    f.Editor->setTextCursor(fim);
    const int blocos = f.Editor->document()->blockCount();
    // The key is sent to the window and not to the text box. A QDialog would by default use Enter
    // to press its default button, so the window has to hand the key on to the editor.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(&f, &enter);
    // One paragraph more shows that the key arrived exactly once.
    EXPECT_EQ(f.Editor->document()->blockCount(), blocos + 1);
    EXPECT_EQ(f.result(), 0); // the window stays

    // The ruler shows the paragraph's indent, the indent commands' levels included.
    ASSERT_NE(f.Ruler, nullptr);
    EXPECT_EQ(f.Ruler->LeftIndent(), 0.0);
    f.actAumentarAvanco->trigger();
    // One indent level is as wide as the document's indentWidth, and the ruler gives its value in
    // the same unit.
    EXPECT_EQ(f.Ruler->LeftIndent(), f.Editor->document()->indentWidth());
    f.actDiminuirAvanco->trigger();
    EXPECT_EQ(f.Ruler->LeftIndent(), 0.0);
    screenshot(&f, QStringLiteral("html-editor-regua"));
}

// The time allowed covers the pictures of the document together. Once it has run out, the
// remaining ones are not drawn and one message says so, however many there are.
TEST_F(HTMLEditorTest, PicturesPastTheTimeAllowedAreLeftOutAndSaidOnce) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(img.save(png));
    const QString url = QUrl::fromLocalFile(png).toString();
    // arg puts the address in both places marked %1, so the page asks for the same picture twice.
    const QString html = QStringLiteral("<p><img src=\"%1\"> e <img src=\"%1\"></p>").arg(url);
    // The larger budget is ample for two tiny pictures, while 0 has run out before the first one.
    const struct {
        int budget;
        int messages;
    } casos[] = {{5000, 0}, {0, 1}};
    for (const auto& c : casos) {
        THTMLEditorForm f(*dm);
        // Set before the source is loaded, since loading and layout may already ask for the
        // pictures.
        f.Editor->PictureTimeBudget = c.budget;
        texts.clear();
        ASSERT_TRUE(f.SetSource(html));
        f.resize(800, 600);
        // Asking for the size makes Qt lay out the whole document, and the pictures are needed for
        // that.
        f.Editor->document()->documentLayout()->documentSize();
        (void)f.Editor->grab();
        // Lets a message that waits for the event loop come out before the messages are counted.
        QApplication::processEvents();
        EXPECT_EQ(texts.count(QStringLiteral("A operação esgotou o tempo.")), c.messages)
            << c.budget << shown();
        // A picture that was not drawn still has its address in the document, so saving after a
        // timeout loses neither of the two.
        EXPECT_EQ(f.Source().count(url), 2) << c.budget; // nothing lost from the document
    }
}

} // namespace
