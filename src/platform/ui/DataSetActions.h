#pragma once

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <exception>
#include <functional>

class QAction;

namespace kv::ui {

// The record actions of a data set (insert, post, edit, cancel, delete and the four
// moves), enabled from its state. Insert appends at the end; a Before handler that
// aborts stops the action silently, any other failure goes to onError.
class TDataSetActions : public QObject {
    Q_OBJECT
public:
    enum Kind { Insert, Post, Edit, Cancel, Delete, First, Prior, Next, Last, KindCount };
    enum class Captions { Main, Detail };

    explicit TDataSetActions(QObject* parent = nullptr, Captions captions = Captions::Main);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_ds; }
    QAction* action(Kind kind) const { return m_actions[kind]; }

    // Runs what the action does; false when it did not happen (disabled, aborted or failed).
    bool run(Kind kind);
    void updateStates();

    // The four moves done elsewhere (a record read by key): answers whether it moved; a
    // move that finds no row leaves the current one, so the moves stay enabled on any row.
    std::function<bool(Kind)> move;
    // Runs before every action (editors write their pending text here).
    std::function<void()> beforeAction;
    // Whether an action may run now besides the data set's state (unset: always);
    // one that may not is disabled and does nothing.
    std::function<bool(Kind)> allow;
    // A failure other than an abort; without one, an error box with its text.
    std::function<void(const std::exception&)> onError;

private:
    QPointer<DataSet> m_ds;
    std::array<QAction*, KindCount> m_actions{};
    QList<QMetaObject::Connection> m_links;
};

// The text a failure shows: the database's (translated by db::userMessage), the data
// set's or the filter's own message.
QString ErrorText(const std::exception& e);

} // namespace kv::ui
