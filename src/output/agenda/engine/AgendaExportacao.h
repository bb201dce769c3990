#pragma once

// The agenda's events as a table, for the export to other formats: one row per event
// (a pattern once, with its rule), in the machine's time.

#include "output/agenda/engine/AgendaEventos.h"

namespace kv {
class MemTable;
}

namespace kv::agenda {

// Makes t's fields (when it has none) and fills it. An event without a title is named
// "Event n", n counting the untitled ones from 1.
void PreencherTabelaEventos(MemTable& t, const QVector<TEventoLido>& eventos,
                            const QVector<TRecurso>& recursos,
                            const QTimeZone& zona = QTimeZone::systemTimeZone());

} // namespace kv::agenda
