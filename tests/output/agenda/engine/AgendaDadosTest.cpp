/*
 * Runs agenda events through the fixture's database and through .ics files, and checks what ends
 * up in each. The tests save with TAgendaDados, read a range back with LerIntervalo, turn it into
 * occurrences with Expandir, or hand a file to the import, export and sync functions. The current
 * user is shared state: dm->UserID decides whose events are seen and who owns a new one, and SetUp
 * leaves it at Ana. Times go in as Lisbon wall time and are compared in UTC, so many expected
 * hours differ by one from those written.
 */
#include "UsersFixture.h"
#include "output/agenda/engine/AgendaCalendario.h"
#include "output/agenda/engine/AgendaTroca.h"

#include <QFile>

using namespace kv::agenda;

namespace {

// Lisbon is at UTC in winter and one hour ahead in summer, with the 2024 change on 31 March. Dates
// on both sides of it let a test tell a stored UTC time from a local one.
const QTimeZone kTzLisboa("Europe/Lisbon");

QDateTime HoraLisboa(int a, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, min), kTzLisboa);
}

QDateTime HoraUtc(int a, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, min), Qt::UTC);
}

// Ana and Bruno have private agendas, Duarte a public one; Xavier's is public but he is in
// the group -1 of users left out.
struct AgendaFixture : UsersFixture {
    kvtest::TempDir pasta;
    int ana = 0, bruno = 0, duarte = 0, xavier = 0;

    // The base SetUp has to run first, since it prepares what newUser, exec and dm rely on here.
    // Logging in as Ana comes last, so each test starts as her.
    void SetUp() override {
        UsersFixture::SetUp();
        ana = newUser(QStringLiteral("ANA"), adminGroup);
        bruno = newUser(QStringLiteral("BRUNO"), adminGroup);
        duarte = newUser(QStringLiteral("DUARTE"), adminGroup);
        xavier = newUser(QStringLiteral("XAVIER"), adminGroup);
        exec(QStringLiteral("INSERT INTO USERS (USER_ID, NOME) VALUES (-1, 'DESACTIVADOS')"));
        // Clears the flag for the whole table, users made by the base fixture included, so that
        // the next update leaves exactly Duarte and Xavier public.
        exec(QStringLiteral("UPDATE USERS SET AGENDA_PUBLICA = 0"));
        exec(QStringLiteral("UPDATE USERS SET AGENDA_PUBLICA = 1 WHERE USER_ID IN (:D, :X)"),
             {{"D", duarte}, {"X", xavier}});
        // Xavier keeps his public flag. If he is missing from a result, the group must be the
        // reason and not a private agenda.
        exec(QStringLiteral("UPDATE USERS SET GRUPO = -1 WHERE USER_ID = :X"), {{"X", xavier}});
        entrar(ana);
    }
    // Changes the current user without building anything anew; a TAgendaDados made earlier works
    // on the same dm and sees the change at its next call.
    void entrar(int user) { dm->UserID = user; }

    // Saves an event and returns its id. With dono left at 0 the owner is the current user, and
    // with an empty users list the event goes to its owner.
    int guardar(const QString& titulo, const QDateTime& inicio, int minutos, QList<int> users, int dono = 0) {
        TEvento e;
        e.titulo = titulo;
        e.inicio = inicio.toUTC();
        // The length is added as elapsed seconds before the conversion, so an event across a clock
        // change still lasts the given minutes. 60LL keeps the product out of int range.
        e.fim = inicio.addSecs(60LL * minutos).toUTC();
        e.utilizadores = users;
        e.userId = dono;
        TAgendaDados dados(*dm, kTzLisboa);
        return dados.Guardar(e);
    }
    // Sorted so that a comparison depends on which events came back and not on the order they were
    // read in.
    QStringList titulos(const QVector<TEventoLido>& v) {
        QStringList out;
        for (const TEventoLido& l : v) out << l.evento.titulo;
        out.sort();
        return out;
    }
    int eventos() { return scalar(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(); }
    QString ics(const QString& nome, const QByteArray& texto) {
        return kvtest::writeFile(pasta.file(nome), texto);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file, so callers
    // compare the content or parse it.
    QByteArray ler(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Wraps components in a minimal calendar. Each component passed in must already end in CRLF, or
// END:VCALENDAR would join its last line.
QByteArray Calendario(const QByteArray& eventos) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Teste//PT\r\n" + eventos + "END:VCALENDAR\r\n";
}

// The values are pasted in as they are, with no check or escaping, which lets the refusal test
// pass dates such as "20250230T100000Z" or "ontem".
QByteArray Vevento(const char* uid, const char* titulo, const char* inicio, const char* fim) {
    return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:" + titulo +
           "\r\nDTSTART:" + inicio + "\r\nDTEND:" + fim + "\r\nEND:VEVENT\r\n";
}

} // namespace

TEST_F(AgendaFixture, ResourcesArePublicAgendasAndTheOwn) {
    TAgendaDados dados(*dm);
    QStringList nomes;
    for (const TRecurso& r : dados.Recursos()) nomes << r.nome;
    // The lists are compared unsorted, so the order of Recursos counts too. Bruno's private agenda
    // is missing, and so is Xavier's public one because of his group.
    EXPECT_EQ(nomes, QStringList({"ANA", "DUARTE"}));
    // The same TAgendaDados is asked again, so this also checks that the user is looked up at the
    // call and not kept from construction.
    entrar(bruno);
    nomes.clear();
    for (const TRecurso& r : dados.Recursos()) nomes << r.nome;
    EXPECT_EQ(nomes, QStringList({"BRUNO", "DUARTE"}));
}

TEST_F(AgendaFixture, RangeReadsOnlyTheShownUsersEventsInTheRange) {
    // One event for each reason to be kept or left out while Ana is logged in: private, shared
    // with her, public, excluded user, outside the range, and without users but owned by someone
    // else.
    guardar(QStringLiteral("Privado do Bruno"), HoraLisboa(2024, 5, 6, 10), 60, {bruno}, bruno);
    guardar(QStringLiteral("Bruno e Ana"), HoraLisboa(2024, 5, 7, 10), 60, {bruno, ana}, bruno);
    guardar(QStringLiteral("Do Duarte"), HoraLisboa(2024, 5, 8, 10), 60, {duarte}, duarte);
    guardar(QStringLiteral("Do Xavier"), HoraLisboa(2024, 5, 8, 11), 60, {xavier}, xavier);
    guardar(QStringLiteral("Da Ana, fora"), HoraLisboa(2024, 6, 8, 10), 60, {ana});
    guardar(QStringLiteral("Sem utilizadores, do Bruno"), HoraLisboa(2024, 5, 9, 10), 60, {}, bruno);

    TAgendaDados dados(*dm, kTzLisboa);
    // Ana gets the event shared with her and the one in Duarte's public agenda. Her own event of 8
    // June lies past the end of the range.
    const auto lidos = dados.LerIntervalo(HoraUtc(2024, 5, 6, 0), HoraUtc(2024, 5, 13, 0));
    EXPECT_EQ(titulos(lidos), QStringList({"Bruno e Ana", "Do Duarte"}));
    // The private, the excluded user's and the out-of-range events were never fetched.
    EXPECT_EQ(dados.linhasLidas(), 2);

    // Bruno also gets his private event and the one without users, which belongs to its owner.
    entrar(bruno);
    EXPECT_EQ(titulos(dados.LerIntervalo(HoraUtc(2024, 5, 6, 0), HoraUtc(2024, 5, 13, 0))),
              QStringList({"Bruno e Ana", "Do Duarte", "Privado do Bruno", "Sem utilizadores, do Bruno"}));
}

TEST_F(AgendaFixture, TimesAreStoredInUtcAndAnEmptyOwnerIsTheCurrentUser) {
    // Both events are at 10:00 in Lisbon, on either side of the change of 31 March: the first is
    // 10:00 UTC, the second 09:00 UTC. Storing wall time would give 10:00 twice.
    const int antes = guardar(QStringLiteral("Antes"), HoraLisboa(2024, 3, 30, 10), 60, {});
    const int depois = guardar(QStringLiteral("Depois"), HoraLisboa(2024, 4, 1, 10), 60, {});
    auto inicio = [&](int id) {
        return scalar(QStringLiteral("SELECT INICIO FROM USER_AGENDA WHERE EVENT_ID = :I"), {{"I", id}})
            .toDateTime()
            .time();
    };
    EXPECT_EQ(inicio(antes), QTime(10, 0));
    EXPECT_EQ(inicio(depois), QTime(9, 0));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT USER_ID FROM USER_AGENDA WHERE EVENT_ID = :I"), {{"I", antes}}).toInt(),
        ana);
    // Shown to its owner: the one user of an event that names none.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(USER_ID) FROM USER_AGENDA_USERS WHERE EVENT_ID = :I"),
                     {{"I", antes}})
                  .toString(),
              QString::number(ana));
}

// Covers the life of a series: its computed end, a changed and a removed occurrence stored as rows
// of their own, reading by range, and deletion.
TEST_F(AgendaFixture, PatternsAreReadByTheirEndAndExpandedWithTheirOccurrences) {
    TAgendaDados dados(*dm, kTzLisboa);
    TEvento p;
    p.titulo = QStringLiteral("Reunião");
    p.tipo = TipoEvento::Padrao;
    p.inicio = HoraLisboa(2024, 3, 18, 10).toUTC();
    p.fim = HoraLisboa(2024, 3, 18, 11).toUTC();
    // Four Mondays: 18 and 25 March, 1 and 8 April. Occurrences are counted from 0, so index 1 is
    // 25 March and index 2 is 1 April.
    p.recorrenciaInfo = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4");
    const int id = dados.Guardar(p);
    // The stored end is that of the last occurrence, 8 April at 11:00 in Lisbon, which is 10:00
    // UTC because summer time has begun by then.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT RECURRENCIA_FIM FROM USER_AGENDA WHERE EVENT_ID = :I"), {{"I", id}})
            .toDateTime(),
        HoraUtc(2024, 4, 8, 10));
    TEvento mudada = p;
    // The copy is to be stored as a new row, so it must not carry an id. parentId and
    // recorrenciaIndex tie it to the occurrence it replaces.
    mudada.id = 0;
    mudada.tipo = TipoEvento::Ocorrencia;
    mudada.parentId = id;
    mudada.recorrenciaIndex = 1;
    mudada.recorrenciaInfo.clear();
    mudada.inicio = HoraLisboa(2024, 3, 25, 15).toUTC();
    mudada.fim = HoraLisboa(2024, 3, 25, 16).toUTC();
    dados.Guardar(mudada);
    TEvento apagada = mudada;
    apagada.id = 0;
    apagada.tipo = TipoEvento::Excepcao;
    // The times are still those copied from 25 March, yet it is 1 April that disappears below: the
    // index picks the occurrence, not the start.
    apagada.recorrenciaIndex = 2;
    dados.Guardar(apagada);

    // The series starts on 18 March, before this range, but ends inside it, so it must be read.
    // Its two exception rows arrive as filhos and not as events of their own, hence a size of 1.
    const auto lidos = dados.LerIntervalo(HoraUtc(2024, 3, 24, 0), HoraUtc(2024, 4, 30, 0));
    ASSERT_EQ(lidos.size(), 1);
    EXPECT_EQ(lidos[0].filhos.size(), 2);
    QStringList locais;
    for (const TOcorrencia& o : Expandir(lidos, HoraUtc(2024, 3, 24, 0), HoraUtc(2024, 4, 30, 0), kTzLisboa))
        locais << o.evento.inicio.toTimeZone(kTzLisboa).toString(QStringLiteral("MM-dd HH:mm"));
    // 18 March is before the range, 25 March shows its changed hour and 1 April is removed. 8
    // April stays at 10:00 in Lisbon although its UTC hour has moved, so the rule is expanded in
    // local time.
    EXPECT_EQ(locais, QStringList({"03-25 15:00", "04-08 10:00"}));
    // After its last occurrence the pattern is not read.
    EXPECT_TRUE(dados.LerIntervalo(HoraUtc(2024, 4, 9, 0), HoraUtc(2024, 5, 1, 0)).isEmpty());
    // Deleting the pattern takes its occurrences.
    dados.Apagar(id);
    EXPECT_EQ(eventos(), 0);
}

TEST_F(AgendaFixture, RemindersAlertOnlyForEventsSharedWithTheUser) {
    auto comLembrete = [&](const QString& titulo, QList<int> users) {
        TEvento e;
        e.titulo = titulo;
        e.inicio = HoraLisboa(2024, 5, 6, 10).toUTC();
        e.fim = e.inicio.addSecs(3600);
        e.utilizadores = users;
        e.userId = bruno;
        e.lembreteMinutos = 15;
        TAgendaDados(*dm).Guardar(e);
    };
    comLembrete(QStringLiteral("Partilhado"), {bruno, ana});
    comLembrete(QStringLiteral("Só do Bruno"), {bruno});
    // Without this the read would already hide Bruno's own event from Ana, and the check would not
    // reach the filter in LembretesDevidos.
    exec(QStringLiteral("UPDATE USERS SET AGENDA_PUBLICA = 1 WHERE USER_ID = :B"), {{"B", bruno}});
    TAgendaDados dados(*dm);
    const auto ocorrencias = Expandir(dados.LerIntervalo(HoraUtc(2024, 5, 6, 0), HoraUtc(2024, 5, 7, 0)),
                                      HoraUtc(2024, 5, 6, 0), HoraUtc(2024, 5, 7, 0), kTzLisboa);
    ASSERT_EQ(ocorrencias.size(), 2); // both shown: Bruno's agenda is public
    // The events start at 10:00 with 15 minutes' notice, so at 09:50 both are due by the clock.
    // Only the one that names Ana as a user may alert her.
    const auto devidos = LembretesDevidos(ocorrencias, ana, HoraLisboa(2024, 5, 6, 9, 50).toUTC());
    ASSERT_EQ(devidos.size(), 1);
    EXPECT_EQ(devidos[0].evento.titulo, QStringLiteral("Partilhado"));
}

TEST_F(AgendaFixture, ExportWritesOnlyTheUsersOwnEvents) {
    guardar(QStringLiteral("Só da Ana"), HoraLisboa(2024, 5, 6, 10), 60, {ana});
    // Shared with Bruno, so it is not Ana's alone and must stay out of the file, although she owns
    // it and sees it in her agenda.
    guardar(QStringLiteral("Ana e Bruno"), HoraLisboa(2024, 5, 7, 10), 60, {ana, bruno});
    const QString caminho = pasta.file(QStringLiteral("ana.ics"));
    const TResultadoTroca r = ExportarParaFicheiro(*dm, caminho, kTzLisboa);
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    EXPECT_EQ(r.escritos, 1);
    const TCalendarioLido lido = LerICalendar(ler(caminho), kTzLisboa);
    ASSERT_TRUE(lido.erro.isEmpty()) << lido.erro.toStdString();
    ASSERT_EQ(lido.eventos.size(), 1);
    EXPECT_EQ(lido.eventos[0].evento.titulo, QStringLiteral("Só da Ana"));
    // 10:00 in Lisbon in May is 09:00 UTC.
    EXPECT_EQ(lido.eventos[0].evento.inicio, HoraUtc(2024, 5, 6, 9));
    // The event keeps the UID it went out with.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SYNC_ID FROM USER_AGENDA WHERE TITULO = 'Só da Ana'")).toString(),
              lido.eventos[0].evento.syncId);
}

TEST_F(AgendaFixture, ImportTwiceAddsNothingTheSecondTime) {
    const QString caminho =
        ics(QStringLiteral("dois.ics"),
            Calendario(Vevento("uid-1", "Primeiro", "20240506T090000Z", "20240506T100000Z") +
                       Vevento("uid-2", "Segundo", "20240507T090000Z", "20240507T100000Z")));
    TResultadoTroca r = ImportarDeFicheiro(*dm, caminho, kTzLisboa);
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    EXPECT_EQ(r.adicionados, 2);
    // The same file with the same two UIDs: nothing is added and the table stays at two rows.
    r = ImportarDeFicheiro(*dm, caminho, kTzLisboa);
    EXPECT_EQ(r.adicionados, 0);
    EXPECT_EQ(eventos(), 2);
    // Imported events belong to the current user both ways, as owner and as the one user in
    // RESOURCES.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA WHERE USER_ID = :A AND RESOURCES = :R"),
                     {{"A", ana}, {"R", QString::number(ana)}})
                  .toInt(),
              2);
}

TEST_F(AgendaFixture, SyncAgendaFromFileUpdatesPairedAndKeepsTheRest) {
    guardar(QStringLiteral("Só na agenda"), HoraLisboa(2024, 5, 8, 10), 60, {ana});
    const QString caminho =
        ics(QStringLiteral("s.ics"),
            Calendario(Vevento("uid-1", "Antigo", "20240506T090000Z", "20240506T100000Z")));
    ASSERT_TRUE(SincronizarAgendaComFicheiro(*dm, caminho, kTzLisboa).ok());
    // Rewrites the same path with the same UID but another title and time, so the second sync has
    // to find the stored row by UID and update it.
    ics(QStringLiteral("s.ics"),
        Calendario(Vevento("uid-1", "Novo", "20240506T130000Z", "20240506T140000Z")));
    const TResultadoTroca r = SincronizarAgendaComFicheiro(*dm, caminho, kTzLisboa);
    EXPECT_EQ(r.actualizados, 1);
    EXPECT_EQ(r.adicionados, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TITULO FROM USER_AGENDA WHERE SYNC_ID = 'uid-1'")).toString(),
              QStringLiteral("Novo"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT INICIO FROM USER_AGENDA WHERE SYNC_ID = 'uid-1'")).toDateTime().time(),
        QTime(13, 0));
    // The synced event and "Só na agenda", which has no counterpart in the file and is not deleted
    // for that.
    EXPECT_EQ(eventos(), 2);
}

TEST_F(AgendaFixture, SyncFileFromAgendaKeepsTheFilesOtherEntries) {
    guardar(QStringLiteral("Da Ana"), HoraLisboa(2024, 5, 8, 10), 60, {ana});
    const QString caminho =
        ics(QStringLiteral("f.ics"),
            Calendario(Vevento("outro", "De fora", "20240506T090000Z", "20240506T100000Z")));
    ASSERT_TRUE(SincronizarFicheiroComAgenda(*dm, caminho, kTzLisboa).ok());
    // A second run replaces its own entry rather than adding one.
    guardar(QStringLiteral("Outra da Ana"), HoraLisboa(2024, 5, 9, 10), 60, {ana});
    ASSERT_TRUE(SincronizarFicheiroComAgenda(*dm, caminho, kTzLisboa).ok());
    const TCalendarioLido lido = LerICalendar(ler(caminho), kTzLisboa);
    ASSERT_TRUE(lido.erro.isEmpty()) << lido.erro.toStdString();
    QStringList t;
    for (const TEventoLido& l : lido.eventos) t << l.evento.titulo;
    t.sort();
    // Sorting keeps repeats, so if the second run had written "Da Ana" again, it would appear
    // twice and the lists would differ.
    EXPECT_EQ(t, QStringList({"Da Ana", "De fora", "Outra da Ana"}));
}

TEST_F(AgendaFixture, AnEventInNewYorkTimeIsStoredInUtc) {
    // The calendar carries its own rules for the zone. In January the STANDARD part applies,
    // offset -0500, so 09:00 becomes 14:00 UTC.
    const QByteArray nova =
        "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
        "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:ny-1\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Chamada\r\n"
        "DTSTART;TZID=America/New_York:20240115T090000\r\nDTEND;TZID=America/New_York:20240115T100000\r\n"
        "END:VEVENT\r\n";
    const QString caminho = ics(QStringLiteral("ny.ics"), Calendario(nova));
    ASSERT_TRUE(ImportarDeFicheiro(*dm, caminho).ok());
    const QDateTime guardado =
        scalar(QStringLiteral("SELECT INICIO FROM USER_AGENDA WHERE SYNC_ID = 'ny-1'")).toDateTime();
    EXPECT_EQ(guardado, HoraUtc(2024, 1, 15, 14));
    EXPECT_EQ(guardado.toTimeZone(kTzLisboa).time(), QTime(14, 0));
    // The Azores are one hour behind UTC in January, so the one stored instant reads 13:00 there
    // and 14:00 in Lisbon.
    EXPECT_EQ(guardado.toTimeZone(QTimeZone("Atlantic/Azores")).time(), QTime(13, 0));
}

// Each case goes through import and both syncs. All three must report the reason and leave the
// table and the file as they were, even when the command's job is to write that file.
TEST_F(AgendaFixture, RefusedFilesWriteNothing) {
    struct Caso {
        const char* nome;
        QByteArray texto;
        // A piece of the expected message, in UTF-8; the test looks for it inside erro, so the
        // rest of the wording may change.
        const char* motivo;
    };
    QByteArray grande = Calendario(Vevento("g", "Grande", "20240506T090000Z", "20240506T100000Z"));
    // The calendar in front is complete and valid, so size alone is what refuses this file.
    grande.append(QByteArray(17 * 1024 * 1024, 'x'));
    // One folded line: CRLF and a space continue it. Each half is 600 KB, below the limit, and
    // only joined do they pass 1 MB, so the limit has to hold for the unfolded line.
    QByteArray linhaLonga = "BEGIN:VCALENDAR\r\nX-LONGA:" + QByteArray(600 * 1024, 'a') + "\r\n " +
                            QByteArray(600 * 1024, 'b') + "\r\nEND:VCALENDAR\r\n";
    QByteArray muitos = "BEGIN:VCALENDAR\r\n";
    // Writes exactly kMaxComponentesICal tasks; the VCALENDAR around them makes one component
    // more.
    for (int i = 0; i < kMaxComponentesICal; ++i) muitos += "BEGIN:VTODO\r\nEND:VTODO\r\n";
    muitos += "END:VCALENDAR\r\n";
    // In "good and bad" the first event is valid, yet nothing of the file may be stored: one bad
    // event refuses the whole, and the message names it by title.
    const Caso casos[] = {
        {"17 MB", grande, "16 MB"},
        {"long line", linhaLonga, "1 MB"},
        {"too many", muitos, "componentes"},
        {"cut short", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240506T090000Z\r\n",
         "incompleto"},
        {"bad value", Calendario(Vevento("m", "Mau", "ontem", "20240506T100000Z")), "erros"},
        {"no start", Calendario("BEGIN:VEVENT\r\nUID:s\r\nSUMMARY:Sem\r\nEND:VEVENT\r\n"), "DTSTART"},
        // A start that is written but names no day.
        {"30 February", Calendario(Vevento("f", "Fevereiro", "20250230T100000Z", "20250230T110000Z")),
         "data de início (DTSTART) inválida"},
        {"month 13", Calendario(Vevento("t", "Treze", "20251301", "20251302")),
         "data de início (DTSTART) inválida"},
        {"2025-99-99", Calendario(Vevento("n", "Noventa", "2025-99-99", "20250101")), "inválida"},
        {"an end that is no day", Calendario(Vevento("e", "Fim", "20250101T100000Z", "20250231T100000Z")),
         "data de fim (DTEND) inválida"},
        {"good and bad",
         Calendario(Vevento("b", "Bom", "20250101T100000Z", "20250101T110000Z") +
                    Vevento("f", "Fevereiro", "20250230T100000Z", "20250230T110000Z")),
         "\"Fevereiro\""},
        {"not a calendar", "olá\r\n", "não é um calendário"},
    };
    const QString bom = pasta.file(QStringLiteral("bom.ics"));
    // The single row that must survive each case. It has no UID, so a sync that went ahead before
    // refusing would leave one behind.
    guardar(QStringLiteral("Da Ana"), HoraLisboa(2024, 5, 8, 10), 60, {ana});
    for (const Caso& c : casos) {
        const QString caminho = ics(QStringLiteral("mau.ics"), c.texto);
        // The three functions share a signature and are called through a pointer, where default
        // arguments do not apply, so the zone is passed explicitly.
        for (auto comando :
             {ImportarDeFicheiro, SincronizarAgendaComFicheiro, SincronizarFicheiroComAgenda}) {
            const TResultadoTroca r = comando(*dm, caminho, kTzLisboa);
            EXPECT_TRUE(r.erro.contains(QString::fromUtf8(c.motivo)))
                << c.nome << ": " << r.erro.toStdString();
        }
        EXPECT_EQ(eventos(), 1) << c.nome;
        // Compared byte by byte with what was written, so a file rewritten with equivalent content
        // would fail too.
        EXPECT_EQ(ler(caminho), c.texto) << c.nome;
    }
    // Nor did the refused sync give the agenda's event a UID.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT SYNC_ID FROM USER_AGENDA")).isNull());
}

// An event without a valid start (as older imports left) is never written to a file.
TEST_F(AgendaFixture, AnEventWithoutAStartIsNotExported) {
    // inicio and fim are left unset, which makes them invalid QDateTime values.
    TEvento semInicio;
    semInicio.titulo = QStringLiteral("Sem início");
    semInicio.syncId = QStringLiteral("sem-inicio");
    TEvento bom;
    bom.titulo = QStringLiteral("Bom");
    bom.syncId = QStringLiteral("bom");
    bom.inicio = HoraUtc(2025, 1, 6, 10);
    bom.fim = HoraUtc(2025, 1, 6, 11);
    const QByteArray texto = EscreverICalendar({{semInicio, {}}, {bom, {}}}, kTzLisboa);
    // A run of zeros is looked for as the trace of an invalid date written out as digits; the UID
    // check then shows that the event is missing as a whole.
    EXPECT_FALSE(texto.contains("00000000")) << texto.toStdString();
    EXPECT_FALSE(texto.contains("sem-inicio"));
    EXPECT_TRUE(texto.contains("DTSTART:20250106T100000Z"));
    // What is written reads back.
    const TCalendarioLido lido = LerICalendar(texto, kTzLisboa);
    EXPECT_TRUE(lido.erro.isEmpty()) << lido.erro.toStdString();
    EXPECT_EQ(titulos(lido.eventos), QStringList{QStringLiteral("Bom")});
}

TEST_F(AgendaFixture, PatternsGoThroughAFileAndBack) {
    TAgendaDados dados(*dm, kTzLisboa);
    TEvento p;
    p.titulo = QStringLiteral("Semanal");
    p.tipo = TipoEvento::Padrao;
    p.inicio = HoraLisboa(2024, 3, 18, 10).toUTC();
    p.fim = HoraLisboa(2024, 3, 18, 11).toUTC();
    p.recorrenciaInfo = QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4");
    // Ana must be the sole user, since events shared with others are not exported.
    p.utilizadores = {ana};
    p.lembreteMinutos = 10;
    const int id = dados.Guardar(p);
    TEvento apagada;
    apagada.tipo = TipoEvento::Excepcao;
    apagada.parentId = id;
    apagada.recorrenciaIndex = 1;
    // The times only fill the row with the start of the series; index 1 is what removes 25 March.
    apagada.inicio = apagada.fim = p.inicio;
    dados.Guardar(apagada);
    TEvento mudada;
    mudada.tipo = TipoEvento::Ocorrencia;
    mudada.parentId = id;
    mudada.recorrenciaIndex = 2;
    mudada.titulo = QStringLiteral("Mudada");
    mudada.inicio = HoraLisboa(2024, 4, 1, 16).toUTC();
    mudada.fim = HoraLisboa(2024, 4, 1, 17).toUTC();
    dados.Guardar(mudada);

    const QString caminho = pasta.file(QStringLiteral("p.ics"));
    ASSERT_TRUE(ExportarParaFicheiro(*dm, caminho, kTzLisboa).ok());
    const TCalendarioLido lido = LerICalendar(ler(caminho), kTzLisboa);
    ASSERT_TRUE(lido.erro.isEmpty()) << lido.erro.toStdString();
    // The file comes back as one series with its exceptions inside it, not as separate events.
    ASSERT_EQ(lido.eventos.size(), 1);
    EXPECT_EQ(lido.eventos[0].evento.lembreteMinutos, 10);
    QStringList locais;
    for (const TOcorrencia& o :
         Expandir(lido.eventos, HoraUtc(2024, 3, 1, 0), HoraUtc(2024, 5, 1, 0), kTzLisboa))
        locais << o.evento.inicio.toTimeZone(kTzLisboa).toString(QStringLiteral("MM-dd HH:mm"));
    // Of the four Mondays, 25 March is gone, 1 April is at its new 16:00, and the other two keep
    // 10:00 in Lisbon across the clock change.
    EXPECT_EQ(locais, QStringList({"03-18 10:00", "04-01 16:00", "04-08 10:00"}));
}
