#pragma once

#include "platform/data/DataSet.h"
#include "platform/ui/LookupField.h"

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kv {
class LookupList;
} // namespace kv

namespace kv {
struct FieldInfo;
}

namespace kv::ui {

// A combo over a named lookup list of the registry (or a list of its own): shows the
// texts, answers the values.
class TLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TLookupComboBox(const QString& listName = {}, QWidget* parent = nullptr);
    ~TLookupComboBox() override;
    void setList(const LookupList& list);
    // Shows the registry's list of that name, and again whenever it is replaced there
    // (the value shown is kept).
    void setListName(const QString& listName);
    QVariant value() const;
    // A value missing from the list shows nothing (with free text: itself).
    void setValue(const QVariant& value);
    // A typed text is a value too, in upper case and at most maxLength long (0: any).
    void setFreeText(bool on, int maxLength = 0);

signals:
    // The user chose an item.
    void valueChosen(const QVariant& value);

private:
    QString m_listName;
    int m_follow = 0;
};

// Keeps editors in step with the fields of a data set's current record. The first
// change the user makes puts the data set into editing (its guards may refuse, which
// puts the editor back); the value reaches the field when the editor is left, or at
// flush() (actions call it before they post).
class TDataBinder : public QObject {
    Q_OBJECT
public:
    explicit TDataBinder(QObject* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_ds; }

    QLineEdit* bind(QLineEdit* edit, const QString& field);
    QCheckBox* bind(QCheckBox* box, const QString& field);
    QDateEdit* bind(QDateEdit* edit, const QString& field);
    QPlainTextEdit* bind(QPlainTextEdit* edit, const QString& field);
    TLookupComboBox* bind(TLookupComboBox* combo, const QString& field);

    // Every editor shows its field again.
    void refresh();
    // Writes what the editors hold and the fields do not yet; false when a value was refused.
    bool flush();
    // An editor holds text the user typed that its field does not have yet.
    bool pending() const;
    // The editor bound to a field (the first one), or null.
    QWidget* editorOf(const QString& field) const;
    // A bound editor the window keeps disabled (a right the user lacks, a value that
    // depends on another): it shows its field but is not enabled until unlocked.
    void setLocked(QWidget* editor, bool locked);
    // Every bound editor shows its field and takes no typing (a document that may only be
    // looked at); what the window made read-only or locked on its own stays so after.
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    // A refused value; without one, an error box with its text.
    std::function<void(const std::exception&)> onError;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Link {
        QPointer<QWidget> widget;
        QString field;
        std::function<void(const QVariant&)> show;
        std::function<QVariant()> read;
        bool dirty = false;
        bool locked = false;
        bool madeReadOnly = false; // by setReadOnly, not by the window
    };
    Link& add(QWidget* w, const QString& field, std::function<void(const QVariant&)> show,
              std::function<QVariant()> read);
    // The user touched an editor: editing starts; false when refused.
    bool touched(Link& link);
    bool write(Link& link);
    void showLink(Link& link);
    void fail(const std::exception& e);
    void applyReadOnly(Link& link);
    bool enabled(const Link& link) const;

    QPointer<DataSet> m_ds;
    std::vector<std::unique_ptr<Link>> m_links;
    QList<QMetaObject::Connection> m_dsLinks;
    bool m_showing = false;
    bool m_readOnly = false;
};

// Builds a record page in code: a caption and an editor per field, bound through the
// binder, in a grid of label/editor pairs filled left to right, `columns` pairs a row.
// An empty caption is the field's own (the field catalogue's), and a column the
// catalogue marks read-only or upper case gets an editor that keeps it so.
class TRecordLayout {
public:
    TRecordLayout(QWidget* page, TDataBinder& binder, int columns = 1);

    QLineEdit* text(const QString& field, const QString& caption, bool upperCase = false);
    QLineEdit* number(const QString& field, const QString& caption);
    QDateEdit* date(const QString& field, const QString& caption);
    QCheckBox* check(const QString& field, const QString& caption);
    TLookupComboBox* lookup(const QString& field, const QString& caption, const QString& listName);
    // A text editor with a button at its right end (named `buttonName`) that runs `run`;
    // the caption belongs to the pair (captionOf the editor's parent).
    QLineEdit* textWithButton(const QString& field, const QString& caption, const QString& buttonText,
                              const QString& buttonName, std::function<void()> run);
    // A look-up row (the list's combo or the options' editor, with "…", "X", "#" and
    // "Abrir Ficha" as the options ask), named "lf" + field.
    TLookupField* lookupField(const QString& field, const QString& caption, TLookupField::Options options,
                              int span = 1);
    // A date with its own "X" that empties it while the row is edited or inserted.
    TLookupField* dateWithClear(const QString& field, const QString& caption);
    // Takes a whole row.
    QPlainTextEdit* memo(const QString& field, const QString& caption);
    // Any widget in the next place, with its caption.
    QWidget* add(QWidget* editor, const QString& caption, int span = 1);
    // The next field starts a new row.
    void newRow();
    // What is left of the page stays empty at the bottom.
    void finish();
    QGridLayout* grid() const { return m_grid; }
    QLabel* captionOf(QWidget* editor) const;

private:
    const FieldInfo* infoOf(const QString& field) const;
    QString captionFor(const QString& field, const QString& caption) const;
    template <typename Editor> Editor* placed(Editor* editor, const QString& field, const QString& caption);

    QGridLayout* m_grid;
    TDataBinder& m_binder;
    int m_columns;
    int m_row = 0;
    int m_col = 0;
};

} // namespace kv::ui
