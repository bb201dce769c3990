#pragma once

// The users' tasks (USER_TAREFAS, general database): the list's data set with its
// visibility rule and views as named conditions, and what its commands write.

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace kv {
class DataSet;
class FibDataSet;
} // namespace kv

namespace kv::agenda {

// ESTADO 0…4 and PRIORIDADE 0…2, as shown.
QStringList EstadosTarefa();
QStringList PrioridadesTarefa();

enum class VistaTarefas {
    Todas,
    AtribuidasAMim,
    AtribuidasAAlguem,
    NaoAtribuidas,
    Atrasadas,
    Prioritarias,
    Concluidas
};
// How a view reads in the filter bar: "Eu", "Alguém", …; empty for Todas.
QString LegendaVista(VistaTarefas vista);

// The list over the data set: its select, the table and key it posts to (a new task's key
// from the table's generator), and the visibility for userId: the public tasks and the
// private ones the user made or is assigned. An empty USER_ID is the user's when saved.
void PrepararListaTarefas(FibDataSet& ds, int userId);
// The list's user, as after a change of user (the data set is read again when open).
void UtilizadorDasTarefas(FibDataSet& ds, int userId);
// The view in place of the last one; hoje is the day "Atrasadas" counts from.
void AplicarVistaTarefas(FibDataSet& ds, VistaTarefas vista, int userId, const QDate& hoje);

// The editor's one task, by id; false when there is none.
void PrepararTarefa(FibDataSet& ds, int userId);
bool AbrirTarefa(FibDataSet& ds, int tarefaId);

// A new task's values on the data set's inserted row.
void ValoresNovaTarefa(DataSet& ds, int userId, const QDate& hoje);

// On the data set's current row, saved: completed, or taken by the user now.
void MarcarConcluida(DataSet& ds, const QDateTime& agora);
void AceitarTarefa(DataSet& ds, int userId, const QDateTime& agora);

} // namespace kv::agenda
