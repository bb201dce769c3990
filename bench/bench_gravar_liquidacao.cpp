// Saving a receipt that settles 50 open items with two payment methods, as the editor
// saves it (number, header, items, methods in one unit of work), against the same inserts
// and counter update in one raw transaction, in the same run. Prints the ratio.

#include "BenchSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/Liquidacoes.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_gravar_liquidacao {

// Several literals are written out for this value and must change with it: the loop bound of the
// seed, the 5000 and 50 in the raw header, and the two method amounts in gravar, which add up to
// 50 times 100.
constexpr int kItens = 50;

// Members are destroyed in reverse, and the order is needed: doc goes before dono, the owner given
// to the data sets it points to, and the installation with its database goes last.
struct Recibos {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    QObject dono;
    TLiquidacoes doc{dm};
    FibDataSet *tipos, *series, *master, *itens, *metodos, *entidades;
    QVector<TLinhaLiquidacao> linhas;
    // Number of the last raw receipt. It lives in the fixture, not in cru, so that numbers go on
    // rising through all the repetitions.
    int raw = 0;

    Recibos() {
        // The document type must exist before tipos is opened further down, since doc is set to
        // work with RCB.
        instalacao.run(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, "
                                      "DOC_SERIES, DOC_EMISSAO, TIPO_CC, "
                                      "AUTO_CC) VALUES ('RCB', 'Recibo', 2, 0, 1, 1, 1, 1)"));
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (900001, 'Cliente')"));
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 50) DO BEGIN "
                           "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, "
                           "TIPOVALOR, MOEDA, "
                           "CAMBIO, TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - :I, 'FT', 'A', :I, 900001, 0, "
                           "'EUR', 1, 100, 100); "
                           "I = I + 1; END END"));
        db::Database& db = dm.WorkDatabase();
        tipos = NewFIBDataSet(&dono, db);
        tipos->setSelectSql(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        series = NewFIBDataSet(&dono, db);
        // The code, series and year are left as parameters; nothing in this constructor sets them
        // or opens the set.
        series->setSelectSql(QStringLiteral(
            "SELECT TTS.ID, TTS.CODIGO, TTS.SERIE, TTS.ANO, TTS.NUMERADOR FROM TAB_TIPODOC_SERIES TTS "
            "WHERE TTS.CODIGO=:CODIGO AND TTS.SERIE=:SERIE AND TTS.ANO=:ANO"));
        master = NewFIBDataSet(&dono, db);
        master->setCheckRequired(false);
        itens = NewFIBDataSet(&dono, db);
        metodos = NewFIBDataSet(&dono, db);
        entidades = NewFIBDataSet(&dono, db);
        entidades->setSelectSql(QStringLiteral("SELECT ID FROM CLIENTES ORDER BY ID"));
        // Only these two lookup sets are opened here. The others are handed to doc without being
        // opened in this constructor.
        tipos->open();
        entidades->open();
        // The data sets are attached first, then entity kind, document type and series are chosen,
        // and FilterDocMaster is called last, so that it finds all of them in place.
        doc.SetTblTipoDoc(tipos);
        doc.SetTblTipoDoc_Series(series);
        doc.SetTblDocMaster(master);
        doc.SetTblDocLinhas(itens);
        doc.TblDocMetodos = metodos;
        doc.SetTblEntidades(entidades);
        doc.SetTipoEntidade(teCliente);
        doc.SetTipoDoc(QStringLiteral("RCB"));
        doc.SetSerie(QStringLiteral("A"));
        doc.FilterDocMaster();
        db::Transaction tr(db, db::TransactionOptions::reading());
        // Sorted by date, the oldest item comes first: document 50, dated 50 days ago, leads the
        // list and document 1 ends it.
        db::Query q(tr,
                    QStringLiteral("SELECT ID, DOCUMENTO, DATA FROM CONTAS_CORRENTES_CLI WHERE ENTIDADE_ID = "
                                   "900001 ORDER BY DATA"));
        q.execute();
        while (q.next()) {
            TLinhaLiquidacao l;
            // Ticks the line as one to be settled.
            l.check = true;
            l.ccId = q.value(0).toLongLong();
            l.numero = q.value(1).toString();
            l.data = q.value(2).toDate();
            l.tipo = QStringLiteral("FT");
            l.serie = QStringLiteral("A");
            // Total, balance and settled amount are all 100, so each item is settled in full. The
            // currency amounts equal the base ones because the rate is 1.
            l.total = l.totalMoeda = l.saldo = l.saldoMoeda = l.liquidado = l.liquidadoMoeda = 100;
            linhas << l;
        }
        tr.commit();
    }

    // Saves one new receipt through the editor's engine. The same lines are passed on each call
    // and are not read again from the database, so each iteration has the same 50 items to write.
    bool gravar() {
        master->append();
        // Has to follow append, which makes the new record, and to come before the values below,
        // so that its initial values cannot replace them.
        doc.InitTblDocMaster();
        master->setValue(QStringLiteral("ENTIDADE_ID"), 900001);
        // Gives 100 times 50, or 5000, in all four totals. It must agree with the lines and with
        // the 3000 and 2000 of the methods.
        for (const char* c : {"ILIQUIDO", "ILIQUIDO_BASE", "TOTAL", "TOTAL_BASE"})
            master->setValue(QString::fromLatin1(c), 100.0 * kItens);
        TMetodoLiquidacao a, b;
        a.valor = 3000;
        a.numero = QStringLiteral("CH1");
        b.valor = 2000;
        b.numero = QStringLiteral("TR1");
        // The second method gets its place in the order explicitly; the first keeps the default.
        b.ordem = 1;
        return doc.GravarLiquidacao(linhas, {a, b}, 0);
    }

    // Writes the counter, the header, 50 items and two methods in one transaction, with no engine
    // in between. It uses series B, so its numbers and counter never meet those of gravar, which
    // uses series A.
    void cru() {
        const int ano = QDate::currentDate().year();
        // The body may be run again after a conflict, so all that it writes goes through tr. A
        // repeat raises raw once more and takes a new number, which leaves a gap but no duplicate.
        db::runWithRetry(dm.WorkDatabase(), [&](db::Transaction& tr) {
            db::Query contador(tr,
                               QStringLiteral("UPDATE OR INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, "
                                              "NUMERADOR) VALUES ('RCB', 'B', :ANO, :N) MATCHING (CODIGO, "
                                              "SERIE, ANO)"));
            contador.setParam(QStringLiteral("ANO"), ano);
            // The counter holds the next free number, not the last one used: the first call makes
            // raw 1, stores 2 here and gives the header number 1.
            contador.setParam(QStringLiteral("N"), ++raw + 1);
            contador.execute();
            db::Query cab(
                tr, QStringLiteral("INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, "
                                   "ENTIDADE_ID, ILIQUIDO, TOTAL, ESTADO, LINHAS) VALUES ('RCB', 'B', :ANO, "
                                   ":N, CURRENT_DATE, 900001, 5000, 5000, 1, 50)"));
            cab.setParam(QStringLiteral("ANO"), ano);
            cab.setParam(QStringLiteral("N"), raw);
            cab.execute();
            // The same rows the editor writes: every column of the items and methods.
            db::Query item(tr,
                           expandMacros(InvoicingSql("Liquidacoes.InserirItem"),
                                        {{QStringLiteral("TN"), QStringLiteral("LIQUIDACOES_CLI_DETALHE")}}));
            // Sets the parameters that the item and method statements have in common. Month and
            // week are fixed at 1 and not worked out from the date, since the cost of writing the
            // row is what counts here.
            const auto comum = [&](db::Query& q, int ordem) {
                q.setParam(QStringLiteral("NUMERO"), raw);
                q.setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("RCB"));
                q.setParam(QStringLiteral("SERIE"), QStringLiteral("B"));
                q.setParam(QStringLiteral("ANO"), ano);
                q.setParam(QStringLiteral("MES"), 1);
                q.setParam(QStringLiteral("SEMANA"), 1);
                q.setParam(QStringLiteral("DATA"), QDate::currentDate());
                q.setParam(QStringLiteral("ORDEM"), ordem);
                q.setParam(QStringLiteral("ENTIDADE_ID"), 900001);
                q.setParam(QStringLiteral("MOEDA_ID"), QStringLiteral("EUR"));
                q.setParam(QStringLiteral("CAMBIO"), 1.0);
                q.setParam(QStringLiteral("VALOR_DELTA"), 1);
                q.setParam(QStringLiteral("OPERADOR"), QStringLiteral("BENCH"));
            };
            for (int i = 0; i < linhas.size(); ++i) {
                const TLinhaLiquidacao& l = linhas[i];
                // Must be repeated for each row because the order number changes; the loop index
                // becomes ORDEM, starting at 0.
                comum(item, i);
                item.setParam(QStringLiteral("TIPOVALOR"), 1);
                // An empty QVariant is bound as NULL: the row has no works and no salesperson.
                item.setParam(QStringLiteral("OBRA_ID"), QVariant());
                item.setParam(QStringLiteral("VENDEDOR_ID"), QVariant());
                item.setParam(QStringLiteral("REF_DOCUMENTO"), l.numero);
                item.setParam(QStringLiteral("REF_TIPO_DOC"), l.tipo);
                item.setParam(QStringLiteral("REF_SERIE"), l.serie);
                item.setParam(QStringLiteral("REF_ANO"), ano);
                item.setParam(QStringLiteral("REF_NUMERO"), QVariant());
                item.setParam(QStringLiteral("REF_PRESTACAO"), 0);
                item.setParam(QStringLiteral("REF_DATA"), l.data);
                item.setParam(QStringLiteral("REF_TIPOVALOR"), 0);
                // The item's value, balance and settled amount, in currency and base, are all 100,
                // as in the lines that gravar saves.
                for (const char* c : {"REF_VALOR", "REF_VALOR_BASE", "REF_SALDO", "REF_SALDO_BASE",
                                      "LIQUIDADO", "LIQUIDADO_BASE"})
                    item.setParam(QString::fromLatin1(c), 100.0);
                item.setParam(QStringLiteral("REF_IMPOSTO"), 0.0);
                item.setParam(QStringLiteral("REF_IMPOSTO_BASE"), 0.0);
                // Ties the row to the current-account entry read in the constructor, so both
                // benchmarks refer to the same 50 open items.
                item.setParam(QStringLiteral("CC_ID"), l.ccId);
                item.execute();
            }
            db::Query metodo(
                tr, expandMacros(InvoicingSql("Liquidacoes.InserirMetodo"),
                                 {{QStringLiteral("TN"), QStringLiteral("LIQUIDACOES_CLI_METODOS")}}));
            // Two methods of 2500 make up the header's 5000. The editor's receipt splits it 3000
            // and 2000; the number of rows is what has to match.
            for (int i = 0; i < 2; ++i) {
                comum(metodo, i);
                metodo.setParam(QStringLiteral("DOC_TIPO_PAGAMENTO"), QVariant());
                metodo.setParam(QStringLiteral("DOC_BANCO_ID"), QVariant());
                metodo.setParam(QStringLiteral("DOC_NUMERO"), QStringLiteral("CH"));
                metodo.setParam(QStringLiteral("DOC_DATA"), QVariant());
                metodo.setParam(QStringLiteral("DOC_VENCIMENTO"), QVariant());
                metodo.setParam(QStringLiteral("DOC_VALOR"), 2500.0);
                metodo.setParam(QStringLiteral("DOC_VALOR_BASE"), QVariant());
                metodo.setParam(QStringLiteral("DOC_OBSERVACAO"), QString());
                metodo.setParam(QStringLiteral("CB_OK"), 0);
                metodo.setParam(QStringLiteral("PROVISORIO"), 0);
                metodo.execute();
            }
        });
    }
};

// Shared by both benchmarks, so the installation is built and seeded once, by whichever runs
// first.
std::unique_ptr<Recibos> g_recibos;
Recibos& recibos() {
    if (!g_recibos) g_recibos = std::make_unique<Recibos>();
    return *g_recibos;
}

// Five runs of twenty each: the medians compare steady states, not a first run's warm-up.
void BM_GravarRecibo(benchmark::State& state) {
    // Fetched before the loop, so that building the fixture is not timed.
    Recibos& r = recibos();
    for (auto _ : state)
        if (!r.gravar()) {
            // Stops at the first receipt that is not saved: going on would time failures as if
            // they were saves.
            state.SkipWithError("recibo não gravado");
            break;
        }
}
BENCHMARK(BM_GravarRecibo)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

void BM_InserirCru(benchmark::State& state) {
    Recibos& r = recibos();
    for (auto _ : state) r.cru();
}
// Same iterations and repetitions as BM_GravarRecibo, so that the two medians rest on equal
// samples.
BENCHMARK(BM_InserirCru)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

// Works from the medians of the repetitions. If the raw benchmark has not run, its time is zero
// and the ratio is printed as 0 instead of being divided.
KV_BENCH_SUMMARY {
    const double gravar = KV_MEDIAN_SECONDS(BM_GravarRecibo), cru = KV_MEDIAN_SECONDS(BM_InserirCru);
    std::printf("a receipt of %d items and two methods saved: %.1f ms, %.2fx the same inserts raw (%.1f ms) "
                "(medians of five runs; goal 2)\n",
                kItens, gravar * 1e3, cru > 0 ? gravar / cru : 0.0, cru * 1e3);
}

// Takes the installation down at a set point, not during the destruction of globals at exit.
KV_BENCH_CLEANUP {
    g_recibos.reset();
}

} // namespace bench_gravar_liquidacao
