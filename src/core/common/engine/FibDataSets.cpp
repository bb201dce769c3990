/*
 * Creates, clones, closes and fills Firebird data sets with one common setup. NewFIBDataSet is the
 * single place where commit mode and formats are set, and CloneFIBDataSet goes through it; a clone
 * gets its statements separately from CopyDataSetSQL.
 */
#include "core/common/engine/FibDataSets.h"

#include "platform/db/Transaction.h"

namespace kv {

FibDataSet* NewFIBDataSet(QObject* owner, db::Database& db, db::Transaction* readTransaction,
                          db::Transaction* updateTransaction) {
    auto* ds = new FibDataSet(db, owner);
    ds->setReadTransaction(readTransaction);
    ds->setUpdateTransaction(updateTransaction);
    ds->setAutoCommit(true);
    ds->dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    ds->dateFormat = QStringLiteral("yyyy-MM-dd");
    ds->timeFormat = QStringLiteral("HH:mm:ss");
    return ds;
}

void CloseFIBDataSet(FibDataSet& dataSet) {
    // The pending edit is dropped first, so that closing finds nothing left to store. The
    // transactions are committed last, once the data set no longer reads through them.
    if (dataSet.isEditing()) dataSet.cancel();
    dataSet.close();
    for (db::Transaction* tr : {&dataSet.readTransaction(), &dataSet.updateTransaction()})
        if (tr->isActive()) tr->commit();
}

void AppendCopyOfCurrent(DataSet& dataSet, const QStringList& skip) {
    dataSet.checkBrowseMode();
    // The values are gathered before append, because append makes the new, empty row the current
    // one and the source row could no longer be read.
    QVector<QPair<int, QVariant>> values;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field& f = dataSet.field(i);
        if (!f.isData() || f.readOnly() || skip.contains(f.name().toUpper())) continue;
        values.append({i, f.value()});
    }
    dataSet.append();
    for (const auto& [index, value] : values) dataSet.setValue(index, value);
}

FibDataSet* CloneFIBDataSet(const FibDataSet& dataSet) {
    return NewFIBDataSet(dataSet.parent(), dataSet.database(), dataSet.assignedReadTransaction(),
                         dataSet.assignedUpdateTransaction());
}

void CopyDataSetSQL(const FibDataSet* source, FibDataSet* target) {
    if (!source || !target || source == target) return;
    target->setSelectSql(source->selectSql());
    target->setRefreshSql(source->refreshSql());
    target->setInsertSql(source->insertSql());
    target->setUpdateSql(source->updateSql());
}

void CreateFieldsWithOrigin(FibDataSet& dataSet) {
    if (dataSet.active()) return;
    // The old fields go first, so that none from an earlier select stays beside the new ones.
    dataSet.clearFields();
    dataSet.prepareFields();
}

} // namespace kv
