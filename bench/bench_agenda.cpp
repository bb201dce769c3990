// The month view of an agenda holding 10,000 events of 20 users in that month — 2,000 of
// them occurrences of 100 weekly series —: the range read, the expansion of the series and
// the month's layout, against the raw select of the same stored rows in the same run.
// Prints the ratio (goal 2), the memory the view's pass adds, and the layout again after
// one event moves, as a fraction of the first pass.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "output/agenda/engine/AgendaVistas.h"
#include "output/OutputSql.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;
using namespace kv::agenda;

// Named after the file: the files of a program are compiled together.
namespace bench_agenda {

constexpr int kUtilizadores = 20;
const int kSimples = kvbench::size(8000, 100);
const int kSeries = kvbench::size(100, 5);
constexpr int kPorSerie = 20; // weekdays of four weeks
const QTimeZone kZona("Europe/Lisbon");
const QDateTime kDe(QDate(2024, 2, 26), QTime(0, 0), Qt::UTC);
const QDateTime kAte = kDe.addDays(42);

struct Agenda {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();

    void geral(const QString& sql) {
        db::Transaction tr(dm.MainDatabase(), db::TransactionOptions::writing());
        db::Query q(tr, sql);
        q.execute();
        tr.commit();
    }

    Agenda() {
        geral(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE G INTEGER; BEGIN "
                             "SELECT MIN(USER_ID) FROM USERS WHERE NOME = 'ADMINISTRADORES' INTO :G; "
                             "WHILE (I < %1) DO BEGIN "
                             "INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE, GRUPO, AGENDA_PUBLICA, TITLECOLOR) "
                             "VALUES (2000 + :I, 'UTILIZADOR ' || :I, 1, COALESCE(:G, 0), 1, :I * 1000); "
                             "I = I + 1; END END")
                  .arg(kUtilizadores));
        // Simple events on the month's working hours, each of one or two users.
        geral(QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE T TIMESTAMP; BEGIN "
                  "WHILE (I < %1) DO BEGIN "
                  "T = DATEADD(MOD(:I, 31) DAY TO TIMESTAMP '2024-03-01 08:00'); "
                  "T = DATEADD(MOD(:I * 7, 40) * 15 MINUTE TO T); "
                  "INSERT INTO USER_AGENDA (TIPO, INICIO, FIM, OPCOES, TITULO, RESOURCES, USER_ID, ESTADO) "
                  "VALUES (0, :T, DATEADD(45 MINUTE TO :T), 0, 'Evento ' || :I, "
                  "IIF(MOD(:I, 5) = 0, (2000 + MOD(:I, %2)) || ',' || (2000 + MOD(:I + 1, %2)), "
                  "'' || (2000 + MOD(:I, %2))), 2000 + MOD(:I, %2), 2); "
                  "I = I + 1; END END")
                  .arg(kSimples)
                  .arg(kUtilizadores));
        TAgendaDados dados(dm, kZona);
        for (int s = 0; s < kSeries; ++s) {
            TEvento p;
            p.tipo = TipoEvento::Padrao;
            p.titulo = QStringLiteral("Série %1").arg(s);
            p.inicio = QDateTime(QDate(2024, 3, 4), QTime(8 + s % 10, 0), kZona).toUTC();
            p.fim = p.inicio.addSecs(3600);
            p.utilizadores = {2000 + s % kUtilizadores};
            p.userId = 2000 + s % kUtilizadores;
            p.recorrenciaInfo = QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;COUNT=%1").arg(kPorSerie);
            dados.Guardar(p);
        }
    }

    QVector<TOcorrencia> ocorrencias;
    QVector<TCelulaMes> mes;
    // Where the pass goes: reading, expanding, laying out (seconds, summed over the passes).
    double tLer = 0, tExpandir = 0, tDispor = 0;
    void vista() {
        TAgendaDados dados(dm, kZona);
        auto t0 = std::chrono::steady_clock::now();
        const QVector<TEventoLido> lidos = dados.LerIntervalo(kDe, kAte);
        tLer += kvbench::secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        ocorrencias = Expandir(lidos, kDe, kAte, kZona);
        tExpandir += kvbench::secondsSince(t0);
        t0 = std::chrono::steady_clock::now();
        mes = DisporMes(ocorrencias, 2024, 3, 6, kZona);
        tDispor += kvbench::secondsSince(t0);
    }
    // The same stored rows read raw: the range statement the engine runs (the shown users'
    // events only), each value read, nothing built.
    int bruto() {
        db::Transaction tr(dm.MainDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, OutputSql("Agenda.Intervalo"));
        q.setParam(QStringLiteral("USER_ID"), dm.UserID);
        return ler(q);
    }
    // For reference: the range alone, without the shown users' condition.
    int intervalo() {
        db::Transaction tr(dm.MainDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT EVENT_ID, PARENT_ID, TIPO, INICIO, FIM, INICIO_ACTUAL, FIM_ACTUAL, "
                                       "OPCOES, TITULO, RECURRENCIA_INDEX, RECURRENCIA_INFO, RESOURCES, USER_ID, "
                                       "\"LOCAL\", MENSAGEM, LEMBRETE_DATA, LEMBRETE_MINUTOS, LEMBRETE_RESOURCES, "
                                       "ESTADO, COR, SYNC_ID FROM USER_AGENDA WHERE INICIO < :ATE AND "
                                       "(FIM > :DE OR TIPO = 1)"));
        return ler(q);
    }
    static int ler(db::Query& q) {
        q.setParam(QStringLiteral("DE"), kDe);
        q.setParam(QStringLiteral("ATE"), kAte);
        q.execute();
        int n = 0;
        while (q.next()) {
            for (int c = 0; c < 21; ++c) benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        return n;
    }
};

std::unique_ptr<Agenda> g_agenda;
Agenda& agenda() {
    if (!g_agenda) g_agenda = std::make_unique<Agenda>();
    return *g_agenda;
}

double g_vista = 0, g_bruto = 0, g_intervalo = 0, g_movido = 0;
long g_memoria = 0;

void BM_VistaDoMes(benchmark::State& state) {
    Agenda& a = agenda();
    g_vista = kvbench::fastestSeconds(state, [&] { a.vista(); });
    state.counters["ocorrencias"] = double(a.ocorrencias.size());
}
BENCHMARK(BM_VistaDoMes)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_SelectBruto(benchmark::State& state) {
    Agenda& a = agenda();
    int n = 0;
    g_bruto = kvbench::fastestSeconds(state, [&] { n = a.bruto(); });
    state.counters["linhas"] = n;
}
BENCHMARK(BM_SelectBruto)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_SoIntervalo(benchmark::State& state) {
    Agenda& a = agenda();
    g_intervalo = kvbench::fastestSeconds(state, [&] { a.intervalo(); });
}
BENCHMARK(BM_SoIntervalo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DisporDepoisDeMover(benchmark::State& state) {
    Agenda& a = agenda();
    if (a.ocorrencias.isEmpty()) a.vista();
    g_memoria = kvbench::extraPeakKb([&] { a.vista(); });
    g_movido = kvbench::fastestSeconds(state, [&] {
        // One event 30 minutes later: the month laid out again from what was read.
        TEvento& e = a.ocorrencias[a.ocorrencias.size() / 2].evento;
        e.inicio = e.inicio.addSecs(1800);
        e.fim = e.fim.addSecs(1800);
        a.mes = DisporMes(a.ocorrencias, 2024, 3, 6, kZona);
    });
}
BENCHMARK(BM_DisporDepoisDeMover)->Unit(benchmark::kMillisecond)->Iterations(5);

KV_BENCH_SUMMARY {
    std::printf("The month view of %d events of %d users (%d occurrences of %d weekly series): %.2fx the raw "
                "select of the same rows, the fastest runs compared (goal 2); the pass adds %ld kB at its peak; laid out again after one "
                "event moves: %.1f%% of the first pass\n",
                kSimples + kSeries * kPorSerie, kUtilizadores, kSeries * kPorSerie, kSeries,
                g_bruto > 0 ? g_vista / g_bruto : 0.0, g_memoria, g_vista > 0 ? 100.0 * g_movido / g_vista : 0.0);
    std::printf("For reference, %.2fx the range's select without the shown users' condition\n",
                g_intervalo > 0 ? g_vista / g_intervalo : 0.0);
    if (g_agenda) {
        const double total = g_agenda->tLer + g_agenda->tExpandir + g_agenda->tDispor;
        if (total > 0)
            std::printf("The pass: reading %.0f%%, expanding %.0f%%, laying out %.0f%%\n", 100 * g_agenda->tLer / total,
                        100 * g_agenda->tExpandir / total, 100 * g_agenda->tDispor / total);
    }
}

KV_BENCH_CLEANUP {
    g_agenda.reset();
}

} // namespace bench_agenda
