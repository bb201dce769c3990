#pragma once

// Articles: stepping through them one at a time in code or name order, single columns
// of one article, and the rules of the article record that every article window keeps
// (the code's characters, a new article's defaults, the code before a save, the units).

#include "masterdata/entities/engine/DataLayerBase.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace kv {
class DataSet;
class FibDataSet;
namespace db {
class Database;
}
} // namespace kv

// Every answer of the navigation is the CODIGO of the article reached; empty when
// there is none (the end was reached, or the starting point is null). Name order
// breaks ties by code and puts articles without a name first, so stepping by name
// visits every article once even when names repeat.
class TArtigo : public TDataBase {
public:
    TArtigo(kv::db::Database& ADatabase, kv::db::Transaction& AReadTransaction,
            kv::db::Transaction& AWriteTransaction);

    QString GetFirstArtigoCode();
    QString GetLastArtigoCode();
    QString GetNextArtigoCode(const QVariant& ACodigo);
    QString GetPrevArtigoCode(const QVariant& ACodigo);

    QString GetFirstArtigoNome();
    QString GetLastArtigoNome();
    // From the article with this name and code; a null code answers empty.
    QString GetNextArtigoNome(const QVariant& ANome, const QVariant& ACodigo);
    QString GetPrevArtigoNome(const QVariant& ANome, const QVariant& ACodigo);

    // Each element of AFields names a column of the article; it is replaced by that
    // column's value (null for a name the table does not have). False, with the list
    // untouched, for an empty code or an article that does not exist.
    bool LocateArtigo(const QString& ACodigo, QVariantList& AFields);
};

// The warning for an article code holding a quote or a double quote (they break the
// texts the code is written into elsewhere); empty for a code that may be saved.
QString ArtigoCodigoProblema(const QString& codigo);

// The record of an article as one row: every column of ARTIGOS (alias A) and the price
// columns of its ARTIGOS_PRECOS row (alias AP), with the conditions "CODIGO" (on) and
// "ID" (off) and the parameter CODIGO. Posting writes the article and its price row
// in one transaction. Price columns named in `ocultas` are read as null and never
// written (a user who may not see them does not receive them). Sets the statements
// only; the caller opens the data set.
void SetupArtigoRecord(kv::FibDataSet& ds, const QStringList& ocultas = {});

// The company settings a new article takes its defaults from (TAB_GERAL of the branch).
struct ArtigoDefaults {
    QVariant ivaVenda, ivaCompra, tipoQtd, classeSaft, unidade;
    int barcodeArtigos = 0; // 1 fills CODIGO_BARRAS1, 2 CODIGO_BARRAS2, 3 CODIGO
    int decimaisPreco = 2;
};
// Read from a data set over the branch's TAB_GERAL row (its current row).
ArtigoDefaults ArtigoDefaultsFrom(const kv::DataSet& tabGeral);

// A new article's values (the record is being inserted): its cost category "Materiais",
// and "Movimenta Stocks?" as its kind says (NovoArtigoMovimentaStock).
void InitNovoArtigo(kv::DataSet& artigo, const ArtigoDefaults& defaults, const QString& operador);
// While a new article is typed, its SAF-T class and cost category decide whether it
// moves stock: a service (class "S") or labour ("Mão de Obra") does not, until the user
// ticks it; anything else does. A stored article keeps what it has.
void NovoArtigoMovimentaStock(kv::DataSet& artigo);

// What happens to the record before it is saved, in this order: the automatic bar code
// (`gerar` gives the next article bar code; called only when the setting's field is
// empty), an empty code refused, the code's characters checked and the code upper-cased.
// Throws kv::Abort after telling the user (ReportWarning) when the save must not go on.
void PrepararGravacaoArtigo(kv::DataSet& artigo, int barcodeArtigos, const std::function<QString()>& gerar);

// The branch's next article bar code; empty, with the reason told, when none can be made.
QString NovoCodigoBarrasArtigo(kv::db::Database& db, const QString& filial);

// The price columns whose decimals follow the price setting.
const QStringList& ArtigoPriceFields();

// The unit rules, when a field of the article changed: a new base unit brings its
// formula when the unit has one (`formulaDaUnidade` of the chosen unit); a movement
// unit equal to the base unit is warned about (it stays).
void ArtigoUnidadeAlterada(kv::DataSet& artigo, const QString& field, const QVariant& formulaDaUnidade);
