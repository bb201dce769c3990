#pragma once

// Price management: the list of the articles with their price rows, the bulk changes
// over the articles the list's filter selects (prices and margins, VAT rates, the sale
// prices recalculated), and the promotions table's rules.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TUserAcessos;

namespace kv {
class DataSet;
class FibDataSet;
namespace db {
class Database;
class Transaction;
} // namespace db
} // namespace kv

// The window's menu id: its rights and help context.
constexpr int kMenuGestaoPrecos = 30510;

// "Valores a Alterar" and "Valores de Referência", in the lists' order.
enum class TPrecoColuna {
    PrecoCusto,
    PrecoCompra,
    PrecoVenda1,
    PrecoVenda2,
    PrecoVenda3,
    PrecoVenda4,
    PrecoVenda5,
    MargemLucro1,
    MargemLucro2,
    MargemLucro3,
    MargemLucro4,
    MargemLucro5,
};
enum class TPrecoAccao { Adicionar, Atribuir, Subtrair };
enum class TPrecoTipo { Valor, Percentagem };

QStringList PrecoColunaCaptions();
QStringList PrecoAccaoCaptions();
QStringList PrecoTipoCaptions();
// The column of ARTIGOS_PRECOS an entry stands for; the only names a bulk change writes.
QString PrecoColunaName(TPrecoColuna coluna);
// Sale prices follow a change of a cost, a purchase price or a margin, not of a sale price.
bool PrecoColunaRecalculaVendas(TPrecoColuna coluna);

// A "Processar Preços" run as the settings describe it.
struct TProcessarPrecos {
    double valor = 0; // its absolute value is used
    TPrecoAccao accao = TPrecoAccao::Adicionar;
    TPrecoColuna alterar = TPrecoColuna::PrecoCusto;
    TPrecoColuna referencia = TPrecoColuna::PrecoCusto;
    TPrecoTipo tipo = TPrecoTipo::Valor;
};

// The assignment of the run: "<target>=(<reference> * :GP_VALOR)" and the value bound to
// GP_VALOR (the factor of a percentage, else the value).
struct TPrecoFormula {
    QString assignment;
    double value = 0;
};
TPrecoFormula PrecoFormula(const TProcessarPrecos& run);

// The list's tables and aliases: articles, prices, families, brands, sub-families,
// suppliers, categories ("FROM ARTIGOS A LEFT JOIN ...").
const QString& ListaPrecosFrom();
// The price list: every article with its price row and the names of its groups, by code.
// Only its price columns change; a changed row writes them all to ARTIGOS_PRECOS by code
// (the row made when the article has none yet); rows are neither added nor deleted.
void PrepareListaPrecos(kv::FibDataSet& list);
// The VAT rates: ID, DESIGNACAO, TAXA, INCLUIDO by ID.
void PrepareIvas(kv::FibDataSet& ivas);
// The promotions, the inactive last and the latest first; new rows get their defaults
// and a row is saved by the rules of PromocaoAntesDeGravar. No deletion. Reads the
// select's fields from the database.
void PreparePromocoes(kv::FibDataSet& promocoes);
// A new promotion: no extra points, of kind "Pontos", from today to tomorrow.
void PromocaoNova(kv::DataSet& promocao);
// Before a promotion is saved: one of an article leaves its groups empty; one that ends
// before it starts ends on its start.
void PromocaoAntesDeGravar(kv::DataSet& promocao);

// The bulk changes over the rows the list selects (its filter: its WHERE and its
// applied conditions, with their values bound). Each asks for the right on the window,
// then for a confirmation, and runs in one transaction: a database failure rolls the
// whole run back and is shown ("Ocorreu um erro. Verifique as definições." and the
// server's reason). Each answers true when it changed the database.
class TGestaoPrecos {
public:
    TGestaoPrecos(kv::db::Database& db, TUserAcessos& acessos) : m_db(db), m_acessos(acessos) {}

    // "Processar Preços"; without a filter only after "todos os registos" is confirmed.
    // A change of a cost, purchase price or margin recalculates the sale prices of the
    // same articles in the same transaction.
    bool ProcessarPrecos(const TProcessarPrecos& run, const kv::FibDataSet& list);
    // "Processar IVAS": the purchase and/or sale VAT rate (ID; null leaves it) of the
    // articles. Nothing, not even a question, when both are null.
    bool ProcessarIvas(const QVariant& ivaCompra, const QVariant& ivaVenda, const kv::FibDataSet& list);
    // "Recalcular Preços de Venda": RECALCULAR_PV_ARTIGO for each article, by code.
    bool RecalcularPrecosVenda(const kv::FibDataSet& list);

    // Told true when the database work starts (the questions answered) and false when
    // it ends: the window's hourglass.
    std::function<void(bool busy)> onBusy;

private:
    bool Run(const std::function<void(kv::db::Transaction&)>& work);

    kv::db::Database& m_db;
    TUserAcessos& m_acessos;
};
