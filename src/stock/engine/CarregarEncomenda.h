#pragma once

// Replenishment of an order, without a window: the articles whose stock in the order's
// warehouse has fallen to their minimum, among those of a category, a first or second
// family, a brand or a filter over the article listing, each for what brings it back to
// its target; then one line per article in the order's memory lines.

#include "platform/data/FilterCriteria.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class TDocumento;
namespace kv::db {
class Database;
}

// What an article is picked by.
enum class TCargaPor { Categoria, Familia, SubFamilia, Marca, Filtro };

// A code to order and the quantity missing.
struct TFaltaArtigo {
    QString codigo;
    double falta = 0;
};

// What the target of an article is: the greater of its minimum and maximum (a missing
// limit counts 0); the quantity missing from the stock, 0 when nothing is.
double FaltaArtigo(const QVariant& minimo, const QVariant& maximo, const QVariant& stock);

// The articles without a size/colour grid at or below their minimum in the warehouse (or
// without stock there), then every live reference of a grid article below its own
// minimum, each reference with the whole quantity its article misses. chave is the key
// of the category, family, second family or brand; for Filtro, filtro restricts both
// passes (its values bound; an empty one restricts nothing). Articles inactive, without
// a minimum or without a stock row in the warehouse are never among them.
QList<TFaltaArtigo> ArtigosEmFalta(kv::db::Database& db, TCargaPor por, const QVariant& chave,
                                   const kv::FilterSql& filtro, const QVariant& armazem);

// What a load did: lines added, and codes that resolved to nothing (their lines were
// cancelled).
struct TCargaEncomenda {
    int linhas = 0;
    QStringList recusados;
};

// Appends a line per code to the document's memory lines with their controls off: the
// code goes through resolver (the editor's line entry; true when the line got its
// article), then the line takes the quantity, is calculated and posted. A code that
// resolves to nothing cancels its line and the load goes on. Memory lines that refuse
// an append (a closed order) end the load with nothing added. The document's totals are
// worked out once at the end.
TCargaEncomenda CarregarLinhasEmFalta(TDocumento& doc, const QList<TFaltaArtigo>& faltas,
                                      const std::function<bool(const QString& codigo)>& resolver);
