// The stock recalculation (TRecalculoStocks) on a small company: the figures it rebuilds
// equal those of posting the documents one by one, the orders' pending quantities, a
// stop or a failure leaving the figures as they were, documents it cannot apply, and
// other users' postings during the run.
#include "CompanyFixture.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "documents/engine/StockMovs.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"
#include "stock/engine/EncomendasMovs.h"
#include "stock/engine/RecalculoStocks.h"

#include <gtest/gtest.h>

using namespace kv::db;

// Named: the tests of one program are compiled together.
namespace recalculo_test {

// The operator behind the fixture's postings and the recalculations; the competing posting in the
// last test signs as 'ANA'.
const QString kUser = QStringLiteral("RUI");

// Purchases that update costs and sale prices, sales, customer returns, a warehouse
// transfer, a works document, a production, an inventory, a delivery note and customer
// orders; articles with VAT included in their purchase prices (A), serial numbers (S)
// and lots (L).
const char* const kFixture =
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO) VALUES (23, 'Normal', 23, 1);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO, "
    "STK_ACT_PCOMPRA, STK_ACT_PVENDA) VALUES (301, 'VFC', 'Compra', 0, 1, 1, 1, 1, 3);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (302, 'FT', 'Venda', 0, 0, -1);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (303, 'NC', 'Devolução', 0, 0, 1);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (304, 'TRA', 'Transferência', 6, 2, -1);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (305, 'MOB', 'Obra', 7, 2, -1);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO) "
    "VALUES (306, 'PRD', 'Produção', 8, 2, 1, 2);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (307, 'INV', 'Inventário', 10, 2, 1);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (308, 'GR', 'Guia de remessa', 5, 0, -1);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (201, 'ECL', 'Encomenda de cliente', 4, 0, 0);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, IVA_COMPRA_ID) VALUES (1, 'A', 'Cimento', 23);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (2, 'B', 'Areia');\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (3, 'C', 'Tijolo');\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (4, 'P', 'Painel');\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (5, 'S', 'Berbequim');\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (6, 'L', 'Tinta');\n"
    "UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, MARGEM_LUCRO1) VALUES ('A', 30) MATCHING (CODIGO);\n"
    // A purchase whose sale prices follow the cost when it goes down; an article with a
    // cost and a sale price typed before any movement.
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO, "
    "STK_ACT_PVENDA) VALUES (309, 'VFD', 'Compra com descida', 0, 1, 1, 1, 1);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (7, 'D', 'Cal');\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, MARGEM_LUCRO1, PRECO_VENDA1) VALUES ('D', 5, 30, "
    "6.5);\n";

// One movement row of a document as its writer leaves it (live, not applied).
struct Linha {
    // Article code, which also goes into the movement's CODIGO when codigo is left empty.
    QString artigo;
    int armazem = 1;
    // Always given positive: the direction of the movement is in delta, so a sale of 4 is qtd 4
    // with delta -1.
    double qtd = 1;
    // 1 brings stock in and -1 takes it out. It is set per row, not per document, since a
    // production or an inventory mixes both in one document.
    int delta = 1;
    // The mark for "not given" is a negative number rather than 0, so a net price of 0 can still
    // be written.
    double preco = 0, liquido = -1; // liquido below 0: the gross price
    QString codigo{};               // a serial number or lot (with ns or lote)
    // Flags, 0 or 1, stored in IS_NUMSERIE and IS_LOTE. With lote 1 the row also gets its DATA_1
    // and DATA_2; otherwise both stay null.
    int ns = 0, lote = 0;
    // 0 is written as null.
    int estado = 0; // a serial number's state to give
    // 1 for the departure of a transfer and 2 for its arrival; 0 is written as null.
    int fase = 0;
    // Above 0 it fills the six REF_DOC columns with order ECL A 2026/1 and this line number; at 0
    // they all stay null.
    int linhaEncomenda = 0; // copied from line n of customer order 1
};

// Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
// values and the comparisons have no tolerance. The price to pay is expected texts such as
// 5.7599999999999998 for 5.76.
QString num(const QVariant& v) {
    return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'g', 17);
}

// Helpers over one company database, held by reference, so the database has to outlive them. exec
// and dump each open a transaction of their own: what one helper writes is committed before the
// next one starts, and a dump taken after a run shows what the run really left in the database.
struct Empresa {
    kv::db::Database& db;

    // Runs a single statement and commits it. Scripts with several statements, like kFixture or
    // the triggers of the tests below, go through kvtest::SystemFixture::exec instead.
    void exec(const QString& sql, const QVariantMap& params = {}) {
        Transaction tr(db, TransactionOptions::writing());
        Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        tr.commit();
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db, sql, params);
    }

    // Every row of a select, each column as text (numbers in full), some columns left out.
    QStringList dump(const QString& sql, const QStringList& fora = {}) {
        QStringList out;
        Transaction tr(db, TransactionOptions::reading());
        Query q(tr, sql);
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QString nome = q.column(i).name;
                // Matched by the name the query returns, so a column is left out wherever SELECT *
                // happens to place it.
                if (fora.contains(nome)) continue;
                const QVariant v = q.value(i);
                // The name goes with the value, so a failed comparison says which figure differs,
                // as in "SITUACAO=1 QTD_SATISFEITA=60". Doubles go through num to keep all their
                // digits; the rest are trimmed because fixed-width text comes padded with blanks.
                // The tests expect a null cost as "PRECO_CUSTO=", with nothing after the sign.
                r << nome + QLatin1Char('=') +
                         (v.typeId() == QMetaType::Double ? num(v) : v.toString().trimmed());
            }
            out << r.join(QLatin1Char(' '));
        }
        return out;
    }
    // What the recalculation rebuilds: the stock rows, the article prices, the serial
    // numbers' summaries and the movements' snapshots.
    QStringList figuras() {
        // Left out so that a row written again with the same figures still compares equal,
        // whatever its identity, operator or time of change. The movements' dump below does keep
        // ID: those rows have to remain the same ones.
        const QStringList fora{QStringLiteral("ID"), QStringLiteral("OPERADOR"),
                               QStringLiteral("LASTCHANGE")};
        // The ORDER BY clauses let the tests compare two of these lists position by position. A
        // row too many or too few shifts what follows it, which is why the tests also compare the
        // sizes.
        return dump(QStringLiteral("SELECT * FROM STOCK_ARMAZENS ORDER BY ARTIGO_ID, CODIGO, ARMAZEM_ID, "
                                   "IS_NUMSERIE, IS_REFERENCIA, IS_LOTE"),
                    fora) +
               dump(QStringLiteral("SELECT * FROM ARTIGOS_PRECOS ORDER BY CODIGO"), fora) +
               dump(QStringLiteral("SELECT * FROM ARTIGOS_NUMSERIES ORDER BY CODIGO, NUMSERIE"), fora) +
               dump(QStringLiteral("SELECT ID, STK_OK, ANULADO, STOCK_ANTERIOR, STOCK_POSTERIOR FROM "
                                   "STOCK_MOVIMENTOS ORDER BY ID"));
    }

    // Only writes the rows, with STK_OK 0; the stock does not move until processar. Series 'A' and
    // year 2026 are fixed, so a type and a number identify a document here. The rows are committed
    // one at a time, which is enough to imitate a document whose posting never took place.
    void escrever(const QString& tipo, int numero, const QString& data, int destino,
                  const QList<Linha>& linhas) {
        for (const Linha& l : linhas) {
            // The row of the article itself repeats the article in CODIGO, while a serial number
            // or lot has its own code there. An article with serial numbers therefore needs both
            // kinds of row: 2 of S come in as one row of 2 for S, one of 1 for SN1 and one of 1
            // for SN2.
            const QString codigo = l.codigo.isEmpty() ? l.artigo : l.codigo;
            // The quantity goes into both QTD and QTD_TOTAL.
            exec(QStringLiteral(
                     "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, "
                     "ARTIGO_ID, "
                     "CODIGO, QTD, QTD_TOTAL, STK_DELTA, STK_OK, PRECO, PRECO_LIQUIDO, DESTINO, IS_NUMSERIE, "
                     "IS_LOTE, ESTADO_ID, FASE, DATA_1, DATA_2, REF_DOCUMENTO, REF_DOC_TIPO_DOC, "
                     "REF_DOC_SERIE, "
                     "REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES (:T, 'A', 2026, :N, :D, :W, :A, :C, "
                     ":Q, "
                     ":Q, :S, 0, :P, :PL, :DEST, :NS, :LT, :E, :F, IIF(:LT = 1, DATE '2026-01-01', NULL), "
                     "IIF(:LT = 1, DATE '2027-12-31', NULL), :RD, :RT, :RS, :RA, :RN, :RL)"),
                 {{"T", tipo},
                  {"N", numero},
                  {"D", data},
                  {"W", l.armazem},
                  {"A", l.artigo},
                  {"C", codigo},
                  {"Q", l.qtd},
                  {"S", l.delta},
                  {"P", l.preco},
                  {"PL", l.liquido < 0 ? l.preco : l.liquido},
                  {"DEST", destino},
                  {"NS", l.ns},
                  {"LT", l.lote},
                  {"E", l.estado > 0 ? QVariant(l.estado) : QVariant()},
                  {"F", l.fase > 0 ? QVariant(l.fase) : QVariant()},
                  {"RD", l.linhaEncomenda > 0 ? QVariant(4) : QVariant()},
                  {"RT", l.linhaEncomenda > 0 ? QVariant(QStringLiteral("ECL")) : QVariant()},
                  {"RS", l.linhaEncomenda > 0 ? QVariant(QStringLiteral("A")) : QVariant()},
                  {"RA", l.linhaEncomenda > 0 ? QVariant(2026) : QVariant()},
                  {"RN", l.linhaEncomenda > 0 ? QVariant(1) : QVariant()},
                  {"RL", l.linhaEncomenda > 0 ? QVariant(l.linhaEncomenda) : QVariant()}});
        }
    }
    // Posts with delta 1 the rows that escrever left, and reverses with -1. A reversal voids the
    // rows, so a document to be posted again needs new ones from escrever first, as the reopened
    // purchase further down shows.
    bool processar(const QString& tipo, int numero, int delta) {
        TStockMovs movs(db);
        const bool ok = movs.Processar(kUser, numero, 2026, tipo, QStringLiteral("A"), delta);
        // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a function that
        // returns a value. LastError may be null, so it is tested before its message is read.
        EXPECT_TRUE(ok) << tipo.toStdString() << ' ' << numero << ": "
                        << (movs.LastError() ? movs.LastError()->message().toStdString() : std::string());
        return ok;
    }
    // Written and posted, as a closing does.
    void lancar(const QString& tipo, int numero, const QString& data, int destino,
                const QList<Linha>& linhas) {
        // Can be called twice for one document number, as the transfers do: the second call adds
        // the arrival to a document whose departure is already posted.
        escrever(tipo, numero, data, destino, linhas);
        processar(tipo, numero, 1);
    }

    // A month of documents posted one by one in date order.
    void mes() {
        // Lines without a warehouse go to warehouse 1. Only A has a net price of its own (5
        // against 5.5 gross), since its purchase price includes VAT; for the others the net price
        // repeats the gross.
        lancar(QStringLiteral("VFC"), 1, QStringLiteral("2026-03-01"), 1,
               {{.artigo = "A", .qtd = 10, .preco = 5.5, .liquido = 5},
                {.artigo = "B", .qtd = 100, .preco = 2},
                {.artigo = "C", .qtd = 50, .preco = 1.2},
                {.artigo = "S", .qtd = 2, .preco = 100},
                {.artigo = "S", .qtd = 1, .preco = 100, .codigo = "SN1", .ns = 1, .estado = 1},
                {.artigo = "S", .qtd = 1, .preco = 100, .codigo = "SN2", .ns = 1, .estado = 1},
                {.artigo = "L", .qtd = 20, .preco = 3},
                {.artigo = "L", .qtd = 20, .preco = 3, .codigo = "LT1", .lote = 1}});
        // A and B come in at a second price and into a second warehouse. From here on their
        // figures depend on more than one document, and their row 0 on more than one warehouse.
        lancar(QStringLiteral("VFC"), 2, QStringLiteral("2026-03-02"), 1,
               {{.artigo = "A", .qtd = 10, .preco = 7},
                {.artigo = "A", .armazem = 2, .qtd = 5, .preco = 6.5},
                {.artigo = "B", .armazem = 2, .qtd = 40, .preco = 2.5}});
        // The rows for SN1 and LT1 repeat the quantities of the S and L rows above them, so the
        // article and its codes stay in step: 1 of S is left, in SN2, and 15 of L, all in LT1.
        lancar(QStringLiteral("FT"), 1, QStringLiteral("2026-03-03"), 0,
               {{.artigo = "A", .qtd = 4, .delta = -1, .preco = 9},
                {.artigo = "B", .qtd = 30, .delta = -1, .preco = 3},
                {.artigo = "S", .qtd = 1, .delta = -1, .preco = 150},
                {.artigo = "S", .qtd = 1, .delta = -1, .preco = 150, .codigo = "SN1", .ns = 1, .estado = 2},
                {.artigo = "L", .qtd = 5, .delta = -1, .preco = 4},
                {.artigo = "L", .qtd = 5, .delta = -1, .preco = 4, .codigo = "LT1", .lote = 1}});
        // A customer return comes back at cost.
        lancar(QStringLiteral("NC"), 1, QStringLiteral("2026-03-04"), 0,
               {{.artigo = "A", .qtd = 1, .preco = 9}});
        // A transfer in two phases: departure, then arrival.
        lancar(QStringLiteral("TRA"), 1, QStringLiteral("2026-03-05"), 2,
               {{.artigo = "A", .qtd = 6, .delta = -1, .preco = 6, .fase = 1}});
        // Same type, number and date as the departure. The 6 that left warehouse 1 enter warehouse
        // 3, so the total of A ends as it was before the transfer.
        lancar(QStringLiteral("TRA"), 1, QStringLiteral("2026-03-05"), 2,
               {{.artigo = "A", .armazem = 3, .qtd = 6, .delta = 1, .preco = 6, .fase = 2}});
        // The 20 taken here leave 20 of the 40 of B bought into warehouse 2.
        lancar(QStringLiteral("MOB"), 1, QStringLiteral("2026-03-06"), 2,
               {{.artigo = "B", .armazem = 2, .qtd = 20, .delta = -1, .preco = 2.5}});
        // Opposite signs in one document: 3 of P are made while 30 of C are consumed, which leaves
        // 20 of the 50 C bought.
        lancar(
            QStringLiteral("PRD"), 1, QStringLiteral("2026-03-07"), 2,
            {{.artigo = "P", .qtd = 3, .preco = 12}, {.artigo = "C", .qtd = 30, .delta = -1, .preco = 1.2}});
        // Reversed and posted again (new live rows, the first ones voided).
        const QList<Linha> venda{{.artigo = "B", .qtd = 10, .delta = -1, .preco = 3}};
        lancar(QStringLiteral("FT"), 2, QStringLiteral("2026-03-08"), 0, venda);
        // Leaves the single voided row that the first test counts. Out 10, back 10 and out 10
        // again amount to one sale of 10.
        processar(QStringLiteral("FT"), 2, -1);
        lancar(QStringLiteral("FT"), 2, QStringLiteral("2026-03-08"), 0, venda);
        // Inventory rows carry a sign like those of other documents: 2 more of A in warehouse 2, 5
        // fewer of B in warehouse 1.
        lancar(QStringLiteral("INV"), 1, QStringLiteral("2026-03-09"), 2,
               {{.artigo = "A", .armazem = 2, .qtd = 2, .preco = 6},
                {.artigo = "B", .qtd = 5, .delta = -1, .preco = 2}});
        // Below what the earlier purchases paid for A (5, 7 and 6.5), so the month also has a
        // purchase that pulls the cost down.
        lancar(QStringLiteral("VFC"), 3, QStringLiteral("2026-03-10"), 1,
               {{.artigo = "A", .qtd = 20, .preco = 4}});
        // Warehouse 3 holds only what the transfer brought, so this sale of A depends on the
        // arrival having been applied before it: 6 less 3 leaves 3.
        lancar(QStringLiteral("FT"), 3, QStringLiteral("2026-03-11"), 0,
               {{.artigo = "A", .armazem = 3, .qtd = 3, .delta = -1, .preco = 9},
                {.artigo = "P", .qtd = 1, .delta = -1, .preco = 30}});
        // Quantities with decimals, summed in binary floating point.
        lancar(QStringLiteral("VFC"), 4, QStringLiteral("2026-03-12"), 1,
               {{.artigo = "B", .qtd = 0.7, .preco = 2.3}, {.artigo = "B", .qtd = 0.1, .preco = 2.9}});
    }

    // Wrong figures everywhere the recalculation rebuilds.
    void estragar() {
        // Adding 3 to each row also breaks the sum in row 0. After mes, A has 31, 7 and 3 in its
        // warehouses and 41 in row 0; spoiled, row 0 says 44 while its warehouses add up to 50.
        exec(QStringLiteral(
            "UPDATE STOCK_ARMAZENS SET STOCK = STOCK + 3, PRECO_CUSTO = 99, TE_QTD = 1, TE_VALOR = 1, "
            "TS_VALOR = 2, UE_DATA = NULL, PE_NUMERO = 77, PS_DATA = DATE '2000-01-01', "
            "QTD_ENC_CLI = 5"));
        // The prices of the articles with movements: those of the others no movement derives.
        exec(
            QStringLiteral("UPDATE ARTIGOS_PRECOS SET PRECO_CUSTO = 1, PRECO_CUSTO_MEDIO = 2, PC_ULTIMO = 3, "
                           "PRECO_COMPRA = IIF(CODIGO IN ('A', 'B'), 4, PRECO_COMPRA), "
                           "PRECO_VENDA1 = IIF(CODIGO = 'A', 5, PRECO_VENDA1) "
                           "WHERE CODIGO IN (SELECT ARTIGO_ID FROM STOCK_MOVIMENTOS)"));
        // Live rows only. The recalculation does not touch voided ones, so a wrong value put there
        // would stay and figuras, which lists them too, could never match again.
        exec(QStringLiteral("UPDATE STOCK_MOVIMENTOS SET STOCK_ANTERIOR = -1 WHERE ANULADO = 0"));
    }

    // Runs the recalculation and returns its result. An error is reported as a test failure here,
    // so a test that expects one has to create its own TRecalculoStocks. A progresso that returns
    // false stops the run.
    TRecalculoStocks::Resultado recalcular(QStringList* log = nullptr, int porLote = 1,
                                           std::function<bool(int, int)> progresso = {},
                                           QList<TFalhaRecalculo>* falhas = nullptr) {
        TRecalculoStocks r(db, recalculo_test::kUser);
        // One article per batch by default, which gives a small company several batches and
        // several progress steps.
        r.ArtigosPorLote = porLote;
        // Captures the caller's pointer; the list has to live until Executar returns, and r, which
        // holds the callback, does not outlive this call.
        if (log) r.OnLinha = [log](const QString& l) { log->append(l); };
        r.OnProgresso = std::move(progresso);
        const TRecalculoStocks::Resultado res = r.Executar();
        // Read after Executar, since the failures are those of the run just made. A finished run
        // can have some: a document that cannot be applied does not turn the result into Erro.
        if (falhas) *falhas = r.Falhas();
        if (res == TRecalculoStocks::Resultado::Erro) ADD_FAILURE() << r.Erro().toStdString();
        return res;
    }

    // The customer order 1 of A, 100 in warehouse 1, closed with its control rows and
    // applied; order 2 of B, 50, also closed.
    void encomendas() {
        // Order 1 has to be the one of A: the REF_DOC columns that escrever fills point to order
        // number 1.
        for (const auto& [numero, artigo, qtd] : {std::tuple{1, "A", 100.0}, std::tuple{2, "B", 50.0}}) {
            exec(
                QStringLiteral("INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                               "ARMAZEM_ID) VALUES ('ECL', 'A', 2026, :N, '2026-03-01', 1, 0, 1)"),
                {{"N", numero}});
            exec(QStringLiteral(
                     "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                     "REF_ARTIGO, QTD, QTD_TOTAL, ARMAZEM_ID) VALUES ('ECL', 'A', 2026, :N, 1, :A, :A, "
                     ":Q, :Q, 1)"),
                 {{"N", numero}, {"A", QString::fromLatin1(artigo)}, {"Q", qtd}});
            // Order movements live in a table of their own and start unapplied, with STK_OK 0 and
            // QTD_APLICADA 0. They change what is ordered and available, not the stock.
            exec(QStringLiteral(
                     "INSERT INTO ENCOMENDAS_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, "
                     "LINHA, ARMAZEM_ID, ARTIGO_ID, CODIGO, QTD, QTD_TOTAL, STK_OK, QTD_APLICADA, "
                     "ANULADO) VALUES ('ECL', 'A', 2026, :N, '2026-03-01', 0, 1, 1, :A, :A, :Q, :Q, 0, "
                     "0, 0)"),
                 {{"N", numero}, {"A", QString::fromLatin1(artigo)}, {"Q", qtd}});
            // None of the inserts above fills ENCOMENDAS_CONTROLO; the procedure is run for that.
            // Without those rows the join in encomenda finds nothing, and two empty texts would
            // compare equal.
            exec(QStringLiteral("EXECUTE PROCEDURE SAVE_ENCOMENDA_EM_CONTROLO 2026, :N, 'ECL', 'A'"),
                 {{"N", numero}});
            // Orders are posted by TEncomendasMovs, not by the TStockMovs that processar uses.
            TEncomendasMovs movs(db);
            EXPECT_TRUE(movs.Processar(kUser, numero, 2026, QStringLiteral("ECL"), QStringLiteral("A"), 1));
        }
    }
    // The order's situation and the quantities of its control rows as one text, rows separated by
    // semicolons. The number alone is enough to find it because the fixture's orders share type,
    // series and year.
    QString encomenda(int numero) {
        return dump(QStringLiteral(
                        "SELECT E.SITUACAO, C.QTD_SATISFEITA, C.QTD_PENDENTE FROM ENCOMENDAS E JOIN "
                        "ENCOMENDAS_CONTROLO C ON C.TIPO_DOC = E.TIPO_DOC AND C.SERIE = E.SERIE AND "
                        "C.ANO = E.ANO AND C.NUMERO = E.NUMERO WHERE E.NUMERO = %1")
                        .arg(numero))
            .join(QLatin1Char(';'));
    }
    // Only the article's own rows, without serial numbers or lots. Row 0, the total of the
    // warehouses, comes first.
    QString encomendado(const QString& artigo) {
        return dump(QStringLiteral("SELECT ARMAZEM_ID, QTD_ENC_CLI, QTD_DISPONIVEL FROM STOCK_ARMAZENS WHERE "
                                   "ARTIGO_ID = '%1' AND IS_NUMSERIE = 0 AND IS_LOTE = 0 ORDER BY ARMAZEM_ID")
                        .arg(artigo))
            .join(QLatin1Char(';'));
    }
};

// A base class rather than a member of the test: bases are built before members and in the order
// they are listed, and Empresa needs the company database while it is being built.
struct ComInstalacao {
    kvtest::SystemFixture f;
};

// ComInstalacao has to stay ahead of Empresa in this list, since f.company() is called to bind
// Empresa's reference; on the way out Empresa goes first, while the database still exists. gtest
// creates one of these objects per test, so each test starts from kFixture alone and can reuse
// document numbers. The fixture text is read as UTF-8 because of its accented names.
struct RecalculoStocksTest : ::testing::Test, ComInstalacao, Empresa {
    RecalculoStocksTest() : Empresa{f.company()} {}
    void SetUp() override { kvtest::SystemFixture::exec(db, QString::fromUtf8(kFixture)); }
};

} // namespace recalculo_test

using recalculo_test::RecalculoStocksTest;

// The postings themselves give the expected figures, so no cost has to be worked out by hand: take
// them, spoil them, recalculate and compare.
TEST_F(RecalculoStocksTest, RebuildsTheFiguresOfPostingTheDocumentsOneByOne) {
    mes();
    const QStringList lancado = figuras();
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(lancado.isEmpty());
    estragar();
    // Makes sure the spoiling took effect; otherwise a recalculation that did nothing would pass.
    ASSERT_NE(figuras(), lancado);

    QStringList log;
    ASSERT_EQ(recalcular(&log), TRecalculoStocks::Resultado::Concluido);
    const QStringList recalculado = figuras();
    EXPECT_EQ(recalculado.size(), lancado.size());
    // Row by row, so a failure shows the one row that differs instead of two whole lists. The loop
    // stops at the shorter list because the size check above does not end the test.
    for (int i = 0; i < std::min(recalculado.size(), lancado.size()); ++i)
        EXPECT_EQ(recalculado.at(i).toStdString(), lancado.at(i).toStdString());
    // Row 0 is the sum of its warehouses.
    EXPECT_EQ(value(QStringLiteral(
                        "SELECT COUNT(*) FROM STOCK_ARMAZENS Z WHERE Z.ARMAZEM_ID = 0 AND Z.STOCK <> (SELECT "
                        "COALESCE(SUM(W.STOCK), 0) FROM STOCK_ARMAZENS W WHERE W.ARTIGO_ID = Z.ARTIGO_ID AND "
                        "W.CODIGO = Z.CODIGO AND W.IS_NUMSERIE = Z.IS_NUMSERIE AND W.IS_REFERENCIA = "
                        "Z.IS_REFERENCIA AND W.IS_LOTE = Z.IS_LOTE AND W.ARMAZEM_ID > 0)"))
                  .toInt(),
              0);
    // The voided rows were left alone.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ANULADO = 1 AND STK_OK = 0"))
                  .toInt(),
              1);

    // A second run changes nothing.
    ASSERT_EQ(recalcular(nullptr, 0), TRecalculoStocks::Resultado::Concluido);
    // This run passes 0 for ArtigosPorLote where the first passed 1, so it also shows that the
    // figures do not depend on that setting.
    EXPECT_EQ(figuras(), recalculado);
}

// The month again with an article counted before its first purchase, purchases whose sale
// prices follow the cost, a purchase reopened after later ones were posted and closed again,
// and a void: recalculated three times, every stock row, cost and price stays what the
// postings left, and no run writes a stock row, a price or a movement.
TEST_F(RecalculoStocksTest, ThreeRunsLeaveWhatThePostingsLeftAndWriteNothing) {
    // An update that writes back the same values leaves the figures equal and could not be seen in
    // figuras, but it still fires an AFTER UPDATE trigger. Each updated row of the four tables
    // leaves a line in TESTE_ESCRITAS. SET TERM changes the terminator so that the semicolons
    // inside the trigger bodies do not end the statement.
    kvtest::SystemFixture::exec(
        db, QStringLiteral("CREATE TABLE TESTE_ESCRITAS (TABELA VARCHAR(31));\n"
                           "SET TERM ^ ;\n"
                           "CREATE TRIGGER TESTE_ESCRITAS_SA FOR STOCK_ARMAZENS AFTER UPDATE AS\n"
                           "BEGIN INSERT INTO TESTE_ESCRITAS VALUES ('STOCK_ARMAZENS'); END^\n"
                           "CREATE TRIGGER TESTE_ESCRITAS_AP FOR ARTIGOS_PRECOS AFTER UPDATE AS\n"
                           "BEGIN INSERT INTO TESTE_ESCRITAS VALUES ('ARTIGOS_PRECOS'); END^\n"
                           "CREATE TRIGGER TESTE_ESCRITAS_SM FOR STOCK_MOVIMENTOS AFTER UPDATE AS\n"
                           "BEGIN INSERT INTO TESTE_ESCRITAS VALUES ('STOCK_MOVIMENTOS'); END^\n"
                           "CREATE TRIGGER TESTE_ESCRITAS_NS FOR ARTIGOS_NUMSERIES AFTER UPDATE AS\n"
                           "BEGIN INSERT INTO TESTE_ESCRITAS VALUES ('ARTIGOS_NUMSERIES'); END^\n"
                           "SET TERM ; ^\n"));
    // D: 10 counted (no price update) at 4, then bought: 10 at 7 on the cost typed (5.00)
    // gives 6.00, and its sale price 7.80 (30 %); 4 sold, 5 at 5 take the cost down to 5.76
    // and the sale price with it.
    lancar(QStringLiteral("INV"), 2, QStringLiteral("2026-03-01"), 2,
           {{.artigo = "D", .qtd = 10, .preco = 4}});
    // Numbers from 5 up, and INV 2 above, keep clear of those that mes uses: VFC 1 to 4, FT 1 to 3
    // and INV 1.
    lancar(QStringLiteral("VFC"), 5, QStringLiteral("2026-03-02"), 1,
           {{.artigo = "D", .qtd = 10, .preco = 7}});
    // Posted in between on purpose of order: its first purchase is dated a day before the VFC 5
    // already posted. D does not appear in it, so D's figures come from its own four documents
    // alone.
    mes();
    lancar(QStringLiteral("FT"), 5, QStringLiteral("2026-03-03"), 0,
           {{.artigo = "D", .qtd = 4, .delta = -1, .preco = 8}});
    lancar(QStringLiteral("VFD"), 6, QStringLiteral("2026-03-04"), 1,
           {{.artigo = "D", .qtd = 5, .preco = 5}});
    // An early purchase reopened once later ones are posted, then closed again; a sale voided.
    processar(QStringLiteral("VFC"), 2, -1);
    // The new rows keep the date of 2 March but are posted after documents dated up to 12 March,
    // so date order and posting order disagree. The contents change as well: 12 of A instead of
    // 10, none of A in warehouse 2, and B at 2.4 instead of 2.5.
    escrever(
        QStringLiteral("VFC"), 2, QStringLiteral("2026-03-02"), 1,
        {{.artigo = "A", .qtd = 12, .preco = 7}, {.artigo = "B", .armazem = 2, .qtd = 40, .preco = 2.4}});
    processar(QStringLiteral("VFC"), 2, 1);
    // Voided and not written again, so its A, B, S and L come back into stock, and SN1 and LT1
    // with them.
    processar(QStringLiteral("FT"), 1, -1);
    // The purchase on 2 March gives (10 x 5 + 10 x 7) / 20 = 6. After the sale 16 are left, and
    // the next purchase gives (16 x 6 + 5 x 5) / 21 = 5.7619, kept as 5.76. The sale price is 5.76
    // x 1.30 = 7.488, kept as 7.49. Written out here because comparing lists alone would not
    // notice a posting and a recalculation that were wrong in the same way.
    EXPECT_EQ(dump(QStringLiteral("SELECT PRECO_CUSTO, PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'D'")),
              QStringList{QStringLiteral("PRECO_CUSTO=5.7599999999999998 PRECO_VENDA1=7.4900000000000002")});

    // Taken after the reopening and the void, which are part of what the recalculation has to
    // reproduce.
    const QStringList lancado = figuras();
    for (int vez = 1; vez <= 3; ++vez) {
        SCOPED_TRACE(vez);
        // The postings above and the earlier rounds may have left lines in the table; each round
        // has to count its own.
        exec(QStringLiteral("DELETE FROM TESTE_ESCRITAS"));
        ASSERT_EQ(recalcular(nullptr, 0), TRecalculoStocks::Resultado::Concluido);
        const QStringList recalculado = figuras();
        EXPECT_EQ(recalculado.size(), lancado.size());
        for (int i = 0; i < std::min(recalculado.size(), lancado.size()); ++i)
            EXPECT_EQ(recalculado.at(i).toStdString(), lancado.at(i).toStdString());
        // Grouped by table, so a failure names which one was written and how many times. With no
        // writes the select has no rows, hence the empty list.
        EXPECT_EQ(dump(QStringLiteral("SELECT TABELA, COUNT(*) FROM TESTE_ESCRITAS GROUP BY TABELA")),
                  QStringList{});
    }
    // Spoiled, the figures come back too.
    estragar();
    // The cost of 5 typed for D is no longer in its price row: the postings replaced it with 5.76
    // and the spoiling with 1. The run still has to start from 5 to arrive at 5.76.
    ASSERT_EQ(recalcular(nullptr, 0), TRecalculoStocks::Resultado::Concluido);
    EXPECT_EQ(figuras(), lancado);
}

// An article whose rows go back and forth between more warehouses than the replay keeps
// at hand (the others wait in a table), with a serial number among them: the same
// figures as posting the documents one by one.
TEST_F(RecalculoStocksTest, AnArticleMovingAmongManyWarehousesIsRebuiltAsPosted) {
    // One posting: the arguments of lancar as data. A document posted in two phases takes two
    // entries with the same type and number.
    struct Documento {
        const char* tipo;
        int numero;
        const char* data;
        int destino;
        QList<recalculo_test::Linha> linhas;
    };
    // B changes warehouse from one row to the next and comes back to the same ones later.
    // Warehouse 3 even sells 2 before anything enters it, so it passes through -2 before the
    // purchase of 6 leaves it at 4. At the end warehouses 1 to 6 hold 7.3, 0, 4, 4, 5 and 0 of B,
    // 20.3 in all.
    const QList<Documento> documentos{
        {"VFC",
         1,
         "2026-03-01",
         1,
         {{.artigo = "B", .armazem = 6, .qtd = 10, .preco = 2},
          {.artigo = "A", .armazem = 5, .qtd = 2, .preco = 6.15, .liquido = 6},
          {.artigo = "B", .armazem = 1, .qtd = 7, .preco = 2.2},
          {.artigo = "B", .armazem = 5, .qtd = 3, .preco = 1.9},
          {.artigo = "B", .armazem = 2, .qtd = 4, .preco = 2.1},
          {.artigo = "S", .armazem = 6, .qtd = 1, .preco = 80},
          {.artigo = "S", .armazem = 6, .qtd = 1, .preco = 80, .codigo = "SN9", .ns = 1, .estado = 1}}},
        {"FT",
         1,
         "2026-03-02",
         0,
         {{.artigo = "B", .armazem = 5, .qtd = 1, .delta = -1, .preco = 3},
          {.artigo = "B", .armazem = 3, .qtd = 2, .delta = -1, .preco = 3},
          {.artigo = "B", .armazem = 6, .qtd = 4, .delta = -1, .preco = 3}}},
        {"VFC",
         2,
         "2026-03-03",
         1,
         {{.artigo = "B", .armazem = 4, .qtd = 5, .preco = 2.7},
          {.artigo = "B", .armazem = 6, .qtd = 2, .preco = 2.4},
          {.artigo = "B", .armazem = 3, .qtd = 6, .preco = 2.6},
          {.artigo = "B", .armazem = 1, .qtd = 0.3, .preco = 2.5}}},
        {"TRA",
         1,
         "2026-03-04",
         2,
         {{.artigo = "B", .armazem = 6, .qtd = 3, .delta = -1, .preco = 2, .fase = 1},
          {.artigo = "S", .armazem = 6, .qtd = 1, .delta = -1, .preco = 80, .fase = 1},
          {.artigo = "S",
           .armazem = 6,
           .qtd = 1,
           .delta = -1,
           .preco = 80,
           .codigo = "SN9",
           .ns = 1,
           .estado = 3,
           .fase = 1}}},
        {"TRA",
         1,
         "2026-03-04",
         2,
         {{.artigo = "B", .armazem = 5, .qtd = 3, .preco = 2, .fase = 2},
          {.artigo = "S", .armazem = 2, .qtd = 1, .preco = 80, .fase = 2},
          {.artigo = "S",
           .armazem = 2,
           .qtd = 1,
           .preco = 80,
           .codigo = "SN9",
           .ns = 1,
           .estado = 3,
           .fase = 2}}},
        {"FT",
         2,
         "2026-03-05",
         0,
         {{.artigo = "B", .armazem = 2, .qtd = 4, .delta = -1, .preco = 3},
          {.artigo = "B", .armazem = 6, .qtd = 5, .delta = -1, .preco = 3},
          {.artigo = "B", .armazem = 4, .qtd = 1, .delta = -1, .preco = 3}}},
    };
    // Posted in the order of the list, which is also date order; the departure of the transfer has
    // to come before its arrival.
    for (const Documento& d : documentos)
        lancar(QString::fromLatin1(d.tipo), d.numero, QString::fromLatin1(d.data), d.destino, d.linhas);
    const QStringList lancado = figuras();
    // Guards the purpose of the test: with B in fewer warehouses the figures could match without
    // the replay ever having to set any aside.
    ASSERT_EQ(
        value(QStringLiteral("SELECT COUNT(DISTINCT ARMAZEM_ID) FROM STOCK_MOVIMENTOS WHERE ARTIGO_ID = "
                             "'B'"))
            .toInt(),
        6);
    estragar();
    ASSERT_EQ(recalcular(nullptr, 0), TRecalculoStocks::Resultado::Concluido);
    const QStringList recalculado = figuras();
    EXPECT_EQ(recalculado.size(), lancado.size());
    for (int i = 0; i < std::min(recalculado.size(), lancado.size()); ++i)
        EXPECT_EQ(recalculado.at(i).toStdString(), lancado.at(i).toStdString());
}

TEST_F(RecalculoStocksTest, OrdersKeepWhatIsPendingAndWhatWasSatisfiedByHand) {
    encomendas();
    // A delivery of 60 of the 100 ordered of A; order 2 marked satisfied by hand.
    lancar(QStringLiteral("VFC"), 1, QStringLiteral("2026-03-01"), 1,
           {{.artigo = "A", .qtd = 80, .preco = 5}, {.artigo = "B", .qtd = 80, .preco = 2}});
    // Takes 60 from the stock and, through the reference to the order, 60 from what is pending.
    lancar(QStringLiteral("GR"), 1, QStringLiteral("2026-03-02"), 0,
           {{.artigo = "A", .qtd = 60, .delta = -1, .preco = 9, .linhaEncomenda = 1}});
    // No document stands behind this mark, so the deliveries cannot give it back; the
    // recalculation has to respect it.
    exec(QStringLiteral("EXECUTE PROCEDURE SET_ENCOMENDA_SATISFEITA 2, 2026, 'A', 'ECL', 'RUI'"));
    const QString antes1 = encomenda(1), antes2 = encomenda(2), antesA = encomendado("A"),
                  antesB = encomendado("B");
    // 100 ordered less 60 delivered.
    EXPECT_EQ(antes1, "SITUACAO=1 QTD_SATISFEITA=60 QTD_PENDENTE=40");
    // Available is stock less what customers still wait for: 80 bought less 60 delivered leaves
    // 20, and 20 - 40 = -20. Warehouse 1 is the only one used, so row 0 says the same.
    EXPECT_EQ(antesA, "ARMAZEM_ID=0 QTD_ENC_CLI=40 QTD_DISPONIVEL=-20;ARMAZEM_ID=1 QTD_ENC_CLI=40 "
                      "QTD_DISPONIVEL=-20");

    estragar();
    exec(QStringLiteral("UPDATE ENCOMENDAS_CONTROLO SET QTD_SATISFEITA = 0, QTD_PENDENTE = 100"));
    // Takes the satisfied mark off order 2 as well. As no delivery of B exists, the run can
    // recover it only from something these updates leave untouched.
    exec(QStringLiteral("UPDATE ENCOMENDAS SET SITUACAO = 0, QTD_SATISFEITA = 0"));
    QStringList log;
    ASSERT_EQ(recalcular(&log), TRecalculoStocks::Resultado::Concluido);
    EXPECT_EQ(encomenda(1), antes1);
    EXPECT_EQ(encomenda(2), antes2);
    // The expected text is written out because antes2 was never checked by itself: equal before
    // and after would also hold if the mark had had no effect.
    EXPECT_EQ(encomenda(2), "SITUACAO=2 QTD_SATISFEITA=0 QTD_PENDENTE=0");
    EXPECT_EQ(encomendado("A"), antesA);
    EXPECT_EQ(encomendado("B"), antesB);
    EXPECT_TRUE(
        log.contains(QStringLiteral("A processar encomenda: Numero: 1 Tipo: ECL Ano: 2026 Série: A")));
}

// A stop leaves every figure as it was before the run: the user's "Cancelar" at a
// step, and a failure of the database in the third batch of articles.
TEST_F(RecalculoStocksTest, AStopOrAFailureLeavesTheFiguresAsTheyWere) {
    // The figures are spoiled before the snapshot so that those to be kept are wrong ones. With
    // correct figures, a run that saved part of its work would leave the same values and go
    // unnoticed.
    mes();
    estragar();
    const QStringList antes = figuras();

    QStringList log;
    int passos = 0;
    // The first four calls return true and the fifth false, so the stop comes after the run has
    // already got through some steps.
    EXPECT_EQ(recalcular(&log, 1, [&](int, int) { return ++passos < 5; }),
              TRecalculoStocks::Resultado::Cancelado);
    EXPECT_EQ(figuras(), antes);
    EXPECT_EQ(log.last(), QStringLiteral("Recálculo cancelado: os stocks ficaram como estavam."));

    // The articles' batches are A, B, C, …: C's stock rows refuse any stock.
    kvtest::SystemFixture::exec(
        db, QStringLiteral("SET TERM ^ ;\n"
                           "CREATE TRIGGER TESTE_FALHA FOR STOCK_ARMAZENS BEFORE UPDATE AS\n"
                           "BEGIN\n"
                           "    IF (NEW.ARTIGO_ID = 'C' AND NEW.STOCK IS DISTINCT FROM OLD.STOCK) THEN\n"
                           "        EXCEPTION E_SEM_ARMAZEM;\n"
                           "END^\n"
                           "SET TERM ; ^\n"));
    // Created here and not through recalcular, which would report the expected error as a failure.
    // The trigger above is sure to fire: the spoiling left C with 23 in stock and the movements
    // give 20, so its row has to change.
    TRecalculoStocks r(db, recalculo_test::kUser);
    r.ArtigosPorLote = 1;
    int lotes = 0;
    // Counts the batches through the log, whose line for each one starts with "Artigos ".
    r.OnLinha = [&](const QString& l) {
        if (l.startsWith(QStringLiteral("Artigos "))) ++lotes;
    };
    EXPECT_EQ(r.Executar(), TRecalculoStocks::Resultado::Erro);
    // A and B went through before C failed. Without this check the test could pass with a failure
    // that came before there was anything to undo.
    EXPECT_EQ(lotes, 2);
    // The text of the exception that the trigger raises, so the error is the one provoked and not
    // another.
    EXPECT_TRUE(r.Erro().contains(QStringLiteral("sem armazém"))) << r.Erro().toStdString();
    EXPECT_EQ(figuras(), antes);
}

TEST_F(RecalculoStocksTest, WithoutMovementsOrOrdersEveryFigureIsZeroAndTheLogOnlyHeadings) {
    // A stock row with no movement behind it: the run has to clear it although no document leads
    // to its article.
    exec(QStringLiteral(
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
        "IS_LOTE, STOCK, PRECO_CUSTO, TE_QTD, QTD_ENC_CLI) VALUES ('A', 'A', 1, 0, 0, 0, 7, 5, 7, 2)"));
    QStringList log;
    ASSERT_EQ(recalcular(&log), TRecalculoStocks::Resultado::Concluido);
    // The quantities go to 0, but the cost becomes null, shown as nothing after the sign. The list
    // has one entry, so the run must not add a row 0 or any other.
    EXPECT_EQ(dump(QStringLiteral(
                  "SELECT STOCK, PRECO_CUSTO, TE_QTD, QTD_ENC_CLI, QTD_DISPONIVEL FROM STOCK_ARMAZENS")),
              QStringList{QStringLiteral("STOCK=0 PRECO_CUSTO= TE_QTD=0 QTD_ENC_CLI=0 QTD_DISPONIVEL=0")});
    // Fatal because the checks below read up to index 16. The 17 lines are the opening one, the 12
    // of meio and the 4 that close the log.
    ASSERT_EQ(log.size(), 17) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("Inicio do recalculo de stocks: ")));
    // The blank lines are part of the log and their positions are checked too.
    const QStringList meio{QString(),
                           QStringLiteral("Inicialização do stock a zero."),
                           QString(),
                           QString(),
                           QString(),
                           QStringLiteral("Inicio do processamento de documentos."),
                           QString(),
                           QString(),
                           QStringLiteral("Inicio do processamento de encomendas."),
                           QString(),
                           QString(),
                           QString()};
    EXPECT_EQ(log.mid(1, meio.size()), meio);
    EXPECT_TRUE(log.at(13).startsWith(QStringLiteral("Conclusão do recalculo de stocks: ")));
    EXPECT_EQ(log.at(14), QString());
    // Compared up to the minutes only, as the seconds vary; a run of a minute or more would fail
    // here.
    EXPECT_TRUE(log.at(15).startsWith(QStringLiteral("Tempo de processamento: 00:00:")));
    EXPECT_EQ(log.at(16), QString());
}

// A document whose posting never completed is applied once; one that cannot be applied
// (its type is gone) is listed with its message and left live and unapplied, for the
// next run to try.
TEST_F(RecalculoStocksTest, ADocumentThatCannotBeAppliedIsListedAndLeftForTheNextRun) {
    lancar(QStringLiteral("VFC"), 1, QStringLiteral("2026-03-01"), 1,
           {{.artigo = "A", .qtd = 10, .preco = 5}});
    // Written but never posted: the state of a document whose closing was interrupted.
    escrever(QStringLiteral("FT"), 1, QStringLiteral("2026-03-02"), 0,
             {{.artigo = "A", .qtd = 4, .delta = -1, .preco = 9}});
    // The type exists just while its rows are written. Deleting it leaves live rows of a type that
    // is gone, which is the failure wanted here.
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
                        "VALUES (399, 'VD', 'Venda a dinheiro', 0, 0, -1)"));
    // Two rows, and still a single failure is expected below: failures are listed by document, not
    // by row.
    escrever(QStringLiteral("VD"), 2, QStringLiteral("2026-03-03"), 0,
             {{.artigo = "A", .qtd = 1, .delta = -1, .preco = 9},
              {.artigo = "A", .armazem = 2, .qtd = 2, .delta = -1}});
    exec(QStringLiteral("DELETE FROM TAB_TIPODOC WHERE CODIGO = 'VD'"));

    // The second pass shows both halves of the rule: the sale applied by the first run is not
    // processed as pending again, while the VD document is tried and listed once more.
    for (int vez = 0; vez < 2; ++vez) {
        QStringList log;
        QList<TFalhaRecalculo> falhas;
        // The run still ends as Concluido: one document that cannot be applied does not hold back
        // the rest.
        ASSERT_EQ(recalcular(&log, 1, {}, &falhas), TRecalculoStocks::Resultado::Concluido);
        ASSERT_EQ(falhas.size(), 1);
        EXPECT_FALSE(falhas.at(0).Encomenda);
        EXPECT_EQ(falhas.at(0).Tipo, QStringLiteral("VD"));
        EXPECT_EQ(falhas.at(0).Numero, 2);
        EXPECT_EQ(falhas.at(0).Mensagem, QStringLiteral("O tipo de documento indicado não existe."));
        // Expected in the log of the first run and absent from the second, when the sale is
        // already applied.
        EXPECT_EQ(vez == 0, log.contains(QStringLiteral(
                                "A processar documento: Numero: 1 Tipo: FT Ano: 2026 Série: A")));
        EXPECT_TRUE(
            log.contains(QStringLiteral("A processar documento: Numero: 2 Tipo: VD Ano: 2026 Série: A")));
        EXPECT_TRUE(log.contains(QStringLiteral(
            "Documento: Numero: 2 Tipo: VD Ano: 2026 Série: A - O tipo de documento indicado não existe.")));
        // STK_OK/ANULADO for each row: neither applied nor voided. The two entries are equal, so
        // the order in which LIST joins them does not matter.
        EXPECT_EQ(value(QStringLiteral("SELECT LIST(STK_OK || '/' || ANULADO) FROM STOCK_MOVIMENTOS WHERE "
                                       "TIPO_DOC = 'VD' AND NUMERO = 2"))
                      .toString(),
                  QStringLiteral("0/0,0/0"));
        // 10 bought less the 4 of the sale. The 1 of the VD document is not taken, and 6 again
        // after the second run means that the sale was not taken twice.
        EXPECT_EQ(
            value(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A' AND ARMAZEM_ID = 1"))
                .toDouble(),
            6);
    }
}

TEST_F(RecalculoStocksTest, AnotherUserPostingDuringTheRunWaitsThenIsToldToTryAgain) {
    lancar(QStringLiteral("VFC"), 1, QStringLiteral("2026-03-01"), 1,
           {{.artigo = "A", .qtd = 10, .preco = 5}});
    // A second connection to the same company file, so that its transactions compete with those of
    // the recalculation as another user's would.
    Database outra;
    outra.attach(kvtest::localParams(f.companyFile()));
    // Another user's closing: the document's rows written, then posted.
    const auto venda = [](Transaction& tr) {
        // The row and its posting share the transaction they are given, unlike escrever and
        // processar. An attempt that fails must leave no row behind, because the same document 9
        // is posted again after the run.
        Query(tr,
              QStringLiteral("INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, "
                             "ARTIGO_ID, CODIGO, QTD_TOTAL, STK_DELTA, DESTINO) VALUES ('FT', 'A', 2026, 9, "
                             "'2026-03-05', 1, 'A', 'A', 1, -1, 0)"))
            .execute();
        Query(tr, QStringLiteral("EXECUTE PROCEDURE PROCESSAR_STOCKS 'FT', 9, 2026, 'A', 1, 'ANA'"))
            .execute();
    };
    // A short wait, so that the competing posting gives up soon. It goes back to 10 right after
    // the run, ahead of the ASSERT that could end the test with the short value still in force.
    setDefaultLockTimeout(1);
    QString mensagem;
    const auto duranteORecalculo = [&](int feitos, int) {
        // A single attempt, in the middle of the run. The run waits for this callback to return,
        // so the other posting cannot get through just by waiting for it to finish.
        if (feitos != 2) return true;
        RetryOptions rapido;
        // Keeps the pauses between attempts from slowing the test down.
        rapido.firstPauseMs = 1;
        try {
            runWithRetry(outra, venda, rapido);
            // Reached only if the posting gets through during the run; this text then makes the
            // comparison of the message below fail.
            mensagem = QStringLiteral("lançado");
        } catch (const DbError& e) {
            mensagem = e.message();
        }
        // Goes on whatever happened to the other posting; false would cancel the recalculation.
        return true;
    };
    const TRecalculoStocks::Resultado r = recalcular(nullptr, 1, duranteORecalculo);
    setDefaultLockTimeout(10);
    ASSERT_EQ(r, TRecalculoStocks::Resultado::Concluido);
    // Also fails if the second step never came, since mensagem would still be empty.
    EXPECT_EQ(mensagem,
              QStringLiteral("Não foi possível concluir a operação: os dados estão a ser alterados por "
                             "outro utilizador. Tente novamente."));
    // The same sale, now with nothing in its way. The stock of 9 below is 10 less this one sale; a
    // row left over from the refused attempt would have taken more.
    runWithRetry(outra, venda);
    EXPECT_EQ(
        value(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A' AND ARMAZEM_ID = 1"))
            .toDouble(),
        9);
}
