#pragma once

#include "core/common/engine/Codes.h"
#include "core/common/engine/DataSetConditions.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace kv::db {
class Database;
}
namespace kv {
class DataSet;
}
class TMyDM;

// One document key with a reference to a related document.
class TDocItem {
public:
    TDocItem() = default;
    TDocItem(int numero, int ano, const QString& tipo, const QString& serie);
    TDocItem(int numero, int ano, const QString& tipo, const QString& serie, const QString& userS, int userI);

    // Year, number, type, series and branch joined by ";", then ";" and the version when there is one.
    QString ToString() const;

    int ID = 0;
    int Numero = 0;
    int Ano = 0;
    QString Tipo;
    QString Serie;
    QString Versao;
    QString Filial;
    QVariant Entidade;
    QVariant Obra;
    QDateTime Data;
    double UserF = 0;
    int UserI = 0;
    QString UserS;
    int RefNumero = 0;
    int RefAno = 0;
    QString RefTipo;
    QString RefSerie;
    QString RefVersao;
    QString RefFilial;
};

// Document keys sorted by their text (case-insensitive), duplicates ignored; owns its items.
class TDocList {
public:
    // Index of the item under its key; an item whose key is already present is dropped
    // and the index of the one kept is returned.
    int Add(std::unique_ptr<TDocItem> item);
    int Add(int numero, int ano, const QString& tipo, const QString& serie);
    int Add(int numero, int ano, const QString& tipo, const QString& serie, const QString& userS, int userI);
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TDocItem& Item(int index) { return *m_items.at(static_cast<size_t>(index)).second; }
    const TDocItem& Item(int index) const { return *m_items.at(static_cast<size_t>(index)).second; }
    QString Key(int index) const { return m_items.at(static_cast<size_t>(index)).first; }

private:
    std::vector<std::pair<QString, std::unique_ptr<TDocItem>>> m_items;
};

using kv::SqlCondition;

// The condition of one document key on a document table (NUMERO, TIPO_DOC, ANO, SERIE);
// an invalid series is looked for as "-".
SqlCondition DocKeyFilter(int numero, const QString& tipo, int ano, const QString& serie);

// Series and branch validity live with the common routines.
using kv::IsFilialValida;
using kv::IsSerieValida;

enum TMargensLucro { cfgTMFraca = 0, cfgTMForte = 1, cfgTMCoeficiente = 2 };

// VAT conversions of a price with a VAT table (TAB_IVAS or the document's memory VAT
// table: ID, TAXA, INCLUIDO). 0 without a table; the price unchanged for an unknown rate.
// The rate (percent) and "included" flag of a VAT id, found without moving the table's
// cursor (the table is opened when closed); false when there is no such row.
bool FindTaxaIva(int ivaId, kv::DataSet& ivas, double* taxa, bool* incluido);
double PrecoSemIva(int ivaId, kv::DataSet* ivas, double preco);
// The same conversion on a known rate (percent): the price divided by (1 + taxa/100)
// when it includes VAT, unchanged otherwise.
double PrecoSemIvaTaxa(double taxa, bool incluido, double preco);
double PrecoComIva(int ivaId, kv::DataSet* ivas, double preco);
double PrecoComIvaIncluido(int ivaId, kv::DataSet* ivas, double preco);

double CalcPrecoVenda(int tipoLucro, double custo, double margem);
double CalcMargemLucro(int tipoLucro, double custo, double preco);
double CalcRacio(double x, double y);
double CalcPercentagem(double x, double y);

// The company settings the margin arithmetic reads (TAB_GERAL of the branch).
struct MargensConfig {
    bool lucroIgnoraIva = false;
    int lucroTipo = cfgTMFraca;
    int decimaisPreco = 2;
};
// From a settings data set over the branch's TAB_GERAL row.
MargensConfig MargensConfigFrom(kv::DataSet& tabGeral);
// The open company's, as the data module loaded them.
MargensConfig MargensConfigOf(const TMyDM& dm);

// Recomputes the five sale prices of an article (PRECO_VENDA1..5 of the article row,
// put into edit) from the cost of its price row and its margins MARGEM_LUCRO1..5.
// False unless the three data sets are given.
bool RecalcMargensArtigo(kv::DataSet* artigo, kv::DataSet* precos, kv::DataSet* ivas,
                         const MargensConfig& cfg);
// The same with the settings of the run's data module; false without one.
bool RecalcMargensArtigo(kv::DataSet* artigo, kv::DataSet* precos, kv::DataSet* ivas);

// The next article, customer-card and serial-number bar codes of a branch. The counter in
// TAB_GERAL is advanced atomically in the database, so two users never get the same code.
// An empty answer with an empty reason means the generator is off for the branch (its
// kind column is null). A code that cannot be made (a prefix that is not all digits, a
// counter that no longer fits) gives an empty answer with the reason, for the caller to
// show, and leaves the counter where it was.
QString GerarCodigoBarrasArtigo(kv::db::Database& db, const QString& filial, QString* reason = nullptr);
QString GerarCodigoBarrasCartao(kv::db::Database& db, const QString& filial, QString* reason = nullptr);
QString GerarCodigoBarrasNumSerie(kv::db::Database& db, const QString& filial, QString* reason = nullptr);
// count new serial-number codes (empty codes are not added); stops at a code that
// cannot be made, with the reason.
QStringList GerarCodigosBarrasNumSeries(kv::db::Database& db, const QString& filial, int count,
                                        QString* reason = nullptr);

enum TCondicaoPagamento {
    cpAposNDias = 0,
    cpFimMes = 1,
    cpProximoDiaX = 2,
    cpProximoMesDiaX = 3,
    cpPrestacoes = 4
};

// The columns of a TAB_CONDICOES_PAGAMENTO row the due date depends on (a NULL
// CONDICAO reads as cpAposNDias, the column's default).
struct CondicaoPagamento {
    int Condicao = cpAposNDias;
    int Dias = 0;
    int PrestacoesVencimento = 0;
    int PrestacoesNumero = 0;
    int PrestacoesDias = 0;
};

// The due date of a date under a condition; instalment dates go to `datas` (short date texts).
QDateTime DataVencimento(const CondicaoPagamento& c, const QDateTime& data, QStringList* datas = nullptr);

// Evaluates the payment conditions of a company database.
class TCondicoesPagamento {
public:
    explicit TCondicoesPagamento(kv::db::Database& db) : m_db(db) {}
    // The date unchanged when the condition does not exist.
    QDateTime GetDataVencimento(const QDateTime& data, int condPagID);
    const QStringList& DatasVencimento() const { return m_datas; }

private:
    kv::db::Database& m_db;
    QStringList m_datas;
};
