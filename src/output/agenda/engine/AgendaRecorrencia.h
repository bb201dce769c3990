#pragma once

// Recurring events: a pattern's rule (iCalendar RRULE and EXDATE lines, in the pattern's
// local time) expanded into occurrences, so that a weekly 10:00 meeting stays at 10:00
// across the change of hour.

#include "output/agenda/engine/AgendaEventos.h"

#include <QTimeZone>
#include <optional>

namespace kv::agenda {

// At most this many occurrences of one pattern in one range.
inline constexpr int kMaxOcorrencias = 10000;

// One event as shown: a simple event, or one occurrence of a pattern (its changed row when
// it was changed).
struct TOcorrencia {
    TEvento evento;   // times are the occurrence's (UTC)
    int padraoId = 0; // 0: a simple event
    int indice = -1;  // the occurrence's number in its pattern, from 0
};

struct TRegra {
    QString rrule;              // "FREQ=WEEKLY;COUNT=3", without "RRULE:"
    QList<QDateTime> excluidas; // EXDATE, local wall times (plain)
};
TRegra LerRegra(const QString& info);
QString EscreverRegra(const TRegra& regra);
// Empty when libical takes the rule, else why not.
QString ValidarRegra(const QString& rrule);

struct TExpansao {
    // (number in the rule, start in UTC), in order; excluded dates left out.
    QVector<QPair<int, QDateTime>> inicios;
    bool truncada = false;
    QString erro;
};
// Starts of a pattern's occurrences that may show in [de, ate), in zona's local time.
TExpansao InicioOcorrencias(const TEvento& padrao, const QDateTime& de, const QDateTime& ate,
                            const QTimeZone& zona);
// The end of the last occurrence (UTC); none when the rule never ends or runs too long to
// tell.
std::optional<QDateTime> FimDaRecorrencia(const TEvento& padrao, const QTimeZone& zona);

// The start (UTC) of occurrence number n, counting excluded dates; invalid when the rule
// has no such occurrence.
QDateTime InicioDaOcorrencia(const TEvento& padrao, int n, const QTimeZone& zona);
// The number of the occurrence that starts at inicio (UTC); -1 when none does.
int NumeroDaOcorrencia(const TEvento& padrao, const QDateTime& inicio, const QTimeZone& zona);

// Simple events and every occurrence in [de, ate), by start. truncada tells that a pattern
// had more than kMaxOcorrencias there.
QVector<TOcorrencia> Expandir(const QVector<TEventoLido>& eventos, const QDateTime& de, const QDateTime& ate,
                              const QTimeZone& zona, bool* truncada = nullptr);

// libical's errors are answered, not fatal: called before any use of it.
void PrepararLibical();

} // namespace kv::agenda
