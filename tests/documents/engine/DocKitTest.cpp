// The document kit without a window: a customer invoice typed into the kit's tables
// and closed with its postings; a stock posting that fails and the posting commands that
// complete it; the stock reversal and its right; the memory record against the stored
// columns; the header columns; loading a long document.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "core/common/engine/MasterDetail.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Drives a document the way an editor would, but through its data sets: a value set in a table
// fires the line handlers, posting the line brings the master's totals up to date, and
// TDocPostings then saves, closes and posts the document. The outcome is checked in the returned
// result, in the collected message texts and by SQL on the database. The fixture tests share one
// table set and one document bound to it; novo or abrir has to put a record in the master before
// anything is closed or read. The registry test at the end needs no database and works on static
// registrations alone.
const QString kKitFixtures = QStringLiteral(KV_ENGINE_FIXTURES);

// VAT 23 %; FT a customer invoice that takes stock out of warehouse 1, posts to the
// current account (debit) and to the works; FS the same without stock; article A1;
// customer 1, supplier 4; works 7. FALHA_STOCK holds a row while the stock must fail.
QString kitCompany() {
    // The COMMIT makes FALHA_STOCK exist before the trigger that reads it is created, and SET TERM
    // lets the trigger body hold semicolons. With a row in FALHA_STOCK, an insert or update on
    // STOCK_ARMAZENS raises E_SEM_ARMAZEM; with the table empty, stock posts normally. A test can
    // thus switch the failure on and off with plain SQL.
    return QStringLiteral(
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1, IVA_ISENTO_ID = 1 WHERE FILIAL = '';\n"
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, "
        "TIPOVALOR, DOC_LANCA_OBRAS, ARMAZEM_ID) VALUES ('FT', 'Factura', 0, 0, -1, 0, 1, 2, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, "
        "ARMAZEM_ID) VALUES ('FS', 'Factura de serviços', 0, 0, 0, 0, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
        "VALUES ('VFT', 'Factura de fornecedor', 0, 1, 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('A1', 'Cimento', 1);\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente');\n"
        "INSERT INTO FORNECEDORES (ID, NOME) VALUES (4, 'Fornecedor');\n"
        "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Moradia');\n"
        "CREATE TABLE FALHA_STOCK (X INTEGER);\n"
        "COMMIT;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER FALHA_STOCK_BIU FOR STOCK_ARMAZENS ACTIVE BEFORE INSERT OR UPDATE POSITION 9 AS\n"
        "BEGIN\n"
        "  IF (EXISTS (SELECT 1 FROM FALHA_STOCK)) THEN EXCEPTION E_SEM_ARMAZEM;\n"
        "END^\n"
        "SET TERM ; ^\n");
}

// Holds the table set and the document bound to it. The document hooks handlers onto the tables,
// so wherever both are replaced or released the document goes first, while the tables it unhooks
// from still exist.
struct DocKitTest : kvtest::CompanyFixture {
    // Owned here as a raw pointer: bind and TearDown delete it. Deleting the initial null pointer
    // does nothing, so the first bind needs no special case.
    TDocTables* t = nullptr;
    std::unique_ptr<TDocumento> doc;
    // Counts calls of LinhaCodigoChanged, so a test can tell that typing a code ran the handler
    // once and that loading stored lines did not run it.
    int codigos = 0;

    void SetUp() override {
        answer = AnswerYes;
        QFile::copy(kKitFixtures + QStringLiteral("/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy carries over the source file's permissions, so a read-only fixture would
        // give a read-only key. They are set explicitly to read and write for the owner alone.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A fatal failure in openCompany leaves SetUp at this point, so bind does not run without
        // an open company. TearDown still runs then, and copes with the null document and tables.
        ASSERT_NO_FATAL_FAILURE(
            openCompany(kitCompany(), QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        bind(teCliente);
    }

    void TearDown() override {
        doc.reset();
        delete t;
    }

    // Rebuilds tables and document for one side, customers or suppliers. The order matters: the
    // tables are opened before the document binds to them, and the line handlers go on last. SetUp
    // binds the customer side; a test may call this again to change sides.
    void bind(TTipoEntidade lado) {
        doc.reset();
        delete t;
        t = MakeDocTables(*dm, tdVendasCompras, lado);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        // The editor resolves a typed code; here it takes the article as it is.
        doc->LinhaCodigoChanged = [this](const QString& codigo) {
            ++codigos;
            // The line is filled from the article only when the code is found; an unknown code
            // still counts in codigos but leaves the line as typed.
            if (doc->LocateArtigo(codigo, false)) doc->UpDateLinha();
        };
    }

    int count(const QString& sql) { return kvtest::count(db(), sql); }
    // Sums A1 in warehouse 1 over the rows with IS_LOTE = 0. COALESCE turns the null sum of no
    // rows into 0, so "never posted" and "posted and reversed" both read as 0.
    double stock() {
        return kvtest::scalar(db(),
                              QStringLiteral("SELECT COALESCE(SUM(STOCK), 0) FROM STOCK_ARMAZENS "
                                             "WHERE ARTIGO_ID = 'A1' AND ARMAZEM_ID = 1 AND IS_LOTE = 0"))
            .toDouble();
    }

    // A new document of the type for customer 1 and works 7, with A1 typed in a line.
    void novo(const QString& tipo, double qtd = 2, double preco = 10) {
        // Type and series are set before the master is filtered and the new record is made. The
        // ASSERT only leaves this helper, not the test, which is why callers wrap novo in
        // ASSERT_NO_FATAL_FAILURE.
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        // As the entity box does: the key, then the entity's defaults.
        t->Master->setValue("ENTIDADE_ID", 1);
        doc->SetEntidade(1);
        doc->SetObra(7);
        MemTable* l = t->MemLinhas;
        l->append();
        // Setting the code runs LinhaCodigoChanged, which may fill the line from the article.
        // Quantity and price are typed after it, so the test's figures are the last ones written.
        // The post then carries the line into the document's totals.
        l->setValue("Codigo", QStringLiteral("A1"));
        l->setValue("Qtd", qtd);
        l->setValue("Preco", preco);
        l->post();
    }

    // The master reopened on a stored document.
    void abrir(const QString& tipo, int numero) {
        // Drops an edit in progress and closes the set before changing its parameters, so the open
        // reads the stored row instead of showing what is still in memory. Type, series, number
        // and the current year together pick one document: abrir("FS", 1) opens FS A/1 of this
        // year.
        FibDataSet* m = t->Master;
        m->cancel();
        m->close();
        m->setParam(QStringLiteral("TIPO_DOC"), tipo);
        m->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        m->setParam(QStringLiteral("NUMERO"), numero);
        m->setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        m->open();
        ASSERT_FALSE(m->isEmpty());
    }
};

// Follows the figures from typing to posting: 2 × 10 = 20 on the line and 20 × 1.23 = 24.60 on the
// document; at a price of 15, 30 and 36.90. The line total changes as soon as the price is set,
// the document total only when the line is posted.
TEST_F(DocKitTest, ATypedInvoiceClosesWithEveryPostingInOneCall) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    EXPECT_EQ(codigos, 1);
    MemTable* l = t->MemLinhas;
    EXPECT_DOUBLE_EQ(l->value("Total").toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(t->Master->value("TOTAL").toDouble(), 24.6);

    // A price typed again recalculates the line and, once posted, the totals.
    l->edit();
    l->setValue("Preco", 15.0);
    EXPECT_DOUBLE_EQ(l->value("Total").toDouble(), 30.0);
    l->post();
    EXPECT_DOUBLE_EQ(t->Master->value("TOTAL").toDouble(), 36.9);

    const TResultadoLancamentos r = TDocPostings(*doc, *dm).Fechar();
    EXPECT_TRUE(r.Completo()) << shown();
    // QList equality also compares order, so this fixes the sequence of postings: current account,
    // then works, then stocks.
    EXPECT_EQ(r.Feitos,
              (QList<TLancamento>{TLancamento::ContaCorrente, TLancamento::Obras, TLancamento::Stocks}));
    EXPECT_EQ(t->Master->value("NUMERO").toInt(), 1);
    EXPECT_EQ(t->Master->value("ESTADO").toInt(), 1);
    EXPECT_FALSE(t->Master->value("HASH_TEXT").toString().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE OBRA_ID = 7")), 1);
    // FT has TIPO_STK -1, so a quantity of 2 takes the stock from 0 to -2; nothing was put in
    // beforehand.
    EXPECT_DOUBLE_EQ(stock(), -2.0);
    // The view lists documents that still lack a posting. It is empty here and holds one row in
    // the failed stock test, so the two tests check it from both sides.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")), 0);
    EXPECT_TRUE(t->Master->value("CC_OK").toBool());
}

TEST_F(DocKitTest, AFailedStockPostingStaysMissingUntilPostedAgain) {
    exec(QStringLiteral("INSERT INTO FALHA_STOCK VALUES (1);"));
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    // Works on the document object and not on one record, so the same postings object serves again
    // below after novo starts an FS in the same tables.
    TDocPostings postings(*doc, *dm);
    TResultadoLancamentos r = postings.Fechar();
    // A failed stock posting does not undo the save, the closing or the current account entry.
    // Only Stocks is reported as missing, and the stock itself stays at 0.
    EXPECT_TRUE(r.Gravado);
    EXPECT_TRUE(r.Fechado);
    EXPECT_EQ(r.EmFalta, QList<TLancamento>{TLancamento::Stocks});
    EXPECT_TRUE(r.Feitos.contains(TLancamento::ContaCorrente));
    EXPECT_EQ(r.TextoEmFalta(), QStringLiteral("O documento ficou fechado, mas falta lançá-lo em stocks."));
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("Ocorreu um erro ao lançar o documento em stocks.")))
        << shown();
    EXPECT_EQ(t->Master->value("ESTADO").toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(), 0.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")), 1);

    // The rows were written with the save: the command applies them, once.
    exec(QStringLiteral("DELETE FROM FALHA_STOCK;"));
    // Cleared before the first LancarStocks, not the second: the exact comparison of texts further
    // down then also proves that the successful call showed no message.
    texts.clear();
    r = postings.LancarStocks();
    EXPECT_EQ(r.Feitos, QList<TLancamento>{TLancamento::Stocks}) << shown();
    EXPECT_DOUBLE_EQ(stock(), -2.0);
    // Calling the command again must change nothing but the notice. Were the rows applied twice,
    // the stock would read -4 instead of -2.
    r = postings.LancarStocks();
    EXPECT_TRUE(r.Feitos.isEmpty());
    EXPECT_EQ(r.Aviso, QStringLiteral("Este documento já está lançado em stocks!"));
    EXPECT_EQ(texts, QStringList{r.Aviso});
    EXPECT_DOUBLE_EQ(stock(), -2.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")), 0);

    // A type that moves no stock says so.
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FS")));
    r = postings.Fechar();
    EXPECT_TRUE(r.Completo());
    EXPECT_FALSE(r.Feitos.contains(TLancamento::Stocks));
    EXPECT_EQ(postings.LancarStocks().Aviso, QStringLiteral("Este documento não movimenta stocks!"));
}

// Two invoices prepared from one order line of 10 each deliver 10: the second to close
// finds nothing left and asks, naming the order and what is left. "Não" stores nothing;
// "Sim" closes it and the order shows all that was delivered, 20 of 10.
TEST_F(DocKitTest, ADocumentSatisfyingMoreThanAnOrderHasLeftAsksFirst) {
    const int ano = QDate::currentDate().year();
    // One order line of A1 with 10 ordered and 10 pending. The doubled year placeholder is filled
    // by the same argument, so header and control line share one key.
    exec(QStringLiteral(
             "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
             "VALUES ('ENC', 'Encomenda', 4, 0, 0);\n"
             "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
             "VALUES ('ENC', 'A', %1, 1, CURRENT_DATE, 1, 0, 1);\n"
             "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, "
             "CODIGO, ARTIGO_ID, ARMAZEM_ID, DESTINO, QTD_ENCOMENDADA, QTD_PENDENTE) "
             "VALUES ('ENC', 'A', %1, 1, 1, 0, 'A1', 'A1', 1, 0, 10, 10);")
             .arg(ano));
    const auto preparada = [&] {
        ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT"), 10));
        MemTable* l = t->MemLinhas;
        l->edit();
        l->setValue("REF_DOCUMENTO", int(tdEncomendas));
        l->setValue("REF_TIPO_DOC", QStringLiteral("ENC"));
        l->setValue("REF_SERIE", QStringLiteral("A"));
        l->setValue("REF_ANO", ano);
        l->setValue("REF_NUMERO", 1);
        l->setValue("REF_DOC_LINHA", 1);
        l->post();
    };
    const QString encomenda = QStringLiteral(
        "SELECT C.QTD_SATISFEITA, C.PER_SATISFEITA, E.QTD_SATISFEITA, E.PER_SATISFEITA FROM "
        "ENCOMENDAS_CONTROLO C JOIN ENCOMENDAS E ON E.TIPO_DOC = C.TIPO_DOC AND E.NUMERO = C.NUMERO");
    // Returns quantity and percentage satisfied, first of the order line and then of the order, as
    // in "10|100|10|100". It reads in a transaction of its own, so it sees what the closing
    // committed. With no row found it gives an empty text, which matches none of the expected
    // figures.
    const auto figuras = [&] {
        db::Transaction tr(db(), db::TransactionOptions::reading());
        db::Query q(tr, encomenda);
        q.execute();
        QStringList r;
        if (q.next())
            for (int i = 0; i < 4; ++i) r << QString::number(q.value(i).toDouble());
        return r.join(QLatin1Char('|'));
    };
    const QString pergunta =
        QString::fromUtf8(
            "A encomenda ENC A/1/%1, linha 1 (A1), tem 0 por satisfazer; este documento satisfaz 10.\n\n"
            "Quer fechar o documento mesmo assim?")
            .arg(ano);
    // The steps build on one another and must keep this order. The first delivery uses up the 10
    // pending without a question; the second is asked about with 0 left, and refusing it leaves 10
    // of 10, or 100 %. Confirming it gives 20 of 10, or 200 %.
    const struct {
        const char* what;
        int resposta;
        bool gravado;
        QStringList perguntas;
        QString figuras;
    } passos[] = {
        {"the first delivery", AnswerYes, true, {}, "10|100|10|100"},
        {"the second, refused", AnswerNo, false, {pergunta}, "10|100|10|100"},
        {"the second, confirmed", AnswerYes, true, {pergunta}, "20|200|20|200"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.what);
        ASSERT_NO_FATAL_FAILURE(preparada());
        // Cleared after the document is prepared, so only the messages of the closing are
        // compared. The answer is set per step, because it decides whether the closing goes on.
        texts.clear();
        answer = p.resposta;
        const TResultadoLancamentos r = TDocPostings(*doc, *dm).Fechar();
        EXPECT_EQ(r.Gravado, p.gravado);
        EXPECT_EQ(texts, p.perguntas);
        EXPECT_EQ(figuras(), p.figuras);
        // The refused document was not stored and is still being edited in the master; it is
        // dropped before the next step starts a new one.
        if (!p.gravado) t->Master->cancel();
    }
}

// "Lançar em Obras" that has nothing to post says why: the type posts nothing to works,
// or the document has no works.
TEST_F(DocKitTest, PostingToWorksSaysWhyNothingIsPosted) {
    const struct {
        const char* tipo;
        bool comObra;
        const char* aviso;
    } casos[] = {
        {"FS", true, kTipoNaoLancaObras},
        {"FT", false, "O documento não tem obra: não há nada a lançar em obras."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        ASSERT_NO_FATAL_FAILURE(novo(QLatin1String(c.tipo)));
        if (!c.comObra) {
            // novo has already put works 7 on the document, so both the document's works and the
            // stored column are emptied.
            doc->SetObra(QVariant());
            t->Master->setValue("OBRA_ID", QVariant());
        }
        TDocPostings postings(*doc, *dm);
        ASSERT_TRUE(postings.Fechar().Fechado) << shown();
        // The closing may show texts of its own; clearing them leaves exactly the one notice of
        // LancarObras to compare.
        texts.clear();
        const TResultadoLancamentos r = postings.LancarObras();
        EXPECT_TRUE(r.Feitos.isEmpty());
        EXPECT_EQ(r.Aviso, QString::fromUtf8(c.aviso));
        EXPECT_EQ(texts, QStringList{r.Aviso});
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")), 0);
}

// The right is looked up under the editor's access code, which depends on document category and
// side. ACEDE alone is refused and leaves the stock at -2; with ALTERA added the reversal brings
// it to 0, and posting again returns it to -2.
TEST_F(DocKitTest, TheStockReversalNeedsTheChangeRightAndThenPostsAgain) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    TDocPostings postings(*doc, *dm);
    ASSERT_TRUE(postings.Fechar().Completo()) << shown();
    ASSERT_DOUBLE_EQ(stock(), -2.0);
    const int editor = t->Kind.AcessoEditor(tdVendasCompras, teCliente);
    EXPECT_EQ(editor, 30410);

    logIn(61, QStringLiteral("Operador"), false);
    grant(61, editor, QStringLiteral("ACEDE = 1"));
    TResultadoLancamentos r = postings.ReverterStocks(editor);
    EXPECT_TRUE(r.Feitos.isEmpty());
    EXPECT_TRUE(texts.contains(QStringLiteral("Opção não autorizada!"))) << shown();
    EXPECT_DOUBLE_EQ(stock(), -2.0);

    grant(61, editor, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    r = postings.ReverterStocks(editor);
    EXPECT_EQ(r.Feitos, QList<TLancamento>{TLancamento::Stocks}) << shown();
    EXPECT_DOUBLE_EQ(stock(), 0.0);
    // A reversal leaves no movement with ANULADO = 0. After the new posting exactly one such row
    // exists and it is applied, so the movement is not counted twice.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ANULADO = 0")), 0);

    // The voided rows are written anew and applied.
    r = postings.LancarStocks();
    EXPECT_EQ(r.Feitos, QList<TLancamento>{TLancamento::Stocks}) << shown();
    EXPECT_DOUBLE_EQ(stock(), -2.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ANULADO = 0 AND STK_OK = 1")),
              1);
}

// Text typed into a memory field has to fit the column it is saved to: a field of 60 over a column
// of 50 would accept what the database cannot store. The pairs come from the lists TDocumento
// itself gives, so a column added there is checked here as well.
TEST_F(DocKitTest, EveryMemoryFieldTheSaveWritesFitsItsColumn) {
    struct Case {
        const char* tabela;
        FibDataSet* stored;
        MemTable* mem;
        QList<QPair<QString, QString>> mapa;
    };
    const Case cases[] = {
        {"DOCUMENTOS_LINHAS", t->Linhas, t->MemLinhas, TDocumento::ColunasGravadasDaLinha()},
        {"DOCUMENTOS_IVAS", t->Ivas, t->MemIvas, TDocumento::ColunasGravadasDoIva()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabela);
        for (const auto& [coluna, campo] : c.mapa) {
            const Field* s = c.stored->findField(coluna);
            const Field* m = c.mem->findField(campo);
            ASSERT_TRUE(s) << coluna.toStdString();
            ASSERT_TRUE(m) << campo.toStdString();
            // Size is compared for strings alone; for the other types it is enough that both the
            // column and the field exist.
            if (m->type() == FieldType::String) {
                EXPECT_LE(m->def().size, s->def().size)
                    << campo.toStdString() << " -> " << coluna.toStdString();
            }
        }
    }
    EXPECT_EQ(t->MemLinhas->findField("IVA_OBS")->def().size, 1024);
}

TEST_F(DocKitTest, EachSideBindsItsOwnEntitiesAndTypes) {
    struct Case {
        TTipoEntidade lado;
        int entidade;
        QStringList tipos;
    };
    // Key 1 exists only among the customers and key 4 only among the suppliers, so finding one and
    // missing the other shows which table is bound. The types divide by DESTINO, 0 for FS and FT
    // and 1 for VFT. FS is expected before FT although FT was inserted first, so the order is not
    // that of insertion.
    for (const Case& c : {Case{teCliente, 1, {"FS", "FT"}}, Case{teFornecedor, 4, {"VFT"}}}) {
        bind(c.lado);
        EXPECT_EQ(doc->TipoEntidade(), c.lado);
        EXPECT_TRUE(t->Entidades->effectiveSelectSql().contains(TDocKind::Entidades(c.lado)));
        EXPECT_TRUE(doc->LocateEntidade(qint64(c.entidade)));
        EXPECT_FALSE(doc->LocateEntidade(qint64(c.entidade == 1 ? 4 : 1)));
        QStringList tipos;
        for (t->TiposDoc->first(); !t->TiposDoc->eof(); t->TiposDoc->next())
            tipos << t->TiposDoc->value("CODIGO").toString();
        EXPECT_EQ(tipos, c.tipos);
    }
}

TEST_F(DocKitTest, EveryHeaderColumnIsStoredAndReadBack) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FS")));
    const QDateTime expedicao(QDate(2026, 5, 4), QTime(9, 30));
    // The values differ from one another, so two columns swapped on the way to the database would
    // show. The bytes are given with their length of 4 because they contain a zero, at which a
    // plain C string would end after two.
    const QVariantMap valores{
        {"ENTIDADE_NOME", QStringLiteral("Cliente de passagem")},
        {"ENTIDADE_MORADA", QStringLiteral("Rua da Sé, 1")},
        {"ENTIDADE_NIF", QStringLiteral("999999990")},
        {"ENTIDADE_CODPOSTAL", QStringLiteral("4000-001")},
        {"ENTIDADE_LOCALIDADE", QStringLiteral("Porto")},
        {"OBS1", QStringLiteral("Primeira observação")},
        {"OBS2", QStringLiteral("Segunda observação")},
        {"EXPEDICAO", QStringLiteral("Transportadora")},
        {"LOCAL_CARGA", QStringLiteral("Armazém")},
        {"LOCAL_DESCARGA", QStringLiteral("Obra")},
        {"VIATURA_EXPEDICAO", QStringLiteral("00-AA-00")},
        {"DATA_HORA_EXPEDICAO", expedicao},
        {"MORADA_ENTREGA", QStringLiteral("Estaleiro\nLote 3")},
        {"NUMERO_VOLUMES", 3},
        {"FOLHA_CALCULO", QByteArray("\x01\x02\x00\x03", 4)},
        {"CAIXA_PK", QStringLiteral("2")},
        {"CAIXA_SESSAO", 12},
        {"CAIXA_DELTA", 1},
    };
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) t->Master->setValue(it.key(), it.value());
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // The save is committed before the master is closed and opened again, so the comparison is
    // made with the stored row and not with the values just set.
    t->Master->updateTransaction().commit();
    ASSERT_NO_FATAL_FAILURE(abrir(QStringLiteral("FS"), 1));
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        const QVariant lido = t->Master->value(it.key());
        // A time comes back as the wall time it was stored with.
        if (it.value().typeId() == QMetaType::QDateTime)
            EXPECT_EQ(lido.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      QStringLiteral("2026-05-04 09:30:00"));
        else
            EXPECT_EQ(lido, it.value()) << it.key().toStdString() << ": " << lido.toString().toStdString();
    }
}

// A note hangs on the ID of its document. While the document is unsaved the append is stopped with
// a message and Abort; after the save and the reopening the note is accepted, and its PARENT_ID is
// filled in without the test setting it.
TEST_F(DocKitTest, NotesWaitForTheStoredDocumentAndFollowIt) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FS")));
    t->LigacaoNotas->SetActive(true);
    t->LigacaoNotas->Refresh();
    EXPECT_THROW(t->Notas->append(), Abort);
    EXPECT_TRUE(texts.contains(QStringLiteral("Guarde o documento primeiro!!"))) << shown();
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    t->Master->updateTransaction().commit();
    ASSERT_NO_FATAL_FAILURE(abrir(QStringLiteral("FS"), 1));
    t->Notas->append();
    t->Notas->setValue("DESCRICAO", QStringLiteral("Entregar de manhã"));
    t->Notas->post();
    EXPECT_EQ(kvtest::scalar(sys.company(), QStringLiteral("SELECT PARENT_ID FROM DOCUMENTOS_NOTAS")),
              t->Master->value("ID"));
}

TEST_F(DocKitTest, ADocumentGoneLeavesNoHandlerOnTheTables) {
    const auto handlers = [this] {
        return QList<int>{t->MemLinhas->onFieldChange.count(), t->MemLinhas->afterPost.count(),
                          t->MemLinhas->onNewRecord.count(), t->Master->onNewRecord.count()};
    };
    // The starting counts are taken with no document bound. Comparing with them instead of zero
    // allows for handlers the tables carry on their own account.
    doc.reset();
    const QList<int> sem = handlers();
    doc = std::make_unique<TDocumento>(*dm);
    doc->Bind(*t);
    doc->InstallLineHandlers();
    doc->InstallLineHandlers(); // once only
    // Shows that binding really added handlers; without this check the final comparison would also
    // hold if none had ever been installed.
    EXPECT_NE(handlers(), sem);
    doc.reset();
    EXPECT_EQ(handlers(), sem);
}

TEST_F(DocKitTest, LoadingALongDocumentRunsNoHandler) {
    // Writes the header and 500 lines directly by SQL, past the document and its handlers, so the
    // only work measured is the loading.
    exec(QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) "
                        "VALUES ('FT', 'A', EXTRACT(YEAR FROM CURRENT_DATE), 1, CURRENT_DATE, 0, 0);\n"
                        "SET TERM ^ ;\n"
                        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
                        "  WHILE (I <= 500) DO BEGIN\n"
                        "    INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                        "REF_ARTIGO, DESCRICAO, "
                        "QTD, UNIDADE, PRECO, IVA_ID, IVA_TAXA, ARMAZEM_ID) VALUES ('FT', 'A', EXTRACT(YEAR "
                        "FROM CURRENT_DATE), "
                        "1, :I, 'A1', 'A1', 'Cimento', 1, 'UN', 2, 1, 23, 1);\n"
                        "    I = I + 1;\n"
                        "  END\n"
                        "END^\n"
                        "SET TERM ; ^\n"));
    doc->SetTipoDoc(QStringLiteral("FT"));
    doc->SetSerie(QStringLiteral("A"));
    ASSERT_NO_FATAL_FAILURE(abrir(QStringLiteral("FT"), 1));
    // Taken after the master is open, so only runs caused by LoadLinhas count. Loaded lines
    // already carry their values; a handler run on each would look the article up 500 times and
    // could change stored figures.
    const int antes = doc->LineHandlerRuns();
    doc->LoadLinhas();
    EXPECT_EQ(t->MemLinhas->recordCount(), 500);
    EXPECT_EQ(doc->LineHandlerRuns(), antes);
    EXPECT_EQ(codigos, 0);
}

} // namespace

// A later subsystem's kind is found by category; a one-side kind wins over the every-side
// one; the kit's own categories cannot be taken over.
TEST(DocKindRegistry, LaterKindsAreFoundByCategoryAndSide) {
    // The category must be free when the test starts, hence the check that Of finds nothing before
    // the registration.
    const TTipoDocumento cat = TTipoDocumento(12);
    EXPECT_EQ(TDocKind::Of(cat), nullptr);
    TDocKind ambos;
    ambos.Categorias = {cat};
    ambos.Master = QStringLiteral("TESTE_AMBOS");
    // Copied from the first kind, so both share the category and differ only in Master. The first
    // is registered without a side and answers for customers and works; the second is registered
    // for suppliers and wins there.
    TDocKind fornecedor = ambos;
    fornecedor.Master = QStringLiteral("TESTE_FORNECEDOR");
    TDocKind::Registar(ambos);
    TDocKind::Registar(fornecedor, teFornecedor);
    struct Caso { TTipoEntidade lado; const char* master; };
    for (const Caso& c : {Caso{teCliente, "TESTE_AMBOS"}, Caso{teObras, "TESTE_AMBOS"},
                          Caso{teFornecedor, "TESTE_FORNECEDOR"}}) {
        const TDocKind* k = TDocKind::Of(cat, c.lado);
        ASSERT_NE(k, nullptr) << c.master;
        EXPECT_EQ(k->Master, QLatin1String(c.master));
    }
    TDocKind invasor;
    invasor.Categorias = {tdVendasCompras};
    EXPECT_THROW(TDocKind::Registar(invasor), std::invalid_argument);
    EXPECT_NE(TDocKind::Of(tdVendasCompras)->Master, QStringLiteral(""));
}
