// Saving, closing, posting and output in the invoicing editors offscreen, on the ready
// set of document types of a new company: F7 and F8, the checks before a save, the
// manual number, a certified invoice whose predecessor is open, a stock posting that
// fails, and print, PDF, e-mail and preview through the report service.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/Numbers.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/EmailComposer.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "invoicing/windows/NumericEditForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RibbonBar.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace kv;

namespace {

// Fills documents through the editors' own entry points and then compares three things: the
// messages shown, the rows in the company database and the state of the form's buttons and data
// sets. Output never reaches a printer or mail program: the fixture replaces the report handlers
// and the e-mail composer with recorders that also note how many account rows existed at that
// moment, which reveals whether posting came before or after. Most tests change a flag of the type
// by SQL first, then switch to FS and back to FT so that the editor reads it again. The recorders
// point into the fixture, so they must be taken out before it ends.
const int kAno = QDate::currentDate().year();

// Three articles with stock in the ready set's warehouse, a customer without e-mail, a
// blocked customer and a supplier.
const char* const kDados =
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, CC_BLOQUEADA) VALUES (12, 'C12', 'Bloqueado', 1);\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Areia');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A2', 'Brita');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A3', 'Cimento');\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A1', 10, 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A2', 20, 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A3', 30, 1);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A1', 'A1', 1, 0, 0, 0, 50);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A2', 'A2', 1, 0, 0, 0, 50);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A3', 'A3', 1, 0, 0, 0, 50);\n";

// What the report service was asked, with the current-account rows at that moment.
struct Pedido {
    // Which handler was called: "imprimir", "pdf" or "ver".
    QString accao;
    TDocKey chave;
    QString formulario;
    // The number of copies as the service received it; the preview recorder stores 0 because it
    // ignores the count.
    int copias = 0;
    // Meaningful for the preview alone; the other two recorders store false.
    bool semSaida = false;
    // Compared with the count after the operation, this tells the order of output and posting: 0
    // here and 1 afterwards means printed first, then posted.
    int linhasCC = 0;
};

// Fixture with the recorders and helpers shared by the tests below. It is what the installed
// lambdas capture, so its TearDown undoes each installation before the members go away.
struct DocFactGravarTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    // The handlers that were in place before SetUp, kept to be put back in TearDown.
    DocPrintService::Handlers antes;
    QList<Pedido> pedidos;
    QList<TEmailRequest> emails;
    QString pdfGerado; // what the PDF handler answers ("" none)

    void SetUp() override {
        // Registered once for the process although SetUp runs for each test.
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // The test key signs what the editor closes.
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The procedure creates the document types first and the articles and entities follow in
        // the same script. If the company cannot be opened, SetUp ends here.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + QString::fromUtf8(kDados),
            QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // Both editors are used here, customers' and suppliers', so the user needs the rights of
        // each.
        for (int acesso : {30410, 30420}) grant(kUserId, acesso, kAllRights);
        texts.clear();
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        // By default the PDF handler answers with this path. No file is written; tests that want a
        // failed PDF clear the string.
        pdfGerado = home.file(QStringLiteral("documento.pdf"));
        antes = DocPrintService::Install(
            {[this](const TDocKey& k, const QString& f, int c, int, bool) {
                 // The account rows are counted inside the handler, while the editor is still in
                 // the middle of its output, and not when the test looks at the request.
                 pedidos << Pedido{QStringLiteral("imprimir"), k, f, c, false, linhasCC()};
                 return true;
             },
             [this](const TDocKey& k, const QString& f, int c, int, bool) {
                 pedidos << Pedido{QStringLiteral("pdf"), k, f, c, false, linhasCC()};
                 return pdfGerado;
             },
             [this](const TDocKey& k, const QString& f, int, int, bool semSaida) {
                 pedidos << Pedido{QStringLiteral("ver"), k, f, 0, semSaida, linhasCC()};
                 return true;
             },
             {},
             [](int tipo) { return tipo == 11; }});
        // Returning true tells the editor that the message was accepted; the request is only
        // recorded.
        SetEmailComposer([this](const TEmailRequest& r) {
            emails << r;
            return true;
        });
    }
    void TearDown() override {
        // Waits for dialogs that never appeared are dropped first, since their callbacks refer to
        // locals of a finished test.
        kvtest::cancelModalWaits();
        // The composer and the handlers capture this fixture, so they are replaced before it is
        // destroyed.
        SetEmailComposer({});
        DocPrintService::Install(antes);
        main.reset();
        CompanyUserFixture::TearDown();
    }

    // Counts the rows of all customers, so tests that compare it with a fixed number rely on
    // starting from an empty account.
    int linhasCC() { return workValue(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI")).toInt(); }
    int contar(const QString& sql) { return workValue(sql).toInt(); }

    // Opens the editor through its command and then sets the type with series A explicitly. Any
    // command other than DocumentosCli returns the suppliers' editor, so only those two fit here.
    TDocFactForm* editor(const char* comando, const QString& tipo) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        EXPECT_TRUE(c && main->RunCommand(*c, tipo));
        TDocFactForm* f = QString::fromLatin1(comando) == QLatin1String("DocumentosCli")
                              ? static_cast<TDocFactForm*>(EnsureDocFactCliForm())
                              : static_cast<TDocFactForm*>(EnsureDocFactForForm());
        f->SetTipoDoc(tipo, QStringLiteral("A"));
        return f;
    }
    TDocFactForm* factura() { return editor("DocumentosCli", QStringLiteral("FT")); }

    // Lines of these articles, one each, and the entity.
    static void preencher(TDocFactForm* f, const QVariant& entidade, const QStringList& artigos) {
        // Works on whatever document the editor shows, adding to its lines. With an empty article
        // list only the entity is set, which tests use to change it on lines already there.
        MemTable* l = f->Tabelas->MemLinhas;
        for (const QString& a : artigos) {
            // A new document may already offer a blank line. A further one is appended only when
            // the current line has an article, so no empty line is left in between.
            if (l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty()) l->append();
            // A failure here returns from this helper only, which is why callers that depend on
            // the lines wrap it in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(f->ProdutoChanged(a, false)) << a.toStdString();
            // A purchase of an article never bought has no price yet.
            if (l->value(QStringLiteral("Preco")).toDouble() == 0) l->setValue(QStringLiteral("Preco"), 10);
            l->post();
        }
        // As the user would do it, the entity goes both into the record and to the engine; an
        // empty QVariant leaves the document without one.
        f->Tabelas->Master->setValue("ENTIDADE_ID", entidade);
        f->Documento->SetEntidade(entidade);
    }
    static QString estado(TDocFactForm* f) { return f->lblEstado->text(); }
    // Returns the first validation message, or an empty string when there was none. It pairs kinds
    // and texts by position, so a test that clears one must clear the other before calling it
    // again.
    QString validacao() const {
        for (int i = 0; i < kinds.size(); ++i)
            if (kinds[i] == MessageKind::Validation) return texts[i];
        return {};
    }
};

// Closes two invoices. The first follows the default and leaves a new document; the second has
// DOC_FNA = 1 and stays on the closed one, which shows which buttons a closed document offers.
TEST_F(DocFactGravarTest, F8ClosesNumbersSignsAndPostsThenANewDocumentOrTheClosedOneWithDocFna) {
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(
        preencher(f, 11, {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    const QString ft =
        QStringLiteral("FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND SERIE = 'A' AND ANO = %1 AND NUMERO = 1")
            .arg(kAno);
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO ") + ft), 1);
    // The stored signature text shows that the document was signed and not merely marked as
    // closed.
    EXPECT_FALSE(workValue(QStringLiteral("SELECT HASH_TEXT ") + ft).toString().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT'")), 3);
    EXPECT_EQ(linhasCC(), 1);
    // Three articles of 50 make 150, and one of each was sold, which leaves 147.
    EXPECT_EQ(contar(QStringLiteral("SELECT SUM(STOCK) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 1")), 147);
    // The view of documents waiting to be posted must be empty, agreeing with what the editor
    // reports about its own last postings.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")), 0);
    EXPECT_TRUE(f->UltimosLancamentos().Completo());
    // A new document on screen.
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));
    EXPECT_EQ(f->Tabelas->Master->state(), DataSetState::Insert);
    EXPECT_TRUE(f->SaveButton->isEnabled());
    EXPECT_FALSE(f->PreviewButton->isEnabled());

    // Staying on the closed document: read-only, its account posted.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'FT';"));
    // Going to FS and back makes the editor read the type again, so that it sees the flag changed
    // by SQL.
    f->SetTipoDoc(QStringLiteral("FS"), QStringLiteral("A"));
    f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_EQ(f->Tabelas->Master->value("NUMERO").toInt(), 2);
    EXPECT_FALSE(f->Tabelas->Master->isEditing());
    EXPECT_FALSE(f->SaveButton->isEnabled());
    EXPECT_FALSE(f->CloseButton->isEnabled());
    // The account posting is done, so its button is off. The stock button stays on even after a
    // good posting; pressing it again is answered with a message and posts nothing.
    EXPECT_FALSE(f->btnSaveToCC->isEnabled());
    EXPECT_TRUE(f->btnSaveToStocks->isEnabled());
    EXPECT_TRUE(f->PreviewButton->isEnabled());
    EXPECT_TRUE(f->LinhasGridView->readOnly());
    // The notes and attachments of a stored document.
    EXPECT_TRUE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnotacoes)));
}

// Lines imported from a file and one typed after them, closed with F8: each line is
// stored with its amount and the signed total is theirs, whether the type calculates at
// every line or only when saving.
TEST_F(DocFactGravarTest, ImportedLinesAreSignedWithTheirAmounts) {
    // The imported lines bring their own prices, so the user is given the right over prices.
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET DOC_PAP = 1 WHERE USER_ID = %1;").arg(kUserId));
    const QString ficheiro = home.file(QStringLiteral("linhas.txt"));
    // The columns are article, quantity and price: 2 x 10.50 = 21 and 3 x 7.25 = 21.75. With the
    // A3 added by hand at 30, the total before VAT is 72.75.
    kvtest::writeFile(ficheiro, "A1,2,10.50\nA2,3,7.25\n");
    // Runs once with DOC_ROS = 0 and once with 1. The amounts expected are the same, and the
    // second pass gets invoice number 2, hence ros + 1 below.
    for (const int ros : {0, 1}) {
        SCOPED_TRACE(ros);
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ROS = %1 WHERE CODIGO = 'FT';").arg(ros));
        TDocFactForm* f = factura();
        f->SetTipoDoc(QStringLiteral("FS"), QStringLiteral("A"));
        f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
        f->NovoDocumento();
        texts.clear();
        // The file is imported into the new document before the typed line, so the later A3 must
        // be appended and not replace an imported one.
        f->ImportarLinhasDe(ficheiro);
        EXPECT_TRUE(texts.isEmpty()) << shown();
        ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A3")}));
        f->FecharDocumento();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        const QString ft =
            QStringLiteral("FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND SERIE = 'A' AND ANO = %1 AND "
                           "NUMERO = %2")
                .arg(kAno)
                .arg(ros + 1);
        EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO ") + ft), 1);
        EXPECT_DOUBLE_EQ(workValue(QStringLiteral("SELECT T_ILIQUIDO ") + ft).toDouble(), 72.75);
        const double iva = workValue(QStringLiteral("SELECT T_IVA ") + ft).toDouble();
        // The tax is read from the document and only required to be positive; the total is then
        // checked against it, so the test does not fix a rate.
        EXPECT_GT(iva, 0);
        EXPECT_DOUBLE_EQ(workValue(QStringLiteral("SELECT TOTAL ") + ft).toDouble(),
                         kv::RoundToDecimals(2, 72.75 + iva));
        QStringList linhas;
        // Read in the order of LINHA, which also proves that the lines were stored in the order in
        // which they entered the document.
        FibDataSet* q =
            select(QStringLiteral("SELECT CODIGO, TOTAL FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT' AND "
                                  "SERIE = 'A' AND ANO = %1 AND NUMERO = %2 ORDER BY LINHA")
                       .arg(kAno)
                       .arg(ros + 1));
        q->open();
        for (q->first(); !q->eof(); q->next())
            linhas << q->value("CODIGO").toString().trimmed() + QLatin1Char(' ') +
                          QString::number(q->value("TOTAL").toDouble());
        // QString::number drops trailing zeros, so 21.00 reads as 21 and 30.00 as 30.
        EXPECT_EQ(linhas, QStringList({"A1 21", "A2 21.75", "A3 30"}));
    }
}

// A quantity that makes the total more than the postings can round is refused at F8,
// before the document is numbered or signed.
TEST_F(DocFactGravarTest, ATotalThePostingsCouldNotRoundIsNeitherNumberedNorSigned) {
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    MemTable* l = f->Tabelas->MemLinhas;
    // The posted line is opened again to change the quantity; posting it makes the document
    // recalculate before it is closed.
    l->edit();
    l->setValue("Qtd", 1e10); // 1e11 at 10.00
    l->post();
    texts.clear();
    kinds.clear();
    f->FecharDocumento();
    EXPECT_TRUE(
        validacao().contains(QString::fromUtf8("- O total do documento excede o valor máximo permitido")))
        << shown();
    // The table is still empty, so the refusal came before any number was used or row stored.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), 0);
    EXPECT_EQ(linhasCC(), 0);
    // A quantity no field takes is refused where it is typed.
    l->edit();
    // The field raises the error itself, so such a value does not reach the document's totals;
    // cancel then ends the edit and keeps the posted line.
    EXPECT_THROW(l->setValue("Qtd", QStringLiteral("99999999999999999999")), DataSetError);
    l->cancel();
}

// Takes one purchase through four attempts: F7 with neither supplier nor number, F8 refused for
// both, F8 refused for a number already in the supplier's account, and F8 accepted. Each refusal
// must leave the document open and editable.
TEST_F(DocFactGravarTest, ASupplierPurchaseIsStoredOpenWithoutItsNumbersButClosedOnlyWithThem) {
    TDocFactForm* f = editor("DocumentosFor", QStringLiteral("VFA"));
    // The empty entity is deliberate: saving an open document must accept it and closing must not.
    ASSERT_NO_FATAL_FAILURE(preencher(f, QVariant(), {QStringLiteral("A1")}));
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'VFA'")), 0);
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    ASSERT_TRUE(f->Tabelas->Master->isEditing());
    // Its notes and attachments now exist.
    EXPECT_TRUE(f->pcMain->isTabVisible(f->pcMain->indexOf(f->tsAnexos)));

    f->FecharDocumento();
    // value(0) gives an empty string if no box was shown, so the assertion fails with the list of
    // messages instead of reading outside it.
    ASSERT_EQ(titles.value(0), QStringLiteral("Irregularidades no Documento")) << shown();
    const QString v = validacao();
    EXPECT_TRUE(v.startsWith(QStringLiteral("Existem as seguintes irregularidades:"))) << v.toStdString();
    EXPECT_TRUE(v.contains(
        QString::fromUtf8("- É necessário indicar o número de documento de origem do fornecedor!")));
    EXPECT_TRUE(v.contains(QString::fromUtf8("- É necessário indicar uma entidade!")));
    EXPECT_TRUE(
        v.endsWith(QString::fromUtf8("Não pode fechar o documento sem corrigir os pontos indicados.")));
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'VFA'")), 0);
    EXPECT_TRUE(f->Tabelas->Master->isEditing());

    // The supplier's number already in his account.
    exec(QStringLiteral(
             "INSERT INTO CONTAS_CORRENTES_FOR (DATA, ANO, TIPO_DOC, DOCUMENTO, ENTIDADE_ID, TOTAL) "
             "VALUES (CURRENT_DATE, %1, 'VFA', 'F-77', 13, 10);")
             .arg(kAno));
    texts.clear();
    kinds.clear();
    // No articles are passed, so the line entered above stays and only the supplier changes.
    preencher(f, 13, {});
    // Written in lower case while the account holds F-77: the comparison must still find it.
    f->Tabelas->Master->setValue("NUMERO_ORIGEM", QStringLiteral("f-77"));
    f->Tabelas->Master->setValue("DATA_ORIGEM", QDate::currentDate());
    f->FecharDocumento();
    // Each irregularity starts on its own line with a dash, so one match means that the supplier
    // and the number are no longer reported as missing and only the repeated number is.
    EXPECT_EQ(validacao().count(QStringLiteral("\n- ")), 1) << shown();
    EXPECT_TRUE(validacao().contains(
        QString::fromUtf8("- O numero do documento do fornecedor já está lançado em conta corrente!")));

    texts.clear();
    kinds.clear();
    f->Tabelas->Master->setValue("NUMERO_ORIGEM", QStringLiteral("f-78"));
    f->FecharDocumento();
    EXPECT_TRUE(validacao().isEmpty()) << shown();
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'VFA'")), 1);
    // Typed as f-78 and stored in capitals.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT NUMERO_ORIGEM FROM DOCUMENTOS WHERE TIPO_DOC = 'VFA'")).toString(),
        QStringLiteral("F-78"));
}

// Calls the validation directly for each row, to compare the exact list of failures, and at the
// end saves through the editor to see that the same text reaches the user.
TEST_F(DocFactGravarTest, TheChecksBeforeASave) {
    TDocFactForm* f = factura();
    FibDataSet* m = f->Tabelas->Master;
    const QDate hoje = QDate::currentDate();
    const QString zero = QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    const QString futura =
        QString::fromUtf8("- A data do documento não pode ser superior à data do sistema!");
    const QString bloqueado = QString::fromUtf8("- O cliente indicado tem a conta corrente bloqueada!");
    const QString anterior = QString::fromUtf8("- A data do documento não pode ser inferior a: ") +
                             QLocale().toString(hoje, QLocale::ShortFormat);
    // Each row says whether it is a closing (F8) or a plain save (F7), what the document contains
    // and what is expected. The row that inserts a document must stay last: the document remains
    // in the table and would bring its date limit into the rows after it.
    const struct {
        const char* caso;
        bool fechar;
        QVariant entidade;
        bool linha;
        QDate data;
        const char* script; // before the check
        QString esperado;   // "" nothing
    } casos[] = {
        {"zero total, closing", true, 11, false, hoje, "", zero},
        {"zero total with DOC_ATZ", true, 11, false, hoje,
         "UPDATE TAB_TIPODOC SET DOC_ATZ = 1 WHERE CODIGO = 'FT';", ""},
        {"four days ahead, F7", false, 11, true, hoje.addDays(4), "", futura},
        {"four days ahead, F8", true, 11, true, hoje.addDays(4), "", futura},
        {"three days ahead", true, 11, true, hoje.addDays(3), "", ""},
        {"blocked customer", true, 12, true, hoje, "", bloqueado},
        {"blocked customer, type ignores", true, 12, true, hoje,
         "UPDATE TAB_TIPODOC SET IGNORA_BLOQUEIO_CC = 1 WHERE CODIGO = 'FT';", ""},
        {"before the series' last", false, 11, true, hoje.addDays(-1),
         "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
         "VALUES ('FT', 'A', EXTRACT(YEAR FROM CURRENT_DATE), 1, CURRENT_DATE, 0, 0, 11);",
         anterior},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The script runs before the type is read again, because the flags it changes count only
        // after that.
        if (*c.script) exec(QString::fromUtf8(c.script));
        // The type read again, a new document.
        f->SetTipoDoc(QStringLiteral("FS"), QStringLiteral("A"));
        f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
        f->NovoDocumento();
        if (c.linha)
            ASSERT_NO_FATAL_FAILURE(preencher(f, c.entidade, {QStringLiteral("A1")}));
        else
            ASSERT_NO_FATAL_FAILURE(preencher(f, c.entidade, {}));
        {
            // As stored by another path: the date box itself refuses such dates.
            const QSignalBlocker semCaixa(f->deData);
            // Written straight into the record, four days ahead can reach the validation, which
            // must refuse it by itself.
            m->setValue("DATA", c.data);
        }
        // Returns the messages and shows nothing. The current date is passed in, so the check and
        // the expected texts use the same day.
        const QStringList falhas = ValidarDocumento(*f->Documento, {c.fechar, true, hoje});
        if (c.esperado.isEmpty())
            EXPECT_TRUE(falhas.isEmpty()) << falhas.join('|').toStdString();
        else
            EXPECT_EQ(falhas, QStringList{c.esperado});
        // Both flags go back to 0 so that a row which relaxes a rule does not relax it for the
        // next.
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ATZ = 0, IGNORA_BLOQUEIO_CC = 0;"));
    }
    // Shown together, nothing stored.
    texts.clear();
    kinds.clear();
    // The editor still holds the last row's document, dated yesterday, after a stored one of
    // today. The save must therefore be refused with the same message.
    f->GuardarDocumento();
    EXPECT_TRUE(validacao().contains(anterior)) << shown();
    // The one document is the one the last row's script inserted; the refused save added none.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), 1);
}

// A sales document charges the customer: closing one below zero, or with a line below
// zero or an amount discount above its line, is refused whatever the type's code (a
// return is a credit note); a credit note stays as it is. Nothing is numbered or signed.
TEST_F(DocFactGravarTest, ADebitDocumentBelowZeroIsRefusedAndACreditNoteCloses) {
    // The expected texts are written out whole because the lists are compared exactly, including
    // the order: line messages come before the one about the total.
    const QString total = QString::fromUtf8(
        "- O total do documento é negativo: para devolver ou anular valores emita uma nota de crédito!");
    const auto negativa = [](int linha) {
        return QString::fromUtf8(
                   "- A linha %1 tem valor negativo: uma devolução faz-se com uma nota de crédito!")
            .arg(linha);
    };
    const auto desconto = [](int linha) {
        return QString::fromUtf8(
                   "- A linha %1 tem um desconto em valor (Desc. € 3) superior ao valor da linha!")
            .arg(linha);
    };
    // Unit prices are 10 for A1 and 30 for A3. Quantity -1 alone gives -10, so line and total are
    // both reported; beside an A3 the total is 20 and only the line is. A discount of 13 on 10.00
    // goes below zero, while one of 10 brings the line to exactly zero and is accepted.
    const struct {
        const char *caso, *tipo;
        QStringList artigos;
        double qtd, desc3; // of the first line
        QStringList esperado;
    } casos[] = {
        {"FT of quantity -1", "FT", {"A1"}, -1, 0, {negativa(1), total}},
        {"FT with Desc. 13 on 10.00", "FT", {"A1"}, 1, 13, {desconto(1), total}},
        {"FT of -1 beside a larger line", "FT", {"A1", "A3"}, -1, 0, {negativa(1)}},
        {"FS of quantity -1", "FS", {"A1"}, -1, 0, {negativa(1), total}},
        {"GR of quantity -1", "GR", {"A1"}, -1, 0, {negativa(1), total}},
        {"FT with Desc. 10 on 10.00", "FT", {"A1", "A3"}, 1, 10, {}},
        {"NC of quantity 1", "NC", {"A1"}, 1, 0, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TDocFactForm* f = editor("DocumentosCli", QString::fromLatin1(c.tipo));
        f->NovoDocumento();
        ASSERT_NO_FATAL_FAILURE(preencher(f, 11, c.artigos));
        MemTable* l = f->Tabelas->MemLinhas;
        ASSERT_TRUE(l->locate(QStringLiteral("Linha"), 1));
        l->edit();
        l->setValue("Qtd", c.qtd);
        l->setValue("Desconto_3", c.desc3);
        l->post();
        // The editor's validation and the engine's own check must give the same list, so that a
        // document cannot pass one way and fail the other.
        EXPECT_EQ(ValidarDocumento(*f->Documento, {true, true, QDate::currentDate()}), c.esperado);
        EXPECT_EQ(f->Documento->IrregularidadesDebito(), c.esperado);
    }

    // F8 on a negative invoice shows why and stores nothing; the engine's own closing
    // refuses it too.
    TDocFactForm* f = factura();
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    MemTable* l = f->Tabelas->MemLinhas;
    l->edit();
    l->setValue("Qtd", -1.0);
    l->post();
    texts.clear();
    kinds.clear();
    f->FecharDocumento();
    EXPECT_TRUE(validacao().contains(total)) << shown();
    texts.clear();
    // Skips the editor's checks and asks the engine to close directly. It must return false and
    // show both reasons in one message, separated by a line break.
    EXPECT_FALSE(f->Documento->SaveDocumento(true, false, false, true));
    EXPECT_EQ(texts, QStringList{negativa(1) + QLatin1Char('\n') + total});
    // None of the documents in the table of cases was saved and both closings were refused, so
    // nothing may be stored by now.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), 0);
    EXPECT_EQ(linhasCC(), 0);

    // A credit note of 12.30 closes, is signed and credits the customer.
    f = editor("DocumentosCli", QStringLiteral("NC"));
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    texts.clear();
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'NC'")), 1);
    EXPECT_FALSE(workValue(QStringLiteral("SELECT HASH_TEXT FROM DOCUMENTOS WHERE TIPO_DOC = 'NC'"))
                     .toString()
                     .isEmpty());
    // The refused invoices left the account empty, so this single row belongs to the credit note.
    EXPECT_EQ(linhasCC(), 1);
}

// An aggregate's quantity changed in the editor: its components follow whole, so the
// invoice closes at the components' new amounts and moves their new quantities.
TEST_F(DocFactGravarTest, AnAggregatesNewQuantityReachesItsComponentsTotalsAndStock) {
    // Kit K is made of 2 X at 1.25 and 1 Y at 7.30, and does not move stock itself. X and Y start
    // with 50 each, which lets the stock figures below show how many kits were moved.
    exec(QStringLiteral(
        "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_COMPOSTO, MOVIMENTA_STOCK) VALUES ('K', 'Kit', 2, 0);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('X', 'Tijolo');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('Y', 'Cimento');\n"
        "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
        "TIPO_PRECO, PRECO) VALUES ('K', 1, 'X', 'Tijolo', 2, 'UN', 1, -3, 1.25);\n"
        "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
        "TIPO_PRECO, PRECO) VALUES ('K', 2, 'Y', 'Cimento', 1, 'UN', 1, -3, 7.30);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) "
        "VALUES ('X', 'X', 1, 0, 0, 0, 50);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) "
        "VALUES ('Y', 'Y', 1, 0, 0, 0, 50);\n"));
    TDocFactForm* f = factura();
    MemTable* l = f->Tabelas->MemLinhas;
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("K"), false));
    // The kit enters as its own line followed by its two components, and the current line is again
    // the kit's.
    ASSERT_EQ(l->recordCount(), 3);
    ASSERT_EQ(l->value("Codigo").toString(), QStringLiteral("K"));
    // Its line posted as it came: (2 x 1.25 + 7.30) at 23 %.
    l->edit();
    // Posting without a change must not alter the amounts: 9.80 plus 23 % is 12.054, rounded to
    // 12.05.
    l->post();
    EXPECT_DOUBLE_EQ(f->Documento->TotaisDoc().TTotal, 12.05);
    l->edit();
    l->setValue("Qtd", 2.0);
    l->post();
    // Two kits come to 19.60, and with 23 % to 24.108, rounded to 24.11. Doubling the rounded
    // 12.05 would give 24.10, so this shows that the total is calculated again from the
    // components.
    EXPECT_DOUBLE_EQ(f->Documento->TotaisDoc().TTotal, 24.11);
    EXPECT_EQ(f->lblTotal->text(), QStringLiteral("24,11"));
    f->Tabelas->Master->setValue("ENTIDADE_ID", 11);
    f->Documento->SetEntidade(11);
    f->FecharDocumento();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_DOUBLE_EQ(
        workValue(QStringLiteral("SELECT TOTAL FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toDouble(), 24.11);
    // Two kits take 2 x 2 = 4 of X, so 46 remain of 50; Y loses 2 and keeps 48.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'X' AND ARMAZEM_ID = 1")), 46);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'Y' AND ARMAZEM_ID = 1")), 48);
}

// Covers the two ways in which a typed number can be taken: already stored before the save, and
// stored by someone else during it. In both cases the dialog must return, and the document is
// saved under the first free number given.
TEST_F(DocFactGravarTest, AManualNumberAlreadyUsedIsAskedAgainAndCancelStoresNothing) {
    // The trigger fires on this user's insert of number 7 and stores another 7 in an autonomous
    // transaction, which is committed on its own, so the outer insert collides. The inner row has
    // entity 11 and not 13, so it does not meet the trigger's condition again.
    exec(
        QStringLiteral(
            "UPDATE TAB_TIPODOC SET NUMERADOR_MANUAL = 1 WHERE CODIGO = 'VFA';\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
            "VALUES ('VFA', 'A', %1, 5, CURRENT_DATE, 0, 1, 13);\n"
            // Another user takes number 7 while this one's save runs.
            "SET TERM ^ ;\n"
            "CREATE TRIGGER T_OUTRO_UTILIZADOR FOR DOCUMENTOS BEFORE INSERT AS BEGIN\n"
            "  IF (NEW.TIPO_DOC = 'VFA' AND NEW.NUMERO = 7 AND NEW.ENTIDADE_ID = 13) THEN\n"
            "    IN AUTONOMOUS TRANSACTION DO\n"
            "      INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
            "      VALUES ('VFA', 'A', NEW.ANO, 7, CURRENT_DATE, 0, 1, 11);\n"
            "END^\n"
            "SET TERM ; ^\n")
            .arg(kAno));
    TDocFactForm* f = editor("DocumentosFor", QStringLiteral("VFA"));
    ASSERT_NO_FATAL_FAILURE(preencher(f, 13, {QStringLiteral("A1")}));
    QList<int> vistos;
    // 5 is used; 7 is taken during the save; 8 is stored. Each dialog runs from the
    // test's own level.
    const int nivel = QThread::currentThread()->loopLevel();
    // Each call waits for one dialog and arranges the wait for the next. It is a std::function
    // because the lambda calls itself by name, and restantes is copied because the call that set
    // it has returned by the time the dialog opens.
    std::function<void(int)> responder = [&](int restantes) {
        kvtest::waitForModal<TNumericEditForm>(
            [&, restantes](TNumericEditForm* w) {
                // With 3, 2 and 1 answers left the index 3 - restantes is 0, 1 and 2, so the
                // numbers given are 5, 7 and 8 in that order.
                const int numeros[] = {5, 7, 8};
                vistos << w->cxSpinEdit1->value();
                w->cxSpinEdit1->setValue(numeros[3 - restantes]);
                // The wait for the next dialog is set before the click, since the click lets the
                // save go on and that dialog can open straight afterwards.
                if (restantes > 1) responder(restantes - 1);
                w->BitBtn1->click();
            },
            nivel);
    };
    responder(3);
    // The call returns only when the last dialog is closed, so the answers had to be arranged
    // before it.
    f->GuardarDocumento();
    // The dialog starts at 0 and comes back showing the number that was refused.
    EXPECT_EQ(vistos, (QList<int>{0, 5, 7})) << shown();
    EXPECT_EQ(
        texts.count(QString::fromUtf8("Um documento com o mesmo número já existe! Indique outro número.")), 2)
        << shown();
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'VFA' AND NUMERO = 8 AND "
                              "ENTIDADE_ID = 13")),
        1);
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));

    // Cancel: nothing stored.
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 13, {QStringLiteral("A2")}));
    kvtest::onModal<TNumericEditForm>([](TNumericEditForm* w) { w->BitBtn2->click(); });
    // This local count hides the fixture's member of the same name, which holds the report
    // handlers.
    const int antes = contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS"));
    f->GuardarDocumento();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), antes);
    // The document is still a new one on screen, with its line, so the user can try again.
    EXPECT_EQ(f->Tabelas->Master->state(), DataSetState::Insert);
}

// Invoice 1 of the series is stored but open, so it has no signature. Closing number 2 after it
// must fall back to storing it open, with no posting to the account or to stock.
TEST_F(DocFactGravarTest, ACertifiedInvoiceAfterAnOpenOneIsStoredOpenAndNothingPosted) {
    exec(QStringLiteral(
             "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
             "VALUES ('FT', 'A', %1, 1, CURRENT_DATE, 0, 0, 11);\n"
             "UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = 2 WHERE CODIGO = 'FT';")
             .arg(kAno));
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    f->FecharDocumento();
    // State 0 is an open document. The row exists, so the user's work is kept even though the
    // closing did not happen.
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND NUMERO = 2")),
              0);
    EXPECT_EQ(linhasCC(), 0);
    // Still three times 50: no stock was moved.
    EXPECT_EQ(contar(QStringLiteral("SELECT SUM(STOCK) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 1")), 150);
    EXPECT_EQ(estado(f), QStringLiteral("ABERTO"));
    EXPECT_TRUE(f->Tabelas->Master->isEditing());
    EXPECT_TRUE(f->CloseButton->isEnabled());
    // Not printed either.
    f->ImprimirDocumento();
    // Printing a certified document needs it closed, and that is still not possible here, so no
    // request reaches the report service.
    EXPECT_TRUE(pedidos.isEmpty());
}

// A trigger makes each update of the stock table fail. The invoice must stay closed and in the
// account, with one message, and the stock must be posted later from the button without being
// counted twice.
TEST_F(DocFactGravarTest, AFailedStockPostingIsShownOnceAndLancarEmStocksPostsItOnce) {
    exec(QStringLiteral(
        "UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'FT';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T_FALHA FOR STOCK_ARMAZENS BEFORE UPDATE AS BEGIN EXCEPTION E_SEM_ARMAZEM; "
        "END^\n"
        "SET TERM ; ^\n"));
    // DOC_FNA was set before the editor opened, so the type is read with it and the closed invoice
    // stays on screen, where the stock button acts on it.
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    f->FecharDocumento();
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8("Ocorreu um erro ao lançar o documento em stocks.")));
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")), 1);
    EXPECT_EQ(linhasCC(), 1);
    // The failed posting leaves the full 150 behind, so no part of it was kept.
    EXPECT_EQ(contar(QStringLiteral("SELECT SUM(STOCK) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 1")), 150);
    // The editor keeps the result of its last postings, which must show that one is still missing.
    EXPECT_FALSE(f->UltimosLancamentos().Completo());
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
    EXPECT_TRUE(f->btnSaveToStocks->isEnabled());

    exec(QStringLiteral("DROP TRIGGER T_FALHA;"));
    texts.clear();
    f->btnSaveToStocks->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // There is one valid movement, so the failed attempt left none behind that would be added to
    // this one.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ANULADO = 0")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT SUM(STOCK) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 1")), 149);
    f->btnSaveToStocks->trigger();
    // The second press finds the document already posted, says so and leaves the stock at 149.
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Este documento já está lançado em stocks!")});
    EXPECT_EQ(contar(QStringLiteral("SELECT SUM(STOCK) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 1")), 149);
}

// Compares the order of steps for each kind of output. Printing comes before the posting, while a
// PDF or an e-mail comes after it. Each output of a new document closes it and leaves another new
// one, so the account grows by one row at a time.
TEST_F(DocFactGravarTest, PrintingClosesThenPostsAndPdfAndEmailPostBeforeTheFile) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET FORMULARIO1_COPIAS = 2 WHERE CODIGO = 'FT';"));
    TDocFactForm* f = factura();
    // F9 on a new document: closed, printed, then posted; a new document after.
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    QTest::keyClick(f, Qt::Key_F9);
    ASSERT_EQ(pedidos.size(), 1) << shown();
    EXPECT_EQ(pedidos[0].accao, QStringLiteral("imprimir"));
    EXPECT_EQ(pedidos[0].chave.Numero, 1);
    EXPECT_EQ(pedidos[0].chave.TipoDoc, QStringLiteral("FT"));
    // The plain print command passes -1 for the copies; a form chosen from the menu, further down,
    // passes the type's own 2.
    EXPECT_EQ(pedidos[0].copias, -1);
    // No account row existed when the print request arrived and there is one afterwards: printed
    // first, then posted.
    EXPECT_EQ(pedidos[0].linhasCC, 0);
    EXPECT_EQ(linhasCC(), 1);
    EXPECT_EQ(estado(f), QStringLiteral("NOVO"));

    // PDF: posted before the file.
    preencher(f, 11, {QStringLiteral("A2")});
    f->ImprimirPDFDocumento();
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[1].accao, QStringLiteral("pdf"));
    // One row from the printed invoice and one from this one, both there before the PDF was asked
    // for.
    EXPECT_EQ(pedidos[1].linhasCC, 2);

    // E-mail to a customer without an address: the composer with the PDF.
    preencher(f, 11, {QStringLiteral("A3")});
    f->EmailDocumento();
    ASSERT_EQ(emails.size(), 1) << shown();
    EXPECT_TRUE(emails[0].to.isEmpty());
    EXPECT_EQ(emails[0].subject, QStringLiteral("Envio de documento FACTURA"));
    // The attachment is the path that the PDF handler answered, so the composer was opened after
    // the file was requested.
    EXPECT_EQ(emails[0].files, pdfGerado);
    EXPECT_EQ(pedidos[2].linhasCC, 3);

    // No PDF: the warning and no composer.
    pdfGerado.clear();
    texts.clear();
    preencher(f, 11, {QStringLiteral("A1")});
    f->EmailDocumento();
    EXPECT_EQ(emails.size(), 1);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(
                         "O ficheiro PDF não foi gerado. Verifique as configurações do documento.")});
    // The invoice was closed and posted before the PDF failed, so its row stays; only the sending
    // is abandoned.
    EXPECT_EQ(linhasCC(), 4);

    // A form of the menu, from the print button: the type's template and copies.
    f->IrParaUltimoDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO"));
    const int documentos = contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS"));
    pedidos.clear();
    // The tag tells the form's action which output button it stands for; 1 is the print button and
    // 2, used in a later test, the preview.
    f->CallerBarItemTag = 1;
    f->Form1Button->trigger();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].formulario, QStringLiteral("Factura.xml"));
    EXPECT_EQ(pedidos[0].copias, 2);
    // Four invoices were closed above, and the last one is on screen.
    EXPECT_EQ(pedidos[0].chave.Numero, 4);
    // Output of a closed document saves and posts nothing.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), documentos);
    EXPECT_EQ(linhasCC(), 4);
    EXPECT_EQ(estado(f), QStringLiteral("FECHADO"));
}

// A form chosen from the drop-down arrow of an output button acts for that button, as a user
// opens it (the arrow leaves the button itself unpressed); a written PDF says where it went.
TEST_F(DocFactGravarTest, AFormOfAnOutputButtonsDropDownActsForThatButton) {
    // The copies differ between paper and PDF, 2 and 3, so a form acting for the wrong button
    // would give itself away by the count.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET FORMULARIO1_COPIAS = 2, FORMULARIO1_PDF_COPIAS = 3 "
                        "WHERE CODIGO = 'FT';"));
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    f->FecharDocumento();
    f->IrParaUltimoDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    // The bar keeps the action of each button in a property; this finds the visible button of a
    // given action, or null when the bar has none.
    const auto botao = [&](QAction* a) -> QToolButton* {
        for (QToolButton* b : f->FinalizacaoBar->buttons())
            if (b->property("boundAction").value<QObject*>() == a) return b;
        return nullptr;
    };
    const struct {
        QAction* botao;
        const char* accao;
        int copias;
    } casos[] = {
        {f->GerarPDFButton, "pdf", 3}, {f->PrintButton, "imprimir", 2}, {f->PreviewButton, "ver", 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.accao);
        QToolButton* b = botao(c.botao);
        ASSERT_TRUE(b && b->menu());
        pedidos.clear();
        texts.clear();
        // showMenu returns only when the menu is closed, so the choice must be queued beforehand;
        // it then runs inside the menu's own event loop.
        QTimer::singleShot(0, f, [f] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // With no menu open there is nothing to choose, and the missing request is reported by
            // the size check below.
            if (!menu) return;
            // The form is chosen by keyboard, which closes the menu as well. The output button
            // itself is not pressed, so the editor has to know from the opened menu which output
            // is meant.
            menu->setActiveAction(f->Form1Button);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        b->showMenu();
        // Exactly one request: the choice must not also start the button's default output.
        ASSERT_EQ(pedidos.size(), 1) << shown();
        EXPECT_EQ(pedidos[0].accao, QString::fromLatin1(c.accao));
        EXPECT_EQ(pedidos[0].formulario, QStringLiteral("Factura.xml"));
        EXPECT_EQ(pedidos[0].copias, c.copias);
    }
    // The PDF's place is told; none written, the warning instead.
    f->ImprimirPDFDocumento();
    // Only the last message is compared, so earlier ones from the loop do not matter.
    EXPECT_EQ(texts.last(), QString::fromUtf8("O ficheiro PDF foi gravado em:\n") + pdfGerado);
    pdfGerado.clear();
    texts.clear();
    f->ImprimirPDFDocumento();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(
                         "O ficheiro PDF não foi gerado. Verifique as configurações do documento.")});
}

// An invoice is closed while the company's data are complete and the tax number is then removed.
// That way the refusal is checked both for output of a closed document and for closing a new one.
TEST_F(DocFactGravarTest, NoCertifiedInvoiceIsClosedPrintedOrSentWithoutTheCompanysNameAndNif) {
    TDocFactForm* f = factura();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    f->FecharDocumento();
    f->IrParaUltimoDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("FECHADO")) << shown();
    exec(QStringLiteral("UPDATE TAB_GERAL SET EMPRESA_NIF = NULL;"));
    const QString recusa = QString::fromUtf8(
        "Preencha o nome e o NIF da empresa (Configurações Gerais) antes de emitir documentos certificados.");
    // The closed one is neither printed, nor written to PDF, nor sent.
    pedidos.clear();
    texts.clear();
    f->ImprimirDocumento();
    f->ImprimirPDFDocumento();
    f->EmailDocumento();
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_TRUE(emails.isEmpty());
    // One refusal for each of the three outputs, with no second message for the same attempt.
    EXPECT_EQ(texts, QStringList({recusa, recusa, recusa}));
    // A new one is not closed (F8, or F9 that closes first): nothing stored.
    const int documentos = contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS"));
    f->NovoDocumento();
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A2")}));
    texts.clear();
    f->FecharDocumento();
    QTest::keyClick(f, Qt::Key_F9);
    // F9 has to close a new document before printing it, so it meets the same refusal as closing,
    // and the document is still there for it after the first attempt.
    EXPECT_EQ(texts, QStringList({recusa, recusa}));
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), documentos);
}

// Follows one invoice through its states. New, it has nothing stored to show; open, it is shown
// with semSaida set; closed, it is shown without it.
TEST_F(DocFactGravarTest, ThePreviewShowsWhatIsStoredAndAnOpenDocumentWithoutOutput) {
    TDocFactForm* f = factura();
    // A new document: nothing.
    f->VisualizarDocumento();
    EXPECT_TRUE(pedidos.isEmpty());
    ASSERT_NO_FATAL_FAILURE(preencher(f, 11, {QStringLiteral("A1")}));
    f->GuardarDocumento();
    ASSERT_EQ(estado(f), QStringLiteral("ABERTO")) << shown();
    EXPECT_TRUE(f->PreviewButton->isEnabled());
    f->VisualizarDocumento();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].semSaida);
    EXPECT_EQ(pedidos[0].formulario, QStringLiteral("Factura.xml"));
    // Previewing must not close the document, unlike printing.
    EXPECT_EQ(contar(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS")), 0);

    f->FecharDocumento();
    f->IrParaUltimoDocumento();
    f->VisualizarDocumento();
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_FALSE(pedidos[1].semSaida);

    // "Formulários" lists the user's templates of the documents' kind.
    QStringList nomes;
    // The names are collected before one is triggered, so that the request can be compared with
    // the entry chosen.
    for (QAction* a : f->FormulariosMenu->actions()) nomes << a->text();
    EXPECT_TRUE(nomes.contains(QStringLiteral("Factura.xml"))) << nomes.join(',').toStdString();
    // With 2 the chosen form acts for the preview, which the recorder reports as "ver".
    f->CallerBarItemTag = 2;
    f->FormulariosMenu->actions().first()->trigger();
    ASSERT_EQ(pedidos.size(), 3);
    EXPECT_EQ(pedidos[2].accao, QStringLiteral("ver"));
    EXPECT_EQ(pedidos[2].formulario, nomes.first());
}

// Makes its pictures only when a directory is given in the environment; otherwise the test is
// skipped.
TEST_F(DocFactGravarTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    TDocFactForm* f = editor("DocumentosFor", QStringLiteral("VFA"));
    ASSERT_NO_FATAL_FAILURE(preencher(f, QVariant(), {QStringLiteral("A1")}));
    // The box as the user sees it.
    ScopedMessageSink caixa([&](MessageKind kind, const QString& title, const QString& text) {
        // The sink replaces the collecting of messages until the test ends. Only the validation
        // box is drawn; other messages are just answered.
        if (kind == MessageKind::Validation) {
            QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
            // show() and not exec(), which would wait for a user; one round of events is enough to
            // paint the box before it is grabbed.
            box.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(box.grab().save(out + QStringLiteral("/irregularidades.png")));
        }
        // Answering OK lets the editor go on as if the user had dismissed the box.
        return int(AnswerOk);
    });
    f->FecharDocumento();

    TDocFactForm* ft = factura();
    // The flag is changed after the editor is open, so the type is left and taken up again below;
    // the closed invoice then stays on screen for the picture.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'FT';"));
    ft->SetTipoDoc(QStringLiteral("FS"), QStringLiteral("A"));
    ft->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
    ASSERT_NO_FATAL_FAILURE(
        preencher(ft, 11, {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    ft->FecharDocumento();
    EXPECT_EQ(estado(ft), QStringLiteral("FECHADO"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/factura-fechada-f8.png")));
}

} // namespace
