/*
 * Connects editor widgets to the fields of a data set's current record and lays them out as a
 * captioned form. Each binding is a link with one function that shows a value and one that reads
 * it back; signals of the data set redraw the links, while a change by the user marks its link
 * dirty, starts editing if needed and is then written to the field. Typed text is written only
 * when its editor is left or Enter is pressed, so flush() has to run before the record's values
 * are relied on. The layout creates editors, binds them and leaves each caption label in a
 * property of its editor, where the binder finds it to name a field in errors. Lookup combos fill
 * themselves from a shared registry and follow its changes.
 */
#include "platform/ui/DBControls.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/MessageBoxes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QValidator>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QToolButton>

namespace kv::ui {

// --- lookup combo ------------------------------------------------------------------------

TLookupComboBox::TLookupComboBox(const QString& listName, QWidget* parent) : QComboBox(parent) {
    if (!listName.isEmpty()) setListName(listName);
    // activated comes only from a choice by the user, so setValue() and setList() never raise
    // valueChosen.
    connect(this, &QComboBox::activated, this, [this](int) { emit valueChosen(value()); });
}

void TLookupComboBox::setList(const LookupList& list) {
    clear();
    for (const LookupItem& item : list.items()) addItem(item.text, item.value);
    setEnabled(!list.readOnly);
    // Adding the first item to an empty combo selects it; without this reset the first entry would
    // look like a stored value.
    setCurrentIndex(-1);
}

TLookupComboBox::~TLookupComboBox() {
    // The registered callback captures this, so it must not outlive the combo.
    LookupRegistry::instance().changed.remove(m_follow);
}

void TLookupComboBox::setListName(const QString& listName) {
    m_listName = listName.toUpper();
    setList(LookupRegistry::instance().get(listName));
    // One registration is enough for the combo's whole life, because the callback compares with
    // m_listName as it stands at the time of the change.
    if (m_follow) return;
    m_follow = LookupRegistry::instance().changed.add([this](const QString& name) {
        if (name != m_listName) return;
        // Refilling clears the selection and sets the enabled state from the list alone, so both
        // are saved first. A combo that was disabled stays disabled, and the old value is selected
        // again if the new list still has it.
        const QVariant current = value();
        const bool enabled = isEnabled();
        const LookupList& list = LookupRegistry::instance().get(name);
        setList(list);
        setEnabled(enabled && !list.readOnly);
        setValue(current);
    });
}

namespace {
// Whatever is typed reads in upper case.
class TUpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // The line edit takes over the changed text. As the answer is Acceptable for any input,
        // Enter is never held back by the validator.
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

// The order matters: the line edit exists only once the combo is editable, and the validator and
// the length limit are set on it. NoInsert keeps Enter from adding the typed text to the list.
void TLookupComboBox::setFreeText(bool on, int maxLength) {
    setEditable(on);
    if (!on) return;
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setValidator(new TUpperCase(lineEdit()));
    if (maxLength > 0) lineEdit()->setMaxLength(maxLength);
    // Enter on a typed text chooses it as it would an item.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { emit valueChosen(value()); });
}

// Gives the data behind the choice, or null when nothing is chosen. In an editable combo the text
// decides, since the current index may still point to an item the user has typed over.
QVariant TLookupComboBox::value() const {
    if (isEditable()) {
        const QString typed = currentText().trimmed();
        if (typed.isEmpty()) return {};
        // Checked before the search so that, of two items with the same text, the one actually
        // chosen supplies the data rather than the first one found.
        if (currentIndex() >= 0 && itemText(currentIndex()) == typed) return currentData();
        const int i = findText(typed, Qt::MatchFixedString);
        // The search ignores case; a text that matches no item is itself the value.
        return i >= 0 ? itemData(i) : QVariant(typed);
    }
    return currentIndex() < 0 ? QVariant() : currentData();
}

// Values are compared as strings, so a number 5 finds an item holding "5", and the first match
// wins. A null value matches only an item without data, never one whose data is an empty text or
// zero.
void TLookupComboBox::setValue(const QVariant& value) {
    int found = -1;
    const bool empty = !value.isValid() || value.isNull();
    for (int i = 0; i < count() && found < 0; ++i) {
        const QVariant item = itemData(i);
        const bool itemEmpty = !item.isValid() || item.isNull();
        if (empty || itemEmpty) {
            if (empty && itemEmpty) found = i;
        } else if (item.toString() == value.toString()) {
            found = i;
        }
    }
    setCurrentIndex(found);
    // A value outside the list can still be shown when free text is allowed; otherwise the combo
    // shows no selection.
    if (found < 0 && isEditable()) setEditText(empty ? QString() : value.toString());
}

// --- binder ----------------------------------------------------------------------------

TDataBinder::TDataBinder(QObject* parent) : QObject(parent) {}

void TDataBinder::setDataSet(DataSet* dataSet) {
    // The former data set must stop driving these editors before another one takes over.
    for (const auto& c : m_dsLinks) disconnect(c);
    m_dsLinks.clear();
    m_ds = dataSet;
    if (m_ds) {
        m_dsLinks << connect(m_ds, &DataSet::currentRowChanged, this, &TDataBinder::refresh)
                  << connect(m_ds, &DataSet::dataSetReset, this, &TDataBinder::refresh)
                  << connect(m_ds, &DataSet::stateChanged, this, &TDataBinder::refresh)
                  << connect(m_ds, &DataSet::rowChanged, this, [this](int row) {
                         // Changes to other rows do not concern the editors, which show the
                         // current one.
                         if (m_ds && row == m_ds->currentDisplayRow()) refresh();
                     });
    }
    // Runs for a null data set too, which empties and disables the editors.
    refresh();
}

// Links are held by pointer because the handlers made in bind() keep a reference to theirs: its
// address has to stay the same as the list grows, and a link must not be removed while its editor
// can still send signals. The first value is shown here, before bind() connects those signals.
TDataBinder::Link& TDataBinder::add(QWidget* w, const QString& field,
                                    std::function<void(const QVariant&)> show,
                                    std::function<QVariant()> read) {
    auto link = std::make_unique<Link>();
    link->widget = w;
    link->field = field;
    link->show = std::move(show);
    link->read = std::move(read);
    m_links.push_back(std::move(link));
    Link& l = *m_links.back();
    showLink(l);
    applyReadOnly(l);
    return l;
}

void TDataBinder::showLink(Link& link) {
    if (!link.widget) return;
    // Some editors emit their change signal for a value set by code as well; touched() ignores
    // such signals while this flag is up. The former state comes back on every way out, exceptions
    // included.
    const QScopedValueRollback<bool> busy(m_showing, true);
    // What is shown from here on is the stored value, so nothing is left to write.
    link.dirty = false;
    QVariant v;
    const Field* f = m_ds && m_ds->active() ? m_ds->findField(link.field) : nullptr;
    // Without a record there is nothing to read, and the editor gets a null value; a record being
    // appended to an empty data set does count.
    if (f && (!m_ds->isEmpty() || m_ds->isEditing())) v = f->value();
    // A text takes no more than its column holds, rather than being refused when saved.
    if (auto* edit = qobject_cast<QLineEdit*>(link.widget.data()); edit && f && isTextType(f->type()))
        edit->setMaxLength(f->size() > 0 ? f->size() : 32767);
    link.show(v);
    link.widget->setEnabled(enabled(link));
}

void TDataBinder::applyReadOnly(Link& link) {
    QWidget* w = link.widget;
    if (!w) return;
    // Editors that can be read-only stay enabled, their text selectable; one the window
    // made read-only itself is left as it is.
    auto apply = [&](auto* e) {
        if (m_readOnly && !e->isReadOnly()) {
            e->setReadOnly(true);
            // Remembers that the binder set the state, so that leaving read-only mode frees just
            // these editors.
            link.madeReadOnly = true;
        } else if (!m_readOnly && link.madeReadOnly) {
            e->setReadOnly(false);
            link.madeReadOnly = false;
        }
    };
    if (auto* e = qobject_cast<QLineEdit*>(w))
        apply(e);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        apply(e);
    else if (auto* e = qobject_cast<QAbstractSpinBox*>(w))
        apply(e);
    // Covers the editors that have no read-only state, such as check boxes and combos: enabled()
    // turns them off instead.
    w->setEnabled(enabled(link));
}

// An editor is usable only with an active data set that has its field and without a lock.
// Read-only mode disables just the kinds that cannot be made read-only.
bool TDataBinder::enabled(const Link& link) const {
    QWidget* w = link.widget;
    const bool readOnlyCapable = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                                 qobject_cast<QAbstractSpinBox*>(w);
    return m_ds && m_ds->active() && m_ds->findField(link.field) && !link.locked &&
           !(m_readOnly && !readOnlyCapable);
}

void TDataBinder::setReadOnly(bool readOnly) {
    if (m_readOnly == readOnly) return;
    // Set before the loop, since showLink() and applyReadOnly() both consult it.
    m_readOnly = readOnly;
    for (auto& l : m_links) {
        // Nothing typed and not written survives into a document that only shows.
        if (readOnly && l->dirty) showLink(*l);
        applyReadOnly(*l);
    }
}

void TDataBinder::setLocked(QWidget* editor, bool locked) {
    for (auto& l : m_links)
        if (l->widget == editor) {
            // Kept in the link, not just applied to the widget, because each later refresh works
            // out the enabled state anew. The editor passed in must be the bound widget itself,
            // not a container around it.
            l->locked = locked;
            // What is typed there stays: only whether it can be used changes.
            l->widget->setEnabled(enabled(*l));
        }
}

void TDataBinder::refresh() {
    // While editing, what the user typed and has not yet written stays in its editor.
    const bool editing = m_ds && m_ds->isEditing();
    for (auto& l : m_links)
        if (!(editing && l->dirty)) showLink(*l);
}

// Memos have no signal for the end of editing, so bind() installs this filter on them and their
// text is written when the focus leaves. The event is passed on as usual.
bool TDataBinder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        for (auto& l : m_links)
            if (l->widget == watched) write(*l);
    return QObject::eventFilter(watched, event);
}

void TDataBinder::fail(const std::exception& e) {
    if (onError)
        onError(e);
    else
        ErrorBox(ErrorText(e));
}

// Called on each change by the user; true means the data set is in editing and the link waits to
// be written. On refusal the editor shows the stored value again and the caller must not write.
bool TDataBinder::touched(Link& link) {
    if (m_showing || !m_ds || !m_ds->active()) return false;
    if (m_readOnly) {
        showLink(link);
        return false;
    }
    // Set before editing starts: the state change makes refresh() run, and only dirty links are
    // spared there. Otherwise the character just typed would be replaced by the stored value.
    link.dirty = true;
    if (m_ds->isEditing()) return true;
    try {
        // Editing starts with the first change, through the data set's guards.
        if (m_ds->isEmpty())
            m_ds->append();
        else
            m_ds->edit();
    } catch (const Abort&) {
        // An Abort ends the attempt silently; other exceptions are also reported through fail().
        showLink(link);
        return false;
    } catch (const std::exception& e) {
        showLink(link);
        fail(e);
        return false;
    }
    return true;
}

// Having nothing to write counts as success; false means the field refused the value, the error
// was reported and the stored value is back in the editor.
bool TDataBinder::write(Link& link) {
    if (!link.dirty || !link.widget || !m_ds || !m_ds->isEditing()) return true;
    // Cleared before the attempt, because an error box takes the focus and the editor may then ask
    // to be written again; that second call finds nothing to do. It also lets a refresh set off by
    // setValue() show the value as stored.
    link.dirty = false;
    try {
        // A refused value names the field by the caption beside its editor.
        const auto* label = qobject_cast<QLabel*>(link.widget->property("captionLabel").value<QObject*>());
        Field* f = m_ds->findField(link.field);
        // Only a field whose label is still its bare name is given the caption; a label set
        // elsewhere is kept.
        if (label && f && f->displayLabel() == f->name()) {
            // "&Name:" becomes "Name".
            QString caption = label->text().remove(QLatin1Char('&')).trimmed();
            while (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
            if (!caption.isEmpty()) f->setDisplayLabel(caption);
        }
        m_ds->setValue(link.field, link.read());
    } catch (const std::exception& e) {
        fail(e);
        showLink(link);
        return false;
    }
    return true;
}

bool TDataBinder::flush() {
    bool ok = true;
    // write() stands before ok so that every link is tried even after one has failed.
    for (auto& l : m_links) ok = write(*l) && ok;
    return ok;
}

// Typed text counts as pending only while the data set is editing and the editor still exists.
bool TDataBinder::pending() const {
    if (!m_ds || !m_ds->isEditing()) return false;
    for (const auto& l : m_links)
        if (l->dirty && l->widget) return true;
    return false;
}

// The first link of the field is the one returned when several editors share it; field names are
// compared without regard to case.
QWidget* TDataBinder::editorOf(const QString& field) const {
    for (const auto& l : m_links)
        if (l->field.compare(field, Qt::CaseInsensitive) == 0) return l->widget;
    return nullptr;
}

QLineEdit* TDataBinder::bind(QLineEdit* edit, const QString& field) {
    // Numbers are shown and read as the user writes them (the locale's decimal comma,
    // the field's display format); the rest as they are.
    auto numero = [this, field]() -> const Field* {
        // Looked up at each use, because the data set may be set or replaced after the editor is
        // bound.
        const Field* f = m_ds ? m_ds->findField(field) : nullptr;
        return f && isFloatType(f->type()) ? f : nullptr;
    };
    Link& l = add(
        edit, field,
        [edit, numero](const QVariant& v) {
            const Field* f = numero();
            if (v.isNull())
                edit->clear();
            else if (f)
                edit->setText(f->displayFormat().isEmpty()
                                  ? QLocale().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest)
                                  : f->displayText(v));
            else
                edit->setText(v.toString());
        },
        [edit, numero]() -> QVariant {
            const QString text = edit->text().trimmed();
            // Text fields keep their outer spaces; trimming serves only the reading of numbers.
            if (!numero()) return edit->text();
            if (text.isEmpty()) return {};
            // The locale's writing first ("1.234,5"), then the plain one ("12.5").
            bool ok = false;
            // Where the dot groups thousands, "1.234" is taken as 1234 here and never reaches the
            // plain reading.
            double d = QLocale().toDouble(text, &ok);
            if (!ok) d = QLocale::c().toDouble(text, &ok);
            return ok ? QVariant(d) : QVariant(text); // the field refuses what is no number
        });
    // textEdited is sent for typing only, not for setText(). Typing just marks the link; the value
    // is written on Enter or when the editor is left, so half-typed numbers are not refused.
    connect(edit, &QLineEdit::textEdited, this, [this, &l] { touched(l); });
    connect(edit, &QLineEdit::editingFinished, this, [this, &l] { write(l); });
    return edit;
}

QCheckBox* TDataBinder::bind(QCheckBox* box, const QString& field) {
    // Null and zero both show as unticked, but unticking writes 0, not null.
    Link& l = add(
        box, field, [box](const QVariant& v) { box->setChecked(!v.isNull() && v.toInt() != 0); },
        [box]() -> QVariant { return box->isChecked() ? 1 : 0; });
    // A click is a complete change, so it is written at once.
    connect(box, &QCheckBox::clicked, this, [this, &l] {
        if (touched(l)) write(l);
    });
    return box;
}

QDateEdit* TDataBinder::bind(QDateEdit* edit, const QString& field) {
    // The editor's minimum date stands for null: it is shown as a blank, and reading it back gives
    // null. The text has to be a space because an empty one turns this feature off.
    edit->setSpecialValueText(QStringLiteral(" "));
    Link& l = add(
        edit, field,
        [edit](const QVariant& v) { edit->setDate(v.isNull() ? edit->minimumDate() : v.toDate()); },
        [edit]() -> QVariant {
            return edit->date() == edit->minimumDate() ? QVariant() : QVariant(edit->date());
        });
    // dateChanged also fires when showLink() sets the date; touched() returns false then, so
    // moving between records does not start editing.
    connect(edit, &QDateEdit::dateChanged, this, [this, &l] {
        if (touched(l)) write(l);
    });
    return edit;
}

QPlainTextEdit* TDataBinder::bind(QPlainTextEdit* edit, const QString& field) {
    Link& l = add(
        edit, field, [edit](const QVariant& v) { edit->setPlainText(v.isNull() ? QString() : v.toString()); },
        [edit]() -> QVariant { return edit->toPlainText(); });
    // textChanged fires for setPlainText() too, and is ignored in the same way while a value is
    // being shown.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, &l] { touched(l); });
    edit->installEventFilter(this);
    return edit;
}

TLookupComboBox* TDataBinder::bind(TLookupComboBox* combo, const QString& field) {
    Link& l = add(
        combo, field, [combo](const QVariant& v) { combo->setValue(v); },
        [combo]() -> QVariant { return combo->value(); });
    // valueChosen is not sent by setValue(), so showing a record never comes through here.
    connect(combo, &TLookupComboBox::valueChosen, this, [this, &l] {
        if (touched(l)) write(l);
    });
    return combo;
}

// --- layout ----------------------------------------------------------------------------

TRecordLayout::TRecordLayout(QWidget* page, TDataBinder& binder, int columns)
    : m_grid(new QGridLayout(page)), m_binder(binder), m_columns(columns < 1 ? 1 : columns) {}

// Each form column takes two grid columns, the caption's and the editor's. With span 2 at column 0
// the caption is in grid column 0 and the editor covers 2 × 2 - 1 = 3 columns, 1 to 3. An editor
// that does not fit in what is left of the row starts a new one.
QWidget* TRecordLayout::add(QWidget* editor, const QString& caption, int span) {
    if (m_col > 0 && m_col + span > m_columns) newRow();
    auto* label = new QLabel(caption);
    label->setBuddy(editor);
    m_grid->addWidget(label, m_row, m_col * 2, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(editor, m_row, m_col * 2 + 1, 1, span * 2 - 1);
    // Read back by captionOf() and by the binder when it names a field in an error.
    editor->setProperty("captionLabel", QVariant::fromValue(static_cast<QObject*>(label)));
    m_col += span;
    if (m_col >= m_columns) newRow();
    return editor;
}

TLookupField* TRecordLayout::lookupField(const QString& field, const QString& caption,
                                         TLookupField::Options options, int span) {
    auto* f = new TLookupField(m_binder, field, std::move(options));
    f->setObjectName(QStringLiteral("lf") + field);
    add(f, captionFor(field, caption), span);
    return f;
}

TLookupField* TRecordLayout::dateWithClear(const QString& field, const QString& caption) {
    auto* data = new QDateEdit;
    data->setObjectName(QStringLiteral("de") + field);
    data->setCalendarPopup(true);
    data->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // Bound here as a plain date editor, then handed to the lookup field as its editor; the
    // prefixes "de" and "lf" keep the object names of the two apart.
    m_binder.bind(data, field);
    TLookupField::Options o;
    o.editor = data;
    return lookupField(field, caption, std::move(o));
}

QLineEdit* TRecordLayout::textWithButton(const QString& field, const QString& caption,
                                         const QString& buttonText, const QString& buttonName,
                                         std::function<void()> run) {
    auto* pair = new QWidget;
    auto* h = new QHBoxLayout(pair);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto* edit = new QLineEdit;
    m_binder.bind(edit, field);
    auto* button = new QToolButton;
    button->setText(buttonText);
    button->setObjectName(buttonName);
    // A click leaves the focus in the text, so what was typed may not yet be written when run() is
    // called; code that needs it from the data set has to flush the binder first.
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, button, [run = std::move(run)] { run(); });
    h->addWidget(edit, 1);
    h->addWidget(button);
    add(pair, captionFor(field, caption));
    return edit;
}

void TRecordLayout::newRow() {
    // Does nothing at the start of a row, so repeated calls leave no blank rows.
    if (m_col == 0) return;
    ++m_row;
    m_col = 0;
}

// Call it after the last editor: the first unused row takes all spare height, which keeps the form
// at the top of the page.
void TRecordLayout::finish() {
    newRow();
    m_grid->setRowStretch(m_row, 1);
}

QLabel* TRecordLayout::captionOf(QWidget* editor) const {
    return qobject_cast<QLabel*>(editor->property("captionLabel").value<QObject*>());
}

// Only a FibDataSet tells which table it updates, so for other data sets there is no catalogue
// entry and the result is null.
const FieldInfo* TRecordLayout::infoOf(const QString& field) const {
    const auto* fib = qobject_cast<const FibDataSet*>(m_binder.dataSet());
    return fib ? FieldCatalogue::instance().find(fib->updateTableName(), field) : nullptr;
}

// A caption passed in is used as it stands, without an added colon. Otherwise the field's label is
// used, or the field name while no such field is found: "NOME" gives "NOME:".
QString TRecordLayout::captionFor(const QString& field, const QString& caption) const {
    if (!caption.isEmpty()) return caption;
    const Field* f = m_binder.dataSet() ? m_binder.dataSet()->findField(field) : nullptr;
    return (f ? f->displayLabel() : field) + QLatin1Char(':');
}

template <typename Editor>
Editor* TRecordLayout::placed(Editor* editor, const QString& field, const QString& caption) {
    editor->setObjectName(field);
    // Where the editor has a read-only state, it is set before binding: the binder then finds it
    // already read-only, does not count it as its own and never lifts it.
    if (const FieldInfo* info = infoOf(field); info && info->readOnly) {
        if constexpr (requires { editor->setReadOnly(true); })
            editor->setReadOnly(true);
        else
            editor->setEnabled(false);
    }
    add(m_binder.bind(editor, field), captionFor(field, caption));
    return editor;
}

QLineEdit* TRecordLayout::text(const QString& field, const QString& caption, bool upperCase) {
    auto* edit = new QLineEdit;
    const Field* f = m_binder.dataSet() ? m_binder.dataSet()->findField(field) : nullptr;
    if (upperCase || (f && f->upperCase())) {
        // Connected before placed() binds the editor, so it runs ahead of the binder's handler.
        // The other way round, a refused edit would be restored first and then overwritten with
        // the typed text. setText() sends no textEdited, so this does not call itself, but it
        // moves the cursor to the end, hence the restored position.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
            const int at = edit->cursorPosition();
            edit->setText(t.toUpper());
            edit->setCursorPosition(at);
        });
    }
    return placed(edit, field, caption);
}

QLineEdit* TRecordLayout::number(const QString& field, const QString& caption) {
    auto* edit = new QLineEdit;
    edit->setAlignment(Qt::AlignRight);
    return placed(edit, field, caption);
}

QDateEdit* TRecordLayout::date(const QString& field, const QString& caption) {
    auto* edit = new QDateEdit;
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    return placed(edit, field, caption);
}

// The box carries its own caption, so no label is created and the label's grid column stays empty.
// It takes one form column.
QCheckBox* TRecordLayout::check(const QString& field, const QString& caption) {
    QString text = captionFor(field, caption);
    if (caption.isEmpty()) text.chop(1); // a check box's own text has no colon
    auto* box = new QCheckBox(text);
    box->setObjectName(field);
    if (m_col > 0 && m_col + 1 > m_columns) newRow();
    m_grid->addWidget(m_binder.bind(box, field), m_row, m_col * 2 + 1);
    if (++m_col >= m_columns) newRow();
    return box;
}

TLookupComboBox* TRecordLayout::lookup(const QString& field, const QString& caption,
                                       const QString& listName) {
    const FieldInfo* info = infoOf(field);
    // A list named by the caller goes before the catalogue's; with neither, the combo starts
    // without items.
    auto* combo = new TLookupComboBox(listName.isEmpty() && info ? info->lookup : listName);
    return placed(combo, field, caption);
}

QPlainTextEdit* TRecordLayout::memo(const QString& field, const QString& caption) {
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(field);
    if (const FieldInfo* info = infoOf(field); info && info->readOnly) edit->setReadOnly(true);
    // Starting on a fresh row and spanning every column gives the memo the full width of the form.
    newRow();
    add(m_binder.bind(edit, field), captionFor(field, caption), m_columns);
    return edit;
}

} // namespace kv::ui
