/*
 * An editor for one field of a data set, with a row of optional buttons that pick, clear or open
 * what the field refers to. Each button runs a method that asks the binder for its data set at
 * that moment and does nothing if what it needs is missing. Values are written to the data set,
 * not to the editor. Steps that may fail run through guarded, which turns exceptions into
 * messages.
 */
#include "platform/ui/LookupField.h"

#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBControls.h"

#include <QHBoxLayout>
#include <QToolButton>

using kv::DataSet;

TLookupField::TLookupField(kv::ui::TDataBinder& binder, const QString& field, Options options,
                           QWidget* parent)
    : QWidget(parent), m_binder(binder), m_field(field), m_options(std::move(options)) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // An editor supplied by the caller is only placed here; the binder is given just the combo
    // built below.
    if (m_options.editor) {
        h->addWidget(m_options.editor, 1);
    } else {
        m_combo = new kv::ui::TLookupComboBox(m_options.listName);
        m_combo->setObjectName(QStringLiteral("lcb") + field);
        binder.bind(m_combo, field);
        h->addWidget(m_combo, 1);
    }
    if (m_options.pick)
        addButton(QStringLiteral("…"), QStringLiteral("btnEscolher") + field, &TLookupField::Pick);
    if (m_options.clear)
        addButton(QStringLiteral("X"), QStringLiteral("btnLimpar") + field, &TLookupField::Clear);
    if (m_options.openTable)
        addButton(QStringLiteral("#"), QStringLiteral("btnTabela") + field, &TLookupField::OpenTable);
    if (m_options.openRecord)
        addButton(QStringLiteral("Abrir Ficha"), QStringLiteral("btnFicha") + field,
                  &TLookupField::OpenRecord);
}

// The button takes no focus, so a click does not pull it out of the editor. Adding it to the
// layout makes it a child, which is how Button finds it.
QToolButton* TLookupField::addButton(const QString& text, const QString& objectName,
                                     void (TLookupField::*run)()) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setObjectName(objectName);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [this, run] { (this->*run)(); });
    layout()->addWidget(b);
    return b;
}

// Searches by caption and returns null when that button was not asked for in the options.
QToolButton* TLookupField::Button(const QString& text) const {
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

namespace {

// Runs a step that may write the field; a refusal of the data set's guards is silent,
// a database error is shown once.
template <typename F> void guarded(F&& f) {
    // The handlers are tried in order, so the general one must stay last. Exceptions must not
    // leave a slot, as Qt does not support throwing through signal delivery.
    try {
        f();
    } catch (const kv::Abort&) {
    } catch (const kv::db::DbError& e) {
        kv::ReportError(kv::db::userMessage(e));
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
}

} // namespace

void TLookupField::Clear() {
    DataSet* ds = m_binder.dataSet();
    // Only a row being edited or inserted is cleared: "X" never starts an edit.
    if (!ds || !ds->active() || !ds->isEditing()) return;
    guarded([&] { ds->setValue(m_field, QVariant()); });
}

void TLookupField::Pick() {
    DataSet* ds = m_binder.dataSet();
    if (!ds || !ds->active() || !m_options.pick) return;
    const QVariant chosen = m_options.pick(ds->value(m_field));
    // An invalid result means nothing was chosen. It is tested before edit(), so a cancelled pick
    // leaves the row out of edit mode.
    if (!chosen.isValid()) return;
    guarded([&] {
        // Unlike Clear, a pick starts the edit itself. If edit() throws, the value is not written.
        if (!ds->isEditing()) ds->edit();
        ds->setValue(m_field, chosen);
    });
}

void TLookupField::OpenTable() {
    if (m_options.openTable) guarded([&] { m_options.openTable(); });
}

void TLookupField::OpenRecord() {
    DataSet* ds = m_binder.dataSet();
    if (!ds || !ds->active() || !m_options.openRecord) return;
    const QVariant key = ds->value(m_field);
    // An empty field refers to no record, so there is nothing to open.
    if (kv::isNullValue(key)) return;
    guarded([&] { m_options.openRecord(key); });
}
