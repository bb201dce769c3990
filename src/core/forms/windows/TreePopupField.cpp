/*
 * Lets a record's code be picked from a drop-down tree while the box shows the matching full text.
 * Data set events lead to Show(), which looks the field's code up in the tree, so the tree must be
 * loaded before codes turn into texts. Choosing works through the pop-up's Hide event: whatever
 * hides it, eventFilter() calls closedUp(), which writes the current node's code back.
 */
#include "core/forms/windows/TreePopupField.h"

#include "core/forms/windows/GridUtils.h"
#include "core/forms/windows/WidgetUtils.h"
#include "platform/data/DataSet.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

TTreePopupField::TTreePopupField(kv::DataSet& ds, const QString& field, QWidget* parent)
    : QWidget(parent), m_ds(ds), m_field(field) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    m_box = new QLineEdit;
    m_box->setReadOnly(true);
    m_box->setObjectName(QStringLiteral("ed") + field);
    m_button = new QToolButton;
    m_button->setArrowType(Qt::DownArrow);
    m_button->setObjectName(QStringLiteral("btn") + field);
    h->addWidget(m_box, 1);
    h->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { Popup(); });

    // Qt::Popup makes the frame a window of its own that Qt hides on a click outside.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(m_popup);
    v->setContentsMargins(1, 1, 1, 1);
    m_tree = new QTreeWidget;
    m_tree->setColumnCount(4);
    m_tree->setHeaderHidden(true);
    // Hidden but still read: column 1 holds the code and column 2 the full text.
    for (int c = 1; c < 4; ++c) m_tree->setColumnHidden(c, true);
    v->addWidget(m_tree);
    m_tree->installEventFilter(this);
    m_popup->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { ClosePopup(); });

    // After each of these events the current row or its values may differ from what the box shows.
    for (kv::DataSet::Handler* e : {&ds.afterScroll, &ds.afterOpen, &ds.afterCancel, &ds.afterPost})
        e->add([this](kv::DataSet&) { Show(); });
    ds.onFieldChange.add([this](kv::Field& f) {
        if (f.name().compare(m_field, Qt::CaseInsensitive) == 0) Show();
    });
}

void TTreePopupField::Load(kv::DataSet& rows) {
    kv::FillTreeListFromDataSet(m_tree, rows);
    m_tree->expandAll();
    // Nodes that hold others in bold.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->childCount() > 0) {
            QFont f = (*it)->font(0);
            f.setBold(true);
            (*it)->setFont(0, f);
        }
    // The same code may have another text in the new tree.
    Show();
}

void TTreePopupField::Show() {
    // A row being inserted into an empty data set already has a value, so isEmpty() alone would
    // blank the box.
    const QString code =
        m_ds.active() && (!m_ds.isEmpty() || m_ds.isEditing()) ? m_ds.value(m_field).toString() : QString();
    const QTreeWidgetItem* node = kv::FindTreeListNode(m_tree, code);
    // A code not in the tree is shown as it is.
    m_box->setText(node ? node->text(2) : code);
}

void TTreePopupField::Popup() {
    if (QTreeWidgetItem* node =
            kv::FindTreeListNode(m_tree, m_ds.active() ? m_ds.value(m_field).toString() : QString())) {
        m_tree->setCurrentItem(node);
        m_tree->scrollToItem(node);
    }
    // At least 320 wide: a box of 200 drops a list of 320, one of 500 a list of 500.
    m_popup->resize(std::max(width(), 320), 280);
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_tree->setFocus();
}

// Nothing is written here; hiding the frame triggers closedUp().
void TTreePopupField::ClosePopup() {
    m_popup->hide();
}

void TTreePopupField::closedUp() {
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !m_ds.active() || !m_ds.isEditing()) return;
    // An unchanged code is not written again, so merely opening and closing the tree leaves the
    // field alone.
    if (m_ds.value(m_field).toString() != node->text(1)) m_ds.setValue(m_field, node->text(1));
}

bool TTreePopupField::eventFilter(QObject* watched, QEvent* event) {
    // However the pop-up closes (a choice, a click outside, Escape), the focused node counts.
    if (watched == m_popup && event->type() == QEvent::Hide) closedUp();
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4) {
            ClosePopup();
            // The key is used up here and does not reach the tree.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
