/*
 * Ties nine record actions (insert, post, edit, cancel, delete and four moves) to one data set at
 * a time. The constructor builds the actions, and setDataSet links the data set's signals to
 * updateStates, which works out afresh what is enabled. A triggered action goes through run, which
 * asks the optional hooks, calls the data set and refreshes the states whether the call succeeds
 * or throws. Failures become text through ErrorText unless onError takes them.
 */
#include "platform/ui/DataSetActions.h"

#include "platform/data/DataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/db/DbError.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>

namespace kv::ui {

// Tries the program's own exception types first, as each carries its own message; anything else
// falls back to what(), read in the local 8-bit encoding.
QString ErrorText(const std::exception& e) {
    if (const auto* db = dynamic_cast<const db::DbError*>(&e)) return db::userMessage(*db);
    if (const auto* ds = dynamic_cast<const DataSetError*>(&e)) return ds->message();
    if (const auto* fc = dynamic_cast<const FilterCriteriaError*>(&e)) return fc->message();
    return QString::fromLocal8Bit(e.what());
}

TDataSetActions::TDataSetActions(QObject* parent, Captions captions) : QObject(parent) {
    const bool main = captions == Captions::Main;
    // The captions must stand in the order of Kind: the loop index picks the text, the slot in
    // m_actions and the Kind given to run().
    const char* const texts[KindCount] = {"&Inserir",
                                          "&Guardar",
                                          main ? "A&lterar" : "&Alterar",
                                          "&Cancelar",
                                          main ? "&Apagar" : "&Eliminar",
                                          "Primeiro",
                                          "Anterior",
                                          "Próximo",
                                          "Último"};
    for (int k = 0; k < KindCount; ++k) {
        auto* a = new QAction(QString::fromUtf8(texts[k]), this);
        connect(a, &QAction::triggered, this, [this, k] { run(Kind(k)); });
        m_actions[k] = a;
    }
    if (main) {
        m_actions[First]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
        m_actions[Prior]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
        m_actions[Next]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
        m_actions[Last]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    }
    updateStates();
}

// The old links go first, so a data set no longer shown can't refresh the actions. Null is
// accepted and leaves every action disabled.
void TDataSetActions::setDataSet(DataSet* dataSet) {
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_ds = dataSet;
    if (m_ds) {
        for (auto signal : {&DataSet::stateChanged, &DataSet::dataSetReset})
            m_links << connect(m_ds, signal, this, &TDataSetActions::updateStates);
        m_links << connect(m_ds, &DataSet::currentRowChanged, this, &TDataSetActions::updateStates)
                << connect(m_ds, &DataSet::rowsInserted, this, &TDataSetActions::updateStates)
                << connect(m_ds, &DataSet::rowsRemoved, this, &TDataSetActions::updateStates);
    }
    updateStates();
}

void TDataSetActions::updateStates() {
    const bool active = m_ds && m_ds->active();
    const bool editing = active && m_ds->isEditing();
    const bool browsing = active && !editing;
    // True without an active data set too, which keeps the bof(), eof() and recNo() calls below
    // from reaching a null pointer.
    const bool empty = !active || m_ds->isEmpty();
    m_actions[Insert]->setEnabled(browsing && !m_ds->readOnly());
    m_actions[Post]->setEnabled(editing);
    m_actions[Cancel]->setEnabled(editing);
    m_actions[Edit]->setEnabled(browsing && !empty && !m_ds->readOnly());
    m_actions[Delete]->setEnabled(browsing && !empty && !m_ds->readOnly());
    // With a move hook the data set's own ends don't count. Otherwise recNo() 0 disables First and
    // Prior even while bof() is still false.
    const bool atStart = move ? false : empty || m_ds->bof() || m_ds->recNo() <= 0;
    const bool atEnd = move ? false : empty || m_ds->eof();
    m_actions[First]->setEnabled(browsing && !atStart);
    m_actions[Prior]->setEnabled(browsing && !atStart);
    m_actions[Next]->setEnabled(browsing && !atEnd);
    m_actions[Last]->setEnabled(browsing && !atEnd);
    // The hook can only narrow: it is asked about actions already enabled and never enables one.
    if (allow)
        for (int k = 0; k < KindCount; ++k)
            if (m_actions[k]->isEnabled() && !allow(Kind(k))) m_actions[k]->setEnabled(false);
}

bool TDataSetActions::run(Kind kind) {
    if (!m_ds || !m_ds->active()) return false;
    if (allow && !allow(kind)) return false;
    if (beforeAction) beforeAction();
    try {
        switch (kind) {
        case Insert:
            m_ds->append();
            break;
        case Post:
            m_ds->post();
            break;
        case Edit:
            m_ds->edit();
            break;
        case Cancel:
            m_ds->cancel();
            break;
        case Delete:
            m_ds->deleteRecord();
            break;
        case First:
        case Prior:
        case Next:
        case Last:
            // The hook replaces the data set's own navigation, and its result becomes run's, so
            // false here means no move, without an error shown.
            if (move) {
                const bool moved = move(kind);
                updateStates();
                return moved;
            }
            if (kind == First)
                m_ds->first();
            else if (kind == Prior)
                m_ds->prior();
            else if (kind == Next)
                m_ds->next();
            else
                m_ds->last();
            break;
        case KindCount:
            return false;
        }
    } catch (const Abort&) {
        // Abort is caught ahead of the general handler, so it ends the action without a message.
        updateStates();
        return false;
    } catch (const std::exception& e) {
        // Refreshed before the error is reported, so the actions already match the data set when
        // onError or the box runs.
        updateStates();
        if (onError)
            onError(e);
        else
            ErrorBox(ErrorText(e));
        return false;
    }
    updateStates();
    return true;
}

} // namespace kv::ui
