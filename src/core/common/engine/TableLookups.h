#pragma once

// Look-up lists read from the company's reference tables (units, brands, VAT rates …)
// into the look-up registry, and read again whenever the program changes their table,
// so every combo showing one follows an edit made in the table's own window.

#include <QObject>
#include <QString>
#include <QVector>

class TMyDM;

namespace kv {

class TTableLookups : public QObject {
    Q_OBJECT
public:
    // The lists of the data module's company (made on first use, gone with it).
    static TTableLookups& Of(TMyDM& dm);

    // The registry's list `name` holds the rows of `sql` (on the company's database):
    // `key` the value, `text` what is shown. Read now, and again when `table` changes.
    void Define(const QString& name, const QString& table, const QString& sql, const QString& key,
                const QString& text);
    bool IsDefined(const QString& name) const;
    // Reads the list again; false (with the error reported) when the read failed.
    bool Reload(const QString& name);
    // The program stored or deleted rows of the table: its lists are read again.
    void TableChanged(const QString& table);

private:
    explicit TTableLookups(TMyDM& dm);
    struct Definicao {
        QString name;
        QString table;
        QString sql;
        QString key;
        QString text;
    };
    bool read(const Definicao& d);

    TMyDM& m_dm;
    QVector<Definicao> m_defs;
};

} // namespace kv
