/*
 * Turns rows of the agenda table into events and back through named SQL statements. The reads of a
 * range, of everything and of the user's own events meet in LerEm, which reads the rows and then
 * gives each pattern its children, all in one transaction. Saving first corrects the event and
 * checks its rule, then inserts or updates depending on the id. Overloads that take a transaction
 * work inside it; those without one open it, with retries when they write. A NULL column stands
 * for an invalid date, an empty text, 0 or -1 in memory, and both directions must agree on which.
 */
#include "output/agenda/engine/AgendaEventos.h"

#include "core/session/engine/MainModule.h"
#include "output/OutputSql.h"
#include "output/agenda/engine/AgendaRecorrencia.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UnitOfWork.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>
#include <stdexcept>
#include <string>

namespace kv::agenda {

namespace {

// Relabels without converting: 09:30 read from the row becomes 09:30 UTC, where toUTC() could
// shift it by the machine's offset. NULL becomes an invalid date-time, which ParaBase turns back
// into NULL.
QDateTime Utc(const QVariant& v) {
    if (v.isNull()) return {};
    const QDateTime d = v.toDateTime();
    // The data layer reads a timestamp as a plain value; the agenda's are UTC.
    return QDateTime(d.date(), d.time(), Qt::UTC);
}

QVariant ParaBase(const QDateTime& d) {
    if (!d.isValid()) return {};
    return d.toUTC();
}

// nulo is the value that means "none" in memory. LerLinha must undo the same choice: a colour of
// -1 is stored as NULL and read back as -1, and a parent of 0 comes back as 0 because toInt() of
// NULL is 0.
QVariant OuNulo(int v, int nulo) {
    return v == nulo ? QVariant() : QVariant(v);
}

QVariant TextoOuNulo(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// The columns of an event's row, found once per statement rather than by name per value.
constexpr const char* kColunas[] = {"EVENT_ID", "PARENT_ID", "TIPO", "INICIO", "FIM", "INICIO_ACTUAL", "FIM_ACTUAL", "OPCOES", "TITULO", "RECURRENCIA_INDEX", "RECURRENCIA_INFO", "RESOURCES", "USER_ID", "LOCAL", "MENSAGEM", "LEMBRETE_DATA", "LEMBRETE_MINUTOS", "LEMBRETE_RESOURCES", "ESTADO", "COR", "SYNC_ID"};
// Built after execute(), once per statement. LerLinha addresses i[] by position in kColunas, so a
// name inserted in the middle shifts every number after it. A statement that lacks one of the
// names throws at once instead of filling fields from a wrong column.
struct TColunas {
    int i[std::size(kColunas)];
    explicit TColunas(db::Query& q) {
        for (size_t k = 0; k < std::size(kColunas); ++k) {
            i[k] = q.columnIndex(QLatin1String(kColunas[k]));
            if (i[k] < 0) throw std::logic_error(std::string("agenda: no column ") + kColunas[k]);
        }
    }
};

TEvento LerLinha(db::Query& q, const TColunas& c) {
    TEvento e;
    e.id = q.value(c.i[0]).toInt();
    e.parentId = q.value(c.i[1]).toInt();
    // A stored number outside the enum is pulled to the nearest kind: 7 becomes Excepcao, -2
    // becomes Simples. NULL reads as 0, also Simples.
    e.tipo = static_cast<TipoEvento>(std::clamp(q.value(c.i[2]).toInt(), 0, 3));
    e.inicio = Utc(q.value(c.i[3]));
    e.fim = Utc(q.value(c.i[4]));
    e.inicioActual = Utc(q.value(c.i[5]));
    e.fimActual = Utc(q.value(c.i[6]));
    e.opcoes = q.value(c.i[7]).toInt();
    e.titulo = q.value(c.i[8]).toString();
    // 0 is a real occurrence number, so NULL has to be told apart before toInt() would make it 0.
    const QVariant idx = q.value(c.i[9]);
    e.recorrenciaIndex = idx.isNull() ? -1 : idx.toInt();
    e.recorrenciaInfo = q.value(c.i[10]).toString();
    e.utilizadores = LerRecursos(q.value(c.i[11]).toString());
    e.userId = q.value(c.i[12]).toInt();
    e.local = q.value(c.i[13]).toString();
    e.mensagem = q.value(c.i[14]).toString();
    e.lembreteData = Utc(q.value(c.i[15]));
    // 0 minutes is a reminder at the start itself; NULL is no reminder, hence -1.
    const QVariant min = q.value(c.i[16]);
    e.lembreteMinutos = min.isNull() ? -1 : min.toInt();
    e.lembreteResources = q.value(c.i[17]).toString();
    e.estado = q.value(c.i[18]).toInt();
    const QVariant cor = q.value(c.i[19]);
    e.cor = cor.isNull() ? -1 : cor.toInt();
    e.syncId = q.value(c.i[20]).toString();
    return e;
}

// By start, then id. The keys are taken once: comparing date-times is dear at a range's size.
void OrdenarPorInicio(QVector<TEventoLido>& eventos) {
    // Each key is ((start in ms, id), position in eventos). Pairs compare from left to right, so
    // two events with the same start and ids 7 and 3 come out as 3, 7. An invalid start takes the
    // smallest number and sorts first.
    std::vector<std::pair<std::pair<qint64, int>, qsizetype>> chaves;
    chaves.reserve(size_t(eventos.size()));
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        const TEvento& e = eventos[i].evento;
        chaves.push_back({{e.inicio.isValid() ? e.inicio.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), e.id}, i});
    }
    std::sort(chaves.begin(), chaves.end());
    QVector<TEventoLido> ordenados;
    ordenados.reserve(eventos.size());
    // Each position occurs once among the keys, so no event is moved from twice.
    for (const auto& c : chaves) ordenados.append(std::move(eventos[c.second]));
    eventos = std::move(ordenados);
}

} // namespace

// An event with no RESOURCES and no owner yet (userId 0) answers an empty list: the owner is
// filled in by Guardar.
QList<int> TEvento::utilizadoresEfectivos() const {
    if (!utilizadores.isEmpty()) return utilizadores;
    if (userId > 0) return {userId};
    return {};
}

// Repeated ids are dropped and the first place is kept: {3, 5, 3} gives "3,5". An empty list gives
// an empty text, which Guardar stores as NULL.
QString TextoRecursos(const QList<int>& ids) {
    QStringList out;
    for (int id : ids)
        if (!out.contains(QString::number(id))) out << QString::number(id);
    return out.join(QLatin1Char(','));
}

// Tolerant of what is stored: "3, 5,,x,3" gives {3, 5}. The empty piece is skipped, blanks are
// trimmed, "x" is no number and the second 3 is a repeat.
QList<int> LerRecursos(const QString& texto) {
    QList<int> out;
    // Read for every event of a range: pieces of the text, no copies.
    for (const QStringView p : QStringView(texto).tokenize(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = p.trimmed().toInt(&ok);
        if (ok && !out.contains(id)) out << id;
    }
    return out;
}

// dm is held by reference and must outlive this object. The zone serves to compute a pattern's end
// in Guardar; the reads answer UTC and do not use it.
TAgendaDados::TAgendaDados(TMyDM& dm, const QTimeZone& zona) : m_dm(dm), m_zona(zona) {}

int TAgendaDados::utilizador() const {
    return m_dm.UserID;
}

// Values are taken by position (id, name, colour), so the order of the statement's columns matters
// here, unlike in the event reads.
QVector<TRecurso> TAgendaDados::Recursos() const {
    QVector<TRecurso> out;
    db::Transaction tr(m_dm.MainDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, OutputSql("Agenda.Recursos"));
    q.setParam(QStringLiteral("USER_ID"), m_dm.UserID);
    q.execute();
    while (q.next()) {
        const QVariant cor = q.value(2);
        out.append({q.value(0).toInt(), q.value(1).toString().trimmed(), cor.isNull() ? -1 : cor.toInt()});
    }
    return out;
}

QVector<TEventoLido> TAgendaDados::LerEm(db::Transaction& tr, const char* nome, const QDateTime& de,
                                         const QDateTime& ate) const {
    QVector<TEventoLido> out;
    // Reset before the statement runs, so after a failed read the count is of that read and not of
    // the one before. Being written in a const method is why the member is mutable.
    m_linhasLidas = 0;
    {
        db::Query q(tr, OutputSql(nome));
        q.setParam(QStringLiteral("USER_ID"), m_dm.UserID);
        // The statement itself tells whether it takes a range. LerTodos and LerProprios pass
        // invalid dates, which are not bound when it has no DE.
        if (q.hasParam(QStringLiteral("DE"))) {
            q.setParam(QStringLiteral("DE"), ParaBase(de));
            q.setParam(QStringLiteral("ATE"), ParaBase(ate));
        }
        q.execute();
        const TColunas c(q);
        while (q.next()) {
            out.append({LerLinha(q, c), {}});
            ++m_linhasLidas;
        }
    }
    // The range read differs from the others in two ways: it is sorted here, and its children come
    // in one batch. The other reads keep the order of their statement.
    if (qstrcmp(nome, "Agenda.Intervalo") == 0) {
        OrdenarPorInicio(out);
        // The range's patterns' children in one statement rather than one per pattern.
        QHash<int, QVector<TEvento>> filhos;
        db::Query q(tr, OutputSql("Agenda.FilhosDoIntervalo"));
        q.setParam(QStringLiteral("USER_ID"), m_dm.UserID);
        q.setParam(QStringLiteral("DE"), ParaBase(de));
        q.setParam(QStringLiteral("ATE"), ParaBase(ate));
        q.execute();
        const TColunas c(q);
        while (q.next()) {
            // Children are grouped by the id of their pattern; a pattern without any gets an empty
            // list from value(). They are not counted in m_linhasLidas.
            TEvento f = LerLinha(q, c);
            filhos[f.parentId].append(std::move(f));
        }
        for (TEventoLido& l : out)
            if (l.evento.tipo == TipoEvento::Padrao) l.filhos = filhos.value(l.evento.id);
        return out;
    }
    for (TEventoLido& l : out)
        if (l.evento.tipo == TipoEvento::Padrao) l.filhos = Filhos(tr, l.evento.id);
    return out;
}

// The transaction lives until LerEm returns, so it spans both the events and the statements for
// their children.
QVector<TEventoLido> TAgendaDados::Ler(const char* nome, const QDateTime& de, const QDateTime& ate) const {
    db::Transaction tr(m_dm.MainDatabase(), db::TransactionOptions::reading());
    return LerEm(tr, nome, de, ate);
}

QVector<TEventoLido> TAgendaDados::LerIntervalo(const QDateTime& de, const QDateTime& ate) const {
    return Ler("Agenda.Intervalo", de, ate);
}

QVector<TEventoLido> TAgendaDados::LerTodos() const {
    return Ler("Agenda.Todos", {}, {});
}

QVector<TEventoLido> TAgendaDados::LerProprios() const {
    return Ler("Agenda.Proprios", {}, {});
}

// Runs in the caller's transaction, so it also sees what that transaction has already saved or
// deleted.
QVector<TEventoLido> TAgendaDados::LerProprios(db::Transaction& tr) const {
    return LerEm(tr, "Agenda.Proprios", {}, {});
}

QVector<TEvento> TAgendaDados::Filhos(db::Transaction& tr, int parentId) const {
    QVector<TEvento> out;
    db::Query q(tr, OutputSql("Agenda.Filhos"));
    q.setParam(QStringLiteral("PARENT_ID"), parentId);
    q.execute();
    const TColunas c(q);
    while (q.next()) out.append(LerLinha(q, c));
    return out;
}

// An empty UID answers 0 without a query: Guardar stores it as NULL, so it pairs with nothing.
int TAgendaDados::PorSyncId(db::Transaction& tr, const QString& syncId) const {
    if (syncId.isEmpty()) return 0;
    db::Query q(tr, OutputSql("Agenda.PorSyncId"));
    q.setParam(QStringLiteral("USER_ID"), m_dm.UserID);
    q.setParam(QStringLiteral("SYNC_ID"), syncId);
    q.execute();
    return q.next() ? q.value(0).toInt() : 0;
}

int TAgendaDados::Guardar(TEvento& evento) {
    int id = 0;
    db::runWithRetry(m_dm.MainDatabase(), [&](db::Transaction& tr) {
        // The work is done on a copy. If the other Guardar throws, for example on a bad rule,
        // evento stays as the caller passed it; the corrected fields and the new id are copied
        // back after that call returns.
        TEvento copia = evento;
        id = Guardar(tr, copia);
        evento = copia;
    });
    return id;
}

int TAgendaDados::Guardar(db::Transaction& tr, TEvento& evento) {
    if (evento.userId <= 0) evento.userId = m_dm.UserID;
    // A missing end, or one before the start, makes the event an instant. This comes before
    // FimDaRecorrencia, which is given the event with its owner and end already corrected.
    if (!evento.fim.isValid() || evento.fim < evento.inicio) evento.fim = evento.inicio;
    QVariant fimRecorrencia;
    if (evento.tipo == TipoEvento::Padrao) {
        // A pattern without a rule is its one occurrence.
        const QString rrule = LerRegra(evento.recorrenciaInfo).rrule;
        // ValidarRegra answers the reason for refusing a rule, empty when it accepts it. The check
        // comes before the statement is made, so a refused rule writes nothing.
        const QString motivo = rrule.isEmpty() ? QString() : ValidarRegra(rrule);
        if (!motivo.isEmpty()) throw std::invalid_argument(motivo.toStdString());
        // No value leaves RECURRENCIA_FIM as NULL, as it is for any event that is not a pattern.
        const std::optional<QDateTime> fim = FimDaRecorrencia(evento, m_zona);
        if (fim) fimRecorrencia = *fim;
    }
    // An id above 0 updates that row. Otherwise the insert is used, which gets no EVENT_ID; the
    // other parameters are the same for both, so a new column has to go into both statements.
    db::Query q(tr, OutputSql(evento.id > 0 ? "Agenda.Alterar" : "Agenda.Inserir"));
    if (evento.id > 0) q.setParam(QStringLiteral("EVENT_ID"), evento.id);
    q.setParam(QStringLiteral("PARENT_ID"), OuNulo(evento.parentId, 0));
    q.setParam(QStringLiteral("TIPO"), static_cast<int>(evento.tipo));
    q.setParam(QStringLiteral("INICIO"), ParaBase(evento.inicio));
    q.setParam(QStringLiteral("FIM"), ParaBase(evento.fim));
    q.setParam(QStringLiteral("INICIO_ACTUAL"), ParaBase(evento.inicioActual));
    q.setParam(QStringLiteral("FIM_ACTUAL"), ParaBase(evento.fimActual));
    q.setParam(QStringLiteral("OPCOES"), evento.opcoes);
    // Cut to 255 for the column, while evento keeps the full text. An empty title is stored as an
    // empty text, not as NULL like the other texts below.
    q.setParam(QStringLiteral("TITULO"), evento.titulo.left(255));
    q.setParam(QStringLiteral("RECURRENCIA_INDEX"), OuNulo(evento.recorrenciaIndex, -1));
    q.setParam(QStringLiteral("RECURRENCIA_INFO"), TextoOuNulo(evento.recorrenciaInfo));
    q.setParam(QStringLiteral("RECURRENCIA_FIM"), fimRecorrencia);
    q.setParam(QStringLiteral("RESOURCES"), TextoOuNulo(TextoRecursos(evento.utilizadores)));
    q.setParam(QStringLiteral("USER_ID"), evento.userId);
    q.setParam(QStringLiteral("LOCAL"), TextoOuNulo(evento.local.left(255)));
    q.setParam(QStringLiteral("MENSAGEM"), TextoOuNulo(evento.mensagem));
    q.setParam(QStringLiteral("LEMBRETE_DATA"), ParaBase(evento.lembreteData));
    q.setParam(QStringLiteral("LEMBRETE_MINUTOS"), OuNulo(evento.lembreteMinutos, -1));
    q.setParam(QStringLiteral("ESTADO"), evento.estado);
    q.setParam(QStringLiteral("COR"), OuNulo(evento.cor, -1));
    q.setParam(QStringLiteral("SYNC_ID"), TextoOuNulo(evento.syncId));
    q.execute();
    // The insert hands back the new id as a row. An update leaves the id as it was.
    if (evento.id <= 0 && q.hasRow()) evento.id = q.value(0).toInt();
    return evento.id;
}

void TAgendaDados::Apagar(int eventId) {
    db::runWithRetry(m_dm.MainDatabase(), [&](db::Transaction& tr) { Apagar(tr, eventId); });
}

// Removes the children alone; the pattern's own row stays.
void TAgendaDados::ApagarFilhos(db::Transaction& tr, int parentId) {
    db::Query f(tr, OutputSql("Agenda.ApagarFilhos"));
    f.setParam(QStringLiteral("PARENT_ID"), parentId);
    f.execute();
}

// Looks up by id alone, and does not load the children of a pattern.
TEvento TAgendaDados::Evento(db::Transaction& tr, int eventId) const {
    db::Query q(tr, OutputSql("Agenda.Evento"));
    q.setParam(QStringLiteral("EVENT_ID"), eventId);
    q.execute();
    return q.next() ? LerLinha(q, TColunas(q)) : TEvento{};
}

void TAgendaDados::Apagar(db::Transaction& tr, int eventId) {
    // The children go first, while the row that their PARENT_ID names still exists. For a simple
    // event this finds nothing to delete.
    ApagarFilhos(tr, eventId);
    db::Query q(tr, OutputSql("Agenda.Apagar"));
    q.setParam(QStringLiteral("EVENT_ID"), eventId);
    q.execute();
}

} // namespace kv::agenda
