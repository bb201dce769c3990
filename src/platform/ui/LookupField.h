#pragma once

// A look-up field of a record window in one row: the combo of its list bound to the
// field, "…" that asks a picker, "X" that clears the field while the row is edited or
// inserted, "#" that opens the reference table's own window (the list follows what was
// stored there) and "Abrir Ficha" that opens the chosen row's record window.

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class QToolButton;
namespace kv::ui {
class TDataBinder;
class TLookupComboBox;
} // namespace kv::ui

class TLookupField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString listName; // the look-up registry's list shown
        // An editor of the caller's in place of the list's combo (a tree pop-up, say);
        // it shows and writes the field itself.
        QWidget* editor = nullptr;
        bool clear = true; // "X"
        // "…": the key the user chose (invalid: none); the field takes it.
        std::function<QVariant(const QVariant& current)> pick;
        // "#": runs the table's window.
        std::function<void()> openTable;
        // "Abrir Ficha": the record window of the field's value.
        std::function<void(const QVariant& key)> openRecord;
    };

    TLookupField(kv::ui::TDataBinder& binder, const QString& field, Options options,
                 QWidget* parent = nullptr);

    const QString& Field() const { return m_field; }
    // The list's combo; nullptr when the caller gave its own editor.
    kv::ui::TLookupComboBox* Combo() const { return m_combo; }
    // The buttons by their text ("…", "X", "#", "Abrir Ficha"); nullptr when not there.
    QToolButton* Button(const QString& text) const;

    // What the buttons do.
    void Clear();
    void Pick();
    void OpenTable();
    void OpenRecord();

private:
    QToolButton* addButton(const QString& text, const QString& objectName, void (TLookupField::*run)());

    kv::ui::TDataBinder& m_binder;
    QString m_field;
    Options m_options;
    kv::ui::TLookupComboBox* m_combo = nullptr;
};
