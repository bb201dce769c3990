// The invoicing editor's header offscreen: what choosing an entity, a works, a payment
// condition, carriage or a warehouse brings; the one-off customer; notes on a document;
// the exchange-rate button.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/TreePopupField.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/windows/DocEntidadeForm.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;

namespace {

// Stored document 301 is dated today, so its year must be the current one; the tests pass the same
// value to ShowDoc to find it.
const int kAnoCab = QDate::currentDate().year();

// FT (due dates from the condition, one-off customers), FS (neither), FI (keeps the
// typed financial discount); customers 1 (withholding 15, seller, condition, discount 5,
// two delivery addresses), 2 (inactive) and 3 (no withholding); works 7 of customer 3.
// Dollars at 2.0 from 30 days ago, at 1.5 from 5 days ago.
QString DadosCabecalho() {
    // TAB_IVAS is emptied first so that ID 1 is free and means 23% here. The company's MOEDA_ID is
    // set to null so that a currency on a document can be traced to the customer or to the
    // default. The year is the only value filled in, at %1.
    return QStringLiteral(
               "DELETE FROM TAB_IVAS;\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
               "0);\n"
               "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1, MOEDA_ID = NULL WHERE FILIAL = "
               "'';\n"
               "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
               "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
               "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
               "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS, DESCONTO_VENDA) VALUES (31, '30 "
               "dias', "
               "30, 2);\n"
               "INSERT INTO TAB_FORMAS_PAGAMENTO (ID, DESIGNACAO) VALUES (31, 'Numerário');\n"
               "INSERT INTO VENDEDORES (ID, NOME) VALUES (3, 'Vendedor');\n"
               "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Estrutura', "
               "'Estrutura');\n"
               "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.01', 'Betão', "
               "'Estrutura - Betão');\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
               "TIPO_STK, "
               "ARMAZEM_ID, DOC_ADV, DOC_ACG) VALUES ('FT', 'Factura', 0, 0, 1, 1, -1, 1, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
               "TIPO_STK, "
               "ARMAZEM_ID) VALUES ('FS', 'Factura simplificada', 0, 0, 1, 1, -1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
               "TIPO_STK, "
               "ARMAZEM_ID, DOC_ADV, IGNORA_DESCONTOS_FINAIS) VALUES ('FI', 'Factura interna', 0, 0, 1, 1, "
               "-1, 1, "
               "1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, "
               "DOC_ACG) "
               "VALUES ('VFT', 'Compra', 0, 1, 1, 1, 1);\n"
               "INSERT INTO CLIENTES (ID, NOME, MORADA, CODPOSTAL, LOCALIDADE, NIF, RETENCAO, VENDEDOR_ID, "
               "COND_PAG_ID, FORMA_PAG_ID, DESCONTO) VALUES (1, 'Cliente', 'Rua A', '9500-001', 'Ponta "
               "Delgada', "
               "'123456789', 15, 3, 31, 31, 5);\n"
               "INSERT INTO CLIENTES (ID, NOME, INACTIVO, VENDEDOR_ID) VALUES (2, 'Antigo', 1, 3);\n"
               "INSERT INTO CLIENTES (ID, NOME, RETENCAO) VALUES (3, 'Dono da obra', 0);\n"
               "INSERT INTO CLIENTES_MORADAS (ID, PARENT_PK, DESIGNACAO, MORADA, CODPOSTAL, LOCALIDADE) "
               "VALUES "
               "(1, '1', 'Armazém', 'Rua B', '9500-002', 'Lagoa');\n"
               "INSERT INTO FORNECEDORES (ID, NOME) VALUES (1, 'Fornecedor');\n"
               "INSERT INTO FORNECEDORES (ID, NOME) VALUES (3, 'Outro fornecedor');\n"
               "INSERT INTO OBRAS (ID, NOME, CLIENTE_ID) VALUES (7, 'Moradia', 3);\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('A1', 'Areia', 1);\n"
               "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('A1', 10);\n"
               "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, "
               "DESTINO) "
               "VALUES (301, 'FT', 'A', %1, 1, CURRENT_DATE, 0, 1, 0);\n")
        .arg(kAnoCab);
}

// Opens the real main window and reaches the editors through its commands. Tests then write header
// fields in m and read what the editor changed in response, with no call in between.
struct DocFactCabecalhoTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // Borrowed, not owned: the editor abrir opened last. Opening the other editor changes both f
    // and m, so a copy taken before that would still point at the first one.
    TDocFactForm* f = nullptr;
    FibDataSet* m = nullptr;

    void SetUp() override {
        // SetUp runs for every test but the registration may run only once per process; a static
        // local gives that, and the comma expression supplies its value.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // Currencies and rates live in the general database, not in the company's, and are stored
        // before the company is opened.
        exec(sys.general(),
             QStringLiteral("INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('USD', "
                            "'DOLAR', 0);\n"
                            "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (1, 'USD', "
                            "CURRENT_DATE - 30, 2.0);\n"
                            "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (2, 'USD', "
                            "CURRENT_DATE - 5, 1.5);\n"));
        // The base class's version is called by name, so the login and the rights are given by
        // hand below: the customers' and the suppliers' editors have menus of their own, 30410 and
        // 30420.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(DadosCabecalho()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        menuId = 30410;
        grant(kAllRights);
        grant(kUserId, 30420, kAllRights);
        // Messages shown during the login must not count in tests that compare texts with an exact
        // list.
        texts.clear();
        RegisterDocumentos();
        // Series A is made the current one before the window and its editor exist.
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        // Nobody is there to answer a question when the window closes.
        main->confirmClose = false;
        // Every test therefore starts in the customers' editor with a new FT.
        abrir("DocumentosCli", QStringLiteral("FT"));
    }
    // The main window was built on dm, so it goes before the base class closes the company.
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Runs the command as the menu would and leaves f and m on the editor it opened, ready with a
    // new document of the type in series A. A failed check in here returns from abrir only.
    void abrir(const char* comando, const QString& tipo) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        ASSERT_TRUE(c && main->RunCommand(*c, tipo));
        // Any key other than DocumentosCli is taken as the suppliers' editor. The cast is to the
        // base both editors share.
        f = QString::fromLatin1(comando) == QLatin1String("DocumentosCli")
                ? static_cast<TDocFactForm*>(EnsureDocFactCliForm())
                : static_cast<TDocFactForm*>(EnsureDocFactForForm());
        ASSERT_TRUE(f);
        f->SetTipoDoc(tipo, QStringLiteral("A"));
        // Read again on each call because each editor works on tables of its own.
        m = f->Tabelas->Master;
        ASSERT_TRUE(f->EmInsercao());
    }
    // Returned as a QVariant so that a test can tell a null field from a zero.
    QVariant v(const char* campo) const { return m->value(QString::fromLatin1(campo)); }
};

TEST_F(DocFactCabecalhoTest, AnEntityBringsItsDefaultsUnlessInactiveOrUnknown) {
    // What must be left after choosing the entity. A null QVariant means the field must be empty.
    // The label of an entity that was found starts with a space; the two refusals do not.
    struct Caso {
        QVariant entidade;
        QVariant ficaId;
        const char* rotulo;
        QVariant vendedor, condicao, irsTaxa;
        bool retencao;
    } casos[] = {
        {1, 1, " Cliente", 3, QVariant(), 15.0, true},
        {3, 3, " Dono da obra", QVariant(), QVariant(), QVariant(), false},
        {2, QVariant(), "ENTIDADE INACTIVA!", QVariant(), QVariant(), QVariant(), false},
        {999, QVariant(), "ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!", QVariant(), QVariant(), QVariant(),
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotulo);
        // A new document for each case: otherwise the seller and the withholding of customer 1
        // could stay and be taken for defaults of the next one.
        f->NovoDocumento();
        // Setting the field is all a user's choice amounts to; the editor reacts to the change
        // before setValue returns.
        m->setValue("ENTIDADE_ID", c.entidade);
        EXPECT_EQ(v("ENTIDADE_ID"), c.ficaId);
        EXPECT_EQ(f->lblEntidadeNome->text(), QString::fromUtf8(c.rotulo));
        // Emptiness is compared first, and the value only when one is expected. Customer 2 does
        // have seller 3 on record, so an empty field here shows that an inactive customer's
        // defaults are not brought either.
        EXPECT_EQ(v("VENDEDOR_ID").isNull(), c.vendedor.isNull());
        if (!c.vendedor.isNull()) {
            EXPECT_EQ(v("VENDEDOR_ID").toInt(), c.vendedor.toInt());
        }
        // A rate of 0 and an empty rate both count as no withholding.
        EXPECT_EQ(v("IRS_TAXA").isNull() || v("IRS_TAXA").toDouble() == 0, c.irsTaxa.isNull());
        if (!c.irsTaxa.isNull()) {
            EXPECT_DOUBLE_EQ(v("IRS_TAXA").toDouble(), c.irsTaxa.toDouble());
        }
        EXPECT_EQ(v("IRS_DEDUZIR").toBool(), c.retencao);
    }
    // Customer 1: its payment condition and form, its final discount, the currency of
    // neither entity nor company, and its address.
    f->NovoDocumento();
    // These values all come from customer 1's record: condition and form 31, and a final discount
    // of 5.
    m->setValue("ENTIDADE_ID", 1);
    EXPECT_EQ(v("COND_PAG_ID").toInt(), 31);
    EXPECT_EQ(v("FORMA_PAG_ID").toInt(), 31);
    EXPECT_DOUBLE_EQ(v("DESCONTO_FINAL").toDouble(), 5.0);
    // Customer 1 has no currency and the company's was set to null, so EUR is what the editor
    // falls back on.
    EXPECT_EQ(v("MOEDA_ID").toString(), QStringLiteral("EUR"));
    EXPECT_TRUE(f->meDadosEntidade->toPlainText().contains(QStringLiteral("NIF: 123456789")));
    EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral(" - Cliente")));
    EXPECT_EQ(f->lblTituloTotal->text(), QStringLiteral("Total em EUR:"));
    // Its delivery address.
    ASSERT_EQ(f->lcbMoradasEntrega->count(), 1 + (f->lcbMoradasEntrega->itemText(0).isEmpty() ? 1 : 0));
    // 1 is the ID of the address in CLIENTES_MORADAS, not its position in the box, which may begin
    // with an empty entry. The handler is called by hand after the value is set from code.
    f->lcbMoradasEntrega->setValue(1);
    f->MoradaEntregaChanged();
    EXPECT_TRUE(f->meMoradaEntrega->toPlainText().startsWith(QStringLiteral("Rua B")));
}

TEST_F(DocFactCabecalhoTest, AWorksOfAnotherCustomerBringsItsCustomerOnlyInTheCustomersEditor) {
    // Works 7 belongs to customer 3, so choosing it while customer 1 is on the document has to
    // replace the customer, and the label with it.
    m->setValue("ENTIDADE_ID", 1);
    m->setValue("OBRA_ID", 7);
    EXPECT_EQ(v("ENTIDADE_ID").toInt(), 3);
    EXPECT_EQ(f->lblObraNome->text(), QStringLiteral(" Moradia"));
    EXPECT_EQ(f->lblEntidadeNome->text(), QStringLiteral(" Dono da obra"));
    // The moves through the customers and the works.
    struct Movimento {
        bool obra;
        int direccao;
        int fica;
    } movimentos[] = {{false, 0, 1}, {false, 3, 3}, {false, 1, 0 /* 2 is inactive: refused */}, {true, 3, 7}};
    // The moves build on each other: the step back starts from customer 3, reached by the move
    // before, and lands on 2, which is inactive. The field is then emptied, and toInt() reads null
    // as 0.
    for (const Movimento& mv : movimentos) {
        if (mv.obra)
            f->NavegarObras(mv.direccao);
        else
            f->NavegarEntidades(mv.direccao);
        EXPECT_EQ(v(mv.obra ? "OBRA_ID" : "ENTIDADE_ID").toInt(), mv.fica)
            << mv.obra << mv.direccao << shown();
    }
    // A works that is not there is not kept.
    m->setValue("OBRA_ID", 999);
    EXPECT_TRUE(v("OBRA_ID").isNull());

    // For a supplier's document the works says nothing about the entity. A supplier 3 also exists,
    // so an editor that copied the customer's number would find a valid supplier and the check
    // below would catch it.
    abrir("DocumentosFor", QStringLiteral("VFT"));
    m->setValue("ENTIDADE_ID", 1);
    m->setValue("OBRA_ID", 7);
    EXPECT_EQ(v("ENTIDADE_ID").toInt(), 1);
    EXPECT_EQ(v("OBRA_ID").toInt(), 7);
}

TEST_F(DocFactCabecalhoTest, ThePaymentConditionSetsTheDueDateAndTheFinancialDiscount) {
    // What condition 31, with 30 days and a discount of 2, must do for each type: whether it stays
    // on the document, how many days it adds to the date, and which financial discount remains.
    struct Caso {
        const char* tipo;
        bool condicaoFica;
        int dias;
        double desconto;
    } casos[] = {{"FT", true, 30, 2}, {"FS", false, 0, 2}, {"FI", true, 30, 7}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        f->SetTipoDoc(QString::fromLatin1(c.tipo), QStringLiteral("A"));
        f->NovoDocumento();
        // Typed before the condition, so that a discount brought by the condition has something to
        // replace. FT and FS end with 2; FI ignores it and keeps 7.
        m->setValue("DESCONTO_FINANCEIRO", 7.0);
        m->setValue("COND_PAG_ID", 31);
        // FS does not hold a condition, so the field is emptied again and the document falls due
        // on its own date, yet the discount of 2 has already come through.
        EXPECT_EQ(!v("COND_PAG_ID").isNull(), c.condicaoFica);
        EXPECT_EQ(v("DATA_VENCIMENTO").toDate(), v("DATA").toDate().addDays(c.dias));
        EXPECT_DOUBLE_EQ(v("DESCONTO_FINANCEIRO").toDouble(), c.desconto);
    }
}

TEST_F(DocFactCabecalhoTest, ADollarInvoiceMovedBackTakesTheRateAndTheDueDateOfItsNewDate) {
    exec(QStringLiteral(
        "INSERT INTO CLIENTES (ID, NOME, MOEDA_ID, COND_PAG_ID) VALUES (5, 'Cliente dólar', 'USD', 31);"));
    // A line is needed before the customer is chosen: with a total of zero the conversion check
    // further down would prove nothing.
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false)) << shown();
    f->Tabelas->MemLinhas->post();
    m->setValue("ENTIDADE_ID", 5);
    EXPECT_EQ(v("ENTIDADE_ID").toInt(), 5) << shown();
    EXPECT_EQ(v("MOEDA_ID").toString(), QStringLiteral("USD"));
    // Today's document takes the latest rate on or before its date, the 1.5 from 5 days ago.
    EXPECT_DOUBLE_EQ(v("CAMBIO").toDouble(), 1.5);
    const double total = v("TOTAL").toDouble();
    // Guards the later comparison, which 0 against 0 / 2.0 would pass.
    ASSERT_GT(total, 0);
    // Ten days ago lies between the two rates, so the one of 30 days ago, 2.0, is the latest that
    // existed by then.
    const QDate data = QDate::currentDate().addDays(-10);
    m->setValue("DATA", data);
    EXPECT_DOUBLE_EQ(v("CAMBIO").toDouble(), 2.0) << shown();
    // The base total is the document's total divided by the rate, and must follow when only the
    // date changes. The tolerance is half a cent, for the rounding.
    EXPECT_NEAR(v("TOTAL_BASE").toDouble(), v("TOTAL").toDouble() / 2.0, 0.005);
    // Counted from the new date and not from today, so the document now falls due in 20 days.
    EXPECT_EQ(v("DATA_VENCIMENTO").toDate(), data.addDays(30));
}

TEST_F(DocFactCabecalhoTest, CarriageAddsToTheTotalAndTheHeaderWarehouseMovesEveryLine) {
    MemTable* l = f->Tabelas->MemLinhas;
    // A new document already has its first line, so a row is appended only for the second.
    for (int i = 0; i < 2; ++i) {
        if (i) l->append();
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
        l->post();
    }
    // Two lines at 10 plus 23%: 20 x 1.23 = 24.60.
    EXPECT_NEAR(f->Documento->TotaisDoc().TTotal, 24.60, 1e-9);
    // Carriage has a VAT rate of its own, so it is taxed too: (20 + 10) x 1.23 = 36.90.
    m->setValue("IVA_PORTES_ID", 1);
    m->setValue("PORTES", 10.0);
    EXPECT_NEAR(f->Documento->TotaisDoc().TTotal, 36.90, 1e-9);

    // The lines were entered under warehouse 1, the one set on the FT type. Changing the header
    // must reach lines already posted, not only those added later.
    m->setValue("ARMAZEM_ID", 2);
    for (l->first(); !l->eof(); l->next()) EXPECT_EQ(l->value("Armazem").toInt(), 2);
}

TEST_F(DocFactCabecalhoTest, TheOneOffCustomerNeedsTheTypesLeaveAndTakesTheEntitysPlace) {
    // A customer is chosen first, to show that the one-off customer takes over a document that
    // already has one.
    m->setValue("ENTIDADE_ID", 1);
    kvtest::onModal<TDocEntidadeForm>([](TDocEntidadeForm* w) {
        w->teNome->setText(QStringLiteral("João Ocasional"));
        w->teNIF->setText(QStringLiteral("999999990"));
        w->btnOk->click();
    });
    f->btnClienteGenerico->click();
    // A one-off customer has no record, so the ID is emptied and the name is kept on the document
    // itself. The label shows it without the leading space of a stored customer.
    EXPECT_TRUE(v("ENTIDADE_ID").isNull());
    EXPECT_EQ(v("ENTIDADE_NOME").toString(), QStringLiteral("João Ocasional"));
    EXPECT_EQ(f->lblEntidadeNome->text(), QStringLiteral("João Ocasional"));
    EXPECT_TRUE(f->meDadosEntidade->toPlainText().contains(QStringLiteral("NIF: 999999990")));

    // A type without that leave, or the suppliers' editor: nothing opens.
    for (auto [comando, tipo] : {std::pair{"DocumentosCli", "FS"}, {"DocumentosFor", "VFT"}}) {
        // FS is stored without DOC_ADV, and VFT belongs to the suppliers' editor; each reason is
        // enough by itself to refuse.
        abrir(comando, QString::fromLatin1(tipo));
        // Called directly, as the button may not be available, and with no dialog handler, since
        // no dialog is to open.
        f->ClienteGenerico();
        EXPECT_TRUE(v("ENTIDADE_NOME").isNull()) << comando;
    }
}

TEST_F(DocFactCabecalhoTest, NotesNeedAStoredDocumentAndTheRightsAndTheRateButtonItsRight) {
    f->pcMain->setCurrentWidget(f->tsAnotacoes);
    FibDataSet* notas = f->Tabelas->Notas;
    texts.clear();
    // A note is stored under the ID of its document, which a new document does not have in the
    // database yet. The insert is refused with a message and the dataset does not enter insert
    // state.
    f->NotasActions->run(ui::TDataSetActions::Insert);
    EXPECT_EQ(texts, QStringList{"Guarde o documento primeiro!!"});
    EXPECT_NE(notas->state(), DataSetState::Insert);

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoCab));
    // Has to hold before going on: the point is that notes can be added while the rest of the
    // stored document is locked.
    ASSERT_TRUE(f->DocumentoBloqueado());
    f->pcMain->setCurrentWidget(f->tsAnotacoes);
    ASSERT_TRUE(f->NotasActions->run(ui::TDataSetActions::Insert));
    notas->setValue("DESCRICAO", QStringLiteral("Entregar de manhã"));
    // Written at once, though the editor holds the document.
    ASSERT_TRUE(f->NotasActions->run(ui::TDataSetActions::Post));
    // Posting the note neither unlocked the document nor waited for it to be saved; the count
    // below is read from the database.
    EXPECT_TRUE(f->DocumentoBloqueado());
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_NOTAS WHERE PARENT_ID = 301")).toInt(), 1);
    texts.clear();
    // The fixture gives this answer to the next question. Refusing must leave the note in place.
    answer = kv::AnswerNo;
    f->NotasActions->run(ui::TDataSetActions::Delete);
    EXPECT_EQ(texts, QStringList{"Quer mesmo eliminar este registo?"});
    EXPECT_EQ(notas->recordCount(), 1);

    // An attachment's file is stored with it.
    const QString ficheiro = home.file(QStringLiteral("guia.txt"));
    {
        // The inner block closes the file before the attachment code reads it, so its content is
        // on disk by then.
        QFile ficha(ficheiro);
        ASSERT_TRUE(ficha.open(QIODevice::WriteOnly));
        ficha.write("guia de remessa");
    }
    // Stands in for the file dialog. The lambda holds ficheiro by reference, so the chooser is put
    // back further down, before that variable ends.
    dm->Anexos().setFileChooser([&](const QString&, const QString&) { return ficheiro; });
    f->pcMain->setCurrentWidget(f->tsAnexos);
    ASSERT_TRUE(f->AnexosActions->run(ui::TDataSetActions::Insert));
    // Sent by hand, as a click on the button in the FICHEIRO cell of the first row would send it.
    emit f->AnexosGrid->columnButtonClicked(QStringLiteral("FICHEIRO"), 0);
    ASSERT_TRUE(f->AnexosActions->run(ui::TDataSetActions::Post)) << shown();
    // "guia de remessa" has 15 characters, each one byte, so the length shows that the whole file
    // was stored and not only its name.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT OCTET_LENGTH(DADOS) FROM DOCUMENTOS_ANEXOS WHERE PARENT_ID = 301"))
            .toInt(),
        15);
    dm->Anexos().setFileChooser({});

    // Without the create right the insert says nothing and does nothing.
    grant(kUserId, 30410, QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1, IMPRIME = 1"));
    // The editor was open when the right was taken away, so the rights must be looked up when the
    // action runs. Unlike the unsaved document, this refusal is silent.
    texts.clear();
    EXPECT_FALSE(f->NotasActions->run(ui::TDataSetActions::Insert));
    EXPECT_TRUE(texts.isEmpty());

    for (bool direito : {false, true}) {
        exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET DOC_ALTERA_CAMBIO = %1 WHERE USER_ID = %2;")
                                     .arg(direito ? 1 : 0)
                                     .arg(kUserId));
        // The button follows DOC_ALTERA_CAMBIO of the user's record, and showing the header again
        // is what makes a change count.
        f->MostrarCabecalho();
        // isHidden() reads the button's own setting. isVisible() would also be false when a window
        // above it is not shown, as here.
        EXPECT_EQ(!f->MoedaDBLkCambioBtn->isHidden(), direito);
    }
}

// The company's names of the user fields on the header's boxes and the lines' columns; a
// name the company did not give keeps the field's.
TEST_F(DocFactCabecalhoTest, TheUserFieldsTakeTheCompanysNames) {
    exec(QStringLiteral("UPDATE TAB_GERAL SET D_USER1C = 'Contrato', D_USER2N = 'Área', D_USER3D = 'Vistoria', "
                        "A_USER1C = 'Lote do fornecedor', A_USER1N = 'Peso' WHERE FILIAL = '';"));
    // The editor is closed and opened again so that it picks up the names just stored.
    f->close();
    abrir("DocumentosCli", QStringLiteral("FT"));
    // The header's captions add a colon. USER2C was given no name, so its own field name is shown.
    const std::pair<const char*, const char*> cabecalho[] = {
        {"USER1C", "Contrato:"}, {"USER2N", "Área:"}, {"USER3D", "Vistoria:"}, {"USER2C", "USER2C:"}};
    for (const auto& [campo, legenda] : cabecalho) {
        SCOPED_TRACE(campo);
        QLabel* l = f->CamposUtilizador.value(QString::fromLatin1(campo));
        ASSERT_TRUE(l);
        EXPECT_EQ(l->text(), QString::fromUtf8(legenda));
    }
    EXPECT_EQ(f->LinhasGridView->columnCaption(QStringLiteral("USER1C")), QStringLiteral("Lote do fornecedor"));
    EXPECT_EQ(f->LinhasGridView->columnCaption(QStringLiteral("USER1N")), QStringLiteral("Peso"));
    // D_USER2N was set to "Área", but that names the header's box. The lines take theirs from the
    // A_ fields, where USER2N has none.
    EXPECT_EQ(f->LinhasGridView->columnCaption(QStringLiteral("USER2N")), QStringLiteral("USER2N"));
}

// "POS Pagamentos": a customer's document shows its payments in six columns (the register,
// its session, the payment form and its name, the value, the terminal); a supplier's
// document has no such page.
TEST_F(DocFactCabecalhoTest, PosPaymentsShowTheirSixColumnsToCustomersOnly) {
    exec(QStringLiteral("INSERT INTO POS_CAIXAS (ID, PK, DESIGNACAO) VALUES (1, 'CX1', 'Caixa 1');\n"
                        "INSERT INTO POS_TERMINAIS (ID, PK, DESIGNACAO, CAIXA_PK) VALUES (1, 'T1', 'Balcão', "
                        "'CX1');\n"
                        "UPDATE DOCUMENTOS SET CAIXA_PK = 'CX1', CAIXA_SESSAO = 4 WHERE ID = 301;\n"
                        "INSERT INTO DOCUMENTOS_PAGAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, PRESTACAO, FORMA_PAG_ID, "
                        "VALOR) VALUES ('FT', 'A', %1, 1, 1, 31, 50);")
             .arg(kAnoCab));
    // The payment row is tied to the document by type, series, year and number, not by its ID.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoCab)) << shown();
    // The page is looked up by its widget, so its place among the tabs may change without touching
    // the test.
    const int pagina = f->pcMain_Header->indexOf(f->tsPagamentos);
    EXPECT_TRUE(f->pcMain_Header->isTabVisible(pagina));
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    // The page is brought to the front before the payments are read and their dataset is checked
    // to be open.
    f->pcMain_Header->setCurrentIndex(pagina);
    FibDataSet* p = f->Tabelas->Pagamentos;
    ASSERT_TRUE(p->active());
    // Caption and value are joined for each visible column in the order shown, so one comparison
    // covers the choice of columns, their order, their titles and where the values come from:
    // register and session from the document, the names from their own tables.
    QStringList visiveis;
    for (const QString& c : f->PagamentosGrid->columnsInViewOrder())
        if (f->PagamentosGrid->isColumnVisible(c)) visiveis << f->PagamentosGrid->columnCaption(c) + '=' +
                                                                  p->value(c).toString();
    EXPECT_EQ(visiveis, QStringList({"CAIXA=CX1", "SESSÃO=4", "PAGAMENTO=31", "DESIGNAÇÃO=Numerário",
                                     "TOTAL=50", "TERMINAL=Balcão"}));

    abrir("DocumentosFor", QStringLiteral("VFT"));
    EXPECT_FALSE(f->pcMain_Header->isTabVisible(f->pcMain_Header->indexOf(f->tsPagamentos)));
}

// "Ligação a outros Documentos" is a sub-menu of "&Acções", before the line imports; not
// a button of its own.
TEST_F(DocFactCabecalhoTest, TheLinksToOtherDocumentsAreInTheActionsMenu) {
    // Separators are left out so that "next entry" means the next one with text, whatever lines
    // divide the menu.
    QStringList accoes;
    for (QAction* a : f->AccoesMenu->actions())
        if (!a->isSeparator()) accoes << a->text();
    const int ligacao = accoes.indexOf(QString::fromUtf8("Ligação a outros Documentos"));
    // Fatal, because an index of -1 would make the next check look at entry 0. On failure the
    // whole menu is printed.
    ASSERT_GE(ligacao, 0) << accoes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(accoes.value(ligacao + 1), QStringLiteral("Importar Linhas de Ficheiro"));
    // The text alone could belong to a plain entry; this proves that it opens the sub-menu.
    EXPECT_TRUE(f->AccoesMenu->actions().contains(f->LigarDocMenu->menuAction()));
    // Ribbon captions may be broken over lines, so line breaks and spaces are removed from both
    // sides before comparing.
    for (QToolButton* b : f->DiversosBar->buttons())
        EXPECT_NE(b->text().remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
                  QString::fromUtf8("Ligaçãoaoutros Documentos").remove(QLatin1Char(' ')));
    EXPECT_TRUE(f->LigarDocMenu->isEnabled());
}

// "Rúbrica:" is the heading tree: a child node chosen is the code, "X" empties it, and a
// closed document's is shown but not changed.
TEST_F(DocFactCabecalhoTest, TheRubricIsATreeWhoseChildNodeIsTheCodeAndItsXEmptiesIt) {
    // The box and its clear button are reached by object name, so these names must stay as they
    // are.
    auto* rubrica = f->findChild<TTreePopupField*>(QStringLiteral("RubricaField"));
    ASSERT_TRUE(rubrica);
    QTreeWidget* arvore = rubrica->Tree();
    // '01.01' hangs under '01', which leaves one heading at the top with one child. The heading is
    // set in bold to stand out from the codes below it.
    ASSERT_EQ(arvore->topLevelItemCount(), 1);
    ASSERT_EQ(arvore->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(arvore->topLevelItem(0)->font(0).bold());
    // The choice counts when the popup closes, so the node is made current between the two calls.
    rubrica->Popup();
    arvore->setCurrentItem(arvore->topLevelItem(0)->child(0));
    rubrica->ClosePopup();
    EXPECT_EQ(v("RUBRICA_ID").toString(), QStringLiteral("01.01"));
    // The box shows TEXTO_COMPLETO, the whole path, while the field receives the code '01.01'.
    EXPECT_EQ(rubrica->Box()->text(), QString::fromUtf8("Estrutura - Betão"));
    f->findChild<QToolButton*>(QStringLiteral("btnLimparRubrica"))->click();
    EXPECT_TRUE(v("RUBRICA_ID").isNull());
    EXPECT_TRUE(rubrica->Box()->text().isEmpty());

    // Shown with the stored document.
    exec(QStringLiteral("UPDATE DOCUMENTOS SET RUBRICA_ID = '01' WHERE ID = 301;"));
    // The code was written straight to the database, so the box can only show it by following the
    // document that was loaded.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoCab)) << shown();
    EXPECT_EQ(rubrica->Box()->text(), QStringLiteral("Estrutura"));
}

// The type box reads the types again when it drops down; the type shown stays chosen.
TEST_F(DocFactCabecalhoTest, TheTypeBoxOffersATypeAddedSinceTheEditorOpened) {
    QComboBox* tipos = f->TipoDocComboBox;
    // findData gives -1 for a code that is not there. FN is added afterwards, with the editor
    // already open.
    EXPECT_LT(tipos->findData(QStringLiteral("FN")), 0);
    exec(QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, "
        "DOC_EMISSAO, TIPO_STK, ARMAZEM_ID) VALUES ('FN', 'Factura nova', 0, 0, 1, 1, -1, 1);"));
    // Dropping the list down is what reads the types again; closing it without a choice must
    // change nothing else.
    tipos->showPopup();
    tipos->hidePopup();
    EXPECT_GE(tipos->findData(QStringLiteral("FN")), 0);
    // Filling the box again could move it to its first entry. The chosen type has to survive in
    // the box and in the types' dataset, and the new document must still be open for entry.
    EXPECT_EQ(tipos->currentData().toString(), QStringLiteral("FT"));
    EXPECT_EQ(f->Tabelas->TiposDoc->value("CODIGO").toString().trimmed(), QStringLiteral("FT"));
    EXPECT_TRUE(f->EmInsercao());
}

// Like the other pictures, made only on request. It uses the real main window, so the editor
// appears inside the application's frame.
TEST_F(DocFactCabecalhoTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    // The window is given a fixed size and shown before the editor opens, so the pictures have the
    // same layout each time.
    main->resize(1366, 768);
    main->show();
    abrir("DocumentosCli", QStringLiteral("FT"));
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false)) << shown();
    f->Tabelas->MemLinhas->post();
    m->setValue("ENTIDADE_ID", 1);
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    for (const char* pagina : {"Geral", "Financeiro"}) {
        // The header pages are found by caption; a page not found would leave the previous one in
        // front.
        for (int i = 0; i < f->pcMain_Header->count(); ++i)
            if (f->pcMain_Header->tabText(i) == QLatin1String(pagina)) f->pcMain_Header->setCurrentIndex(i);
        // Lets the pending layout and paint events run, or the picture could still show the page
        // before.
        QCoreApplication::processEvents();
        // The page name in small letters ends the file name, as in cabecalho-geral.png.
        EXPECT_TRUE(main->grab().save(
            out + QStringLiteral("/cabecalho-%1.png").arg(QLatin1String(pagina).toString().toLower())));
    }
}

} // namespace
