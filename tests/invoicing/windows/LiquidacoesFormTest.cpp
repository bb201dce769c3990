// The receipts and payments windows offscreen, opened from their commands: the type and
// the customer bring the open items, the user settles them, gives the methods, saves and
// closes; the closing posts into the bank, the current account and the works; a stored
// receipt comes back read-only with its items; failures leave nothing half-written.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/TreePopupField.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/EmailComposer.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/engine/CalculoLiquidacao.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "invoicing/windows/Liquidacoes2CCForm.h"
#include "invoicing/windows/LiquidacoesForm.h"
#include "invoicing/windows/NumericEditForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace kv;

namespace {

// The year used to find the receipts again and to insert one as another user; the items in the
// data below are dated from CURRENT_DATE.
const int kAnoLiquidacoes = QDate::currentDate().year();

// RC receipts (in series, posting themselves, into the works), RM receipts numbered by
// hand, PG payments; two customers with items, the newest (12) in dollars; a bank account.
const char* const kDadosLiquidacoes =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPO_CC, "
    "AUTO_CC, "
    "TIPOVALOR, DOC_LANCA_OBRAS) VALUES ('RC', 'Recibo', 2, 0, 1, 1, 1, 1, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPO_CC, "
    "AUTO_CC, "
    "NUMERADOR_MANUAL) VALUES ('RM', 'Recibo manual', 2, 0, 1, 1, 2, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPO_CC, "
    "AUTO_CC) "
    "VALUES ('PG', 'Pagamento', 2, 1, 1, 1, 0, 1);\n"
    "INSERT INTO CLIENTES (ID, NOME, EMAIL) VALUES (11, 'Ana', 'ana@exemplo.pt');\n"
    "INSERT INTO CLIENTES (ID, NOME, MOEDA_ID) VALUES (12, 'Rui', 'USD');\n"
    "INSERT INTO FORNECEDORES (ID, NOME) VALUES (21, 'Cimentos');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola');\n"
    "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Receitas', 'Receitas');\n"
    "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.01', 'Clientes', "
    "'Receitas - Clientes');\n"
    "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, MOEDA_ID, SALDO_INICIAL, SALDO_INICIAL_BASE) "
    "VALUES (1, 'Ordem', 'EUR', 0, 0);\n"
    "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, OBRA_ID, TIPOVALOR, "
    "MOEDA, CAMBIO, TOTAL, TOTAL_MOEDA, IMPOSTO, IMPOSTO_MOEDA) VALUES (CURRENT_DATE - 20, 'FT', 'A', '1', "
    "11, "
    "7, 0, 'EUR', 1, 100, 100, 23, 23);\n"
    "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, MOEDA, "
    "CAMBIO, "
    "TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - 10, 'FT', 'A', '2', 11, 0, 'EUR', 1, 80, 80);\n"
    "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, MOEDA, "
    "CAMBIO, "
    "TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - 5, 'FT', 'A', '3', 12, 0, 'EUR', 1, 50, 50);\n"
    "INSERT INTO CONTAS_CORRENTES_FOR (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, MOEDA, "
    "CAMBIO, "
    "TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - 5, 'VFA', 'A', '9', 21, 1, 'EUR', 1, -300, -300);\n";

// Fixture for the receipts and payments windows: the company with the data above, a user with
// rights to both, and a main window to run the commands. Printing, PDF and e-mail are replaced by
// handlers that note the request, so the tests can check what was asked for without a printer or a
// mail program.
struct LiquidacoesFormTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // The print handlers in force before the test, put back in TearDown.
    DocPrintService::Handlers antes;
    // The print requests in order, as verb, document number and report type: "imprimir 1 12" is
    // document 1 with report type 12.
    QStringList pedidos;
    QList<TEmailRequest> emails;

    void SetUp() override {
        // SetUp runs for each test, while the commands are registered once in the process: a
        // static local is initialised a single time, and the comma expression gives it a value.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // Calls the base fixture's openCompany by name; the login and the rights to the two
        // windows are given separately below.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QString::fromUtf8(kDadosLiquidacoes)));
        // UPDATE OR INSERT works whether or not the company already has dollars. The rate of 2 is
        // the one the date test expects to find.
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('USD', "
                            "'Dólar', 2) MATCHING (MOEDA_ID);"));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int acesso : {60400, 60500}) grant(kUserId, acesso, kAllRights);
        // Drops whatever opening the company and logging in had to say, so that a test sees its
        // own messages.
        texts.clear();
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        // Install hands back the previous handlers. The three that produce something note the
        // request and report success. The report type comes in the last int for printing and PDF,
        // but in the first of the two for viewing. The final handler says yes to report type 12
        // alone.
        antes = DocPrintService::Install({[this](const TDocKey& k, const QString&, int, int t, bool) {
                                              pedidos
                                                  << QStringLiteral("imprimir %1 %2").arg(k.Numero).arg(t);
                                              return true;
                                          },
                                          [this](const TDocKey& k, const QString&, int, int t, bool) {
                                              pedidos << QStringLiteral("pdf %1 %2").arg(k.Numero).arg(t);
                                              return home.file(QStringLiteral("recibo.pdf"));
                                          },
                                          [this](const TDocKey& k, const QString&, int t, int, bool) {
                                              pedidos << QStringLiteral("ver %1 %2").arg(k.Numero).arg(t);
                                              return true;
                                          },
                                          {},
                                          [](int t) { return t == 12; }});
        // Keeps the request instead of opening a mail program; true tells the caller it was taken.
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    // The handlers capture this fixture, so they are replaced before it goes. Modal handlers still
    // waiting are dropped first, so that none answers a window of the next test.
    void TearDown() override {
        kvtest::cancelModalWaits();
        SetEmailComposer({});
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Opens the receipts window as the user does, through its command, with the document type as
    // the argument. The check is an EXPECT because a gtest ASSERT cannot be used in a function
    // that returns a value.
    TLiquidacoesForm* recebimentos(const QString& tipo = QStringLiteral("RC")) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("LiquidacoesCli"));
        EXPECT_TRUE(c && main->RunCommand(*c, tipo)) << shown();
        return EnsureLiquidacoesCliForm();
    }
    int contar(const QString& sql) { return workValue(sql).toInt(); }
    // The open items as "number:balance", such as "1:100". They are read from the calculation, not
    // from the grid, so they show what the totals are worked out from.
    static QStringList itens(TLiquidacoesForm* f) {
        QStringList r;
        for (const TLinhaLiquidacao& l : f->Calculo().Linhas)
            r << QStringLiteral("%1:%2").arg(l.numero).arg(l.saldo);
        return r;
    }
    // Does nothing without a folder for the pictures. Pending events are handled first, so that
    // the picture shows the window as it stands now.
    static void shot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name));
    }
    // Two steps: the field is written, then EntidadeChanged brings the name, currency and open
    // items that go with it. A test that only writes the field gets the new id without that
    // reload.
    static void entidade(TLiquidacoesForm* f, const QVariant& id) {
        f->Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), id);
        f->EntidadeChanged();
    }
    // A method row typed in the grid's table.
    static void metodo(TLiquidacoesForm* f, double valor, const char* numero = "CH1") {
        MemTable* t = f->kbmMemMetodos;
        ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Insert));
        t->setValue(QStringLiteral("DOC_TIPO_PAGAMENTO"), 1);
        // Any text will do for a number, but it may not be empty.
        t->setValue(QStringLiteral("DOC_NUMERO"), QString::fromLatin1(numero));
        t->setValue(QStringLiteral("DOC_VALOR"), valor);
        ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Post));
    }
};

// The window opens on customer 12, then goes to 11 and to an id nobody has; the payments window
// follows, with the same class on the suppliers' side.
TEST_F(LiquidacoesFormTest, ANewReceiptListsTheNewestCustomersOpenItemsAndAnotherCustomerReloadsThem) {
    TLiquidacoesForm* f = recebimentos();
    ASSERT_TRUE(f && f->FilesOpened) << shown();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("RECEBIMENTO DE CLIENTES"));
    EXPECT_TRUE(f->EmInsercao());
    // The header strip's captions.
    for (auto [nome, titulo] : {std::pair{"lblTituloTipo", " Tipo de Documento "},
                                {"lblTituloNumero", " Nº do Documento "},
                                {"lblTituloData", " Data de Emissão "},
                                {"lblTituloTotal", " Total  "}}) {
        auto* l = f->findChild<QLabel*>(QString::fromLatin1(nome));
        ASSERT_TRUE(l) << nome;
        EXPECT_EQ(l->text(), QString::fromUtf8(titulo));
    }
    // The newest customer: his item, in his dollars at the item date's rate.
    EXPECT_EQ(f->Tabelas->Master->value(QStringLiteral("ENTIDADE_ID")).toInt(), 12);
    EXPECT_EQ(f->Tabelas->Master->value(QStringLiteral("MOEDA_ID")).toString(), QStringLiteral("USD"));
    // The item was issued in euros and its balance stays 50, although the receipt itself is in
    // dollars.
    EXPECT_EQ(itens(f), QStringList{QStringLiteral("3:50")});
    EXPECT_EQ(f->lblEntidadeNome->text(), QStringLiteral(" Rui"));

    entidade(f, 11);
    EXPECT_EQ(f->Tabelas->Master->value(QStringLiteral("MOEDA_ID")).toString(), QStringLiteral("EUR"));
    // Changing the customer replaces the list: item 3 is gone, and the currency in the header
    // follows the new customer.
    EXPECT_EQ(itens(f), (QStringList{QStringLiteral("1:100"), QStringLiteral("2:80")}));
    // The line table has to match the calculation, as the grid shows the one and the totals come
    // from the other.
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 2);
    MemTable* linhas = f->Tabelas->MemLinhas;
    linhas->first();
    // Item 1 carries work 7 in the data, and the line shows the work's name.
    EXPECT_EQ(linhas->value(QStringLiteral("Obra_Nome")).toString(), QStringLiteral("Escola"));

    // An id that is no customer: no name and no items.
    entidade(f, 99);
    EXPECT_EQ(f->lblEntidadeNome->text(), QStringLiteral(" "));
    // The items of the customer before must not stay behind, or they could be settled under the
    // wrong id.
    EXPECT_TRUE(f->Calculo().Linhas.isEmpty());

    // The payments window lists the supplier's credit as a positive amount to pay.
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("LiquidacoesFor"));
    // Payments have their own command and their own accessor, so the receipts window keeps its
    // state meanwhile.
    ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("PG"))) << shown();
    TLiquidacoesForm* p = EnsureLiquidacoesForForm();
    EXPECT_EQ(p->windowTitle(), QStringLiteral("PAGAMENTO A FORNECEDORES"));
    // The item is stored as -300 in the suppliers' account and listed as 300.
    EXPECT_EQ(itens(p), QStringList{QStringLiteral("9:300")});
    // Its notes go to the suppliers' table.
    EXPECT_EQ(p->Tabelas->Notas->updateTableName(), QStringLiteral("LIQUIDACOES_FOR_NOTAS"));
    shot(p, QStringLiteral("pagamento-novo.png"));
}

TEST_F(LiquidacoesFormTest, WithoutATypeTheWindowClosesAndItOpensOnTheUsersLastType) {
    // Takes away both receipt types, RC and RM. PG stays active but has DESTINO 1, so it does not
    // help the receipts window.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET INACTIVO = 1 WHERE TIPO_DOC = 2 AND DESTINO = 0;"));
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("LiquidacoesCli"));
    ASSERT_TRUE(c);
    // Called directly with an empty type, so the window has to find one by itself.
    EXPECT_FALSE(EnsureLiquidacoesCliForm()->Execute(QString()));
    // It says which type is missing.
    EXPECT_TRUE(texts.contains(QString::fromUtf8(
        "Não existe nenhum tipo de documento de recebimentos que possa emitir. Crie um tipo de documento de "
        "recebimentos (ou peça autorização para um) antes de abrir esta janela.")))
        << shown();

    exec(QStringLiteral("UPDATE TAB_TIPODOC SET INACTIVO = 0;"));
    {
        // In its own block, so that the ini object is gone before the window looks for the type.
        // The section has the same number as the access granted in SetUp.
        TMyIniFile ini(dm->GetUserIniFile(kUserId));
        ini.WriteString(QStringLiteral("60400"), QStringLiteral("TipoDoc"), QStringLiteral("RM"));
        ini.UpdateFile();
    }
    TLiquidacoesForm* f = EnsureLiquidacoesCliForm();
    // With no type given, the remembered RM is taken, although RC is active again too.
    ASSERT_TRUE(f->Execute(QString())) << shown();
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("RM"));
}

// The total is followed step by step: 100 after the click, 180 after the space, 130 after the part
// payment. The methods then have to cover those 130.
TEST_F(LiquidacoesFormTest, ClicksAndSpaceSettleLinesAndTheMethodsProposeWhatIsMissing) {
    TLiquidacoesForm* f = recebimentos();
    entidade(f, 11);
    QTableView* v = f->LinhasGridView->view();
    // The window has to be shown and laid out first: the click below is aimed at the rectangle the
    // view gives for the cell.
    f->show();
    QCoreApplication::processEvents();
    // A click on the first line settles it whole; the footer follows.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 2)).center());
    EXPECT_TRUE(f->Calculo().Linhas[0].check);
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value(QStringLiteral("TOTAL")).toDouble(), 100);
    // The tick must be in the line table as well as in the calculation, since the table is what
    // the grid shows.
    EXPECT_TRUE(f->Tabelas->MemLinhas->value(QStringLiteral("Check")).toBool());
    // Space on the second.
    f->Tabelas->MemLinhas->setRecNo(1);
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Space);
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value(QStringLiteral("TOTAL")).toDouble(), 180);
    // The tax comes from item 1 alone; item 2 was entered without any.
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value(QStringLiteral("IMPOSTO")).toDouble(), 23);

    // Part of it: 30 of the 80.
    kvtest::onModal<TNumericEditForm>([](TNumericEditForm* w) {
        w->cxCalcEdit1->setValue(30);
        w->BitBtn1->click();
    });
    f->LiquidacaoParcial();
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value(QStringLiteral("TOTAL")).toDouble(), 130);

    // A method proposes the total, the next what is still missing.
    metodo(f, 100);
    ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Insert));
    // What the first method left uncovered: 130 - 100.
    EXPECT_DOUBLE_EQ(f->kbmMemMetodos->value(QStringLiteral("DOC_VALOR")).toDouble(), 30);
    EXPECT_EQ(f->kbmMemMetodos->value(QStringLiteral("DOC_DATA")).toDate(), QDate::currentDate());
    // Without its number the row is refused, and says why.
    texts.clear();
    EXPECT_FALSE(f->MetodosActions->run(ui::TDataSetActions::Post));
    EXPECT_TRUE(shown().find("NÚMERO") != std::string::npos) << shown();
    // The refused row is still being edited, so it is completed and posted again rather than
    // inserted anew. The number ends up in capitals.
    f->kbmMemMetodos->setValue(QStringLiteral("DOC_NUMERO"), QStringLiteral("tr2"));
    ASSERT_TRUE(f->MetodosActions->run(ui::TDataSetActions::Post));
    EXPECT_EQ(f->kbmMemMetodos->value(QStringLiteral("DOC_NUMERO")).toString(), QStringLiteral("TR2"));
    // The bank classification chosen in its tree.
    f->pcMain->setCurrentWidget(f->tsFinanceira);
    f->CategoriaPopupEdit->Popup();
    QTreeWidget* arvore = f->CategoriaPopupEdit->Tree();
    // 01.01 sits below 01, so the search has to go down the tree; the code is in column 1.
    arvore->setCurrentItem(
        arvore->findItems(QStringLiteral("01.01"), Qt::MatchExactly | Qt::MatchRecursive, 1).value(0));
    f->CategoriaPopupEdit->ClosePopup();
    // The receipt keeps the code, while the box shows the full text of the classification.
    EXPECT_EQ(f->Tabelas->Master->value(QStringLiteral("CB_RUBRICA")).toString(), QStringLiteral("01.01"));
    EXPECT_EQ(f->CategoriaPopupEdit->Box()->text(), QStringLiteral("Receitas - Clientes"));
    f->pcMain->setCurrentWidget(f->tsMain_Linhas);
    shot(f, QStringLiteral("recebimento-itens.png"));
    f->pcMain->setCurrentWidget(f->tsFinanceira);
    shot(f, QStringLiteral("recebimento-financeira.png"));
}

// The whole way of a receipt: stored, posted to the customer's account and the bank, then opened
// again from the database. RC is the type that posts by itself when closed.
TEST_F(LiquidacoesFormTest, ClosingStoresThenPostsBankCurrentAccountAndWorksAndTheReceiptComesBackReadOnly) {
    TLiquidacoesForm* f = recebimentos();
    entidade(f, 11);
    f->SeleccionarTodas();
    // The account is linked by its PK, which the data above does not set, so it is looked up by
    // the ID.
    f->Tabelas->Master->setValue(QStringLiteral("CB_PK"),
                                 workValue(QStringLiteral("SELECT PK FROM TAB_CONTAS WHERE ID = 1")));
    // Covers both items, 100 + 80.
    metodo(f, 180);
    f->FecharDocumento();
    EXPECT_TRUE(f->UltimasFalhas.isEmpty()) << f->UltimasFalhas.join(QStringLiteral(" | ")).toStdString();
    // Four fields in one string: ESTADO 1, CC_OK 1, CB_OK 1 and LINHAS 2 read "1112". A single
    // wrong digit shows which step did not happen.
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO || CC_OK || CB_OK || LINHAS FROM LIQUIDACOES_CLI "
                                       "WHERE TIPO_DOC = 'RC' AND NUMERO = 1")),
              QVariant(QStringLiteral("1112")));
    // Each of the two items points to the entry it settles in the current account.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI_DETALHE WHERE CC_ID IS NOT NULL")),
              2);
    // Both invoices of the customer now count as settled, so they leave the list of open items.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI WHERE ENTIDADE_ID = 11 AND "
                                    "TIPO_DOC = 'FT' AND SALDADO = 1")),
              2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS WHERE CONTA_PK IS NOT NULL")), 1);
    // The counter holds the next number to use: receipt 1 took the first, so it stands at 2.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNTER FROM (SELECT NUMERADOR AS COUNTER FROM TAB_TIPODOC_SERIES "
                              "WHERE CODIGO = 'RC')")),
        2);
    // A new receipt follows.
    EXPECT_TRUE(f->EmInsercao());

    // Back to it: its items, all selected, read-only.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("RC"), QStringLiteral("A"), 1, kAnoLiquidacoes)) << shown();
    EXPECT_EQ(f->Calculo().Linhas.size(), 2);
    EXPECT_TRUE(f->Calculo().Linhas[0].check && f->Calculo().Linhas[1].check);
    EXPECT_FALSE(f->SaveButton->isEnabled());
    EXPECT_FALSE(f->SeleccionarLinhaBtn->isEnabled());
    // In a closed receipt the column that tells whether an item was posted is visible and the due
    // date is hidden.
    EXPECT_TRUE(f->LinhasGridView->isColumnVisible(QStringLiteral("CC_OK")));
    EXPECT_FALSE(f->LinhasGridView->isColumnVisible(QStringLiteral("DATA_VENCIMENTO")));
    EXPECT_TRUE(f->ckbCC_OK->isChecked());
    EXPECT_TRUE(f->ckbCB_OK->isChecked());
    EXPECT_EQ(f->kbmMemMetodos->recordCount(), 1);
    // The methods are locked with the rest, so the stored receipt and its bank movement cannot
    // drift apart.
    EXPECT_TRUE(f->kbmMemMetodos->readOnly());
    shot(f, QStringLiteral("recebimento-fechado.png"));

    // Printed again as it is: the settlement report.
    f->CallerBarItemTag = 1;
    f->ImprimirDocumento();
    // value(0) gives an empty string when nothing was printed, so the test fails here instead of
    // reading past the list.
    EXPECT_EQ(pedidos.value(0), QStringLiteral("imprimir 1 12"));
    f->EmailDocumento();
    // An ASSERT, because the next lines read emails[0].
    ASSERT_EQ(emails.size(), 1);
    // The subject ends with the name of the document type, and the address comes from the
    // customer's record.
    EXPECT_EQ(emails[0].subject, QStringLiteral("Envio de documento Recibo"));
    EXPECT_EQ(emails[0].to, QStringLiteral("ana@exemplo.pt"));
}

// Closing checks more than saving does: the same empty receipt is refused by FecharDocumento and
// then accepted by GuardarDocumento. The second half makes the database fail in the middle of a
// save.
TEST_F(LiquidacoesFormTest, SavingChecksTheEntityTheTotalAndTheMethodsAndAFailureLeavesNothing) {
    TLiquidacoesForm* f = recebimentos();
    // No entity and nothing settled: saved, not posted.
    f->Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
    f->FecharDocumento();
    EXPECT_EQ(titles.value(0), QStringLiteral("Irregularidades no Documento")) << shown();
    // Both faults come in one message, so the user sees them together.
    EXPECT_TRUE(texts.value(0).contains(
        QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!")));
    EXPECT_TRUE(texts.value(0).contains(QString::fromUtf8("- É necessário indicar uma entidade!")));
    texts.clear();
    f->GuardarDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // "10" is ESTADO 1 with CC_OK 0: stored, not posted. Its number is 1, so the closing refused
    // before it used none up.
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO || CC_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")),
              QVariant(QStringLiteral("10")));

    // A failure at the second item: no header, the counter where it was, the reason told.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE 'segundo item recusado';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_TESTE FOR LIQUIDACOES_CLI_DETALHE BEFORE INSERT AS BEGIN "
                        "IF (NEW.ORDEM = 1) THEN EXCEPTION E_TESTE; END^\n"
                        "SET TERM ; ^\n"));
    entidade(f, 11);
    f->SeleccionarTodas();
    texts.clear();
    f->GuardarDocumento();
    EXPECT_TRUE(shown().find("Ocorreu um erro ao guardar linhas do documento!") != std::string::npos)
        << shown();
    EXPECT_TRUE(shown().find("segundo item recusado") != std::string::npos) << shown();
    // Only the receipt saved earlier in this test.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI")), 1);
    // Still 2, as that first save left it: the failed receipt did not use up its number.
    EXPECT_EQ(contar(QStringLiteral("SELECT NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'RC'")), 2);
    EXPECT_TRUE(f->EmInsercao());
    // The user's work stays in the window and can be saved again.
    EXPECT_EQ(f->Calculo().Linhas.size(), 2);
}

// Another user settled one of the items while the receipt was being typed: closing takes
// it all back, no number used, and the editor keeps the receipt for the list to be read again.
TEST_F(LiquidacoesFormTest, AnItemSettledMeanwhileRefusesTheClosingWithNothingNumberedAndTheReceiptStays) {
    TLiquidacoesForm* f = recebimentos();
    entidade(f, 11);
    f->SeleccionarTodas();
    metodo(f, 180);
    // Plays the other user directly in the database: a receipt that settles item 2 in full, posted
    // by the stored procedure. It goes into series B, so that the counts on series A below see
    // this window's receipt alone. The one argument replaces each %1 with the year.
    exec(QStringLiteral(
             "INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ENTIDADE_ID, ESTADO) "
             "VALUES ('RC', 'B', %1, 1, CURRENT_DATE, 11, 1);\n"
             "INSERT INTO LIQUIDACOES_CLI_DETALHE (TIPO_DOC, SERIE, ANO, NUMERO, ORDEM, CC_ID, LIQUIDADO, "
             "LIQUIDADO_BASE) SELECT 'RC', 'B', %1, 1, 0, ID, SALDO, SALDO FROM CONTAS_CORRENTES_CLI "
             "WHERE ENTIDADE_ID = 11 AND DOCUMENTO = '2';\n"
             "EXECUTE PROCEDURE SAVE_RECEBIMENTO_EM_CC_CLI 'RC', 1, %1, 'B', CURRENT_DATE;\n")
             .arg(kAnoLiquidacoes));
    texts.clear();
    f->FecharDocumento();
    // The whole list is compared, so the refusal must be the only thing said.
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("Um dos documentos a liquidar foi liquidado entretanto por "
                                            "outro utilizador. Actualize os documentos pendentes.")});
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->Calculo().Linhas.size(), 2);
    // The method typed is kept along with the items.
    EXPECT_EQ(f->kbmMemMetodos->recordCount(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI WHERE SERIE = 'A'")), 0);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'RC' AND SERIE = 'A' "
                              "AND NUMERADOR > 1")),
        0);
    f->resize(1366, 768);
    shot(f, QStringLiteral("recebimento-liquidado-entretanto.png"));
}

// RM is numbered by hand, so saving asks for the number through PedirNumero, and asks again while
// the answer is taken.
TEST_F(LiquidacoesFormTest, AManualNumberInUseIsAskedAgainAndANoteNeedsASavedReceipt) {
    TLiquidacoesForm* f = recebimentos(QStringLiteral("RM"));
    ASSERT_EQ(f->Documento->TipoDoc(), QStringLiteral("RM"));
    // Takes number 5 of RM in the current series and year, the first answer given below.
    exec(QStringLiteral("INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO) "
                        "VALUES ('RM', 'A', EXTRACT(YEAR FROM CURRENT_DATE), 5, CURRENT_DATE, 1);"));
    // A note on a receipt not saved yet.
    f->SetAnexosNotasActive(true);
    f->pcMain->setCurrentWidget(f->tsAnotacoes);
    texts.clear();
    // What counts is the message: a note belongs to a stored receipt, and this one has no number
    // yet.
    f->NotasActions->run(ui::TDataSetActions::Insert);
    EXPECT_TRUE(texts.contains(QStringLiteral("Guarde o documento primeiro!!"))) << shown();

    // The answers in order: 5 is in use and brings the message, 6 is free.
    QList<int> numeros{5, 6};
    f->PedirNumero = [&](int& n) {
        // With no answers left it acts as a cancel, so a window that kept asking would end the
        // test with a failure and not run for ever.
        if (numeros.isEmpty()) return false;
        n = numeros.takeFirst();
        return true;
    };
    texts.clear();
    f->GuardarDocumento();
    EXPECT_TRUE(
        texts.contains(QString::fromUtf8("Um documento com o mesmo número já existe! Indique outro número.")))
        << shown();
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RM' AND NUMERO = 6")),
        1);
}

// Closing stores and posts in separate steps: a bank that fails does not undo the receipt or its
// entry in the customer's account, and the missing posting can be made later.
TEST_F(LiquidacoesFormTest, ABankPostingThatFailsIsShownTheReceiptStandsAndItIsPostedLaterByHandOnce) {
    // Refuses any bank movement while the trigger exists.
    exec(QStringLiteral("CREATE EXCEPTION E_BANCO 'conta fechada';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_BANCO FOR BANCOS_MOVIMENTOS BEFORE INSERT AS BEGIN "
                        "EXCEPTION E_BANCO; END^\n"
                        "SET TERM ; ^\n"));
    TLiquidacoesForm* f = recebimentos();
    entidade(f, 11);
    f->SeleccionarTodas();
    f->Tabelas->Master->setValue(QStringLiteral("CB_PK"),
                                 workValue(QStringLiteral("SELECT PK FROM TAB_CONTAS WHERE ID = 1")));
    texts.clear();
    f->FecharDocumento();
    EXPECT_TRUE(shown().find("conta fechada") != std::string::npos) << shown();
    // Saved and in its customer's account; the bank is what is missing.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT ESTADO || CC_OK || CB_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")),
        QVariant(QStringLiteral("110")));
    // The view of documents still to post names the bank as what this receipt lacks.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR WHERE TIPO_DOC = 'RC'")),
        QVariant(QStringLiteral("LIQ_BANCO")));
    // The cause of the failure is gone, so the same posting can now go through.
    exec(QStringLiteral("DROP TRIGGER T_BANCO;"));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("RC"), QStringLiteral("A"), 1, kAnoLiquidacoes)) << shown();
    EXPECT_TRUE(f->btnSaveToBancos->isEnabled());
    // The current account was posted at the closing, so that button has nothing left to do.
    EXPECT_FALSE(f->btnSaveToCC->isEnabled());
    f->LancarDocumentoEmBancos();
    // Called twice on purpose: the second must add no movement, as the count of 1 below confirms.
    f->LancarDocumentoEmBancos();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS")), 1);
    EXPECT_TRUE(f->ckbCB_OK->isChecked());
    EXPECT_FALSE(f->btnSaveToBancos->isEnabled());
}

TEST_F(LiquidacoesFormTest,
       AHandPostedTypeWaitsForTheUserAndAProvisionalReceiptStaysSoWhenTheDateIsCancelled) {
    // RM posts only by hand.
    TLiquidacoesForm* f = recebimentos(QStringLiteral("RM"));
    // Stands in for the question of the number, which this type asks when it is stored.
    f->PedirNumero = [](int& n) {
        n = 1;
        return true;
    };
    entidade(f, 11);
    f->SeleccionarTodas();
    f->FecharDocumento();
    // "10": closing an RM receipt stores it but leaves the current account alone, where RC would
    // have posted.
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO || CC_OK FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RM'")),
              QVariant(QStringLiteral("10")));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("RM"), QStringLiteral("A"), 1, kAnoLiquidacoes)) << shown();
    // Posting by hand asks through this dialog first. The handler picks one of its options and
    // confirms.
    kvtest::onModal<TLiquidacoes2CCForm>([](TLiquidacoes2CCForm* w) {
        w->rbDocumento->setChecked(true);
        w->btnOk->click();
    });
    f->LancarDocumentoEmContaCorrente();
    EXPECT_EQ(workValue(QStringLiteral("SELECT CC_OK FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RM'")),
              QVariant(1));

    // A provisional receipt: posted, and still so when the date is not given.
    TLiquidacoesForm* r = recebimentos();
    // Customer 12, because the items of 11 have just been settled by the receipt above.
    entidade(r, 12);
    r->SeleccionarTodas();
    r->ckbPROVISORIO->setChecked(true);
    r->FecharDocumento();
    // Provisional and posted: the one does not hold back the other.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT PROVISORIO || CC_OK FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RC'")),
        QVariant(QStringLiteral("11")));
    ASSERT_TRUE(r->ShowDoc(QStringLiteral("RC"), QStringLiteral("A"), 1, kAnoLiquidacoes)) << shown();
    EXPECT_TRUE(r->ConverterDefinitivoBtn->isEnabled());
    // First the dialog is cancelled, which must change nothing; further down it is confirmed.
    kvtest::onModal<TLiquidacoes2CCForm>([](TLiquidacoes2CCForm* w) { w->btnCancel->click(); });
    r->ConverterEmDefinitivo();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT PROVISORIO || CC_OK FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RC'")),
        QVariant(QStringLiteral("11")));
    kvtest::onModal<TLiquidacoes2CCForm>([](TLiquidacoes2CCForm* w) { w->btnOk->click(); });
    r->ConverterEmDefinitivo();
    // "01": PROVISORIO is cleared, and CC_OK stays 1 from the first posting.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT PROVISORIO || CC_OK FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RC'")),
        QVariant(QStringLiteral("01")));
    EXPECT_FALSE(r->ConverterDefinitivoBtn->isEnabled());
}

TEST_F(LiquidacoesFormTest, PrintingANewReceiptSavesItFirstAndATypeThatDoesNotCloseStaysInEdit) {
    // Set before the window opens on RC, so that the type is read with it.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET PRINT_NAO_FECHA = 1 WHERE CODIGO = 'RC';"));
    TLiquidacoesForm* f = recebimentos();
    entidade(f, 11);
    f->SeleccionarTodas();
    f->ImprimirDocumento();
    // The request already carries number 1, so the receipt was stored before it was printed.
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("imprimir 1 12")});
    // Saved, not posted, still being typed.
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO || CC_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")),
              QVariant(QStringLiteral("10")));
    // No longer a new record but a stored one open for changes, so a later save updates receipt 1
    // instead of taking another number.
    EXPECT_TRUE(f->EmEdicao());
    EXPECT_FALSE(f->EmInsercao());
}

// Goes through what decides which items are listed, series and approval, then through the change
// of date, first on a new receipt and then on a stored one.
TEST_F(LiquidacoesFormTest, TheSeriesAndApprovalConditionsTheDateAndAReceiptLeftOpen) {
    // Adds a third item for customer 11, in series B, and takes the approval away from the
    // supplier's item. Neither condition is switched on yet.
    exec(QStringLiteral(
        "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, TIPOVALOR, MOEDA, "
        "CAMBIO, TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - 2, 'FT', 'B', '4', 11, 0, 'EUR', 1, 40, 40);\n"
        "UPDATE CONTAS_CORRENTES_FOR SET APROVADO_PAGAR = 0;\n"));
    TLiquidacoesForm* f = recebimentos();
    entidade(f, 11);
    // The settlement's series only, unless the company settles across series.
    EXPECT_EQ(itens(f), (QStringList{QStringLiteral("1:100"), QStringLiteral("2:80")}));
    // Turns on both settings at once: settling across series for the receipts, approval for the
    // payments.
    exec(QStringLiteral("UPDATE TAB_GERAL SET LIQUIDACOES_VARIAS_SERIES = 1, CC_USA_APROVADOS = 1;"));
    // The window keeps the settings in an open table, so they are read again before the items are
    // reloaded.
    f->Tabelas->CfgGeral->close();
    f->Tabelas->CfgGeral->open();
    f->LoadDocumentosPendentes(11);
    // Items 1 and 2 of series A and item 4 of series B.
    EXPECT_EQ(itens(f).size(), 3);
    // Payments list only what was approved for payment.
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("LiquidacoesFor"));
    ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("PG"))) << shown();
    EXPECT_TRUE(itens(EnsureLiquidacoesForForm()).isEmpty());
    exec(QStringLiteral("UPDATE CONTAS_CORRENTES_FOR SET APROVADO_PAGAR = 1;"));
    // The list does not follow the database by itself; it is loaded again after the approval.
    EnsureLiquidacoesForForm()->LoadDocumentosPendentes(21);
    EXPECT_EQ(itens(EnsureLiquidacoesForForm()), QStringList{QStringLiteral("9:300")});

    // Next year's date on a new receipt: next year's counter and that day's rate.
    entidade(f, 12);
    const QDate seguinte(kAnoLiquidacoes + 1, 1, 5);
    f->Tabelas->Master->setValue(QStringLiteral("DATA"), seguinte);
    // As with the entity, writing the field is not enough: DataAlterada brings the year, number
    // and rate of the new date.
    f->DataAlterada();
    EXPECT_EQ(f->Tabelas->Master->value(QStringLiteral("ANO")).toInt(), kAnoLiquidacoes + 1);
    // Each year numbers from 1.
    EXPECT_EQ(f->Tabelas->Master->value(QStringLiteral("NUMERO")).toInt(), 1);
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value(QStringLiteral("CAMBIO")).toDouble(), 2);

    // Left open (ESTADO 0): the customer's items as they stand now, nothing settled; another
    // year refused and put back.
    exec(QStringLiteral(
        "INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ENTIDADE_ID, TOTAL, "
        "ESTADO) VALUES ('RC', 'A', EXTRACT(YEAR FROM CURRENT_DATE), 9, CURRENT_DATE, 11, 55, 0);"));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("RC"), QStringLiteral("A"), 9, kAnoLiquidacoes)) << shown();
    EXPECT_TRUE(f->EmEdicao());
    // The list is the same as for a new receipt, series B included, since the setting is still on.
    EXPECT_EQ(itens(f).size(), 3);
    // The total is worked out again from what is ticked, which is nothing, and replaces the stored
    // 55.
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value(QStringLiteral("TOTAL")).toDouble(), 0);
    EXPECT_TRUE(f->SaveButton->isEnabled());
    texts.clear();
    f->Tabelas->Master->setValue(QStringLiteral("DATA"), seguinte);
    f->DataAlterada();
    EXPECT_FALSE(texts.isEmpty());
    // A stored receipt already has its number in this year's counter, so next year's date is
    // refused with a message and the field goes back to the date stored.
    EXPECT_EQ(f->Tabelas->Master->value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
}

} // namespace
