#pragma once

// What the agenda's views decide without painting: the national holidays, the lanes of
// events that overlap, and the reminders due.

#include "output/agenda/engine/AgendaRecorrencia.h"

#include <QDate>

namespace kv::agenda {

struct TFeriado {
    QDate data;
    QString nome;
};
QDate DomingoDePascoa(int ano);
// Portugal's national holidays of a year, by date.
QVector<TFeriado> FeriadosNacionais(int ano);

// An interval to lay out (seconds, minutes or days: any one unit); fim <= inicio counts as
// an instant.
struct TIntervalo {
    qint64 inicio = 0;
    qint64 fim = 0;
};
struct TFaixa {
    int faixa = 0;  // lane, from 0
    int faixas = 1; // lanes of its group of overlapping items
};
// Side by side: items that overlap take different lanes, each item the lowest free one;
// every item of a group of overlapping items is told the group's lane count.
QVector<TFaixa> DistribuirFaixas(const QVector<TIntervalo>& itens);

// The part of [inicio, fim) on each local day of zona it touches: (day, start, end) local.
struct TPedacoDia {
    QDate dia;
    QTime de, ate; // ate 00:00 with fimDoDia: up to midnight
    bool fimDoDia = false;
};
QVector<TPedacoDia> PedacosPorDia(const QDateTime& inicio, const QDateTime& fim, const QTimeZone& zona);

// The occurrences whose reminder is due for the user at agora: the user is one of the
// event's users, the alert time (LEMBRETE_DATA, else the start less LEMBRETE_MINUTOS) has
// come and the event has not ended.
QVector<TOcorrencia> LembretesDevidos(const QVector<TOcorrencia>& ocorrencias, int userId,
                                      const QDateTime& agora);

} // namespace kv::agenda
