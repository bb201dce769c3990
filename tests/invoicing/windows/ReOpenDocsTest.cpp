// Reopening and voiding stored documents from their window, offscreen: documents closed
// and posted through the kit, then taken back; refusals change nothing.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/DocPostings.h"
#include "invoicing/windows/ReOpenDocsForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QSpinBox>

using namespace kv;

namespace {

// The folder comes from a build-time macro, which has to expand to a string literal for
// QStringLiteral to accept it.
const QString kReabrirFixtures = QStringLiteral(KV_ENGINE_FIXTURES);
// Read once at program start. accao looks documents up under this year, so it finds what fechado
// stored only if that was numbered in the same year.
const int kAnoReabertura = QDate::currentDate().year();

// FT a customer invoice, VFT a supplier invoice, both moving stock of warehouse 1, posting
// to the current account; an inventory, a voucher and a budget type.
const char* kReabrir =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1, IVA_ISENTO_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, ARMAZEM_ID, "
    "DOC_LANCA_OBRAS, TIPOVALOR) VALUES ('FT', 'Factura', 0, 0, -1, 0, 1, 1, 1, 2);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Moradia');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, ARMAZEM_ID) "
    "VALUES ('VFT', 'Compra', 0, 1, 1, 1, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('INV', 'Inventário', 11, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('VAL', 'Vale', 10, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ORC', 'Orçamento', 1, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Cimento');\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente');\n"
    "INSERT INTO FORNECEDORES (ID, NOME) VALUES (1, 'Fornecedor');\n"
    "CREATE TABLE FALHA_ANULAR (X INTEGER);\n"
    "COMMIT;\n"
    "SET TERM ^ ;\n"
    "CREATE TRIGGER FALHA_ANULAR_BU FOR DOCUMENTOS ACTIVE BEFORE UPDATE POSITION 9 AS\n"
    "BEGIN\n"
    "  IF (EXISTS (SELECT 1 FROM FALHA_ANULAR) AND NEW.ESTADO <> OLD.ESTADO) THEN EXCEPTION E_SEM_ARMAZEM;\n"
    "END^\n"
    "SET TERM ; ^\n";

// Gives each test a company filled by kReabrir and a window built on its data module. The helpers
// store a document, read back its effects as plain values (stock, state, account rows) and run one
// action of the window, so a test can compare the values before and after.
struct ReOpenDocsTest : CompanyUserFixture {
    std::unique_ptr<TReOpenDocsForm> form;

    void SetUp() override {
        // The key must be in place before the company opens, because the settings passed to
        // openCompany name chave.xml.
        QFile::copy(kReabrirFixtures + QStringLiteral("/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy carries the source's permissions over, so they are set here explicitly: the
        // owner may read and write, nobody else has access.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A fatal failure inside a called function only leaves that function. The macro makes
        // SetUp stop too, before dm is used below.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QString::fromUtf8(kReabrir),
                                                            "[Certificacao]\nFicheiro_Chave=chave.xml\n"));
        RegisterDocumentos();
        dm->SetUserName(QStringLiteral("RUI"));
        form = std::make_unique<TReOpenDocsForm>(*dm);
    }
    void TearDown() override {
        // The window was built on dm, so it goes first, before the base fixture takes down its own
        // state.
        form.reset();
        CompanyUserFixture::TearDown();
    }

    // A document of the type, one line of 2 × A1, closed and posted; its number.
    int fechado(TTipoEntidade lado, const QString& tipo) {
        // Declared before doc, so it is destroyed after it: the document bound to the tables goes
        // before their owner does.
        QObject owner;
        TDocTables* t = MakeDocTables(*dm, tdVendasCompras, lado, &owner);
        t->Open();
        TDocumento doc(*dm);
        doc.Bind(*t);
        doc.InstallLineHandlers();
        // Type and series are set before the master is filtered and the new document is begun, so
        // both steps work on the right pair.
        doc.SetTipoDoc(tipo);
        doc.SetSerie(QStringLiteral("A"));
        doc.FilterDocMaster();
        EXPECT_TRUE(doc.NovoDocumento(true));
        // Id 1 serves both sides, since the script inserts a customer and a supplier with that id.
        t->Master->setValue("ENTIDADE_ID", 1);
        doc.SetEntidade(1);
        // Only FT has DOC_LANCA_OBRAS set in the script; its test expects one row in
        // OBRAS_MOVIMENTOS from this.
        doc.SetObra(7);
        t->Master->setValue("NUMERO_ORIGEM", QStringLiteral("F-1"));
        t->MemLinhas->setValue("Codigo", QStringLiteral("A1"));
        t->MemLinhas->setValue("REF_ARTIGO", QStringLiteral("A1"));
        t->MemLinhas->setValue("Qtd", 2.0);
        t->MemLinhas->setValue("Preco", 10.0);
        // The line must be posted to the memory table before closing, or its values would still be
        // an unfinished edit.
        t->MemLinhas->post();
        // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that
        // returns a value. On failure the number is still returned, and the messages shown are
        // printed.
        EXPECT_TRUE(TDocPostings(doc, *dm).Fechar().Completo()) << shown();
        return t->Master->value("NUMERO").toInt();
    }

    double stock() {
        // SUM over no rows is null, so COALESCE makes an article that never moved count as 0. From
        // there 2 units leave -2 after an FT (TIPO_STK -1) and 2 after a VFT (TIPO_STK 1).
        return workValue(
                   QStringLiteral("SELECT COALESCE(SUM(STOCK), 0) FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A1' "
                                  "AND ARMAZEM_ID = 1"))
            .toDouble();
    }
    QString estado(const QString& tipo, int numero) {
        // Three facts in one string, so a single comparison shows that nothing changed. Joining a
        // null would make the whole result null, hence the COALESCE on the signature. A reopened
        // document reads "0||sem fecho".
        return workValue(QStringLiteral("SELECT ESTADO || '|' || COALESCE(HASH_TEXT, '') || '|' || "
                                        "IIF(DATA_FECHO IS NULL, 'sem fecho', 'fechado') FROM DOCUMENTOS "
                                        "WHERE TIPO_DOC = :T AND NUMERO = :N"),
                         {{"T", tipo}, {"N", numero}})
            .toString();
    }
    int contas() {
        // Customer and supplier rows are added into one count. RDB$DATABASE holds exactly one row,
        // so the outer select yields one value.
        return workValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI) + "
                                        "(SELECT COUNT(*) FROM CONTAS_CORRENTES_FOR) FROM RDB$DATABASE"))
            .toInt();
    }

    // The invoice's current-account row settled (as a posting would write it).
    void liquidado(double valor) {
        // The POSTING mark lives in the transaction's context, so it is set in the same block as
        // the update and is gone when the transaction ends. X only takes the function's result.
        // There is no WHERE: every customer row is changed, which suits tests holding a single
        // invoice. SET TERM lets the block contain semicolons.
        kvtest::SystemFixture::exec(
            dm->WorkDatabase(), QStringLiteral("SET TERM ^ ;\n"
                                               "EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN\n"
                                               "  X = RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');\n"
                                               "  UPDATE CONTAS_CORRENTES_CLI SET LIQUIDADO_PENDENTE = %1;\n"
                                               "END^\n"
                                               "SET TERM ; ^\n")
                                    .arg(valor));
    }

    // The window on a type and a key, the action run.
    TResultadoReabertura accao(const QString& tipo, int numero, TAccaoReabertura a) {
        form->ibtDocsList->open();
        EXPECT_TRUE(form->ibtDocsList->locate(QStringLiteral("CODIGO"), tipo));
        form->NumDocSpinEdit->setValue(numero);
        form->AnoDocSpinEdit->setValue(kAnoReabertura);
        // The series are filled in by hand and picked by the prefix "A - ", so the designation
        // after the code does not matter.
        form->bcSeries->clear();
        form->bcSeries->addItems(dm->LoadSeries());
        form->bcSeries->setCurrentIndex(
            form->bcSeries->findText(QStringLiteral("A - "), Qt::MatchStartsWith));
        // Cleared last, so the texts a test checks come from this action alone.
        texts.clear();
        return form->Accao(a);
    }
};

TEST_F(ReOpenDocsTest, ACustomerInvoiceIsVoidedOnceAndNeverReopened) {
    const int n = fechado(teCliente, QStringLiteral("FT"));
    ASSERT_DOUBLE_EQ(stock(), -2.0);
    const QString antes = estado(QStringLiteral("FT"), n);
    ASSERT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), 1);
    // Refused outright, with no question first: the refusal is the only text.
    EXPECT_EQ(accao(QStringLiteral("FT"), n, TAccaoReabertura::Reabrir), TResultadoReabertura::Recusado);
    EXPECT_EQ(texts, QStringList{"Não é possível REABRIR este documento. Só é possível ANULAR!"});
    EXPECT_EQ(estado(QStringLiteral("FT"), n), antes);

    // Voiding asks first.
    EXPECT_EQ(accao(QStringLiteral("FT"), n, TAccaoReabertura::Anular), TResultadoReabertura::Feito);
    EXPECT_EQ(texts, QStringList({QStringLiteral("Quer mesmo anular o documento FT A/%1?").arg(n),
                                  "Documento Reaberto/Anulado com sucesso!"}));
    // Voiding takes back all three effects of closing: the stock returns from -2 to 0, and the
    // current-account and OBRAS_MOVIMENTOS rows are gone.
    EXPECT_DOUBLE_EQ(stock(), 0.0);
    EXPECT_EQ(contas(), 0);
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), 0);
    EXPECT_TRUE(estado(QStringLiteral("FT"), n).startsWith(QStringLiteral("2|")));
    // Section 1 is the part between the two bars, the signature.
    EXPECT_EQ(estado(QStringLiteral("FT"), n).section('|', 1, 1), antes.section('|', 1, 1)); // signature kept

    // The question still comes first, so mid(1) below skips it. The stock must stay at 0; a second
    // reversal would bring it to 2.
    EXPECT_EQ(accao(QStringLiteral("FT"), n, TAccaoReabertura::Anular), TResultadoReabertura::Recusado);
    EXPECT_EQ(texts.mid(1),
              QStringList{"O documento não foi Reaberto/Anulado!\nO estado do documento não o permite."});
    EXPECT_DOUBLE_EQ(stock(), 0.0);
}

TEST_F(ReOpenDocsTest, ASupplierInvoiceReopenedIsClosedAndPostedOnceAgain) {
    const int n = fechado(teFornecedor, QStringLiteral("VFT"));
    ASSERT_DOUBLE_EQ(stock(), 2.0);
    EXPECT_EQ(accao(QStringLiteral("VFT"), n, TAccaoReabertura::Reabrir), TResultadoReabertura::Feito);
    // State 0, no signature and no closing date: unlike a voided document, a reopened one loses
    // its signature.
    EXPECT_EQ(estado(QStringLiteral("VFT"), n), QStringLiteral("0||sem fecho"));
    EXPECT_DOUBLE_EQ(stock(), 0.0);
    EXPECT_EQ(contas(), 0);

    // Opened in the kit again and closed: posted once.
    QObject owner;
    TDocTables* t = MakeDocTables(*dm, tdVendasCompras, teFornecedor, &owner);
    t->Open();
    TDocumento doc(*dm);
    doc.Bind(*t);
    doc.SetTipoDoc(QStringLiteral("VFT"));
    doc.SetSerie(QStringLiteral("A"));
    // These four parameters are the document's key and must be set before the master opens. The
    // stored document is loaded, where fechado begins a new one.
    t->Master->setParam("TIPO_DOC", QStringLiteral("VFT"));
    t->Master->setParam("SERIE", QStringLiteral("A"));
    t->Master->setParam("NUMERO", n);
    t->Master->setParam("ANO", kAnoReabertura);
    t->Master->open();
    doc.LoadIvas();
    doc.LoadLinhas();
    // Edits the loaded row, so the same document is closed again instead of a new one being
    // inserted.
    t->Master->edit();
    ASSERT_TRUE(TDocPostings(doc, *dm).Fechar().Completo()) << shown();
    // Stock 2 and one account row, not 4 and two: reopening had removed the first posting
    // completely.
    EXPECT_DOUBLE_EQ(stock(), 2.0);
    EXPECT_EQ(contas(), 1);
}

TEST_F(ReOpenDocsTest, RefusalsChangeNothing) {
    const int n = fechado(teCliente, QStringLiteral("FT"));
    const QString antes = estado(QStringLiteral("FT"), n);
    // A settled invoice.
    liquidado(1);
    // The pending settlement of 1 on the account row is enough to refuse the voiding.
    EXPECT_EQ(accao(QStringLiteral("FT"), n, TAccaoReabertura::Anular), TResultadoReabertura::Recusado);
    EXPECT_DOUBLE_EQ(stock(), -2.0);
    EXPECT_EQ(estado(QStringLiteral("FT"), n), antes);
    // Put back to 0, so that the failure further down is not caused by the settlement.
    liquidado(0);

    // No such document.
    EXPECT_EQ(accao(QStringLiteral("FT"), 99, TAccaoReabertura::Anular), TResultadoReabertura::NaoExiste);
    // The question is asked before the document is looked up, so it appears even for number 99.
    EXPECT_EQ(texts,
              QStringList({"Quer mesmo anular o documento FT A/99?", "O documento que indicou não existe!"}));

    // The procedure fails after the stock was taken back: all of it goes back.
    kvtest::SystemFixture::exec(dm->WorkDatabase(), QStringLiteral("INSERT INTO FALHA_ANULAR VALUES (1);"));
    // With a row in FALHA_ANULAR, the script's trigger raises an exception on any update that
    // changes ESTADO. While the table is empty the trigger does nothing, which is why fechado
    // could close the document earlier.
    answer = kv::AnswerOk;
    {
        // "Sim" to voiding, "OK" to the rest.
        kv::ScopedMessageSink sim([this](kv::MessageKind k, const QString&, const QString& t) {
            // This sink stands in for the fixture's own until the block ends, so it has to record
            // the texts itself.
            texts << t;
            return k == kv::MessageKind::ConfirmDefaultNo ? int(kv::AnswerYes) : answer;
        });
        EXPECT_EQ(accao(QStringLiteral("FT"), n, TAccaoReabertura::Anular), TResultadoReabertura::Recusado);
    }
    // The stock is back at -2 and the account row is still there, so the failed attempt left no
    // half-done reversal.
    EXPECT_DOUBLE_EQ(stock(), -2.0);
    EXPECT_EQ(contas(), 1);
    EXPECT_EQ(estado(QStringLiteral("FT"), n), antes);
    // Told in the exception's own words, without the server's (after the void's question).
    EXPECT_EQ(texts.mid(1),
              QStringList{QString::fromUtf8("O documento não foi Reaberto/Anulado!\nExistem linhas sem "
                                            "armazém: o documento não pode movimentar stock.")});

    // An inventory says why; a voucher says nothing.
    EXPECT_EQ(accao(QStringLiteral("INV"), 1, TAccaoReabertura::Anular), TResultadoReabertura::Recusado);
    // No INV document was ever stored, yet the answer is about the type: that is checked before
    // the document is looked up, and without the voiding question.
    EXPECT_EQ(texts, QStringList({"Não é possível ABRIR/ANULAR documentos de inventário!",
                                  "O documento não foi Reaberto/Anulado!"}));
    EXPECT_EQ(accao(QStringLiteral("VAL"), 1, TAccaoReabertura::Anular), TResultadoReabertura::Ignorado);
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(ReOpenDocsTest, TheCommandOpensItWithItsRightTheSeriesAndTheVersion) {
    logIn(50, QStringLiteral("RUI"), false);
    CommandRegistry& registry = CommandRegistry::instance();
    // The registry is a single shared instance, so the check in force is kept here and put back at
    // the end.
    const CommandRegistry::AccessCheck previous = registry.accessCheck();
    // The lambda holds this fixture's pointer and must not stay in the registry after the test.
    registry.setAccessCheck([this](int id, TRightKind) { return TUserAcessos(*dm).Acede(id); });
    const TCommand* c = registry.commandByKey(QStringLiteral("ReOpenDocs"));
    ASSERT_TRUE(c);
    RegisterReOpenDocs();
    // The same command is tried with the right denied and then granted, so only ACEDE makes the
    // difference between the two results.
    grant(50, 90101, QStringLiteral("ACEDE = 0"));
    EXPECT_FALSE(CommandRegistry::instance().open(*c));
    grant(50, 90101, QStringLiteral("ACEDE = 1"));
    kvtest::SystemFixture::exec(dm->WorkDatabase(),
                                QStringLiteral("UPDATE TAB_GERAL SET SERIE_ID = 'A' WHERE FILIAL = '';"));
    dm->SetSerie(QStringLiteral("A"));
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Set up before the command runs, because open does not return while the modal window is up.
    kvtest::onModal<TReOpenDocsForm>([out](TReOpenDocsForm* w) {
        EXPECT_FALSE(w->bcSeries->isEnabled()); // no ALTERA_SERIE
        EXPECT_TRUE(w->bcSeries->currentText().startsWith(QStringLiteral("A - ")));
        // Moving through the list is what switches the version box: on for ORC (TIPO_DOC 1), off
        // for FT (TIPO_DOC 0).
        w->ibtDocsList->locate(QStringLiteral("CODIGO"), QStringLiteral("ORC"));
        EXPECT_TRUE(w->cbVersao->isEnabled());
        w->ibtDocsList->locate(QStringLiteral("CODIGO"), QStringLiteral("FT"));
        EXPECT_FALSE(w->cbVersao->isEnabled());
        // The picture is saved only when the environment names a folder; an ordinary run writes
        // nothing.
        if (!out.isEmpty()) {
            EXPECT_TRUE(w->grab().save(out + QStringLiteral("/reabertura.png")));
        }
        // Closes the window, which lets the open call below return.
        w->accept();
    });
    EXPECT_TRUE(CommandRegistry::instance().open(*c));
    registry.setAccessCheck(previous);
}

} // namespace
