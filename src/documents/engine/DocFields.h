#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"

#include <QString>
#include <QVariant>
#include <array>

// Optional fields of the data sets a document is bound to: each document kind binds
// tables of its own, so the engine reads and writes a column only where it exists.
namespace kv::docfields {

inline Field* FieldOf(DataSet* ds, const QString& name) {
    return ds ? ds->findField(name) : nullptr;
}

// A name written as a literal.
inline Field* FieldOf(DataSet* ds, const char* name) {
    return ds ? ds->findField(name) : nullptr;
}

inline bool Has(DataSet* ds, const QString& name) {
    return FieldOf(ds, name) != nullptr;
}
inline bool Has(DataSet* ds, const char* name) {
    return FieldOf(ds, name) != nullptr;
}

inline QVariant ValueOf(DataSet* ds, const QString& name) {
    Field* f = FieldOf(ds, name);
    return f ? f->value() : QVariant();
}
inline QVariant ValueOf(DataSet* ds, const char* name) {
    Field* f = FieldOf(ds, name);
    return f ? f->value() : QVariant();
}

// A flag as QVariant::toBool() reads it. Flag columns hold whole numbers, read here without
// the general conversion (a load reads a dozen flags of every article it fills).
inline bool Verdadeiro(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
        return v.toInt() != 0;
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    default:
        return v.toBool();
    }
}

// A number as QVariant::toDouble() reads it: a column without a value (most of an
// article's optional ones) is 0 without the general conversion.
inline double Numero(const QVariant& v) {
    return v.isValid() ? v.toDouble() : 0.0;
}

// Sets the field when the data set has it.
inline void SetIf(DataSet* ds, const QString& name, const QVariant& v) {
    if (Field* f = FieldOf(ds, name)) f->setValue(v);
}
inline void SetIf(DataSet* ds, const char* name, const QVariant& v) {
    if (Field* f = FieldOf(ds, name)) f->setValue(v);
}

// The fields of a fixed list of names in one data set, looked up once per field list: a
// load fills thousands of lines through the same names. A name the set lacks is null. A
// field list's stamp is never another's and its fields stay while it holds.
template <size_t N> class CamposFixos {
public:
    explicit CamposFixos(const std::array<const char*, N>& nomes) {
        for (size_t i = 0; i < N; ++i) m_nomes[i] = QString::fromLatin1(nomes[i]);
    }
    const std::array<Field*, N>& de(DataSet* ds) {
        const quint64 stamp = ds ? ds->fieldListStamp() : 0;
        if (ds != m_ds || stamp != m_stamp) {
            for (size_t i = 0; i < N; ++i) m_campos[i] = ds ? ds->findField(m_nomes[i]) : nullptr;
            m_ds = ds;
            m_stamp = stamp;
        }
        return m_campos;
    }

private:
    std::array<QString, N> m_nomes;
    std::array<Field*, N> m_campos{};
    const DataSet* m_ds = nullptr;
    quint64 m_stamp = 0;
};

// A computed value written only into a field that does not already hold it: a load
// recomputes thousands of lines whose stored results stand, and each write costs a
// conversion and the field's events.
inline void SetSeDifere(Field* f, double v) {
    const QVariant a = f->value();
    if (a.typeId() != QMetaType::Double || a.toDouble() != v) f->setValue(v);
}
inline void SetSeDifere(Field* f, int v) {
    const QVariant a = f->value();
    if (a.typeId() != QMetaType::Int || a.toInt() != v) f->setValue(v);
}
inline void SetSeDifere(Field* f, bool v) {
    const QVariant a = f->value();
    if (a.typeId() != QMetaType::Bool || a.toBool() != v) f->setValue(v);
}

// Reading and writing fields found once (CamposFixos) by position: a field the table
// lacks reads null and takes nothing.
template <size_t N> auto LeitorDe(const std::array<Field*, N>& c) {
    return [&c](int i) { return c[i] ? c[i]->value() : QVariant(); };
}
template <size_t N> auto EscritorDe(const std::array<Field*, N>& c) {
    return [&c](int i, const QVariant& v) {
        if (c[i]) c[i]->setValue(v);
    };
}

// The values of the row a data set stands on, by field index: the row is found once, not
// at every value (a load reads dozens of columns of thousands of stored rows). A set
// being edited gives its edit buffer, as value() does.
class LinhaAtual {
public:
    explicit LinhaAtual(DataSet* ds)
        : m_ds(ds), m_row(ds && ds->state() == DataSetState::Browse ? ds->recNo() : -1) {}
    QVariant value(int i) const { return m_row >= 0 ? m_ds->rowValue(m_row, i) : m_ds->value(i); }

private:
    DataSet* m_ds;
    int m_row;
};

inline bool IsOpen(DataSet* ds) {
    return ds && ds->active();
}

// Reading fields found once from the row a LinhaAtual holds.
template <size_t N> auto LeitorDe(const std::array<Field*, N>& c, const LinhaAtual& linha) {
    return [&c, &linha](int i) { return c[i] ? linha.value(c[i]->index()) : QVariant(); };
}

// Positions the lookup on the row whose `column` (ID or PK) is `value`, through a
// condition of that name with the other key's switched off; a lookup already on that
// row is only read again. An error is noted, not thrown.
inline bool LocateByKey(FibDataSet* ds, const QString& column, const QVariant& value, bool& sqlError,
                        QString& sqlErrorText) {
    if (!ds) return false;
    try {
        if (ds->active() && !ds->isEmpty() && ValueOf(ds, column) == value) {
            ds->refresh();
            return true;
        }
        ds->close();
        for (const QString& key : {QStringLiteral("ID"), QStringLiteral("PK")})
            if (key.compare(column, Qt::CaseInsensitive) && ds->hasCondition(key))
                ds->setConditionEnabled(key, false);
        if (!ds->hasCondition(column)) ds->setCondition(column, column + QStringLiteral("=:") + column);
        ds->setConditionEnabled(column, true);
        ds->applyConditions();
        ds->setParam(column, value);
        ds->open();
        return !ds->isEmpty();
    } catch (const std::exception& e) {
        sqlError = true;
        sqlErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace kv::docfields
