/*
 * Checks how the agenda's views are laid out and how edits made in them are stored. The first
 * tests need no database: they build occurrences in memory and pass them to the functions that
 * choose days, columns, boxes, month cells and planning rows, whose results point back into the
 * occurrence vector by index. The later ones save events, change them through TAlteracoesAgenda
 * and read them again, so they see what reached the tables. The dates cluster around 27 March
 * 2024, a Wednesday just before Lisbon's clock change.
 */
#include "UsersFixture.h"
#include "output/agenda/engine/AgendaVistas.h"

using namespace kv::agenda;

namespace {

const QTimeZone kTz("Europe/Lisbon");

// Takes month and day only, with the year fixed at 2024, and returns the UTC instant of that
// Lisbon wall time.
QDateTime Hora(int m, int d, int h, int min = 0) {
    return QDateTime(QDate(2024, m, d), QTime(h, min), kTz).toUTC();
}

// An occurrence of a simple event of the users, minutes long.
TOcorrencia Ev(const QString& titulo, const QDateTime& inicio, int minutos, QList<int> users, bool diaInteiro = false) {
    TOcorrencia o;
    o.evento.titulo = titulo;
    o.evento.inicio = inicio;
    o.evento.fim = inicio.addSecs(60LL * minutos);
    o.evento.utilizadores = users;
    // The owner is the first user, or user 1 when the list is empty.
    o.evento.userId = users.value(0, 1);
    if (diaInteiro) o.evento.opcoes = kDiaInteiro;
    return o;
}

// Lists the titles in one column in the order of the boxes. A box holds an index into oc, so oc
// must be the same vector the layout was made from.
QStringList Titulos(const QVector<TOcorrencia>& oc, const QVector<TCaixa>& caixas, int coluna) {
    QStringList out;
    for (const TCaixa& c : caixas)
        if (c.coluna == coluna) out << oc[c.ocorrencia].evento.titulo;
    return out;
}

} // namespace

TEST(AgendaVistas, EachViewShowsItsDaysFromTheAnchor) {
    const QDate quarta(2024, 3, 27);
    struct Caso {
        TipoVista vista;
        // ate is the first day after the view: a single day runs from 27 to 28 March, and the work
        // week from Monday 25 to Saturday 30 covers five days.
        QDate de, ate;
    };
    const Caso casos[] = {
        {TipoVista::Dia, quarta, QDate(2024, 3, 28)},
        {TipoVista::SemanaTrabalho, QDate(2024, 3, 25), QDate(2024, 3, 30)},
        {TipoVista::Semana, QDate(2024, 3, 25), QDate(2024, 4, 1)},
        {TipoVista::Mes, QDate(2024, 3, 1), QDate(2024, 4, 1)},
        {TipoVista::Ano, QDate(2024, 1, 1), QDate(2025, 1, 1)},
        {TipoVista::Planeamento, QDate(2024, 3, 25), QDate(2024, 4, 1)},
    };
    for (const Caso& c : casos) {
        const TDias d = DiasDaVista(c.vista, quarta);
        EXPECT_EQ(d.de, c.de) << int(c.vista);
        EXPECT_EQ(d.ate, c.ate) << int(c.vista);
    }
    // A Sunday's week is the one it ends.
    EXPECT_EQ(DiasDaVista(TipoVista::Semana, QDate(2024, 3, 31)).de, QDate(2024, 3, 25));
}

TEST(AgendaVistas, UsersArePagedTwoByTwo) {
    // Even with no users there is one page, so a view has something to show. Five users need three
    // pages, the last one with a single user.
    EXPECT_EQ(PaginasDeUtilizadores(0), 1);
    EXPECT_EQ(PaginasDeUtilizadores(2), 1);
    EXPECT_EQ(PaginasDeUtilizadores(5), 3);
    const QVector<int> users{1, 2, 3, 4, 5};
    // Pages are counted from 0.
    EXPECT_EQ(UtilizadoresDaPagina(users, 0), QVector<int>({1, 2}));
    EXPECT_EQ(UtilizadoresDaPagina(users, 2), QVector<int>({5}));
    // Past the last page: the last.
    EXPECT_EQ(UtilizadoresDaPagina(users, 7), QVector<int>({5}));
}

TEST(AgendaVistas, TheGridPutsEachEventInTheColumnsOfItsUsers) {
    const QVector<TOcorrencia> oc{
        Ev(QStringLiteral("Dos dois"), Hora(3, 27, 10), 60, {1, 2}),
        Ev(QStringLiteral("Do um"), Hora(3, 27, 10, 30), 60, {1}),
        Ev(QStringLiteral("De outro"), Hora(3, 27, 9), 60, {3}),
        Ev(QStringLiteral("Quinta"), Hora(3, 28, 9), 30, {2}),
    };
    const QVector<QDate> dias{QDate(2024, 3, 27), QDate(2024, 3, 28)};
    // Grouped by user, the days of one user stand together: columns 0 and 1 are user 1 on the 27th
    // and 28th, columns 2 and 3 are user 2. User 3 was not asked for, so "De outro" gets no box.
    const TGrelha u = DisporGrelha(oc, dias, {1, 2}, Agrupamento::PorUtilizador, kTz);
    ASSERT_EQ(u.colunas.size(), 4);
    EXPECT_EQ(u.colunas[1].userId, 1);
    EXPECT_EQ(u.colunas[1].dia, dias[1]);
    EXPECT_EQ(Titulos(oc, u.caixas, 0), QStringList({"Dos dois", "Do um"}));
    // An event of two users has a box in the column of each, here 0 and 2.
    EXPECT_EQ(Titulos(oc, u.caixas, 2), QStringList({"Dos dois"}));
    EXPECT_EQ(Titulos(oc, u.caixas, 3), QStringList({"Quinta"}));
    // The two of the first column overlap: side by side; alone in its column, one lane.
    QVector<TCaixa> primeira;
    for (const TCaixa& c : u.caixas)
        if (c.coluna == 0) primeira << c;
    ASSERT_EQ(primeira.size(), 2);
    // faixas is how many lanes share the width and faixa is the one a box takes. 10:00 to 11:00
    // and 10:30 to 11:30 overlap, so both need two lanes and different ones.
    EXPECT_EQ(primeira[0].faixas, 2);
    EXPECT_EQ(primeira[1].faixas, 2);
    EXPECT_NE(primeira[0].faixa, primeira[1].faixa);
    // Minutes since local midnight, 600 to 660 for 10:00 to 11:00.
    EXPECT_EQ(primeira[0].deMin, 10 * 60);
    EXPECT_EQ(primeira[0].ateMin, 11 * 60);
    for (const TCaixa& c : u.caixas)
        if (c.coluna == 2) {
            EXPECT_EQ(c.faixas, 1);
        }

    // By date and not grouped: a column a day, every event once.
    for (Agrupamento g : {Agrupamento::PorData, Agrupamento::Nenhum}) {
        const TGrelha d = DisporGrelha(oc, dias, {1, 2}, g, kTz);
        ASSERT_EQ(d.colunas.size(), 2);
        // "De outro" appears here although its user is not in the list. It starts first, at 9:00,
        // but comes last, as in oc, so boxes do not follow the start time.
        EXPECT_EQ(Titulos(oc, d.caixas, 0), QStringList({"Dos dois", "Do um", "De outro"}));
        EXPECT_EQ(Titulos(oc, d.caixas, 1), QStringList({"Quinta"}));
    }
}

TEST(AgendaVistas, NightsSplitAndAllDayEventsGoToTheBand) {
    const QVector<TOcorrencia> oc{
        Ev(QStringLiteral("Noite"), Hora(3, 27, 22), 4 * 60, {1}),
        Ev(QStringLiteral("Feira"), Hora(3, 27, 0), 2 * 24 * 60, {1}, true),
        Ev(QStringLiteral("Instante"), Hora(3, 28, 12), 0, {1}),
    };
    const TGrelha g =
        DisporGrelha(oc, {QDate(2024, 3, 27), QDate(2024, 3, 28)}, {1}, Agrupamento::PorUtilizador, kTz);
    // Two boxes for "Noite", cut at midnight, and one for "Instante". "Feira" is an all-day event
    // and gets none.
    ASSERT_EQ(g.caixas.size(), 3);
    // 22:00 plus four hours ends at 02:00: the first piece runs to minute 1440 of the 27th, the
    // second to minute 120 of the 28th, and each is marked on the side where it was cut.
    EXPECT_EQ(g.caixas[0].ateMin, 24 * 60);
    EXPECT_TRUE(g.caixas[0].continuaDepois);
    EXPECT_EQ(g.caixas[1].coluna, 1);
    EXPECT_EQ(g.caixas[1].ateMin, 2 * 60);
    EXPECT_TRUE(g.caixas[1].continuaAntes);
    // An instant still takes a step.
    EXPECT_EQ(g.caixas[2].ateMin - g.caixas[2].deMin, kPassoMinutos);
    // The two days' all-day event keeps one row of the band.
    ASSERT_EQ(g.banda.size(), 2);
    EXPECT_EQ(g.banda[0].faixa, g.banda[1].faixa);
    EXPECT_EQ(g.linhasBanda, 1);
}

TEST(AgendaVistas, AMonthCellShowsWhatFitsAndCountsTheRest) {
    QVector<TOcorrencia> oc;
    // Twelve events of 20 minutes, one each half hour from 8:00 to 13:30, with user 1 in each.
    for (int i = 0; i < 12; ++i) oc << Ev(QStringLiteral("E%1").arg(i), Hora(3, 27, 8 + i / 2, (i % 2) * 30), 20, {1});
    oc << Ev(QStringLiteral("Todo o dia"), Hora(3, 27, 0), 24 * 60, {1}, true);
    oc << Ev(QStringLiteral("Só"), Hora(3, 5, 9), 60, {1});
    // The 5 is the number of lines a cell has room for.
    const QVector<TCelulaMes> m = DisporMes(oc, 2024, 3, 5, kTz);
    // March 2024 runs from Monday 26 February over five weeks.
    ASSERT_EQ(m.size(), 35);
    EXPECT_EQ(m.first().dia, QDate(2024, 2, 26));
    EXPECT_FALSE(m.first().doMes);
    // The cells run day by day from 26 February, so the distance in days is the index: 30 for 27
    // March, 8 for 5 March.
    const TCelulaMes& cheia = m[int(QDate(2024, 2, 26).daysTo(QDate(2024, 3, 27)))];
    // The twelve short events and the all-day one. With five lines, the last is kept for the count
    // of the rest: 13 - 4 = 9.
    EXPECT_EQ(cheia.ocorrencias.size(), 13);
    EXPECT_EQ(cheia.visiveis, 4); // the fifth line is "+9"
    EXPECT_EQ(cheia.mais(), 9);
    // Added after the twelve, but all-day events come first in a cell, so this one is not among
    // those hidden.
    EXPECT_EQ(oc[cheia.ocorrencias.first()].evento.titulo, QStringLiteral("Todo o dia"));
    const TCelulaMes& so = m[int(QDate(2024, 2, 26).daysTo(QDate(2024, 3, 5)))];
    EXPECT_EQ(so.visiveis, 1);
    EXPECT_EQ(so.mais(), 0);

    // The all-day event ends at midnight as the 28th begins, and the 28th does not count as
    // occupied.
    EXPECT_EQ(DiasOcupados(oc, kTz), QSet<QDate>({QDate(2024, 3, 27), QDate(2024, 3, 5)}));
}

TEST(AgendaVistas, PlanningHasARowPerUser) {
    const QVector<TOcorrencia> oc{Ev(QStringLiteral("A"), Hora(3, 26, 9), 60, {2, 1}),
                                  Ev(QStringLiteral("B"), Hora(3, 29, 9), 60, {2}),
                                  Ev(QStringLiteral("Fora"), Hora(4, 9, 9), 60, {1})};
    // Seven days from Monday 25 March, so index 1 is the 26th and index 4 the 29th. "Fora", on 9
    // April, falls in none of them.
    const QVector<QDate> dias = DiasDaVista(TipoVista::Planeamento, QDate(2024, 3, 27)).lista();
    const QVector<TLinhaPlaneamento> p = DisporPlaneamento(oc, {1, 2, 3}, dias, kTz);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].userId, 1);
    // The days hold indexes into oc. "A" is in the rows of both its users, and the rows follow the
    // list {1, 2, 3}, not the order of users in the event.
    EXPECT_EQ(p[0].dias[1], QVector<int>({0}));
    EXPECT_EQ(p[1].dias[1], QVector<int>({0}));
    EXPECT_EQ(p[1].dias[4], QVector<int>({1}));
    // A user without events still has a row, with its days empty.
    for (const auto& dia : p[2].dias) EXPECT_TRUE(dia.isEmpty());
}

TEST(AgendaVistas, TimesGoToTheNearestStep) {
    // Steps of a quarter of an hour. Seconds count: half way is 10:52:30, so 10:52:31 goes up to
    // 11:00. 23:55 goes on to midnight.
    const std::pair<QTime, QTime> casos[] = {{QTime(10, 7), QTime(10, 0)},
                                             {QTime(10, 8), QTime(10, 15)},
                                             {QTime(10, 52, 31), QTime(11, 0)},
                                             {QTime(23, 55), QTime(0, 0)}};
    for (const auto& [de, para] : casos)
        EXPECT_EQ(NoPasso(QDateTime(QDate(2024, 3, 27), de, Qt::UTC)).time(), para) << de.toString().toStdString();
}

TEST(AgendaVistas, TheEditorsRepetitionsAreRules) {
    struct Caso {
        TRepeticao r;
        const char* regra;
    };
    // Days of the week are numbered from Monday as 1, so {1, 3} becomes MO,WE. An interval of 1
    // and empty fields are left out of the rule.
    TRepeticao semanal{TRepeticao::Semanal, 2, {1, 3}, {}, 0};
    // UNTIL is written as the last second of the day, so an occurrence on 30 April itself is still
    // included.
    TRepeticao diaria{TRepeticao::Diaria, 1, {}, QDate(2024, 4, 30), 0};
    TRepeticao anual{TRepeticao::Anual, 1, {}, {}, 5};
    const Caso casos[] = {{semanal, "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE"},
                          {diaria, "FREQ=DAILY;UNTIL=20240430T235959"},
                          {anual, "FREQ=YEARLY;COUNT=5"},
                          {TRepeticao{}, ""}};
    for (const Caso& c : casos) {
        EXPECT_EQ(RegraDaRepeticao(c.r), QString::fromLatin1(c.regra));
        // Starts false, so the check passes only if the call sets it; the test of the unsupported
        // rule below starts from true for the same reason.
        bool completa = false;
        const TRepeticao volta = RepeticaoDaRegra(QString::fromLatin1(c.regra), &completa);
        EXPECT_TRUE(completa) << c.regra;
        EXPECT_EQ(volta.frequencia, c.r.frequencia);
        EXPECT_EQ(volta.intervalo, c.r.intervalo);
        EXPECT_EQ(volta.diasSemana, c.r.diasSemana);
        EXPECT_EQ(volta.ate, c.r.ate);
        EXPECT_EQ(volta.vezes, c.r.vezes);
    }
    // A rule with parts the editor has no field for is told apart.
    bool completa = true;
    RepeticaoDaRegra(QStringLiteral("FREQ=MONTHLY;BYSETPOS=-1;BYDAY=FR"), &completa);
    EXPECT_FALSE(completa);
}

// --- what is stored --------------------------------------------------------------------------

namespace {

// Both agendas are public and Ana is the current user, so an event that passes to Bruno stays
// visible to her.
struct AgendaAlteracoesFixture : UsersFixture {
    int ana = 0, bruno = 0;
    void SetUp() override {
        UsersFixture::SetUp();
        ana = newUser(QStringLiteral("ANA"), adminGroup);
        bruno = newUser(QStringLiteral("BRUNO"), adminGroup);
        exec(QStringLiteral("UPDATE USERS SET AGENDA_PUBLICA = 1"));
        dm->UserID = ana;
    }
    // Reads from 1 March to 1 May, more than the name says, which takes in the whole four-week
    // series. It goes to the database at each call, so a result taken before a change is out of
    // date after it.
    QVector<TOcorrencia> semana() {
        TAgendaDados dados(*dm, kTz);
        return Expandir(dados.LerIntervalo(Hora(3, 1, 0), Hora(5, 1, 0)), Hora(3, 1, 0), Hora(5, 1, 0), kTz);
    }
    QVariant um(const QString& sql, const QVariantMap& p = {}) { return scalar(sql, p); }
};

} // namespace

TEST_F(AgendaAlteracoesFixture, AMoveStoresTheNewTimesAndHandsTheEventOnlyWhenAsked) {
    TAgendaDados dados(*dm, kTz);
    TEvento e;
    e.titulo = QStringLiteral("Vistoria");
    e.inicio = Hora(3, 27, 10);
    e.fim = Hora(3, 27, 11);
    e.utilizadores = {ana};
    const int id = dados.Guardar(e);
    TAlteracoesAgenda alt(dados);
    const TOcorrencia o = semana().first();
    // Moved without naming users: 10:00 becomes 10:30 and RESOURCES has to stay as it was.
    alt.Mover(o, o.evento.inicio.addSecs(30 * 60), o.evento.fim.addSecs(30 * 60));
    EXPECT_EQ(um(QStringLiteral("SELECT INICIO FROM USER_AGENDA WHERE EVENT_ID = :I"), {{"I", id}}).toDateTime().time(),
              QTime(10, 30));
    EXPECT_EQ(um(QStringLiteral("SELECT RESOURCES FROM USER_AGENDA WHERE EVENT_ID = :I"), {{"I", id}}).toString(),
              QString::number(ana));
    // Into Bruno's column.
    alt.Mover(semana().first(), Hora(3, 27, 10, 30), Hora(3, 27, 12, 15), ana, bruno);
    // This move named the user it came from and the one it went to, so Bruno takes Ana's place
    // instead of joining her.
    EXPECT_EQ(um(QStringLiteral("SELECT RESOURCES FROM USER_AGENDA WHERE EVENT_ID = :I"), {{"I", id}}).toString(),
              QString::number(bruno));
    EXPECT_EQ(um(QStringLiteral("SELECT FIM FROM USER_AGENDA WHERE EVENT_ID = :I"), {{"I", id}}).toDateTime().time(),
              QTime(12, 15));
    // Both moves rewrote the same row; neither made a copy.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(), 1);
}

TEST_F(AgendaAlteracoesFixture, OneOccurrenceOfASeriesChangesOrGoesAndTheOthersStay) {
    TAgendaDados dados(*dm, kTz);
    TEvento p;
    p.titulo = QStringLiteral("Reunião");
    p.tipo = TipoEvento::Padrao;
    p.inicio = Hora(3, 18, 10);
    p.fim = Hora(3, 18, 11);
    p.utilizadores = {ana, bruno};
    // An owner can have a UID on one row only, so the rows added below for a changed or deleted
    // occurrence cannot repeat the one of their series.
    p.syncId = QStringLiteral("uid-1");
    p.recorrenciaInfo = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4");
    const int id = dados.Guardar(p);
    TAlteracoesAgenda alt(dados);
    QVector<TOcorrencia> oc = semana();
    // Mondays 18 and 25 March, 1 and 8 April, with indexes 0 to 3.
    ASSERT_EQ(oc.size(), 4);
    alt.Mover(oc[1], oc[1].evento.inicio.addSecs(3600), oc[1].evento.fim.addSecs(3600));
    alt.ApagarOcorrencia(oc[2]);
    oc = semana();
    // The deleted 1 April is gone, the moved 25 March is now at 11:00, and the first and last keep
    // the time from the rule.
    ASSERT_EQ(oc.size(), 3);
    EXPECT_EQ(oc[0].evento.inicio, Hora(3, 18, 10));
    EXPECT_EQ(oc[1].evento.inicio, Hora(3, 25, 11));
    EXPECT_EQ(oc[1].evento.tipo, TipoEvento::Ocorrencia);
    EXPECT_EQ(oc[2].evento.inicio, Hora(4, 8, 10));
    // Each row reads type:index. Occurrence 1 is stored as a change (2) and occurrence 2 as an
    // exclusion (3); the series row itself is not touched.
    EXPECT_EQ(um(QStringLiteral("SELECT LIST(TIPO || ':' || RECURRENCIA_INDEX, ' ') FROM "
                                "(SELECT TIPO, RECURRENCIA_INDEX FROM USER_AGENDA WHERE PARENT_ID = :I "
                                "ORDER BY RECURRENCIA_INDEX)"),
                 {{"I", id}})
                  .toString(),
              QStringLiteral("2:1 3:2"));
    // The changed occurrence moved again stays one row; then deleted, it is an exclusion.
    alt.Mover(oc[1], Hora(3, 25, 14), Hora(3, 25, 15));
    EXPECT_EQ(semana()[1].evento.inicio, Hora(3, 25, 14));
    alt.ApagarOcorrencia(semana()[1]);
    EXPECT_EQ(semana().size(), 2);
    // Still two rows, not one: the changed row became an exclusion. If it were simply removed, the
    // rule would bring 25 March back at 10:00.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA WHERE PARENT_ID = :I"), {{"I", id}}).toInt(), 2);
    // A series that stops repeating loses its exceptions; deleting it all leaves nothing.
    TEvento serie = alt.Ler(id);
    serie.tipo = TipoEvento::Simples;
    // Type and rule are cleared together, so that the row becomes a plain event.
    serie.recorrenciaInfo.clear();
    alt.Gravar(serie, true);
    // Only the former series row is left. Its two exceptions pointed to occurrences that no longer
    // exist, and saving removed them.
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(), 1);
    alt.ApagarTudo(semana().first());
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(), 0);
}
