#pragma once

// iCalendar (.ics) files: the events a file holds, and the file written from the agenda's
// events. Every file is read within bounds and refused whole, with its reason, when it
// passes them or libical refuses it.

#include "output/agenda/engine/AgendaRecorrencia.h"

#include <QByteArray>

namespace kv::agenda {

inline constexpr qint64 kMaxBytesICal = 16LL * 1024 * 1024;
inline constexpr int kMaxComponentesICal = 50000;
inline constexpr int kMaxLinhaICal = 1024 * 1024; // an unfolded line

struct TCalendarioLido {
    // Simple events and patterns (with their changed and cancelled occurrences as children).
    QVector<TEventoLido> eventos;
    QString erro; // set: refused
};

// Times in the file without a zone are taken in zona, which also expands the patterns.
TCalendarioLido LerICalendar(const QByteArray& texto, const QTimeZone& zona);
TCalendarioLido LerFicheiroICalendar(const QString& caminho, const QTimeZone& zona);

// A calendar with the events (each needs its syncId, the UID). With existente, that file's
// other entries are kept and its entries of the same UIDs replaced. Empty with *erro set
// when existente is refused.
QByteArray EscreverICalendar(const QVector<TEventoLido>& eventos, const QTimeZone& zona,
                             const QByteArray& existente = {}, QString* erro = nullptr);

} // namespace kv::agenda
