#pragma once

#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QString>
#include <memory>

namespace kvtest {

// An article tracked by serial number and the stock of its numbers:
//   SN1, SN2  in stock in warehouse 1 (entry values 100 and 200)
//   SN3       stock 2 in warehouse 1 (not valid for a movement)
//   SN4       in stock in warehouse 2; went through warehouse 1 before (stock 0 there)
//   SN5       out of stock (stock 0 in warehouse 1, entry value 80)
// Warehouse 0 holds the totals, as the stock posting keeps them.
inline QString numSeriesScript() {
    QString s = QStringLiteral(
        "INSERT INTO ARTIGOS (ID, CODIGO, NOME, TEM_NUMSERIES) VALUES (901, 'PC1', 'Portátil', 1);"
        "INSERT INTO ARTIGOS (ID, CODIGO, NOME, TEM_NUMSERIES) VALUES (902, 'PC2', 'Monitor', 1);");
    for (const char* n : {"SN1", "SN2", "SN3", "SN4", "SN5"})
        s += QStringLiteral("INSERT INTO ARTIGOS_NUMSERIES (CODIGO, NUMSERIE, GARANTIA_FOR) "
                            "VALUES ('PC1', '%1', '2027-06-30');")
                 .arg(QLatin1String(n));
    // The same number of another article is another number.
    s += QStringLiteral("INSERT INTO ARTIGOS_NUMSERIES (CODIGO, NUMSERIE) VALUES ('PC2', 'SN1');");
    struct Row {
        const char* numero;
        int armazem;
        double stock;
        double valor;
    };
    const Row rows[] = {{"SN1", 1, 1, 100}, {"SN1", 0, 1, 100}, {"SN2", 1, 1, 200}, {"SN2", 0, 1, 200},
                        {"SN3", 1, 2, 50},  {"SN3", 0, 2, 50},  {"SN4", 1, 0, 70},  {"SN4", 2, 1, 70},
                        {"SN4", 0, 1, 70},  {"SN5", 1, 0, 80},  {"SN5", 0, 0, 80}};
    for (const Row& r : rows)
        s += QStringLiteral(
                 "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
                 "IS_LOTE, STOCK, UE_VALOR, PE_DATA) VALUES ('PC1', '%1', %2, 1, 0, 0, %3, %4, "
                 "'2026-01-10');")
                 .arg(QLatin1String(r.numero))
                 .arg(r.armazem)
                 .arg(r.stock)
                 .arg(r.valor);
    return s;
}

// The document's serial-number table, with the structure of the stored one.
inline std::unique_ptr<kv::MemTable> docNumSeries(kv::db::Database& db) {
    kv::FibDataSet stored(db);
    stored.setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS_NUMSERIES"));
    stored.prepareFields();
    auto t = std::make_unique<kv::MemTable>();
    t->createFieldsFrom(stored);
    t->open();
    return t;
}

inline void addNumSerie(kv::MemTable& t, const QString& codigo, int linha, const QString& numero,
                        double valor, const QString& origem = {}) {
    t.append();
    t.setValue(QStringLiteral("CODIGO"), codigo);
    t.setValue(QStringLiteral("LINHA"), linha);
    t.setValue(QStringLiteral("NUMSERIE"), numero);
    t.setValue(QStringLiteral("VALOR"), valor);
    if (!origem.isEmpty()) t.setValue(QStringLiteral("NUMSERIE_ORIGEM"), origem);
    t.post();
}

// The invoicing editor's lines table with one line of the article per quantity; the
// cursor stays on the first.
inline std::unique_ptr<kv::MemTable> docLinhas(std::initializer_list<double> qtds, int armazem = 1,
                                               double custo = 0) {
    auto t = std::make_unique<kv::MemTable>();
    DefineMemDocLinhas(*t);
    t->open();
    for (double q : qtds) {
        t->append();
        t->setValue(QStringLiteral("Codigo"), QStringLiteral("PC1"));
        t->setValue(QStringLiteral("Descricao"), QStringLiteral("Portátil"));
        t->setValue(QStringLiteral("QtdTotal"), q);
        t->setValue(QStringLiteral("Armazem"), armazem);
        t->setValue(QStringLiteral("tipo_stk"), 1);
        t->setValue(QStringLiteral("Custo_Un"), custo);
        t->post();
    }
    t->first();
    return t;
}

// The line's rows of the serial table: number → value, in the table's order.
inline QList<QPair<QString, double>> rowsOfLine(kv::DataSet& t, int linha) {
    QList<QPair<QString, double>> out;
    for (t.first(); !t.eof(); t.next())
        if (t.value(QStringLiteral("LINHA")).toInt() == linha)
            out.append({t.value(QStringLiteral("NUMSERIE")).toString(),
                        t.value(QStringLiteral("VALOR")).toDouble()});
    return out;
}

} // namespace kvtest
