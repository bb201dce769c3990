/*
 * Drives the agenda window's task list, task editor, exports and iCalendar commands, and reads
 * each outcome in the task data set, in the database or in the file written. A test typically
 * inserts its rows first, builds the window with janela and then calls OpenFiles, which reads
 * them. Questions, file choices and previews are answered by hooks on the window or by the
 * fixture's answer and texts, so nothing waits for a person. Rights are changed with grant while
 * the window is open, and its next command has to obey the new ones.
 */
#include "output/agenda/windows/AgendaForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/agenda/engine/AgendaEventos.h"
#include "output/agenda/windows/AgendaVista.h"
#include "output/agenda/windows/TarefasEventForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

using kv::agenda::VistaTarefas;

namespace {

// The refusal shown when a right is missing. The tests compare it whole with the messages gathered
// in texts, so the wording must match the window's exactly.
const QString kRecusa = QStringLiteral("Opção não autorizada!");

// Rui (50) is "A", Bruno (51) "B"; both are users of the administrators' group.
struct AgendaFormFixture : CompanyUserFixture {
    // The same number is written out in SetUp's script; change both together.
    static constexpr int kBruno = 51;
    kvtest::TempDir pasta;

    void SetUp() override {
        // Leaves SetUp when the company does not open, so that the script below never runs without
        // one.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString(), TAgendaForm::kMenuId, kAllRights));
        // The administrators' group is found by name, so the script does not depend on its number.
        // MATCHING makes Bruno's row new or overwritten, whichever applies.
        geral(QStringLiteral(
            "UPDATE OR INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) "
            "VALUES (51, 'BRUNO', 1) MATCHING (USER_ID);"
            "UPDATE USERS SET GRUPO = (SELECT USER_ID FROM USERS WHERE NOME = 'ADMINISTRADORES') "
            "WHERE USER_ID IN (50, 51);"));
    }
    void geral(const QString& script) { exec(dm->MainDatabase(), script); }
    // Asks the database instead of the window's data set, so a check sees what was stored and not
    // what a grid still holds.
    QVariant valor(const QString& sql) { return kvtest::scalar(dm->MainDatabase(), sql); }
    // A task: its subject, creator, private mark, assignee (0: nobody), days to its due date
    // from `hoje`, done mark and priority.
    void tarefa(const QString& assunto, int dono, int privado, int atribuida, int dias = 5, int concluida = 0,
                int prioridade = 1) {
        // The markers are filled from the lowest number up, so the arg calls must keep the order
        // of the columns. The subject goes between the quotes as it is: it must hold no
        // apostrophe, and no % followed by a digit, which a later arg would replace. With dias =
        // -1 the due date is 2024-05-14, the day before `hoje`.
        geral(QStringLiteral(
                  "INSERT INTO USER_TAREFAS (USER_ID, ASSUNTO, PRIVADO, ATRIBUIDO_A, DATA_CONCLUSAO, "
                  "CONCLUIDO, PRIORIDADE) VALUES (%1, '%2', %3, %4, '%5', %6, %7);")
                  .arg(dono)
                  .arg(assunto)
                  .arg(privado)
                  .arg(atribuida ? QString::number(atribuida) : QStringLiteral("NULL"))
                  .arg(hoje.addDays(dias).toString(Qt::ISODate))
                  .arg(concluida)
                  .arg(prioridade));
    }
    // The subjects of the rows the list now holds, sorted so that the grid's own order does not
    // matter. The sort goes by character code, and expected lists must follow it: "Privada" comes
    // before "Pública" because "r" is lower than "ú".
    QStringList assuntos(TAgendaForm& f) {
        QStringList out;
        // The data set loads its rows in blocks; without fetching to the end the count below would
        // cover only those already loaded.
        kv::FibDataSet& ds = *f.ibtTarefas;
        while (ds.canFetchMore()) ds.fetchMore(1000);
        const int c = ds.fieldIndex(QStringLiteral("ASSUNTO"));
        for (int r = 0; r < ds.displayRowCount(); ++r) out << ds.rowValue(r, c).toString();
        out.sort();
        return out;
    }
    // Puts the data set on the task with this subject, which is the one the window's commands then
    // act on. False when the list has no such task.
    bool localizar(TAgendaForm& f, const QString& assunto) {
        return f.ibtTarefas->locate(QStringLiteral("ASSUNTO"), assunto);
    }
    // Replaces the window's clock before OpenFiles, so that "overdue" is judged from the fixed
    // date. The lambda holds the fixture's pointer, so the window must not outlive the test.
    std::unique_ptr<TAgendaForm> janela() {
        auto f = std::make_unique<TAgendaForm>(*dm);
        f->hoje = [this] { return hoje; };
        return f;
    }
    // Due dates count from this day, which keeps the views' results the same whenever the tests
    // run.
    const QDate hoje{2024, 5, 15};
};

} // namespace

// A private task is seen by its creator and by its assignee: of Bruno's two, user 50 sees only the
// one assigned to him. The "Ana" of the subjects is that user 50, whose name in the database is
// RUI.
TEST_F(AgendaFormFixture, TheListShowsPublicTasksAndThePrivateOnesOfTheUser) {
    tarefa(QStringLiteral("Pública da Ana"), kUserId, 0, 0);
    tarefa(QStringLiteral("Privada do Bruno"), kBruno, 1, 0);
    tarefa(QStringLiteral("Privada do Bruno para a Ana"), kBruno, 1, kUserId);
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    EXPECT_EQ(assuntos(*f), QStringList({"Privada do Bruno para a Ana", "Pública da Ana"}));
    // The assignee's name comes with the row.
    ASSERT_TRUE(localizar(*f, QStringLiteral("Privada do Bruno para a Ana")));
    EXPECT_EQ(f->ibtTarefas->value(QStringLiteral("NOME_ATRIBUIDO_A")).toString(), QStringLiteral("RUI"));
    // ChangeUser makes the open window take over the user just logged in and read the list for
    // him. Bruno sees all three: the public task and the two private ones he created.
    logIn(kBruno, QStringLiteral("BRUNO"), true);
    f->ChangeUser();
    EXPECT_EQ(f->fUserID, kBruno);
    EXPECT_EQ(assuntos(*f).size(), 3);
}

// Each task fails some view for one reason. "Para hoje" is due on the 15th itself, so it is not
// yet overdue; "Feita" was due on the 14th but is done, so it is not overdue either; "Atrasada" is
// the only one with priority 2.
TEST_F(AgendaFormFixture, TheViewsFilterOnTheServer) {
    tarefa(QStringLiteral("Atrasada"), kUserId, 0, kUserId, -1, 0, 2);
    tarefa(QStringLiteral("Para hoje"), kUserId, 0, kBruno, 0);
    tarefa(QStringLiteral("Feita"), kUserId, 0, 0, -1, 1);
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    struct Caso {
        VistaTarefas vista;
        QStringList esperadas;
    };
    // Expected subjects stand in the sorted order that assuntos returns.
    const Caso casos[] = {
        {VistaTarefas::Atrasadas, {"Atrasada"}},
        {VistaTarefas::AtribuidasAMim, {"Atrasada"}},
        {VistaTarefas::AtribuidasAAlguem, {"Atrasada", "Para hoje"}},
        {VistaTarefas::NaoAtribuidas, {"Feita"}},
        {VistaTarefas::Prioritarias, {"Atrasada"}},
        {VistaTarefas::Concluidas, {"Feita"}},
        {VistaTarefas::Todas, {"Atrasada", "Feita", "Para hoje"}},
    };
    // The views are applied one after another to the same window, so a condition left over from an
    // earlier one would make rows go missing. "Todas" at the end must bring all three back.
    for (const Caso& c : casos) {
        f->AplicarVista(c.vista);
        EXPECT_EQ(assuntos(*f), c.esperadas) << kv::agenda::LegendaVista(c.vista).toStdString();
    }
    // The filter row becomes a condition of the select.
    f->TarefasGrid->setFilterText(QStringLiteral("ASSUNTO"), QStringLiteral("Feita"));
    // The loop ended on "Todas", so the filter row alone reduces three tasks to one.
    EXPECT_EQ(assuntos(*f), QStringList({"Feita"}));
    EXPECT_TRUE(f->ibtTarefas->effectiveSelectSql().contains(QStringLiteral("ASSUNTO"), Qt::CaseInsensitive));
}

TEST_F(AgendaFormFixture, AcceptingAndCompletingNeedAlteraAndActOnTheFocusedTask) {
    tarefa(QStringLiteral("Do Bruno"), kBruno, 0, kBruno);
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    ASSERT_TRUE(localizar(*f, QStringLiteral("Do Bruno")));
    // With access alone both commands are refused, each with its own message, hence the count of
    // 2, and the two columns checked keep their values.
    grant(QStringLiteral("ACEDE = 1"));
    f->AceitarTarefaClick();
    f->MarcarConcluidaClick();
    EXPECT_EQ(texts.count(kRecusa), 2) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT ATRIBUIDO_A FROM USER_TAREFAS")).toInt(), kBruno);
    EXPECT_EQ(valor(QStringLiteral("SELECT CONCLUIDO FROM USER_TAREFAS")).toInt(), 0);

    grant(QStringLiteral("ACEDE = 1, ALTERA = 1"));
    // The assignment is stamped by the real clock, not by `hoje`. One second of slack is taken off
    // because the comparison below goes by whole seconds.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    f->AceitarTarefaClick();
    EXPECT_EQ(valor(QStringLiteral("SELECT ATRIBUIDO_A FROM USER_TAREFAS")).toInt(), kUserId);
    // ISO dates written as text sort in the order of time, so comparing the strings compares the
    // moments.
    EXPECT_GE(
        valor(QStringLiteral("SELECT ATRIBUIDO_EM FROM USER_TAREFAS")).toDateTime().toString(Qt::ISODate),
        antes.toString(Qt::ISODate));
    f->MarcarConcluidaClick();
    EXPECT_EQ(valor(QStringLiteral("SELECT CONCLUIDO FROM USER_TAREFAS")).toInt(), 1);
    // Struck out in both grids.
    for (kv::ui::TDBGrid* g : {f->TarefasGrid, f->PainelTarefas}) {
        // Row 0 is the task, as the table holds no other. The strike-out is read from the font
        // that the model hands to the view.
        const QFont fonte = g->view()->model()->index(0, 0).data(Qt::FontRole).value<QFont>();
        EXPECT_TRUE(fonte.strikeOut()) << g->objectName().toStdString();
    }
}

// The right is checked before the question is put: without ELIMINA the refusal is the only text,
// and no confirmation comes with it.
TEST_F(AgendaFormFixture, DeletingAsksAndNeedsElimina) {
    tarefa(QStringLiteral("Apagar"), kUserId, 0, 0);
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    grant(QStringLiteral("ACEDE = 1"));
    f->Apagar();
    EXPECT_EQ(texts, QStringList({kRecusa}));
    grant(QStringLiteral("ACEDE = 1, ELIMINA = 1"));
    // texts keeps gathering from one command to the next; it is emptied so that the whole list can
    // be compared with the question alone.
    texts.clear();
    // The reply given to the next question. "No" must leave the row in place, "Yes" further down
    // removes it.
    answer = kv::AnswerNo;
    f->Apagar();
    EXPECT_EQ(texts, QStringList({QStringLiteral("Quer mesmo eliminar esta tarefa?")}));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_TAREFAS")).toInt(), 1);
    answer = kv::AnswerYes;
    f->Apagar();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_TAREFAS")).toInt(), 0);
}

TEST_F(AgendaFormFixture, TheEditorSavesOnOkAndDropsEverythingOnCancel) {
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    // One editor serves all the runs below, so a value left over from an earlier task would show
    // up in a later one. ExecNew and ExecEdit return only when the dialog closes; that is why the
    // handler that fills and closes it is set up before each call.
    TTarefasEventForm* ed = CreateTarefasEventForm(*dm, f.get());
    // "Cancelar" on a new task writes nothing.
    kvtest::onModal<TTarefasEventForm>([](TTarefasEventForm* e) {
        QTest::keyClicks(e->edAssunto, QStringLiteral("Nada"));
        e->CancelarBtn->click();
    });
    EXPECT_FALSE(ed->ExecNew(*f->ibtTarefas));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_TAREFAS")).toInt(), 0);
    // "OK": the current user's task of today, the percentage within 0…100.
    kvtest::onModal<TTarefasEventForm>([](TTarefasEventForm* e) {
        QTest::keyClicks(e->edAssunto, QStringLiteral("Nova"));
        // 150 lies above the range and must reach the table as 100.
        e->edPercentagem->setValue(150);
        e->OKBtn->click();
    });
    ASSERT_TRUE(ed->ExecNew(*f->ibtTarefas)) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT USER_ID FROM USER_TAREFAS WHERE ASSUNTO = 'Nova'")).toInt(),
              kUserId);
    // A new task takes its date from the real clock, although the window's own `hoje` is in 2024.
    EXPECT_EQ(valor(QStringLiteral("SELECT DATA FROM USER_TAREFAS WHERE ASSUNTO = 'Nova'")).toDate(),
              QDate::currentDate());
    EXPECT_EQ(valor(QStringLiteral("SELECT PER_COMPLETO FROM USER_TAREFAS WHERE ASSUNTO = 'Nova'")).toInt(),
              100);

    // Editing another task right after: the edited one is shown and saved.
    tarefa(QStringLiteral("Outra"), kUserId, 0, 0);
    // The row was inserted behind the open data set and its number comes from the database, so it
    // is looked up by subject.
    const int outra =
        valor(QStringLiteral("SELECT TAREFA_ID FROM USER_TAREFAS WHERE ASSUNTO = 'Outra'")).toInt();
    QString mostrado;
    kvtest::onModal<TTarefasEventForm>([&](TTarefasEventForm* e) {
        // The subject is kept before it is overwritten: it proves that the editor loaded this task
        // and not "Nova", which it had just saved. Without selectAll the new text would be added
        // to the old instead of replacing it.
        mostrado = e->edAssunto->text();
        e->edAssunto->selectAll();
        QTest::keyClicks(e->edAssunto, QStringLiteral("Outra mudada"));
        e->OKBtn->click();
    });
    EXPECT_TRUE(ed->ExecEdit(outra, *f->ibtTarefas));
    EXPECT_EQ(mostrado, QStringLiteral("Outra"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM USER_TAREFAS WHERE ASSUNTO = 'Outra mudada'")).toInt(), 1);
    // "Nova" is still there under its own subject, so the edit went to the right row.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_TAREFAS WHERE ASSUNTO = 'Nova'")).toInt(), 1);

    // "Tarefa concluída." ticked, then "Cancelar": the task stays open.
    kvtest::onModal<TTarefasEventForm>([](TTarefasEventForm* e) {
        e->cbConcluido->click();
        e->cbPrivado->click();
        e->CancelarBtn->click();
    });
    EXPECT_FALSE(ed->ExecEdit(outra, *f->ibtTarefas));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT CONCLUIDO FROM USER_TAREFAS WHERE TAREFA_ID = %1").arg(outra)).toInt(),
        0);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT PRIVADO FROM USER_TAREFAS WHERE TAREFA_ID = %1").arg(outra)).toInt(), 0);

    // No handler is set up for this call: for a number that no task has, the editor must return
    // false by itself.
    EXPECT_FALSE(ed->ExecEdit(999999, *f->ibtTarefas));
}

// The export writes what the list shows to the current user, so Bruno's private task must not
// reach the file.
TEST_F(AgendaFormFixture, ExportAndPreviewOfTheTaskGrid) {
    tarefa(QStringLiteral("Vista"), kUserId, 0, 0);
    tarefa(QStringLiteral("Escondida"), kBruno, 1, 0);
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    const QString ficheiro = pasta.file(QStringLiteral("tarefas.txt"));
    // Stands in for the file dialog and returns the same path whatever it is asked.
    f->escolherFicheiro = [&](bool, const QString&) { return ficheiro; };
    grant(kAllRights + QStringLiteral(", EXPORTA = 1"));
    f->ExportarTarefas(0);
    const QString texto = QString::fromUtf8(kvtest::readFile(ficheiro));
    EXPECT_TRUE(texto.contains(QStringLiteral("Vista"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Escondida")));

    QStringList titulos;
    f->previsualizarGrelha = [&](kv::ui::TDBGrid&, const QString& t) { titulos << t; };
    // The ribbon's tab also changes the page behind it, and the preview acts on the page in front:
    // here the tasks, as the title "Tarefas" confirms.
    f->ribbon()->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(f->Paginas->currentIndex(), 1);
    grant(QStringLiteral("ACEDE = 1"));
    texts.clear();
    f->PreVisualizar();
    EXPECT_EQ(texts, QStringList({kRecusa}));
    grant(QStringLiteral("ACEDE = 1, IMPRIME = 1"));
    f->PreVisualizar();
    // Exactly one title after two calls: the refused one never reached the preview.
    EXPECT_EQ(titulos, QStringList({"Tarefas"}));
}

TEST_F(AgendaFormFixture, EveryEventGoesToTheOtherFormats) {
    // A named zone fixes the moment whatever the machine's own zone: 10:00 in Lisbon on 6 May is
    // summer time, stored as 09:00 UTC.
    const QTimeZone lisboa("Europe/Lisbon");
    kv::agenda::TAgendaDados dados(*dm);
    // The second event has no title, so every format also has to cope with an empty one.
    for (const char* titulo : {"Reunião", ""}) {
        kv::agenda::TEvento e;
        e.titulo = QString::fromUtf8(titulo);
        e.inicio = QDateTime(QDate(2024, 5, 6), QTime(10, 0), lisboa).toUTC();
        e.fim = e.inicio.addSecs(3600);
        e.utilizadores = {kUserId};
        dados.Guardar(e);
    }
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    grant(kAllRights + QStringLiteral(", EXPORTA = 1"));
    for (int kind : {0, 1, 2, 3}) {
        const char* extensoes[] = {"txt", "html", "xlsx", "xml"};
        const QString ficheiro = pasta.file(QStringLiteral("agenda.%1").arg(QLatin1String(extensoes[kind])));
        // The hook is set again in each round because it refers to this round's path, which is
        // gone when the round ends.
        f->escolherFicheiro = [&](bool, const QString&) { return ficheiro; };
        f->ExportarEventos(kind);
        ASSERT_TRUE(QFile::exists(ficheiro)) << kind << shown();
        // Only the text file is read back; an .xlsx is a compressed package, where the title
        // cannot be found as plain text.
        if (kind != 0) continue;
        const QString texto = QString::fromUtf8(kvtest::readFile(ficheiro));
        EXPECT_TRUE(texto.contains(QStringLiteral("Reunião"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Event 1")));
    }
}

TEST_F(AgendaFormFixture, TheICalendarCommandsRunFromTheWindow) {
    kv::agenda::TAgendaDados dados(*dm);
    kv::agenda::TEvento e;
    e.titulo = QStringLiteral("Da Ana");
    e.inicio = QDateTime(hoje, QTime(10, 0)).toUTC();
    e.fim = e.inicio.addSecs(3600);
    e.utilizadores = {kUserId};
    dados.Guardar(e);
    auto f = janela();
    ASSERT_TRUE(f->OpenFiles());
    EXPECT_EQ(f->Calendario->dados().ocorrencias.size(), 1);
    const QString ficheiro = pasta.file(QStringLiteral("a.ics"));
    f->escolherFicheiro = [&](bool, const QString&) { return ficheiro; };
    // Button 3 writes the calendar file and button 2 below reads it; the same hook gives both the
    // one path.
    f->ExteriorBtns[3]->trigger();
    EXPECT_TRUE(QFile::exists(ficheiro)) << shown();
    // Imported back, the event pairs with itself.
    f->ExteriorBtns[2]->trigger();
    // Still one row: the imported event was recognised as the stored one and not added a second
    // time.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA")).toInt(), 1);
    kvtest::writeFile(ficheiro, "nada");
    texts.clear();
    // With content that is no calendar the command must end in a single message and leave the view
    // usable.
    f->ExteriorBtns[0]->trigger();
    EXPECT_EQ(texts.size(), 1);
    EXPECT_TRUE(f->Calendario->isEnabled());
}

// The company is opened twice by building the main window, first with the right to the agenda and
// then without it. The rights in force at that moment decide whether the agenda gets a page.
TEST_F(AgendaFormFixture, ACompanyOpeningHostsTheAgendaOnlyForAUserWithTheRight) {
    RegisterAgenda();
    // The next tests of the program meet no agenda of this one.
    const auto largar = qScopeGuard([] {
        UnregisterCompanyWindowHook(TAgendaForm::kOpener);
        UnregisterWindow(TAgendaForm::kOpener);
    });
    const kv::TCommand* comando = kv::CommandRegistry::instance().commandByKey(QStringLiteral("Agenda"));
    ASSERT_TRUE(comando);
    // True only when the registered agenda sits inside a tab's page, that page is visible and the
    // tab is titled "Agenda". The window is nested in the page, so it is sought by ancestry and
    // not compared with the page itself.
    auto agendaVisivel = [](TMainForm& main) {
        auto* f = qobject_cast<TAgendaForm*>(RegisteredWindow(TAgendaForm::kOpener));
        if (!f) return false;
        kv::ui::TPageControl* tabs = main.tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(f))
                return tabs->isPageVisible(tabs->widget(i)) && tabs->tabText(i) == QLatin1String("Agenda");
        return false;
    };
    {
        // The inner block closes this main window before the second one is built with other
        // rights.
        TMainForm main(*dm);
        main.confirmClose = false;
        EXPECT_TRUE(agendaVisivel(main)) << shown();
        // The home page stays in front.
        EXPECT_EQ(main.tabs()->currentWidget(), main.tabs()->homePage());
        auto* f = qobject_cast<TAgendaForm*>(RegisteredWindow(TAgendaForm::kOpener));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fUserID, kUserId);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Agenda & Tarefas"));
        // A change of user the window outlives reaches it.
        logIn(kBruno, QStringLiteral("BRUNO"), true);
        NotifyCompanyWindowsUserChanged(*dm);
        EXPECT_EQ(f->fUserID, kBruno);
        // The second half needs Rui logged in again, as the rights taken away there are his.
        logIn(kUserId, QStringLiteral("RUI"), false);
    }
    // Creating is allowed but access is not. Opening the company then leaves the agenda out
    // without a word, whereas running its command, which the user asked for, answers with the
    // refusal.
    grant(QStringLiteral("CRIA = 1"));
    texts.clear();
    TMainForm main(*dm);
    main.confirmClose = false;
    EXPECT_FALSE(agendaVisivel(main));
    EXPECT_TRUE(texts.isEmpty()) << shown();
    main.RunCommand(*comando);
    EXPECT_EQ(texts, QStringList({kRecusa}));
    EXPECT_FALSE(agendaVisivel(main));
}

TEST_F(AgendaFormFixture, ScreenshotOfTheTasksPage) {
    // The rows give the picture its variety: an overdue one of priority 2, one assigned to Bruno,
    // a done one and a private one.
    tarefa(QStringLiteral("Rever o orçamento da obra 12"), kUserId, 0, kUserId, -1, 0, 2);
    tarefa(QStringLiteral("Pedir propostas de caixilharia"), kUserId, 0, kBruno, 3);
    tarefa(QStringLiteral("Enviar auto de medição"), kBruno, 0, 0, -2, 1);
    tarefa(QStringLiteral("Marcar vistoria"), kUserId, 1, 0, 10);
    kv::agenda::TAgendaDados dados(*dm);
    // The day is an offset from `hoje`: 0 is 15 May at 10:00 and 2 is 17 May at 15:00. Each event
    // lasts 5400 seconds, an hour and a half.
    for (const auto& [titulo, dia, hora] :
         {std::tuple{"Reunião de obra", 0, 10}, std::tuple{"Visita ao estaleiro", 2, 15}}) {
        kv::agenda::TEvento e;
        e.titulo = QString::fromUtf8(titulo);
        e.local = QStringLiteral("Obra 12");
        e.inicio = QDateTime(hoje.addDays(dia), QTime(hora, 0)).toUTC();
        e.fim = e.inicio.addSecs(5400);
        e.utilizadores = {kUserId, kBruno};
        dados.Guardar(e);
    }
    auto f = janela();
    ASSERT_TRUE(f->Execute());
    f->MostrarVista(TAgendaForm::Vista::Mes);
    f->resize(1366, 768);
    f->ribbon()->setMinimized(false);
    f->ribbon()->tabBar()->setCurrentIndex(1);
    f->show();
    // Lets the pending layout and painting happen before the window is grabbed.
    QApplication::processEvents();
    // The pictures go to the directory named by the variable, or to the temporary one. It must
    // already exist, since saving an image creates no folders.
    const QString destino =
        qEnvironmentVariable("KV_SCREENSHOT_DIR", QDir::tempPath()) + QStringLiteral("/agenda-tarefas.png");
    EXPECT_TRUE(f->grab().save(destino)) << destino.toStdString();
    f->ribbon()->tabBar()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(qEnvironmentVariable("KV_SCREENSHOT_DIR", QDir::tempPath()) +
                               QStringLiteral("/agenda-agenda.png")));
}
