// Data layer against the raw client interface: 100,000 prepared inserts in one
// transaction and a 100,000-row select, with the ratio of the medians of three runs printed
// at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <firebird/Interface.h>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "platform/db/Db.h"

using namespace kv::db;
using namespace Firebird;

// Named after the file: the files of a program are compiled together.
namespace bench_db {

const int kRows = kvbench::size(100000, 1000);

// The table has no key or index, so the inserts measure the passing of values and rows without
// index upkeep.
struct Fixture {
    kvbench::BenchDatabase scratch{QStringLiteral("bench.fdb")};
    // Bound to the database inside scratch, so scratch must be declared first.
    Database& db = scratch.db();
    Fixture() {
        scratch.script(QStringLiteral("CREATE TABLE MOV (ID INTEGER NOT NULL, CODIGO VARCHAR(20), QTD DOUBLE "
                                      "PRECISION, VALOR NUMERIC(15,4), DATA DATE);"));
    }
    void clear() { scratch.script(QStringLiteral("DELETE FROM MOV;")); }
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The client interface takes positional markers, not names. The order matches the named statement
// in BM_InsertLayer, whose parameters are also set by position.
const char* kInsert = "INSERT INTO MOV (ID, CODIGO, QTD, VALOR, DATA) VALUES (?, ?, ?, ?, ?)";

void BM_InsertLayer(benchmark::State& state) {
    Fixture& f = fixture();
    const QDate day(2024, 1, 1);
    for (auto _ : state) {
        // Emptying the table is kept out of the time; without it each iteration would add its rows
        // to those of the one before.
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
        Transaction tr(f.db);
        // Prepared once per iteration: the loop only sets values and executes. The commit below is
        // timed too, as it is in the raw version.
        Query q(
            tr,
            QStringLiteral(
                "INSERT INTO MOV (ID, CODIGO, QTD, VALOR, DATA) VALUES (:ID, :CODIGO, :QTD, :VALOR, :DATA)"));
        for (int i = 0; i < kRows; ++i) {
            q.setParam(0, i);
            q.setParam(1, QStringLiteral("ART%1").arg(i % 1000));
            q.setParam(2, i * 0.5);
            q.setParam(3, i * 1.25);
            q.setParam(4, day);
            q.execute();
        }
        tr.commit();
    }
}

// The same work written straight on the client interface.
void BM_InsertRaw(benchmark::State& state) {
    Fixture& f = fixture();
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    const ISC_DATE day = util->encodeDate(2024, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
        // This wrapper throws when a call reports an error, which is why the calls below have no
        // checks of their own.
        ThrowStatusWrapper st(master->getStatus());
        // An empty parameter block asks for the server's default transaction.
        ITransaction* tra = f.db.handle()->startTransaction(&st, 0, nullptr);
        IStatement* stmt = f.db.handle()->prepare(&st, tra, 0, kInsert, 3, 0);
        IMessageMetadata* meta = stmt->getInputMetadata(&st);
        // One buffer holds a whole row in the layout the server described. The offsets are looked
        // up once, before the loop, and reused for each row.
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        unsigned off[5], nul[5];
        // Each column has a null flag beside its value. The flags are set to zero, meaning not
        // null, only once because no row here carries a null.
        for (unsigned i = 0; i < 5; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
            *reinterpret_cast<short*>(&buf[nul[i]]) = 0;
        }
        for (int i = 0; i < kRows; ++i) {
            const ISC_LONG id = i;
            std::memcpy(&buf[off[0]], &id, sizeof id);
            const QByteArray code = QStringLiteral("ART%1").arg(i % 1000).toLatin1();
            const unsigned short len = static_cast<unsigned short>(code.size());
            // A VARCHAR travels as a two-byte length followed by its characters, so the text
            // starts two bytes after the column's offset.
            std::memcpy(&buf[off[1]], &len, 2);
            std::memcpy(&buf[off[1] + 2], code.constData(), len);
            const double qtd = i * 0.5;
            std::memcpy(&buf[off[2]], &qtd, sizeof qtd);
            // NUMERIC(15,4) is sent as a 64-bit integer scaled by 10,000: for i = 3 the value 3.75
            // becomes 37,500. The layer is given the plain double instead.
            const ISC_INT64 valor = llround(i * 1.25 * 10000);
            std::memcpy(&buf[off[3]], &valor, sizeof valor);
            std::memcpy(&buf[off[4]], &day, sizeof day);
            stmt->execute(&st, tra, meta, buf.data(), nullptr, nullptr);
        }
        // The order matters: the statement is freed before its transaction ends, and the status
        // object goes last because the calls before it report through it. A successful free or
        // commit also releases its interface, so neither is released again.
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        st.dispose();
    }
}

// Fills the table once for both select benchmarks. The insert benchmarks are registered first; one
// that ran after this would replace the rows, and they would not be written again.
void fillForSelect() {
    static bool done = false;
    if (done) return;
    Fixture& f = fixture();
    // Removes what the insert benchmarks left, so that the selects read only the rows written
    // below.
    f.clear();
    Transaction tr(f.db);
    ScriptRunner(tr).run(
        QStringLiteral("SET TERM ^ ;\n"
                       "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                       "INSERT INTO MOV VALUES (:I, 'ART' || MOD(:I, 1000), :I * 0.5, :I * 1.25, DATE "
                       "'2024-01-01'); I = I + 1; END END^\n"
                       "SET TERM ; ^\n"));
    tr.commit();
    // Set only after the commit, so a fill that throws is tried again on the next call.
    done = true;
}

const char* kSelect = "SELECT ID, CODIGO, QTD, VALOR, DATA FROM MOV";

// Each column is converted to a C++ or Qt type, and BM_SelectRaw must produce the same types for
// the ratio to compare equal work.
void BM_SelectLayer(benchmark::State& state) {
    fillForSelect();
    Fixture& f = fixture();
    double sum = 0;
    for (auto _ : state) {
        Transaction tr(f.db, TransactionOptions::reading());
        Query q(tr, QString::fromLatin1(kSelect));
        q.execute();
        while (q.next()) {
            // Adding to a sum that is used after the loop keeps the compiler from dropping the
            // reads.
            sum += q.value(0).toInt();
            benchmark::DoNotOptimize(q.value(1).toString());
            sum += q.value(2).toDouble() + q.value(3).toDouble();
            benchmark::DoNotOptimize(q.value(4).toDate());
        }
    }
    benchmark::DoNotOptimize(sum);
}

void BM_SelectRaw(benchmark::State& state) {
    fillForSelect();
    Fixture& f = fixture();
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    double sum = 0;
    for (auto _ : state) {
        ThrowStatusWrapper st(master->getStatus());
        ITransaction* tra = f.db.handle()->startTransaction(&st, 0, nullptr);
        IStatement* stmt =
            f.db.handle()->prepare(&st, tra, 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
        // The same metadata goes to openCursor, so rows arrive in the statement's own types and
        // can be copied straight from the offsets. Null flags are not read because the fill writes
        // a value in each column.
        IMessageMetadata* meta = stmt->getOutputMetadata(&st);
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        unsigned off[5];
        for (unsigned i = 0; i < 5; ++i) off[i] = meta->getOffset(&st, i);
        IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            ISC_LONG id;
            std::memcpy(&id, &buf[off[0]], sizeof id);
            sum += id;
            unsigned short len;
            std::memcpy(&len, &buf[off[1]], 2);
            benchmark::DoNotOptimize(
                QString::fromLatin1(reinterpret_cast<const char*>(&buf[off[1] + 2]), len));
            double q;
            std::memcpy(&q, &buf[off[2]], sizeof q);
            ISC_INT64 v;
            std::memcpy(&v, &buf[off[3]], sizeof v);
            // Undoes the scale of NUMERIC(15,4): a stored 37,500 is 3.75.
            sum += q + v / 10000.0;
            ISC_DATE d;
            std::memcpy(&d, &buf[off[4]], sizeof d);
            unsigned y, m, dd;
            util->decodeDate(d, &y, &m, &dd);
            benchmark::DoNotOptimize(QDate(y, m, dd));
        }
        // The cursor is closed before its statement is freed and its transaction is committed.
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
        st.dispose();
    }
    benchmark::DoNotOptimize(sum);
}

// The three repetitions supply the medians used by the summary, while the fixed iteration counts
// give both sides of a pair the same amount of work.
BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_SelectLayer)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_SelectRaw)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// Prints the layer/raw ratio of each pair after the usual table.

KV_BENCH_SUMMARY {
    for (const char* pair : {"Insert", "Select"}) {
        // The name is put together from the pair, as in BM_InsertLayer, so renaming a benchmark
        // means changing this too.
        const double layer = kvbench::medianSeconds(__FILE__, (std::string("BM_") + pair + "Layer").c_str());
        const double raw = kvbench::medianSeconds(__FILE__, (std::string("BM_") + pair + "Raw").c_str());
        // A pair with a side that did not run is left out.
        if (raw > 0 && layer > 0) std::printf("%s: layer / raw = %.2f (target <= 1.15)\n", pair, layer / raw);
    }
}

KV_BENCH_CLEANUP {
    g_fixture.reset();
}

} // namespace bench_db
