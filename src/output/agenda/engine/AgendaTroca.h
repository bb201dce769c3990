#pragma once

// The agenda's exchange with iCalendar files, each command in one unit of work: the file's
// events paired with the current user's by UID (SYNC_ID). A file refused writes nothing.

#include "output/agenda/engine/AgendaICal.h"

class TMyDM;

namespace kv::agenda {

struct TResultadoTroca {
    QString erro; // set: nothing was written
    int adicionados = 0;
    int actualizados = 0;
    int escritos = 0; // events written to the file
    bool ok() const { return erro.isEmpty(); }
};

// "Sincronizar a Agenda com ficheiro iCalendar": the agenda brought up to date from the
// file; the file's events new to the agenda are added, agenda events the file lacks stay.
TResultadoTroca SincronizarAgendaComFicheiro(TMyDM& dm, const QString& caminho,
                                             const QTimeZone& zona = QTimeZone::systemTimeZone());
// "Sincronizar ficheiro iCalendar com a Agenda": the file brought up to date from the
// user's own events; its other entries stay.
TResultadoTroca SincronizarFicheiroComAgenda(TMyDM& dm, const QString& caminho,
                                             const QTimeZone& zona = QTimeZone::systemTimeZone());
// "Importar de ficheiro iCalendar": the file's events the agenda has not paired yet added.
TResultadoTroca ImportarDeFicheiro(TMyDM& dm, const QString& caminho,
                                   const QTimeZone& zona = QTimeZone::systemTimeZone());
// "Exportar para ficheiro iCalendar": the user's own events written as a new file.
TResultadoTroca ExportarParaFicheiro(TMyDM& dm, const QString& caminho,
                                     const QTimeZone& zona = QTimeZone::systemTimeZone());

} // namespace kv::agenda
