// Spreadsheet rows into an empty budget: 5,000 rows, a chapter every 50 and a chapter
// below every 10, each with a code the editor's resolution (a stub here) is given. Set
// against appending the same 5,000 lines with their codes and parents already worked out
// (goal: within 3x), and against 10,000 rows (goal: within 2.2x of 5,000: no row walks
// the lines already there).

#include "BenchSupport.h"
#include "budgets/engine/OrcCapitulos.h"
#include "budgets/engine/OrcImportar.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Spreadsheet.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orc_importar {

// Times the import of a generated sheet into a budget's lines in memory, at two sizes, and the
// appending of the same lines with their codes already known. All three runs share one budget,
// made on first use, and empty its lines at the start of each timed pass. The import derives codes
// and parents as it goes; the append works them out before the clock starts, so the ratio shows
// what that derivation costs. Nothing here saves the document.
const int kLinhas = kvbench::size(5000, 100);

// dm is a reference into instalacao, which therefore has to be declared first and outlive the
// tables and the document.
struct Orcamento {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;

    // The steps build on each other: the tables are made and opened before the document is bound
    // to them, and type and series are set before the master is filtered and the new budget begun.
    Orcamento() {
        instalacao.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        RegistarOrcamentos();
        t = MakeDocTables(dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        if (!doc->NovoDocumento(true)) throw std::runtime_error("no new budget");
    }
    ~Orcamento() {
        // The document is bound to the tables, so it goes before they are deleted; instalacao
        // follows as a member.
        doc.reset();
        delete t;
    }
};

std::unique_ptr<Orcamento> g_orcamento;
Orcamento& orcamento() {
    if (!g_orcamento) g_orcamento = std::make_unique<Orcamento>();
    return *g_orcamento;
}

struct Folha {
    Sheet sheet;
    // Sheet row to chapter mark. Plain rows have no entry, and readers take imNenhuma for them.
    QHash<int, int> marcas;
};

// Row 1234 gets code A234, quantity 1 + 1234 % 7 = 3 and no mark. Row 1250 is a chapter and row
// 1260 a chapter below. The test for 50 comes first, since its multiples are multiples of 10 too.
// In 5,000 rows that makes 100 chapters and 400 below them.
Folha folha(int linhas) {
    Folha f;
    for (int r = 0; r < linhas; ++r) {
        f.sheet.setCell(r, 0, QStringLiteral("A%1").arg(r % 1000));
        f.sheet.setCell(r, 1, QStringLiteral("Trabalho %1").arg(r));
        f.sheet.setCell(r, 2, double(1 + r % 7));
        if (r % 50 == 0)
            f.marcas.insert(r, imCapitulo);
        else if (r % 10 == 0)
            f.marcas.insert(r, imSubCapitulo);
    }
    return f;
}

double g_importar5 = 0, g_importar10 = 0, g_acrescentar5 = 0;

// Returns the mean seconds of one import of that many rows. The sheet is built before the timing.
double importar(benchmark::State& state, int linhas) {
    Orcamento& o = orcamento();
    const Folha f = folha(linhas);
    TImportOrcLinhas imp;
    imp.Documento = o.doc.get();
    int resolvidos = 0;
    // Answers false to every code and only counts the calls, so no article look-up enters the
    // time.
    imp.ResolverCodigo = [&](const QString&) {
        ++resolvidos;
        return false;
    };
    // The letters are the sheet columns folha fills: A is column 0, B is 1 and C is 2. The two
    // have to change together.
    imp.Settings.Items = {QStringLiteral("Código=A"), QStringLiteral("Descrição=B"),
                          QStringLiteral("Quantidade=C")};
    const double s = kvbench::meanSeconds(state, [&] {
        // Each pass starts without the lines of the one before, or they would pile up. The
        // clearing is timed, as it is in the append benchmark, so it weighs on both sides.
        o.doc->LimparTblMemDocLinhas();
        if (!imp.ImportarLinhas(f.sheet, f.marcas) || imp.RecordCount != linhas)
            state.SkipWithError("the rows did not all come in");
    });
    benchmark::DoNotOptimize(resolvidos);
    return s;
}

void BM_Importar5000(benchmark::State& state) {
    g_importar5 = importar(state, kLinhas);
}
BENCHMARK(BM_Importar5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Importar10000(benchmark::State& state) {
    // Twice the rows should take about twice the time. If each row walked the lines before it, the
    // ratio would near 4.
    g_importar10 = importar(state, 2 * kLinhas);
}
BENCHMARK(BM_Importar10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same 5,000 lines with their codes and parents worked out beforehand, appended.
void BM_Acrescentar5000(benchmark::State& state) {
    Orcamento& o = orcamento();
    struct Pronta {
        QString codigo, pai, descricao;
        int paiIndice;
        double qtd;
    };
    // The codes the rules give (each new code is the last in code order), worked out here.
    QVector<Pronta> prontas;
    // Code to position in prontas, to find a parent without a search.
    QHash<QString, int> indices;
    const Folha f = folha(kLinhas);
    QString ultimo;
    for (int r = 0; r < kLinhas; ++r) {
        Pronta p;
        const int marca = f.marcas.value(r, imNenhuma);
        // Each code is derived from the one before it, so the rows have to be taken in sheet
        // order.
        p.codigo = marca == imCapitulo      ? TImportOrcLinhas::CapituloSeguinte(ultimo)
                   : marca == imSubCapitulo ? TImportOrcLinhas::SubCapitulo(ultimo)
                   : ultimo.isEmpty()       ? QStringLiteral("001")
                                            : IncrementLevel(ultimo);
        p.pai = GetParentCapitulo(p.codigo);
        // Only earlier rows are in the map at this point, so a parent's position is always lower
        // than its child's; -1 means none was found.
        p.paiIndice = indices.value(p.pai, -1);
        indices.insert(p.codigo, r);
        ultimo = p.codigo;
        p.descricao = QStringLiteral("Trabalho %1").arg(r);
        p.qtd = 1 + r % 7;
        prontas << p;
    }
    g_acrescentar5 = kvbench::meanSeconds(state, [&] {
        o.doc->LimparTblMemDocLinhas();
        MemTable& l = *o.t->MemLinhas;
        // Lives to the end of the pass, so it covers every append and post below.
        const ControlsDisabled semControlos(l);
        // The line number each position received in this pass. Parents are stored by that number
        // and not by position, so it has to be gathered anew each time.
        QVector<int> numeros(prontas.size());
        for (int i = 0; i < prontas.size(); ++i) {
            const Pronta& p = prontas[i];
            l.append();
            // Called before the values are set, so that nothing it fills in can replace them.
            o.doc->InitTblMemDocLinhas();
            l.setValue(QStringLiteral("CAPITULO"), p.codigo);
            l.setValue(QStringLiteral("Codigo"), QStringLiteral("A%1").arg(i % 1000));
            l.setValue(QStringLiteral("Descricao"), p.descricao);
            l.setValue(QStringLiteral("Qtd"), p.qtd);
            l.setValue(QStringLiteral("PARENT_CAPITULO"), p.pai);
            // The parent's number is already there, because its position is lower than i. A line
            // without a parent stores -1.
            l.setValue(QStringLiteral("PARENT_LINHA"), p.paiIndice >= 0 ? numeros[p.paiIndice] : -1);
            numeros[i] = l.value(QStringLiteral("Linha")).toInt();
            l.post();
        }
    });
}
BENCHMARK(BM_Acrescentar5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A ratio is printed only when both of its benchmarks have run, which also keeps the divisor above
// zero. An import of 300 ms against an append of 150 ms prints 2.00.
KV_BENCH_SUMMARY {
    if (g_importar5 > 0 && g_acrescentar5 > 0)
        std::printf(
            "Import of %d rows: %.0f ms; the same lines appended ready-made %.0f ms (ratio %.2f, goal 3)\n",
            kLinhas, g_importar5 * 1e3, g_acrescentar5 * 1e3, g_importar5 / g_acrescentar5);
    if (g_importar5 > 0 && g_importar10 > 0)
        std::printf("Import of %d rows: %.0f ms (ratio to %d rows %.2f, goal 2.2)\n", 2 * kLinhas,
                    g_importar10 * 1e3, kLinhas, g_importar10 / g_importar5);
}

KV_BENCH_CLEANUP {
    g_orcamento.reset();
}

} // namespace bench_orc_importar
