// Batch invoicing: 1,000 closed delivery notes of 100 customers made into 300 invoices
// (four notes at most in each), closed and posted, against the engine's bare closing
// save of 300 invoices with as many lines from filled memory tables, in the same run.
// Prints documents per second and the ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/FacturarDocs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_facturardocs {

// The other sizes follow from this one: 100 customers give 1,000 notes and 300 invoices, 3
// customers give 30 and 9.
const int kClientes = kvbench::size(100, 3);
const int kGuias = kClientes * 10;   // ten notes a customer
// Ten notes at four at most split into 4, 4 and 2, hence three. This has to change together with
// the ten notes of a customer or with maxDocs, or the check after the batch run fails.
const int kFacturas = kClientes * 3; // up to four notes an invoice: three invoices a customer
double g_lote = 0, g_motor = 0;
// Both are filled by the batch benchmark; g_linhas is then read by the engine benchmark, so the
// batch one has to be registered and run first.
int g_criados = 0, g_linhas = 0;

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    // A reference into instalacao, which is therefore declared before it.
    TMyDM& dm = instalacao.dm();

    Empresa() {
        instalacao.run(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_AGR = 1 WHERE CODIGO = 'FT'"));
        instalacao.run(QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Areia')"));
        // Customers get the ids from 101 up, and the notes below count on it: 101 + (I - 1) / 10
        // gives notes 1 to 10 to customer 101 and notes 11 to 20 to customer 102.
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (:I + 100, :I + 100, 'Cliente ' || "
                           ":I); I = I + 1; END END")
                .arg(kClientes));
        // Ten notes of each customer, one after the other.
        instalacao.run(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "TOTAL_BASE) VALUES ('GR', 'A', EXTRACT(YEAR FROM CURRENT_DATE), :I, CURRENT_DATE, 1, 0, "
                "101 + (:I - 1) / 10, 12.3); "
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                "DESCRICAO, QTD, QTD_TOTAL, PRECO, TIPO_STK, ARMAZEM_ID) VALUES ('GR', 'A', "
                "EXTRACT(YEAR FROM CURRENT_DATE), :I, 1, 'A1', 'A1', 'Areia', 1, 1, 10, -1, 1); "
                "I = I + 1; END END")
                .arg(kGuias));
    }
};

std::unique_ptr<Empresa> g_empresa;
Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

void BM_FacturacaoEmLote(benchmark::State& state) {
    Empresa& e = empresa();
    TFacturarDocs f(e.dm);
    const QVector<TFacturarOrigem> origens = f.Origens(5, QStringLiteral("FT"));
    // With fewer notes listed the time would be that of a smaller batch, not comparable with the
    // engine's 300 documents.
    if (origens.size() != kGuias) {
        state.SkipWithError("the notes are not listed");
        return;
    }
    TFacturarOpcoes o;
    o.tipoDestino = QStringLiteral("FT");
    o.categoriaOrigem = 5;
    o.maxDocs = 4;
    o.serie = QStringLiteral("A");
    TFacturarResultado r;
    // The result is assigned through the capture, so that the checks after the timing can read it.
    g_lote = kvbench::meanSeconds(state, [&] { r = f.Facturar(origens, o); });
    g_criados = r.criados.size();
    if (g_criados != kFacturas || !r.falhas.isEmpty()) state.SkipWithError(r.Resumo().toStdString().c_str());
    // Two lines are counted for each note: 2,000 for 1,000 notes, which the engine benchmark
    // shares out as 2,000 / 300 = 6 lines an invoice.
    g_linhas = 2 * kGuias;
}
// One iteration only: the notes are listed once, before the timing, and a second pass would be
// handed notes that the first has already invoiced.
BENCHMARK(BM_FacturacaoEmLote)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GravacaoNoMotor(benchmark::State& state) {
    Empresa& e = empresa();
    // Declared before doc and so destroyed after it, since doc is bound to the tables made with
    // this object.
    QObject dono;
    TDocTables* t = MakeDocTables(e.dm, tdVendasCompras, teCliente, &dono);
    t->Open();
    TDocumento doc(e.dm);
    doc.Bind(*t);
    doc.InstallLineHandlers();
    doc.SetTipoDoc(QStringLiteral("FT"));
    doc.SetSerie(QStringLiteral("A"));
    doc.FilterDocMaster();
    FibDataSet* m = t->Master;
    MemTable* l = t->MemLinhas;
    // When the batch benchmark did not get as far as setting g_linhas, the division gives 0 and
    // the floor leaves one line a document.
    const int porDocumento = std::max(1, g_linhas / kFacturas);
    g_motor = kvbench::meanSeconds(state, [&] {
        for (int d = 0; d < kFacturas; ++d) {
            doc.NovoDocumento(true);
            // Three invoices in a row for each customer, as in the batch: d = 0 to 2 gives 101, d
            // = 3 to 5 gives 102, and d = 299 gives 200.
            const int entidade = 101 + d / 3;
            m->setValue(QStringLiteral("ENTIDADE_ID"), entidade);
            doc.SetEntidade(entidade);
            for (int i = 0; i < porDocumento; ++i) {
                // A row still without a code is filled in as it stands; a new one is appended only
                // when the current row already holds an article.
                if (l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty())
                    l->append();
                l->setValue(QStringLiteral("Codigo"), QStringLiteral("A1"));
                l->setValue(QStringLiteral("REF_ARTIGO"), QStringLiteral("A1"));
                l->setValue(QStringLiteral("Descricao"), QStringLiteral("Areia"));
                l->setValue(QStringLiteral("Qtd"), 1.0);
                l->setValue(QStringLiteral("Preco"), 10.0);
                l->post();
            }
            if (!doc.SaveDocumento(true, true, false, true)) {
                state.SkipWithError("the engine did not save");
                return;
            }
            // Each document is committed on its own, inside the timed part, before the next one is
            // begun.
            if (m->updateTransaction().isActive()) m->updateTransaction().commit();
        }
    });
}
BENCHMARK(BM_GravacaoNoMotor)->Unit(benchmark::kMillisecond)->Iterations(1);

KV_BENCH_SUMMARY {
    if (g_lote > 0 && g_motor > 0)
        std::printf(
            "%d notes into %d invoices, closed and posted: %.0f documents/s; the engine's bare closing save "
            "of %d: %.0f documents/s (the run at %.2fx the engine's time)\n",
            kGuias, g_criados, g_criados / g_lote, kFacturas, kFacturas / g_motor, g_lote / g_motor);
}

// Released here, not left to the destruction of globals at program exit.
KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_facturardocs
