// "Próximo" in the article window with "Movimentos de Stock" shown, over articles with
// 50,000 movements each: the record's step (the next code, the article row with its
// prices, the movements read again up to their first screen) against selecting that
// first screen of one article's movements alone.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_fichaartigos {

constexpr int kArtigos = 6;
const int kMovimentos = kvbench::size(50000, 600);
// What a grid shows at once, read by the data set's first request.
constexpr int kPrimeiroEcra = FibDataSet::kFetchBatch;

double g_proximo = 0, g_bruto = 0;

struct Bench {
    std::unique_ptr<TMyDM> dm = std::make_unique<TMyDM>();
    kvbench::BenchDatabase empresa{QStringLiteral("artigos.fdb"), kvbench::BenchDatabase::Schema::Company,
                                   kvbench::BenchDatabase::Writes::Async, &dm->WorkDatabase()};
    std::unique_ptr<TFichaArtigos> ficha;

    Bench() {
        empresa.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE A INTEGER = 0; DECLARE I INTEGER; DECLARE C VARCHAR(30); BEGIN "
                "WHILE (A < %1) DO BEGIN C = 'A' || LPAD(:A, 3, '0'); "
                "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES (:C, 'Artigo ' || :A); "
                "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES (:C, 10); I = 0; "
                "WHILE (I < %2) DO BEGIN "
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, STOCK_ANTERIOR, "
                "ANULADO, DESTINO, ENTIDADE_ID) VALUES ('FT', 'A', 2026, :I + 1, DATEADD(MOD(:I, 700) DAY "
                "TO DATE '2025-01-01'), 1, :C, :C, 0, 0, 0, 1, 1, -1, :I, 0, 0, 1); I = I + 1; END "
                "A = A + 1; END END")
                .arg(kArtigos)
                .arg(kMovimentos));
        empresa.run(QStringLiteral("SET STATISTICS INDEX IX_STOCK_MOVIMENTOS_ARTIGO"));
        dm->UserAcessoTotal = true;
        ficha = std::make_unique<TFichaArtigos>(*dm);
        ficha->PrepararAbertura(QString());
        ficha->Open();
        ficha->Ligacao(QStringLiteral("Movimentos")).SetActive(true);
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench() {
    if (!g_bench) g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_FichaArtigosProximo(benchmark::State& state) {
    Bench& b = bench();
    g_proximo = kvbench::meanSeconds(state, [&] {
        if (!b.ficha->Ir(TRegistoDados::TMovimento::Proximo))
            b.ficha->Ir(TRegistoDados::TMovimento::Primeiro);
        // The grid's first screen (counting the rows would read them all).
        FibDataSet& m = b.ficha->Movimentos();
        m.fetchMore(kPrimeiroEcra);
        benchmark::DoNotOptimize(m.value(QStringLiteral("QTD")));
    });
}
BENCHMARK(BM_FichaArtigosProximo)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_MovimentosPrimeiroEcra(benchmark::State& state) {
    Bench& b = bench();
    db::Transaction tr(b.empresa.db(), db::TransactionOptions::reading());
    // As a user who may see every price reads it.
    db::Query q(tr, expandMacros(MasterdataSql("FichaArtigos.Movimentos"), {}));
    int artigo = 0;
    g_bruto = kvbench::meanSeconds(state, [&] {
        q.setParam(QStringLiteral("MAS_CODIGO"),
                   QStringLiteral("A%1").arg(artigo++ % kArtigos, 3, 10, QLatin1Char('0')));
        q.execute();
        int linhas = 0;
        while (linhas < kPrimeiroEcra && q.next()) ++linhas;
        q.close();
        benchmark::DoNotOptimize(linhas);
    });
}
BENCHMARK(BM_MovimentosPrimeiroEcra)->Unit(benchmark::kMillisecond)->Iterations(60);

KV_BENCH_SUMMARY {
    if (g_bruto > 0)
        std::printf(
            "\"Próximo\" with %d movements an article: %.2f ms a step; their first screen alone %.2f ms "
            "(%.2f times)\n",
            kMovimentos, g_proximo * 1e3, g_bruto * 1e3, g_proximo / g_bruto);
}

KV_BENCH_CLEANUP {
    g_bench.reset();
}

} // namespace bench_fichaartigos
