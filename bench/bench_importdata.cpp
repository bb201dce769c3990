// 100,000 lines of a ";" text file with three linked columns imported into CLIENTES by the
// import's run (tokenizer, conversion, one prepared insert), against a plain prepared
// insert loop of the same values, already parsed, in one transaction, in the same run.
// Prints the ratio (goal 1.3) and the memory the run adds at 10,000 and 100,000 lines
// (goal: flat).

#include "BenchSupport.h"
#include "output/importdata/engine/ImportData.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;
using namespace kv::importdata;

// Named after the file: the files of a program are compiled together.
namespace bench_importdata {

// The file to import and the list of parsed values are both made from this count, so the two sides
// insert the same number of rows.
const int kLinhas = kvbench::size(100000, 1000);

struct Dados {
    kvbench::BenchDatabase base{QStringLiteral("import.fdb"), kvbench::BenchDatabase::Schema::Company,
                                kvbench::BenchDatabase::Writes::Async};
    QTemporaryDir dir;
    QVector<QStringList> valores;

    QString ficheiro(int linhas) {
        const QString nome = QStringLiteral("clientes%1.txt").arg(linhas);
        QFile f(dir.filePath(nome));
        if (!f.exists() && f.open(QIODevice::WriteOnly)) {
            QByteArray b;
            for (int i = 0; i < linhas; ++i)
                b += QStringLiteral("Cliente %1;Rua %1, n.º %2;Localidade %3\n").arg(i).arg(i % 300).arg(i % 50).toUtf8();
            f.write(b);
        }
        return dir.filePath(nome);
    }

    // Builds the same values as the lines of the file, already split into columns, so that bruto
    // has no parsing to do.
    Dados() {
        for (int i = 0; i < kLinhas; ++i)
            valores.append({QStringLiteral("Cliente %1").arg(i), QStringLiteral("Rua %1, n.º %2").arg(i).arg(i % 300),
                            QStringLiteral("Localidade %1").arg(i % 50)});
    }

    // Runs one whole import in a transaction that is rolled back, so each run finds CLIENTES as
    // the one before it did and the times stay comparable.
    TImportResult importar(int linhas) {
        db::Transaction tr(base.db(), db::TransactionOptions::writing());
        tr.start();
        const QList<TImportField> dest = DestinationFields(tr, QStringLiteral("CLIENTES"));
        QList<TImportLink> links;
        // Links by field name: NOME, MORADA and LOCALIDADE take source columns 0, 1 and 2, the
        // order in which ficheiro writes them. Any other field gets -1 and is left without a link.
        for (int i = 0; i < dest.size(); ++i) {
            const int src = dest[i].name == QLatin1String("NOME")         ? 0
                            : dest[i].name == QLatin1String("MORADA")     ? 1
                            : dest[i].name == QLatin1String("LOCALIDADE") ? 2
                                                                          : -1;
            // A link holds the index of the field in dest and the column in the source, so dest
            // must be passed to RunImport in this same order.
            if (src >= 0) links.append({i, QString(), src});
        }
        TSourceSettings s;
        s.kind = TSrcDBType::sdtTXT;
        s.connection = ficheiro(linhas);
        s.txtDelimiter = QLatin1Char(';');
        auto source = MakeSource(s);
        const TImportResult r = RunImport(tr, QStringLiteral("CLIENTES"), dest, links, *source,
                                          QFileInfo(s.connection).fileName());
        tr.rollback();
        return r;
    }

    void bruto() {
        db::Transaction tr(base.db(), db::TransactionOptions::writing());
        tr.start();
        db::Query q(tr, QStringLiteral("INSERT INTO CLIENTES (NOME, MORADA, LOCALIDADE) VALUES (:A, :B, :C)"));
        // Prepared once, before the loop, so that each row costs only its parameters and the
        // execution. The parameters are set by position: 0 is :A, the name.
        q.prepare();
        for (const QStringList& v : std::as_const(valores)) {
            q.setParam(0, v[0]);
            q.setParam(1, v[1]);
            q.setParam(2, v[2]);
            q.execute();
        }
        // Rolled back like the import, so neither side's time includes a commit.
        tr.rollback();
    }
};

std::unique_ptr<Dados> g_dados;
double g_importar = 0, g_bruto = 0;
long g_mem10 = 0, g_mem100 = 0;

Dados& dados() {
    if (!g_dados) g_dados = std::make_unique<Dados>();
    return *g_dados;
}

void BM_Importar(benchmark::State& state) {
    Dados& d = dados();
    // Makes the file before the timing, so that importar finds it already there.
    d.ficheiro(kLinhas);
    int criados = 0;
    // The fastest run is kept, not the mean, so that a disturbance during one of only three runs
    // does not shift the ratio.
    g_importar = kvbench::fastestSeconds(state, [&] { criados = d.importar(kLinhas).created; });
    // Shows the rows created in the last run, so that the report tells whether all the lines went
    // in.
    state.counters["criados"] = criados;
}
BENCHMARK(BM_Importar)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InsertBruto(benchmark::State& state) {
    Dados& d = dados();
    g_bruto = kvbench::fastestSeconds(state, [&] { d.bruto(); });
}
BENCHMARK(BM_InsertBruto)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Memoria(benchmark::State& state) {
    Dados& d = dados();
    // The smaller file is written in advance, so that the buffer used to build it does not count
    // as memory of the import.
    d.ficheiro(kLinhas / 10);
    for (auto _ : state) {
        // The same import with a tenth of the lines and then with all of them: figures close to
        // each other mean that memory does not grow with the file.
        g_mem10 = kvbench::extraPeakKb([&] { d.importar(kLinhas / 10); });
        g_mem100 = kvbench::extraPeakKb([&] { d.importar(kLinhas); });
    }
}
BENCHMARK(BM_Memoria)->Unit(benchmark::kMillisecond)->Iterations(1);

// If the plain loop has not run, its time is zero and the ratio is printed as 0.
KV_BENCH_SUMMARY {
    std::printf("Import of %d text lines (3 linked columns) into CLIENTES: %.2fx a plain prepared insert loop of the "
                "same parsed values, the fastest runs compared (goal 1.3); the run adds %ld kB at its peak for "
                "10,000 lines and %ld kB for 100,000\n",
                kLinhas, g_bruto > 0 ? g_importar / g_bruto : 0.0, g_mem10, g_mem100);
}

// Releases the database and the directory with the text files at a set point, before globals are
// destroyed.
KV_BENCH_CLEANUP {
    g_dados.reset();
}

} // namespace bench_importdata
