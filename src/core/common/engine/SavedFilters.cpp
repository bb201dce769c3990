#include "core/common/engine/SavedFilters.h"

#include "core/CoreSql.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

namespace kv {

namespace {

const QString kSetFilter = QStringLiteral("SetFilter");

bool invalidFilter() {
    DeliverMessage(MessageKind::ErrorRetry, QStringLiteral("Erro"), QStringLiteral("Filtro inválido!"));
    return false;
}

bool ownedBy(const TSavedFilter& f, int userId) {
    return f.userId.isValid() && !f.userId.isNull() && f.userId.toInt() == userId;
}

// The free text as the data set's "SetFilter"; a text the server refuses leaves the
// condition as it was.
bool applyFreeText(FibDataSet& ds, const QString& text) {
    const bool wasOpen = ds.active();
    const bool wasApplied = ds.conditionsApplied();
    std::optional<FibDataSet::Condition> previous;
    if (const FibDataSet::Condition* c = ds.condition(kSetFilter)) previous = *c;
    try {
        ApplySetFilter(&ds, text);
        return true;
    } catch (const db::DbError&) {
        ds.close();
        if (previous)
            ds.setCondition(kSetFilter, previous->text, previous->enabled, previous->params);
        else
            ds.setCondition(kSetFilter, QString(), false);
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
    sql += QStringLiteral(" WHERE 1 = 1");
    if (categoria > 0) sql += QStringLiteral(" AND CATEGORIA = :CATEGORIA");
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
        if (privado && (owner.isNull() || owner.toInt() != userId)) continue;
        out.push_back({q.value(QStringLiteral("ID")), q.value(QStringLiteral("NOME")).toString(),
                       q.value(QStringLiteral("DESCRICAO")).toString(),
                       filtros ? q.value(QStringLiteral("FILTRO")).toString() : QString()});
    }
    return out;
}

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

bool ApplySavedFilter(db::Database& general, int currentUserId, int filterId, DataSet* dataSet,
                      FilterCriteria* applied) {
    if (!dataSet) return false;
    const std::optional<TSavedFilter> row = LoadSavedFilter(general, filterId);
    if (!row) return false;
    // Only a Firebird data set filters in the database.
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!ds) return false;
    if (row->privado && !ownedBy(*row, currentUserId)) return invalidFilter();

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
    if (!row->filtro.trimmed().isEmpty() && row->privado && applyFreeText(*ds, row->filtro)) {
        if (applied) *applied = FilterCriteria();
        return true;
    }
    return invalidFilter();
}

bool ApplySavedFilter(int filterId, DataSet* dataSet, FilterCriteria* applied) {
    TMyDM* dm = CurrentDataModule();
    if (!dm || !dataSet) return false;
    bool done = false;
    dm->Guard([&] { done = ApplySavedFilter(dm->MainDatabase(), dm->UserID, filterId, dataSet, applied); });
    return done;
}

} // namespace kv

namespace {

SavedFilterApplier& filterApplier() {
    static SavedFilterApplier a;
    return a;
}

} // namespace

SavedFilterApplier SetSavedFilterApplier(SavedFilterApplier applier) {
    SavedFilterApplier previous = std::move(filterApplier());
    filterApplier() = std::move(applier);
    return previous;
}

bool ApplySavedFilter(int filterId, QObject* controller) {
    if (!controller || !filterApplier()) return false;
    return filterApplier()(filterId, controller);
}
