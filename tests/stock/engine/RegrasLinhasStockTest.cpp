// The stock lines' rules through the memory lines of a stock-movement document with no
// window: the warehouse every line needs and the next one takes, composites and their
// children, what a changed line drops, the warehouse chooser, where batches and serial
// numbers come from, and the check of a posted line.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "XlsFixture.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/ImportLinhasExcel.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Spreadsheet.h"
#include "stock/engine/MovimentoStock.h"
#include "stock/engine/RegrasLinhasStock.h"
#include "stock/engine/StockEngine.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

// Warehouses 1 to 3; works types out (SO), back (DO) and out recalculated only when saved
// (SR); transfers out (TA) and in (TE). A cement A (10 in warehouse 1, 7 in 3), sand B,
// batch articles L and LC (LC with serial numbers too, costed by them), serial articles S and N (N numbers
// its own), an aggregate K of 2 A and 3 B.
const char* const kEmpresaRegras =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (3, 'Loja');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('SO', 'Saída para obra', 7, 1, -1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('DO', 'Devolução de obra', 7, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_ROS) "
    "VALUES ('SR', 'Saída recalculada', 7, 1, -1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('TA', 'Transferência', 6, 1, -1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('TE', 'Transferência de entrada', 6, 1, 1);\n"
    "UPDATE TAB_TIPODOC SET DECIMAIS_PRECO = 2, DECIMAIS_QTD = 2, DECIMAIS_TOTAIS = 2;\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A', 'Cimento');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('B', 'Areia');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L', 'Tinta', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES) VALUES ('S', 'Gerador', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES, AUTO_NUMSERIES) VALUES ('N', 'Serra', 1, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES, TEM_NUMSERIES, CUSTO_NUMSERIES) VALUES ('LC', 'Verniz', "
    "1, 1, "
    "1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('K', 'Kit', 'UN', 2);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 1, 'A', 'Cimento', 2, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 2, 'B', 'Areia', 3, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('A', 3);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A', 'A', 1, 0, 0, 0, 10);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A', 'A', 3, 0, 0, 0, 7);\n";

// Each test opens the company and then works on one document at a time, made by novo() and typed
// into through linha(). The entry e and the rules r both work on doc, and doc is bound to the
// tables in t, so all four are made together and dropped together.
struct RegrasLinhasStockTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TMovimentoStock> doc;
    // Handed to each TEntradaLinhas the test makes, so it lasts through all of the test's
    // documents, while t, doc, e and r are made again for each one.
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> e;
    std::unique_ptr<TRegrasLinhasStock> r;
    // Entries read "lotes 1" or "series 0", the number being the flag the callback got. It is not
    // emptied by novo(), so a test that reads it clears it just before the step it measures.
    QStringList pedidos; // the line dialogs asked for, in order

    // Opens the company only; no document exists until the test calls novo(), and l() cannot be
    // used before that because t is still null.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresaRegras)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
    }
    void TearDown() override { fechar(); }
    // Takes the objects down in the reverse of the order novo() makes them: the rules and the
    // entry work on doc, and doc on the tables. With nothing open it does nothing, as resetting an
    // empty pointer and deleting null are harmless, so novo() can start with it and TearDown() end
    // with it.
    void fechar() {
        r.reset();
        e.reset();
        doc.reset();
        delete t;
        t = nullptr;
    }
    // A new document of the type; a transfer leaves from the header's warehouse.
    void novo(const QString& tipo, const QVariant& armazemCabecalho = QVariant(),
              TOpcoesRegrasStock opcoes = {}) {
        fechar();
        // The kind of document is told from the first letter of the type: TA and TE are transfers,
        // SO, DO and SR works documents. A transfer type added to the company data must start with
        // T too, and no other type may.
        const bool transferencia = tipo.startsWith(QLatin1Char('T'));
        t = MakeDocTables(*dm, transferencia ? tdStocksArmz : tdStocksObra, teFornecedor, &owner);
        t->Open();
        doc = std::make_unique<TMovimentoStock>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetModoArmazens(transferencia);
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        // A failed assertion here only leaves novo(), with e and r still null. That is why the
        // tests call it inside ASSERT_NO_FATAL_FAILURE, which stops the test as well.
        ASSERT_TRUE(doc->NovoDocumento(true));
        // A new document may come with a line already open. It is dropped so that every line in a
        // test is one the test added itself.
        if (l()->isEditing()) l()->cancel();
        // The same warehouse goes to the header and to the document's last used one. Left null, as
        // the works documents do, a first line has no warehouse to start from.
        t->Master->setValue("ARMAZEM_ID", armazemCabecalho);
        doc->SetUltimoArmazem(armazemCabecalho);
        e = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        e->CompostosExpandidos = TipoCompostoBit(tcAgregado);
        // The rules get the last warehouse by way of the document itself, so the tests can set it
        // with SetUltimoArmazem() and read with UltimoArmazem() what a posted line left there.
        r = std::make_unique<TRegrasLinhasStock>(*doc, TUltimoArmazem::De(*doc), opcoes);
        r->ModoArmazem = transferencia;
        // The two callbacks only note that a dialog would have opened and change nothing in the
        // line. The batch cost test puts the real step in place of the first one.
        r->VerificarLotes = [this](bool mostrar) { pedidos << QStringLiteral("lotes %1").arg(mostrar); };
        r->VerificarNumSeries = [this](bool mostrar) { pedidos << QStringLiteral("series %1").arg(mostrar); };
    }
    MemTable* l() const { return t->MemLinhas; }
    // A posted line of the code in the warehouse (the one the new line took when null).
    int linha(const QString& codigo, double qtd = 1, const QVariant& armazem = QVariant()) {
        // Types a line as a user would: warehouse, article, quantity, post. The post runs the line
        // rules, so it throws kv::Abort when they refuse the line, and the number returned is that
        // of the row current after it. With a null armazem the field is not touched at all, which
        // differs from writing null into it.
        l()->append();
        if (!armazem.isNull()) l()->setValue("Armazem", armazem);
        e->ProdutoChanged(codigo, false);
        // An aggregate's components posted it on the way.
        if (!l()->isEditing()) l()->edit();
        l()->setValue("Qtd", qtd);
        l()->post();
        return l()->value("Linha").toInt();
    }
    // A grid, a serial-number and a batch row of a line, in the line's warehouse.
    void detalhes(int n) {
        // Writes straight into the three detail tables, opening those not yet open, and ties the
        // rows to the line by its number in LINHA. No dialog is involved, so a test can give a
        // line details its article would not normally ask for.
        for (MemTable* m : {doc->TblMemDocGrelhas(), doc->TblMemDocNumSeries(), doc->TblMemDocLotes()}) {
            if (!m->active()) m->open();
            m->append();
            m->setValue("LINHA", n);
            m->setValue("CODIGO", QStringLiteral("X%1").arg(n));
            // It is 1 whatever the line has. The chooser test depends on that: its lines are in
            // warehouse 2, so a detail row still showing 1 was not touched and one showing 3 was
            // moved.
            m->setValue("ARMAZEM_ID", 1);
            if (m == doc->TblMemDocLotes()) m->setValue("LOTE", QStringLiteral("L%1").arg(n));
            m->post();
        }
    }
    static int contar(MemTable* m, int n) {
        int c = 0;
        // Adds the comparison as 0 or 1 for each row. The scan leaves the table past its last row,
        // so a caller that needs a given row must go to it again.
        for (m->first(); !m->eof(); m->next()) c += m->value("LINHA").toInt() == n;
        return c;
    }
    static QStringList armazens(MemTable* m) {
        // One entry per row in table order, repeats included, so comparing the list checks the
        // number of rows as well as their warehouses.
        QStringList out;
        for (m->first(); !m->eof(); m->next()) out << m->value("ARMAZEM_ID").toString();
        return out;
    }
    // Makes line n the current one and answers false when there is none. Edits, r->Lotes() and the
    // other checks of a line work on the current row, so tests come here first after a scan.
    bool ir(int n) { return l()->locate(QStringLiteral("Linha"), n); }
};

TEST_F(RegrasLinhasStockTest, EveryLineNeedsAWarehouseAndTheNextTakesTheOneLastPosted) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("SO")));
    // Null, zero and an empty text must all count as no warehouse, since the field can hold any of
    // them after being cleared.
    for (const QVariant& vazio : {QVariant(), QVariant(0), QVariant(QString())}) {
        texts.clear();
        l()->append();
        l()->setValue("Armazem", vazio);
        l()->setValue("Descricao", QStringLiteral("sem armazém"));
        EXPECT_THROW(l()->post(), kv::Abort) << vazio.toString().toStdString();
        EXPECT_EQ(texts, QStringList{QString::fromUtf8(TRegrasLinhasStock::kSemArmazem)});
        // A refused post leaves the line open, so it is cancelled before the next case; that is
        // also why the table must be empty after the three.
        l()->cancel();
    }
    EXPECT_TRUE(l()->isEmpty());

    linha(QStringLiteral("A"), 1, 2);
    EXPECT_EQ(doc->UltimoArmazem().toInt(), 2);
    l()->append();
    EXPECT_EQ(l()->value("Armazem").toInt(), 2);
    l()->cancel();
    // The user's own choice on a line carries on to the next.
    linha(QStringLiteral("B"), 1, 3);
    l()->append();
    EXPECT_EQ(l()->value("Armazem").toInt(), 3);
    l()->cancel();
}

TEST_F(RegrasLinhasStockTest, AnAggregateBringsItsComponentsWhichFollowItsQuantityAndGoWithIt) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("SO")));
    // This line has the same article as the kit's first component but does not belong to the kit.
    // It shows later that deleting the kit removes lines by their parent and not by their article.
    const int outra = linha(QStringLiteral("A"), 4, 1);
    const int pai = linha(QStringLiteral("K"), 1);
    // Four lines: the loose A, the kit K, and its components A and B, which came in without being
    // typed.
    ASSERT_EQ(l()->recordCount(), 4);
    ASSERT_TRUE(l()->value("Tem_Linhas").toBool());
    QList<int> filhos;
    for (l()->first(); !l()->eof(); l()->next())
        if (l()->value("PARENT_LINHA").toInt() == pai) filhos << l()->value("Linha").toInt();
    ASSERT_EQ(filhos.size(), 2);

    struct Caso {
        // A kit holds 2 of A and 3 of B, so 3 kits need 6 and 9, and half a kit 1 and 1.5. The
        // cases run on the same lines one after the other, 1 to 3 to 0.5 to 1, so a component
        // worked out from an already changed quantity would drift from these numbers. All the
        // values are exact in binary, so they can be compared with EXPECT_EQ.
        double qtdPai, filho1, filho2;
    } casos[] = {{3, 6, 9}, {0.5, 1, 1.5}, {1, 2, 3}};
    for (const Caso& c : casos) {
        ASSERT_TRUE(ir(pai));
        l()->edit();
        l()->setValue("Qtd", c.qtdPai);
        l()->post();
        // Worked out whole: what moves the stock (base units) follows too.
        ASSERT_TRUE(ir(filhos[0]));
        EXPECT_EQ(l()->value("Qtd").toDouble(), c.filho1) << c.qtdPai;
        EXPECT_EQ(l()->value("QtdTotal").toDouble(), c.filho1) << c.qtdPai;
        ASSERT_TRUE(ir(filhos[1]));
        EXPECT_EQ(l()->value("Qtd").toDouble(), c.filho2) << c.qtdPai;
        EXPECT_EQ(l()->value("QtdTotal").toDouble(), c.filho2) << c.qtdPai;
    }

    // Every one of the four lines gets a row in each detail table, so after the kit is deleted the
    // one row left in each must be that of the loose line.
    for (int n : {outra, pai, filhos[0], filhos[1]}) detalhes(n);
    ASSERT_TRUE(ir(pai));
    // Only the parent is deleted here; its two components and the details of all three have to go
    // as a result.
    l()->deleteRecord();
    EXPECT_EQ(l()->recordCount(), 1);
    l()->first();
    EXPECT_EQ(l()->value("Linha").toInt(), outra);
    for (MemTable* m : {doc->TblMemDocGrelhas(), doc->TblMemDocNumSeries(), doc->TblMemDocLotes()}) {
        EXPECT_EQ(m->recordCount(), 1);
        EXPECT_EQ(contar(m, outra), 1);
    }
    // The document's total is the line left.
    EXPECT_EQ(doc->TotaisDoc().TTotal, l()->value("Total").toDouble());
}

TEST_F(RegrasLinhasStockTest, AChangedWarehouseOrArticleDropsTheLinesSerialsAndBatches) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("SO")));
    struct Caso {
        const char* campo;
        QVariant valor;
        // The detail rows of the line expected to remain in each table, out of the one detalhes()
        // adds. A new warehouse drops serials and batches, a new article drops the grid rows too,
        // another LOTE drops only the batches, and quantity or description drop nothing.
        int series, lotes, grelhas;
        bool pedeLotes;
    } casos[] = {{"Armazem", 3, 0, 0, 1, false},
                 // The new article's line has no batch of its own: the batch step looks.
                 {"Codigo", QStringLiteral("B"), 0, 0, 0, true},
                 {"Qtd", 3.0, 1, 1, 1, false},
                 {"Descricao", QStringLiteral("outra"), 1, 1, 1, false},
                 {"LOTE", QStringLiteral("L2"), 1, 0, 1, true}};
    for (const Caso& c : casos) {
        // All cases share the document, each with a line of its own, and rows are counted by that
        // line's number so that those of earlier cases do not matter. The line starts in warehouse
        // 1, which makes 3 a real change.
        const int n = linha(QStringLiteral("L"), 1, 1);
        l()->edit();
        // The line is posted with a batch before the change under test, so that the last case
        // replaces L1 by L2 instead of filling an empty field.
        l()->setValue("LOTE", QStringLiteral("L1"));
        l()->post();
        detalhes(n);
        // Posting the line may have asked for dialogs already; only what the change asks for must
        // be counted.
        pedidos.clear();
        l()->edit();
        // An article is changed through the entry, which brings its data to the line, and not by
        // writing the field alone.
        if (QLatin1String(c.campo) == QLatin1String("Codigo"))
            e->ProdutoChanged(c.valor.toString(), false);
        else
            l()->setValue(QString::fromLatin1(c.campo), c.valor);
        l()->post();
        EXPECT_EQ(contar(doc->TblMemDocNumSeries(), n), c.series) << c.campo;
        EXPECT_EQ(contar(doc->TblMemDocLotes(), n), c.lotes) << c.campo;
        EXPECT_EQ(pedidos.contains(QStringLiteral("lotes 1")), c.pedeLotes) << c.campo;
        // The grid rows go only with the article.
        EXPECT_EQ(contar(doc->TblMemDocGrelhas(), n), c.grelhas) << c.campo;
    }
}

TEST_F(RegrasLinhasStockTest, TheChooserMovesEveryLineButNotToTheHeadersWarehouse) {
    struct Caso {
        const char* what;
        const char* tipo;
        QVariant cabecalho, escolha;
        // lotesSeguem is the option given to the rules and muda what MudarArmazem must answer.
        // When it answers false, nothing at all may have moved.
        bool lotesSeguem, muda;
        QStringList lotes;
        // The stock of A's line before and after: a transfer reads where the goods leave.
        double stockAntes, stockDepois;
    } casos[] = {
        {"a transfer to its own warehouse", "TA", 1, 1, false, false, {"1", "1"}, 10, 10},
        {"a transfer to another", "TA", 1, 3, false, true, {"1", "1"}, 10, 10},
        {"batches that follow (inventories)", "TA", 1, 3, true, true, {"3", "3"}, 10, 10},
        {"no warehouse at all", "TA", 1, QVariant(), false, false, {"1", "1"}, 10, 10},
        {"a works document", "SO", QVariant(), 3, false, true, {"1", "1"}, 0, 7},
        {"a works document, cleared", "SO", QVariant(), QVariant(), false, false, {"1", "1"}, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        TOpcoesRegrasStock o;
        o.lotesSeguemArmazem = c.lotesSeguem;
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo), c.cabecalho, o));
        // Eight of A is more than the 7 in warehouse 3, so the works case that moves there would
        // raise the stock alert if the chooser reported lines as typing does. The checks at the
        // end expect no text.
        const int a = linha(QStringLiteral("A"), 8, 2);
        const int b = linha(QStringLiteral("B"), 1, 2);
        detalhes(a);
        detalhes(b);
        ASSERT_TRUE(ir(a));
        // A transfer reads the 10 in header warehouse 1, although the line goes to 2. A works line
        // reads its own warehouse, and A has no stock row in 2, hence 0; once moved to 3 it reads
        // 7.
        EXPECT_EQ(l()->value("QtdStk").toDouble(), c.stockAntes);
        // Typing the lines may have left requests and texts, among them the alert for 8 of A in an
        // empty warehouse. Both lists are cleared so that they show only what the chooser does.
        pedidos.clear();
        texts.clear();
        EXPECT_EQ(r->MudarArmazem(c.escolha), c.muda);
        const QString destino = c.muda ? c.escolha.toString() : QStringLiteral("2");
        QStringList linhas;
        for (l()->first(); !l()->eof(); l()->next()) linhas << l()->value("Armazem").toString();
        EXPECT_EQ(linhas, QStringList({destino, destino}));
        // Grid and serial rows go with the line when it moves and otherwise keep the 1 that
        // detalhes() wrote. Batch rows have an expectation of their own, because they move only
        // with lotesSeguemArmazem.
        const QString detalhe = c.muda ? destino : QStringLiteral("1");
        EXPECT_EQ(armazens(doc->TblMemDocGrelhas()), QStringList({detalhe, detalhe}));
        EXPECT_EQ(armazens(doc->TblMemDocNumSeries()), QStringList({detalhe, detalhe}));
        EXPECT_EQ(armazens(doc->TblMemDocLotes()), c.lotes);
        // A choice that moves the lines is also what the next new line takes; one turned down
        // leaves the 2 of the last typed line.
        EXPECT_EQ(doc->UltimoArmazem().toString(), c.muda ? destino : QStringLiteral("2"));
        // Each line passed its checks: the stock is the new warehouse's; no dialog, no alert.
        ASSERT_TRUE(ir(a));
        EXPECT_EQ(l()->value("QtdStk").toDouble(), c.stockDepois);
        EXPECT_TRUE(pedidos.isEmpty());
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
}

TEST_F(RegrasLinhasStockTest, BatchesAndSerialNumbersComeFromWhereTheGoodsLeave) {
    struct Caso {
        const char* what;
        const char* tipo;
        QVariant cabecalho, armazem;
        const char* artigo;
        TPassoDetalhe lotes;
        QVariant armazemLotes;
        TPassoDetalhe series;
        QVariant armazemSeries;
    } casos[] = {
        {"works exit", "SO", {}, 2, "L", TPassoDetalhe::Escolha, 2, TPassoDetalhe::Nenhum, {}},
        {"works return", "DO", {}, 2, "L", TPassoDetalhe::Entrada, 2, TPassoDetalhe::Nenhum, {}},
        {"outgoing transfer", "TA", 1, 3, "L", TPassoDetalhe::Escolha, 1, TPassoDetalhe::Nenhum, {}},
        {"incoming transfer, other warehouse",
         "TE",
         1,
         3,
         "L",
         TPassoDetalhe::Escolha,
         3,
         TPassoDetalhe::Nenhum,
         {}},
        {"serials out to a works", "SO", {}, 2, "S", TPassoDetalhe::Nenhum, {}, TPassoDetalhe::Escolha, {}},
        {"serials back", "DO", {}, 2, "S", TPassoDetalhe::Nenhum, {}, TPassoDetalhe::Entrada, {}},
        {"self-numbered serials back",
         "DO",
         {},
         2,
         "N",
         TPassoDetalhe::Nenhum,
         {},
         TPassoDetalhe::Nenhum,
         {}},
        {"self-numbered serials out",
         "SO",
         {},
         2,
         "N",
         TPassoDetalhe::Nenhum,
         {},
         TPassoDetalhe::Escolha,
         {}},
        {"serials transferred", "TA", 1, 3, "S", TPassoDetalhe::Nenhum, {}, TPassoDetalhe::Escolha, 1},
        {"serials into another warehouse",
         "TE",
         1,
         3,
         "S",
         TPassoDetalhe::Nenhum,
         {},
         TPassoDetalhe::Escolha,
         3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo), c.cabecalho));
        // The line is left current after its post, and it is the one Lotes() and NumSeries()
        // judge.
        linha(QString::fromLatin1(c.artigo), 1, c.armazem);
        const TDetalheLinha lotes = r->Lotes();
        EXPECT_EQ(lotes.passo, c.lotes);
        EXPECT_EQ(lotes.armazem, c.armazemLotes);
        const TDetalheLinha series = r->NumSeries();
        EXPECT_EQ(series.passo, c.series);
        EXPECT_EQ(series.armazem, c.armazemSeries);
    }
}

TEST_F(RegrasLinhasStockTest, APostedLineOverItsStockIsReportedAndStaysPosted) {
    struct Caso {
        const char* what;
        const char* tipo;
        double qtd;
        // msn goes to User_MSN. A has 10 in warehouse 1: 12 goes over it, exactly 10 does not, and
        // a return brings goods in, so no quantity can be too much for it.
        bool msn;
        bool alerta;
    } casos[] = {{"out, over the stock", "SO", 12, false, true},
                 {"out, within it", "SO", 10, false, false},
                 {"out, by who may go below zero", "SO", 12, true, false},
                 {"back from a works", "DO", 12, false, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo)));
        // Set before the line is typed because the check runs when it is posted, and set in every
        // case because novo() makes new rules.
        r->User_MSN = c.msn;
        texts.clear();
        titles.clear();
        linha(QStringLiteral("A"), c.qtd, 1);
        // The alert is only a notice: the post is completed, unlike that of a line without a
        // warehouse, which stops with kv::Abort.
        EXPECT_EQ(l()->state(), kv::DataSetState::Browse);
        EXPECT_EQ(r->AbaixoDoStock(l()), c.alerta);
        if (c.alerta) {
            EXPECT_EQ(titles, QStringList{QStringLiteral("Irregularidades na linha do documento")});
            EXPECT_TRUE(texts.value(0).contains(
                QString::fromUtf8("Este artigo não tem stock suficiente para movimentação neste documento!")))
                << shown();
        } else {
            EXPECT_TRUE(texts.isEmpty()) << shown();
        }
    }
    // A line left without a warehouse by the engine's own writes: both, in this order.
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("SO")));
    linha(QStringLiteral("A"), 12, 1);
    // Between BeginWorking() and EndWorking() the line rules stand aside. Without that the post
    // below would be refused for its missing warehouse, and there would be no such line to
    // examine.
    doc->BeginWorking();
    l()->edit();
    l()->setValue("Armazem", QVariant());
    l()->post();
    doc->EndWorking();
    EXPECT_EQ(r->IrregularidadesDaLinha(),
              (QStringList{QString::fromUtf8("É necessário indicar um armazém nesta linha, para movimentar o "
                                             "stock correctamente!"),
                           QString::fromUtf8(
                               "Este artigo não tem stock suficiente para movimentação neste documento!")}));
}

TEST_F(RegrasLinhasStockTest, TheEnginesOwnWritesAndReadOnlyLinesAreLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("SO")));
    linha(QStringLiteral("A"), 1, 1);
    // Execucoes() counts the runs of the rules, so an unchanged number shows that they did not run
    // at all, and not merely that they found nothing to say.
    const int antes = r->Execucoes();
    doc->BeginWorking();
    l()->append();
    l()->setValue("Descricao", QStringLiteral("carregada sem armazém"));
    l()->post();
    l()->edit();
    // The line is marked read-only while the document is working. Afterwards the refusal comes as
    // soon as an edit is tried, before any field can be changed.
    l()->setValue("ReadOnly", true);
    l()->post();
    doc->EndWorking();
    EXPECT_EQ(r->Execucoes(), antes);
    EXPECT_THROW(l()->edit(), kv::Abort);
}

} // namespace

namespace {

TEST_F(RegrasLinhasStockTest, ALineTypedAfterALinkIsTiedToThePendingLineOfItsArticle) {
    // Order ENC 1 of 2025: A pending in its line 4, B already satisfied in its line 5.
    exec(QStringLiteral(
        "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, T_ILIQUIDO, "
        "T_DESCONTO, "
        "T_IVA, TOTAL) VALUES ('ENC', 'A', 2025, 1, CURRENT_DATE, 1, 1, 0, 0, 0, 0);\n"
        "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ARTIGO, CODIGO, QTD) "
        "VALUES ('ENC', 'A', 2025, 1, 4, 'A', 'A', 5);\n"
        "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ARTIGO, CODIGO, QTD) "
        "VALUES ('ENC', 'A', 2025, 1, 5, 'B', 'B', 2);\n"
        "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, CODIGO, "
        "QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE, SATISFEITO_MANUAL) "
        "VALUES ('ENC', 'A', 2025, 1, 4, 0, 'A', 5, 0, 5, 0);\n"
        "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, CODIGO, "
        "QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE, SATISFEITO_MANUAL) "
        "VALUES ('ENC', 'A', 2025, 1, 5, 0, 'B', 2, 2, 0, 0);\n"));
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("SO")));
    // The link is set after novo(), as each call makes a new document. These five fields name the
    // order by the same key as its rows: type, series, year and number, plus the kind of document.
    doc->REF_DOCUMENTO = int(tdEncomendas);
    doc->REF_ANO = 2025;
    doc->REF_NUMERO = 1;
    doc->REF_TIPO_DOC = QStringLiteral("ENC");
    doc->REF_SERIE = QStringLiteral("A");
    struct Caso {
        const char* artigo;
        QVariant linha;
    } casos[] = {{"A", 4}, {"B", QVariant()}, {"L", QVariant()}};
    for (const Caso& c : casos) {
        linha(QString::fromLatin1(c.artigo), 1, 1);
        // Compared as text so that a null field and the empty expected value both read as an empty
        // string.
        EXPECT_EQ(l()->value("REF_DOC_LINHA").toString(), c.linha.toString()) << c.artigo;
        EXPECT_EQ(l()->value("REF_NUMERO").toString(), c.linha.isNull() ? QString() : QStringLiteral("1"))
            << c.artigo;
    }
}

} // namespace

namespace {

// A line is posted only into a warehouse that exists (one added meanwhile is found), and
// a transfer's only to another warehouse than the one its goods leave from; a refused line
// stays being typed, its reason shown. A new transfer line starts with no destination.
TEST_F(RegrasLinhasStockTest, ALineGoesOnlyToAWarehouseThatExistsAndATransfersElsewhere) {
    const struct {
        const char* what;
        const char* tipo;
        QVariant cabecalho, armazem;
        // The text shown when the line is refused; an empty one means that the line must be posted
        // without any message.
        QString recusa;
    } casos[] = {
        {"a works line into warehouse 99", "SO", {}, 99, QString::fromUtf8("O armazém 99 não existe!")},
        {"a transfer to where it leaves from", "TA", 1, 1,
         QString::fromUtf8("O armazém de destino tem de ser diferente do de origem.")},
        {"a transfer to warehouse 99", "TA", 1, 99, QString::fromUtf8("O armazém 99 não existe!")},
        {"a transfer elsewhere", "TA", 1, 2, {}},
        {"a works line", "SO", {}, 3, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo), c.cabecalho));
        // Typed step by step instead of through linha(), because the warehouse of the untouched
        // line is checked first and the post is expected to throw in some cases.
        l()->append();
        // Only the transfer cases have a header warehouse. It is where the goods leave, so it must
        // not be offered as the line's destination.
        if (c.cabecalho.isValid()) EXPECT_TRUE(l()->value("Armazem").isNull());
        l()->setValue("Armazem", c.armazem);
        e->ProdutoChanged(QStringLiteral("A"), false);
        // One unit is within the stock of every accepted case, 10 in the header's warehouse 1 and
        // 7 in warehouse 3, so no stock alert gets into texts.
        l()->setValue("Qtd", 1.0);
        texts.clear();
        if (c.recusa.isEmpty()) {
            l()->post();
            EXPECT_TRUE(texts.isEmpty()) << shown();
            continue;
        }
        EXPECT_THROW(l()->post(), kv::Abort);
        EXPECT_EQ(texts, QStringList{c.recusa});
        EXPECT_TRUE(l()->isEditing());
        l()->cancel();
    }
    // Added while the last case's document is still open, so the rules have to find a warehouse
    // that was not there when that document began.
    exec(QStringLiteral("INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (4, 'Novo');"));
    texts.clear();
    linha(QStringLiteral("A"), 1, 4);
    // Only the refusal is looked for, since A has no stock in warehouse 4 and the stock alert may
    // well be shown.
    EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QString::fromUtf8("não existe"))) << shown();
    EXPECT_EQ(l()->value("Armazem").toInt(), 4);
}

TEST_F(RegrasLinhasStockTest, ASpreadsheetRowWithoutWarehouseIsRefusedLikeATypedLine) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("SO"), QVariant()));
    // What a row with no warehouse cell must take. It is neither the 2 nor the 0 found in the
    // sheet, so the result shows where the value came from.
    doc->SetUltimoArmazem(1);
    const QString file = home.path() + QStringLiteral("/linhas.xls");
    // Cells are given as row, column, value. The first row names warehouse 2, the second gives 0,
    // which is a warehouse filled in wrongly, and the third has no such cell.
    ASSERT_TRUE(kvtest::WriteXls(file, {{0, 0, QStringLiteral("A")},
                                        {0, 1, qlonglong(2)},
                                        {0, 2, qlonglong(3)},
                                        {1, 0, QStringLiteral("B")},
                                        {1, 1, qlonglong(0)},
                                        {1, 2, qlonglong(1)},
                                        {2, 0, QStringLiteral("L")},
                                        {2, 2, qlonglong(4)}}));
    TImportDocLinhas imp;
    imp.Documento = doc.get();
    // Codes in the sheet go through the same entry as typed ones, so an imported line gets its
    // article data in the same way.
    imp.ResolverCodigo = [this](const QString& codigo) { return e->ProdutoChanged(codigo, false); };
    imp.Settings.Items = {QStringLiteral("Código=A"), QString::fromUtf8("Armazém=B"),
                          QStringLiteral("Quantidade=C")};
    texts.clear();
    // A refused row does not stop the import: it still answers true, counts that row in ErrorCount
    // and goes on to the next.
    ASSERT_TRUE(imp.ImportarLinhas(kv::Workbook::Read(file).sheets.value(0), {}));
    EXPECT_EQ(imp.RecordCount, 2);
    EXPECT_EQ(imp.ErrorCount, 1);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(TRegrasLinhasStock::kSemArmazem)});
    // A row without a warehouse cell takes the one new lines take: the import's rows are
    // posted as bulk writes, which leave it as it was.
    QStringList linhas;
    for (l()->first(); !l()->eof(); l()->next())
        linhas << l()->value("Codigo").toString() + QLatin1Char('@') + l()->value("Armazem").toString();
    EXPECT_EQ(linhas, QStringList({"A@2", "L@1"}));
}

} // namespace

namespace {

TEST_F(RegrasLinhasStockTest, TheBatchStepAsksWhereTheGoodsLeaveAndTheLineTakesTheBatchCost) {
    struct Caso {
        const char* tipo;
        const char* artigo;
        QString pedido;
        // The cost the line must end with. The dialog below offers 7.5 each time it is asked for
        // an exit, but only LC, costed by its serial numbers, takes it; L stays at 0, and an entry
        // offers no cost.
        double custo;
    } casos[] = {{"SO", "LC", "saida 2", 7.5}, {"SO", "L", "saida 2", 0}, {"DO", "LC", "entrada", 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.artigo);
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo)));
        QStringList pedidosLote;
        // Set after novo(), whose new rules come with callbacks that only take notes. Here the
        // post runs the real step, which in turn calls LoteEntrada or LoteSaida.
        r->VerificarLotes = [this](bool mostrar) { r->PassoLotes(mostrar); };
        // This and the next callback hold a reference to the list of this round of the loop. No
        // line may be posted once the round ends; the next novo(), or TearDown(), drops the rules
        // first.
        r->LoteEntrada = [&](bool) {
            pedidosLote << QStringLiteral("entrada");
            return true;
        };
        r->LoteSaida = [&](bool, const QVariant& armazem, double& custo) {
            pedidosLote << QStringLiteral("saida ") + armazem.toString();
            // The dialog posts a line of its own on the way: the step must not start again.
            r->PassoLotes(true);
            custo = 7.5;
            return true;
        };
        linha(QString::fromLatin1(c.artigo), 1, 2);
        // Exactly one request: a step that started again from inside the dialog would add a second
        // entry, and keep on doing so.
        EXPECT_EQ(pedidosLote, QStringList{c.pedido});
        // The cost is written to a line that was already being posted, and the line must still end
        // up posted and not open for typing.
        EXPECT_EQ(l()->state(), kv::DataSetState::Browse);
        EXPECT_EQ(l()->value("Custo_Un").toDouble(), c.custo);
    }
}

} // namespace
