// Closing and posting a 500-line order (450 article lines and 50 grid articles of 4
// cells): the engine's closing save (number, header, lines, cells, movement and control
// rows in one unit of work) and TEncomendasMovs +1, against the same header, lines,
// cells, movement and control rows written by plain prepared inserts and the ordered
// quantities by one set-based UPDATE, in the same run. Prints the ratio and the posting
// alone in lines per second. With KV_BENCH_DETALHE set, each order's times go to stderr
// (the first closing also pays for compiling the procedures it uses). KV_BENCH_MOVIMENTOS=N
// first fills the company with N live stock movements of other documents (a third of them
// copied from other orders), as a company with a long history has, statistics recomputed.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/Encomenda.h"
#include "stock/engine/EncomendasMovs.h"
#include "stock/engine/StockEngine.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_encomenda_fechar {

// The quantities run 1 to 5 in turn and add up to 15 for every five articles, so kUnidades is
// exact only for whole groups of five. At full size it is 90 x 15 + 50 x 4 x 2 = 1750.
const int kArtigos = kvbench::size(450, 45); // a multiple of 5
const int kGrelhas = kvbench::size(50, 5);
constexpr int kCelulas = 4;
const int kLinhas = kArtigos + kGrelhas;
constexpr int kEncomendas = 5;
// Pairs of HOR and VER values, all different. Appended to the article's code they form the cell's
// reference, such as G0450AZS for the first cell of article G0450.
const char* const kCores[kCelulas][2] = {{"AZ", "S"}, {"AZ", "M"}, {"VE", "S"}, {"VE", "M"}};
// Mean seconds per order: the engine's closing and posting together, its posting alone, and the
// plain statements.
double g_motor = 0, g_lancar = 0, g_cru = 0;
// Kept across both benchmarks because they add to the same stock rows; the final check multiplies
// it by kUnidades.
int g_lancadas = 0; // orders whose quantities went to stock, by either side
// Ordered units of one order per warehouse: article lines 1..5, grid lines their article row and cells.
const double kUnidades = (kArtigos / 5) * 15.0 + kGrelhas * kCelulas * 2.0;

// The index runs on from the plain articles to the grid ones: with 450 articles, A0449 is followed
// by G0450. The INSERT in Empresa builds its codes by the same rule, and the two must agree.
QString artigo(int i) {
    return (i < kArtigos ? QStringLiteral("A%1") : QStringLiteral("G%1")).arg(i, 4, 10, QLatin1Char('0'));
}

// The company that both benchmarks write to; dm refers into instalacao and so must follow it.
struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();

    Empresa() {
        RegisterStockEngine();
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente')"));
        instalacao.run(
            QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
                           "VALUES ('ECL', 'Encomenda', 4, 0, 0)"));
        // One article for each order line. The first marker is the number of articles, the second
        // the index at which the prefix changes from A to G.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES (IIF(:I < %2, 'A', 'G') || LPAD(:I, 4, '0'), "
                "'Artigo'); I = I + 1; END END")
                .arg(kLinhas)
                .arg(kArtigos));
        // An unset or non-numeric variable gives 0, so the history is optional. It comes after the
        // articles because its rows refer to A0001.
        const int movimentos = qEnvironmentVariableIntValue("KV_BENCH_MOVIMENTOS");
        if (movimentos > 0) historico(movimentos);
    }
    // Delivery notes of 10 lines; every third note copied from another order of the year.
    void historico(int movimentos) {
        // Ten consecutive rows share one note number by integer division. Rows 0 to 9 form note 1,
        // copied from order 500000; rows 10 to 29 form notes 2 and 3, with no source; rows 30 to
        // 39 form note 4, copied from order 500001. In copied notes REF_DOC_LINHA runs from 1 to
        // 10.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE R SMALLINT; BEGIN WHILE (I < %1) DO BEGIN "
                "R = IIF(MOD(I / 10, 3) = 0, 4, NULL); "
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, ANULADO, DESTINO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, "
                "REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('GR', 'A', "
                "EXTRACT(YEAR FROM CURRENT_DATE), 1 + :I / 10, CURRENT_DATE, 1, 'A0001', 'A0001', 1, -1, 1, "
                "0, 0, :R, IIF(:R = 4, 'ECL', NULL), IIF(:R = 4, 'A', NULL), "
                "IIF(:R = 4, EXTRACT(YEAR FROM CURRENT_DATE), NULL), IIF(:R = 4, 500000 + :I / 30, NULL), "
                "IIF(:R = 4, 1 + MOD(:I, 10), NULL)); I = I + 1; END END")
                .arg(movimentos));
        // Firebird does not refresh an index's selectivity as rows are inserted, so without this
        // the optimizer would plan with the figures from before the fill.
        for (const char* ix : {"IX_STOCK_MOVIMENTOS_ESTADO", "IX_STOCK_MOVIMENTOS_REF_DOC", "IX_STOCK_MOVIMENTOS_DOC"})
            instalacao.run(QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(ix)));
    }
    // Reports the messages the installation has collected as a benchmark error. They are not
    // cleared, so one failure carries over to every later check.
    bool falhou(benchmark::State& state) {
        if (instalacao.mensagens.isEmpty()) return false;
        state.SkipWithError(instalacao.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
        return true;
    }
};

std::unique_ptr<Empresa> g_empresa;
// Returns the shared company, building it on the first call. Sharing it is what allows the check
// at the end of the plain benchmark to count the orders of both sides.
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// The order typed (outside the clock): every line at 2.00 a unit, the grid lines with their cells.
void digitar(TEncomenda& doc, TDocTables& t) {
    // The header is created and initialised before its own fields are set, so that the initial
    // values do not overwrite the customer and the warehouse.
    doc.NovoDocumento(true);
    doc.InitTblDocMaster();
    t.Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    t.Master->setValue(QStringLiteral("ARMAZEM_ID"), 1);
    MemTable* l = t.MemLinhas;
    MemTable* g = doc.TblMemDocGrelhas();
    // The same document serves all the orders, so the cells' table is already open from the second
    // one on.
    if (!g->active()) g->open();
    for (int i = 0; i < kLinhas; ++i) {
        const bool grelha = i >= kArtigos;
        const double qtd = grelha ? kCelulas : 1 + i % 5;
        l->append();
        l->setValue(QStringLiteral("Linha"), i + 1);
        l->setValue(QStringLiteral("Codigo"), artigo(i));
        l->setValue(QStringLiteral("REF_ARTIGO"), artigo(i));
        l->setValue(QStringLiteral("Descricao"), QStringLiteral("Artigo"));
        l->setValue(QStringLiteral("Qtd"), qtd);
        l->setValue(QStringLiteral("QtdFactor"), 1.0);
        l->setValue(QStringLiteral("QtdTotal"), qtd);
        l->setValue(QStringLiteral("Preco"), 2.0);
        l->setValue(QStringLiteral("Total"), 2 * qtd);
        l->setValue(QStringLiteral("VIncidencia"), 2 * qtd);
        l->setValue(QStringLiteral("Armazem"), 1);
        l->setValue(QStringLiteral("Tem_Grelhas"), grelha);
        // Written as false explicitly, so that these flags are not left null.
        for (const char* f :
             {"IRS_DEDUZIR", "Tem_Linhas", "ReadOnly", "Tem_Lotes", "Tem_Series", "IS_REFERENCIA"})
            l->setValue(QString::fromLatin1(f), false);
        l->post();
        if (!grelha) continue;
        for (int c = 0; c < kCelulas; ++c) {
            // LINHA links the cell to the line just posted, and ORDEM keeps the order of kCores.
            // Each cell orders one unit.
            g->append();
            g->setValue(QStringLiteral("CODIGO"), artigo(i));
            g->setValue(QStringLiteral("REFERENCIA"),
                        artigo(i) + QLatin1String(kCores[c][0]) + QLatin1String(kCores[c][1]));
            g->setValue(QStringLiteral("HOR"), QLatin1String(kCores[c][0]));
            g->setValue(QStringLiteral("VER"), QLatin1String(kCores[c][1]));
            g->setValue(QStringLiteral("QTD"), 1.0);
            g->setValue(QStringLiteral("LINHA"), i + 1);
            g->setValue(QStringLiteral("ORDEM"), c);
            g->post();
        }
    }
}

// Types each order off the clock, then times closing and posting separately. The tables' owner is
// declared before the document and so is destroyed after it.
void BM_FecharELancarEncomenda(benchmark::State& state) {
    Empresa& e = empresa();
    QObject dono;
    TDocTables* t = MakeDocTables(e.dm, tdEncomendas, teCliente, &dono);
    t->Open();
    TEncomenda doc(e.dm);
    doc.Bind(*t);
    doc.SetTipoDoc(QStringLiteral("ECL"));
    doc.SetSerie(QStringLiteral("A"));
    doc.FilterDocMaster();
    double fechar = 0, lancar = 0;
    for (auto _ : state) {
        for (int n = 0; n < kEncomendas; ++n) {
            state.PauseTiming();
            // Typing is excluded twice: by the pause for the library's own time, and by taking t0
            // afterwards for the figures in the summary.
            digitar(doc, *t);
            state.ResumeTiming();
            auto t0 = std::chrono::steady_clock::now();
            if (!doc.SaveDocumento(true, false, false, true) || e.falhou(state)) {
                state.SkipWithError("a gravação falhou");
                return;
            }
            // The commit belongs to the cost of closing. It also comes before the posting, which
            // is given only the database and not this transaction.
            t->Master->updateTransaction().commit();
            const double f1 = kvbench::secondsSince(t0);
            fechar += f1;
            t0 = std::chrono::steady_clock::now();
            // The number is assigned during the save, so the key is read from the document
            // afterwards.
            const TDocItem k = doc.ChaveDocMaster();
            TEncomendasMovs movs(e.dm.WorkDatabase());
            // The final 1 is the direction: the order's quantities are added to the stock rows.
            if (!movs.Processar(QStringLiteral("BENCH"), k.Numero, k.Ano, k.Tipo, k.Serie, 1)) {
                state.SkipWithError("o lançamento falhou");
                return;
            }
            const double l1 = kvbench::secondsSince(t0);
            lancar += l1;
            // Counted only after a successful posting, since the final check expects kUnidades for
            // each order counted.
            ++g_lancadas;
            // Printed after both times have been taken, and to stderr, so it neither affects them
            // nor mixes with the summary.
            if (qEnvironmentVariableIsSet("KV_BENCH_DETALHE"))
                std::fprintf(stderr, "order %d: closing %.1f ms, posting %.1f ms\n", n, f1 * 1e3, l1 * 1e3);
        }
    }
    // One iteration closes kEncomendas orders, so the sums are divided by both to give the time of
    // one order.
    g_motor = (fechar + lancar) / static_cast<double>(state.iterations() * kEncomendas);
    g_lancar = lancar / static_cast<double>(state.iterations() * kEncomendas);
    state.SetItemsProcessed(state.iterations() * kEncomendas * kLinhas);
}
// A single iteration, which already holds five orders, so the number of orders left in the shared
// company is known.
BENCHMARK(BM_FecharELancarEncomenda)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows by prepared inserts in one transaction, the ordered quantities by one UPDATE.
void BM_FecharELancarEncomendaCru(benchmark::State& state) {
    Empresa& e = empresa();
    db::Database& dbw = e.dm.WorkDatabase();
    double soma = 0;
    // Raised before use, so the first order is 100001. Type, series and year are those of the
    // engine's orders, and the high start keeps the keys apart.
    int numero = 100000;
    for (auto _ : state) {
        for (int n = 0; n < kEncomendas; ++n) {
            ++numero;
            // Taken before the transaction, so starting it, creating the statements and the commit
            // all count, as saving and committing do on the engine's side.
            const auto t0 = std::chrono::steady_clock::now();
            db::Transaction tr(dbw, db::TransactionOptions::writing());
            tr.start();
            const int ano = QDate::currentDate().year();
            // The part of the key that varies; every statement of the order takes it as N and Y.
            const QVariantMap chave{{QStringLiteral("N"), numero}, {QStringLiteral("Y"), ano}};
            db::Query cab(
                tr, QStringLiteral("INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, "
                                   "DESTINO, ENTIDADE_ID, ARMAZEM_ID, SITUACAO, SATISFEITO_MANUAL, CC_OK, "
                                   "IRS_DEDUZIR) VALUES ('ECL', 'A', :Y, :N, CURRENT_DATE, 1, 0, 11, 1, 0, "
                                   "0, 0, 0)"));
            for (auto it = chave.cbegin(); it != chave.cend(); ++it) cab.setParam(it.key(), it.value());
            cab.execute();
            // This statement and the next three are created once per order and executed many times
            // with new values, the cheapest way to insert row by row.
            db::Query lin(
                tr, QStringLiteral("INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, "
                                   "CODIGO, REF_ARTIGO, QTD, QTD_TOTAL, PRECO, TOTAL, INCIDENCIA, "
                                   "ARMAZEM_ID, IRS_DEDUZIR, TEM_LINHAS, READ_ONLY, IS_REFERENCIA, "
                                   "TEM_SERIES, TEM_GRELHAS, TEM_LOTES) VALUES ('ECL', 'A', :Y, :N, :L, :A, "
                                   ":A, :Q, :Q, 2, :T, :T, 1, 0, 0, 0, 0, 0, :G, 0)"));
            db::Query gre(
                tr, QStringLiteral("INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, "
                                   "ORDEM, CODIGO, REFERENCIA, HOR, VER, QTD, QTD_TOTAL, ARMAZEM_ID) VALUES "
                                   "('ECL', 'A', :Y, :N, :L, :O, :A, :R, :H, :V, 1, 1, 1)"));
            db::Query mov(
                tr, QStringLiteral("INSERT INTO ENCOMENDAS_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, "
                                   "DESTINO, LINHA, ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, "
                                   "IS_REFERENCIA, QTD, QTD_TOTAL, PRECO, PRECO_LIQUIDO, STK_OK, "
                                   "QTD_APLICADA, ANULADO) VALUES ('ECL', 'A', :Y, :N, CURRENT_DATE, 0, "
                                   ":L, 1, :A, :C, :H, :V, :R, :Q, :Q, 2, 2, 1, :Q, 0)"));
            db::Query con(
                tr, QStringLiteral("INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, "
                                   "IS_REFERENCIA, HOR, VER, ARTIGO_ID, CODIGO, ARMAZEM_ID, DESTINO, "
                                   "QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE, SATISFEITO_MANUAL) "
                                   "VALUES ('ECL', 'A', :Y, :N, :L, :R, :H, :V, :A, :C, 1, 0, :Q, 0, :Q, "
                                   "0)"));
            // Binds the order's key and then the row's own values by name, so a parameter used
            // twice, such as :A or :Q, is given once.
            const auto linhaDe = [&](db::Query& q, const QVariantMap& p) {
                for (auto it = chave.cbegin(); it != chave.cend(); ++it) q.setParam(it.key(), it.value());
                for (auto it = p.cbegin(); it != p.cend(); ++it) q.setParam(it.key(), it.value());
                q.execute();
            };
            for (int i = 0; i < kLinhas; ++i) {
                const bool grelha = i >= kArtigos;
                const double qtd = grelha ? kCelulas : 1 + i % 5;
                const QString a = artigo(i);
                linhaDe(lin, {{"L", i + 1}, {"A", a}, {"Q", qtd}, {"T", 2 * qtd}, {"G", grelha ? 1 : 0}});
                // One set of values serves both the movement and the control row, because the two
                // statements take the same parameters. R is 0 and C is the article itself: this is
                // the article's own row, not a cell's.
                const QVariantMap m{{"L", i + 1}, {"A", a}, {"C", a},  {"H", ""},
                                    {"V", ""},    {"R", 0}, {"Q", qtd}};
                linhaDe(mov, m);
                linhaDe(con, m);
                if (!grelha) continue;
                // A grid line writes its article row with quantity 4 and then four cell rows of 1,
                // marked with R = 1. That makes 8 units for the line, which is why kUnidades
                // counts each cell twice.
                for (int c = 0; c < kCelulas; ++c) {
                    const QString h = QLatin1String(kCores[c][0]), v = QLatin1String(kCores[c][1]);
                    linhaDe(gre, {{"L", i + 1}, {"O", c}, {"A", a}, {"R", a + h + v}, {"H", h}, {"V", v}});
                    const QVariantMap mc{{"L", i + 1}, {"A", a}, {"C", a + h + v}, {"H", h},
                                         {"V", v},     {"R", 1}, {"Q", 1.0}};
                    linhaDe(mov, mc);
                    linhaDe(con, mc);
                }
            }
            // Adds this order's movements to each stock row with the same article, code and
            // reference flag; rows of warehouse 0 take the movements of all warehouses. COALESCE
            // turns a row without movements into an addition of 0. An UPDATE creates no rows, so
            // it relies on the stock rows being there already.
            db::Query qtd(
                tr,
                QStringLiteral(
                    "UPDATE STOCK_ARMAZENS S SET QTD_ENC_CLI = COALESCE(QTD_ENC_CLI, 0) + COALESCE((SELECT "
                    "SUM(M.QTD_APLICADA) FROM ENCOMENDAS_MOVIMENTOS M WHERE M.TIPO_DOC = 'ECL' AND M.SERIE = "
                    "'A' AND M.ANO = :Y AND M.NUMERO = :N AND M.ANULADO = 0 AND M.ARTIGO_ID = S.ARTIGO_ID "
                    "AND M.CODIGO = S.CODIGO AND M.IS_REFERENCIA = S.IS_REFERENCIA AND (S.ARMAZEM_ID = 0 OR "
                    "M.ARMAZEM_ID = S.ARMAZEM_ID)), 0) WHERE S.IS_NUMSERIE = 0 AND S.IS_LOTE = 0"));
            for (auto it = chave.cbegin(); it != chave.cend(); ++it) qtd.setParam(it.key(), it.value());
            // A second clock for the UPDATE alone, used in the detailed output; its time is also
            // part of the order's total.
            const auto tu = std::chrono::steady_clock::now();
            qtd.execute();
            const double u1 = kvbench::secondsSince(tu);
            tr.commit();
            const double c1 = kvbench::secondsSince(t0);
            ++g_lancadas;
            soma += c1;
            if (qEnvironmentVariableIsSet("KV_BENCH_DETALHE"))
                std::fprintf(stderr, "plain order %d: %.1f ms (the UPDATE %.1f ms)\n", n, c1 * 1e3, u1 * 1e3);
        }
    }
    // Both sides must have done the same work: every order's units ordered in warehouse 1.
    db::Transaction tr(dbw);
    // A new transaction, started after the last order was committed, so that it sees the
    // quantities of both sides.
    tr.start();
    db::Query soma1(tr, QStringLiteral("SELECT SUM(QTD_ENC_CLI) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 1"));
    soma1.execute();
    const double encomendado = soma1.next() ? soma1.value(0).toDouble() : 0;
    // If both benchmarks have run, ten orders must give 10 x 1750 = 17500. The quantities are
    // whole numbers, so comparing doubles for equality is exact. On a mismatch g_cru stays zero
    // and the summary prints nothing.
    if (encomendado != g_lancadas * kUnidades) {
        state.SkipWithError(QStringLiteral("quantidades encomendadas %1, esperadas %2")
                                .arg(encomendado)
                                .arg(g_lancadas * kUnidades)
                                .toStdString()
                                .c_str());
        return;
    }
    g_cru = soma / static_cast<double>(state.iterations() * kEncomendas);
    state.SetItemsProcessed(state.iterations() * kEncomendas * kLinhas);
}
BENCHMARK(BM_FecharELancarEncomendaCru)->Unit(benchmark::kMillisecond)->Iterations(1);

// The ratio needs both sides, so both must have succeeded. The posting speed counts article rows
// and cells, 500 + 200 = 700 at full size, over the posting time alone.
KV_BENCH_SUMMARY {
    if (g_motor > 0 && g_cru > 0)
        std::printf(
            "a %d-line order (%d cells): closing and posting %.0f ms, plain inserts and one UPDATE %.0f ms, "
            "ratio %.2f (goal <= 2); posting alone %.0f ms, %.0f lines per second\n",
            kLinhas, kGrelhas * kCelulas, g_motor * 1e3, g_cru * 1e3, g_motor / g_cru, g_lancar * 1e3,
            (kLinhas + kGrelhas * kCelulas) / g_lancar);
}

// Destroys the shared company while the rest of the program is still intact, not among the static
// objects at exit.
KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_encomenda_fechar
