// The banks' and accounts' record windows and the bank movements register, opened from
// their commands: their rules, buttons, defaults and what the register shows and does.
#include "ChartClicks.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "TestSupport.h"

#include "analyses/export/windows/GridExportDlg.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/PersonalizarGraficoForm.h"
#include "core/analysis/windows/PivotModel.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/forms/windows/FreeReports.h"
#include "core/forms/windows/GerirFiltrosVistasForm.h"
#include "core/forms/windows/GuardarFiltroForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/engine/AnalisesBancos.h"
#include "invoicing/engine/Bancos.h"
#include "invoicing/engine/BankCheques.h"
#include "invoicing/engine/BankMovs.h"
#include "invoicing/windows/BancosForm.h"
#include "invoicing/windows/BankChequesForm.h"
#include "invoicing/windows/BankContasForm.h"
#include "invoicing/windows/BankMovsForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridViewOptions.h"
#include "platform/ui/ReportPreview.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPieSeries>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The tests share a small bank. Account 1 starts with 1000 and has a debit of 50 three days ago, a
// credit of 200 yesterday and one of 300 tomorrow: 1450 in the end and 1150 today. Account 2 has
// no movements, and tests that need two accounts with data add one to it.
struct BancosWindowsTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static limits the registration to the first SetUp of the process; later tests reuse
        // what it registered.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // The sequence is restarted at 10 because accounts 1 and 2 are inserted with fixed
        // numbers, which a new account must not meet. Movement dates are relative to CURRENT_DATE,
        // so the split between past and future holds on whatever day the tests run.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QStringLiteral(
            "INSERT INTO TAB_BANCOS (ID, NOME) VALUES ('CGD', 'Caixa Geral de Depósitos');\n"
            "ALTER SEQUENCE GEN_TAB_CONTAS_ID RESTART WITH 10;\n"
            "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, NUMERO, BANCO_ID, MOEDA_ID, "
            "SALDO_INICIAL, SALDO_INICIAL_BASE) "
            "VALUES (1, 'Conta à ordem', '0001-123', 'CGD', 'EUR', 1000, 1000);\n"
            "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, NUMERO, MOEDA_ID) VALUES (2, 'Depósito a "
            "prazo', '0002-9', "
            "'EUR');\n"
            "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Receitas', "
            "'Receitas');\n"
            "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.01', 'Vendas', "
            "'Receitas > Vendas');\n"
            "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Despesas', "
            "'Despesas');\n"
            "INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, DEBITO) VALUES "
            "('1', CURRENT_DATE - 3, "
            "'Renda', 50);\n"
            "INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, CREDITO) VALUES "
            "('1', CURRENT_DATE - 1, "
            "'Recebimento', 200);\n"
            "INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, CREDITO) VALUES "
            "('1', CURRENT_DATE + 1, "
            "'Cheque pré-datado', 300);\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // Menu 71103, the pivot's, is not in this list: the pivot tests grant it themselves, one
        // of them first with fewer rights.
        for (int menu : {60610, 60650, 60660, 60670, 71101, 71102}) grant(kUserId, menu, kAllRights);
        texts.clear();
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1280, 760);
        main->show();
        // Cell editors and mouse clicks are used later, so the main window is shown and made
        // active here rather than left to the platform.
        QApplication::setActiveWindow(main.get());
    }
    // The main window is destroyed while the data module it was built on still exists, so it must
    // go before the base fixture's TearDown.
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // False means either an unknown command key or a command that did not run; callers print the
    // collected messages to tell which.
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c);
    }
    // Does nothing unless KV_SCREENSHOT_DIR is set. Pending events are processed first so that the
    // picture shows the finished layout, and a picture that cannot be saved fails the test without
    // stopping it.
    static void shot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name));
    }
};

TEST_F(BancosWindowsTest, TheBankRecordKeepsItsCodeAndOpensItsAddresses) {
    ASSERT_TRUE(correr("Bancos")) << shown();
    auto* f = qobject_cast<TBancosForm*>(RegisteredWindow(QStringLiteral("EnsureBancosForm")));
    ASSERT_TRUE(f);
    FibDataSet& b = *f->ibtPrincipal;
    EXPECT_EQ(b.value("ID").toString(), QStringLiteral("CGD"));
    // The code identifies a stored bank, so it is locked on an existing record and opens for
    // typing while a new one is inserted.
    EXPECT_TRUE(f->edCodigo->isReadOnly());
    shot(f, QStringLiteral("ficha-bancos.png"));

    ASSERT_TRUE(f->alPrincipal->run(ui::TDataSetActions::Insert));
    EXPECT_FALSE(f->edCodigo->isReadOnly());
    texts.clear();
    EXPECT_FALSE(f->alPrincipal->run(ui::TDataSetActions::Post));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Tem de indicar um código para o Banco!")});
    // Typed as bpi and queried as BPI below: the code is stored in capitals, which also makes the
    // second BPI a duplicate.
    b.setValue(QStringLiteral("ID"), QStringLiteral("bpi"));
    b.setValue(QStringLiteral("NOME"), QStringLiteral("Banco BPI"));
    ASSERT_TRUE(f->alPrincipal->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT NOME FROM TAB_BANCOS WHERE ID = 'BPI'")).toString(),
              QStringLiteral("Banco BPI"));
    ASSERT_TRUE(f->alPrincipal->run(ui::TDataSetActions::Insert));
    // A second BPI must be refused with some message, whose wording is left open here. The count
    // of 2 after the cancel is CGD plus the first BPI.
    b.setValue(QStringLiteral("ID"), QStringLiteral("BPI"));
    texts.clear();
    EXPECT_FALSE(f->alPrincipal->run(ui::TDataSetActions::Post));
    EXPECT_FALSE(texts.isEmpty());
    f->alPrincipal->run(ui::TDataSetActions::Cancel);
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM TAB_BANCOS")).toInt(), 2);

    // The mail button writes to the address; without one it does nothing.
    QStringList abertos;
    // The launcher is replaced so that addresses are recorded instead of opened. The lambda refers
    // to the local list, so the former launcher has to be put back before the test ends.
    const UrlLauncher antes = SetUrlLauncher([&](const QUrl& u) {
        abertos << u.toString();
        return true;
    });
    f->emailEditButtonClick();
    EXPECT_TRUE(abertos.isEmpty());
    ASSERT_TRUE(f->alPrincipal->run(ui::TDataSetActions::Edit));
    // The addresses are set but not posted: the buttons read the record as it stands on the
    // screen. The mail one puts mailto: in front, the web one opens the address as typed.
    b.setValue(QStringLiteral("EMAIL"), QStringLiteral("a@b.pt"));
    b.setValue(QStringLiteral("WEB"), QStringLiteral("https://www.bpi.pt"));
    f->emailEditButtonClick();
    f->wwwEditButtonClick();
    EXPECT_EQ(abertos, QStringList({"mailto:a@b.pt", "https://www.bpi.pt"}));
    SetUrlLauncher(antes);
    f->alPrincipal->run(ui::TDataSetActions::Cancel);
}

TEST_F(BancosWindowsTest, ANewAccountStartsInEurosOpenedTodayOfTypeOne) {
    ASSERT_TRUE(correr("BankContas")) << shown();
    auto* f = qobject_cast<TBankContasForm*>(RegisteredWindow(QStringLiteral("EnsureBankContasForm")));
    ASSERT_TRUE(f);
    FibDataSet& c = *f->ibtPrincipal;
    EXPECT_EQ(c.value("DESIGNACAO").toString(), QString::fromUtf8("Conta à ordem"));
    // 1000 - 50 + 200 + 300 = 1450. The record's balance counts tomorrow's cheque as well, unlike
    // the register's balance of today.
    EXPECT_DOUBLE_EQ(c.value("SALDO").toDouble(), 1450);
    // findField returns null for a field the dataset does not have, so this proves that the
    // password column is not read into the window at all.
    EXPECT_EQ(c.findField(QStringLiteral("PASSWORD")), nullptr);
    shot(f, QStringLiteral("ficha-contas.png"));
    ASSERT_TRUE(f->alPrincipal->run(ui::TDataSetActions::Insert));
    EXPECT_EQ(c.value("MOEDA_ID").toString(), QStringLiteral("EUR"));
    EXPECT_EQ(c.value("DATA_ABERTURA").toDate(), QDate::currentDate());
    EXPECT_EQ(c.value("TIPO").toInt(), 1);
    // The name is the one value typed; the currency, opening date and type come from the defaults
    // checked above. Two seeded accounts and this one make the 3 counted below.
    c.setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Conta nova"));
    ASSERT_TRUE(f->alPrincipal->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM TAB_CONTAS")).toInt(), 3);
}

TEST_F(BancosWindowsTest, TheRegisterShowsAnAccountAndItsBalances) {
    ASSERT_TRUE(correr("BankMovs")) << shown();
    auto* f = qobject_cast<TBankMovsForm*>(RegisteredWindow(QStringLiteral("CreateBankMovsForm")));
    ASSERT_TRUE(f);
    FibDataSet& m = f->Dados().Movimentos();
    // The first account by name, on its last movement.
    EXPECT_EQ(f->Dados().Conta().pk, QStringLiteral("1"));
    EXPECT_EQ(m.recordCount(), 3);
    // Display rows count from zero, so row 2 is the third and last movement, tomorrow's cheque.
    EXPECT_EQ(m.currentDisplayRow(), 2);
    EXPECT_EQ(f->lblConta->text(), QString::fromUtf8("1  |  Conta à ordem  [ 0001-123 ]"));
    EXPECT_TRUE(f->windowTitle().endsWith(QString::fromUtf8(": Conta à ordem")));
    EXPECT_EQ(f->lblSaldoFinal->text(), QStringLiteral("1450,00"));
    // Tomorrow's cheque is out of today's balance and drawn as read only, but it is ticked
    // (or changed) as any other.
    EXPECT_EQ(f->lblSaldoHoje->text(), QStringLiteral("1150,00"));
    // The cheque is the 300 that separates the final 1450 from today's 1150. The style is just a
    // drawing hint, since the same row is edited and posted below.
    EXPECT_EQ(f->Grid->styleModel()->cellStyle(2, QStringLiteral("DESCRICAO")),
              QStringLiteral("cxStyleReadOnly"));
    ASSERT_TRUE(f->Accoes->run(ui::TDataSetActions::Edit));
    m.setValue(QStringLiteral("VISTO"), 1);
    ASSERT_TRUE(f->Accoes->run(ui::TDataSetActions::Post)) << shown();
    QCoreApplication::processEvents();
    // The condition DATA_DOC > CURRENT_DATE picks out the cheque, the one movement dated after
    // today. Ticking it must not bring it into today's balance, which stays at 1150.
    EXPECT_EQ(workValue(QStringLiteral("SELECT VISTO FROM BANCOS_MOVIMENTOS WHERE DATA_DOC > CURRENT_DATE"))
                  .toInt(),
              1);
    EXPECT_EQ(f->lblSaldoHoje->text(), QStringLiteral("1150,00"));
    // The tick is taken back in the database so that Recebimento is the one ticked movement when
    // the conference mode is tried further down.
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET VISTO = 0 WHERE DATA_DOC > CURRENT_DATE;"));
    f->resize(1366, 768);
    shot(f, QStringLiteral("registo-movimentos.png"));

    // Typed at the end of the register; its balance follows.
    ASSERT_TRUE(f->Accoes->run(ui::TDataSetActions::Insert));
    m.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Comissão"));
    // No date is typed, yet the movement counts today: 1150 - 2,50 = 1147,50.
    m.setValue(QStringLiteral("DEBITO"), 2.5);
    ASSERT_TRUE(f->Accoes->run(ui::TDataSetActions::Post)) << shown();
    QCoreApplication::processEvents();
    EXPECT_EQ(m.recordCount(), 4);
    EXPECT_EQ(f->lblSaldoHoje->text(), QStringLiteral("1147,50"));

    // The heading chosen from its tree, on the row's own; "X" clears it.
    ASSERT_TRUE(m.locate(QStringLiteral("DESCRICAO"), QStringLiteral("Recebimento")));
    // The cell is found through the row's display position and the field's column, so the test
    // does not depend on where the heading column stands in the grid.
    const QModelIndex celula =
        f->Grid->viewIndex(m.currentDisplayRow(), f->Grid->columnOf(QStringLiteral("RUBRICA_ID")));
    f->Grid->view()->setCurrentIndex(celula);
    f->Grid->view()->edit(celula);
    // The heading column must open the tree editor; with another kind of editor the cast gives
    // null and the test stops before using it.
    auto* arvore = qobject_cast<ui::TTreeLookupEditor*>(f->Grid->currentEditor());
    ASSERT_TRUE(arvore);
    arvore->showTree();
    QTreeWidget* t = arvore->tree();
    // The seeded headings 01 and 02 are roots and 01.01 hangs under 01, so the tree is built from
    // the codes.
    ASSERT_EQ(t->topLevelItemCount(), 2);
    EXPECT_TRUE(t->topLevelItem(0)->font(0).bold());
    ASSERT_EQ(t->topLevelItem(0)->childCount(), 1);
    QTreeWidgetItem* vendas = t->topLevelItem(0)->child(0);
    shot(t->window(), QStringLiteral("registo-rubricas.png"));
    // The signal is emitted directly instead of a double click being simulated. The value then
    // reaches the dataset through the editor's own handler, but is not posted yet.
    emit t->itemDoubleClicked(vendas, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m.value("RUBRICA_ID").toString(), QStringLiteral("01.01"));
    // The code and the name in two columns.
    const int linha = m.currentDisplayRow();
    // Reads what the grid displays, not the field's value, since the heading's two columns show
    // different texts for the same row.
    const auto texto = [&](const char* campo) {
        return f->Grid->viewIndex(linha, f->Grid->columnOf(QString::fromLatin1(campo))).data().toString();
    };
    EXPECT_EQ(texto("RUBRICA_CODIGO"), QStringLiteral("01.01"));
    // The captions are the reverse of what the field names suggest: RUBRICA_CODIGO shows the code,
    // while the column of RUBRICA_ID, which stores the code, is headed as the name.
    EXPECT_EQ(f->Grid->columnCaption(QStringLiteral("RUBRICA_CODIGO")), QString::fromUtf8("Rúbrica ID"));
    EXPECT_EQ(f->Grid->columnCaption(QStringLiteral("RUBRICA_ID")), QString::fromUtf8("Rúbrica Nome"));
    ASSERT_TRUE(f->Accoes->run(ui::TDataSetActions::Post)) << shown();
    QCoreApplication::processEvents();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT RUBRICA_ID FROM BANCOS_MOVIMENTOS WHERE DESCRICAO = 'Recebimento'"))
            .toString(),
        QStringLiteral("01.01"));
    // Shown again on its item.
    ASSERT_TRUE(m.locate(QStringLiteral("DESCRICAO"), QStringLiteral("Recebimento")));
    // The function gives the parent of a code by dropping its last three characters: 01.01 gives
    // 01, and 01, being no longer than three, gives an empty string, which marks a root.
    ui::TTreeLookupEditor outra(QStringLiteral("BK_RUBRICAS"), [](const QString& c) {
        return c.size() > 3 ? c.left(c.size() - 3) : QString();
    });
    outra.setValue(m.value("RUBRICA_ID"));
    outra.showTree();
    // The code of each item is kept in its UserRole data, so the selection is checked by code and
    // not by the text shown.
    EXPECT_EQ(outra.tree()->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("01.01"));
    // The button's signal is emitted for button 0 of the column. The null goes no further than the
    // pending edit, and the Cancel below leaves the stored heading 01.01 in place.
    emit f->Grid->columnButtonClicked(QStringLiteral("RUBRICA_ID"), 0);
    EXPECT_TRUE(m.value("RUBRICA_ID").isNull());
    f->Accoes->run(ui::TDataSetActions::Cancel);

    // Conference mode: ticked first; typing does not edit there.
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET VISTO = 1 WHERE DESCRICAO = 'Recebimento';"));
    // Recebimento is not the earliest movement, so finding it first shows that the mode puts
    // ticked rows ahead of the date order.
    f->actConferencia->setChecked(true);
    m.first();
    EXPECT_EQ(m.value("DESCRICAO").toString(), QStringLiteral("Recebimento"));
    // The grid goes read only with the mode and comes back with it, so the flag has to be restored
    // when the action is unchecked.
    EXPECT_TRUE(f->Grid->readOnly());
    EXPECT_TRUE(f->Grid->isColumnVisible(QStringLiteral("SALDO_REAL")));
    f->actConferencia->setChecked(false);
    EXPECT_FALSE(f->Grid->readOnly());
    // The one-line view hides the notes column; switching it off again keeps the later steps on
    // the normal layout.
    f->actUmaLinha->setChecked(true);
    EXPECT_FALSE(f->Grid->isColumnVisible(QStringLiteral("OBS")));
    f->actUmaLinha->setChecked(false);

    // Moved to the other account through the account menu.
    ASSERT_TRUE(m.locate(QStringLiteral("DESCRICAO"), QStringLiteral("Renda")));
    f->actMover->trigger();
    // Triggering the move opens the account menu. It is closed and its action triggered directly,
    // which needs no mouse position. The entries begin with the account's key and a tab, so 2 is
    // not confused with a longer key.
    f->DestinoMenu->close();
    QAction* destino = nullptr;
    for (QAction* a : f->DestinoMenu->actions())
        if (a->text().startsWith(QStringLiteral("2\t"))) destino = a;
    ASSERT_TRUE(destino);
    destino->trigger();
    // Four movements less the one moved.
    EXPECT_EQ(m.recordCount(), 3);
    // The debit of 50 arrives in an account that had nothing, so its balance becomes -50.
    EXPECT_DOUBLE_EQ(workValue(QStringLiteral("SELECT SALDO FROM TAB_CONTAS WHERE PK = '2'")).toDouble(),
                     -50);
    // The source account gets the 50 back: 1450 - 2,50 + 50 = 1497,50. Both accounts must be
    // recalculated by one move.
    EXPECT_EQ(f->lblSaldoFinal->text(), QStringLiteral("1497,50"));

    // Another account from its button.
    for (QAction* a : f->ContasMenu->actions())
        if (a->data().toString() == QLatin1String("2")) a->trigger();
    // The menu entry is chosen by the key in its data. The account shown changes, and its single
    // row is the movement just moved there.
    EXPECT_EQ(f->Dados().Conta().pk, QStringLiteral("2"));
    EXPECT_EQ(m.recordCount(), 1);
}

TEST_F(BancosWindowsTest, TheMovementsListingSumsDebitsAndCreditsAndOpensNothing) {
    // One movement gets a heading and the other two stay without, so both the filled and the empty
    // name can be checked.
    exec(
        QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET RUBRICA_ID = '01.01' WHERE DESCRICAO = 'Recebimento';"));
    // Titled in words until its query is prepared, then by its print title.
    {
        // This window is built but never executed, which is what leaves its query unprepared. The
        // block destroys it before the command opens the real one.
        const TAnaliseMembro membro = AnalisesBancos().front();
        TAnaliseBaseForm antes(*dm, membro);
        EXPECT_EQ(antes.windowTitle(), QString::fromUtf8("Análise de Movimentos Bancários"));
    }
    ASSERT_TRUE(correr("AnaliseBancos")) << shown();
    auto* w = qobject_cast<TAnaliseBaseForm*>(RegisteredWindow(QStringLiteral("EnsureAnaliseBancosForm")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("ANÁLISE DE MOVIMENTOS BANCÁRIOS"));
    ui::TDBGrid& g = *w->MyGrid;
    // The expected footers are formatted with the field's own displayText, so the check does not
    // depend on the number format. The same format serves for the credits.
    const Field& debito = w->MyDataSet->fieldByName(QStringLiteral("DEBITO"));
    EXPECT_EQ(g.footerText(QStringLiteral("DEBITO")), debito.displayText(50.0));
    EXPECT_EQ(g.footerText(QStringLiteral("CREDITO")), debito.displayText(500.0));
    // These two footers count rows. NOME_RUBRICA also gives 3 though one movement alone has a
    // heading, so empty names are counted as well.
    EXPECT_EQ(g.footerText(QStringLiteral("CONTA_PK")), QStringLiteral("3"));
    EXPECT_EQ(g.footerText(QStringLiteral("NOME_RUBRICA")), QStringLiteral("3"));
    EXPECT_EQ(g.bandCaption(QStringLiteral("DEBITO")), QString::fromUtf8("INFORMAÇÃO FINANCEIRA"));
    EXPECT_EQ(g.previewColumn(), QStringLiteral("OBS"));
    // Without a heading or a payment form their names are empty; a row opens nothing.
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Renda")));
    EXPECT_TRUE(w->MyDataSet->value(QStringLiteral("NOME_RUBRICA")).toString().isEmpty());
    EXPECT_TRUE(w->MyDataSet->value(QStringLiteral("NOME_TIPO_MOVIMENTO")).toString().isEmpty());
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Recebimento")));
    // The listing shows the heading's full path, TEXTO_COMPLETO, and not its short text Vendas.
    EXPECT_EQ(w->MyDataSet->value(QStringLiteral("NOME_RUBRICA")).toString(),
              QStringLiteral("Receitas > Vendas"));
    // Each action of the bar that is not a separator must be hidden, because a movement has no
    // document to open.
    for (QAction* a : w->Accoes->actions())
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
        }
    shot(w, QStringLiteral("analise-bancos.png"));
}

// The shipped template is the one a new company offers.
TEST_F(BancosWindowsTest, ChequesPrintThenPostAndAPreviewPostsNothing) {
    QStringList corridos;
    bool imprime = true;
    // The runner is replaced by one that notes the template, the mode and the number of rows, then
    // answers with imprime. Setting that flag to false stands for a print that did not happen. The
    // former runner is put back once the window has closed.
    const ListReportRunner antes = SetListReportRunner([&](const QString& f, DataSet* lista,
                                                           const QVariantHash&, bool preview) {
        corridos << QStringLiteral("%1 %2 %3").arg(f, preview ? "ver" : "imprimir").arg(lista->recordCount());
        return imprime;
    });
    kvtest::onModal<TBankChequesForm>([&](TBankChequesForm* f) {
        MemTable& t = f->Dados().Cheques();
        // The list is ready for typing when the window opens, so the first cheque is filled in
        // without an append.
        t.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("501"));
        t.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Serralharia"));
        t.setValue(QStringLiteral("VALOR"), 75.5);
        t.post();
        t.append();
        // The new row proposes the number after the last one posted: 501 gives 502.
        EXPECT_EQ(t.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("502"));
        shot(f, QStringLiteral("emissao-cheques.png"));
        // Printing needs an account; a preview does not, and posts nothing.
        texts.clear();
        // With no account chosen the refusal comes before the runner is called, so this attempt
        // leaves no entry in corridos.
        f->Imprimir(false);
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("É necessário que indique uma conta bancária!")});
        // The preview does go through without an account. It reports one row: the pending 502, not
        // posted, is not among the cheques to print.
        f->Imprimir(true);
        // A print the engine did not print posts nothing either.
        f->cbConta->setCurrentIndex(f->cbConta->findData(QStringLiteral("1")));
        imprime = false;
        f->Imprimir(false);
        // REF2TIPO = 3 marks the movements made from cheques. The count must be zero after a
        // preview and a failed print, so posting has to wait for the runner's answer.
        EXPECT_EQ(
            workValue(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS WHERE REF2TIPO = 3")).toInt(),
            0);
        imprime = true;
        f->Imprimir(false);
        f->actSair->trigger();
    });
    ASSERT_TRUE(correr("BankCheques")) << shown();
    SetListReportRunner(antes);
    // Four calls to Imprimir gave three runs: the preview, the print that failed and the one that
    // succeeded. The refused call is missing.
    EXPECT_EQ(corridos, QStringList({"Cheque.xml ver 1", "Cheque.xml imprimir 1", "Cheque.xml imprimir 1"}));
    // The cheque becomes one debit of its own amount, however many times it was previewed or tried
    // before.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS WHERE REF2TIPO = 3 AND "
                                       "DOCUMENTO = '501' AND DEBITO = 75.5"))
                  .toInt(),
              1);
}

TEST_F(BancosWindowsTest, TheMovementsChartDrillsAndFilters) {
    // The chart shows the accounts that have movements, so account 2 needs one before there are
    // two categories.
    exec(QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, DEBITO) VALUES ('2', "
                        "CURRENT_DATE, 'Juros', 4);"));
    ASSERT_TRUE(correr("AnaliseGraficaBankMovs")) << shown();
    auto* w = qobject_cast<TAnaliseGraficaBaseForm*>(
        RegisteredWindow(QStringLiteral("EnsureAnaliseGraficaBankMovsForm")));
    ASSERT_TRUE(w);
    ui::TCategoryChart& c = *w->Chart;
    EXPECT_EQ(c.categories(),
              QStringList({QString::fromUtf8("Conta à ordem"), QString::fromUtf8("Depósito a prazo")}));
    EXPECT_TRUE(w->Tipos[0]->isChecked());
    EXPECT_TRUE(w->btnGraficos->isHidden()); // no alternatives
    shot(w, QStringLiteral("grafico-movimentos.png"));

    // The kinds and the series they draw.
    struct Caso {
        int tag;
        QAbstractSeries::SeriesType tipo;
    };
    // Kinds 5 and 6 both draw area series, so the series type cannot tell them apart; the check on
    // the ticked button in the loop does.
    const Caso casos[] = {{1, QAbstractSeries::SeriesTypeBar},
                          {2, QAbstractSeries::SeriesTypeHorizontalBar},
                          {3, QAbstractSeries::SeriesTypePie},
                          {4, QAbstractSeries::SeriesTypeLine},
                          {5, QAbstractSeries::SeriesTypeArea},
                          {6, QAbstractSeries::SeriesTypeArea},
                          {7, QAbstractSeries::SeriesTypeHorizontalStackedBar},
                          {8, QAbstractSeries::SeriesTypeStackedBar}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.tag);
        // The tags count from 1 and the Tipos list from 0, hence the subtraction. After each
        // trigger exactly the chosen action is ticked, which makes the kinds exclusive.
        w->Tipos[k.tag - 1]->trigger();
        ASSERT_FALSE(c.chart()->series().isEmpty());
        EXPECT_EQ(c.chart()->series().front()->type(), k.tipo);
        for (QAction* a : w->Tipos) EXPECT_EQ(a->isChecked(), a == w->Tipos[k.tag - 1]);
    }
    // Back to columns, so that the drilling below starts from the kind the window opened with.
    w->Tipos[0]->trigger();

    // A click on an account drills into its payment forms; back returns.
    emit c.categoryClicked(0);
    EXPECT_EQ(w->Agregacao().Nivel(), 1);
    EXPECT_EQ(w->lblCaminho->text(), QString::fromUtf8("Conta à ordem"));
    // The movements of this account have no payment form, so the next level has a single category
    // with an empty name.
    EXPECT_EQ(c.categories(), QStringList{QString()});
    EXPECT_TRUE(w->actVoltar->isEnabled());
    w->actVoltar->trigger();
    EXPECT_EQ(w->Agregacao().Nivel(), 0);
    EXPECT_EQ(c.categories().size(), 2);

    // A filter: its caption ticked in the status bar; off keeps the caption; close clears.
    w->SetFiltro(QStringLiteral("M.CONTA_PK = :CONTA"), {{QStringLiteral("CONTA"), QStringLiteral("2")}},
                 QStringLiteral("CONTA igual a 2"));
    EXPECT_FALSE(w->BarraFiltro->isHidden());
    EXPECT_TRUE(w->cbFiltro->isChecked());
    // The filter keeps account 2, whose one movement is the one inserted above.
    EXPECT_EQ(c.categories(), QStringList{QString::fromUtf8("Depósito a prazo")});
    // Unticking suspends the filter without forgetting it: the data come back whole while the text
    // and the condition wait to be ticked again. The close button, in contrast, discards it and
    // hides the bar.
    w->cbFiltro->setChecked(false);
    EXPECT_EQ(c.categories().size(), 2);
    EXPECT_EQ(w->cbFiltro->text(), QStringLiteral("CONTA igual a 2"));
    w->cbFiltro->setChecked(true);
    EXPECT_EQ(c.categories().size(), 1);
    w->btnFecharFiltro->click();
    EXPECT_TRUE(w->BarraFiltro->isHidden());
    EXPECT_EQ(c.categories().size(), 2);

    // A saved view brings back kind, title and legend; one without data is refused.
    w->Tipos[2]->trigger();
    w->edTitulo->setText(QStringLiteral("Contas"));
    // setText does not emit textEdited, which Qt keeps for typing by the user, so the test emits
    // it to make the chart take the title.
    emit w->edTitulo->textEdited(QStringLiteral("Contas"));
    w->cbPosicaoLegenda->setCurrentIndex(4);
    w->cbMoldura->setChecked(true);
    TSavedStore vistas(dm->MainDatabase(), TSavedStore::Vistas, 71102, dm->UserID);
    ASSERT_TRUE(vistas.save(QStringLiteral("PIZA"), {}, false, w->VistaActual(), {}, 1));
    // This view is stored with no data, to be refused when it is chosen below.
    ASSERT_TRUE(vistas.save(QStringLiteral("VAZIA"), {}, false, {}, {}, 1));
    // With a parent the window runs hosted, so Execute returns to the test instead of waiting as a
    // modal. The parent is declared first and so destroyed last; the other way round it would
    // delete a child that lives on the stack.
    QWidget casa;
    TAnaliseGraficaBaseForm outra(*dm, w->Membro(), &casa);
    ASSERT_TRUE(outra.Execute()) << shown();
    // The second window opens with the first kind although the first window now shows a pie, so a
    // view passes between them by being saved and chosen, not through shared state.
    EXPECT_EQ(outra.Chart->kind(), 1);
    QAction* piza = nullptr;
    QAction* vazia = nullptr;
    for (QAction* a : outra.VistasGuardadas->actions()) {
        if (a->text() == QLatin1String("PIZA")) piza = a;
        if (a->text() == QLatin1String("VAZIA")) vazia = a;
    }
    ASSERT_TRUE(piza && vazia);
    piza->trigger();
    // Kind 3 is the pie, which has no axes. Checking the axes as well shows that those of the
    // columns were removed and not just the series replaced.
    EXPECT_EQ(outra.Chart->kind(), 3);
    EXPECT_TRUE(outra.Chart->chart()->axes().isEmpty());
    EXPECT_TRUE(outra.Tipos[2]->isChecked());
    EXPECT_EQ(outra.Chart->title(), QStringLiteral("Contas"));
    EXPECT_EQ(outra.cbPosicaoLegenda->currentIndex(), 4);
    EXPECT_TRUE(outra.cbMoldura->isChecked());
    texts.clear();
    vazia->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Definições inválidas!")});
    // A refused view must leave the chart as it was, so it is still the pie from the view before.
    EXPECT_EQ(outra.Chart->kind(), 3);
    outra.Ribbon()->setCurrentIndex(1);
    shot(&outra, QStringLiteral("grafico-vistas.png"));
}

// A click on a column, a stacked column, a line's point or a slice, as the user makes
// it, drills into that account (the chart drawn again after the click) and "Voltar"
// comes back; the program lives on.
TEST_F(BancosWindowsTest, ClicksOnTheChartDrillInEveryKindAndVoltarReturns) {
    // Without a movement in account 2 there would be one category, and the click could not show
    // that it picks the right one.
    exec(QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, DEBITO) VALUES ('2', "
                        "CURRENT_DATE, 'Juros', 4);"));
    main->resize(1366, 768);
    ASSERT_TRUE(correr("AnaliseGraficaBankMovs")) << shown();
    auto* w = qobject_cast<TAnaliseGraficaBaseForm*>(
        RegisteredWindow(QStringLiteral("EnsureAnaliseGraficaBankMovsForm")));
    ASSERT_TRUE(w);
    ui::TCategoryChart& c = *w->Chart;
    // The ribbon's button is recognised by its boundAction property, which points to the action it
    // stands for, so the test can click the real button without knowing its place.
    QToolButton* voltar = nullptr;
    for (auto* b : w->Ribbon()->findChildren<QToolButton*>())
        if (b->property("boundAction").value<QObject*>() == w->actVoltar) voltar = b;
    // The tags stand for column, stacked column, line and pie: the shapes that are hit in
    // different ways.
    for (int tag : {1, 8, 4, 3}) {
        SCOPED_TRACE(tag);
        w->Tipos[tag - 1]->trigger();
        QApplication::processEvents();
        ASSERT_EQ(c.categories().size(), 2);
        // The point to click is worked out from the chart as it is now drawn, so the events must
        // have been processed after the change of kind. The click goes to the viewport, where a
        // graphics view receives the mouse.
        QTest::mouseClick(c.viewport(), Qt::LeftButton, {}, kvtest::PontoDaCategoria(c, 0));
        QApplication::processEvents();
        EXPECT_EQ(w->Agregacao().Nivel(), 1);
        EXPECT_EQ(w->lblCaminho->text(), QString::fromUtf8("Conta à ordem"));
        EXPECT_EQ(c.categories(), QStringList{QString()});
        if (tag == 8) shot(w, QStringLiteral("grafico-nivel-1.png"));
        // If the button was not found the action is triggered instead, so that the remaining kinds
        // still run; the check after the loop then reports the missing button.
        if (voltar)
            QTest::mouseClick(voltar, Qt::LeftButton);
        else
            w->actVoltar->trigger();
        // The chart is drawn again after the click, so the events have to be handled before the
        // next kind is chosen.
        QApplication::processEvents();
        EXPECT_EQ(w->Agregacao().Nivel(), 0);
        EXPECT_EQ(c.categories().size(), 2);
    }
    EXPECT_TRUE(voltar);
}

TEST_F(BancosWindowsTest, AChartsAlternativesBringTheirOwnSelectAndView) {
    // The member is built by hand and not registered. It takes the SELECT of the registered chart
    // and adds two alternatives, each with its own select name, groups, series and kind.
    TAnaliseMembro m;
    m.chave = QStringLiteral("TesteGraficos");
    m.categoria = 71102;
    m.titulo = QStringLiteral("Teste");
    m.sql = TAnaliseMembros::instance().find(QStringLiteral("EnsureAnaliseGraficaBankMovsForm"))->sql;
    m.grupos = {{QStringLiteral("NOME_CONTA"), QStringLiteral("CONTA")}};
    m.series = {{QStringLiteral("DEBITO_BASE"), QString::fromUtf8("DÉBITO")}};
    m.escolhas = {{QStringLiteral("POR CONTA"),
                   QStringLiteral("ANALISE_BANCOS"),
                   {{QStringLiteral("NOME_CONTA"), QStringLiteral("CONTA")}},
                   {{QStringLiteral("DEBITO_BASE"), QString::fromUtf8("DÉBITO")}},
                   1},
                  {QStringLiteral("POR ANO"),
                   QStringLiteral("SEM_TEXTO"),
                   {{QStringLiteral("ANO"), QStringLiteral("ANO")}},
                   {{QStringLiteral("CREDITO_BASE"), QString::fromUtf8("CRÉDITO")}},
                   4}};
    QWidget casa;
    TAnaliseGraficaBaseForm w(*dm, m, &casa);
    ASSERT_TRUE(w.Execute()) << shown();
    EXPECT_FALSE(w.btnGraficos->isHidden());
    ASSERT_EQ(w.Escolhas.size(), 2);
    EXPECT_TRUE(w.Escolhas[0]->isChecked());
    // Account 2 has no movements in this test, so one category is right.
    EXPECT_EQ(w.Chart->categories(), QStringList{QString::fromUtf8("Conta à ordem")});
    // Its select missing: the data stay closed, the chart shows its own kind.
    w.Escolhas[1]->trigger();
    // The choice stays ticked and its kind 4 is applied even though no data could be opened. The
    // chart must be emptied too, or it would go on showing the previous alternative's accounts.
    EXPECT_TRUE(w.Escolhas[1]->isChecked());
    EXPECT_FALSE(w.MyDataSet()->active());
    EXPECT_EQ(w.Chart->kind(), 4);
    EXPECT_TRUE(w.Chart->categories().isEmpty());
    // Going back opens the data again, so a failed alternative does not spoil the window.
    w.Escolhas[0]->trigger();
    EXPECT_TRUE(w.MyDataSet()->active());
    EXPECT_EQ(w.Chart->kind(), 1);
    EXPECT_EQ(w.Chart->categories().size(), 1);
}

TEST_F(BancosWindowsTest, AStandAloneChartAsksForItsFilterAHostedOneNeverAndPreviewNeedsTheRight) {
    // This setting makes the analyses ask for a filter before they read, which a window with a
    // parent must skip.
    exec(QStringLiteral("UPDATE TAB_GERAL SET PRE_FILTROS = 1;"));
    const TAnaliseMembro& m =
        *TAnaliseMembros::instance().find(QStringLiteral("EnsureAnaliseGraficaBankMovsForm"));
    int perguntas = 0;
    // The condition names an account that does not exist. Had it been applied the chart would be
    // empty, so the single category found below proves that it was ignored.
    kvtest::onModal<TDBFiltrosForm>([&](TDBFiltrosForm* f) {
        ++perguntas;
        // "Ignorar" reads everything, whatever was typed.
        f->Builder->addCondition(QStringLiteral("NOME_CONTA"), FilterOperator::Equal,
                                 QStringLiteral("Nenhuma"));
        f->btnIgnorar->click();
    });
    {
        QWidget casa;
        TAnaliseGraficaBaseForm hospedada(*dm, m, &casa);
        ASSERT_TRUE(hospedada.Execute()) << shown();
        EXPECT_EQ(perguntas, 0);
    }
    // The value -1 would show that the window never ran. This callback is set before Execute
    // because a window without a parent holds the call until actSair is triggered.
    int categorias = -1;
    kvtest::onModal<TAnaliseGraficaBaseForm>([&](TAnaliseGraficaBaseForm* w) {
        categorias = int(w->Chart->categories().size());
        w->actSair->trigger();
    });
    // The same member without a parent: it asks once, runs as a modal and then returns, and the
    // object remains usable for the previews below.
    TAnaliseGraficaBaseForm sozinha(*dm, m);
    EXPECT_TRUE(sozinha.Execute()) << shown();
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(categorias, 1);

    // The preview: a page with the title and the chart drawn on it.
    kvtest::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("grafico.pdf"));
    // The preview is modal as well, so the export is done from inside its callback. The file is
    // set beforehand, which avoids a save dialog, and reject lets PreVisualizar return.
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        p->setExportFile(pdf);
        EXPECT_TRUE(p->exportPdf());
        p->reject();
    });
    sozinha.PreVisualizar();
    const QString textoPdf = kvtest::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // pdftotext writes "fi" as one ligature: the title's end is enough.
    EXPECT_TRUE(textoPdf.contains(QString::fromUtf8("de Movimentos Bancários")));
    // The page is turned into a small grey picture at 40 dots per inch. With -singlefile, pdftoppm
    // adds .png to the given name and no page number, which gives the file read next.
    kvtest::runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"),
                     QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                     dir.file(QStringLiteral("grafico"))});
    const QImage pagina(dir.file(QStringLiteral("grafico.png")));
    ASSERT_FALSE(pagina.isNull());
    // Dark points are counted from a quarter of the height down, to leave the title out. More than
    // one in 200 of the page's points must be dark: a page of 331 by 468 points would need over
    // 774.
    int escuros = 0;
    for (int y = pagina.height() / 4; y < pagina.height(); ++y)
        for (int x = 0; x < pagina.width(); ++x)
            if (qGray(pagina.pixel(x, y)) < 200) ++escuros;
    EXPECT_GT(escuros, pagina.width() * pagina.height() / 200); // the chart, not a blank page

    // The rights are reduced while the window still exists, so the refusal shows that they are
    // looked up at each preview and not kept from the opening.
    grant(kUserId, 71102, QStringLiteral("ACEDE = 1"));
    texts.clear();
    sozinha.PreVisualizar();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
}

} // namespace

TEST_F(BancosWindowsTest, AChartsSavedFiltersApplyByCriteriaOrOwnPrivateText) {
    exec(QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, DEBITO) VALUES ('2', "
                        "CURRENT_DATE, 'Juros', 4);"));
    const TAnaliseMembro& m =
        *TAnaliseMembros::instance().find(QStringLiteral("EnsureAnaliseGraficaBankMovsForm"));
    // This criterion and textoPrazo below select the same account, one by its name in the filter
    // builder's form and the other as SQL text, so each filter that applies must give the same
    // chart.
    FilterCriteria prazo;
    prazo.root.addItem("NOME_CONTA", FilterOperator::Equal, QString::fromUtf8("Depósito a prazo"));
    TSavedStore meus(dm->MainDatabase(), TSavedStore::Filtros, 71102, dm->UserID);
    // This store belongs to another user. Its filter is saved under that user's login further
    // down, and the first login is restored before the chart opens.
    TSavedStore alheios(dm->MainDatabase(), TSavedStore::Filtros, 71102, kUserId + 1);
    const QString textoPrazo = QStringLiteral("M.CONTA_PK = '2'");
    // The four filters vary in two ways: criteria or plain SQL text, and shared or private, the
    // third argument. The last argument is the kind stored in TIPO.
    ASSERT_TRUE(meus.save(QStringLiteral("DA GRELHA"), {}, false, prazo.toData(), {}, 1));
    ASSERT_TRUE(meus.save(QStringLiteral("DO GRAFICO"), {}, false, prazo.toData(), {}, 3));
    ASSERT_TRUE(meus.save(QStringLiteral("TEXTO MEU"), {}, true, {}, textoPrazo, 0));
    ASSERT_TRUE(meus.save(QStringLiteral("TEXTO PARTILHADO"), {}, false, {}, textoPrazo, 0));
    logIn(kUserId + 1, QStringLiteral("ANA"), false);
    ASSERT_TRUE(alheios.save(QStringLiteral("DE OUTRO"), {}, true, prazo.toData(), {}, 3));
    logIn(kUserId, QStringLiteral("RUI"), false);

    QWidget casa;
    TAnaliseGraficaBaseForm w(*dm, m, &casa);
    ASSERT_TRUE(w.Execute()) << shown();
    QStringList nomes;
    for (QAction* a : w.FiltrosGuardados->actions()) nomes << a->text();
    // The other user's filter is private, so it must not even be offered.
    EXPECT_FALSE(nomes.contains(QStringLiteral("DE OUTRO")));
    // The action is looked up by name on each call, so a filter saved later in the test is found
    // without keeping old pointers.
    const auto botao = [&](const QString& nome) -> QAction* {
        for (QAction* a : w.FiltrosGuardados->actions())
            if (a->text() == nome) return a;
        return nullptr;
    };
    struct Caso {
        const char* nome;
        bool aplica;
        const char* legenda; // of the status bar
    };
    // A filter with criteria is captioned by its conditions in words, one made of text by its own
    // name. Text is accepted when it is the user's own and private; shared text is refused.
    const Caso casos[] = {{"DA GRELHA", true, "NOME_CONTA igual a Depósito a prazo"},
                          {"DO GRAFICO", true, "NOME_CONTA igual a Depósito a prazo"},
                          {"TEXTO MEU", true, "TEXTO MEU"},
                          {"TEXTO PARTILHADO", false, ""}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Each round starts with no filter, so the two accounts left after a refusal cannot be the
        // effect of the round before.
        w.LimparFiltro();
        texts.clear();
        QAction* b = botao(QString::fromUtf8(k.nome));
        ASSERT_TRUE(b);
        b->trigger();
        if (k.aplica) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(w.Chart->categories(), QStringList{QString::fromUtf8("Depósito a prazo")});
            EXPECT_TRUE(w.cbFiltro->isChecked());
            EXPECT_EQ(w.cbFiltro->text(), QString::fromUtf8(k.legenda));
            // Switched off and on from the status bar like any filter.
            w.cbFiltro->setChecked(false);
            EXPECT_EQ(w.Chart->categories().size(), 2);
            w.cbFiltro->setChecked(true);
            EXPECT_EQ(w.Chart->categories().size(), 1);
        } else {
            // Besides the message, both accounts must still be there: the refused text did not
            // reach the query.
            EXPECT_EQ(texts, QStringList{QString::fromUtf8("Filtro inválido!")});
            EXPECT_EQ(w.Chart->categories().size(), 2);
        }
    }

    // "Guardar Filtro Actual" keeps the chart's criteria as the builder's kind.
    FilterCriteria corrente;
    corrente.root.addItem("NOME_CONTA", FilterOperator::Equal, QString::fromUtf8("Conta à ordem"));
    // The criteria become a condition and its parameters for this dataset. SetFiltro is given the
    // SQL to run and also the criteria, which is what the save below has to keep.
    const FilterSql sql = filterCriteriaToSql(corrente, *w.MyDataSet());
    w.SetFiltro(sql.text, sql.params, QStringLiteral("ORDEM"), corrente);
    kvtest::onModal<TGuardarFiltroForm>([](TGuardarFiltroForm* g) {
        // The name is typed in lower case and found below in capitals, both in the table and in
        // the menu.
        g->cbNome->setEditText(QStringLiteral("a ordem"));
        g->btnGuardar->click();
    });
    w.actGuardarFiltro->trigger();
    EXPECT_EQ(kvtest::count(dm->MainDatabase(),
                            QStringLiteral("SELECT COUNT(*) FROM FILTROS WHERE NOME = 'A ORDEM' AND TIPO = 3 "
                                           "AND CATEGORIA = 71102")),
              1);
    // The filter is cleared first, so the single account shown afterwards comes from the saved
    // copy and not from the filter still in force.
    w.LimparFiltro();
    ASSERT_TRUE(botao(QStringLiteral("A ORDEM")));
    botao(QStringLiteral("A ORDEM"))->trigger();
    EXPECT_EQ(w.Chart->categories(), QStringList{QString::fromUtf8("Conta à ordem")});

    // "Gerir Filtros Guardados" opens the category's filters.
    bool gerido = false;
    kvtest::onModal<TGerirFiltrosVistasForm>([&](TGerirFiltrosVistasForm* g) {
        // Four filters saved above and the one saved from the chart make at least five rows.
        gerido = g->Grelha->rowCount() >= 5;
        g->reject();
    });
    w.Comuns->gerirFiltros->trigger();
    EXPECT_TRUE(gerido);
}

TEST_F(BancosWindowsTest, AChartsCustomiserBarAndLettersGoIntoItsView) {
    ASSERT_TRUE(correr("AnaliseGraficaBankMovs")) << shown();
    auto* w = qobject_cast<TAnaliseGraficaBaseForm*>(
        RegisteredWindow(QStringLiteral("EnsureAnaliseGraficaBankMovsForm")));
    ASSERT_TRUE(w);
    // Years first, accounts left out, the balance not shown; nothing ticked is refused.
    bool recusou = false;
    kvtest::onModal<TPersonalizarGraficoForm>([&](TPersonalizarGraficoForm* p) {
        ASSERT_EQ(p->lstGrupos->count(), 6);
        ASSERT_EQ(p->lstSeries->count(), 3);
        // With each group unticked the OK must be refused and the window stay open; recusou notes
        // both the message and that it is still visible.
        for (int i = 0; i < p->lstGrupos->count(); ++i) p->lstGrupos->item(i)->setCheckState(Qt::Unchecked);
        texts.clear();
        p->btnOk->click();
        recusou = p->isVisible() &&
                  texts == QStringList{QStringLiteral("Tem de escolher pelo menos um grupo de dados.")};
        for (int i = 0; i < p->lstGrupos->count(); ++i) p->lstGrupos->item(i)->setCheckState(Qt::Checked);
        // The account is unticked while it is still row 0. Three moves up then take the year from
        // row 3 to row 0 and push the rows above it down by one, ticks included.
        p->lstGrupos->item(0)->setCheckState(Qt::Unchecked);
        p->lstGrupos->setCurrentRow(3); // ANO
        for (int i = 0; i < 3; ++i) p->btnSubir->click();
        p->lstSeries->item(2)->setCheckState(Qt::Unchecked);
        shot(p, QStringLiteral("grafico-personalizar.png"));
        p->btnOk->click();
    });
    w->actPersonalizar->trigger();
    EXPECT_TRUE(recusou);
    // Six groups were offered and one was unticked. The payment form comes second because the
    // account that stood before it was left out.
    ASSERT_EQ(w->Agregacao().Grupos().size(), 5);
    EXPECT_EQ(w->Agregacao().Grupos()[0].campo, QStringLiteral("ANO"));
    EXPECT_EQ(w->Agregacao().Grupos()[1].campo, QStringLiteral("NOME_TIPO_MOVIMENTO"));
    EXPECT_EQ(w->Agregacao().Series().size(), 2);
    EXPECT_EQ(w->Chart->categories(), QStringList{QString::number(QDate::currentDate().year())});
    EXPECT_EQ(w->Chart->chart()->series().size(), 1); // one bar series of two sets
    const auto* barras = qobject_cast<QAbstractBarSeries*>(w->Chart->chart()->series().front());
    ASSERT_TRUE(barras);
    // Debits and credits remain as two sets of one series, since the third measure was unticked.
    EXPECT_EQ(barras->count(), 2);

    // The bar under the chart, letters of 14 in bold.
    w->Ribbon()->setCurrentIndex(1);
    w->cbBarra->setChecked(true);
    w->cbPosicaoBarra->setCurrentIndex(1);
    EXPECT_FALSE(w->BarraPersonalizacao->isHidden());
    // The body is a vertical layout here, so a higher index than the chart's means that the bar
    // stands below it.
    EXPECT_GT(w->BodyLayout()->indexOf(w->BarraPersonalizacao), w->BodyLayout()->indexOf(w->Chart));
    // The size is chosen by the data of the list's entry and not by its position, so sizes can be
    // added to the list without breaking this.
    w->Comuns->tamanho->setCurrentIndex(w->Comuns->tamanho->findData(14));
    w->Comuns->negrito->setChecked(true);
    EXPECT_EQ(w->Chart->chartFont().pointSize(), 14);
    EXPECT_TRUE(w->Chart->chartFont().bold());
    // The title is drawn two points larger than the other letters: 14 gives 16.
    EXPECT_EQ(w->Chart->chart()->titleFont().pointSize(), 16);
    shot(w, QStringLiteral("grafico-vistas-barra.png"));
    // A tool of the bar acts as its ribbon twin.
    w->BarraPersonalizacao->actions()[3]->trigger();
    // The fourth tool of the bar sets the line chart, the same kind as the fourth button of the
    // ribbon.
    EXPECT_EQ(w->Chart->kind(), 4);

    const QByteArray vista = w->VistaActual();
    QWidget casa;
    TAnaliseGraficaBaseForm outra(*dm, w->Membro(), &casa);
    ASSERT_TRUE(outra.Execute()) << shown();
    EXPECT_TRUE(outra.BarraPersonalizacao->isHidden());
    // A new window also has five groups, so the number alone would not prove that the view was
    // applied; the year in first place below does.
    EXPECT_EQ(outra.Agregacao().Grupos().size(), 5);
    ASSERT_TRUE(outra.AplicarVista(vista));
    EXPECT_EQ(outra.Agregacao().Grupos().size(), 5);
    EXPECT_EQ(outra.Agregacao().Grupos()[0].campo, QStringLiteral("ANO"));
    EXPECT_EQ(outra.Agregacao().Series().size(), 2);
    EXPECT_EQ(outra.Chart->kind(), 4);
    // The view must also bring the controls into line: the bar, its position, the size and the
    // bold tick are checked in the ribbon as well as on the chart, or the next change would start
    // from wrong values.
    EXPECT_FALSE(outra.BarraPersonalizacao->isHidden());
    EXPECT_TRUE(outra.cbBarra->isChecked());
    EXPECT_EQ(outra.cbPosicaoBarra->currentIndex(), 1);
    EXPECT_EQ(outra.Chart->chartFont().pointSize(), 14);
    EXPECT_EQ(outra.Comuns->tamanho->currentText(), QStringLiteral("14"));
    EXPECT_TRUE(outra.Comuns->negrito->isChecked());
}

namespace {

// The row of the pivot's table whose first cell reads `texto` (-1 none).
int LinhaPivot(const TPivotModel& m, const QString& texto) {
    // The search starts after the header rows, where a field's caption could match. It compares
    // the end of the text, which allows for anything drawn before the name, and returns the first
    // match.
    for (int r = m.LinhasCabecalho(); r < m.rowCount(); ++r)
        if (m.index(r, 0).data().toString().endsWith(texto)) return r;
    return -1;
}

// The column is counted from the first one with values, after the row headers, so 0 is the first
// measure however many row fields there are. A missing row gives a text that no expected value
// equals, which shows the cause in the failure.
QString CelulaPivot(const TPivotModel& m, const QString& linha, int coluna) {
    const int r = LinhaPivot(m, linha);
    return r < 0 ? QStringLiteral("(sem linha)")
                 : m.index(r, m.ColunasCabecalho() + coluna).data().toString();
}

} // namespace

// At 1366×768 a pivot with a long filter keeps the filter's "X" on the screen: the
// caption gives way, and the field buttons scroll in their own row.
TEST_F(BancosWindowsTest, APivotsFilterCloseButtonStaysOnA1366PixelScreen) {
    // SetUp does not grant the pivot's menu, so the command would not have its rights without
    // this.
    grant(kUserId, 71103, kAllRights);
    main->resize(1366, 768);
    ASSERT_TRUE(correr("AnalisePivotBankMovs")) << shown();
    auto* w = qobject_cast<TAnalisePivotBaseForm*>(
        RegisteredWindow(QStringLiteral("EnsureAnalisePivotBankMovsForm")));
    ASSERT_TRUE(w);
    QStringList partes;
    // Forty conditions make a caption far wider than the window, which would push the close button
    // out if the caption could not shrink.
    for (int i = 0; i < 40; ++i) partes << QStringLiteral("DESCRICAO diferente de 'Movimento %1'").arg(i);
    w->Filtro->Set(QStringLiteral("M.CONTA_PK = :CONTA"), {{QStringLiteral("CONTA"), QStringLiteral("1")}},
                   partes.join(QStringLiteral(" e ")));
    QApplication::processEvents();
    ASSERT_TRUE(w->Filtro->btnFechar->isVisible());
    // The button's rectangle is translated into the main window's coordinates, because its
    // position within its own bar says nothing about the edge of the screen.
    const QRect x(w->Filtro->btnFechar->mapTo(main.get(), QPoint(0, 0)), w->Filtro->btnFechar->size());
    EXPECT_LE(x.right(), 1366);
    EXPECT_LE(x.bottom(), 768);
    EXPECT_LE(w->width(), 1366);
    shot(main.get(), QStringLiteral("pivot-filtro-1366.png"));
}

TEST_F(BancosWindowsTest, ThePivotSumsByAccountAndYearAndPivotsAgainWithoutReading) {
    // Account 2 gets a debit of 4, which gives the pivot a second row: 50 + 4 = 54 in the grand
    // total.
    exec(QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, DEBITO) VALUES ('2', "
                        "CURRENT_DATE, 'Juros', 4);"));
    grant(kUserId, 71103, kAllRights);
    ASSERT_TRUE(correr("AnalisePivotBankMovs")) << shown();
    auto* w = qobject_cast<TAnalisePivotBaseForm*>(
        RegisteredWindow(QStringLiteral("EnsureAnalisePivotBankMovsForm")));
    ASSERT_TRUE(w);
    const TPivotModel& m = *w->Modelo();
    const QString ano = QString::number(QDate::currentDate().year());
    // Rows by account, a column of the year with debits and credits, the grand total.
    EXPECT_EQ(m.index(0, m.ColunasCabecalho()).data().toString(), ano);
    EXPECT_EQ(m.index(1, m.ColunasCabecalho()).data().toString(), QString::fromUtf8("DÉBITOS"));
    EXPECT_EQ(m.index(1, m.ColunasCabecalho() + 1).data().toString(), QString::fromUtf8("CRÉDITOS"));
    EXPECT_EQ(m.index(1, 0).data().toString(), QStringLiteral("NOME da CONTA"));
    EXPECT_EQ(CelulaPivot(m, QString::fromUtf8("Conta à ordem"), 0), QStringLiteral("50,00"));
    EXPECT_EQ(CelulaPivot(m, QString::fromUtf8("Conta à ordem"), 1), QStringLiteral("500,00"));
    EXPECT_EQ(CelulaPivot(m, QString::fromUtf8("Depósito a prazo"), 0), QStringLiteral("4,00"));
    EXPECT_EQ(CelulaPivot(m, QStringLiteral("Total Geral"), 0), QStringLiteral("54,00"));
    // By default the grand total is the last row of the table.
    EXPECT_EQ(LinhaPivot(m, QStringLiteral("Total Geral")), m.rowCount() - 1);
    shot(w, QStringLiteral("pivot-movimentos.png"));
    // The number of reads is kept here and compared after the moves and after a value is left out.
    // Those steps must regroup the rows already in memory; going back to the database would raise
    // it.
    const int leituras = w->Motor().Leituras();

    // "Perto" puts the grand total first; only the rows' grand totals leave no other.
    w->cbPosicaoTotais->setCurrentIndex(0);
    EXPECT_EQ(LinhaPivot(m, QStringLiteral("Total Geral")), m.LinhasCabecalho());
    w->cbPosicaoTotais->setCurrentIndex(1);
    // The month goes in after the year, at position 1 of the columns, so each year now splits into
    // months and can have a total of its own.
    ASSERT_TRUE(w->MoverCampo(QStringLiteral("MES_DATA"), kv::pivot::TArea::Coluna, 1));
    // Counts the columns headed Total in the second header row, starting after the row headers.
    const auto totaisDeColuna = [&m] {
        int n = 0;
        for (int c = m.ColunasCabecalho(); c < m.columnCount(); ++c)
            if (m.index(1, c).data().toString() == QLatin1String("Total")) ++n;
        return n;
    };
    EXPECT_EQ(m.index(1, m.ColunasCabecalho()).data().toString(), QStringLiteral("dezembro"));
    // The fourth entry of the menu is left as the one ticked. The checks below show what it
    // governs: the grand totals of the rows stay, while those of the columns and the months'
    // totals go.
    for (QAction* a : w->TotaisMenu->actions()) a->setChecked(a == w->TotaisMenu->actions()[3]);
    EXPECT_EQ(totaisDeColuna(), 0);
    EXPECT_TRUE(w->Motor().Totais().geraisLinhas);
    EXPECT_FALSE(w->Motor().Totais().geraisColunas);
    EXPECT_NE(LinhaPivot(m, QStringLiteral("Total Geral")), -1);
    // The month goes back among the filter fields, so that the header width checked below depends
    // on the row fields alone.
    ASSERT_TRUE(w->MoverCampo(QStringLiteral("MES_DATA"), kv::pivot::TArea::Filtro, 9));

    // The customiser refuses a measure among the rows; a dimension moves, nothing read.
    TPersonalizarPivotForm personalizar(*dm, *w);
    // The balance, only offered, waits with the fields shown nowhere; put among the data
    // it shows, and taken out it waits again.
    const auto saldo = [&personalizar](kv::pivot::TArea a) {
        return personalizar.Lista(a)->findItems(QStringLiteral("SALDO"), Qt::MatchExactly).size();
    };
    EXPECT_EQ(personalizar.Lista(kv::pivot::TArea::Dados)->count(), 2);
    EXPECT_EQ(saldo(kv::pivot::TArea::Nenhuma), 1);
    // A drop in the customiser takes effect in the window at once, with no OK: the engine has
    // three data fields right after it and two when the balance is taken out.
    EXPECT_TRUE(personalizar.Largar(QStringLiteral("SALDO_BASE"), kv::pivot::TArea::Dados, 2));
    EXPECT_EQ(saldo(kv::pivot::TArea::Dados), 1);
    EXPECT_EQ(w->Motor().CamposEm(kv::pivot::TArea::Dados).size(), 3);
    EXPECT_TRUE(personalizar.Largar(QStringLiteral("SALDO_BASE"), kv::pivot::TArea::Nenhuma, 0));
    EXPECT_EQ(saldo(kv::pivot::TArea::Nenhuma), 1);
    EXPECT_EQ(w->Motor().CamposEm(kv::pivot::TArea::Dados).size(), 2);
    texts.clear();
    // A measure is a figure to be summed, not a value to group by, so the drop among the rows
    // returns false with a message and nothing moves.
    EXPECT_FALSE(personalizar.Largar(QStringLiteral("DEBITO_BASE"), kv::pivot::TArea::Linha, 0));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O campo DÉBITOS não pode ficar nesta área.")});
    EXPECT_TRUE(personalizar.Largar(QStringLiteral("NOME_TIPO_MOVIMENTO"), kv::pivot::TArea::Linha, 1));
    EXPECT_EQ(personalizar.Lista(kv::pivot::TArea::Linha)->count(), 2);
    // Each row field takes one header column: the account and now the payment form.
    EXPECT_EQ(m.ColunasCabecalho(), 2);
    shot(&personalizar, QStringLiteral("pivot-personalizar.png"));
    EXPECT_TRUE(personalizar.Largar(QStringLiteral("NOME_TIPO_MOVIMENTO"), kv::pivot::TArea::Filtro, 6));
    EXPECT_EQ(w->Motor().Leituras(), leituras);

    // A value unticked in a filter field's header leaves its rows out of every total.
    auto* conta = w->BarraCampos->findChild<QToolButton*>(QStringLiteral("Campo_CONTA_PK"));
    ASSERT_TRUE(conta && conta->menu());
    // The values are listed when the menu is about to show, so the signal is emitted to fill it
    // without opening it.
    emit conta->menu()->aboutToShow();
    QAction* dois = nullptr;
    for (QAction* a : conta->menu()->actions())
        if (a->data().toString() == QLatin1String("2")) dois = a;
    ASSERT_TRUE(dois);
    // The value is left out as soon as it is unticked, without closing the menu.
    dois->setChecked(false);
    EXPECT_EQ(LinhaPivot(m, QString::fromUtf8("Depósito a prazo")), -1);
    // Empty row and column paths ask for the grand total, here of measure 0, the debits: 54 - 4 =
    // 50. A missing value becomes -1 and fails the check instead of passing for a zero.
    EXPECT_EQ(w->Motor().Valor({}, {}, 0).value_or(-1), 50.0);
    EXPECT_EQ(w->Motor().Leituras(), leituras);

    // "Mostrar Campos de Filtro" off: no filter headers.
    w->ElementosMenu->actions()[3]->setChecked(false);
    EXPECT_FALSE(w->BarraCampos->findChild<QToolButton*>(QStringLiteral("Campo_CONTA_PK")));
    // The option is switched on again before the view is taken, so that the saved layout has the
    // filter headers.
    w->ElementosMenu->actions()[3]->setChecked(true);

    // A saved view brings back areas, values left out and options; empty is refused.
    const QByteArray vista = w->VistaActual();
    QWidget casa;
    TAnalisePivotBaseForm outra(*dm, w->Membro(), &casa);
    ASSERT_TRUE(outra.Execute()) << shown();
    // A fresh window still shows account 2, so its absence after the view is applied comes from
    // the view's list of values left out.
    EXPECT_NE(LinhaPivot(*outra.Modelo(), QString::fromUtf8("Depósito a prazo")), -1);
    ASSERT_TRUE(outra.AplicarVista(vista));
    EXPECT_EQ(LinhaPivot(*outra.Modelo(), QString::fromUtf8("Depósito a prazo")), -1);
    // The ticks of the totals menu must follow the view as well: the fourth entry on and the third
    // off, as they were left in the first window.
    EXPECT_EQ(outra.TotaisMenu->actions()[3]->isChecked(), true);
    EXPECT_EQ(outra.TotaisMenu->actions()[2]->isChecked(), false);
    texts.clear();
    EXPECT_FALSE(outra.AplicarVista({}));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Definições inválidas!")});
}

TEST_F(BancosWindowsTest, ThePivotExportsAndPreviewsUnderItsRights) {
    exec(QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DESCRICAO, DEBITO) VALUES ('2', "
                        "CURRENT_DATE, 'Juros', 4);"));
    RegisterAnalyses();
    const TAnaliseMembro& membro =
        *TAnaliseMembros::instance().find(QStringLiteral("EnsureAnalisePivotBankMovsForm"));
    QWidget casa;
    TAnalisePivotBaseForm w(*dm, membro, &casa);
    // The window may be opened with this right alone; exporting and previewing must each be
    // refused.
    grant(kUserId, 71103, QStringLiteral("ACEDE = 1"));
    ASSERT_TRUE(w.Execute()) << shown();
    kvtest::TempDir dir;
    texts.clear();
    QString pedido;
    // The file dialog is replaced by a function that returns pedido. It captures the variable by
    // reference, so the path set before each trigger is the one used.
    const TExportFileChooser anterior =
        SetExportFileChooser([&](const TExportFileDialogSpec&, QWidget*) { return pedido; });
    pedido = dir.file(QStringLiteral("recusado.txt"));
    w.Exportacoes[0]->trigger();
    // The refusal must come before the file is created, so the absence of the file is checked as
    // well as the message.
    EXPECT_FALSE(QFile::exists(pedido));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    texts.clear();
    w.PreVisualizar();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});

    // Exporting is a right of its own, added to the usual ones. The same window accepts it, so the
    // rights are read at the moment of use.
    grant(kUserId, 71103, kAllRights + QStringLiteral(", EXPORTA = 1"));
    texts.clear();
    // The names follow the order of the window's export actions, since the same index picks the
    // file and the action.
    const char* const nomes[] = {"pivot.txt", "pivot.html", "pivot.xlsx", "pivot.xml"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        pedido = dir.file(QString::fromLatin1(nomes[k]));
        w.Exportacoes[k]->trigger();
        const QByteArray dados = kvtest::readFile(pedido);
        ASSERT_FALSE(dados.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
        // A workbook is a ZIP archive, which begins with PK, and its contents are compressed, so
        // the texts looked for in the other formats could not be found in it.
        if (k == 2) {
            EXPECT_TRUE(dados.startsWith("PK")); // a workbook
            continue;
        }
        EXPECT_TRUE(dados.contains("Total Geral"));
        EXPECT_TRUE(dados.contains("500,00"));
    }
    SetExportFileChooser(anterior);

    // The preview, refused above, now runs. It is modal, so the callback exports the page and
    // closes it before PreVisualizar returns.
    const QString pdf = dir.file(QStringLiteral("pivot.pdf"));
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        p->setExportFile(pdf);
        EXPECT_TRUE(p->exportPdf());
        p->reject();
    });
    w.PreVisualizar();
    // The -layout option keeps the table's columns side by side in the text, and the dash sends
    // the result to the standard output that runTool returns.
    const QString texto =
        kvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Conta à ordem"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Total Geral")));
    EXPECT_TRUE(texto.contains(QStringLiteral("500,00")));
}
