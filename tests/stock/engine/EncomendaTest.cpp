// The order document on the document kit: the movement and control rows a closing
// writes, a failing writer, the postings and the "Lançar em Stocks" commands, marking
// satisfied by hand, the synchronisation stamps, the due date and the control values of
// loaded lines.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/Encomenda.h"
#include "stock/engine/StockEngine.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// New orders are dated today, so this is the ANO by which the tests find their rows in SQL.
const int kAno = QDate::currentDate().year();

// A customer order type (due date by payment condition), warehouses 1 and 2, article A,
// grid article G, a 30-day payment condition, a delivery note.
const char* const kEmpresa =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Obra');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_ADV) "
    "VALUES ('ECL', 'Encomenda de cliente', 4, 0, 0, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_ADV) "
    "VALUES ('ECS', 'Encomenda sem vencimento', 4, 0, 0, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('GR', 'Guia de remessa', 5, 0, -1);\n"
    "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS, CONDICAO) VALUES (3, '30 dias', 30, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A', 'Cimento');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G', 'Camisola', 1);\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente');\n";

// One memory line as the editor leaves it after its calculation.
struct Linha {
    int linha;
    QString artigo;   // REF_ARTIGO; empty: a text line
    QString codigo{}; // empty: the article
    // Quantity as typed; the expected movements show that a line with 0 here writes none.
    double qtd = 0;
    double qtdTotal = -1; // below 0: qtd
    // Amounts of the whole line, not per unit: incidencia is what remains after the discounts, and
    // desco and descoFinal are what they took off.
    double incidencia = 0, desco = 0, descoFinal = 0;
    // A null leaves the line without a warehouse, and closing then falls back on the header's.
    QVariant armazem = 1;
    // The line is one size and colour of a grid article: artigo holds the article, codigo the
    // reference.
    bool referencia = false;
    QString hor{}, ver{};
};

// One size and colour of a grid line, tied to it by linha. Nothing checks here that the line
// exists, which one test uses on purpose.
struct Celula {
    int linha;
    QString referencia, hor, ver;
    double qtd;
};

// Works on a real TEncomenda over a scratch company. nova fills the memory tables as the editor
// would, the document or TDocPostings stores them, and rows, value and encomendado read the
// outcome from the database and not from the document.
struct EncomendaTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TEncomenda> doc;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresa)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        t = MakeDocTables(*dm, tdEncomendas, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TEncomenda>(*dm);
        doc->Bind(*t);
        // Type and series are set before the header is filtered, since they decide which orders it
        // covers.
        doc->SetTipoDoc(QStringLiteral("ECL"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
    }
    // The document is bound to tables that belong to the fixture's owner, so it is released before
    // they are.
    void TearDown() override { doc.reset(); }

    QVariant value(const QString& sql, const QVariantMap& p = {}) { return kvtest::scalar(db(), sql, p); }
    // Each row becomes one text with its columns joined by a bar, so a whole result compares with
    // a list of strings. A null gives an empty column.
    QStringList rows(const QString& sql, const QVariantMap& p = {}) {
        QStringList out;
        db::Transaction tr(db(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        for (auto it = p.cbegin(); it != p.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                // Adding 0.0 turns a negative zero into a plain 0, and ten digits hide binary
                // rounding noise; trimming removes the padding of fixed-width columns.
                r << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble() + 0.0, 'g', 10)
                                                      : v.toString().trimmed());
            }
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }

    // A new order of customer 1 with the lines and cells, in the header's warehouse.
    void nova(const std::vector<Linha>& linhas, const std::vector<Celula>& celulas = {}, double cambio = 1,
              QVariant armazem = 2) {
        // NovoDocumento comes before the defaults of InitTblDocMaster, and the test's own values
        // come last so that they are not overwritten.
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->InitTblDocMaster();
        t->Master->setValue("ENTIDADE_ID", 1);
        t->Master->setValue("ARMAZEM_ID", armazem);
        t->Master->setValue("CAMBIO", cambio);
        MemTable* l = t->MemLinhas;
        for (const Linha& x : linhas) {
            l->append();
            l->setValue("Linha", x.linha);
            l->setValue("REF_ARTIGO", x.artigo);
            l->setValue("Codigo", x.codigo.isEmpty() ? x.artigo : x.codigo);
            l->setValue("Descricao", x.artigo.isEmpty() ? QStringLiteral("Texto") : x.artigo);
            l->setValue("Qtd", x.qtd);
            l->setValue("QtdFactor", 1.0);
            // For example qtd 2 with qtdTotal 0 stores 0, while qtd 5 with the default -1 stores
            // 5.
            l->setValue("QtdTotal", x.qtdTotal < 0 ? x.qtd : x.qtdTotal);
            l->setValue("VIncidencia", x.incidencia);
            l->setValue("VDesco", x.desco);
            l->setValue("VDescoFinal", x.descoFinal);
            l->setValue("Total", x.incidencia);
            // Any discount amount is given as 10 %, which fits the A line: 12.50 less 1.25 is
            // 11.25.
            l->setValue("Desconto_1", x.desco > 0 ? 10.0 : 0.0);
            l->setValue("Un", QStringLiteral("UN"));
            l->setValue("Armazem", x.armazem);
            l->setValue("IS_REFERENCIA", x.referencia);
            l->setValue("HOR", x.hor);
            l->setValue("VER", x.ver);
            // A reference line of G is already one cell of the grid, so it counts as having no
            // grid of its own.
            l->setValue("Tem_Grelhas", x.artigo == QLatin1String("G") && !x.referencia);
            // As a new line of the editor starts.
            for (const char* f : {"IRS_DEDUZIR", "Tem_Linhas", "ReadOnly", "Tem_Lotes", "Tem_Series"})
                l->setValue(f, false);
            l->post();
        }
        MemTable* g = doc->TblMemDocGrelhas();
        // The grid table may still be closed on a new order, and appending needs it open.
        if (!g->active()) g->open();
        int ordem = 0;
        for (const Celula& c : celulas) {
            g->append();
            g->setValue("CODIGO", QStringLiteral("G"));
            g->setValue("REFERENCIA", c.referencia);
            g->setValue("HOR", c.hor);
            g->setValue("VER", c.ver);
            g->setValue("QTD", c.qtd);
            g->setValue("LINHA", c.linha);
            g->setValue("ORDEM", ordem++);
            g->post();
        }
    }
    int numero() { return t->Master->value("NUMERO").toInt(); }
    // The N and Y parameters of the SQL that addresses the current order; type and series are
    // written out in that SQL.
    QVariantMap chave() { return {{"N", numero()}, {"Y", kAno}}; }
    // The state as stored, which can differ from the header in memory: "0" open, "1" closed, and
    // an empty text when the order was not stored. It looks for type ECL.
    QString estado() {
        return value(QStringLiteral("SELECT ESTADO FROM ENCOMENDAS WHERE TIPO_DOC = 'ECL' AND NUMERO = :N"),
                     {{"N", numero()}})
            .toString();
    }
    // Quantity of article A ordered by customers in a warehouse, 0 when there is no row. Warehouse
    // 0 is not one of the two created; the tests expect it to follow what warehouse 1 receives.
    double encomendado(int armazem) {
        return value(QStringLiteral(
                         "SELECT COALESCE(SUM(QTD_ENC_CLI), 0) FROM STOCK_ARMAZENS WHERE CODIGO = 'A' "
                         "AND ARMAZEM_ID = :W"),
                     {{"W", armazem}})
            .toDouble();
    }
};

// The A line (5 at 2.50 less 10 %), the reference line R of G, a text line, a line of
// quantity 0, a line without warehouse, the grid line G with cells 1/2/0 and a line of
// QtdTotal 0.
const std::vector<Linha> kLinhas = {
    {.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 11.25, .desco = 1.25},
    {.linha = 2,
     .artigo = "G",
     .codigo = "R",
     .qtd = 2,
     .incidencia = 10,
     .referencia = true,
     .hor = "AZUL",
     .ver = "M"},
    {.linha = 3, .artigo = "", .qtd = 0},
    {.linha = 4, .artigo = "A", .qtd = 0},
    {.linha = 5, .artigo = "A", .qtd = 1, .incidencia = 3, .armazem = QVariant()},
    {.linha = 6, .artigo = "G", .qtd = 3, .incidencia = 30},
    {.linha = 7, .artigo = "A", .qtd = 2, .qtdTotal = 0, .incidencia = 0, .desco = 1, .descoFinal = 0.5},
};
const std::vector<Celula> kCelulas = {
    {6, "GAZS", "AZUL", "S", 1}, {6, "GAZM", "AZUL", "M", 2}, {6, "GVDS", "VERDE", "S", 0}};

// Movements that are not voided, in a fixed order so that they compare row by row. A missing unit
// reads as "-" to tell it from an empty one.
const QString kMovimentos = QStringLiteral("SELECT LINHA, IS_REFERENCIA, ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, "
                                           "VER, QTD_TOTAL, QTD_FACTOR, PRECO_LIQUIDO, "
                                           "PRECO, COALESCE(UN_ID, '-') FROM ENCOMENDAS_MOVIMENTOS WHERE "
                                           "NUMERO = :N AND ANULADO = 0 ORDER BY LINHA, "
                                           "IS_REFERENCIA, CODIGO");

} // namespace

// Closing writes one movement for each article line with a quantity and one more for each
// reference or filled grid cell. Text lines and lines of quantity 0 give none.
TEST_F(EncomendaTest, ClosingWritesOneMovementPerItemAndTheControlRows) {
    struct Caso {
        const char* what;
        std::vector<Linha> linhas;
        std::vector<Celula> celulas;
        // Divides the prices: at 2, the net 2.25 becomes 1.125 and the gross 2.5 becomes 1.25.
        double cambio;
        QStringList movimentos;
    } casos[] = {
        {"the lines of every kind",
         kLinhas,
         kCelulas,
         1,
         {"1|0|1|A|A|||5|1|2.25|2.5|UN", "2|0|1|G|G|||2|1|5|5|UN", "2|1|1|G|R|AZUL|M|2|1|5|5|UN",
          "5|0|2|A|A|||1|1|3|3|UN", "6|0|1|G|G|||3|1|10|10|UN", "6|1|1|G|GAZM|AZUL|M|2|1|10|10|UN",
          "6|1|1|G|GAZS|AZUL|S|1|1|10|10|UN", "7|0|1|A|A|||0|1|0|1.5|UN"}},
        {"an order in dollars",
         {{.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 11.25, .desco = 1.25}},
         {},
         2,
         {"1|0|1|A|A|||5|1|1.125|1.25|UN"}},
        {"a cell whose line is missing",
         {{.linha = 1, .artigo = "A", .qtd = 1, .incidencia = 2}},
         {{9, "GAZS", "AZUL", "S", 4}},
         2,
         {"1|0|1|A|A|||1|1|1|1|UN", "9|1|2|G|GAZS|AZUL|S|4|1|||-"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // No cancel is needed between the cases, because each order is stored before the next one
        // starts.
        nova(c.linhas, c.celulas, c.cambio);
        // The first argument asks for the closing; with false the order is stored and stays open.
        ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
        EXPECT_EQ(estado(), QStringLiteral("1"));
        EXPECT_EQ(rows(kMovimentos, {{"N", numero()}}), c.movimentos);
    }
}

// A reopened order keeps its number, so its second closing meets the rows of the first. Control
// rows must be replaced, while movements are voided and written anew.
TEST_F(EncomendaTest, ControlRowsAreRebuiltNotDoubledByASecondClosing) {
    nova(kLinhas, kCelulas);
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    // No filter on voided rows here: any left from the first closing would show up as a double.
    const QString controlo = QStringLiteral(
        "SELECT LINHA, IS_REFERENCIA, HOR, VER, CODIGO, ARMAZEM_ID, QTD_ENCOMENDADA FROM ENCOMENDAS_CONTROLO "
        "WHERE NUMERO = :N ORDER BY LINHA, IS_REFERENCIA, HOR, VER");
    const QStringList esperado{"1|0|||A|1|5", "2|0|||G|1|2",         "2|1|AZUL|M|R|1|2",   "5|0|||A|2|1",
                               "6|0|||G|1|3", "6|1|AZUL|M|GAZM|1|2", "6|1|AZUL|S|GAZS|1|1"};
    EXPECT_EQ(rows(controlo, {{"N", numero()}}), esperado);
    // Reopened and closed again: the same rows once, and a new set of movements.
    ASSERT_EQ(kvtest::runSql(db(), QStringLiteral("EXECUTE PROCEDURE ANULAR_ENCOMENDA 'ECL', :N, :Y, 'A', 0"),
                             chave()),
              QStringLiteral("1"));
    // The procedure changed the order in the database, so the header is read again before it is
    // edited; otherwise it would still hold the closed state.
    t->Master->refreshRecord();
    t->Master->edit();
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    EXPECT_EQ(rows(controlo, {{"N", numero()}}), esperado);
    // Still 8, as after the first closing: the first set is voided and no longer counted.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS_MOVIMENTOS WHERE NUMERO = :N AND ANULADO = 0"),
              {{"N", numero()}})
            .toInt(),
        8);
}

// Closing has to be all or nothing: a movement that cannot be written must take the header, the
// lines and the control rows back with it.
TEST_F(EncomendaTest, AFailingMovementWriterStoresNothingOfTheClosing) {
    // The trigger fails while FALHAR has a row, so the failure can be turned off by emptying the
    // table. The table is committed before the trigger that reads it is created, and SET TERM lets
    // the trigger's body hold semicolons.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE 'falha de teste';\n"
                        "CREATE TABLE FALHAR (X INTEGER);\n"
                        "COMMIT;\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER TESTE_FALHA FOR ENCOMENDAS_MOVIMENTOS BEFORE INSERT AS\n"
                        "BEGIN IF (EXISTS (SELECT 1 FROM FALHAR)) THEN EXCEPTION E_TESTE; END^\n"
                        "SET TERM ; ^\n"
                        "INSERT INTO FALHAR VALUES (1);\n"));
    // A new order keeps no number and no row.
    nova({{.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 10}});
    EXPECT_FALSE(doc->SaveDocumento(true, false, false, true));
    // The message shown has to name the table whose writer failed.
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("_MOVIMENTOS")));
    // Counts cannot be negative, so a sum of 0 means that each of the four tables is empty.
    // RDB$DATABASE has a single row and serves to select the expression once.
    EXPECT_EQ(
        value(QStringLiteral("SELECT (SELECT COUNT(*) FROM ENCOMENDAS) + (SELECT COUNT(*) FROM "
                             "ENCOMENDAS_LINHAS) + (SELECT COUNT(*) FROM ENCOMENDAS_MOVIMENTOS) + (SELECT "
                             "COUNT(*) FROM ENCOMENDAS_CONTROLO) FROM RDB$DATABASE"))
            .toInt(),
        0);
    // An open one stays open.
    t->Master->cancel();
    nova({{.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 10}});
    // Stored without closing: no movement is written, so the trigger does not fire and the save
    // succeeds.
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(estado(), QStringLiteral("0"));
    t->Master->edit();
    EXPECT_FALSE(doc->SaveDocumento(true, false, false, true));
    // Read from the database: the failed closing left the stored state at 0.
    EXPECT_EQ(estado(), QStringLiteral("0"));
    // A line without a warehouse of its own nor the header's refuses the closing.
    exec(QStringLiteral("DELETE FROM FALHAR;"));
    // The refused order is still being edited and is dropped before a new one starts.
    t->Master->cancel();
    // Earlier messages are removed so that the one checked below belongs to this refusal.
    texts.clear();
    nova({{.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 10, .armazem = QVariant()}}, {}, 1, QVariant());
    EXPECT_FALSE(doc->SaveDocumento(true, false, false, true));
    EXPECT_TRUE(
        texts.join(QLatin1Char(' '))
            .contains(QStringLiteral("Existem linhas sem armazém: o documento não pode movimentar stock.")))
        << shown();
}

// Follows one order through posting, a refused second posting, a reversal with and without the
// right, and a new posting. Each command gets a fresh TDocPostings, so what it decides comes from
// the document and the database.
TEST_F(EncomendaTest, PostedOnClosingPostedAgainAfterAReversalWithTheRight) {
    // This user has no right to reverse until the grant further down.
    logIn(50, QStringLiteral("RUI"), false);
    nova({{.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 10}});
    // Closed without its posting (a program ended in between): "Lançar em Stocks" applies it.
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar(false, true, false).Fechado) << shown();
    EXPECT_EQ(estado(), QStringLiteral("1"));
    // Closed, yet nothing is counted as ordered: the state and the stock figures are separate
    // steps.
    EXPECT_EQ(encomendado(0), 0);
    EXPECT_EQ(TDocPostings(*doc, *dm).LancarStocks().Feitos, QList<TLancamento>{TLancamento::Stocks});
    // The line's own warehouse 1 gets the 5, not the header's 2.
    EXPECT_EQ(encomendado(1), 5);
    EXPECT_EQ(encomendado(0), 5);

    // A second posting answers with a notice and changes nothing; applied twice, the 5 would
    // become 10.
    EXPECT_EQ(TDocPostings(*doc, *dm).LancarStocks().Aviso,
              QStringLiteral("Este documento já está lançado em stocks!"));
    EXPECT_EQ(TDocPostings(*doc, *dm).ReverterStocks(30320).Aviso, QStringLiteral("Opção não autorizada!"));
    // The refused reversal left the figures untouched.
    EXPECT_EQ(encomendado(0), 5);
    // The same number that is passed to ReverterStocks: the caller names the right to be checked.
    grant(50, 30320, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    EXPECT_EQ(TDocPostings(*doc, *dm).ReverterStocks(30320).Feitos, QList<TLancamento>{TLancamento::Stocks});
    EXPECT_EQ(encomendado(0), 0);
    // Written and applied once more.
    EXPECT_EQ(TDocPostings(*doc, *dm).LancarStocks().Feitos, QList<TLancamento>{TLancamento::Stocks});
    EXPECT_EQ(encomendado(0), 5);
    // The reversal voided the first movement and the new posting wrote another, so one is live.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS_MOVIMENTOS WHERE ANULADO = 0")).toInt(),
              1);
    // Control rows are replaced and not voided, so the whole table is counted.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ENCOMENDAS_CONTROLO")).toInt(), 1);
}

// Marking by hand takes what is still outstanding out of the ordered quantity, for one line or for
// the whole order. It needs a stored and closed order, and the database has the last word.
TEST_F(EncomendaTest, MarkedSatisfiedOnlyWhenStoredClosedAndConfirmedByTheDatabase) {
    nova({{.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 10},
          {.linha = 2, .artigo = "A", .qtd = 3, .incidencia = 6}});
    // Being typed: refused.
    EXPECT_FALSE(doc->MarcarComoSatisfeita());
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // Open: refused.
    EXPECT_FALSE(doc->MarcarComoSatisfeita());
    // The save ended the editing, so the header is opened again for the closing.
    t->Master->edit();
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    // Both lines together: 5 + 3 = 8.
    EXPECT_EQ(encomendado(0), 8);

    EXPECT_TRUE(doc->MarcarLinhaComoSatisfeita(2));
    EXPECT_EQ(encomendado(0), 5);
    EXPECT_TRUE(doc->MarcarComoSatisfeita());
    EXPECT_EQ(t->Master->value("SITUACAO").toInt(), 2);
    EXPECT_EQ(t->Master->value("SATISFEITO_MANUAL_POR").toString(), QStringLiteral("RUI"));
    EXPECT_EQ(encomendado(0), 0);
    // Twice: already marked, still a success.
    EXPECT_TRUE(doc->MarcarComoSatisfeita());
    // Reopened meanwhile by someone else: the database refuses, nothing stays.
    exec(QStringLiteral("UPDATE ENCOMENDAS SET ESTADO = 0, SATISFEITO_MANUAL = 0;"));
    t->Master->edit();
    // The header says closed while the order was reopened behind it, so the refusal cannot come
    // from the state held in memory.
    t->Master->setValue("ESTADO", 1);
    t->Master->post();
    EXPECT_FALSE(doc->MarcarComoSatisfeita());
    EXPECT_EQ(t->Master->value("ESTADO").toInt(), 0); // read again
}

TEST_F(EncomendaTest, StampsDueDateAndControlValuesOfLoadedLines) {
    nova({{.linha = 1, .artigo = "A", .qtd = 5, .incidencia = 10}});
    // A header not stored yet, or while the engine works: nothing.
    EXPECT_FALSE(doc->UpdateToSync());
    // BeginWorking and EndWorking go in pairs; between them UpdateToSync does nothing.
    doc->BeginWorking();
    EXPECT_FALSE(doc->UpdateToSync());
    doc->EndWorking();
    // The due date: 30 days with the type's condition, the date itself without it.
    const QDate data = t->Master->value("DATA").toDate();
    t->Master->setValue("COND_PAG_ID", 3);
    doc->UpdateVencimento();
    // Condition 3 has 30 days, and type ECL, with DOC_ADV 1, uses it.
    EXPECT_EQ(t->Master->value("DATA_VENCIMENTO").toDate(), data.addDays(30));
    doc->SetTipoDoc(QStringLiteral("ECS"));
    doc->UpdateVencimento();
    // ECS has DOC_ADV 0: the condition is removed from the header as well as ignored, and the due
    // date falls back to the document's date.
    EXPECT_TRUE(t->Master->value("COND_PAG_ID").isNull());
    EXPECT_EQ(t->Master->value("DATA_VENCIMENTO").toDate(), data);
    // Back to ECL before storing, because the rows inserted below refer to the order by that type.
    doc->SetTipoDoc(QStringLiteral("ECL"));
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();

    // A delivery of 3 copied from the line.
    exec(QStringLiteral(
             "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
             "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, DESTINO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, "
             "REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('GR', 'A', %1, 1, "
             "CURRENT_DATE, 1, 'A', 'A', 3, -1, 0, 0, 4, 'ECL', 'A', %1, %2, 1);\n"
             "EXECUTE PROCEDURE PROCESSAR_STOCKS 'GR', 1, %1, 'A', 1, 'RUI';\n")
             .arg(kAno)
             .arg(numero()));
    // Loaded after the delivery was processed, since the satisfied and pending values are worked
    // out from what the database holds at that moment.
    doc->LoadLinhas();
    MemTable* l = t->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Linha"), 1));
    // 3 of 5 delivered leaves 2 pending, which is 60 % and 40 %.
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4")
                  .arg(l->value("Qtd_Satisfeita").toDouble())
                  .arg(l->value("Qtd_Pendente").toDouble())
                  .arg(l->value("Per_Satisfeita").toDouble())
                  .arg(l->value("Per_Pendente").toDouble()),
              QStringLiteral("3 2 60 40"));
    // Pending quantities are shown with the document's own quantity format.
    EXPECT_EQ(l->fieldByName(QStringLiteral("Qtd_Pendente")).displayFormat(), doc->Doc_QDisplayFormat());

    // The stamps reach the live movements only.
    exec(QStringLiteral(
             "INSERT INTO ENCOMENDAS_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ARMAZEM_ID, ARTIGO_ID, "
             "CODIGO, IS_REFERENCIA, STK_OK, ANULADO) VALUES ('ECL', 'A', %1, %2, 1, 'A', 'A', 0, 0, 1);\n")
             .arg(kAno)
             .arg(numero()));
    // Ordered by ANULADO, so index 0 is the live movement and index 1 the voided one just
    // inserted.
    const QString carimbos =
        QStringLiteral("SELECT ANULADO, LASTCHANGE FROM ENCOMENDAS_MOVIMENTOS ORDER BY ANULADO");
    const QStringList antes = rows(carimbos);
    ASSERT_EQ(antes.size(), 2);
    // Lets the clock move on, so that a new stamp cannot equal the old one.
    QThread::msleep(20);
    EXPECT_TRUE(doc->UpdateToSync());
    const QStringList depois = rows(carimbos);
    ASSERT_EQ(depois.size(), 2);
    EXPECT_NE(depois[0], antes[0]); // live
    EXPECT_EQ(depois[1], antes[1]); // voided

    // Grid rows: a null line removes them all, a line only its own.
    exec(QStringLiteral(
             "INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REFERENCIA) VALUES "
             "('ECL', 'A', %1, %2, 1, 'X1');\n"
             "INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REFERENCIA) VALUES "
             "('ECL', 'A', %1, %2, 2, 'X2');\n"
             "INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REFERENCIA) VALUES "
             "('ECL', 'A', %1, %2, 2, 'X3');\n")
             .arg(kAno)
             .arg(numero()));
    // LIST joins the references left into one text and gives null when there are none.
    const QString grelhas =
        QStringLiteral("SELECT LIST(REFERENCIA) FROM (SELECT REFERENCIA FROM ENCOMENDAS_GRELHAS "
                       "ORDER BY REFERENCIA)");
    ASSERT_TRUE(doc->EliminarDocGrelhas(2));
    // The deletion runs in the header's update transaction; it is committed so that the query that
    // follows can see it.
    t->Master->updateTransaction().commit();
    EXPECT_EQ(value(grelhas).toString(), QStringLiteral("X1"));
    ASSERT_TRUE(doc->EliminarDocGrelhas(QVariant()));
    t->Master->updateTransaction().commit();
    // A null here means that no grid row is left.
    EXPECT_TRUE(value(grelhas).isNull());
}
