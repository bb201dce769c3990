#pragma once

// A coded-tree field of a record window: the box shows the full text of the code the
// field holds; its button drops the tree (from a data set of ID, Texto, Texto_Completo
// and Fase) on the current code, nodes that hold others in bold; a double-click, Enter
// or F4 closes it, and however it closes the focused code is written, only while the
// row is edited or inserted.

#include <QString>
#include <QWidget>

class QFrame;
class QLineEdit;
class QToolButton;
class QTreeWidget;
namespace kv {
class DataSet;
}

class TTreePopupField : public QWidget {
    Q_OBJECT
public:
    // `rows` gives the tree; `ds` and `field` the code it edits.
    TTreePopupField(kv::DataSet& ds, const QString& field, QWidget* parent = nullptr);

    // The tree read again from the rows (they are opened when closed).
    void Load(kv::DataSet& rows);
    // The box's text for the field's code.
    void Show();
    // Drops the tree on the current code; closes it (writing the focused code when the
    // row is edited or inserted).
    void Popup();
    void ClosePopup();
    QTreeWidget* Tree() const { return m_tree; }
    QLineEdit* Box() const { return m_box; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closedUp();

    kv::DataSet& m_ds;
    QString m_field;
    QLineEdit* m_box;
    QToolButton* m_button;
    QFrame* m_popup;
    QTreeWidget* m_tree;
};
