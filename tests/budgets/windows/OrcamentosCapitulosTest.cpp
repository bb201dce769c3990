// The budget editor's line entry offscreen: the lines' bar, the keys of the lines grid (a
// decimal separator dropped, F3 on the price), a closed budget that takes no line, and the
// "Conteúdo" tab with a chapter tree.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/ImportOrcFromExcelForm.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using namespace kv;

// Named: the unity build puts the other editor tests' file-local names beside these.
namespace orc_capitulos_teste {

// The tests type into the lines of a customer budget and read the outcome from MemLinhas, the
// in-memory table behind the grid. Most of them start from the new budget the command opens, give
// it customer 12 and then enter lines through the bar's actions, the cell editor, the spreadsheet
// window or the article entry. The closed budget of the seed is opened by its key to show those
// ways in shut. Tests that send keys show the main window first, since the grid's cell needs the
// focus.
const int kAno = QDate::currentDate().year();

// Customer 12; a wall (PAR) made of cement, labour and crane; a plain article sold by the
// box of 12; budget OR/A/<year>/8, version A, closed.
QString Empresa() {
    // The VAT table is emptied and given a single rate of 23 %, and TAB_GERAL points sales and
    // purchases at it, so the rates that come with the company cannot affect a line. The parts of
    // one PAR come to 2 x 5 + 1 x 12 + 0.5 x 40 = 42. Both %1 take the same year, so the header
    // and its line share one key.
    return QStringLiteral(
               "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
               "DELETE FROM TAB_IVAS;\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
               "0);\n"
               "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
               "INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Construções Lda');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('CIM', 'Cimento', 0, "
               "'KG');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('MO', 'Pedreiro', 1, "
               "'H');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO, UNIDADE_ID) VALUES ('GRUA', 'Grua', 2, "
               "'H');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('PAR', 'Parede de tijolo', 'M2');\n"
               "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, "
               "PRECO, "
               "INDEXAR, ORDEM) VALUES ('PAR', 'CIM', 'Cimento', 2, 1, -3, 5, 1, 1);\n"
               "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, "
               "PRECO, "
               "INDEXAR, ORDEM) VALUES ('PAR', 'MO', 'Pedreiro', 1, 1, -3, 12, 1, 2);\n"
               "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, "
               "PRECO, "
               "INDEXAR, ORDEM) VALUES ('PAR', 'GRUA', 'Grua', 0.5, 1, -3, 40, 1, 3);\n"
               "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
               "ENTIDADE_ID, "
               "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) "
               "VALUES (801, 'OR', 'A', %1, 8, 'A', CURRENT_DATE, 0, 12, 1, 1, 0, 0);\n"
               "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, "
               "DESCRICAO, FORCAR_PV, TEM_LINHAS, READ_ONLY, IGNORA_CI) "
               "VALUES ('OR', 'A', %1, 8, 'A', 1, '001', 'Paredes', 0, 0, 0, 0);\n")
        .arg(kAno);
}

// Owns the main window through which the tests reach the editor, with helpers to open it, to
// change the document type and to type in a cell.
struct OrcamentosCapitulosTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // Runs once per process, however many tests call SetUp.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        // Stops SetUp when the company does not open, before anything uses dm.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Empresa()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int menu : {30110, 30120}) grant(kUserId, menu, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    // The main window was built on dm, so it goes before the base fixture cleans up.
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // A function that returns a value cannot use ASSERT, so a refused command is only recorded
    // here. The caller has to check the pointer before using it.
    TOrcamentosCliForm* clientes() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
        EXPECT_TRUE(c && main->RunCommand(*c, QStringLiteral("OR")));
        return GetOrcamentosCliForm();
    }
    // The type's flags changed and read again by the editor.
    static void tipo(TOrcamentosForm* f, TMyDM& dm, const char* atribuicoes) {
        // atribuicoes goes into the SET clause as it is, so one call can change several columns,
        // as in "DECIMAIS_QTD = 2, DECIMAIS_PRECO = 2".
        exec(dm.WorkDatabase(), QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = 'OR'")
                                    .arg(QString::fromLatin1(atribuicoes)));
        // The editor reads the type from this open dataset, so the new values are seen only after
        // it is closed and opened. Reopening loses the current row, hence the locate on OR.
        kv::FibDataSet* t = f->Tabelas->TiposDoc;
        t->close();
        t->open();
        ASSERT_TRUE(t->locate(QStringLiteral("CODIGO"), QStringLiteral("OR")));
    }
    // A key typed into the cell of the current line, its editor open.
    static QString teclar(TOrcamentosForm* f, const QString& campo, const QString& texto) {
        // Returns what the cell holds after the keys have gone through the grid's own handling,
        // not what was sent. The cell editor stays open, so the caller decides whether to go on
        // typing or to cancel it.
        kv::ui::TDBGrid* g = f->LinhasGridView;
        g->focusField(campo);
        QTableView* v = g->view();
        v->setFocus();
        v->edit(v->currentIndex());
        QCoreApplication::processEvents();
        QWidget* editor = g->currentEditor();
        // A cell that does not open gives a text no case expects, so the comparison fails with a
        // clear reason instead of on a null pointer.
        if (!editor) return QStringLiteral("<sem editor>");
        // The characters are sent one at a time as key presses; setting the text in one go would
        // pass by the rule that drops a separator.
        QTest::keyClicks(editor, texto);
        return g->editingText();
    }
};

// Down on the last line while its description is being typed: the text stays in that
// line, posted, and the next line opens.
TEST_F(OrcamentosCapitulosTest, DownOnTheLastLineKeepsTheTextBeingTyped) {
    // A widget in a hidden window does not get the keyboard focus.
    main->resize(1366, 768);
    main->show();
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f && f->EmInsercao());
    f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
    MemTable* l = f->Tabelas->MemLinhas;
    // A new budget may already stand on a line being inserted; a second Insert would then add a
    // line the final list does not expect.
    if (l->state() != DataSetState::Insert) ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
    // The second text goes into the line that Down opened in the first pass. No insert is run
    // between them, so a Down that opened nothing would be caught here.
    for (const char* texto : {"Paredes exteriores", "Cobertura"}) {
        SCOPED_TRACE(texto);
        ASSERT_EQ(teclar(f, QStringLiteral("Descricao"), QString::fromUtf8(texto)), QString::fromUtf8(texto));
        // The key goes to the cell's editor and not to the grid, as it does while the user is
        // still typing.
        QTest::keyClick(f->LinhasGridView->currentEditor(), Qt::Key_Down);
        // Handling one event may queue another, so the queue is run several times before the state
        // is read.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(l->state(), DataSetState::Insert);
    }
    QStringList descricoes;
    // The last Down has opened a third, empty line; it is dropped so that the walk meets only the
    // two typed ones.
    l->cancel();
    for (l->first(); !l->eof(); l->next()) descricoes << l->value("Descricao").toString();
    EXPECT_EQ(descricoes, (QStringList{"Paredes exteriores", "Cobertura"}));
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(OrcamentosCapitulosTest, TheLinesBarAndItsKeys) {
    main->resize(1366, 768);
    main->show();
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f && f->EmInsercao());
    f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
    // The bar is found by its object name, so renaming it in the form breaks this test.
    auto* barra = f->tsConteudo->findChild<QToolBar*>(QStringLiteral("LinhasBar"));
    ASSERT_TRUE(barra);
    QStringList textos;
    for (QAction* a : barra->actions()) textos << a->text();
    // Only presence is checked: the bar may have more actions, or another order. The texts include
    // the & of the shortcut.
    for (const char* t :
         {"Avançar Capítulo", "Retroceder Capítulo", "Inserir Linha", "Guardar Linha", "Editar Linha",
          "Cancelar alterações à linha", "Eliminar Linha", "Procurar Artigos", "&Ver Ficha do Produto"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;

    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
    // The first line of a new budget is given its prefix and chapter by the insert itself; nothing
    // was typed.
    EXPECT_EQ(l->value("PREFIXO_CAPITULO").toString(), "A");
    EXPECT_EQ(l->value("CAPITULO").toString(), "001");

    // Without quantity decimals "," does nothing in "Quantidade"; with them it types.
    struct Caso {
        const char* tipo;
        const char* campo;
        const char *texto, *esperado;
    };
    // The separator is dropped and the digits around it stay, so with 0 decimals "1,5" becomes 15
    // and not 1 or 2. Quantity and price each follow their own setting, and the price case uses a
    // point where the others use a comma.
    const Caso casos[] = {
        {"DECIMAIS_QTD = 0", "Qtd", "1,5", "15"},
        {"DECIMAIS_QTD = 2", "Qtd", "1,5", "1,5"},
        {"DECIMAIS_PRECO = 0", "Preco", "2.5", "25"},
    };
    // A forced price of a user who may change prices is typed in.
    f->_User_PAP = true;
    l->setValue("ForcarPV", true);
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.tipo) + " " + k.campo);
        ASSERT_NO_FATAL_FAILURE(tipo(f, *dm, k.tipo));
        EXPECT_EQ(teclar(f, QString::fromLatin1(k.campo), QString::fromLatin1(k.texto)),
                  QString::fromLatin1(k.esperado));
        // The typed text is thrown away, so no case leaves its value in the line or its editor
        // open for the next one.
        f->LinhasGridView->cancelEditor();
    }
    // The loop ends with the price at 0 decimals; both settings go back to 2 before a price of
    // 2.50 is used.
    ASSERT_NO_FATAL_FAILURE(tipo(f, *dm, "DECIMAIS_QTD = 2, DECIMAIS_PRECO = 2"));

    // F3 in the price: the price of one unit of the line's unit.
    l->setValue("Preco", 2.5);
    // With a factor of 12, a price of 2.50 becomes 2.50 x 12 = 30 when F3 is pressed.
    l->setValue("QtdFactor", 12.0);
    f->LinhasGridView->focusField(QStringLiteral("Preco"));
    f->LinhasGridView->view()->setFocus();
    QTest::keyClick(f->LinhasGridView->view(), Qt::Key_F3);
    EXPECT_NEAR(l->value("Preco").toDouble(), 30, 1e-9);
    // The stock quantity is put in the line by hand, so the caption can be checked without any
    // stock in the company.
    l->setValue("QtdStk", 4.0);
    l->post();
    f->UpdateStocksCaption();
    EXPECT_EQ(f->lblStocks->text(), QStringLiteral("Stocks [4,00]"));
}

// Each way in is tried separately: the grid, the Insert action, both its state and a direct run,
// and the chapter entry. The count of 1 is the seeded line, still alone.
TEST_F(OrcamentosCapitulosTest, AClosedBudgetTakesNoLine) {
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 8, kAno));
    EXPECT_EQ(f->lblEstado->text(), "FECHADO");
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    EXPECT_FALSE(f->LinhasActions->action(kv::ui::TDataSetActions::Insert)->isEnabled());
    EXPECT_FALSE(f->LinhasActions->run(kv::ui::TDataSetActions::Insert));
    EXPECT_FALSE(f->EntradaOrc->AvancarCapitulo());
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 1);
}

// The bar's spreadsheet import: rows marked in the budget's own window open chapters in
// the budget being typed, and the budget is recalculated; a closed budget opens nothing.
TEST_F(OrcamentosCapitulosTest, TheSpreadsheetImportOpensChaptersInTheBudget) {
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f && f->EmInsercao());
    f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
    ASSERT_TRUE(f->ImportarExcelButton);
    // The checks in the handler run only if the window opens; the counter makes sure that it did,
    // and once.
    int janelas = 0;
    // Set before the action is triggered, because the import window is modal and the trigger
    // returns only after it closes.
    kvtest::onModal<TImportOrcFromExcelForm>([&](TImportOrcFromExcelForm* w) {
        ++janelas;
        // Columns count from 0, so column 1 is B, the one named for the description further down.
        w->SheetModel()->SetText(0, 1, QString::fromUtf8("Fundações"));
        w->SheetModel()->SetText(1, 1, QStringLiteral("Sapatas"));
        // The mark is applied to the current row, so each row is made current before its action is
        // triggered.
        w->SheetView()->setCurrentIndex(w->SheetModel()->index(0, 0));
        w->RowMarkAction(imCapitulo)->trigger();
        w->SheetView()->setCurrentIndex(w->SheetModel()->index(1, 0));
        w->RowMarkAction(imSubCapitulo)->trigger();
        w->Settings().Items = {QString::fromUtf8("Descrição=B")};
        w->ImportRows();
        // ImportRows has already put the lines in the budget; reject() only closes the window and
        // lets the trigger return.
        w->reject();
    });
    f->ImportarExcelButton->trigger();
    EXPECT_EQ(janelas, 1);
    QStringList linhas;
    MemTable* l = f->Tabelas->MemLinhas;
    for (l->first(); !l->eof(); l->next())
        linhas << l->value("CAPITULO").toString() + " " + l->value("Descricao").toString();
    // The marks alone give the numbering: the chapter row becomes 001 and the subchapter under it
    // 001.01, with no number in the sheet.
    EXPECT_EQ(linhas, QStringList({QString::fromUtf8("001 Fundações"), QStringLiteral("001.01 Sapatas")}));
    kvtest::cancelModalWaits();
    // Cancelling the master ends the insertion, and the import must then return false without
    // opening its window.
    f->Tabelas->Master->cancel();
    EXPECT_FALSE(f->ImportarLinhasOrcExcel());
}

TEST_F(OrcamentosCapitulosTest, ScreenshotOfAChapterTree) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // This test exists for its picture, so without a folder it is reported as skipped and not as
    // passed.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    TOrcamentosCliForm* f = clientes();
    ASSERT_TRUE(f);
    f->Tabelas->Master->setValue("ENTIDADE_ID", 12);
    f->Tabelas->Master->setValue("MARGEM_1", 20.0);
    MemTable* l = f->Tabelas->MemLinhas;
    // A row with no code is a heading with only a chapter and a description; the others are
    // articles with a quantity.
    struct Linha {
        const char *capitulo, *descricao, *codigo;
        double qtd;
    } linhas[] = {{"001", "Estrutura", "", 0},
                  {"001.01", "Betão armado", "", 0},
                  {"001.01.01", "Paredes de tijolo 30x20", "PAR", 40},
                  {"001.01.02", "Paredes interiores", "PAR", 25},
                  {"002", "Acabamentos", "", 0},
                  {"002.01", "Reboco exterior", "PAR", 12}};
    for (const Linha& s : linhas) {
        l->append();
        l->setValue("CAPITULO", QString::fromLatin1(s.capitulo));
        if (*s.codigo) {
            l->setValue("Qtd", s.qtd);
            l->setValue("Codigo", QString::fromLatin1(s.codigo));
            // The article entry is called directly, as no key is typed here; a refused code ends
            // the test instead of leaving a half-filled line in the picture.
            ASSERT_TRUE(f->EntradaOrc->CodigoDigitado(QString::fromLatin1(s.codigo)));
            l->edit();
        }
        // Set after the code, so nothing the article entry writes can replace this description.
        l->setValue("Descricao", QString::fromUtf8(s.descricao));
        l->post();
    }
    f->pcMain->setCurrentWidget(f->tsConteudo);
    l->first();
    f->LinhasGridView->focusField(QStringLiteral("Capitulo"));
    // Lets the grid handle its pending layout and focus events before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-capitulos.png")));
}

} // namespace orc_capitulos_teste
