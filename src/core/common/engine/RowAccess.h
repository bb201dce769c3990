#pragma once

#include "platform/data/DataSet.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <stdexcept>

namespace kv {

// The current row of a data set as the record services see it: the notes and
// attachments services and the vCard import work through this, so that a data set,
// a memory row or a test row can stand behind them. Field names are case-insensitive.
class RowAccess {
public:
    virtual ~RowAccess() = default;

    virtual bool hasField(const QString& name) const = 0;
    virtual QVariant value(const QString& name) const = 0;
    // The value the field had before the current edit; Null on a row being inserted.
    virtual QVariant oldValue(const QString& name) const = 0;
    virtual void setValue(const QString& name, const QVariant& value) = 0;

    virtual bool isEditing() const = 0; // editing or inserting
    virtual bool isInserting() const = 0;
    virtual void edit() = 0;
    virtual void append() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
    // Makes the row with that value current; a record window may reopen on the key.
    virtual bool locate(const QString& field, const QVariant& value) = 0;

    // Puts the row into editing unless it is being edited or inserted already.
    void ensureEditing() {
        if (!isEditing()) edit();
    }
};

// One row held in a map (column -> value), for memory rows and tests. Columns are
// fixed at construction; posting keeps the values, cancelling puts the old ones back.
class VariantRow : public RowAccess {
public:
    VariantRow() = default;
    explicit VariantRow(const QVariantMap& values) { reset(values); }

    // Replaces the columns and values; the row is then browsed.
    void reset(const QVariantMap& values) {
        m_values.clear();
        for (auto it = values.begin(); it != values.end(); ++it)
            m_values.insert(it.key().toUpper(), it.value());
        m_old = m_values;
        m_state = State::Browse;
    }
    const QVariantMap& values() const { return m_values; }
    int postCount() const { return m_posts; }

    bool hasField(const QString& name) const override { return m_values.contains(name.toUpper()); }
    QVariant value(const QString& name) const override { return m_values.value(name.toUpper()); }
    QVariant oldValue(const QString& name) const override {
        return m_state == State::Insert ? QVariant() : m_old.value(name.toUpper());
    }
    void setValue(const QString& name, const QVariant& value) override {
        const QString key = name.toUpper();
        if (!m_values.contains(key)) throw std::invalid_argument("unknown field " + name.toStdString());
        if (m_state == State::Browse) throw std::logic_error("row not in editing");
        m_values[key] = value;
    }
    bool isEditing() const override { return m_state != State::Browse; }
    bool isInserting() const override { return m_state == State::Insert; }
    void edit() override {
        if (m_state == State::Browse) m_state = State::Edit;
    }
    void append() override {
        m_old = m_values;
        for (QVariant& v : m_values) v = QVariant();
        m_state = State::Insert;
    }
    void post() override {
        m_old = m_values;
        m_state = State::Browse;
        ++m_posts;
    }
    void cancel() override {
        m_values = m_old;
        m_state = State::Browse;
    }
    bool locate(const QString& field, const QVariant& value) override {
        return m_values.value(field.toUpper()) == value;
    }

private:
    enum class State { Browse, Edit, Insert };
    QVariantMap m_values;
    QVariantMap m_old;
    State m_state = State::Browse;
    int m_posts = 0;
};

// The current row of a data set (a Firebird data set or a memory table): what lets
// every record window hand its own data sets to the record services.
class DataSetRow : public RowAccess {
public:
    explicit DataSetRow(DataSet& dataSet) : m_ds(dataSet) {}
    DataSet& dataSet() const { return m_ds; }

    bool hasField(const QString& name) const override { return m_ds.findField(name) != nullptr; }
    QVariant value(const QString& name) const override { return m_ds.value(name); }
    QVariant oldValue(const QString& name) const override { return m_ds.oldValue(name); }
    void setValue(const QString& name, const QVariant& value) override {
        if (!m_ds.isEditing()) throw std::logic_error("row not in editing");
        m_ds.setValue(name, value);
    }
    bool isEditing() const override { return m_ds.isEditing(); }
    bool isInserting() const override { return m_ds.state() == DataSetState::Insert; }
    void edit() override { m_ds.edit(); }
    void append() override { m_ds.append(); }
    void post() override { m_ds.post(); }
    void cancel() override { m_ds.cancel(); }
    bool locate(const QString& field, const QVariant& value) override { return m_ds.locate(field, value); }

private:
    DataSet& m_ds;
};

} // namespace kv
