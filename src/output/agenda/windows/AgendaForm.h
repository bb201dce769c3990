#pragma once

#include "core/forms/windows/ContentForm.h"
#include "output/agenda/engine/AgendaVistas.h"
#include "output/agenda/engine/Tarefas.h"

#include <QDate>
#include <functional>

class QAction;
class QCalendarWidget;
class QMenu;
class QLabel;
class QPagedPaintDevice;
class QStackedWidget;
class TAgendaVista;

namespace kv {
class FibDataSet;
class MemTable;
namespace ui {
class TDBGrid;
}
} // namespace kv

// "Agenda & Tarefas": the users' shared agenda and the task list, hosted as the tab
// "Agenda" when a company opens. Two ribbon tabs, each showing its page: "Agenda" (the
// calendar of the shown users — day, work week, week, month, year or planning —, the
// date navigator, the side list of tasks and the exchange with iCalendar files) and
// "Tarefas" (the full task grid).
class TAgendaForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenuId = 80100;
    // The opener the command "Agenda" names, and the window's registration.
    static const QString kOpener;

    explicit TAgendaForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TAgendaForm() override;

    // The user whose data is open (-1: none yet) and the day the range starts from.
    int fUserID = -1;
    QDate AnchorDate;

    // Opens the data and shows the window; false when the data could not be opened.
    bool Execute();
    // The users, the events of the range and the tasks, for the logged-in user when it
    // differs from fUserID or nothing is open; true when the tasks are open.
    bool OpenFiles();
    void CloseFiles();
    void ChangeUser();

    // ---- "Agenda"
    enum class Vista { Dia, SemanaTrabalho, Semana, Mes, Ano, Planeamento };
    void MostrarVista(Vista vista);
    Vista vista() const { return m_vista; }
    void IrPara(const QDate& dia);
    // The days the view shows: [de, ate).
    kv::agenda::TDias DiasDaVista() const;
    void Agrupar(kv::agenda::Agrupamento grupo);
    kv::agenda::Agrupamento agrupamento() const { return m_grupo; }
    // The pages of users of the views grouped by user, two users each.
    int PaginasUtilizadores() const;
    int pagina() const { return m_pagina; }
    void MostrarPagina(int pagina);
    // The events and holidays of the range, read again.
    void LerEventos();
    // The calendar's changes, each saved at once: an occurrence of the view moved or
    // resized (times UTC; de/para the users of the columns left and reached), edited
    // (-1: a new event at inicio for userId), deleted.
    void MoverEvento(int ocorrencia, const QDateTime& inicio, const QDateTime& fim, int de, int para);
    void EditarEvento(int ocorrencia, const QDateTime& inicio = {}, int userId = 0);
    void ApagarEvento(int ocorrencia);
    // The view shown, a page per page of users, under the title "Agenda"; the pages painted.
    int ImprimirAgenda(QPagedPaintDevice& destino);
    // The exchange with a file: 0 agenda from file, 1 file from agenda, 2 import, 3 export.
    void TrocarICalendar(int comando);
    // Every event to a file of the kind (0 text, 1 HTML, 2 spreadsheet, 3 XML).
    void ExportarEventos(int kind);

    // ---- "Tarefas"
    void Nova();
    void Editar();
    void Apagar();
    void MarcarConcluidaClick();
    void AceitarTarefaClick();
    void AplicarVista(kv::agenda::VistaTarefas vista);
    void ExportarTarefas(int kind);
    // "Pré-visualizar" of the page shown.
    void PreVisualizar();

    // The file an exchange or export uses (empty: cancelled); replaceable in tests.
    // guardar: a file to write; filtro: the dialog's filter.
    std::function<QString(bool guardar, const QString& filtro)> escolherFicheiro;
    // The print preview of a grid under a title; replaceable in tests.
    std::function<void(kv::ui::TDBGrid& grid, const QString& titulo)> previsualizarGrelha;
    // The agenda's print preview under a title; replaceable in tests.
    std::function<void(const QString& titulo)> previsualizarAgenda;
    // The event editor run over an event; replaceable in tests. False: cancelled.
    std::function<bool(kv::agenda::TEvento& e, const QVector<kv::agenda::TRecurso>& recursos)> editarEvento;
    // "Ir para data..."'s question; an invalid date: cancelled.
    std::function<QDate()> pedirData;
    // Today, for "Atrasadas" and "Ir para hoje"; replaceable in tests.
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    kv::ui::TRibbonBar* ribbon() { return Ribbon(); }
    QStackedWidget* Paginas = nullptr;
    kv::FibDataSet* ibtTarefas = nullptr;
    kv::ui::TDBGrid* TarefasGrid = nullptr;   // the "Tarefas" page
    kv::ui::TDBGrid* PainelTarefas = nullptr; // the side list on the "Agenda" page
    QCalendarWidget* Navegador = nullptr;  // the month of the first selected day
    QCalendarWidget* Navegador2 = nullptr; // the next one
    TAgendaVista* Calendario = nullptr;
    QWidget* NavegadorUtilizadores = nullptr;
    QLabel* PaginaLbl = nullptr;
    QAction* NovaBtn = nullptr;
    QAction* EditarBtn = nullptr;
    QAction* ApagarBtn = nullptr;
    QAction* ConcluidaBtn = nullptr;
    QAction* AceitarBtn = nullptr;
    QAction* PreviewBtn = nullptr;
    QAction* FecharBtn = nullptr;
    QList<QAction*> VistaBtns;     // "Dia" … "Planeamento"
    QList<QAction*> ExteriorBtns;  // the four exchanges, in TrocarICalendar's order
    QList<QAction*> TarefasVistas; // "Atribuídas a Mim" … "Concluídas", "Todas"
    QList<QAction*> GrupoBtns;     // "por &Utilizador", "por &Data", "não &Agrupar"
    QAction* HojeBtn = nullptr;
    QAction* IrParaBtn = nullptr;

public slots:
    void done(int result) override;

private:
    void BuildAgendaPage(QWidget* page);
    void BuildTarefasGrids();
    void BuildRibbon();
    QMenu* ExportMenu(const std::function<void(int)>& run);
    // A task is focused in the list.
    bool TarefaFocada() const;
    void MarcarNavegadores();
    // Whether the user may change (or delete) an event of another user.
    bool PodeAlterar(const kv::agenda::TEvento& e, bool apagar);

    Vista m_vista = Vista::Dia;
    kv::agenda::Agrupamento m_grupo = kv::agenda::Agrupamento::PorUtilizador;
    int m_pagina = 0;
    QVector<kv::agenda::TRecurso> m_recursos;
    bool m_aberto = false;
};

// Registers the window under the command "Agenda" and hosts it when a company opens.
void RegisterAgenda();
