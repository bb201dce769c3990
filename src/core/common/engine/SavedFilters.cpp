/*
 * Keeps named filters and views in the general database and puts a stored filter on a data set.
 * TSavedStore lists, saves, changes and removes rows within one category, checking ownership
 * inside the same transaction as the write. Applying goes from the row's id to its stored criteria
 * or, failing those, to its free text, and a condition the server refuses is undone. A replaceable
 * applier lets a controller object take a filter by the same id.
 */
#include "core/common/engine/SavedFilters.h"

#include "core/CoreSql.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

namespace kv {

namespace {

// The name under which the data set keeps the free-text condition; saving and restoring it must
// use the same one.
const QString kSetFilter = QStringLiteral("SetFilter");

// Returns false so that a caller can show the message and fail in one statement.
bool invalidFilter() {
    // Nothing to choose between: a plain error box.
    DeliverMessage(MessageKind::Error, QStringLiteral("Erro"), QStringLiteral("Filtro inválido!"));
    return false;
}

// A null owner would convert to 0, so it is ruled out before the numbers are compared.
bool ownedBy(const TSavedFilter& f, int userId) {
    return f.userId.isValid() && !f.userId.isNull() && f.userId.toInt() == userId;
}

// The free text as the data set's "SetFilter"; a text the server refuses leaves the
// condition as it was.
bool applyFreeText(FibDataSet& ds, const QString& text) {
    // The state is noted before the attempt, since ApplySetFilter may already have changed the
    // condition when the server refuses it.
    const bool wasOpen = ds.active();
    const bool wasApplied = ds.conditionsApplied();
    std::optional<FibDataSet::Condition> previous;
    // Copied, not kept as a pointer, because the condition itself is about to be replaced.
    if (const FibDataSet::Condition* c = ds.condition(kSetFilter)) previous = *c;
    try {
        ApplySetFilter(&ds, text);
        return true;
    } catch (const db::DbError&) {
        // Closed first, so the old condition goes back onto a data set that is not reading with
        // the refused one.
        ds.close();
        if (previous)
            ds.setCondition(kSetFilter, previous->text, previous->enabled, previous->params);
        else
            ds.setCondition(kSetFilter, QString(), false);
        // Conditions that were not in force before are switched off again; restoring the text
        // alone would not bring back that state.
        if (!wasApplied) ds.cancelConditions();
        try {
            if (wasOpen) ds.open();
        } catch (const std::exception&) {
            // Left closed; the filter is what is reported.
        }
        return false;
    }
}

} // namespace

QVector<TSavedEntry> SavedEntries(db::Database& general, int userId, bool filtros, int categoria, int tipo) {
    // The table and the conditions are the program's own fragments; the values are bound.
    QString sql = filtros
                      ? QStringLiteral("SELECT ID, NOME, DESCRICAO, USER_ID, PRIVADO, FILTRO FROM FILTROS")
                      : QStringLiteral("SELECT ID, NOME, DESCRICAO, USER_ID, PRIVADO FROM VISTAS");
    // A condition that is true for every row, so that each optional one can simply begin with AND.
    // With categoria 3 and tipo -1 the text ends in "WHERE 1 = 1 AND CATEGORIA = :CATEGORIA ORDER
    // BY ID".
    sql += QStringLiteral(" WHERE 1 = 1");
    if (categoria > 0) sql += QStringLiteral(" AND CATEGORIA = :CATEGORIA");
    // Zero is a type that can be asked for here, while for the category zero means no restriction.
    // The binding below repeats the same tests, so that a parameter is set only when the text has
    // it.
    if (tipo >= 0) sql += QStringLiteral(" AND TIPO = :TIPO");
    sql += QStringLiteral(" ORDER BY ID");
    db::Transaction tr(general, db::TransactionOptions::reading());
    db::Query q(tr, sql);
    if (categoria > 0) q.setParam(QStringLiteral("CATEGORIA"), categoria);
    if (tipo >= 0) q.setParam(QStringLiteral("TIPO"), tipo);
    q.execute();
    QVector<TSavedEntry> out;
    while (q.next()) {
        const bool privado = q.value(QStringLiteral("PRIVADO")).toInt() != 0;
        const QVariant owner = q.value(QStringLiteral("USER_ID"));
        // Another user's private entry is dropped here and not in the statement; a private one
        // without an owner is shown to nobody.
        if (privado && (owner.isNull() || owner.toInt() != userId)) continue;
        out.push_back({q.value(QStringLiteral("ID")), q.value(QStringLiteral("NOME")).toString(),
                       q.value(QStringLiteral("DESCRICAO")).toString(),
                       filtros ? q.value(QStringLiteral("FILTRO")).toString() : QString()});
    }
    return out;
}

// ---------------------------------------------------------------- the store

QString TSavedStore::sql(const char* name) const {
    // The table becomes part of the statement's name: "Linha" gives "SavedStore.Filtros.Linha" or
    // "SavedStore.Vistas.Linha". A new statement is therefore needed under both.
    return CoreStatements()(
        QStringLiteral("SavedStore.%1.%2")
            .arg(m_tabela == Filtros ? QStringLiteral("Filtros") : QStringLiteral("Vistas"),
                 QString::fromLatin1(name)));
}

QString TSavedStore::refusalText() const {
    return m_tabela == Filtros
               ? QStringLiteral("Este filtro pertence a outro utilizador e não pode ser alterado!")
               : QStringLiteral("Esta vista pertence a outro utilizador e não pode ser alterada!");
}

QVector<TSavedStore::Row> TSavedStore::list() const {
    db::Transaction tr(m_db, db::TransactionOptions::reading());
    // Which rows the user may see is decided by this statement. Columns are read by position
    // below, so their order in its select must match.
    db::Query q(tr, sql("Visiveis"));
    q.setParam(QStringLiteral("CATEGORIA"), m_categoria);
    q.setParam(QStringLiteral("USER_ID"), m_userId);
    q.execute();
    QVector<Row> out;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toInt();
        r.nome = q.value(1).toString();
        r.descricao = q.value(2).toString();
        r.filtro = q.value(3).toString();
        // A row without an owner is carried as -1, the mark the other methods use too.
        r.userId = q.isNull(4) ? -1 : q.value(4).toInt();
        r.privado = q.value(5).toInt() != 0;
        r.tipo = q.value(6).toInt();
        out.push_back(r);
    }
    tr.commit();
    return out;
}

QStringList TSavedStore::names() const {
    QStringList out;
    for (const Row& r : list()) out << r.nome;
    return out;
}

// Fills owner and privado only when the row exists in this category; callers give them starting
// values. Being visible is not enough to write: update and remove also ask mayWrite.
bool TSavedStore::visible(db::Transaction& tr, int id, int& owner, bool& privado) const {
    db::Query q(tr, sql("Linha"));
    q.setParam(QStringLiteral("ID"), id);
    q.setParam(QStringLiteral("CATEGORIA"), m_categoria);
    q.execute();
    if (!q.next()) return false;
    owner = q.isNull(1) ? -1 : q.value(1).toInt();
    privado = q.value(2).toInt() != 0;
    return !privado || owner == m_userId;
}

bool TSavedStore::save(const QString& nome, const QString& descricao, bool privado, const QByteArray& dados,
                       const QString& filtro, int tipo, int* id, QString* refusal) {
    // Names are stored trimmed and in capitals, so " Meu filtro " and "MEU FILTRO" are one row and
    // the second save replaces the first.
    const QString name = nome.trimmed().toUpper();
    if (name.isEmpty()) {
        if (refusal) *refusal = QStringLiteral("O campo NOME não pode estar vazio!");
        return false;
    }
    bool refused = false;
    const auto unit = [&](db::Transaction& tr) {
        // The unit may run more than once, so a refusal from an earlier attempt must not survive
        // into the next.
        refused = false;
        // The row of the name, held until the end, so that two saves of one name meet
        // on it in turn.
        db::Query dono(tr, sql("Dono"));
        dono.setParam(QStringLiteral("CATEGORIA"), m_categoria);
        dono.setParam(QStringLiteral("NOME"), name);
        dono.execute();
        // No row means a free name. A refusal leaves before anything is written, and is carried
        // out through the flag because it is not a database error to retry.
        if (dono.next() && !mayWrite(dono.isNull(1) ? -1 : dono.value(1).toInt())) {
            refused = true;
            return;
        }
        dono.close();
        db::Query w(tr, sql("Guardar"));
        w.setParam(QStringLiteral("CATEGORIA"), m_categoria);
        w.setParam(QStringLiteral("NOME"), name);
        w.setParam(QStringLiteral("DESCRICAO"), descricao);
        // Only the filters' statement has this parameter.
        if (m_tabela == Filtros) w.setParam(QStringLiteral("FILTRO"), filtro);
        w.setParam(QStringLiteral("DADOS"), dados);
        w.setParam(QStringLiteral("TIPO"), tipo);
        w.setParam(QStringLiteral("USER_ID"), m_userId);
        w.setParam(QStringLiteral("PRIVADO"), privado ? 1 : 0);
        w.execute();
        // The statement hands back the id of the row written; the caller's variable is left alone
        // when the save is refused.
        if (id && w.hasRow()) *id = w.value(0).toInt();
    };
    try {
        db::runWithRetry(m_db, unit);
    } catch (const db::DbError& e) {
        // Another connection added the name meanwhile: this save replaces that row.
        if (e.kind() != db::ErrorKind::UniqueViolation) throw;
        // The whole unit runs again, owner check included: the row now exists, and if this user
        // may not write it the save ends as refused. A second violation goes on to the caller.
        db::runWithRetry(m_db, unit);
    }
    if (refused && refusal) *refusal = refusalText();
    return !refused;
}

bool TSavedStore::update(int id, const QString& nome, const QString& descricao, const QString& filtro,
                         bool privado, QString* refusal) {
    const QString name = nome.trimmed().toUpper();
    if (name.isEmpty()) {
        if (refusal) *refusal = QStringLiteral("O campo NOME não pode estar vazio!");
        return false;
    }
    bool done = false;
    db::runWithRetry(m_db, [&](db::Transaction& tr) {
        int owner = -1;
        bool priv = false;
        // Checked in the transaction that writes, and worked out anew at each attempt. A missing
        // row, one of another category and one the user may not touch all end in the same refusal.
        done = visible(tr, id, owner, priv) && mayWrite(owner);
        if (!done) return;
        db::Query w(tr, sql("Alterar"));
        w.setParam(QStringLiteral("ID"), id);
        w.setParam(QStringLiteral("NOME"), name);
        w.setParam(QStringLiteral("DESCRICAO"), descricao);
        if (m_tabela == Filtros) w.setParam(QStringLiteral("FILTRO"), filtro);
        w.setParam(QStringLiteral("PRIVADO"), privado ? 1 : 0);
        // A row that had no owner becomes this user's; otherwise the owner stays, even when
        // someone else makes the change.
        w.setParam(QStringLiteral("USER_ID"), owner < 0 ? QVariant(m_userId) : QVariant(owner));
        w.execute();
    });
    if (!done && refusal) *refusal = refusalText();
    return done;
}

bool TSavedStore::remove(int id, QString* refusal) {
    bool done = false;
    db::runWithRetry(m_db, [&](db::Transaction& tr) {
        int owner = -1;
        bool priv = false;
        // Same check as in update, so a row that cannot be changed cannot be removed either.
        done = visible(tr, id, owner, priv) && mayWrite(owner);
        if (!done) return;
        db::Query w(tr, sql("Eliminar"));
        w.setParam(QStringLiteral("ID"), id);
        w.execute();
    });
    if (!done && refusal) *refusal = refusalText();
    return done;
}

QByteArray TSavedStore::load(int id) const {
    db::Transaction tr(m_db, db::TransactionOptions::reading());
    db::Query q(tr, sql("Linha"));
    q.setParam(QStringLiteral("ID"), id);
    q.setParam(QStringLiteral("CATEGORIA"), m_categoria);
    q.execute();
    QByteArray out;
    if (q.next()) {
        const bool privado = q.value(2).toInt() != 0;
        const int owner = q.isNull(1) ? -1 : q.value(1).toInt();
        // An empty result covers a missing row, null data and another user's private row alike;
        // the caller cannot tell them apart.
        if ((!privado || owner == m_userId) && !q.isNull(3)) out = q.value(3).toByteArray();
    }
    tr.commit();
    return out;
}

// Finds the row by id alone and returns private ones too: checking the owner is left to the
// caller, as ApplySavedFilter does.
std::optional<TSavedFilter> LoadSavedFilter(db::Database& general, int filterId) {
    db::Transaction tr(general, db::TransactionOptions::reading());
    db::Query q(tr, CoreSql("SavedFilters.SelectFiltros"));
    q.setParam(QStringLiteral("ID"), filterId);
    q.execute();
    if (!q.next()) return std::nullopt;
    TSavedFilter f;
    f.id = q.value(QStringLiteral("ID")).toInt();
    f.categoria = q.value(QStringLiteral("CATEGORIA")).toInt();
    f.nome = q.value(QStringLiteral("NOME")).toString();
    f.descricao = q.value(QStringLiteral("DESCRICAO")).toString();
    f.filtro = q.value(QStringLiteral("FILTRO")).toString();
    f.dados = q.value(QStringLiteral("DADOS")).toByteArray();
    f.tipo = q.value(QStringLiteral("TIPO")).toInt();
    f.userId = q.value(QStringLiteral("USER_ID"));
    f.privado = q.value(QStringLiteral("PRIVADO")).toInt() != 0;
    return f;
}

// A missing data set, a missing row or another kind of data set gives a quiet false; a filter that
// is found but cannot be used also shows the error box. The criteria in applied are written only
// on success.
bool ApplySavedFilter(db::Database& general, int currentUserId, int filterId, DataSet* dataSet,
                      FilterCriteria* applied) {
    if (!dataSet) return false;
    const std::optional<TSavedFilter> row = LoadSavedFilter(general, filterId);
    if (!row) return false;
    // Only a Firebird data set filters in the database.
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!ds) return false;
    if (row->privado && !ownedBy(*row, currentUserId)) return invalidFilter();

    // Stored criteria come first, and if they fail the free text is not tried. Data with tipo 0 is
    // passed over and leaves only the free text.
    if (!row->dados.isEmpty() && row->tipo > 0) {
        try {
            const FilterCriteria criteria = FilterCriteria::fromData(row->dados);
            applyFilterCriteria(*ds, criteria, kGridFilterCondition);
            if (applied) *applied = criteria;
            return true;
        } catch (const FilterCriteriaError&) {
            return invalidFilter();
        } catch (const db::DbError&) {
            // The server refused the condition; applyFilterCriteria put the last one back.
            return invalidFilter();
        }
    }
    // Free text goes into the statement as written, so it is taken only from a private filter,
    // which the check above has already tied to the current user. A shared filter with nothing but
    // free text ends as invalid.
    if (!row->filtro.trimmed().isEmpty() && row->privado && applyFreeText(*ds, row->filtro)) {
        // Free text has no criteria to show, so the caller gets an empty set in place of older
        // ones.
        if (applied) *applied = FilterCriteria();
        return true;
    }
    return invalidFilter();
}

bool ApplySavedFilter(int filterId, DataSet* dataSet, FilterCriteria* applied) {
    TMyDM* dm = CurrentDataModule();
    if (!dm || !dataSet) return false;
    // Starts false, so it stays so unless the guarded call runs to its end.
    bool done = false;
    dm->Guard([&] { done = ApplySavedFilter(dm->MainDatabase(), dm->UserID, filterId, dataSet, applied); });
    return done;
}

} // namespace kv

namespace {

SavedFilterApplier& filterApplier() {
    // Created at first use, so it can be set from another file's start-up code whatever the order
    // of initialisation.
    static SavedFilterApplier a;
    return a;
}

} // namespace

SavedFilterApplier SetSavedFilterApplier(SavedFilterApplier applier) {
    // The former applier is handed back, so a caller can put it in again later; an empty one
    // switches the controller route off.
    SavedFilterApplier previous = std::move(filterApplier());
    filterApplier() = std::move(applier);
    return previous;
}

bool ApplySavedFilter(int filterId, QObject* controller) {
    // Without a controller or an applier nothing is tried and no message is shown.
    if (!controller || !filterApplier()) return false;
    return filterApplier()(filterId, controller);
}
