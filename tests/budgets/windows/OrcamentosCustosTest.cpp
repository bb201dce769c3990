// The budget editor's cost grids offscreen: the details of the focused line, the
// recalculation with indirect costs keeping the focused line, the two recalculations doing
// nothing on a budget without lines or a closed one, the number and margin labels, the
// analysis of every line's details, a closed budget's cost grids, the quantity key, the
// suppliers' form without any of it, and the three tabs' screenshots.
#include "CompanyUserFixture.h"

#include "budgets/engine/OrcEntradaCustos.h"
#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/analysis/engine/PivotEngine.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/PivotOpcoes.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;

// Named: the unity build puts the other editor tests' file-local names beside these.
namespace orc_custos_janela_teste {

// Adds lines and cost rows to an open budget through the editor's own tables, then checks what the
// cost grids, labels and analysis make of them. Where a check depends on the focused line or on a
// new editor, the test calls processEvents() first, since the form reacts through the event loop.
// Version B starts without lines, and aberto() types in the two that most tests work on; the
// closed version A serves to show what must not change.
const int kAno = QDate::currentDate().year();

// Customer 12; a wall (PAR) of cement and labour; budget OR/A/<year>/12 in versions A
// (closed, one line with one detail) and B (open).
QString Empresa() {
    // The stored net of version A, 77, is deliberately not what its line would give (2 units of
    // one detail at 3.00 make 6.00), so a recalculation that ran on the closed budget would show.
    // One unit of PAR costs 2 x 5.00 + 1 x 12.00 = 22.00. The single arg() fills every %1 with the
    // year.
    return QStringLiteral(
               "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
               "DELETE FROM TAB_IVAS;\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
               "0);\n"
               "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
               "INSERT INTO CLIENTES (ID, NOME) VALUES (12, 'Construções Lda');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('CIM', 'Cimento', 0);\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('MO', 'Pedreiro', 1);\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('PAR', 'Parede de tijolo');\n"
               "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, "
               "PRECO, "
               "INDEXAR, ORDEM) VALUES ('PAR', 'CIM', 'Cimento', 2, 1, -3, 5, 1, 1);\n"
               "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, "
               "PRECO, "
               "INDEXAR, ORDEM) VALUES ('PAR', 'MO', 'Pedreiro', 1, 1, -3, 12, 1, 2);\n"
               "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
               "ENTIDADE_ID, "
               "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, T_LIQUIDO) "
               "VALUES (1201, 'OR', 'A', %1, 12, 'A', CURRENT_DATE, 0, 12, 1, 1, 0, 0, 77);\n"
               "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, "
               "DESCRICAO, FORCAR_PV, TEM_LINHAS, READ_ONLY, IGNORA_CI, QTD) "
               "VALUES ('OR', 'A', %1, 12, 'A', 1, '001', 'Paredes', 0, 0, 0, 0, 2);\n"
               "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, "
               "TEM_LINHAS, INDEXAR_QTD, QTD, PRECO) VALUES ('OR', 'A', %1, 12, 'A', 1, 1, 0, 1, 1, 3);\n"
               "INSERT INTO ORCAMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
               "ENTIDADE_ID, "
               "ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO) "
               "VALUES (1202, 'OR', 'A', %1, 12, 'B', CURRENT_DATE, 0, 12, 0, 0, 0, 0);\n")
        .arg(kAno);
}

// Opens the company of Empresa() and a main window for each test. aberto() supplies the edited
// budget, and tests that need the closed or a new one open it themselves with correr.
struct OrcamentosCustosTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The registration runs once per process, not once per test. Rights and series come before
        // the main window, which is built last on the prepared *dm.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Empresa()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int menu : {30110, 30120}) grant(kUserId, menu, kAllRights);
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        // The main window was built on *dm, so it is destroyed before the base fixture is torn
        // down.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c, QString());
    }
    // The open version B with two lines: PAR × 10 (a composite) and a forced price.
    TOrcamentosCliForm* aberto() {
        // EXPECT is used here because ASSERT works only in functions that return void. Setting
        // Codigo on the row is not enough: CodigoDigitado does what typing the code in the grid
        // would do and brings in the two details of PAR. The second line has a forced price and no
        // code, so it has no details.
        EXPECT_TRUE(correr("OrcamentosCli"));
        TOrcamentosCliForm* f = GetOrcamentosCliForm();
        EXPECT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 12, kAno));
        MemTable* l = f->Tabelas->MemLinhas;
        l->append();
        l->setValue("Qtd", 10.0);
        l->setValue("Codigo", QStringLiteral("PAR"));
        EXPECT_TRUE(f->EntradaOrc->CodigoDigitado(QStringLiteral("PAR")));
        l->append();
        l->setValue("Descricao", QStringLiteral("Pintura"));
        l->setValue("Qtd", 4.0);
        l->setValue("ForcarPV", true);
        l->setValue("Preco", 1000.0);
        l->setValue("Iva", 1);
        l->post();
        QCoreApplication::processEvents();
        return f;
    }
};

TEST_F(OrcamentosCustosTest, TheFocusedLinesDetailsTheRecalculationsAndTheLabels) {
    TOrcamentosCliForm* f = aberto();
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("12.B"));
    MemTable* l = f->Tabelas->MemLinhas;
    MemTable* d = f->Tabelas->MemCustosLinhas;
    // The details follow the focused line once the events have run. The table's own recordCount is
    // wanted here, since the test is about what the grid shows and not about all the rows stored.
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("PAR")));
    QCoreApplication::processEvents();
    EXPECT_EQ(d->recordCount(), 2) << "the composite line's two details";
    l->last();
    QCoreApplication::processEvents();
    EXPECT_EQ(d->recordCount(), 0) << "the forced line has none";

    // An indirect cost changes no line until the recalculation with indirect costs, which
    // keeps the focused line.
    MemTable* ci = f->Tabelas->MemCustosDoc;
    // The amount is 1 x 440.00, entered for the document and not for a line. The forced line is
    // focused meanwhile, so its Custo_Indirecto must still be 0 after this post.
    ci->append();
    ci->setValue("Qtd", 1.0);
    ci->setValue("Preco", 440.0);
    ci->setValue("Iva", 1);
    ci->post();
    EXPECT_DOUBLE_EQ(l->value("Custo_Indirecto").toDouble(), 0);
    // Spreading the costs has to visit the lines, which could leave the cursor on another one. The
    // focused line is noted first and compared after the trigger.
    const QVariant focada = l->value("Linha");
    f->RecalcularComCIButton->trigger();
    EXPECT_EQ(l->value("Linha"), focada);
    EXPECT_GT(l->value("Custo_Indirecto").toDouble(), 0);

    // The margin label follows a margin change.
    const QString margem = f->lblMargemPercent->text();
    // The price is released from its forced value together with the new margin, and posting the
    // row is enough: the label has to change without a recalculation being asked for.
    l->edit();
    l->setValue("K_Base", 25.0);
    l->setValue("ForcarPV", false);
    l->post();
    EXPECT_NE(f->lblMargemPercent->text(), margem);

    // "Desconto (%):" typed and confirmed: a complete recalculation with the discount, which
    // drops the spread indirect costs until they are spread again.
    EXPECT_GT(f->Tabelas->Master->value("T_CUSTO_INDIRECTO").toDouble(), 0);
    // The discount's editor sits on the header tab, which has to be the current one before the
    // field can take the focus. Typing and Return are simulated because the confirmation, not the
    // value in the table, starts the recalculation.
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    auto* desconto = qobject_cast<QLineEdit*>(f->MasterBinder->editorOf(QStringLiteral("DESCONTO_FINAL")));
    ASSERT_TRUE(desconto);
    desconto->setFocus();
    desconto->selectAll();
    QTest::keyClicks(desconto, QStringLiteral("10"));
    QTest::keyClick(desconto, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value("DESCONTO_FINAL").toDouble(), 10);
    EXPECT_GT(f->Tabelas->Master->value("T_DESCONTO_FINAL").toDouble(), 0);
    // The recalculation after a discount leaves the indirect costs out, so the master's sum falls
    // to 0 until the command that spreads them runs again.
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value("T_CUSTO_INDIRECTO").toDouble(), 0);
    f->RecalcularComCIButton->trigger();
    EXPECT_GT(f->Tabelas->Master->value("T_CUSTO_INDIRECTO").toDouble(), 0);
    // A line's total cost carries a share of the indirect costs: shown as money, as its
    // total is, never with every decimal of the share.
    for (const double v : {2.0 / 3, 1234.5678}) {
        // displayText only formats the number given, so no row changes. Cut to money, 2/3 and
        // 1234.5678 end in 67 and 57; "666" or "5678" in the text would mean that raw decimals got
        // through.
        const QString custo = l->fieldByName(QStringLiteral("Custo_Total")).displayText(v);
        EXPECT_EQ(custo, l->fieldByName(QStringLiteral("Total")).displayText(v));
        EXPECT_FALSE(custo.contains(QStringLiteral("666")) || custo.contains(QStringLiteral("5678")))
            << custo.toStdString();
    }

    // The analysis: every line's details, whatever the grid shows.
    f->pcMain->setCurrentWidget(f->tsAnalise);
    // The focused line is still the forced one, which has no details, so the count of 2 can only
    // come from the details of PAR.
    EXPECT_EQ(f->AnaliseMotor->Linhas(), 2);
    EXPECT_GT(f->AnaliseGrid->model()->rowCount(), 1);
    // Its field strip and the customiser of every pivot: a field moved, a kind left out
    // and a totals option pivot the rows read again without reading them.
    ASSERT_TRUE(f->AnaliseOpcoes);
    // The number of reads is noted here and compared after the changes below. Moving a field,
    // leaving out a kind and switching a total off must all work on the rows already held.
    const int leituras = f->AnaliseMotor->Leituras();
    EXPECT_TRUE(f->AnaliseOpcoes->BarraCampos->findChild<QToolButton*>(QStringLiteral("Campo_TIPO_CODIGO")));
    {
        // The block destroys the customiser before the strip is checked, so the moved field has to
        // live in the shared options and not in the dialog. Position 0 puts CODIGO first in the
        // row area, which is why item 0 is read back.
        TPersonalizarPivotForm personalizar(*dm, *f->AnaliseOpcoes, f);
        EXPECT_TRUE(personalizar.Largar(QStringLiteral("CODIGO"), kv::pivot::TArea::Linha, 0));
        EXPECT_EQ(personalizar.Lista(kv::pivot::TArea::Linha)->item(0)->text(), QString::fromUtf8("Código"));
    }
    EXPECT_TRUE(f->AnaliseOpcoes->BarraCampos->findChild<QToolButton*>(QStringLiteral("Campo_CODIGO")));
    // Empty row and column paths ask for the grand total of value 1. A missing value becomes -1,
    // so the check that the total is above 0 fails if there is none.
    const auto totalGeral = [&] { return f->AnaliseMotor->Valor({}, {}, 1).value_or(-1); };
    const double tudo = totalGeral();
    EXPECT_GT(tudo, 0);
    // Leaving labour out must lower the total, as PAR has a MO detail. The empty list in the next
    // call excludes nothing and has to give back the same total.
    f->AnaliseOpcoes->ExcluirValores(QStringLiteral("TIPO_CODIGO"), {QString::fromUtf8("Mão de Obra")});
    EXPECT_LT(totalGeral(), tudo);
    f->AnaliseOpcoes->ExcluirValores(QStringLiteral("TIPO_CODIGO"), {});
    EXPECT_DOUBLE_EQ(totalGeral(), tudo);
    f->AnaliseOpcoes->TotaisMenu->actions()[3]->setChecked(false); // row grand totals
    EXPECT_FALSE(f->AnaliseMotor->Totais().geraisLinhas);
    EXPECT_EQ(f->AnaliseOpcoes->btnTotais->text(), QStringLiteral("(3 de 6)"));
    EXPECT_EQ(f->AnaliseMotor->Leituras(), leituras);
    // The pictures are taken last because they change the tab and the focused line. PAR is focused
    // for the third one, since the forced line would leave the details grid empty.
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-analise.png")));
        f->pcMain->setCurrentWidget(f->tsCustosIndirectos);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-custos-indirectos.png")));
        f->pcMain->setCurrentWidget(f->tsConteudo);
        ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("PAR")));
        f->LinhasGridView->focusField(QStringLiteral("Capitulo"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-detalhes.png")));
    }
}

TEST_F(OrcamentosCustosTest, NothingToRecalculateAndAClosedBudgetsCostGridsTakeNoEdit) {
    ASSERT_TRUE(correr("OrcamentosCli"));
    TOrcamentosCliForm* f = GetOrcamentosCliForm();
    // A new budget without lines.
    f->RecalcularSemCIButton->trigger();
    // There is nothing to recalculate, so neither command may mark the new budget as modified. A
    // mark here could also get in the way of showing version A next.
    f->RecalcularComCIButton->trigger();
    EXPECT_FALSE(f->Documento->IsModified());

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 12, kAno));
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("12.A"));
    // Holds the stored 77. The line itself would come to 6.00, so an equal value after the trigger
    // proves that the recalculation did nothing.
    const double liquido = f->Tabelas->Master->value("T_LIQUIDO").toDouble();
    f->RecalcularSemCIButton->trigger();
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value("T_LIQUIDO").toDouble(), liquido) << "closed: nothing";
    for (MemTable* t : {f->Tabelas->MemCustosLinhas, f->Tabelas->MemCustosDoc}) {
        SCOPED_TRACE(t->objectName().toStdString());
        // The table may refuse the new row in two ways, by throwing or by not entering edit mode,
        // and both count. Should a row open after all, it is cancelled so that the check of the
        // second table does not start with one pending.
        bool recusado = false;
        try {
            t->append();
        } catch (const std::exception&) {
            recusado = true;
        }
        EXPECT_TRUE(recusado || !t->isEditing());
        if (t->isEditing()) t->cancel();
    }
    EXPECT_TRUE(f->CustosLinhasGrid->readOnly());
    EXPECT_TRUE(f->CustosDocGrid->readOnly());
}

TEST_F(OrcamentosCustosTest, ACommaInTheDetailsQuantityWithoutDecimals) {
    TOrcamentosCliForm* f = aberto();
    // The document type's settings are already loaded, so the change made in the database reaches
    // the form only after the dataset is closed and reopened. Reopening loses the position, hence
    // the locate on OR.
    exec(dm->WorkDatabase(), QStringLiteral("UPDATE TAB_TIPODOC SET DECIMAIS_QTD = 0 WHERE CODIGO = 'OR'"));
    kv::FibDataSet* tipos = f->Tabelas->TiposDoc;
    tipos->close();
    tipos->open();
    ASSERT_TRUE(tipos->locate(QStringLiteral("CODIGO"), QStringLiteral("OR")));
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("PAR")));
    QCoreApplication::processEvents();
    kv::ui::TDBGrid* g = f->CustosLinhasGrid;
    g->focusField(QStringLiteral("Qtd"));
    QTableView* v = g->view();
    v->setFocus();
    v->edit(v->currentIndex());
    QCoreApplication::processEvents();
    ASSERT_TRUE(g->currentEditor());
    // With no decimals allowed the comma is dropped as it is typed and the digits around it join:
    // "3,5" leaves "35". The edit is then cancelled, so the detail's quantity stays as it was.
    QTest::keyClicks(g->currentEditor(), QStringLiteral("3,5"));
    EXPECT_EQ(g->editingText(), QStringLiteral("35"));
    g->cancelEditor();
}

// The unit of a detail: a unit the list lacks is typed (upper case) and shown as typed; an
// item of the list reaches the row as soon as it is chosen, the editor still open.
TEST_F(OrcamentosCustosTest, TheDetailsUnitTakesATypedTextAndAChosenUnitAtOnce) {
    // The PAR line is focused because it has details; the forced line has none, so there would be
    // no cell to edit.
    TOrcamentosCliForm* f = aberto();
    f->pcMain->setCurrentWidget(f->tsConteudo);
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Codigo"), QStringLiteral("PAR")));
    QCoreApplication::processEvents();
    MemTable* c = f->Tabelas->MemCustosLinhas;
    kv::ui::TDBGrid* g = f->CustosLinhasGrid;
    QTableView* v = g->view();
    // Used twice, as committing closes the editor and the cell has to be opened again. The cast
    // gives null when the cell's editor is not a lookup combo, and the assertions after each call
    // catch that.
    const auto editar = [&] {
        g->focusField(QStringLiteral("Un"));
        v->setFocus();
        v->edit(v->currentIndex());
        QCoreApplication::processEvents();
        return qobject_cast<kv::ui::TLookupComboBox*>(g->currentEditor());
    };
    kv::ui::TLookupComboBox* combo = editar();
    ASSERT_TRUE(combo);
    ASSERT_TRUE(combo->isEditable());
    combo->lineEdit()->selectAll();
    // The capitals are checked before the commit, so they must come from the editor while typing
    // and not from the row being stored.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("m3x"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("M3X"));
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamento-detalhe-unidade.png")));
    }
    g->commitEditor();
    QCoreApplication::processEvents();
    EXPECT_EQ(c->value(QStringLiteral("Un")).toString(), QStringLiteral("M3X"));

    combo = editar();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("M3X")) << "a unit the list lacks shows as typed";
    ASSERT_TRUE(combo);
    const int un = combo->findData(QStringLiteral("UN"));
    ASSERT_GE(un, 0);
    combo->setCurrentIndex(un);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand. The row must hold UN straight away, before commitEditor is
    // called.
    emit combo->activated(un);
    EXPECT_EQ(c->value(QStringLiteral("Un")).toString(), QStringLiteral("UN"));
    EXPECT_TRUE(g->currentEditor()) << "still typing in the cell";
    g->cancelEditor();
}

// A supplier's budget has a single way to recalculate, so the button has a plain caption and no
// menu. The grid and the two tabs for costs still exist as members and are merely hidden, which is
// why visibility is what gets checked.
TEST_F(OrcamentosCustosTest, TheSuppliersFormHasNoCostsOfOurs) {
    ASSERT_TRUE(correr("OrcamentosFor"));
    TOrcamentosForForm* f = GetOrcamentosForForm();
    EXPECT_EQ(f->btnRecalcular->text(), QStringLiteral("Recalcular documento"));
    EXPECT_EQ(f->btnRecalcular->menu(), nullptr);
    EXPECT_FALSE(f->CustosLinhasGrid->isVisible());
    EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsCustosIndirectos)));
    EXPECT_FALSE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnalise)));
}

} // namespace orc_custos_janela_teste
