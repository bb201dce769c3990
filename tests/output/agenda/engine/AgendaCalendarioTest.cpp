/*
 * Exercises the calendar engine on fixed dates: national holidays, recurrence rules and their
 * expansion into occurrences, the layout of overlapping events and the reminders due at a given
 * moment. The recurrence tests build a pattern from Lisbon local time, store it in UTC, expand it
 * over a UTC window and turn the result back into local text for comparison. That round trip is
 * what makes an error at the change of hour visible. Rules are also written from the editor's
 * repetition structure and read back into it. No test touches a database or the current clock, so
 * the results depend on the dates given and the time zone data.
 */
#include "output/agenda/engine/AgendaCalendario.h"
#include "output/agenda/engine/AgendaVistas.h"

#include <gtest/gtest.h>

using namespace kv::agenda;

namespace {

// Lisbon is at UTC+0 in winter and UTC+1 in summer. In 2024 it changes on 31 March, so a window
// spanning that date sees both offsets.
const QTimeZone kLisboa("Europe/Lisbon");

QDateTime Lisboa(int a, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, min), kLisboa);
}

// The id is fixed at 7 because the tests rely on it: changed and deleted occurrences name it in
// parentId, and padraoId is expected to return it. The length is added as elapsed seconds, in
// 64-bit arithmetic.
TEvento Padrao(const QDateTime& inicio, int minutos, const QString& regra) {
    TEvento e;
    e.id = 7;
    e.tipo = TipoEvento::Padrao;
    e.inicio = inicio.toUTC();
    e.fim = inicio.addSecs(60LL * minutos).toUTC();
    e.recorrenciaInfo = regra;
    return e;
}

// Keeps the order of the input, so comparing the lists also checks how the occurrences are sorted.
// Reading in local time lets one expected hour hold on both sides of the change of hour.
QStringList Locais(const QVector<TOcorrencia>& v) {
    QStringList out;
    for (const TOcorrencia& o : v)
        out << o.evento.inicio.toTimeZone(kLisboa).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return out;
}

} // namespace

TEST(AgendaFeriados, NationalHolidaysOfAYear) {
    struct Caso {
        int ano;
        QDate data;
        bool feriado;
    };
    // The movable dates follow Easter: in 2024 it falls on 31 March, so Good Friday is two days
    // before, on 29 March, and Corpus Christi 60 days after, on 30 May.
    const Caso casos[] = {
        {2024, QDate(2024, 3, 29), true}, // Good Friday
        {2024, QDate(2024, 3, 31), true}, // Easter
        {2024, QDate(2024, 5, 30), true}, // Corpus Christi
        {2024, QDate(2024, 12, 8), true},  {2024, QDate(2024, 10, 5), true},
        {2024, QDate(2024, 2, 13), false}, // Carnival is no national holiday
        {2025, QDate(2025, 4, 18), true},  {2025, QDate(2025, 6, 19), true},
        {2014, QDate(2014, 10, 5), false}, // suspended from 2013 to 2015
        {2014, QDate(2014, 4, 18), true},
    };
    for (const Caso& c : casos) {
        bool achou = false;
        for (const TFeriado& f : FeriadosNacionais(c.ano)) achou = achou || f.data == c.data;
        EXPECT_EQ(achou, c.feriado) << c.data.toString(Qt::ISODate).toStdString();
    }
    // The totals catch a missing, extra or repeated date that the table does not name. The
    // suspension took away four holidays, hence 9 instead of 13.
    EXPECT_EQ(FeriadosNacionais(2024).size(), 13);
    EXPECT_EQ(FeriadosNacionais(2014).size(), 9);
}

TEST(AgendaRecorrencia, WeeklyPatternKeepsItsHourAcrossTheChangeOfHour) {
    // The pattern starts a week before the window opens, so its first occurrence is left out of
    // the result but still counts in the numbering.
    const TEvento p = Padrao(Lisboa(2024, 3, 18, 10), 60, QStringLiteral("RRULE:FREQ=WEEKLY"));
    const QVector<TOcorrencia> v =
        Expandir({{p, {}}}, Lisboa(2024, 3, 24, 0).toUTC(), Lisboa(2024, 4, 2, 0).toUTC(), kLisboa);
    EXPECT_EQ(Locais(v), QStringList({"2024-03-25 10:00", "2024-04-01 10:00"}));
    ASSERT_EQ(v.size(), 2);
    // The local hour stays at 10:00 while the UTC hour moves: 10:00 on 25 March, 09:00 on 1 April,
    // after the change.
    EXPECT_EQ(v[0].evento.inicio.toUTC().time(), QTime(10, 0));
    EXPECT_EQ(v[1].evento.inicio.toUTC().time(), QTime(9, 0));
    // Indices count from the pattern's start, not from the window: 18 March is 0, 25 March is 1
    // and 1 April is 2.
    EXPECT_EQ(v[1].indice, 2);
    EXPECT_EQ(v[1].padraoId, 7);
}

TEST(AgendaRecorrencia, RulesEndsAndExclusions) {
    struct Caso {
        const char* regra;
        QStringList esperadas;
        bool temFim;
    };
    // An excluded date still uses up its place in COUNT: with COUNT=3 and 25 March excluded, two
    // occurrences remain and the series still ends on 1 April. EXDATE is matched here against the
    // local hour, 10:00. An empty rule gives the event once.
    const Caso casos[] = {
        {"RRULE:FREQ=WEEKLY;COUNT=3", {"2024-03-18 10:00", "2024-03-25 10:00", "2024-04-01 10:00"}, true},
        {"RRULE:FREQ=WEEKLY;UNTIL=20240326T000000", {"2024-03-18 10:00", "2024-03-25 10:00"}, true},
        {"RRULE:FREQ=WEEKLY;COUNT=3\nEXDATE:20240325T100000", {"2024-03-18 10:00", "2024-04-01 10:00"}, true},
        {"RRULE:FREQ=DAILY;INTERVAL=7;COUNT=2", {"2024-03-18 10:00", "2024-03-25 10:00"}, true},
        {"", {"2024-03-18 10:00"}, true},
    };
    for (const Caso& c : casos) {
        const TEvento p = Padrao(Lisboa(2024, 3, 18, 10), 30, QString::fromLatin1(c.regra));
        const QVector<TOcorrencia> v =
            Expandir({{p, {}}}, Lisboa(2024, 3, 1, 0).toUTC(), Lisboa(2024, 6, 1, 0).toUTC(), kLisboa);
        EXPECT_EQ(Locais(v), c.esperadas) << c.regra;
        const auto fim = FimDaRecorrencia(p, kLisboa);
        // Has to stop the test on a mismatch, since the next check dereferences the optional.
        ASSERT_EQ(fim.has_value(), c.temFim) << c.regra;
        // The recurrence ends when its last occurrence ends, not when that one starts. The
        // expected text keeps the date and hour of the last start, "2024-04-01 10", and adds ":30"
        // for the 30-minute length.
        EXPECT_EQ(fim->toTimeZone(kLisboa).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                  c.esperadas.isEmpty() ? QString()
                                        : QStringLiteral("%1:30").arg(c.esperadas.last().left(13)))
            << c.regra;
    }
    // With neither COUNT nor UNTIL the series has no end, and the optional comes back empty.
    EXPECT_FALSE(
        FimDaRecorrencia(Padrao(Lisboa(2024, 3, 18, 10), 30, QStringLiteral("RRULE:FREQ=DAILY")), kLisboa));
    EXPECT_FALSE(ValidarRegra(QStringLiteral("FREQ=NUNCA")).isEmpty());
}

// Monthly on the last day, on the n-th weekday, or on the start's own day (which months
// without it skip).
TEST(AgendaRecorrencia, MonthlyOnTheLastDayOrTheNthWeekday) {
    struct Caso {
        const char* nome;
        QDateTime inicio;
        TRepeticao r;
        QStringList esperadas;
    };
    // The last value becomes COUNT in the rule, as the texts compared further down show.
    TRepeticao ultimo{TRepeticao::Mensal, 1, {}, {}, 4};
    ultimo.mensal = TRepeticao::UltimoDia;
    TRepeticao segundaTerca{TRepeticao::Mensal, 1, {}, {}, 6};
    segundaTerca.mensal = TRepeticao::DiaDaSemana;
    segundaTerca.ordinal = 2;
    // Weekdays run from 1 for Monday to 7 for Sunday, so ordinal 2 with day 2 is written 2TU. An
    // ordinal of -1 counts from the month's end.
    segundaTerca.diaDaSemana = 2;
    TRepeticao ultimaSexta{TRepeticao::Mensal, 1, {}, {}, 3};
    ultimaSexta.mensal = TRepeticao::DiaDaSemana;
    ultimaSexta.ordinal = -1;
    ultimaSexta.diaDaSemana = 5;
    // The monthly mode is left at its default, the start's own day. Skipped months do not use up
    // COUNT, so four occurrences from 31 January reach 31 July.
    const TRepeticao dia31{TRepeticao::Mensal, 1, {}, {}, 4};
    const Caso casos[] = {
        {"the month's end from the 31st",
         Lisboa(2024, 1, 31, 9),
         ultimo,
         {"2024-01-31 09:00", "2024-02-29 09:00", "2024-03-31 09:00", "2024-04-30 09:00"}},
        {"the second Tuesday for six months",
         Lisboa(2024, 1, 9, 9),
         segundaTerca,
         {"2024-01-09 09:00", "2024-02-13 09:00", "2024-03-12 09:00", "2024-04-09 09:00", "2024-05-14 09:00",
          "2024-06-11 09:00"}},
        {"the last Friday",
         Lisboa(2024, 1, 26, 9),
         ultimaSexta,
         {"2024-01-26 09:00", "2024-02-23 09:00", "2024-03-29 09:00"}},
        {"the 31st skips the shorter months",
         Lisboa(2024, 1, 31, 9),
         dia31,
         {"2024-01-31 09:00", "2024-03-31 09:00", "2024-05-31 09:00", "2024-07-31 09:00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString regra = RegraDaRepeticao(c.r);
        const TEvento p = Padrao(c.inicio, 60, QStringLiteral("RRULE:") + regra);
        // The window covers the whole year, so it is COUNT that ends each series.
        const QVector<TOcorrencia> v =
            Expandir({{p, {}}}, Lisboa(2024, 1, 1, 0).toUTC(), Lisboa(2025, 1, 1, 0).toUTC(), kLisboa);
        EXPECT_EQ(Locais(v), c.esperadas) << regra.toStdString();
        // The editor reads its own rule back whole.
        bool completa = false;
        const TRepeticao volta = RepeticaoDaRegra(regra, &completa);
        EXPECT_TRUE(completa);
        EXPECT_EQ(volta.mensal, c.r.mensal);
        // The ordinal and weekday are written to the rule just in this mode; the last-day rule
        // carries BYMONTHDAY=-1 alone, so there is nothing to compare them with.
        if (c.r.mensal == TRepeticao::DiaDaSemana) {
            EXPECT_EQ(volta.ordinal, c.r.ordinal);
            EXPECT_EQ(volta.diaDaSemana, c.r.diaDaSemana);
        }
    }
    EXPECT_EQ(RegraDaRepeticao(ultimo), QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=4"));
    EXPECT_EQ(RegraDaRepeticao(segundaTerca), QStringLiteral("FREQ=MONTHLY;BYDAY=2TU;COUNT=6"));
    EXPECT_EQ(RegraDaRepeticao(ultimaSexta), QStringLiteral("FREQ=MONTHLY;BYDAY=-1FR;COUNT=3"));
    // What a plain monthly repetition does on a day above 28 is said; below it, nothing.
    EXPECT_EQ(
        AvisoDiaDoMes(QDate(2024, 1, 31)),
        QStringLiteral("Os meses que não têm o dia 31 ficam sem ocorrência. Para repetir no fim de cada mês, "
                       "escolha \"último dia do mês\"."));
    // 28 is the highest day that every month has.
    EXPECT_TRUE(AvisoDiaDoMes(QDate(2024, 1, 28)).isEmpty());
    // The ordinal agrees in gender with the weekday: "segunda" with "terça-feira", "último" with
    // "domingo".
    EXPECT_EQ(DiaDaSemanaDoMes(2, 2), QStringLiteral("a segunda terça-feira"));
    EXPECT_EQ(DiaDaSemanaDoMes(-1, 7), QStringLiteral("o último domingo"));
    // Parts the editor has no field for are told apart.
    bool completa = true;
    // A fixed day of the month other than the start's own, or an ordinal weekday in a weekly rule,
    // does not fit the repetition structure; the flag reports that the reading is partial.
    RepeticaoDaRegra(QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=15"), &completa);
    EXPECT_FALSE(completa);
    RepeticaoDaRegra(QStringLiteral("FREQ=WEEKLY;BYDAY=2TU"), &completa);
    EXPECT_FALSE(completa);
}

TEST(AgendaRecorrencia, ChangedAndDeletedOccurrences) {
    const TEvento p = Padrao(Lisboa(2024, 3, 18, 10), 60, QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4"));
    TEvento mudada;
    mudada.tipo = TipoEvento::Ocorrencia;
    mudada.parentId = 7;
    // Index 1 stands for 25 March. The replacement is found by this index and not by its date,
    // which is how it can move to the 26th at 15:00.
    mudada.recorrenciaIndex = 1;
    mudada.titulo = QStringLiteral("Mudada");
    mudada.inicio = Lisboa(2024, 3, 26, 15).toUTC();
    mudada.fim = Lisboa(2024, 3, 26, 16).toUTC();
    TEvento apagada;
    // A deleted occurrence needs no times of its own: the parent and index are enough to remove 1
    // April.
    apagada.tipo = TipoEvento::Excepcao;
    apagada.parentId = 7;
    apagada.recorrenciaIndex = 2;
    const QVector<TOcorrencia> v = Expandir({{p, {mudada, apagada}}}, Lisboa(2024, 3, 1, 0).toUTC(),
                                            Lisboa(2024, 5, 1, 0).toUTC(), kLisboa);
    EXPECT_EQ(Locais(v), QStringList({"2024-03-18 10:00", "2024-03-26 15:00", "2024-04-08 10:00"}));
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[1].evento.titulo, QStringLiteral("Mudada"));
    EXPECT_EQ(v[1].indice, 1);
    // The occurrences that remain are not renumbered: 8 April keeps index 3 although it is third
    // in the list.
    EXPECT_EQ(v[2].indice, 3);
}

TEST(AgendaRecorrencia, ExpansionIsBoundedPerPatternAndRange) {
    // One occurrence a minute without end gives 31 × 1440 = 44,640 in this window, far past the
    // limit.
    const TEvento p = Padrao(Lisboa(2020, 1, 1, 0), 1, QStringLiteral("RRULE:FREQ=MINUTELY"));
    bool truncada = false;
    const QVector<TOcorrencia> v =
        Expandir({{p, {}}}, Lisboa(2020, 1, 1, 0).toUTC(), Lisboa(2020, 2, 1, 0).toUTC(), kLisboa, &truncada);
    EXPECT_EQ(v.size(), kMaxOcorrencias);
    EXPECT_TRUE(truncada);
}

TEST(AgendaLayout, OverlappingItemsTakeLanes) {
    struct Caso {
        QVector<TIntervalo> itens;
        QVector<int> faixas;
        QVector<int> contagens;
    };
    // An end equal to the next start is no overlap, yet two zero-length items at the same instant
    // are. In the third case the item at 70 takes lane 0, free since 60, and all three report two
    // lanes because the middle item links them. In the fourth, the lone item at 100 keeps its full
    // width, and results stay in input order.
    const Caso casos[] = {
        {{{0, 60}, {60, 120}}, {0, 0}, {1, 1}},                 // touching: one lane
        {{{0, 60}, {30, 90}, {45, 50}}, {0, 1, 2}, {3, 3, 3}},  // three at once
        {{{0, 60}, {30, 90}, {70, 100}}, {0, 1, 0}, {2, 2, 2}}, // a lane freed is reused
        {{{0, 60}, {100, 110}, {0, 60}}, {0, 0, 1}, {2, 1, 2}}, // separate groups
        {{{10, 10}, {10, 10}}, {0, 1}, {2, 2}},                 // instants at once
    };
    for (const Caso& c : casos) {
        const QVector<TFaixa> r = DistribuirFaixas(c.itens);
        QVector<int> f, n;
        for (const TFaixa& x : r) {
            f << x.faixa;
            n << x.faixas;
        }
        EXPECT_EQ(f, c.faixas);
        EXPECT_EQ(n, c.contagens);
    }
}

TEST(AgendaLayout, AnEventIsCutAtLocalMidnights) {
    // The end is exactly local midnight, so 1 April gets no empty piece. In UTC it is 23:00 on 31
    // March, which is why the days must be cut in local time.
    const auto p = PedacosPorDia(Lisboa(2024, 3, 30, 22).toUTC(), Lisboa(2024, 4, 1, 0).toUTC(), kLisboa);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].dia, QDate(2024, 3, 30));
    EXPECT_EQ(p[0].de, QTime(22, 0));
    EXPECT_TRUE(p[0].fimDoDia);
    EXPECT_EQ(p[1].dia, QDate(2024, 3, 31));
    EXPECT_TRUE(p[1].fimDoDia);
}

TEST(AgendaLembretes, DueOnlyForTheEventsUsers) {
    const int ana = 10, bruno = 11;
    const QDateTime inicio = Lisboa(2024, 5, 6, 10).toUTC();
    // The user list decides who is reminded, and the owner counts when that list is empty. A
    // negative number of minutes means no reminder.
    auto evento = [&](QList<int> users, int dono, int minutos) {
        TEvento e;
        e.inicio = inicio;
        e.fim = inicio.addSecs(3600);
        e.utilizadores = users;
        e.userId = dono;
        e.lembreteMinutos = minutos;
        return TOcorrencia{e, 0, -1};
    };
    struct Caso {
        const char* nome;
        TOcorrencia o;
        QDateTime agora;
        bool devido;
    };
    // The moment at -600 seconds is 09:50 for an event at 10:00: a 15-minute reminder has been due
    // since 09:45, a 5-minute one waits until 09:55. At 3601 seconds the event ended one second
    // ago.
    const Caso casos[] = {
        {"shared with Ana", evento({bruno, ana}, bruno, 15), inicio.addSecs(-600), true},
        {"Bruno's own", evento({bruno}, bruno, 15), inicio.addSecs(-600), false},
        {"no users, Bruno's", evento({}, bruno, 15), inicio.addSecs(-600), false},
        {"no users, Ana's", evento({}, ana, 15), inicio.addSecs(-600), true},
        {"not yet", evento({ana}, ana, 5), inicio.addSecs(-600), false},
        {"ended", evento({ana}, ana, 15), inicio.addSecs(3601), false},
        {"no reminder", evento({ana}, ana, -1), inicio, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(LembretesDevidos({c.o}, ana, c.agora).size(), c.devido ? 1 : 0) << c.nome;
    // Put off past the end: dismissed.
    TOcorrencia adiado = evento({ana}, ana, 15);
    // The new time is 12:00, an hour after the event ends at 11:00.
    adiado.evento.lembreteData = inicio.addSecs(7200);
    EXPECT_TRUE(LembretesDevidos({adiado}, ana, inicio).isEmpty());
}
