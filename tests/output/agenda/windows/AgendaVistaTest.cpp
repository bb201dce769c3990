/*
 * Checks the calendar half of the agenda window: its views, pages of users, mouse editing, event
 * editor, repetitions and printing. Events are stored through TAgendaDados, then the window opens
 * with its today fixed at 27 March 2024, and the tests work its buttons, the mouse or its methods.
 * Results are read in the boxes, cells and rows the view has computed, or in the USER_AGENDA
 * table. The table holds UTC while the view works in the system's zone, so expected times are
 * built locally and converted. An occurrence is addressed by its position in the list last read,
 * so the position is looked up again after a change.
 */
#include "CompanyUserFixture.h"
#include "output/agenda/engine/AgendaEventos.h"
#include "output/agenda/windows/AgendaEventoForm.h"
#include "output/agenda/windows/AgendaForm.h"
#include "output/agenda/windows/AgendaVista.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

using namespace kv::agenda;
using Vista = TAgendaForm::Vista;

namespace {

// Compared whole with the messages in texts, so it must match the window's wording exactly.
const QString kSemDireito = QStringLiteral("Opção não autorizada!");

// Rui (50) is logged in; Bruno, Carla, Dina and Eva have public agendas: five users shown,
// by name — Bruno and Carla, Dina and Eva, Rui.
struct AgendaVistaFixture : CompanyUserFixture {
    static constexpr int kBruno = 51;
    // A Wednesday: its week runs from Monday the 25th to Sunday the 31st, the dates the tests
    // below count on.
    const QDate hoje{2024, 3, 27};
    // The machine's own zone, the one the editor is also given, so the tests hold wherever they
    // run.
    const QTimeZone zona = QTimeZone::systemTimeZone();

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString(), TAgendaForm::kMenuId, kAllRights));
        // The last statement covers user 50 too. AGENDA_PUBLICA lets Rui see the others' events,
        // and the names decide who falls on which page.
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE OR INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (51, 'BRUNO', 1) "
                            "MATCHING (USER_ID);"
                            "UPDATE OR INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (52, 'CARLA', 1) "
                            "MATCHING (USER_ID);"
                            "UPDATE OR INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (53, 'DINA', 1) "
                            "MATCHING (USER_ID);"
                            "UPDATE OR INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (54, 'EVA', 1) "
                            "MATCHING (USER_ID);"
                            "UPDATE USERS SET GRUPO = (SELECT USER_ID FROM USERS WHERE NOME = 'ADMINISTRADORES'), "
                            "AGENDA_PUBLICA = 1 WHERE USER_ID BETWEEN 50 AND 54;"));
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(dm->MainDatabase(), sql); }
    // A moment of March 2024 in the system's zone; callers convert it to UTC before comparing it
    // with the table.
    QDateTime local(int d, int h, int m = 0) { return QDateTime(QDate(2024, 3, d), QTime(h, m), zona); }
    // Stores an event and returns its number. A rule makes it the pattern of a series:
    // "FREQ=WEEKLY;COUNT=4" is kept as "RRULE:FREQ=WEEKLY;COUNT=4". Without one the event stays
    // single.
    int evento(const QString& titulo, const QDateTime& inicio, int minutos, QList<int> users,
               const QString& regra = {}) {
        TAgendaDados dados(*dm, zona);
        TEvento e;
        e.titulo = titulo;
        e.inicio = inicio.toUTC();
        e.fim = inicio.addSecs(60LL * minutos).toUTC();
        e.utilizadores = users;
        if (!regra.isEmpty()) {
            e.tipo = TipoEvento::Padrao;
            e.recorrenciaInfo = QStringLiteral("RRULE:") + regra;
        }
        return dados.Guardar(e);
    }
    // The column's name goes straight into the select, so it must be a real one, such as INICIO or
    // FIM.
    QDateTime guardado(const char* coluna, int id) {
        QDateTime t = valor(QStringLiteral("SELECT %1 FROM USER_AGENDA WHERE EVENT_ID = %2")
                                .arg(QLatin1String(coluna))
                                .arg(id))
                          .toDateTime();
        // The column carries no zone, so the value has to be labelled as UTC. setTimeSpec keeps
        // the clock reading and changes only its meaning; toUTC would shift the hours.
        t.setTimeSpec(Qt::UTC);
        return t;
    }
    // The size is fixed and the ribbon open because the height left to the calendar decides how
    // many events fit in a cell and where the mouse must press.
    std::unique_ptr<TAgendaForm> janela() {
        auto f = std::make_unique<TAgendaForm>(*dm);
        f->hoje = [this] { return hoje; };
        f->resize(1366, 768);
        f->ribbon()->setMinimized(false);
        return f;
    }
    // The occurrences' titles in the view's boxes, once per box.
    static QStringList caixas(TAgendaForm& f) {
        QStringList out;
        // A box points to its occurrence by index, so an event shared by two users shown side by
        // side gives its title twice.
        for (const TCaixa& c : f.Calendario->grelha().caixas)
            out << f.Calendario->dados().ocorrencias[c.ocorrencia].evento.titulo;
        return out;
    }
    // The position of the n-th occurrence with this title, counted from 0. n goes down only at a
    // matching title: with n = 1 the first match lowers it to 0 and the second is returned. The
    // result is -1 when there is none, a value EditarEvento takes as a new event.
    static int indice(TAgendaForm& f, const QString& titulo, int n = 0) {
        const auto& oc = f.Calendario->dados().ocorrencias;
        for (int i = 0; i < oc.size(); ++i)
            if (oc[i].evento.titulo == titulo && n-- == 0) return i;
        return -1;
    }
    QString ecra(const QString& nome) {
        return qEnvironmentVariable("KV_SCREENSHOT_DIR", QDir::tempPath()) + QLatin1Char('/') + nome;
    }
};

} // namespace

TEST_F(AgendaVistaFixture, TheViewsSwitchAndTheNavigatorFollows) {
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    EXPECT_EQ(f->AnchorDate, hoje);
    EXPECT_EQ(f->vista(), Vista::Dia);
    f->VistaBtns[1]->trigger(); // "Semana de Trabalho"
    // The range is half open: Monday the 25th is in it, and Saturday the 30th is the first day
    // left out.
    EXPECT_EQ(f->DiasDaVista().de, QDate(2024, 3, 25));
    EXPECT_EQ(f->DiasDaVista().ate, QDate(2024, 3, 30));
    EXPECT_EQ(f->Calendario->grelha().colunas.size(), 10); // 2 users × 5 days
    // The navigator gives a background to the days the view shows: Friday the 29th has it,
    // Saturday does not.
    EXPECT_TRUE(f->Navegador->dateTextFormat(QDate(2024, 3, 29)).background().style() != Qt::NoBrush);
    EXPECT_TRUE(f->Navegador->dateTextFormat(QDate(2024, 3, 30)).background().style() == Qt::NoBrush);
    // Out of the week view, the first selected day anchors the next view.
    f->Navegador->setSelectedDate(QDate(2024, 4, 10));
    f->VistaBtns[3]->trigger(); // "Mês"
    EXPECT_EQ(f->AnchorDate, QDate(2024, 4, 10));
    EXPECT_EQ(f->DiasDaVista().de, QDate(2024, 4, 1));
    // 1 April 2024 is a Monday, so the grid begins on the month's first day with none of March
    // before it.
    EXPECT_EQ(f->Calendario->mes().first().dia, QDate(2024, 4, 1));
    // From the week view it does not.
    f->VistaBtns[2]->trigger();
    // The selection moves to June, yet the year view opened next keeps the anchor of 10 April.
    f->Navegador->setSelectedDate(QDate(2024, 6, 3));
    f->VistaBtns[4]->trigger(); // "Ano"
    EXPECT_EQ(f->AnchorDate, QDate(2024, 4, 10));
    // "Ir para data..." 8 December: the holiday marked in the view and the navigator.
    f->pedirData = [] { return QDate(2024, 12, 8); };
    f->VistaBtns[0]->trigger();
    f->IrParaBtn->trigger();
    EXPECT_EQ(f->AnchorDate, QDate(2024, 12, 8));
    EXPECT_EQ(f->Calendario->dados().feriados.value(QDate(2024, 12, 8)), QStringLiteral("Imaculada Conceição"));
    EXPECT_EQ(f->Navegador->dateTextFormat(QDate(2024, 12, 8)).foreground().color(), QColor(0xC0, 0x20, 0x20));
    // The second calendar shows the month after the first, across the end of the year: after
    // December comes 1, January.
    EXPECT_EQ(f->Navegador2->monthShown(), 1);
    f->HojeBtn->trigger();
    // "Today" is the window's own `hoje`, not the machine's date.
    EXPECT_EQ(f->AnchorDate, hoje);
    EXPECT_EQ(f->Navegador->selectedDate(), hoje);
}

TEST_F(AgendaVistaFixture, UsersComeTwoAPageAndOtherGroupingsShowEachEventOnce) {
    evento(QStringLiteral("Bruno e Carla"), local(27, 10), 60, {kBruno, 52});
    evento(QStringLiteral("Da Eva"), local(27, 11), 60, {54});
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    // Five users at two a page make three pages, the last with Rui alone.
    EXPECT_EQ(f->PaginasUtilizadores(), 3);
    EXPECT_FALSE(f->NavegadorUtilizadores->isHidden());
    EXPECT_EQ(f->Calendario->dados().utilizadores, QVector<int>({kBruno, 52}));
    // The event of both users has a box in each one's column.
    EXPECT_EQ(caixas(*f), QStringList({"Bruno e Carla", "Bruno e Carla"}));
    f->MostrarPagina(1);
    EXPECT_EQ(f->Calendario->dados().utilizadores, QVector<int>({53, 54}));
    EXPECT_EQ(caixas(*f), QStringList({"Da Eva"}));
    f->MostrarPagina(2);
    EXPECT_EQ(f->Calendario->dados().utilizadores, QVector<int>({kUserId}));
    EXPECT_TRUE(caixas(*f).isEmpty());
    // The page in front is still Rui's, which is empty. Groupings 1 and 2 do not go by user, so
    // the page no longer counts, its navigator hides and the shared event has a single box. The
    // titles are sorted because only their number matters here.
    for (int g : {1, 2}) {
        f->GrupoBtns[g]->trigger();
        EXPECT_EQ(f->agrupamento(), Agrupamento(g));
        EXPECT_TRUE(f->NavegadorUtilizadores->isHidden());
        QStringList c = caixas(*f);
        c.sort();
        EXPECT_EQ(c, QStringList({"Bruno e Carla", "Da Eva"}));
    }
    f->VistaBtns[5]->trigger(); // "Planeamento": the users in rows
    // The planning lists all five users at once, without pages, in the order of their names.
    ASSERT_EQ(f->Calendario->planeamento().size(), 5);
    EXPECT_EQ(f->Calendario->planeamento()[0].userId, kBruno);
    EXPECT_EQ(f->Calendario->planeamento()[4].userId, kUserId);
    // Row 3 is Eva and day 2 is counted from Monday the 25th, which gives the 27th.
    EXPECT_EQ(f->Calendario->planeamento()[3].dias[2].size(), 1); // Eva's Wednesday
}

TEST_F(AgendaVistaFixture, DraggingAndResizingStoreTheTimesInUtc) {
    const int id = evento(QStringLiteral("Vistoria"), local(27, 10), 60, {kUserId});
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    f->MostrarPagina(2); // Rui's
    // The mouse positions below are taken from the boxes' real geometry, which needs the window
    // shown and laid out.
    f->show();
    QApplication::processEvents();
    TAgendaVista* v = f->Calendario;
    ASSERT_EQ(v->grelha().caixas.size(), 1);
    QRect r = v->RectDaCaixa(v->grelha().caixas[0]);
    const QPoint de = r.center();
    QTest::mousePress(v, Qt::LeftButton, {}, de);
    // Pressed in the middle, the box moves whole. Two steps down make half an hour, a quarter
    // each: 10:00 to 11:00 becomes 10:30 to 11:30, with the length kept.
    QTest::mouseRelease(v, Qt::LeftButton, {}, de + QPoint(0, 2 * TAgendaVista::kAlturaPasso));
    EXPECT_EQ(guardado("INICIO", id), local(27, 10, 30).toUTC());
    EXPECT_EQ(guardado("FIM", id), local(27, 11, 30).toUTC());
    // The lower edge dragged to 12:15.
    ASSERT_EQ(v->grelha().caixas.size(), 1);
    // The box has moved since the first drag, so its rectangle is taken again.
    r = v->RectDaCaixa(v->grelha().caixas[0]);
    QTest::mousePress(v, Qt::LeftButton, {}, QPoint(r.center().x(), r.bottom() - 2));
    // Pressed just above its lower edge, the box changes length and keeps its start. The release
    // falls on the step that begins at 12:00 (minute 720), and the end goes to the close of that
    // step, 12:15.
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(r.center().x(), v->PontoDe(0, 12 * 60).y()));
    EXPECT_EQ(guardado("INICIO", id), local(27, 10, 30).toUTC());
    EXPECT_EQ(guardado("FIM", id), local(27, 12, 15).toUTC());
    // Bruno's event stays his when dragged into Rui's column, and needs "Altera".
    const int deBruno = evento(QStringLiteral("Do Bruno"), local(27, 15), 60, {kBruno});
    // The event is made Bruno's own in the table; evento sets only the users it is shown for. The
    // window has to read the events again to know of either.
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USER_AGENDA SET USER_ID = 51 WHERE EVENT_ID = %1").arg(deBruno));
    f->LerEventos();
    const int o = indice(*f, QStringLiteral("Do Bruno"));
    // The last two arguments are the user whose column the event leaves and the one it enters. The
    // times change, but RESOURCES stays at 51.
    f->MoverEvento(o, local(27, 16).toUTC(), local(27, 17).toUTC(), kBruno, kUserId);
    EXPECT_EQ(valor(QStringLiteral("SELECT RESOURCES FROM USER_AGENDA WHERE EVENT_ID = %1").arg(deBruno)).toString(),
              QStringLiteral("51"));
    EXPECT_EQ(guardado("INICIO", deBruno), local(27, 16).toUTC());
    // Everything but the right to change: the move is refused and the stored start stays at 16:00.
    grant(QStringLiteral("ACEDE = 1, CRIA = 1"));
    texts.clear();
    f->MoverEvento(indice(*f, QStringLiteral("Do Bruno")), local(27, 18).toUTC(), local(27, 19).toUTC(), kBruno,
                   kBruno);
    EXPECT_EQ(texts, QStringList({kSemDireito}));
    EXPECT_EQ(guardado("INICIO", deBruno), local(27, 16).toUTC());
}

TEST_F(AgendaVistaFixture, ADoubleClickOnAFreeSlotCreatesAnEventOfTheCurrentUser) {
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    f->show();
    QApplication::processEvents();
    // In the dialog the users are cleared and a title given.
    f->editarEvento = [](TEvento& e, const QVector<TRecurso>& recursos) {
        TAgendaEventoForm dlg;
        dlg.Mostrar(e, recursos, QTimeZone::systemTimeZone());
        dlg.edTitulo->setText(QStringLiteral("Nova reunião"));
        for (int i = 0; i < dlg.lsUtilizadores->count(); ++i)
            dlg.lsUtilizadores->item(i)->setCheckState(Qt::Unchecked);
        return dlg.Ler(e).isEmpty();
    };
    // Carla's column, 14:00.
    QTest::mouseDClick(f->Calendario, Qt::LeftButton, {}, f->Calendario->PontoDe(1, 14 * 60));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(), 1);
    const int id = valor(QStringLiteral("SELECT EVENT_ID FROM USER_AGENDA")).toInt();
    EXPECT_EQ(guardado("INICIO", id), local(27, 14).toUTC());
    EXPECT_EQ(guardado("FIM", id), local(27, 14, 30).toUTC());
    // All users were unticked in the dialog, so the event falls to the logged-in user, 50, and not
    // to Carla, whose column was clicked.
    EXPECT_EQ(valor(QStringLiteral("SELECT RESOURCES FROM USER_AGENDA")).toString(), QStringLiteral("50"));
    EXPECT_EQ(valor(QStringLiteral("SELECT TITULO FROM USER_AGENDA")).toString(), QStringLiteral("Nova reunião"));
    // Without "Cria" nothing is created.
    grant(QStringLiteral("ACEDE = 1, ALTERA = 1"));
    texts.clear();
    // -1 stands for no occurrence, that is, a new event at the given time.
    f->EditarEvento(-1, local(27, 16).toUTC(), kUserId);
    EXPECT_EQ(texts, QStringList({kSemDireito}));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(), 1);
}

TEST_F(AgendaVistaFixture, TheEditorWritesAWeeklyRepetitionAndDropsItOnCancel) {
    const int id = evento(QStringLiteral("Obra"), local(25, 9), 60, {kUserId});
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    // The event is on Monday the 25th and the window opens on the day of the 27th. Without the
    // week view indice would not find it.
    f->VistaBtns[2]->trigger();
    f->editarEvento = [](TEvento& e, const QVector<TRecurso>& recursos) {
        TAgendaEventoForm dlg;
        dlg.Mostrar(e, recursos, QTimeZone::systemTimeZone());
        dlg.cbRepeticao->setCurrentIndex(TRepeticao::Semanal);
        // The number of repetitions is used because this option is chosen; it becomes COUNT=3.
        dlg.rbVezes->setChecked(true);
        dlg.edVezes->setValue(3);
        return dlg.Ler(e).isEmpty();
    };
    f->EditarEvento(indice(*f, QStringLiteral("Obra")));
    // BYDAY=MO was not entered in the dialog: it follows from the start, a Monday.
    EXPECT_EQ(valor(QStringLiteral("SELECT RECURRENCIA_INFO FROM USER_AGENDA WHERE EVENT_ID = %1").arg(id)).toString(),
              QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"));
    EXPECT_EQ(valor(QStringLiteral("SELECT TIPO FROM USER_AGENDA WHERE EVENT_ID = %1").arg(id)).toInt(), 1);
    // The title is changed but the editor is left with false, so the change must stay in the copy
    // and never reach the table.
    f->editarEvento = [](TEvento& e, const QVector<TRecurso>&) {
        e.titulo = QStringLiteral("Mudado");
        return false;
    };
    f->EditarEvento(indice(*f, QStringLiteral("Obra")));
    EXPECT_EQ(valor(QStringLiteral("SELECT TITULO FROM USER_AGENDA WHERE EVENT_ID = %1").arg(id)).toString(),
              QStringLiteral("Obra"));
    // An end before the start is refused by name.
    TAgendaEventoForm dlg;
    TEvento e;
    e.inicio = local(25, 9).toUTC();
    e.fim = local(25, 10).toUTC();
    dlg.Mostrar(e, {}, zona);
    // 08:00 comes before the start at 09:00. Ler then returns the message that names both fields
    // and leaves the event as it was, with its end still at 10:00.
    dlg.edFim->setDateTime(QDateTime(QDate(2024, 3, 25), QTime(8, 0)));
    EXPECT_EQ(dlg.Ler(e), QStringLiteral("O campo \"Fim\" não pode ser anterior ao \"Início\"."));
    EXPECT_EQ(e.fim, local(25, 10).toUTC());
}

// Monthly: on the start's day (which the editor says the shorter months skip), on the
// month's last day, or on the n-th weekday, each read back as it was chosen.
TEST_F(AgendaVistaFixture, TheEditorOffersTheMonthsLastDayAndTheNthWeekday) {
    TAgendaEventoForm dlg;
    TEvento e;
    // The 31st is missing from the shorter months, and this one is a Wednesday, the fifth of
    // January 2024 after the 3rd, 10th, 17th and 24th. One start thus serves all three kinds of
    // monthly rule.
    e.inicio = QDateTime(QDate(2024, 1, 31), QTime(9, 0), zona).toUTC();
    e.fim = e.inicio.addSecs(3600);
    dlg.Mostrar(e, {}, zona);
    dlg.cbRepeticao->setCurrentIndex(TRepeticao::Mensal);
    EXPECT_TRUE(dlg.rbDiaDoMes->isChecked());
    EXPECT_EQ(dlg.rbDiaDoMes->text(), QStringLiteral("dia 31"));
    EXPECT_EQ(dlg.rbUltimoDia->text(), QStringLiteral("último dia do mês"));
    // The dialog has not been shown, so isVisible would be false for all its fields; isVisibleTo
    // tells whether the label would appear with it.
    EXPECT_TRUE(dlg.lblAvisoMes->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.lblAvisoMes->text().contains(QStringLiteral("dia 31 ficam sem ocorrência")));
    // The start's place in the month is proposed: the fifth Wednesday is the "last".
    EXPECT_EQ(dlg.cbDiaDaSemana->currentText(), QStringLiteral("quarta-feira"));
    // Ler writes into a copy, and the same one takes each rule in turn, so every reading must
    // replace the rule before it.
    TEvento lido = e;
    ASSERT_TRUE(dlg.Ler(lido).isEmpty());
    // No day in the rule: a plain monthly repetition takes it from the start, the 31st.
    EXPECT_EQ(LerRegra(lido.recorrenciaInfo).rrule, QStringLiteral("FREQ=MONTHLY"));

    dlg.rbUltimoDia->setChecked(true);
    // Every month has a last day, so nothing is skipped and the warning goes. In the rule, -1
    // counts from the month's end.
    EXPECT_FALSE(dlg.lblAvisoMes->isVisibleTo(&dlg));
    ASSERT_TRUE(dlg.Ler(lido).isEmpty());
    EXPECT_EQ(LerRegra(lido.recorrenciaInfo).rrule, QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1"));

    // Index 1 is the second place in the first list and Tuesday in the other, which gives 2TU.
    dlg.cbOrdinal->setCurrentIndex(1);
    dlg.cbDiaDaSemana->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. It is
    // emitted by hand so that the dialog switches to the weekday option.
    emit dlg.cbDiaDaSemana->activated(1);
    EXPECT_TRUE(dlg.rbDiaDaSemana->isChecked());
    ASSERT_TRUE(dlg.Ler(lido).isEmpty());
    EXPECT_EQ(LerRegra(lido.recorrenciaInfo).rrule, QStringLiteral("FREQ=MONTHLY;BYDAY=2TU"));
    // Shown again, the repetition reads as it was written.
    TAgendaEventoForm outro;
    // A new dialog holds nothing of the earlier choices, so what it shows comes from the rule
    // alone.
    outro.Mostrar(lido, {}, zona);
    EXPECT_TRUE(outro.rbDiaDaSemana->isChecked());
    EXPECT_EQ(outro.cbOrdinal->currentIndex(), 1);
    EXPECT_EQ(outro.cbDiaDaSemana->currentText(), QStringLiteral("terça-feira"));
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        dlg.rbDiaDoMes->setChecked(true);
        dlg.show();
        QApplication::processEvents();
        EXPECT_TRUE(dlg.grab().save(out + QStringLiteral("/agenda-evento-mensal.png")));
    }
}

TEST_F(AgendaVistaFixture, InAWeeklySeriesOneOccurrenceMovesOrGoesAndTheOthersStay) {
    // Starts on Monday 11 March and repeats on the 18th, the 25th and 1 April.
    const int id = evento(QStringLiteral("Reunião"), local(11, 10), 60, {kUserId}, QStringLiteral("FREQ=WEEKLY;COUNT=4"));
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    f->VistaBtns[3]->trigger(); // the month's grid: the four Mondays, 1 April the last
    ASSERT_EQ(f->Calendario->dados().ocorrencias.size(), 4);
    const int segunda = indice(*f, QStringLiteral("Reunião"), 1); // 18 March
    // The moved occurrence becomes a row of its own, with TIPO 2 and PARENT_ID pointing to the
    // series, whose pattern stays as it was. The view is not grouped by user here, so both users
    // are 0.
    f->MoverEvento(segunda, local(18, 14).toUTC(), local(18, 15).toUTC(), 0, 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA WHERE PARENT_ID = %1 AND TIPO = 2").arg(id)).toInt(), 1);
    // Deleting the third: "Sim" to the question, "Sim" to only this one.
    f->ApagarEvento(indice(*f, QStringLiteral("Reunião"), 2));
    EXPECT_EQ(texts.first(), QStringLiteral("Quer mesmo eliminar este registo?"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA WHERE PARENT_ID = %1 AND TIPO = 3").arg(id)).toInt(), 1);
    QStringList inicios;
    // Read in local time: the last one must begin at 10:00 even where summer time starts on 31
    // March, between the third and the fourth date.
    for (const TOcorrencia& o : f->Calendario->dados().ocorrencias)
        inicios << o.evento.inicio.toTimeZone(zona).toString(QStringLiteral("dd HH:mm"));
    EXPECT_EQ(inicios, QStringList({"11 10:00", "18 14:00", "01 10:00"}));
    // "Não" to only this one: the whole series goes.
    {
        // Takes over the messages until the block ends. The fixture gives one answer to every
        // question, but here the two must differ: "Sim" to deleting, "Não" to the ConfirmCancel
        // question about only this occurrence.
        kv::ScopedMessageSink sink([](kv::MessageKind k, const QString&, const QString&) {
            return k == kv::MessageKind::ConfirmCancel ? int(kv::AnswerNo) : int(kv::AnswerYes);
        });
        f->ApagarEvento(0);
    }
    // The rows of the moved and of the deleted occurrence go with the pattern.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(), 0);
}

TEST_F(AgendaVistaFixture, AFullMonthCellShowsWhatFitsAndTheRestAsACount) {
    // One event each half hour from 08:00 to 13:30: for i = 5 the hour is 8 + 2 and the minute 30,
    // so 10:30.
    for (int i = 0; i < 12; ++i)
        evento(QStringLiteral("Evento %1").arg(i), local(27, 8 + i / 2, (i % 2) * 30), 20, {kUserId});
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    f->show();
    f->VistaBtns[3]->trigger();
    QApplication::processEvents();
    const auto& mes = f->Calendario->mes();
    // The cell is sought by its date, because the grid of March 2024 begins with days of February.
    const auto it = std::find_if(mes.begin(), mes.end(), [](const TCelulaMes& c) { return c.dia == QDate(2024, 3, 27); });
    ASSERT_NE(it, mes.end());
    EXPECT_EQ(it->ocorrencias.size(), 12);
    EXPECT_GT(it->visiveis, 0);
    EXPECT_LT(it->visiveis, 12);
    EXPECT_EQ(it->mais(), 12 - it->visiveis);
    // One line of the cell is given up to the count of the events left out, so one event fewer
    // than the lines is drawn.
    EXPECT_EQ(it->visiveis, f->Calendario->LinhasPorCelula() - 1);
}

TEST_F(AgendaVistaFixture, ThePreviewNeedsImprimeAndPrintsAPageAPageOfUsers) {
    evento(QStringLiteral("Rui e Bruno"), local(27, 10), 60, {kUserId, kBruno});
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    // A page other than the first, to see below that printing leaves it in place.
    f->MostrarPagina(1);
    QStringList titulos;
    f->previsualizarAgenda = [&](const QString& t) { titulos << t; };
    grant(QStringLiteral("ACEDE = 1"));
    texts.clear();
    f->PreviewBtn->trigger();
    EXPECT_EQ(texts, QStringList({kSemDireito}));
    EXPECT_TRUE(titulos.isEmpty());
    grant(QStringLiteral("ACEDE = 1, IMPRIME = 1"));
    f->PreviewBtn->trigger();
    EXPECT_EQ(titulos, QStringList({"Agenda"}));
    kvtest::TempDir pasta;
    QPrinter impressora(QPrinter::ScreenResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pasta.file(QStringLiteral("agenda.pdf")));
    // Five users at two a page print three pages, whichever page is on the screen.
    EXPECT_EQ(f->ImprimirAgenda(impressora), 3);
    // The page shown stays.
    EXPECT_EQ(f->pagina(), 1);
    // An arbitrary floor that tells a drawn document from an empty file.
    EXPECT_GT(QFileInfo(pasta.file(QStringLiteral("agenda.pdf"))).size(), 1000);
}

// The checks cover only that the images are saved; how the views look is for a person to judge.
// The events give them something to show: one shared by three users, two of Bruno's that overlap
// on the 26th and one that fills a whole day.
TEST_F(AgendaVistaFixture, ScreenshotsOfTheWeekByUserAndOfTheMonth) {
    evento(QStringLiteral("Reunião de obra"), local(25, 10), 90, {kUserId, kBruno, 52});
    evento(QStringLiteral("Visita ao estaleiro"), local(26, 14), 120, {kBruno});
    evento(QStringLiteral("Medições"), local(26, 14, 30), 60, {kBruno});
    evento(QStringLiteral("Fornecedor"), local(28, 9), 45, {52});
    evento(QStringLiteral("Formação"), local(27, 0), 24 * 60, {kBruno, 52});
    exec(dm->MainDatabase(), QStringLiteral("UPDATE USER_AGENDA SET OPCOES = 1 WHERE TITULO = 'Formação';"
                                            "UPDATE USER_AGENDA SET COR = 1 WHERE TITULO = 'Fornecedor';"
                                            "UPDATE USERS SET TITLECOLOR = 3381759 WHERE USER_ID = 51"));
    // Mondays from 4 March to 8 April, so the week, the month and the planning each contain an
    // occurrence.
    evento(QStringLiteral("Reunião semanal"), local(4, 9), 60, {kBruno}, QStringLiteral("FREQ=WEEKLY;COUNT=6"));
    auto f = janela();
    ASSERT_TRUE(f->Execute());
    f->VistaBtns[2]->trigger();
    // The new view has to be laid out and painted before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(ecra(QStringLiteral("agenda-semana.png"))));
    f->VistaBtns[3]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(ecra(QStringLiteral("agenda-mes.png"))));
    f->VistaBtns[5]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(ecra(QStringLiteral("agenda-planeamento.png"))));
}
