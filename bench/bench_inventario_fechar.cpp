// Closing an inventory of 50,000 counted lines in one warehouse (45,000 with a
// difference, 1,000 of them reference lines stored also as grid rows, 5,000 equal to
// their stock) as the editor does: the empty lines dropped, the closing save (number,
// header, lines, grid rows, the posting procedure) and TStockMovs +1; against, in the
// same run, the raw work: the same line inserts through one prepared statement in one
// transaction, the movement rows by one INSERT … SELECT of the differences and the stock
// by one MERGE of the summed differences into the warehouse and all-warehouses rows.
// Prints the ratio, each step's share, and the peak memory at 10,000 and 50,000 lines.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/StockEngine.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_inventario_fechar {

// KV_BENCH_LINHAS sets another number of lines (a tenth equal, a fiftieth references), for
// a profile of a smaller count.
const int kLinhas = qEnvironmentVariableIsSet("KV_BENCH_LINHAS")
                        ? qEnvironmentVariableIntValue("KV_BENCH_LINHAS")
                        : kvbench::size(50000, 500);
const int kIguais = kLinhas / 10;      // counted equal to their stock
const int kReferencias = kLinhas / 50; // reference lines of the grid articles
constexpr int kGrelhas = 10;       // grid articles, 100 references each
double g_eliminar = 0, g_gravar = 0, g_lancar = 0, g_cru = 0, g_cruLinhas = 0, g_cruMovs = 0, g_cruStock = 0;
long g_pico10 = 0, g_pico50 = 0;
// The posting procedure run once more on its own (outside the engine's figure): its wall
// and CPU time, the CPU time steadier on a loaded machine.
double g_proc = 0, g_procCpu = 0;
// The engine's and the raw work's processor time (this thread: the database runs in it),
// steadier than the clock on a loaded machine.
double g_motorCpu = 0, g_cruCpu = 0, g_gravarCpu = 0, g_lancarCpu = 0;

double cpuSegundos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

QString artigo(int i) {
    return QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0'));
}
QString grelha(int i) {
    return QStringLiteral("G%1").arg(i % kGrelhas);
}
double stockDe(int i) {
    return 1 + i % 7;
}
// Equal for the first lines, one more or one less for the others.
double contagem(int i) {
    return i < kIguais ? stockDe(i) : stockDe(i) + (i % 2 ? 1 : -1);
}

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();

    Empresa() {
        RegisterStockEngine();
        instalacao.run(
            QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, "
                           "ARMAZEM_ID) VALUES ('INB', 'Inventário', 11, 0, 1, 1)"));
        // The articles with their stock in warehouse 1 (and all warehouses); the last
        // lines are references of the grid articles.
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                           "WHILE (I < %1) DO BEGIN INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES "
                           "('G' || :I, 'Grelha', 1); "
                           "I = I + 1; END I = 0; "
                           "WHILE (I < %2) DO BEGIN "
                           "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('I' || LPAD(:I, 5, '0'), 'Artigo'); "
                           "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                           "IS_REFERENCIA, IS_LOTE, STOCK) "
                           "SELECT IIF(:I >= %3, 'G' || MOD(:I, %1), 'I' || LPAD(:I, 5, '0')), 'I' || "
                           "LPAD(:I, 5, '0'), W.W, 0, "
                           "IIF(:I >= %3, 1, 0), 0, 1 + MOD(:I, 7) FROM (SELECT 0 AS W FROM RDB$DATABASE "
                           "UNION ALL SELECT 1 FROM "
                           "RDB$DATABASE) W; I = I + 1; END END")
                .arg(kGrelhas)
                .arg(kLinhas)
                .arg(kLinhas - kReferencias));
    }
    bool falhou(benchmark::State& state) {
        if (instalacao.mensagens.isEmpty()) return false;
        state.SkipWithError(instalacao.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
        return true;
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

// The count as loaded (outside the clock): each line with its stock and count.
void digitar(TInventarios& doc, TDocTables& t, int linhas) {
    doc.NovoDocumento(true);
    doc.InitTblDocMaster();
    t.Master->setValue(QStringLiteral("ARMAZEM_ID"), 1);
    MemTable* l = t.MemLinhas;
    l->disableControls();
    for (int i = 0; i < linhas; ++i) {
        const bool referencia = i >= kLinhas - kReferencias;
        l->append();
        l->setValue(QStringLiteral("Linha"), i + 1);
        l->setValue(QStringLiteral("Codigo"), artigo(i));
        l->setValue(QStringLiteral("REF_ARTIGO"), referencia ? grelha(i) : artigo(i));
        l->setValue(QStringLiteral("IS_REFERENCIA"), referencia);
        l->setValue(QStringLiteral("Descricao"), QStringLiteral("Artigo"));
        l->setValue(QStringLiteral("Armazem"), 1);
        l->setValue(QStringLiteral("QtdStk"), stockDe(i));
        l->setValue(QStringLiteral("Qtd"), contagem(i));
        l->setValue(QStringLiteral("QtdFactor"), 1.0);
        l->setValue(QStringLiteral("QtdTotal"), contagem(i));
        l->setValue(QStringLiteral("QTD_APURADA"), contagem(i) - stockDe(i));
        l->setValue(QStringLiteral("Preco"), 2.0);
        l->setValue(QStringLiteral("Preco_Base"), 2.0);
        for (const char* f : {"Tem_Linhas", "ReadOnly", "Tem_Lotes", "Tem_Series", "Tem_Grelhas"})
            l->setValue(QString::fromLatin1(f), false);
        l->post();
    }
    l->enableControls();
}

struct Documento {
    QObject dono;
    TDocTables* t;
    TInventarios doc;
    explicit Documento(Empresa& e) : t(MakeDocTables(e.dm, tdInventarios, teCliente, &dono)), doc(e.dm) {
        t->Open();
        doc.Bind(*t);
        doc.SetTipoDoc(QStringLiteral("INB"));
        doc.SetSerie(QStringLiteral("A"));
        doc.FilterDocMaster();
    }
};

// Drops the empty lines, closes and posts: false after a failure.
bool fechar(Empresa& e, Documento& d, double* eliminar, double* gravar, double* lancar,
            benchmark::State* state = nullptr) {
    auto t0 = std::chrono::steady_clock::now();
    d.doc.EliminarLinhasZero();
    if (eliminar) *eliminar += kvbench::secondsSince(t0);
    t0 = std::chrono::steady_clock::now();
    double c0 = cpuSegundos();
    if (!d.doc.SaveDocumento(true, false, false, true) || !e.instalacao.mensagens.isEmpty()) return false;
    d.t->Master->updateTransaction().commit();
    if (gravar) *gravar += kvbench::secondsSince(t0);
    if (gravar) g_gravarCpu += cpuSegundos() - c0;
    const TDocItem k = d.doc.ChaveDocMaster();
    if (state) {
        // Its rows are not posted yet: a second run replaces them with the same ones.
        state->PauseTiming();
        t0 = std::chrono::steady_clock::now();
        c0 = cpuSegundos();
        db::Transaction tr(e.dm.WorkDatabase());
        db::Query q(tr, QStringLiteral("EXECUTE PROCEDURE SAVE_DOC_INVENTARIO_EM_STKMOVS(:A, :N, :T, :S)"));
        q.setParam(QStringLiteral("A"), k.Ano);
        q.setParam(QStringLiteral("N"), k.Numero);
        q.setParam(QStringLiteral("T"), k.Tipo);
        q.setParam(QStringLiteral("S"), k.Serie);
        q.execute();
        tr.commit();
        g_procCpu += cpuSegundos() - c0;
        g_proc += kvbench::secondsSince(t0);
        state->ResumeTiming();
    }
    t0 = std::chrono::steady_clock::now();
    c0 = cpuSegundos();
    TStockMovs movs(e.dm.WorkDatabase());
    if (!movs.Processar(QStringLiteral("BENCH"), k.Numero, k.Ano, k.Tipo, k.Serie, 1)) return false;
    if (lancar) *lancar += kvbench::secondsSince(t0);
    if (lancar) g_lancarCpu += cpuSegundos() - c0;
    return true;
}

void BM_FecharInventario(benchmark::State& state) {
    Empresa& e = empresa();
    Documento d(e);
    for (auto _ : state) {
        state.PauseTiming();
        digitar(d.doc, *d.t, kLinhas);
        state.ResumeTiming();
        const double c0 = cpuSegundos(), proc0 = g_procCpu;
        const bool ok = fechar(e, d, &g_eliminar, &g_gravar, &g_lancar, &state);
        // The procedure's second run is no part of the engine's work.
        g_motorCpu += cpuSegundos() - c0 - (g_procCpu - proc0);
        if (!ok || e.falhou(state)) {
            state.SkipWithError("o fecho falhou");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    g_eliminar /= n;
    g_gravar /= n;
    g_lancar /= n;
    g_motorCpu /= n;
    g_gravarCpu /= n;
    g_lancarCpu /= n;
    state.SetItemsProcessed(state.iterations() * kLinhas);
}
BENCHMARK(BM_FecharInventario)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same lines by one prepared insert, the movement rows by one INSERT … SELECT and
// the stock by one MERGE of the summed differences, in one transaction.
void BM_FecharInventarioCru(benchmark::State& state) {
    Empresa& e = empresa();
    db::Database& dbw = e.dm.WorkDatabase();
    int numero = 100000;
    for (auto _ : state) {
        ++numero;
        const int ano = QDate::currentDate().year();
        const double c0 = cpuSegundos();
        auto t0 = std::chrono::steady_clock::now();
        db::Transaction tr(dbw, db::TransactionOptions::writing());
        tr.start();
        db::Query cab(
            tr, QStringLiteral("INSERT INTO DOC_INVENTARIO (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, "
                               "ARMAZEM_ID, TIPO_STK) VALUES ('INB', 'A', :Y, :N, CURRENT_DATE, 1, 1, 1)"));
        cab.setParam(QStringLiteral("Y"), ano);
        cab.setParam(QStringLiteral("N"), numero);
        cab.execute();
        db::Query lin(
            tr, QStringLiteral("INSERT INTO DOC_INVENTARIO_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, "
                               "CODIGO, REF_ARTIGO, IS_REFERENCIA, ARMAZEM_ID, QTD, QTD_TOTAL, QTD_STOCK, "
                               "QTD_APURADA, PRECO, PRECO_BASE, TIPO_STK) VALUES ('INB', 'A', :Y, :N, :L, "
                               ":C, :A, :R, 1, :Q, :Q, :S, :D, 2, 2, 1)"));
        for (int i = 0; i < kLinhas; ++i) {
            const bool referencia = i >= kLinhas - kReferencias;
            lin.setParam(QStringLiteral("Y"), ano);
            lin.setParam(QStringLiteral("N"), numero);
            lin.setParam(QStringLiteral("L"), i + 1);
            lin.setParam(QStringLiteral("C"), artigo(i));
            lin.setParam(QStringLiteral("A"), referencia ? grelha(i) : artigo(i));
            lin.setParam(QStringLiteral("R"), referencia ? 1 : 0);
            lin.setParam(QStringLiteral("Q"), contagem(i));
            lin.setParam(QStringLiteral("S"), stockDe(i));
            lin.setParam(QStringLiteral("D"), contagem(i) - stockDe(i));
            lin.execute();
        }
        g_cruLinhas += kvbench::secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        db::Query movs(
            tr, QStringLiteral(
                    "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, LINHA, ARMAZEM_ID, "
                    "ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, "
                    "PRECO, PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO) "
                    "SELECT L.TIPO_DOC, L.SERIE, L.ANO, L.NUMERO, CURRENT_DATE, L.LINHA, 1, L.REF_ARTIGO, "
                    "L.CODIGO, '', '', L.IS_REFERENCIA, 0, 0, L.QTD, ABS(L.QTD_APURADA), 2, 2, "
                    "SIGN(L.QTD_APURADA), 1, 0 FROM DOC_INVENTARIO_LINHAS L WHERE L.TIPO_DOC = 'INB' AND "
                    "L.SERIE = 'A' AND L.ANO = :Y AND L.NUMERO = :N AND L.QTD_APURADA <> 0"));
        movs.setParam(QStringLiteral("Y"), ano);
        movs.setParam(QStringLiteral("N"), numero);
        movs.execute();
        g_cruMovs += kvbench::secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        db::Query stock(
            tr, QStringLiteral(
                    "MERGE INTO STOCK_ARMAZENS S USING (SELECT M.ARTIGO_ID, M.CODIGO, M.IS_REFERENCIA, "
                    "W.W AS ARMAZEM_ID, SUM(M.QTD_TOTAL * M.STK_DELTA) AS D FROM STOCK_MOVIMENTOS M "
                    "CROSS JOIN (SELECT 0 AS W FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE) W "
                    "WHERE M.TIPO_DOC = 'INB' AND M.SERIE = 'A' AND M.ANO = :Y AND M.NUMERO = :N AND "
                    "M.ANULADO = 0 GROUP BY 1, 2, 3, 4) X ON (S.ARTIGO_ID = X.ARTIGO_ID AND S.CODIGO = "
                    "X.CODIGO AND S.ARMAZEM_ID = X.ARMAZEM_ID AND S.IS_NUMSERIE = 0 AND S.IS_REFERENCIA = "
                    "X.IS_REFERENCIA AND S.IS_LOTE = 0) WHEN MATCHED THEN UPDATE SET S.STOCK = "
                    "S.STOCK + X.D WHEN NOT MATCHED THEN INSERT (ARTIGO_ID, CODIGO, ARMAZEM_ID, "
                    "IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) VALUES (X.ARTIGO_ID, X.CODIGO, "
                    "X.ARMAZEM_ID, 0, X.IS_REFERENCIA, 0, X.D)"));
        stock.setParam(QStringLiteral("Y"), ano);
        stock.setParam(QStringLiteral("N"), numero);
        stock.execute();
        tr.commit();
        g_cruStock += kvbench::secondsSince(t0);
        g_cruCpu += cpuSegundos() - c0;
    }
    const double n = static_cast<double>(state.iterations());
    g_cruLinhas /= n;
    g_cruMovs /= n;
    g_cruStock /= n;
    g_cru = g_cruLinhas + g_cruMovs + g_cruStock;
    g_cruCpu /= n;
    state.SetItemsProcessed(state.iterations() * kLinhas);
}
BENCHMARK(BM_FecharInventarioCru)->Unit(benchmark::kMillisecond)->Iterations(1);

// What typing and closing a count of so many lines adds at its peak.
void BM_MemoriaInventario(benchmark::State& state) {
    Empresa& e = empresa();
    for (auto _ : state) {
        for (int linhas : {kLinhas / 5, kLinhas}) {
            Documento d(e);
            const long kb = kvbench::extraPeakKb([&] {
                digitar(d.doc, *d.t, linhas);
                if (!fechar(e, d, nullptr, nullptr, nullptr)) state.SkipWithError("o fecho falhou");
            });
            (linhas == kLinhas ? g_pico50 : g_pico10) = kb;
        }
    }
}
BENCHMARK(BM_MemoriaInventario)->Unit(benchmark::kMillisecond)->Iterations(1);

KV_BENCH_SUMMARY {
    const double motor = g_eliminar + g_gravar + g_lancar;
    if (motor > 0 && g_cru > 0) {
        std::printf(
            "an inventory of %d lines (%d with a difference): the engine %.0f ms, the raw work %.0f ms, "
            "ratio %.2f (goal <= 2)\n",
            kLinhas, kLinhas - kIguais, motor * 1e3, g_cru * 1e3, motor / g_cru);
        std::printf("  engine: empty lines %.0f%%, closing save and procedure %.0f%%, stock posting %.0f%%\n",
                    100 * g_eliminar / motor, 100 * g_gravar / motor, 100 * g_lancar / motor);
        std::printf("  raw: line inserts %.0f%%, movement rows %.0f%%, stock %.0f%%\n",
                    100 * g_cruLinhas / g_cru, 100 * g_cruMovs / g_cru, 100 * g_cruStock / g_cru);
        if (g_motorCpu > 0 && g_cruCpu > 0)
            std::printf("  by processor time: the engine %.0f ms (closing save and procedure %.0f ms, stock "
                        "posting %.0f ms), the raw work %.0f ms, ratio %.2f\n",
                        g_motorCpu * 1e3, g_gravarCpu * 1e3, g_lancarCpu * 1e3, g_cruCpu * 1e3,
                        g_motorCpu / g_cruCpu);
        if (g_proc > 0)
            std::printf("  the posting procedure run again alone: %.0f ms (CPU %.0f ms)\n", g_proc * 1e3,
                        g_procCpu * 1e3);
    }
    if (g_pico10 > 0 && g_pico50 > 0)
        std::printf(
            "peak memory: %ld kB at %d lines, %ld kB at %d lines (%.2f kB per line beyond the first "
            "%d)\n",
            g_pico10, kLinhas / 5, g_pico50, kLinhas, static_cast<double>(g_pico50 - g_pico10) / (kLinhas - kLinhas / 5),
            kLinhas / 5);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_inventario_fechar
