#pragma once

// A detail data set that follows the current row of its master: reopened on the master's
// keys whenever the master moves, posts, cancels or deletes; a new detail row takes the
// master's keys; and a detail row waits for a saved master.

#include "platform/data/DataSetEvent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

namespace kv {
class DataSet;
class FibDataSet;

class TMasterDetailLink : public QObject {
    Q_OBJECT
public:
    // A master field and the detail's column (and select parameter) of the same value.
    struct Key {
        QString master;
        QString detail;
    };
    static QString MasterNotSavedText() { return QStringLiteral("Guarde o registo principal primeiro!!"); }

    TMasterDetailLink(DataSet& master, FibDataSet& detail, QVector<Key> keys, QObject* parent = nullptr);
    ~TMasterDetailLink() override;

    DataSet& Master() const { return m_master; }
    FibDataSet& Detail() const { return m_detail; }
    // Whether the master has a stored row the detail can hang from.
    bool MasterSaved() const;
    // The detail read again for the master's current row (none while the master is new
    // or empty); a detail row being edited is abandoned.
    void Refresh();
    // The detail closed and its transactions ended; the link stays.
    void Close();
    // What a detail row asked for before the master is stored is told.
    void SetMasterNotSavedMessage(const QString& text) { m_notSaved = text; }
    // While off, the master's moves leave the detail alone (a page not shown yet).
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // A key a new detail row takes from the master without selecting by it (a budget's
    // notes are read for every version and written with the version shown).
    void AddNewRowKey(const Key& key) { m_newRowKeys.append(key); }

private:
    void setKeys(DataSet& detail);

    DataSet& m_master;
    FibDataSet& m_detail;
    // Either may go first when both belong to the same owner.
    QPointer<DataSet> m_masterAlive;
    QPointer<FibDataSet> m_detailAlive;
    QVector<Key> m_keys;
    QVector<Key> m_newRowKeys;
    bool m_active = true;
    bool m_opened = false; // the master's opening read the detail; its first scroll need not
    QString m_notSaved = MasterNotSavedText();
    QVector<std::pair<DataSetEvent<DataSet&>*, int>> m_masterHandlers;
    QVector<std::pair<DataSetEvent<DataSet&>*, int>> m_detailHandlers;
};

} // namespace kv
