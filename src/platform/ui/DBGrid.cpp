/*
 * Shows the rows of a DataSet in a table with sortable captions, a filter row, cell editors,
 * groups, footer totals and a layout that can be stored. Rows pass through DataSetModel and
 * TGridStyleModel to the view, with TGroupedModel on top while the grid is grouped. Column
 * settings live in maps keyed by upper-case field name, and applyColumnSettings turns them into
 * delegates, hidden sections and filter editors. Header clicks and filter texts end in applySort
 * and applyCriteria, which pick a way by the kind of data set. Two sync methods keep the view's
 * cell and the current record together, with m_syncing stopping the echo.
 */
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridGrouping.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/DbError.h"
#include "platform/db/PlainDateTime.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOption>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace kv::ui {

namespace {

// One set of services for all grids of the process, built at the first call. A reference comes
// back so that SetServices can replace the contents in place.
TDBGrid::Services& currentServices() {
    static TDBGrid::Services s;
    return s;
}

// The key form of the per-column maps and sets. A name that reaches one of them without passing
// through here misses its entry, and the preview column is stored in this form too, so what is
// compared with it must be upper case as well.
QString upper(const QString& s) {
    return s.toUpper();
}

// The section that LayoutText writes and RestoreLayoutText reads. Both must use the same name, or
// a stored text would restore nothing.
const QString kLayoutColumns = QStringLiteral("Columns");

} // namespace

// --- sorting ---------------------------------------------------------------------------

void TGridSortState::click(const QString& field, bool shift) {
    // Clicks on one caption go round: unsorted, descending, ascending, unsorted again. Without
    // Shift the other columns are dropped, but the clicked one keeps its place in the round. With
    // A descending and B ascending, a plain click on B leaves B alone, finds it ascending and
    // removes it, so nothing is sorted any more; with Shift, A stays.
    const std::optional<Qt::SortOrder> current = orderOf(field);
    if (!shift) {
        QVector<Column> kept;
        for (const Column& c : m_columns)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0) kept << c;
        m_columns = kept;
    }
    // Valid in the two branches that use it: a column that had an order was found by the same
    // case-insensitive comparison, and the pruning above keeps it. For a column not sorted yet
    // this is end(), and that branch appends without touching it.
    auto it = std::find_if(m_columns.begin(), m_columns.end(),
                           [&](const Column& c) { return c.field.compare(field, Qt::CaseInsensitive) == 0; });
    if (!current) {
        m_columns.append({field, Qt::DescendingOrder});
    } else if (*current == Qt::DescendingOrder) {
        it->order = Qt::AscendingOrder;
    } else {
        m_columns.erase(it);
    }
}

// Counts from 1 because the result is also the number shown before a caption; 0 says that the
// column is not sorted. Whoever indexes columns() with it must subtract 1 after ruling out 0.
int TGridSortState::position(const QString& field) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return i + 1;
    return 0;
}

std::optional<Qt::SortOrder> TGridSortState::orderOf(const QString& field) const {
    const int p = position(field);
    if (p == 0) return std::nullopt;
    return m_columns[p - 1].order;
}

// Builds the order in the sequence of the clicks: a first column descending and a second ascending
// give the first reference with DESC, a comma, then the second reference. Fields the data set does
// not have, or that are not data fields, are passed over, which matters for setSorting since it
// takes its columns unchecked. The result can therefore be empty although the sort state is not.
QString GridOrderClause(const DataSet& dataSet, const TGridSortState& sort) {
    QStringList parts;
    for (const TGridSortState::Column& c : sort.columns()) {
        const Field* f = dataSet.findField(c.field);
        if (!f || !f->isData()) continue;
        QString part = columnReference(f->def());
        if (c.order == Qt::DescendingOrder) part += QStringLiteral(" DESC");
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// --- filter row --------------------------------------------------------------------------

std::vector<FilterCriteriaItem> FilterRowItems(const Field& field, const QString& typed) {
    // Turns one cell of the filter row into conditions: an optional operator is cut from the
    // front, and the rest is read by the field's type. Blank text gives no condition. A text that
    // does not convert throws FilterCriteriaError, which applyFilter catches cell by cell.
    QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    struct Prefix {
        const char* text;
        FilterOperator op;
    };
    // The two-character operators must come before the one-character ones, since the first match
    // wins. If "<" were tried first, "<>5" would become Less with the text ">5" left over.
    static const Prefix prefixes[] = {{"<>", FilterOperator::NotEqual},  {">=", FilterOperator::GreaterEqual},
                                      {"<=", FilterOperator::LessEqual}, {"=", FilterOperator::Equal},
                                      {">", FilterOperator::Greater},    {"<", FilterOperator::Less}};
    std::optional<FilterOperator> op;
    for (const Prefix& p : prefixes) {
        if (text.startsWith(QLatin1String(p.text))) {
            op = p.op;
            text = text.mid(int(qstrlen(p.text))).trimmed();
            break;
        }
    }
    const QString name = field.name();
    // Text without an operator means "begins with", unless it holds % or _, which makes it a
    // pattern: "ana" finds what starts with ana, "%ana" is passed to Like. After an operator these
    // two characters get no such treatment. An operator alone is a condition here too: "="
    // compares with the empty text.
    if (isTextType(field.type())) {
        if (op) return {{name, *op, text}};
        if (text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_')))
            return {{name, FilterOperator::Like, text}};
        return {{name, FilterOperator::BeginsWith, text}};
    }
    // For the other types an operator with nothing behind it is no condition yet, so typing ">"
    // before the number raises no error.
    if (text.isEmpty()) return {};
    bool ok = false;
    const FieldType type = field.type() == FieldType::AutoInc ? FieldType::Integer : field.type();
    // Ten characters hold a date such as 31/12/2024 but no time behind it, so a text up to that
    // length is read as a day. A longer one is converted with the field's own type and compared as
    // a moment. The length is taken after the operator has been cut off.
    const bool wholeDay = (type == FieldType::DateTime || type == FieldType::TimeStamp) && text.size() <= 10;
    const QVariant value = toFieldValue(text, wholeDay ? FieldType::Date : type, &ok);
    if (!ok || value.isNull())
        throw FilterCriteriaError(
            QStringLiteral("Valor inválido para %1: %2").arg(field.displayLabel(), text));
    if (wholeDay) {
        // A day of a date-and-time column: from its first moment to the next day's.
        const QDateTime from = db::plainDateTime(value.toDate());
        // The first moment after the day, used as an open end. For 10 May the range runs from 10
        // May 00:00 up to, but without, 11 May 00:00. So "> 10 May" starts at 11 May 00:00, and
        // "<= 10 May" means before 11 May 00:00, which takes in the whole of the 10th.
        const QDateTime to = from.addDays(1);
        switch (op.value_or(FilterOperator::Equal)) {
        case FilterOperator::Equal:
            return {{name, FilterOperator::GreaterEqual, from}, {name, FilterOperator::Less, to}};
        case FilterOperator::NotEqual:
            // The range left out ends one millisecond before the next day, so a record stamped
            // exactly at the next midnight is not shut out with this day.
            return {{name, FilterOperator::NotBetween, QVariantList{from, to.addMSecs(-1)}}};
        case FilterOperator::Greater:
            return {{name, FilterOperator::GreaterEqual, to}};
        case FilterOperator::GreaterEqual:
            return {{name, FilterOperator::GreaterEqual, from}};
        case FilterOperator::Less:
            return {{name, FilterOperator::Less, from}};
        // Of the operators in the prefix table LessEqual is the one left for this branch.
        default:
            return {{name, FilterOperator::Less, to}};
        }
    }
    return {{name, op.value_or(FilterOperator::Equal), value}};
}

// --- delegates ---------------------------------------------------------------------------

namespace {

// The grid a delegate works for: its editors' keys go there.
void watchInGrid(const QObject* delegate, QWidget* editor) {
    // Climbs the parent chain from the delegate to the grid. A delegate inside a TButtonsDelegate
    // is reached through it, since that one takes it as a child. An editor made by a delegate with
    // no grid above it stays unwatched, and a null editor is let through because a delegate may
    // make none.
    if (!editor) return;
    for (QObject* o = delegate ? delegate->parent() : nullptr; o; o = o->parent())
        if (auto* grid = qobject_cast<TDBGrid*>(o)) {
            grid->watchEditor(editor);
            return;
        }
}

// The editor the grid's window makes for a field's cells (none: the grid's own), watched
// as the grid's own.
QWidget* OwnEditor(const QObject* delegate, const Field* field, QWidget* parent) {
    // The nearest grid decides: when its editorOf is unset or answers null, null comes back and
    // TFieldDelegate goes on to make an editor of its own.
    for (QObject* o = delegate ? delegate->parent() : nullptr; o; o = o->parent())
        if (auto* grid = qobject_cast<TDBGrid*>(o)) {
            QWidget* e = field && grid->editorOf ? grid->editorOf(field->name(), parent) : nullptr;
            if (e) grid->watchEditor(e);
            return e;
        }
    return nullptr;
}

} // namespace

namespace {
// A cell of a row with a preview strip is drawn above the strip.
QStyleOptionViewItem AboveThePreview(const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Works on a copy and returns it unchanged when the view does not sit directly in a TDBGrid or
    // the row has no strip, as group rows have none.
    QStyleOptionViewItem o = option;
    auto* view = qobject_cast<const QTableView*>(option.widget);
    auto* grid = view ? qobject_cast<const TDBGrid*>(view->parentWidget()) : nullptr;
    if (!grid || grid->previewColumn().isEmpty()) return o;
    const int strip = grid->previewHeight(index.row());
    // Measured from the row's full height and not from the rectangle received, so applying it
    // twice does no harm. TButtonsDelegate cuts the rectangle and then calls another delegate's
    // paint, which cuts again: with a row of 40 and a strip of 18 both passes give 22.
    if (strip > 0) o.rect.setHeight(std::min(o.rect.height(), view->rowHeight(index.row()) - strip));
    return o;
}

} // namespace

TLookupDelegate::TLookupDelegate(const QString& listName, QObject* parent)
    : QStyledItemDelegate(parent), m_list(listName) {}

void TLookupDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant v = index.data(Qt::EditRole);
    // Looks the text up from the stored code (edit role), whatever the model's display text is.
    // With free text a value that the list does not know is shown as itself; otherwise such a cell
    // stays empty.
    option->text = LookupRegistry::instance().get(m_list).textOf(v);
    if (m_freeText && option->text.isEmpty() && !v.isNull()) option->text = v.toString();
    // A code shown by its name reads as text, whatever the code's type.
    option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}

void TLookupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, AboveThePreview(option, index), index);
}

QWidget* TLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex&) const {
    auto* combo = new TLookupComboBox(m_list, parent);
    if (m_freeText) combo->setFreeText(true, m_maxLength);
    watchInGrid(this, combo);
    // With immediate posting the choice is committed at once, while the combo stays open, since
    // closeEditor is not emitted here. The cast is needed because createEditor is const and the
    // signal is not.
    if (m_immediate)
        connect(combo, &TLookupComboBox::valueChosen, this, [this, combo] {
            emit const_cast<TLookupDelegate*>(this)->commitData(combo);
        });
    return combo;
}

void TLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<TLookupComboBox*>(editor)->setValue(index.data(Qt::EditRole));
}

void TLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    // The code behind the chosen text is what goes to the model, not the text on display.
    model->setData(index, static_cast<TLookupComboBox*>(editor)->value(), Qt::EditRole);
}

// --- tree look-ups ---------------------------------------------------------------------------

TTreeLookupEditor::TTreeLookupEditor(const QString& listName, std::function<QString(const QString&)> parentOf,
                                     QWidget* parent)
    : QLineEdit(parent), m_list(listName) {
    // Nothing can be typed into the line: the value comes from the tree in the popup or from
    // setValue. The popup is a child of this editor and holds the tree through its layout, so both
    // go when the editor goes.
    setReadOnly(true);
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("TreePopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* l = new QVBoxLayout(m_popup);
    l->setContentsMargins(1, 1, 1, 1);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    l->addWidget(m_tree);
    // Items by code; each under its parent's, those without one at the top.
    QHash<QString, QTreeWidgetItem*> porCodigo;
    QVector<LookupItem> itens = LookupRegistry::instance().get(listName).items();
    // Sorted as text, so that a parent is met before its children when its code is the start of
    // theirs: "1", "1.01", "1.02", "2". The loop below needs this, as it looks a parent up among
    // the items already made. The sort is stable, so equal codes keep the list's order.
    std::stable_sort(itens.begin(), itens.end(), [](const LookupItem& a, const LookupItem& b) {
        return a.value.toString() < b.value.toString();
    });
    for (const LookupItem& i : std::as_const(itens)) {
        const QString codigo = i.value.toString();
        // A parent code that is unknown, or that sorts after its child, gives null here, and the
        // item then goes to the top level and is not lost.
        QTreeWidgetItem* pai = parentOf ? porCodigo.value(parentOf(codigo)) : nullptr;
        auto* item = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(m_tree);
        // A list whose texts already start with their codes shows them as they are.
        item->setText(0, i.text.startsWith(codigo) ? i.text : codigo + QStringLiteral(" - ") + i.text);
        item->setData(0, Qt::UserRole, i.value);
        porCodigo.insert(codigo, item);
    }
    // The top level and every node that holds others in bold.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (!(*it)->parent() || (*it)->childCount() > 0) {
            QFont f = (*it)->font(0);
            f.setBold(true);
            (*it)->setFont(0, f);
        }
    // The tree has the focus while the popup is open, so Enter, F4 and Escape arrive there; the
    // filter brings them to this editor.
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { choose(item); });
}

void TTreeLookupEditor::setValue(const QVariant& value) {
    // The code is kept beside its text, because value() must answer the code while the line shows
    // what the list calls it.
    m_value = value;
    setText(LookupRegistry::instance().get(m_list).textOf(value));
}

void TTreeLookupEditor::showTree() {
    // The current value is compared as text, so a number in the field finds a list item of another
    // type. An empty value selects nothing. The branches are opened first so that the item found
    // can be scrolled into sight.
    m_tree->expandAll();
    const QString atual = m_value.toString();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == atual && !atual.isEmpty()) {
            m_tree->setCurrentItem(*it);
            m_tree->scrollToItem(*it);
            break;
        }
    // The popup is a window of its own, hence the global position just below the line. It takes
    // the editor's width but at least 320 pixels, so that a narrow column does not squeeze the
    // tree.
    m_popup->resize(std::max(width(), 320), 260);
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_tree->setFocus();
}

void TTreeLookupEditor::choose(QTreeWidgetItem* item) {
    // Null when Enter comes with no item current. The value must be set before closed(true) goes
    // out, because the delegate answers that signal by committing what value() holds at that
    // moment.
    if (!item) return;
    setValue(item->data(0, Qt::UserRole));
    m_popup->hide();
    emit closed(true);
}

// Keys of the tree: Enter and F4 take the current item, Escape gives up without a value. Returning
// true keeps the key from the tree itself. F4 thus opens the tree from the line and confirms
// inside it.
bool TTreeLookupEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F4) {
            choose(m_tree->currentItem());
            return true;
        }
        if (k == Qt::Key_Escape) {
            m_popup->hide();
            emit closed(false);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void TTreeLookupEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showTree();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TTreeLookupEditor::mouseDoubleClickEvent(QMouseEvent*) {
    showTree();
}

TTreeLookupDelegate::TTreeLookupDelegate(const QString& listName,
                                         std::function<QString(const QString&)> parentOf, QObject* parent)
    : TLookupDelegate(listName, parent), m_parentOf(std::move(parentOf)) {}

QWidget* TTreeLookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const {
    // The tree is opened through the event queue, since the view gives the editor its place and
    // its value only after this method has returned, and showTree uses both.
    auto* editor = new TTreeLookupEditor(listName(), m_parentOf, parent);
    watchInGrid(this, editor);
    auto* self = const_cast<TTreeLookupDelegate*>(this);
    // The order matters: the view reads the value while the editor still exists, so commitData
    // goes before closeEditor. The NoHint ending also means that editorClosed does not move on to
    // the next cell after a choice, and giving up closes with RevertModelCache and no commit.
    connect(editor, &TTreeLookupEditor::closed, self, [self, editor](bool chosen) {
        if (chosen) emit self->commitData(editor);
        emit self->closeEditor(editor, chosen ? QAbstractItemDelegate::NoHint
                                              : QAbstractItemDelegate::RevertModelCache);
    });
    // Opened to choose: the tree comes with it.
    QMetaObject::invokeMethod(editor, &TTreeLookupEditor::showTree, Qt::QueuedConnection);
    return editor;
}

void TTreeLookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<TTreeLookupEditor*>(editor)->setValue(index.data(Qt::EditRole));
}

void TTreeLookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    model->setData(index, static_cast<TTreeLookupEditor*>(editor)->value(), Qt::EditRole);
}

TFieldDelegate::TFieldDelegate(std::function<const Field*(int)> fieldOf, QObject* parent)
    : QStyledItemDelegate(parent), m_fieldOf(std::move(fieldOf)) {}

int TFieldDelegate::EditDecimals(const Field& field) {
    // Counts the places after the point in the part of the mask before the first semicolon:
    // "#,##0.00;-#,##0.00" gives 2. The field's scale wins when it is larger, so a scale of 4 with
    // that mask gives 4. NumberText and NumberValue both rely on this number, which keeps what is
    // shown for editing and what is stored at the same precision.
    const QString mask = field.displayFormat().section(QLatin1Char(';'), 0, 0);
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0)
        for (qsizetype i = point + 1; i < mask.size(); ++i)
            if (mask[i] == QLatin1Char('0') || mask[i] == QLatin1Char('#')) ++decimals;
    decimals = std::max(decimals, field.scale());
    // A floating column shown as it is holds what it is given.
    if (decimals == 0 && mask.isEmpty() && isFloatType(field.type()) && field.scale() == 0) decimals = 10;
    return decimals;
}

void TFieldDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, AboveThePreview(option, index), index);
}

namespace {

// A number column's editor: the text as typed goes to the field, which refuses what is no
// number (letters, an exponent out of range) with its own message.
const char* const kNumberEditor = "kvNumberEditor";

bool IsNumberField(const Field& f) {
    return isFloatType(f.type()) || isIntegerType(f.type());
}

// The text an editor starts with. Null gives an empty text, and NumberValue turns an empty text
// back into null, so opening and leaving an empty cell does not make it zero. Group separators are
// left out so that the digits can be edited in one run.
QString NumberText(const QVariant& v, const Field& f) {
    if (!v.isValid() || v.isNull()) return {};
    if (isIntegerType(f.type())) return QString::number(v.toLongLong());
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // As many decimals as the column is edited with, without the zeros at the end.
    QString t = l.toString(v.toDouble(), 'f', TFieldDelegate::EditDecimals(f));
    // Zeros are cut only behind a decimal point, or 100 would shrink to 1. With two decimals,
    // 1234.5 goes from "1234.50" to "1234.5", and 3 goes from "3.00" through "3." to "3"; the
    // point is the locale's.
    if (t.contains(l.decimalPoint())) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(l.decimalPoint())) t.chop(static_cast<qsizetype>(l.decimalPoint().size()));
    }
    return t;
}

QVariant NumberValue(const QString& typed, const Field& f) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    // The user's locale is tried first and the C notation second, so a plain point is accepted
    // where the comma is the decimal mark. The order settles texts valid in both: where the point
    // separates thousands, "1.234" is one thousand two hundred and thirty-four.
    double d = QLocale().toDouble(t, &ok);
    if (!ok) d = QLocale::c().toDouble(t, &ok);
    // What is no number goes as typed: the field refuses it, naming itself.
    if (!ok || !std::isfinite(d)) return t;
    // An integer column gets a whole number or the text as typed: "4.5" stays text. Below 9e15 a
    // double holds whole numbers exactly, so the conversion to qint64 loses nothing.
    if (isIntegerType(f.type())) return d == std::trunc(d) && std::fabs(d) < 9e15 ? QVariant(qint64(d)) : QVariant(t);
    // A value within the field's bounds takes the column's decimals; beyond them the field
    // refuses it as it is.
    if (std::fabs(d) < 1e15) {
        // With two decimals 12.346 becomes 1234.6, then 1235, then 12.35. The check on the next
        // lines keeps the unrounded value should the scaling have overflowed.
        const double escala = std::pow(10.0, TFieldDelegate::EditDecimals(f));
        const double r = std::round(d * escala) / escala;
        if (std::isfinite(r)) d = r;
    }
    return d;
}

} // namespace

QWidget* TFieldDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    // Three sources in turn: an editor the window supplies, the plain line for numbers, and Qt's
    // own choice for the rest. Without a field the first two are out and Qt's editor is used
    // without length limit or completions.
    const Field* f = m_fieldOf ? m_fieldOf(index.column()) : nullptr;
    if (QWidget* own = OwnEditor(this, f, parent)) return own;
    if (f && IsNumberField(*f)) {
        auto* number = new QLineEdit(parent);
        // The mark by which setEditorData and setModelData know this line again. An editor the
        // window supplied lacks it, unless the window sets it, and then exchanges its value in
        // Qt's usual way, through its user property.
        number->setProperty(kNumberEditor, true);
        number->setFrame(false);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        watchInGrid(this, number);
        return number;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    watchInGrid(this, editor);
    if (!f) return editor;
    if (auto* text = qobject_cast<QLineEdit*>(editor)) {
        // The limit stops typing at the field's size, so a text too long is not first noticed when
        // the value is written. A size of 0 sets no limit.
        if (isTextType(f->type()) && f->size() > 0) text->setMaxLength(f->size());
        const QStringList textos = completionsOf ? completionsOf(index.column()) : QStringList();
        if (!textos.isEmpty()) {
            auto* completer = new QCompleter(textos, text);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            text->setCompleter(completer);
        }
    }
    return editor;
}

void TFieldDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const Field* f = m_fieldOf ? m_fieldOf(index.column()) : nullptr;
    auto* number = qobject_cast<QLineEdit*>(editor);
    if (f && number && number->property(kNumberEditor).toBool()) {
        number->setText(NumberText(index.data(Qt::EditRole), *f));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TFieldDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    const Field* f = m_fieldOf ? m_fieldOf(index.column()) : nullptr;
    auto* number = qobject_cast<QLineEdit*>(editor);
    // NumberValue may answer a text here, when what was typed is no number; the model is given it
    // all the same, so that the refusal and its message come from the data side.
    if (f && number && number->property(kNumberEditor).toBool()) {
        model->setData(index, NumberValue(number->text(), *f), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& whole,
                           const QModelIndex& index) const {
    const QStyleOptionViewItem option = AboveThePreview(whole, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The item is drawn for its background and selection alone, so its text goes and the box is
    // painted over it afterwards.
    opt.text.clear();
    // A Boolean field brings its own check state: one box is drawn, here.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    QStyleOptionButton box;
    // The style's indicator rectangle is used for its size; it is then centred in the cell, which
    // by now is the part above the preview strip. A null value shows an empty box, like zero.
    box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, w);
    box.rect.moveCenter(option.rect.center());
    const QVariant v = index.data(Qt::EditRole);
    box.state =
        QStyle::State_Enabled | (!v.isNull() && v.toInt() != 0 ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
}

bool TCheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                                 const QModelIndex& index) {
    // Toggles without opening an editor, on a left-button release or the space bar, and writes 1
    // or 0; null counts as 0, so its first toggle gives 1. A double click is answered with true
    // but changes nothing, which keeps the view from opening an editor on it. Columns that
    // TGridStyleModel::flags makes read-only stop at this check.
    if (!(index.flags() & Qt::ItemIsEditable)) return false;
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool key =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    if (!click && !key) return event->type() == QEvent::MouseButtonDblClick;
    const QVariant v = index.data(Qt::EditRole);
    return model->setData(index, !v.isNull() && v.toInt() != 0 ? 0 : 1, Qt::EditRole);
}

// --- buttons -----------------------------------------------------------------------------

TButtonsDelegate::TButtonsDelegate(const QStringList& captions, QObject* parent, QStyledItemDelegate* editing,
                                   QStyledItemDelegate* shown)
    : QStyledItemDelegate(parent), m_captions(captions), m_editing(editing), m_shown(shown) {
    // Both delegates become children of this one, so they go with it, and watchInGrid finds the
    // grid through it. The two pointers may be the same object, as applyColumnSettings passes them
    // for an editable look-up, and then the second branch does the adoption.
    if (m_shown && m_shown != m_editing) m_shown->setParent(this);
    if (m_editing) {
        m_editing->setParent(this);
        // The view listens to this delegate: what the editing one says goes out as ours.
        connect(m_editing, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
        connect(m_editing, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
    }
}

QWidget* TButtonsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    return m_editing ? m_editing->createEditor(parent, option, index) : nullptr;
}

void TButtonsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (m_editing) m_editing->setEditorData(editor, index);
}

void TButtonsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (m_editing) m_editing->setModelData(editor, model, index);
}

void TButtonsDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    // The editor ends one pixel before the first button, so the buttons stay visible and can be
    // clicked while the cell is edited. Without captions the rectangle is invalid and the editor
    // takes the whole cell.
    QRect r = option.rect;
    const QRect first = buttonRect(option.rect, 0, option.widget);
    if (first.isValid()) r.setRight(first.left() - 1);
    editor->setGeometry(r);
}

// Lays the buttons out from the right edge, the last caption outermost. In a cell ending at x =
// 199, two buttons of the least width take 160 to 179 and 180 to 199. Painting, hit test and
// editor geometry all ask here, so they agree; a button number that does not exist gives an
// invalid rectangle.
QRect TButtonsDelegate::buttonRect(const QRect& cell, int button, const QWidget* widget) const {
    const QFontMetrics fm = widget ? widget->fontMetrics() : QFontMetrics(QApplication::font());
    int right = cell.right();
    for (int i = m_captions.size() - 1; i >= 0; --i) {
        const int width = std::max(20, fm.horizontalAdvance(m_captions[i]) + 10);
        const QRect r(right - width + 1, cell.top() + 1, width, cell.height() - 2);
        if (i == button) return r;
        right -= width;
    }
    return {};
}

int TButtonsDelegate::buttonAt(const QRect& cell, const QPoint& pos, const QWidget* widget) const {
    for (int i = 0; i < m_captions.size(); ++i)
        if (buttonRect(cell, i, widget).contains(pos)) return i;
    return -1;
}

void TButtonsDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A text of several lines shows its first line in the cell.
    option->text = option->text.section(QLatin1Char('\n'), 0, 0);
}

void TButtonsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& whole,
                             const QModelIndex& index) const {
    const QStyleOptionViewItem option = AboveThePreview(whole, index);
    const QWidget* w = option.widget;
    QStyleOptionViewItem opt = option;
    const QRect first = buttonRect(option.rect, 0, w);
    if (first.isValid()) opt.rect.setRight(first.left() - 1);
    if (m_shown)
        m_shown->paint(painter, opt, index);
    else
        QStyledItemDelegate::paint(painter, opt, index);
    QStyle* style = w ? w->style() : QApplication::style();
    for (int i = 0; i < m_captions.size(); ++i) {
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect, i, w);
        b.text = m_captions[i];
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (w) b.fontMetrics = w->fontMetrics();
        style->drawControl(QStyle::CE_PushButton, &b, painter, w);
    }
}

bool TButtonsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // Key events are left to the view, which may open the editor with them. On a button, press and
    // double click are taken without effect, so that they open no editor, and the click is
    // reported at the release.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* me = static_cast<QMouseEvent*>(event);
    const int button = buttonAt(option.rect, me->position().toPoint(), option.widget);
    if (button < 0 && m_editing) {
        // Beside the buttons the cell is its editing delegate's (a check box is ticked there).
        QStyleOptionViewItem opt = option;
        const QRect first = buttonRect(option.rect, 0, option.widget);
        if (first.isValid()) opt.rect.setRight(first.left() - 1);
        // The cast is there for access: QStyledItemDelegate declares editorEvent protected, while
        // the abstract base has it public. The rectangle passed on ends before the buttons, as in
        // paint.
        return static_cast<QAbstractItemDelegate*>(m_editing)->editorEvent(event, model, opt, index);
    }
    if (button < 0 || me->button() != Qt::LeftButton) return false;
    if (type == QEvent::MouseButtonRelease) emit buttonClicked(index.row(), button);
    return true;
}

// --- styles ------------------------------------------------------------------------------

QString TGridStyleModel::fieldAt(int column) const {
    const auto* m = qobject_cast<const DataSetModel*>(sourceModel());
    const Field* f = m ? m->fieldAt(column) : nullptr;
    return f ? f->name() : QString();
}

QVariant TGridStyleModel::data(const QModelIndex& index, int role) const {
    // Styles touch three roles; the rest passes through. The first name found wins: the window's
    // cellStyle for the cell, then the column's style, then the banding of rows with an odd index,
    // that is the second, the fourth and so on.
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::FontRole)
        return QIdentityProxyModel::data(index, role);
    const QString field = fieldAt(index.column());
    QString styleName = cellStyle ? cellStyle(index.row(), field) : QString();
    if (styleName.isEmpty()) styleName = columnStyles.value(upper(field));
    if (styleName.isEmpty() && alternateRows && index.row() % 2 == 1)
        styleName = QStringLiteral("cxStyleLinhaPar");
    // The answer without a style: the source's own value, with the grid's text colour stepping in
    // when the source names no foreground.
    const auto semEstilo = [&]() -> QVariant {
        const QVariant v = QIdentityProxyModel::data(index, role);
        if (role == Qt::ForegroundRole && !v.isValid() && textColor.isValid()) return textColor;
        return v;
    };
    // A name that the style registry does not know counts as no style. The search does not go back
    // to the next candidate, so an unknown cell style also hides the column's style.
    if (styleName.isEmpty() || !GridStyles::instance().contains(styleName)) return semEstilo();
    const GridStyle style = GridStyles::instance().get(styleName);
    switch (role) {
    case Qt::BackgroundRole:
        return style.background.isValid() ? QVariant(style.background) : QVariant();
    case Qt::ForegroundRole:
        return style.text.isValid() ? QVariant(style.text) : semEstilo();
    default: {
        if (!style.bold && !style.strikeOut) return {};
        QFont font;
        font.setBold(style.bold);
        font.setStrikeOut(style.strikeOut);
        return font;
    }
    }
}

Qt::ItemFlags TGridStyleModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = QIdentityProxyModel::flags(index);
    // Takes away the editable flag of read-only columns. Besides the view, TCheckDelegate and
    // firstEditableField read that flag, so this one place also stops check boxes from toggling
    // and the cursor from being sent to the column for editing.
    if (!readOnlyColumns.isEmpty() && readOnlyColumns.contains(upper(fieldAt(index.column()))))
        fl &= ~Qt::ItemIsEditable;
    return fl;
}

QVariant TGridStyleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::FontRole))
        return QIdentityProxyModel::headerData(section, orientation, role);
    const QString field = fieldAt(section);
    // Sorted captions are bold and carry an arrow, down for descending. With two sorted columns
    // the captions read "1: Name" and "2: City", each with its arrow; a single one has no number.
    // The state is read through a pointer to the grid's m_sort, so a change shows once
    // headerDataChanged is emitted.
    const int position = sort ? sort->position(field) : 0;
    if (role == Qt::FontRole) {
        if (position == 0) return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    QString caption = captions.value(upper(field));
    if (caption.isEmpty()) caption = QIdentityProxyModel::headerData(section, orientation, role).toString();
    if (position == 0) return caption;
    // Several sorted columns are numbered in sort order.
    if (sort->columns().size() > 1) caption = QStringLiteral("%1: %2").arg(position).arg(caption);
    const bool descending = sort->columns()[position - 1].order == Qt::DescendingOrder;
    return caption + (descending ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2"));
}

// --- filter header -------------------------------------------------------------------------

TFilterHeader::TFilterHeader(TDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // The filter editors are plain children of the viewport and know nothing of the sections, so
    // they have to be put in place again whenever a section changes its size or position.
    connect(this, &QHeaderView::sectionResized, this, &TFilterHeader::placeEditors);
    connect(this, &QHeaderView::sectionMoved, this, &TFilterHeader::placeEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &TFilterHeader::placeEditors);
}

QSize TFilterHeader::measure() const {
    // The height of one line of captions, kept until forgetMeasure. Caption, band and total height
    // are all derived from it, so a stale value would shift the filter editors as well as the
    // header's size.
    if (!m_measure.isValid()) m_measure = QHeaderView::sizeHint();
    return m_measure;
}

void TFilterHeader::forgetMeasure() {
    m_measure = QSize();
    m_editorHeight = -1;
}

void TFilterHeader::setModel(QAbstractItemModel* model) {
    if (model == this->model()) return;
    // The connections made below belong to one model. Without this cut a model that is replaced
    // but lives on would still make this header forget its measure.
    if (QAbstractItemModel* before = this->model()) disconnect(before, nullptr, this, nullptr);
    QHeaderView::setModel(model);
    forgetMeasure();
    if (!model) return;
    // A proxy announces its captions again whenever its first row comes or goes (every
    // reopening): the captions do not depend on the rows, so that is no change to measure.
    auto linhas = std::make_shared<bool>(false); // between the model's rows announced and in
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [linhas] { *linhas = true; });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [linhas] { *linhas = true; });
    connect(model, &QAbstractItemModel::rowsInserted, this, [linhas] { *linhas = false; });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [linhas] { *linhas = false; });
    // The flag is shared by the five lambdas and lives as long as their connections. A caption
    // change that arrives between "about to" and "done" of a row change is ignored; outside of one
    // it discards the cached height.
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this, linhas](Qt::Orientation o, int, int) {
        if (o == orientation() && !*linhas) forgetMeasure();
    });
    connect(model, &QAbstractItemModel::columnsInserted, this, &TFilterHeader::forgetMeasure);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &TFilterHeader::forgetMeasure);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TFilterHeader::forgetMeasure);
}

void TFilterHeader::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) forgetMeasure();
    QHeaderView::changeEvent(e);
}

int TFilterHeader::captionHeight() const {
    return measure().height();
}

int TFilterHeader::bandHeight() const {
    return m_grid->m_bands.isEmpty() ? 0 : measure().height();
}

QSize TFilterHeader::sizeHint() const {
    // From the top: the band, the captions, the filter row. With a caption line of 24 and an
    // editor of 22 the header asks for 24, or 48 with bands, or 70 with both. The editor's height
    // comes from a throw-away QLineEdit and is kept; -1 means not measured yet.
    QSize s = measure();
    s.setHeight(s.height() + bandHeight());
    if (m_filterVisible) {
        if (m_editorHeight < 0) m_editorHeight = QLineEdit().sizeHint().height();
        s.setHeight(s.height() + m_editorHeight);
    }
    return s;
}

void TFilterHeader::setFilterRowVisible(bool visible) {
    if (m_filterVisible == visible) return;
    m_filterVisible = visible;
    updateGeometry();
    // The table view lays its header out anew on this signal. The editors are placed once more
    // afterwards, since their height is whatever the header then has below the captions.
    emit geometriesChanged();
    placeEditors();
}

void TFilterHeader::clearEditors() {
    // Empties the cells and removes the marks of refused texts. The stored filter texts are not
    // touched here: the callers clear m_filterTexts themselves and apply the filter once, which is
    // why the editors stay silent.
    for (QLineEdit* e : m_editors) {
        const QSignalBlocker block(e);
        e->clear();
        e->setStyleSheet(QString());
        e->setToolTip(QString());
    }
}

void TFilterHeader::rebuildEditors() {
    // One editor per logical column, hidden ones included, since placeEditors and the connections
    // below go by that index. The list must be rebuilt when the columns change, or a text would
    // filter the wrong field. What the user typed survives, because it is taken back from
    // m_filterTexts.
    qDeleteAll(m_editors);
    m_editors.clear();
    for (int i = 0; i < count(); ++i) {
        auto* e = new QLineEdit(viewport());
        e->setObjectName(QStringLiteral("filter_") + m_grid->fieldAt(i));
        e->setFrame(false);
        e->setPlaceholderText(QStringLiteral("\u2026"));
        const QString field = m_grid->fieldAt(i);
        const QString list = m_grid->m_lookups.value(upper(field));
        if (!list.isEmpty()) {
            QStringList texts;
            for (const LookupItem& item : LookupRegistry::instance().get(list).items()) texts << item.text;
            auto* completer = new QCompleter(texts, e);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            e->setCompleter(completer);
        }
        e->setText(m_grid->m_filterTexts.value(upper(field)));
        // Both signals lead to filterEdited; the last argument tells typing from leaving the cell,
        // and the grid decides which of the two applies the filter.
        connect(e, &QLineEdit::textEdited, m_grid,
                [this, i](const QString& t) { m_grid->filterEdited(i, t, false); });
        connect(e, &QLineEdit::editingFinished, m_grid,
                [this, i, e] { m_grid->filterEdited(i, e->text(), true); });
        m_editors << e;
    }
    placeEditors();
}

void TFilterHeader::placeEditors() {
    // The editors get the height left below band and captions. While the header is still too low
    // for them that is zero or less, and they are hidden.
    const int top = bandHeight() + captionHeight();
    const int height = viewport()->height() - top;
    for (int i = 0; i < m_editors.size(); ++i) {
        QLineEdit* e = m_editors[i];
        const bool shown = m_filterVisible && !isSectionHidden(i) && height > 0;
        if (shown) e->setGeometry(sectionViewportPosition(i), top, sectionSize(i), height);
        e->setVisible(shown);
    }
}

void TFilterHeader::resizeEvent(QResizeEvent* e) {
    QHeaderView::resizeEvent(e);
    placeEditors();
}

void TFilterHeader::mousePressEvent(QMouseEvent* e) {
    // Remembers the caption under a left press, as a later move may drag it to the group box; -1
    // when there is none or another button was used.
    m_pressed = e->button() == Qt::LeftButton ? logicalIndexAt(e->position().toPoint()) : -1;
    QHeaderView::mousePressEvent(e);
}

void TFilterHeader::mouseMoveEvent(QMouseEvent* e) {
    // Up out of the header, towards the box: the caption is dragged there, not moved.
    const bool paraCima = e->position().y() < -QApplication::startDragDistance();
    // The move is the header's own unless a caption is held with the left button, the pointer is
    // above the header by more than the drag distance, and the group box is shown to receive it.
    if (m_pressed < 0 || !(e->buttons() & Qt::LeftButton) || !paraCima || !m_grid->groupByBoxVisible()) {
        QHeaderView::mouseMoveEvent(e);
        return;
    }
    const QString field = m_grid->fieldAt(m_pressed);
    m_pressed = -1;
    // The header's own move ends here, where it started.
    QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(-1, -1), e->globalPosition(), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    // QHeaderView would otherwise still think that a section is being moved when the drag is over,
    // since the real release goes to the drag and not to it. m_pressed was reset before, so the
    // same press starts no second drag.
    QHeaderView::mouseReleaseEvent(&soltar);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The field's name travels in the drag, under the type that TGroupByBox names.
    mime->setData(QString::fromLatin1(TGroupByBox::kMime), field.toUtf8());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void TFilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Splits the section from the top: the band if there is one, then the caption. With the filter
    // row visible the caption gets only its own line, and the space below is left to the editor.
    QRect caption = rect;
    const int band = bandHeight();
    if (band > 0) {
        paintBand(painter, QRect(rect.left(), rect.top(), rect.width(), band), logicalIndex);
        caption.setTop(rect.top() + band);
    }
    if (m_filterVisible) caption.setHeight(captionHeight());
    painter->save();
    QHeaderView::paintSection(painter, caption, logicalIndex);
    painter->restore();
}

// The band is drawn whole over every section of it, each section showing its part.
void TFilterHeader::paintBand(QPainter* painter, const QRect& section, int logicalIndex) const {
    // Works out the rectangle of the whole band, from the leftmost to the rightmost visible
    // section among its fields, and draws it clipped to the present section. For sections at 100
    // to 199 and 200 to 259 both draw the same band of 160 pixels, and each shows its slice of the
    // centred caption. A column in no band gets an empty header cell.
    const QString field = m_grid->fieldAt(logicalIndex);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = section;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    for (const TGridBand& b : m_grid->m_bands) {
        if (!b.fields.contains(field, Qt::CaseInsensitive)) continue;
        int left = section.left();
        int right = section.right();
        for (const QString& f : b.fields) {
            const int c = m_grid->columnOf(f);
            if (c < 0 || isSectionHidden(c)) continue;
            left = qMin(left, sectionViewportPosition(c));
            right = qMax(right, sectionViewportPosition(c) + sectionSize(c) - 1);
        }
        opt.rect = QRect(left, section.top(), right - left + 1, section.height());
        opt.text = b.caption;
        break;
    }
    painter->save();
    painter->setClipRect(section);
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}

// --- footer --------------------------------------------------------------------------------

TGridFooter::TGridFooter(TDBGrid* grid) : QWidget(grid), m_grid(grid) {
    setObjectName(QStringLiteral("footer"));
    hide();
}

QSize TGridFooter::sizeHint() const {
    return QSize(100, fontMetrics().height() + 8);
}

void TGridFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    QHeaderView* header = m_grid->m_header;
    QWidget* viewport = m_grid->m_view->viewport();
    // The viewport starts to the right of the row header and the frame, so the columns' positions
    // are shifted by that distance to stand under their columns in this sibling widget.
    const int origin = mapFrom(m_grid, viewport->mapTo(m_grid, QPoint(0, 0))).x();
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        // The text comes from the grid, which computes the totals at the first request after a
        // change; a column without one draws no box.
        const QString text = m_grid->footerText(m_grid->fieldAt(i));
        if (text.isEmpty()) continue;
        const QRect cell(origin + header->sectionViewportPosition(i), 0, header->sectionSize(i), height());
        p.drawRect(cell.adjusted(0, 1, -1, -2));
        p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// --- grid ----------------------------------------------------------------------------------

namespace {

// The grid's table: the preview text drawn in a strip under each data row.
class TGridTableView : public QTableView {
public:
    explicit TGridTableView(TDBGrid* grid) : QTableView(grid), m_grid(grid) {}

protected:
    int sizeHintForRow(int row) const override {
        // Asked for when rows fit their contents: the strip's height is added to what the cells
        // need. With fixed rows updateRowHeights makes the room instead.
        return QTableView::sizeHintForRow(row) + m_grid->previewHeight(row);
    }
    void paintEvent(QPaintEvent* e) override {
        QTableView::paintEvent(e);
        if (m_grid->previewColumn().isEmpty() || !model()) return;
        QPainter p(viewport());
        // rowAt gives -1 where there is no row. At the top that becomes row 0; at the bottom it
        // means that the rows end before the viewport does, so the last row of the model is taken.
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0) last = model()->rowCount() - 1;
        QFont fonte = font();
        fonte.setItalic(true);
        p.setFont(fonte);
        const int largura = viewport()->width();
        for (int r = first; r <= last; ++r) {
            const int altura = m_grid->previewHeight(r);
            if (altura <= 0 || isRowHidden(r)) continue;
            const QRect faixa(0, rowViewportPosition(r) + rowHeight(r) - altura, largura, altura - 1);
            const bool seleccionada = selectionModel() && selectionModel()->isRowSelected(r, QModelIndex());
            // The background of the row's first column is taken for the whole strip, so a styled
            // or banded row keeps its colour there; selection goes before it.
            QVariant fundo = model()->index(r, 0).data(Qt::BackgroundRole);
            p.fillRect(faixa, seleccionada      ? palette().brush(QPalette::Highlight)
                              : fundo.isValid() ? fundo.value<QBrush>()
                                                : palette().brush(QPalette::Base));
            p.setPen(seleccionada ? palette().color(QPalette::HighlightedText) : QColor(0x1f, 0x4e, 0x9a));
            const int flags =
                Qt::AlignLeft | Qt::AlignTop | (m_grid->cellAutoHeight() ? Qt::TextWordWrap : 0);
            const QRect texto = faixa.adjusted(kPreviewIndent, 1, -kPreviewIndent, 0);
            // With automatic height the text wraps, as previewHeight has measured it. Otherwise
            // the strip is one line high, so line breaks are flattened and the end is cut with an
            // ellipsis.
            QString t = m_grid->previewText(r);
            if (!m_grid->cellAutoHeight())
                t = p.fontMetrics().elidedText(t.simplified(), Qt::ElideRight, texto.width());
            p.drawText(texto, flags, t);
            if (showGrid()) {
                p.setPen(palette().color(QPalette::Mid));
                p.drawLine(faixa.bottomLeft() + QPoint(0, 1), faixa.bottomRight() + QPoint(0, 1));
            }
            p.setPen(Qt::NoPen);
        }
    }

public:
    // previewHeight subtracts this indent on both sides when it measures. If the drawing used
    // another value, wrapped text would not fit the height reserved for it.
    static constexpr int kPreviewIndent = 16;

private:
    TDBGrid* m_grid;
};

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QWidget(parent) {
    m_view = new TGridTableView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_header = new TFilterHeader(this);
    m_view->setHorizontalHeader(m_header);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_model = new DataSetModel(this);
    m_styles = new TGridStyleModel(this);
    m_styles->setSourceModel(m_model);
    // The style model reads the sort state through this pointer, so m_sort must stay the same
    // object: it is assigned to and changed, not replaced.
    m_styles->sort = &m_sort;
    m_view->setModel(m_styles);
    // The columns without a delegate of their own; made once, so an open editor never
    // outlives it.
    auto* campos =
        new TFieldDelegate([this](int column) -> const Field* { return m_model->fieldAt(column); }, m_view);
    campos->completionsOf = [this](int column) { return m_completions.value(upper(fieldAt(column))); };
    m_view->setItemDelegate(campos);
    connect(campos, &QAbstractItemDelegate::closeEditor, this, &TDBGrid::editorClosed);
    m_footer = new TGridFooter(this);

    m_groupBox = new TGroupByBox(this);
    m_groupBox->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupBox);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int logical) {
        headerClicked(logical, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    // A reset drops the open editor: the keyboard stays in the grid it was in, rather than
    // going nowhere (keys such as the window's F7 and F8 would then reach no one).
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QWidget* f = QApplication::focusWidget();
        m_focusBeforeReset = f && (f == m_view || m_view->isAncestorOf(f));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::modelReset);
    // A value the data set refused (a cell's text that is no number, one out of bounds):
    // its message, the field keeping what it had.
    connect(m_model, &DataSetModel::editFailed, this, [](const QString& message) { ErrorBox(message); });
    m_model->setCaptionOf([this](const QString& field) { return m_captions.value(upper(field)); });
    // This connection holds for the present selection model only. A view makes a new one for a new
    // model, which is why setViewModel connects again.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { syncDataSetToView(current); });
    // The footer paints its cells at the header's positions, so it has to be repainted when a
    // section is resized or moved and when the view scrolls sideways.
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(m_header, signal, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    // The view's filter is for the keys, the viewport's for its resizing, which refits the columns
    // under automatic width.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a column sizes it to 0: its width is kept for when it shows again.
        if (m_fitting || size <= 0) return;
        m_naturalWidths.insert(upper(fieldAt(logical)), size);
        // Queued, because fitColumns resizes sections itself and should not do so in the middle of
        // the header's own resize.
        if (m_autoWidth) QMetaObject::invokeMethod(this, &TDBGrid::fitColumns, Qt::QueuedConnection);
    });
}

TDBGrid::~TDBGrid() = default;

TDBGrid::Services TDBGrid::SetServices(Services s) {
    // The services in force are handed back, so that a caller can set its own for a while and then
    // put the former ones back.
    Services previous = std::move(currentServices());
    currentServices() = std::move(s);
    return previous;
}

const TDBGrid::Services& TDBGrid::services() {
    return currentServices();
}

void TDBGrid::setDataSet(DataSet* dataSet) {
    // Sort state and base order belong to the data set being left and go before the model gets the
    // new one, so a reset in between finds no old column to sort by. The cursor is matched at the
    // end, when columns and grouping are in place.
    for (const auto& c : m_dsLinks) disconnect(c);
    m_dsLinks.clear();
    m_sort.clear();
    m_baseOrder.reset();
    m_model->setDataSet(dataSet);
    m_dsWatched = dataSet;
    if (dataSet) {
        m_dsLinks << connect(dataSet, &DataSet::currentRowChanged, this, &TDBGrid::syncViewToDataSet);
        for (auto signal : {&DataSet::rowsInserted, &DataSet::rowsRemoved})
            m_dsLinks << connect(dataSet, signal, this, &TDBGrid::invalidateSummaries);
        m_dsLinks << connect(dataSet, &DataSet::rowChanged, this, &TDBGrid::invalidateSummaries)
                  << connect(dataSet, &DataSet::dataSetReset, this, &TDBGrid::invalidateSummaries);
    }
    applyColumnSettings();
    if (!m_groupFields.isEmpty() || m_advanced) applyGrouping();
    syncViewToDataSet();
}

DataSet* TDBGrid::dataSet() const {
    return m_model->dataSet();
}

int TDBGrid::columnOf(const QString& field) const {
    return m_model->columnOf(field);
}

QString TDBGrid::fieldAt(int column) const {
    const Field* f = m_model->fieldAt(column);
    return f ? f->name() : QString();
}

void TDBGrid::setReadOnly(bool readOnly) {
    // Without triggers the view opens no editor. viewKey checks the flag separately, since
    // appending a row with the Down key does not pass through the triggers.
    m_readOnly = readOnly;
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed);
}

void TDBGrid::modelReset() {
    // Set just before the reset if the focus was in the view or in an editor of it. It is cleared
    // before use, so one reset restores the focus once.
    if (m_focusBeforeReset) {
        m_focusBeforeReset = false;
        if (m_view->isVisible() && QApplication::focusWidget() != m_view) m_view->setFocus();
    }
    applyColumnSettings(false);
    // New rows under a grouping: sorted again in memory.
    if (isGrouped() && !m_sort.isEmpty()) {
        try {
            applySort();
        } catch (const std::exception&) {
        }
    }
    syncViewToDataSet();
}

void TDBGrid::applyColumnSettings(bool force) {
    QStringList fields;
    for (int c = 0; c < m_model->columnCount(); ++c) fields << fieldAt(c);
    // With the same fields in the same order the delegates stay, and an editor that depends on
    // them is not disturbed; visibility and totals are all that is brought up to date. Setters
    // that change what a delegate must do need the full way, as setColumnLookupEditing forces it.
    if (!force && fields == m_delegateFields) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_header->setSectionHidden(c, m_hidden.value(upper(fields[c])) ||
                                              upper(fields[c]) == m_previewColumn);
        invalidateSummaries();
        return;
    }
    m_delegateFields = fields;
    // The view does not own column delegates and keeps plain pointers to them, so they are taken
    // off before they are given up for deletion.
    for (int c = 0; c < m_model->columnCount(); ++c) m_view->setItemDelegateForColumn(c, nullptr);
    // Later, not now: a reset may come from inside a delegate's own commit (a typed
    // value the window reacts to), which still has to close its editor.
    for (QAbstractItemDelegate* d : std::as_const(m_delegates)) d->deleteLater();
    m_delegates.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString f = upper(fieldAt(c));
        QAbstractItemDelegate* d = nullptr;
        // Buttons come first, then tree, list and check box. A column with none of these keeps no
        // delegate of its own and falls to the TFieldDelegate that the constructor set for the
        // whole view.
        if (m_buttons.contains(f)) {
            // A look-up column shows its texts beside the buttons, and is chosen from its list
            // (or its tree); a check box column shows its box, set through what its buttons open.
            QStyledItemDelegate* shown = nullptr;
            if (m_treeParents.contains(f))
                shown = new TTreeLookupDelegate(m_lookups.value(f), m_treeParents.value(f));
            else if (m_lookups.contains(f))
                shown = new TLookupDelegate(m_lookups.value(f));
            else if (m_checkBoxes.value(f))
                shown = new TCheckDelegate;
            QStyledItemDelegate* editing = nullptr;
            if (m_buttonsEditable.contains(f)) {
                if (shown) {
                    // One object in both roles, so the look-up that draws the cell is also the one
                    // that edits it; the TButtonsDelegate constructor allows for that.
                    editing = shown;
                } else {
                    auto* texto = new TFieldDelegate(
                        [this](int column) -> const Field* { return m_model->fieldAt(column); });
                    texto->completionsOf = [this](int column) {
                        return m_completions.value(upper(fieldAt(column)));
                    };
                    editing = texto;
                }
            }
            auto* b = new TButtonsDelegate(m_buttons.value(f), this, editing, shown);
            connect(b, &TButtonsDelegate::buttonClicked, this, [this, c, f](int row, int button) {
                // The cell is made current before the signal goes out. That moves the data set to
                // the same record through syncDataSetToView, so a handler that works on the
                // current record gets the row of the button.
                m_view->setCurrentIndex(m_view->model()->index(row, c));
                emit columnButtonClicked(f, button);
            });
            d = b;
        } else if (m_treeParents.contains(f))
            d = new TTreeLookupDelegate(m_lookups.value(f), m_treeParents.value(f), this);
        else if (m_lookups.contains(f)) {
            auto* l = new TLookupDelegate(m_lookups.value(f), this);
            const Field* campo = m_model->fieldAt(c);
            // The typed length is limited for text fields with a known size; 0 means no limit.
            l->setFreeText(m_freeText.contains(f),
                           campo && isTextType(campo->type()) && campo->size() > 0 ? campo->size() : 0);
            l->setImmediatePost(m_immediatePost.contains(f));
            d = l;
        } else if (m_checkBoxes.value(f))
            d = new TCheckDelegate(this);
        if (d) {
            m_delegates << d;
            m_view->setItemDelegateForColumn(c, d);
            connect(d, &QAbstractItemDelegate::closeEditor, this, &TDBGrid::editorClosed);
        }
        m_header->setSectionHidden(c, m_hidden.value(f) || f == m_previewColumn);
    }
    m_styles->captions = m_captions;
    m_header->forgetMeasure();
    // A reopen keeps the columns, and the editor being typed in stays.
    if (fields != m_editorFields) {
        // The editors are made again when the fields differ from those they were made for. A
        // setter that alters what an editor offers empties m_editorFields to bring this about, as
        // setColumnLookup does.
        m_editorFields = fields;
        m_header->rebuildEditors();
    }
    invalidateSummaries();
}

void TDBGrid::setColumnCaption(const QString& field, const QString& caption) {
    // The caption is kept even when the data set has no such column yet, and applies once it
    // appears.
    m_captions.insert(upper(field), caption);
    m_styles->captions = m_captions;
    const int c = columnOf(field);
    if (c >= 0) emit m_styles->headerDataChanged(Qt::Horizontal, c, c);
}

void TDBGrid::setColumnLookup(const QString& field, const QString& listName) {
    // A list marked as a check box turns the column into one, and no look-up is recorded for it,
    // so its cells show a box and its filter cell offers no list.
    if (LookupRegistry::instance().get(listName).checkBox) {
        setColumnCheckBox(field);
        return;
    }
    m_lookups.insert(upper(field), listName);
    m_editorFields.clear(); // the cell's completer offers the list's texts
    applyColumnSettings();
}

void TDBGrid::setColumnCompletions(const QString& field, const QStringList& texts) {
    m_completions.insert(upper(field), texts);
}

void TDBGrid::setColumnTreeLookup(const QString& field, const QString& listName,
                                  std::function<QString(const QString&)> parentOf) {
    // The parent function goes in first, because setColumnLookup rebuilds the delegates and
    // chooses the tree by finding it there.
    m_treeParents.insert(upper(field), std::move(parentOf));
    setColumnLookup(field, listName);
}

void TDBGrid::setColumnCheckBox(const QString& field) {
    m_checkBoxes.insert(upper(field), true);
    applyColumnSettings();
}

void TDBGrid::setColumnLookupEditing(const QString& field, bool freeText, bool immediate) {
    // The same insert or remove for two sets, each paired with its flag. The rebuild after it is
    // forced, since the fields are unchanged and the delegates read these sets only when they are
    // made.
    for (auto [set, on] : {std::pair{&m_freeText, freeText}, {&m_immediatePost, immediate}})
        if (on)
            set->insert(upper(field));
        else
            set->remove(upper(field));
    applyColumnSettings(true);
}

void TDBGrid::setColumnButtons(const QString& field, const QStringList& captions, bool editable) {
    m_buttons.insert(upper(field), captions);
    if (editable)
        m_buttonsEditable.insert(upper(field));
    else
        m_buttonsEditable.remove(upper(field));
    applyColumnSettings();
}

// ---- editing rows

void TDBGrid::setRowEditing(bool on) {
    // With row editing on, the model no longer posts after each edit. The same flag turns on the
    // keys in viewKey and the step to the next cell in editorClosed.
    m_rowEditing = on;
    m_model->setPostEachEdit(!on);
}

QWidget* TDBGrid::currentEditor() const {
    const QModelIndex i = m_view->currentIndex();
    // indexWidget answers the editor open on the current cell, so null means that nothing is being
    // edited there.
    return i.isValid() ? m_view->indexWidget(i) : nullptr;
}

QString TDBGrid::editingText() const {
    QWidget* e = currentEditor();
    if (!e) return {};
    // A plain line and a combo are asked directly; for others, such as a spin box or a composed
    // editor, the first line edit inside is read.
    if (auto* line = qobject_cast<QLineEdit*>(e)) return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(e)) return combo->currentText();
    if (auto* line = e->findChild<QLineEdit*>()) return line->text();
    return {};
}

void TDBGrid::setEditingText(const QString& text) {
    QWidget* e = currentEditor();
    if (!e) return;
    if (auto* line = qobject_cast<QLineEdit*>(e))
        line->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(e); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto* number = qobject_cast<QAbstractSpinBox*>(e)) {
        if (auto* line = number->findChild<QLineEdit*>()) line->setText(text);
        number->interpretText();
    } else if (auto* inner = e->findChild<QLineEdit*>())
        inner->setText(text);
}

void TDBGrid::commitEditor() {
    // Guarded, because committing can run the window's handlers and a row refresh, and either may
    // delete the editor before the second half.
    const QPointer<QWidget> e = currentEditor();
    if (!e) return;
    // Called by name because commitData and closeEditor are protected slots of the view.
    QMetaObject::invokeMethod(m_view, "commitData", Q_ARG(QWidget*, e.data()));
    // Writing the value may have closed the editor already (the row shown again): an
    // editor no longer the view's is not closed twice.
    if (e && currentEditor() == e.data())
        QMetaObject::invokeMethod(m_view, "closeEditor", Q_ARG(QWidget*, e.data()),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TDBGrid::cancelEditor() {
    if (QWidget* e = currentEditor())
        QMetaObject::invokeMethod(
            m_view, "closeEditor", Q_ARG(QWidget*, e),
            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
}

QString TDBGrid::focusedField() const {
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? fieldAt(i.column()) : QString();
}

void TDBGrid::focusField(const QString& field) {
    const int c = columnOf(field);
    if (c < 0) return;
    const QModelIndex i = m_view->currentIndex();
    // With a current cell the cursor moves along its row. Without one, as after a reset, the row
    // comes from the data set's current record and is translated by viewIndex, since view rows and
    // data rows differ under grouping.
    if (i.isValid()) {
        m_view->setCurrentIndex(m_view->model()->index(i.row(), c));
        return;
    }
    const int row = dataSet() ? dataSet()->currentDisplayRow() : -1;
    if (row < 0 || row >= m_styles->rowCount()) return;
    m_view->setCurrentIndex(viewIndex(row, c));
}

QString TDBGrid::firstEditableField() const {
    // Goes through the columns as they stand on screen, not in field order. A column with buttons
    // counts even when its cells cannot be edited, since it can be worked through them. An empty
    // result means that no visible column qualifies.
    const int row = std::max(0, m_view->currentIndex().row());
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (m_header->isSectionHidden(c)) continue;
        if (m_styles->flags(m_styles->index(row, c)) & Qt::ItemIsEditable) return fieldAt(c);
        if (m_buttons.contains(upper(fieldAt(c)))) return fieldAt(c);
    }
    return {};
}

void TDBGrid::watchEditor(QWidget* editor) {
    editor->installEventFilter(this);
    // The focus may sit in a widget inside the editor, such as the line of an editable combo, and
    // its keys arrive there.
    for (QWidget* w : editor->findChildren<QWidget*>()) w->installEventFilter(this);
    // The view puts its delegate's filter on the editor after this one, and the delegate
    // takes Tab for itself: the grid's filter goes in front again, so that the window's
    // editKeyDown sees every key first.
    const QPointer<QWidget> e(editor);
    QMetaObject::invokeMethod(
        this,
        [this, e] {
            if (!e) return;
            e->removeEventFilter(this);
            e->installEventFilter(this);
        },
        Qt::QueuedConnection);
}

// Enter in an editor writes the cell and, editing rows, moves on once the editor is gone.
void TDBGrid::editorClosed(QWidget*, QAbstractItemDelegate::EndEditHint hint) {
    // SubmitModelCache is the hint Qt's delegate gives for Enter, so other endings, such as the
    // tree's NoHint or a cancel, leave the cursor where it is. The step is queued because
    // moveToNextCell does nothing while an editor is still open.
    if (m_rowEditing && hint == QAbstractItemDelegate::SubmitModelCache)
        QMetaObject::invokeMethod(this, &TDBGrid::moveToNextCell, Qt::QueuedConnection);
}

void TDBGrid::moveToNextCell() {
    const QModelIndex i = m_view->currentIndex();
    if (!i.isValid() || currentEditor()) return;
    // Follows the order on screen and skips hidden columns. On the last visible column nothing
    // happens: the cursor does not wrap to the next row.
    for (int v = m_header->visualIndex(i.column()) + 1; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (m_header->isSectionHidden(c)) continue;
        m_view->setCurrentIndex(m_view->model()->index(i.row(), c));
        return;
    }
}

// The keys of the view itself (no editor open); true when taken.
bool TDBGrid::viewKey(QKeyEvent* key) {
    // The window's handler has the first word, then come the keys of row editing. False hands the
    // key on to the incremental search and to the view.
    if (editKeyDown && editKeyDown(focusedField(), key)) return true;
    if (!m_rowEditing || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    DataSet* ds = dataSet();
    if (!ds || !ds->active()) return false;
    try {
        switch (key->key()) {
        case Qt::Key_Escape:
            // Outside an edit Escape is not taken, so it can still clear the incremental search or
            // reach the window.
            if (!ds->isEditing()) return false;
            ds->cancel();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            moveToNextCell();
            return true;
        case Qt::Key_Down: {
            if (!m_appendAllowed || m_readOnly || ds->readOnly()) return false;
            const QModelIndex i = m_view->currentIndex();
            // Down appends from the last row only; above it the view moves the cursor as usual. An
            // empty data set counts as being on its last row.
            const bool last = ds->isEmpty() || (i.isValid() && i.row() == m_styles->rowCount() - 1);
            if (!last) return false;
            // What the open cell holds goes into its row before another row is appended; a
            // value refused (its message shown) keeps the row where it is.
            if (currentEditor()) {
                // The model's last error is cleared first so that the check after the commit sees
                // this commit's refusal and not an older one. On a refusal the key is taken and no
                // row is added.
                m_model->clearLastError();
                commitEditor();
                if (!m_model->lastError().isEmpty()) return true;
            } else if (ds->state() == DataSetState::Insert) {
                return false;
            }
            // In an insertion this line is reached only after an open editor was committed, as the
            // branch above lets the key go otherwise. If the new row is still unchanged, no
            // further one is added, so holding Down does not pile up empty rows.
            if (ds->state() == DataSetState::Insert && !ds->modified()) return true;
            ds->append();
            const QString first = firstEditableField();
            if (!first.isEmpty()) focusField(first);
            return true;
        }
        default:
            return false;
        }
    } catch (const Abort&) {
        // An Abort ends the action without a message; the key still counts as taken.
        return true;
    } catch (const std::exception& e) {
        ErrorBox(ErrorText(e));
        return true;
    }
}

void TDBGrid::setColumnReadOnly(const QString& field, bool readOnly) {
    if (readOnly)
        m_styles->readOnlyColumns.insert(upper(field));
    else
        m_styles->readOnlyColumns.remove(upper(field));
}

void TDBGrid::setColumnStyle(const QString& field, const QString& styleName) {
    m_styles->columnStyles.insert(upper(field), styleName);
    m_view->viewport()->update();
}

void TDBGrid::setColumnVisible(const QString& field, bool visible) {
    // The map holds "hidden" and the argument says "visible", so equal values mean a change:
    // hidden true with visible true is a column coming back. A field not in the map reads as
    // false, that is, shown.
    const bool mudou = m_hidden.value(upper(field)) == visible;
    m_hidden.insert(upper(field), !visible);
    const int c = columnOf(field);
    if (c >= 0) m_header->setSectionHidden(c, !visible || upper(field) == m_previewColumn);
    if (mudou) emit columnsChanged();
}

bool TDBGrid::isColumnVisible(const QString& field) const {
    // The preview column is visible under the rows, not among the columns.
    return columnOf(field) >= 0 && !m_hidden.value(upper(field));
}

QString TDBGrid::columnCaption(const QString& field) const {
    const QString caption = m_captions.value(upper(field));
    if (!caption.isEmpty()) return caption;
    const int c = columnOf(field);
    return c >= 0 ? m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

QString TDBGrid::columnLookup(const QString& field) const {
    return m_lookups.value(upper(field));
}

void TDBGrid::setColumnCustomizable(const QString& field, bool customizable) {
    // Stored the other way round, so a column nobody has mentioned is customizable.
    m_notCustomizable.insert(upper(field), !customizable);
}

bool TDBGrid::isColumnCustomizable(const QString& field) const {
    return !m_notCustomizable.value(upper(field));
}

QStringList TDBGrid::columnsInViewOrder() const {
    QStringList out;
    for (int v = 0; v < m_header->count(); ++v) out << fieldAt(m_header->logicalIndex(v));
    return out;
}

void TDBGrid::moveColumn(const QString& field, int position) {
    const int c = columnOf(field);
    if (c < 0) return;
    m_header->moveSection(m_header->visualIndex(c), std::clamp(position, 0, m_header->count() - 1));
}

int TDBGrid::columnWidth(const QString& field) const {
    const int c = columnOf(field);
    if (c < 0) return 0;
    // The natural width goes first, because under automatic width the section's size is what
    // fitting made of it. A hidden section measures 0, so the header's default is answered for it
    // when no width is recorded.
    if (auto it = m_naturalWidths.constFind(upper(field)); it != m_naturalWidths.constEnd())
        return it.value();
    return m_header->isSectionHidden(c) ? m_header->defaultSectionSize() : m_header->sectionSize(c);
}

void TDBGrid::setColumnWidth(const QString& field, int width) {
    const int c = columnOf(field);
    if (c < 0 || width <= 0) return;
    m_naturalWidths.insert(upper(field), width);
    if (m_autoWidth)
        fitColumns();
    else
        m_header->resizeSection(c, width);
}

int TDBGrid::columnsNaturalWidth() const {
    int total = 0;
    for (int c = 0; c < m_header->count(); ++c)
        if (!m_header->isSectionHidden(c))
            total += m_naturalWidths.value(upper(fieldAt(c)), m_header->sectionSize(c));
    return total;
}

int TDBGrid::clientWidth() const {
    return m_view->viewport()->width();
}

void TDBGrid::setColumnAutoWidth(bool on) {
    if (on == m_autoWidth) return;
    if (on) {
        // Before the first fitting the present sizes are recorded for columns without a natural
        // width. Fitting overwrites the sections, and these records are what turning the mode off
        // again goes back to.
        for (int c = 0; c < m_header->count(); ++c)
            if (!m_naturalWidths.contains(upper(fieldAt(c))))
                m_naturalWidths.insert(upper(fieldAt(c)), m_header->sectionSize(c));
    }
    m_autoWidth = on;
    m_view->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (on) {
        fitColumns();
    } else {
        const QScopedValueRollback<bool> guard(m_fitting, true);
        for (int c = 0; c < m_header->count(); ++c)
            if (auto it = m_naturalWidths.constFind(upper(fieldAt(c))); it != m_naturalWidths.constEnd())
                m_header->resizeSection(c, it.value());
    }
}

void TDBGrid::fitColumns() {
    // The guard matters because resizing sections emits sectionResized, whose handler would take
    // the fitted sizes for natural ones and ask for another fitting.
    if (!m_autoWidth || m_fitting) return;
    const QScopedValueRollback<bool> guard(m_fitting, true);
    const int natural = columnsNaturalWidth();
    const int client = clientWidth();
    if (natural <= 0 || client <= 0) return;
    int used = 0;
    int lastVisual = -1;
    // The last visible column in screen order is looked for first. Three columns of 100 in a
    // client width of 500 get 500 * 100 / 300 = 166 twice, and the last takes 500 - 332 = 168, so
    // no gap is left at the right. No column goes below 8 pixels.
    for (int v = 0; v < m_header->count(); ++v)
        if (!m_header->isSectionHidden(m_header->logicalIndex(v))) lastVisual = v;
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (m_header->isSectionHidden(c)) continue;
        const int own = m_naturalWidths.value(upper(fieldAt(c)), m_header->sectionSize(c));
        // The last column takes what rounding left over.
        const int width = v == lastVisual ? std::max(8, client - used) : std::max(8, own * client / natural);
        m_header->resizeSection(c, width);
        used += width;
    }
}

void TDBGrid::setCellAutoHeight(bool on) {
    m_autoHeight = on;
    m_view->setWordWrap(on);
    m_view->verticalHeader()->setSectionResizeMode(on ? QHeaderView::ResizeToContents : QHeaderView::Fixed);
    updateRowHeights();
}

void TDBGrid::setPreviewColumn(const QString& field) {
    m_previewColumn = upper(field);
    // Hides the new preview column among the columns and shows the former one again, unless it was
    // hidden on its own account. Row heights come after, as they depend on whether the column
    // exists.
    applyColumnSettings(false);
    updateRowHeights();
    emit columnsChanged();
}

QString TDBGrid::previewText(int viewRow) const {
    const int c = columnOf(m_previewColumn);
    if (c < 0 || m_previewColumn.isEmpty()) return {};
    QAbstractItemModel* m = m_view->model();
    const QModelIndex i = m->index(viewRow, c);
    if (dataRowOf(i) < 0) return {};
    return i.data(Qt::DisplayRole).toString();
}

int TDBGrid::previewHeight(int viewRow) const {
    // Zero means no strip: no preview column, or a row that stands for no record. With fixed rows
    // a strip is one line. With automatic height the text is measured at the width it is drawn
    // with, in a rectangle tall enough not to limit it, and an empty text still takes one line so
    // that the rows look alike.
    if (m_previewColumn.isEmpty() || columnOf(m_previewColumn) < 0) return 0;
    const QModelIndex i = m_view->model()->index(viewRow, 0);
    if (!i.isValid() || dataRowOf(i) < 0) return 0;
    const QFontMetrics fm(m_view->font());
    const int linha = fm.height() + 2;
    if (!m_autoHeight) return linha;
    const int largura = std::max(40, m_view->viewport()->width() - 2 * TGridTableView::kPreviewIndent);
    const QString t = previewText(viewRow);
    if (t.isEmpty()) return linha;
    return std::max(linha, fm.boundingRect(QRect(0, 0, largura, 1 << 20), Qt::TextWordWrap, t).height() + 3);
}

void TDBGrid::updateRowHeights() {
    QHeaderView* v = m_view->verticalHeader();
    const int base = m_view->fontMetrics().height() + 6;
    const bool fixa = !m_autoHeight;
    // Fixed rows are all one height; with a preview, data rows take its line too.
    const int linha = !m_previewColumn.isEmpty() && columnOf(m_previewColumn) >= 0 && fixa
                          ? QFontMetrics(m_view->font()).height() + 2
                          : 0;
    v->setDefaultSectionSize(base + linha);
    // The default size has just been given to all rows, strip included, so those that are not data
    // are taken back. With a font height of 16 the base is 22 and the strip 18: data rows get 40,
    // group rows 22.
    if (fixa && linha > 0 && isGrouped())
        for (int r = 0; r < m_grouped->rowCount(); ++r)
            if (m_grouped->rowAt(r).kind != TGridGrouping::RowKind::Data) v->resizeSection(r, base);
    m_view->viewport()->update();
}

void TDBGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_header->updateGeometry();
        m_footer->updateGeometry();
        updateRowHeights();
    }
}

void TDBGrid::setGridFont(const QFont& font) {
    setFont(font);
    for (QWidget* w : std::initializer_list<QWidget*>{m_view, m_header, m_footer, m_groupBox})
        w->setFont(font);
    updateRowHeights();
}

void TDBGrid::setTextColor(const QColor& color) {
    m_styles->textColor = color;
    m_view->viewport()->update();
}

QColor TDBGrid::textColor() const {
    return m_styles->textColor;
}

void TDBGrid::setDateFormat(const QString& format) {
    if (m_dateFormat == format) return;
    m_dateFormat = format;
    if (isGrouped()) applyGrouping();
}

// ---- cursor

void TDBGrid::syncViewToDataSet() {
    DataSet* ds = dataSet();
    // Runs when the data set moves. Setting the current cell calls syncDataSetToView in turn, and
    // m_syncing keeps that call from moving the data set again.
    if (m_syncing || !ds || !ds->active()) return;
    const int row = ds->currentDisplayRow();
    if (row < 0 || row >= m_styles->rowCount()) return;
    const QScopedValueRollback<bool> busy(m_syncing, true);
    // After a reset the view has no current cell: the column the user was in stays.
    int column =
        m_view->currentIndex().isValid() ? m_view->currentIndex().column() : columnOf(m_focusedField);
    if (column < 0) column = 0;
    m_view->setCurrentIndex(viewIndex(row, column));
}

void TDBGrid::syncDataSetToView(const QModelIndex& current) {
    // A reset leaves no current cell for a moment: the field stays the one the user had.
    const QString field = current.isValid() ? fieldAt(current.column()) : m_focusedField;
    // Done before the m_syncing check, so the focused field is also followed when the data set
    // caused the move.
    if (field != m_focusedField) {
        const QString previous = m_focusedField;
        m_focusedField = field;
        emit focusedFieldChanged(previous, field);
    }
    DataSet* ds = dataSet();
    if (m_syncing || !ds || !ds->active() || !current.isValid()) return;
    // The search text belongs to one column; going to another starts it afresh.
    if (current.column() != m_incColumn) m_incText.clear();
    m_incColumn = current.column();
    // A group row or a group footer stands for no record.
    const int shown = dataRowOf(current);
    if (shown < 0 || shown == ds->currentDisplayRow()) return;
    const QScopedValueRollback<bool> busy(m_syncing, true);
    try {
        // A data set in the middle of an edit may refuse to leave its record. What counts is
        // therefore where it stands afterwards: if that is not the row asked for, the view is set
        // back to it below, still under m_syncing.
        const Bookmark b = ds->displayRowBookmark(shown);
        if (b) ds->gotoBookmark(b);
    } catch (const std::exception&) {
        // The record being edited could not be left: the view goes back to it.
    }
    const int row = ds->currentDisplayRow();
    if (row >= 0 && row != shown) m_view->setCurrentIndex(viewIndex(row, current.column()));
}

int TDBGrid::dataRowOf(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    // Ungrouped, view rows and data rows are the same. Grouped, a group row or footer has no
    // source row, and -1 tells callers that there is no record.
    if (!isGrouped()) return index.row();
    const QModelIndex s = m_grouped->mapToSource(index);
    return s.isValid() ? s.row() : -1;
}

QModelIndex TDBGrid::viewIndex(int dataRow, int column) const {
    const QModelIndex s = m_styles->index(dataRow, column);
    return isGrouped() ? m_grouped->mapFromSource(s) : s;
}

// ---- grouping

bool TDBGrid::isGrouped() const {
    // Also true in advanced mode without a single group field, as applyGrouping puts the grouped
    // model in the view then too. Code that asks here learns which model is shown, not whether
    // there are groups.
    return m_grouped && m_view->model() == m_grouped;
}

void TDBGrid::setGroupColumns(const QStringList& fields) {
    QStringList novos;
    for (const QString& f : fields)
        if (!novos.contains(upper(f))) novos << upper(f);
    // A field named twice keeps its first place. The grouping is applied even when the list is the
    // same, but the signal goes out only for a real change.
    const bool mudou = novos != m_groupFields;
    m_groupFields = novos;
    applyGrouping();
    m_groupBox->refresh();
    if (mudou) emit groupingChanged();
}

void TDBGrid::groupByColumn(const QString& field, int position) {
    if (columnOf(field) < 0) return;
    QStringList campos = m_groupFields;
    const int antes = int(campos.indexOf(upper(field)));
    if (antes >= 0) {
        campos.removeAt(antes);
        // The position is meant for the list before the removal. With groups A, B, C, moving A to
        // position 2 first leaves B, C, then uses position 1 and gives B, A, C. A position below
        // zero or past the end puts the field last.
        if (position > antes) --position;
    }
    if (position < 0 || position > campos.size()) position = int(campos.size());
    campos.insert(position, upper(field));
    setGroupColumns(campos);
}

void TDBGrid::ungroupColumn(const QString& field) {
    QStringList campos = m_groupFields;
    if (campos.removeAll(upper(field)) > 0) setGroupColumns(campos);
}

void TDBGrid::setAdvancedMode(bool on) {
    if (on == m_advanced) return;
    if (!on) {
        // The groups go the way they came, the last first.
        while (!m_groupFields.isEmpty()) {
            QStringList campos = m_groupFields;
            campos.removeLast();
            setGroupColumns(campos);
        }
    }
    // Changed only after the groups have gone, so the grouped model stays in the view while they
    // are removed; the applyGrouping below then makes the one switch to the plain rows.
    m_advanced = on;
    m_layoutState.gridMode = !on;
    setGroupByBoxVisible(on);
    setFooterVisible(on);
    applyGrouping();
    emit advancedModeChanged(on);
}

void TDBGrid::setGroupByBoxVisible(bool visible) {
    m_layoutState.groupByBox = visible;
    m_groupBox->refresh();
    m_groupBox->setVisible(visible);
}

bool TDBGrid::groupByBoxVisible() const {
    return m_layoutState.groupByBox;
}

void TDBGrid::setGroupFooters(GroupFooters mode) {
    m_groupFooters = mode;
    if (m_grouped) m_grouped->setFooters(mode);
}

void TDBGrid::setDateGrouping(DateGrouping grouping) {
    m_dateGrouping = grouping;
    applyGrouping();
}

void TDBGrid::setAllGroupsExpanded(bool expanded) {
    if (isGrouped()) m_grouped->setAllExpanded(expanded);
}

void TDBGrid::setViewModel(QAbstractItemModel* model) {
    if (m_view->model() == model) return;
    // Spans belong to the view and not to the model: left in place, the group rows' spans would
    // merge cells of ordinary rows.
    m_view->clearSpans();
    // QAbstractItemView::setModel creates a new selection model and does not delete the old one,
    // so it is kept here and deleted afterwards. Its connection to syncDataSetToView goes with it,
    // hence the new one.
    QItemSelectionModel* anterior = m_view->selectionModel();
    m_view->setModel(model);
    delete anterior;
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { syncDataSetToView(current); });
    syncViewToDataSet();
}

void TDBGrid::applyGrouping() {
    DataSet* ds = dataSet();
    QVector<int> campos;
    for (const QString& f : std::as_const(m_groupFields))
        if (const Field* x = ds ? ds->findField(f) : nullptr) campos << x->index();
    // Without groups or advanced mode the plain model goes back into the view. That must come
    // before applySort, which asks isGrouped() to choose between sorting in memory and ordering
    // the data set. If the data set refuses, the sort is dropped so that the captions do not claim
    // it.
    if (campos.isEmpty() && !m_advanced) {
        const bool estava = isGrouped();
        if (m_grouped) m_grouped->setInactive();
        setViewModel(m_styles);
        // Back to the plain rows: the sort is the server's (or the memory index's) again.
        if (estava) {
            try {
                applySort();
            } catch (const std::exception&) {
                m_sort.clear();
            }
        }
        return;
    }
    if (!ds) {
        if (m_grouped) m_grouped->setInactive();
        setViewModel(m_styles);
        return;
    }
    // Made at the first grouping and kept from then on, so these two connections exist once. Both
    // check isGrouped(), since the model lives on while the plain rows are shown.
    if (!m_grouped) {
        m_grouped = new TGroupedModel(m_model, m_styles, this);
        connect(m_grouped, &TGroupedModel::groupRowsChanged, this, [this] {
            if (!isGrouped()) return;
            // Group rows come and go with every opening and closing, so their spans across all
            // columns are set from scratch each time.
            m_view->clearSpans();
            for (int r = 0; r < m_grouped->rowCount(); ++r)
                if (m_grouped->rowAt(r).kind == TGridGrouping::RowKind::Group)
                    m_view->setSpan(r, 0, 1, std::max(1, m_grouped->columnCount()));
            if (!m_previewColumn.isEmpty()) updateRowHeights();
        });
        connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
            if (!isGrouped() || !i.isValid() ||
                m_grouped->rowAt(i.row()).kind != TGridGrouping::RowKind::Group)
                return;
            const int g = m_grouped->rowAt(i.row()).index;
            m_grouped->setExpanded(i.row(), !m_grouped->grouping().groups()[g].expanded);
        });
    }
    QVector<TGridGrouping::Summary> somas;
    for (auto it = m_summaries.cbegin(); it != m_summaries.cend(); ++it)
        if (const Field* x = ds->findField(it.key())) somas.push_back({x->index(), it.value()});
    m_grouped->setFooters(m_groupFooters);
    // Sorted in memory as the headers say, once every row is here.
    if (ds->active()) ds->fetchAll();
    m_grouped->setGrouping(campos, somas, m_dateGrouping, m_dateFormat, memoryOrder());
    setViewModel(m_grouped);
    // While setGrouping ran, this model may not have been in the view yet, and the handler then
    // does nothing. Emitting once more sets the spans now that it is.
    emit m_grouped->groupRowsChanged();
}

// ---- sorting

QVector<int> TDBGrid::memoryOrder() const {
    DataSet* ds = dataSet();
    QVector<std::pair<int, bool>> campos;
    for (const TGridSortState::Column& c : m_sort.columns())
        if (const Field* f = ds ? ds->findField(c.field) : nullptr)
            campos.push_back({f->index(), c.order == Qt::DescendingOrder});
    // Without a data set no field is found, so the first test already returns and ds is not
    // dereferenced. An empty result means that there is no order to apply.
    if (campos.isEmpty() || !ds->active()) return {};
    QVector<int> rows(ds->recordCount());
    for (int r = 0; r < rows.size(); ++r) rows[r] = r;
    // Sorts row numbers, not rows: for the values 3, 1, 2 ascending the result is 1, 2, 0. The
    // columns are compared in turn until one differs, and rows equal in all of them keep the data
    // set's order because the sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const auto& [campo, desc] : campos) {
            const int c = compareValues(ds->rowValue(a, campo), ds->rowValue(b, campo));
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        return false;
    });
    return rows;
}

void TDBGrid::setSortingAllowed(bool allowed) {
    m_sortingAllowed = allowed;
    if (!allowed) clearSorting();
}

void TDBGrid::headerClicked(int column, bool shift) {
    if (!m_sortingAllowed) return;
    const QString field = fieldAt(column);
    DataSet* ds = dataSet();
    if (field.isEmpty() || !ds) return;
    const Field* f = ds->findField(field);
    if (!f || !f->isData()) return;
    // Kept so that a refused order also takes the arrows back: the captions must show the order
    // that is really in force.
    const TGridSortState previous = m_sort;
    m_sort.click(field, shift);
    try {
        applySort();
    } catch (const std::exception&) {
        m_sort = previous;
    }
    // The whole header is announced, since a click can renumber or clear other columns besides the
    // one clicked.
    emit m_styles->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_styles->columnCount() - 1));
    emit sortChanged();
}

void TDBGrid::clearSorting() {
    if (m_sort.isEmpty()) return;
    m_sort.clear();
    applySort();
    emit m_styles->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_styles->columnCount() - 1));
    emit sortChanged();
}

void TDBGrid::applySort() {
    DataSet* ds = dataSet();
    // Grouped, every row is here: they sort in memory inside their groups.
    if (isGrouped()) {
        m_grouped->setRowOrder(memoryOrder());
        return;
    }
    if (auto* fib = qobject_cast<FibDataSet*>(ds)) {
        // The query's own order is remembered before the first change by the grid and comes back
        // when the sort is emptied. setDataSet resets it, as it belongs to one data set.
        if (!m_baseOrder) m_baseOrder = fib->orderClause();
        const QString order = m_sort.isEmpty() ? *m_baseOrder : GridOrderClause(*ds, m_sort);
        // An order already in force is not asked for again, which spares a reopening. With no
        // service to set it, or one that answers false, the exception lets the callers restore the
        // former sort.
        if (order == fib->orderClause()) return;
        const bool ok = services().setOrder ? services().setOrder(ds, order) : false;
        if (!ok) throw DataSetError(QStringLiteral("A ordem pedida não foi aplicada."));
        return;
    }
    if (auto* mem = qobject_cast<MemTable*>(ds)) {
        // Rows in memory: an index over the sorted fields, in the first one's direction.
        const QString name = QStringLiteral("__grid_sort");
        // The index has a fixed name, so the one from the last sort must go before a new one is
        // added, and it is taken out of use before it is deleted.
        if (mem->indexNames().contains(name)) {
            mem->setIndexName(QString());
            mem->deleteIndex(name);
        }
        if (m_sort.isEmpty()) return;
        QStringList fields;
        for (const auto& c : m_sort.columns()) fields << c.field;
        IndexOptions options;
        options.descending = m_sort.columns().front().order == Qt::DescendingOrder;
        options.caseInsensitive = true;
        mem->addIndex(name, fields.join(QLatin1Char(';')), options);
        mem->setIndexName(name);
    }
}

// ---- filter row

void TDBGrid::setFilterRowVisible(bool visible) {
    m_header->setFilterRowVisible(visible);
}

void TDBGrid::setFilterText(const QString& field, const QString& text) {
    const int c = columnOf(field);
    if (c < 0) return;
    // The cell is written silently and the filter is then run by hand as a finished entry, so it
    // also applies in the mode that waits for the user to leave the cell.
    if (QLineEdit* e = m_header->editor(c)) {
        const QSignalBlocker block(e);
        e->setText(text);
    }
    filterEdited(c, text, true);
}

QString TDBGrid::filterText(const QString& field) const {
    return m_filterTexts.value(upper(field));
}

void TDBGrid::filterEdited(int column, const QString& text, bool finished) {
    const QString field = upper(fieldAt(column));
    if (field.isEmpty()) return;
    const bool changed = m_filterTexts.value(field) != text;
    if (text.isEmpty())
        m_filterTexts.remove(field);
    else
        m_filterTexts.insert(field, text);
    // In immediate mode the filter runs when the text differs from the stored one, so leaving the
    // cell after typing does not run it a second time. Otherwise it runs when the entry is
    // finished, changed or not.
    if (m_filterImmediate ? changed : finished) applyFilter();
}

void TDBGrid::clearFilter() {
    m_filterTexts.clear();
    m_header->clearEditors();
    applyFilter();
}

QString TDBGrid::filterDisplayText() const {
    if (!m_builderCaption.isEmpty()) return m_builderCaption;
    QStringList parts;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString field = fieldAt(c);
        const QString text = m_filterTexts.value(upper(field));
        if (!text.isEmpty()) parts << QStringLiteral("%1: %2").arg(field, text);
    }
    return parts.join(QStringLiteral("; "));
}

void TDBGrid::applyFilter() {
    DataSet* ds = dataSet();
    if (!ds) return;
    // The conditions are built anew from all the columns' texts, not just from the one that
    // changed. The case setting is carried over from the criteria in force.
    FilterCriteria criteria;
    criteria.caseInsensitive = m_criteria.caseInsensitive;
    m_filterError.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString field = fieldAt(c);
        const QString text = m_filterTexts.value(upper(field));
        QLineEdit* editor = m_header->editor(c);
        if (editor) {
            editor->setStyleSheet(QString());
            editor->setToolTip(QString());
        }
        if (text.trimmed().isEmpty()) continue;
        try {
            const QString list = m_lookups.value(upper(field));
            // In a look-up column the typed text is first tried as a text of the list; when it is
            // one, the filter compares with its code. A partial text falls through and is read
            // like a value typed into an ordinary column.
            const QVariant listValue =
                list.isEmpty() ? QVariant() : LookupRegistry::instance().get(list).valueOf(text.trimmed());
            if (listValue.isValid()) {
                criteria.root.addItem(field, FilterOperator::Equal, listValue);
                continue;
            }
            for (const FilterCriteriaItem& item : FilterRowItems(ds->fieldByName(field), text))
                criteria.root.addItem(item.field, item.op, item.value);
        } catch (const FilterCriteriaError& e) {
            // The cell is marked; the other cells still filter.
            m_filterError = e.message();
            if (editor) {
                editor->setStyleSheet(QStringLiteral("background: #ffd0d0;"));
                editor->setToolTip(e.message());
            }
        }
    }
    // Typing in the filter row replaces a filter set through setFilterCriteria. The caption must
    // go before applyCriteria, which takes its display text from filterDisplayText, and that
    // prefers the caption.
    m_builderCaption.clear();
    applyCriteria(criteria);
}

void TDBGrid::setFilterCriteria(const FilterCriteria& criteria, const QString& caption) {
    // The counterpart of applyFilter: given criteria replace the filter row, so its texts are
    // dropped. The case setting stays the grid's own, whatever the criteria passed in say.
    m_filterTexts.clear();
    m_header->clearEditors();
    m_filterError.clear();
    FilterCriteria c = criteria;
    c.caseInsensitive = m_criteria.caseInsensitive;
    m_builderCaption = c.isEmpty() ? QString() : (caption.isEmpty() ? QStringLiteral("Filtro") : caption);
    applyCriteria(c);
}

void TDBGrid::applyCriteria(const FilterCriteria& criteria) {
    DataSet* ds = dataSet();
    if (!ds) return;
    const FilterCriteria previous = m_criteria;
    // Set before the attempt because the service is given a pointer to this member. When a filter
    // is refused with one of the two errors caught below, the former criteria come back and the
    // message stays in m_filterError; filterChanged goes out in either case.
    m_criteria = criteria;
    try {
        const QString display = criteria.isEmpty() ? QString() : filterDisplayText();
        if (services().applyFilter) {
            services().applyFilter(this, &m_criteria, ds, display);
        } else if (auto* fib = qobject_cast<FibDataSet*>(ds)) {
            if (criteria.isEmpty())
                clearFilterCriteria(*fib);
            else
                applyFilterCriteria(*fib, criteria);
        } else {
            // Rows in memory are filtered where they are.
            ds->setFilter(criteria.isEmpty() ? RowFilter() : filterCriteriaToRowFilter(criteria, *ds));
            ds->setFiltered(!criteria.isEmpty());
        }
    } catch (const FilterCriteriaError& e) {
        m_criteria = previous;
        m_filterError = e.message();
    } catch (const db::DbError& e) {
        m_criteria = previous;
        m_filterError = e.message();
    }
    invalidateSummaries();
    emit filterChanged();
}

// ---- footer

void TDBGrid::setFooterSummary(const QString& field, GridSummary kind) {
    if (kind == GridSummary::None)
        m_summaries.remove(upper(field));
    else
        m_summaries.insert(upper(field), kind);
    setFooterVisible(!m_summaries.isEmpty());
    invalidateSummaries();
    // The group footers show the same totals and receive their list when the grouping is applied.
    if (isGrouped()) applyGrouping();
}

void TDBGrid::setFooterVisible(bool visible) {
    m_footer->setVisible(visible);
}

bool TDBGrid::footerVisible() const {
    // Asks whether the footer was hidden and not whether it is visible, which would be false as
    // long as the grid's window is not shown.
    return !m_footer->isHidden();
}

void TDBGrid::setSorting(const QVector<TGridSortState::Column>& columns) {
    const TGridSortState previous = m_sort;
    m_sort.setColumns(columns);
    try {
        applySort();
    } catch (const std::exception&) {
        m_sort = previous;
    }
    emit m_styles->headerDataChanged(Qt::Horizontal, 0, std::max(0, m_styles->columnCount() - 1));
    emit sortChanged();
}

void TDBGrid::invalidateSummaries() {
    // Only marks the totals as stale. They are computed when the footer is next painted, so many
    // row changes in a row cost one computation.
    m_summaryValid = false;
    m_footer->update();
}

void TDBGrid::setBands(const QVector<TGridBand>& bands) {
    m_bands = bands;
    m_header->updateGeometry();
    emit m_header->geometriesChanged();
    m_header->viewport()->update();
}

QString TDBGrid::bandCaption(const QString& field) const {
    for (const TGridBand& b : m_bands)
        if (b.fields.contains(field, Qt::CaseInsensitive)) return b.caption;
    return {};
}

QString TDBGrid::footerText(const QString& field) const {
    const GridSummary kind = m_summaries.value(upper(field));
    DataSet* ds = dataSet();
    if (kind == GridSummary::None || !ds) return {};
    // The first request after a change computes the totals of all columns together and stores them
    // as texts; the other columns of the same painting find them ready. Requests, fields and keys
    // are filled side by side, so values[i] belongs to keys[i].
    if (!m_summaryValid) {
        m_summaryCache.clear();
        QVector<GridSummaryRequest> requests;
        QVector<const Field*> fields;
        QStringList keys;
        for (auto it = m_summaries.cbegin(); it != m_summaries.cend(); ++it)
            if (const Field* f = ds->findField(it.key())) {
                requests.append({f->index(), it.value()});
                fields << f;
                keys << it.key();
            }
        const QVector<QVariant> values = ComputeSummaries(*ds, requests);
        for (int i = 0; i < requests.size(); ++i) {
            const QVariant& v = values[i];
            QString text;
            if (v.isValid() && !v.isNull())
                text = requests[i].kind == GridSummary::Count ? v.toString() : fields[i]->displayText(v);
            m_summaryCache.insert(keys[i], text);
        }
        m_summaryValid = true;
    }
    return m_summaryCache.value(upper(field));
}

// ---- incremental search

int TDBGrid::incSearchRow(int fieldIndex, const QString& prefix) const {
    DataSet* ds = dataSet();
    const Field& f = ds->field(fieldIndex);
    const QString list = m_lookups.value(upper(f.name()));
    // The text the cell shows: a lookup column's list text, else the field's display text.
    auto shown = [&](const QVariant& v) {
        return list.isEmpty() ? f.displayText(v) : LookupRegistry::instance().get(list).textOf(v);
    };
    // Declared outside the loop, so after more rows have been read the search goes on where it
    // stopped and does not start again at the top.
    int row = 0;
    int budget = kIncSearchReadAhead;
    for (;;) {
        for (const int rows = ds->displayRowCount(); row < rows; ++row)
            if (shown(ds->displayValue(row, fieldIndex)).startsWith(prefix, Qt::CaseInsensitive)) return row;
        // A select not yet read to its end is read a bounded step further, not to the end.
        if (budget <= 0 || !ds->canFetchMore()) return -1;
        // The budget limits how many rows one search may read in all, and a step is no larger than
        // a fetch batch. A step that brings nothing ends the search, so the loop cannot run on
        // forever.
        const int got = ds->fetchMore(std::min(budget, FibDataSet::kFetchBatch));
        if (got <= 0) return -1;
        budget -= got;
    }
}

bool TDBGrid::incSearchType(const QString& text) {
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || ds->isEditing()) return false;
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;
    if (column != m_incColumn) m_incText.clear();
    m_incColumn = column;
    const int fieldIndex = ds->fieldIndex(fieldAt(column));
    if (fieldIndex < 0) return false;
    // The new text is tried together with what was typed before, and it is kept only if a row is
    // found. After "ma" an "x" without a match leaves "ma", so the next letter can still succeed.
    // The search starts at the first row, not at the current one.
    const QString wanted = m_incText + text;
    bool found = false;
    try {
        const int row = incSearchRow(fieldIndex, wanted);
        if (row >= 0) {
            const Bookmark b = ds->displayRowBookmark(row);
            found = b && ds->gotoBookmark(b);
        }
    } catch (const std::exception&) {
        found = false;
    }
    if (found) m_incText = wanted;
    syncViewToDataSet();
    return found;
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && m_autoWidth) fitColumns();
    // Neither the view nor its viewport, so this is an editor, or a widget inside one, that
    // watchEditor registered. A false answer lets the editor have the key.
    if (event->type() == QEvent::KeyPress && watched != m_view && watched != m_view->viewport() &&
        editKeyDown) {
        // A key in a cell's editor.
        if (editKeyDown(focusedField(), static_cast<QKeyEvent*>(event))) return true;
    }
    if (watched == m_view && event->type() == QEvent::KeyPress && viewKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == m_view && event->type() == QEvent::KeyPress && m_incSearch) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (key->key() == Qt::Key_Escape && !m_incText.isEmpty()) {
            m_incText.clear();
            return true;
        }
        if (key->key() == Qt::Key_Backspace && !m_incText.isEmpty()) {
            // incSearchType adds to the stored text, so that is emptied first and the shorter text
            // searched as a whole. When nothing is left the cursor stays on its row.
            const QString shorter = m_incText.left(m_incText.size() - 1);
            m_incText.clear();
            if (!shorter.isEmpty()) incSearchType(shorter);
            return true;
        }
        // Printable keys go to the search and are taken even without a match, so the view's own
        // keyboard search does not move the cursor as well.
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            incSearchType(key->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- layout

void TDBGrid::SaveLayout(TMyIniFile& ini, const QString& section) const {
    // The section is emptied first, so columns the data set no longer has do not linger. An entry
    // holds place, natural width and visibility: "2,120,1" is the third column on screen, 120 wide
    // and shown.
    ini.EraseSection(section);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        ini.WriteString(section, fieldAt(c),
                        QStringLiteral("%1,%2,%3")
                            .arg(m_header->visualIndex(c))
                            .arg(columnWidth(fieldAt(c)))
                            .arg(m_header->isSectionHidden(c) ? 0 : 1));
    }
    // Captions have a section of their own, where a comma in one does no harm; in the entries
    // above it would upset the split on reading.
    const QString captions = section + QStringLiteral(".Captions");
    ini.EraseSection(captions);
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const QString caption = m_captions.value(upper(fieldAt(c))); !caption.isEmpty())
            ini.WriteString(captions, fieldAt(c), caption);
}

void TDBGrid::RestoreLayout(const TMyIniFile& ini, const QString& section) {
    struct Entry {
        int column, position, width;
        bool visible;
    };
    QVector<Entry> entries;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString value = ini.ReadString(section, fieldAt(c));
        const QStringList parts = value.split(QLatin1Char(','));
        // An entry that is missing, or whose place or width is no number, is passed over, and its
        // column keeps what it has. Anything but "0" in the third part means visible.
        if (parts.size() != 3) continue;
        bool okP = false, okW = false;
        const int position = parts[0].toInt(&okP);
        const int width = parts[1].toInt(&okW);
        if (!okP || !okW) continue;
        entries.append({c, position, width, parts[2].trimmed() != QLatin1String("0")});
    }
    // Placed from left to right, a column moved into its place does not disturb those already set
    // before it. In any other order a later move would push earlier ones aside.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.position < b.position; });
    for (const Entry& e : entries) {
        // A stored place beyond the present columns, from a layout with more of them, is brought
        // back to the last one.
        const int target = std::clamp(e.position, 0, m_header->count() - 1);
        m_header->moveSection(m_header->visualIndex(e.column), target);
        if (e.width > 0) m_header->resizeSection(e.column, e.width);
        m_header->setSectionHidden(e.column, !e.visible);
        m_hidden.insert(upper(fieldAt(e.column)), !e.visible);
        if (e.width > 0) m_naturalWidths.insert(upper(fieldAt(e.column)), e.width);
    }
    const QString captions = section + QStringLiteral(".Captions");
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (ini.ValueExists(captions, fieldAt(c)))
            setColumnCaption(fieldAt(c), ini.ReadString(captions, fieldAt(c)));
    // Fitting waits until all the natural widths are restored, as the share of one column depends
    // on the sum of them.
    if (m_autoWidth) fitColumns();
    emit columnsChanged();
}

QString TDBGrid::LayoutText() const {
    TMyIniFile ini;
    SaveLayout(ini, kLayoutColumns);
    return ini.SaveToString();
}

void TDBGrid::RestoreLayoutText(const QString& text) {
    RestoreLayout(TMyIniFile::FromString(text), kLayoutColumns);
}

} // namespace kv::ui
