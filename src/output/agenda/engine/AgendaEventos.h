#pragma once

// The agenda's events as stored in USER_AGENDA (general database), and the reading and
// saving of them for the current user. Times are UTC throughout; the views turn them
// into the machine's time.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVector>

class TMyDM;

namespace kv::db {
class Transaction;
}

namespace kv::agenda {

enum class TipoEvento { Simples = 0, Padrao = 1, Ocorrencia = 2, Excepcao = 3 };

// OPCOES bits.
inline constexpr int kDiaInteiro = 1;

struct TEvento {
    int id = 0; // 0: not stored yet
    int parentId = 0;
    TipoEvento tipo = TipoEvento::Simples;
    QDateTime inicio, fim; // UTC
    QDateTime inicioActual, fimActual;
    int opcoes = 0;
    QString titulo;
    int recorrenciaIndex = -1;
    // RRULE and EXDATE lines of a pattern, in the pattern's local time.
    QString recorrenciaInfo;
    QList<int> utilizadores; // RESOURCES
    int userId = 0;          // the owner; 0: the current user when saved
    QString local;
    QString mensagem;
    QDateTime lembreteData;    // when set, the next alert (UTC)
    int lembreteMinutos = -1;  // -1: no reminder
    QString lembreteResources; // read, never written back
    int estado = 0;
    int cor = -1; // -1: none
    QString syncId;

    bool diaInteiro() const { return (opcoes & kDiaInteiro) != 0; }
    // The users the event is shown to: its RESOURCES, or its owner alone when they name none.
    QList<int> utilizadoresEfectivos() const;
};

// RESOURCES as written and read: ids separated by commas.
QString TextoRecursos(const QList<int>& ids);
QList<int> LerRecursos(const QString& texto);

// A user whose agenda is shown.
struct TRecurso {
    int userId = 0;
    QString nome;
    int cor = -1; // TITLECOLOR
};

// A pattern with its changed and deleted occurrences.
struct TEventoLido {
    TEvento evento;
    QVector<TEvento> filhos;
};

class TAgendaDados {
public:
    // zona: the wall clock patterns are expanded on (the machine's).
    explicit TAgendaDados(TMyDM& dm, const QTimeZone& zona = QTimeZone::systemTimeZone());

    int utilizador() const;
    TMyDM& dm() const { return m_dm; }

    // Users with a public agenda and the current user (groups and disabled users left out).
    QVector<TRecurso> Recursos() const;

    // Simple events and patterns (with their changed and deleted occurrences) of the
    // shown users that may show in [de, ate).
    QVector<TEventoLido> LerIntervalo(const QDateTime& de, const QDateTime& ate) const;
    // Every event of the shown users.
    QVector<TEventoLido> LerTodos() const;
    // The current user's own events: those whose one user is the current user.
    QVector<TEventoLido> LerProprios() const;
    QVector<TEventoLido> LerProprios(db::Transaction& tr) const;

    // Inserts or updates; an empty owner becomes the current user, and a pattern's end is
    // computed. Answers the event's id.
    int Guardar(TEvento& evento);
    int Guardar(db::Transaction& tr, TEvento& evento);
    // A pattern's changed and deleted occurrences go with it.
    void Apagar(int eventId);
    void Apagar(db::Transaction& tr, int eventId);

    // The current user's event paired with a UID; 0 when none.
    int PorSyncId(db::Transaction& tr, const QString& syncId) const;
    QVector<TEvento> Filhos(db::Transaction& tr, int parentId) const;
    void ApagarFilhos(db::Transaction& tr, int parentId);
    // The stored event; id 0 when there is none.
    TEvento Evento(db::Transaction& tr, int eventId) const;

    // Rows the last read fetched (simple events and patterns, without their occurrences).
    int linhasLidas() const { return m_linhasLidas; }

private:
    QVector<TEventoLido> Ler(const char* nome, const QDateTime& de, const QDateTime& ate) const;
    QVector<TEventoLido> LerEm(db::Transaction& tr, const char* nome, const QDateTime& de,
                               const QDateTime& ate) const;

    TMyDM& m_dm;
    QTimeZone m_zona;
    mutable int m_linhasLidas = 0;
};

} // namespace kv::agenda
