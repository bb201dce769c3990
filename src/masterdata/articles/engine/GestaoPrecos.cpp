/*
 * Sets up the price list, VAT and promotion data sets, and runs bulk changes of prices and VAT
 * over the articles the list currently selects. A bulk change checks the right, asks for
 * confirmation, turns the list's filter into a subquery and does its work through Run, in one
 * transaction. Sale prices are recomputed by a database procedure, called for many codes per
 * statement. The filter, the list and the reading of codes share one FROM clause, so that they
 * speak of the same rows.
 */
#include "masterdata/articles/engine/GestaoPrecos.h"

#include "masterdata/MasterdataSql.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <optional>

namespace {

const QString kConfirmar = QStringLiteral("Tem a certeza de que quer efectuar esta operação?");
const QString kTodos = QStringLiteral("Quer aplicar esta acção a todos os registos?");
const QString kErro = QStringLiteral("Ocorreu um erro. Verifique as definições.");
const QString kValor = QStringLiteral("GP_VALOR");

// PrecoColunaName indexes this array with the TPrecoColuna value, and PrecoColunaCaptions lists
// its texts in the same order; a column added or moved here must be moved in all three.
const char* const kColunas[] = {"PRECO_CUSTO",   "PRECO_COMPRA",  "PRECO_VENDA1",  "PRECO_VENDA2",
                                "PRECO_VENDA3",  "PRECO_VENDA4",  "PRECO_VENDA5",  "MARGEM_LUCRO1",
                                "MARGEM_LUCRO2", "MARGEM_LUCRO3", "MARGEM_LUCRO4", "MARGEM_LUCRO5"};

// The price columns the list writes back.
const char* const kColunasLista[] = {
    "PRECO_CUSTO",     "PRECO_COMPRA",    "DESCONTO1",       "DESCONTO2",       "DESCONTO3",
    "DESCONTO1_VENDA", "DESCONTO2_VENDA", "DESCONTO3_VENDA", "DESCONTO_MAXIMO", "PRECO_COMPRA_LIQUIDO",
    "PRECO_VENDA1",    "PRECO_VENDA2",    "PRECO_VENDA3",    "PRECO_VENDA4",    "PRECO_VENDA5",
    "MARGEM_LUCRO1",   "MARGEM_LUCRO2",   "MARGEM_LUCRO3",   "MARGEM_LUCRO4",   "MARGEM_LUCRO5"};

// Codes recalculated per statement: a block reads them from one text of fixed-width codes.
constexpr int kTamanhoCodigo = 30;
// Whole codes only: 32000 / 30 gives 1066, and 1066 codes take 31980 characters, which fits the
// block's VARCHAR(32000).
constexpr int kPorBloco = 32000 / kTamanhoCodigo;

// The rows of the list as the scope of a statement: "<column> IN (SELECT A.CODIGO ...)".
// Empty text: no filter.
struct Scope {
    QString where; // " WHERE <column> IN (...)" or empty
    QVariantMap params;
};

// Builds the subquery from the list's condition. For the column CODIGO and a condition X the
// result is " WHERE CODIGO IN (SELECT A.CODIGO FROM ARTIGOS A ... WHERE X)". The joins are
// repeated inside because the condition may name a joined table.
Scope scopeOf(const kv::FibDataSet& list, const QString& column) {
    const kv::FilterSql cond = kv::SelectionCondition(list);
    if (cond.isEmpty()) return {};
    // The price update binds its own value under this name; a filter parameter with the same name
    // would be overwritten, so it is refused.
    if (cond.params.contains(kValor)) throw kv::DataSetError(QStringLiteral("Parâmetro repetido: ") + kValor);
    return {QStringLiteral(" WHERE %1 IN (SELECT A.CODIGO %2 WHERE %3)")
                .arg(column, ListaPrecosFrom(), cond.text),
            cond.params};
}

// Parameters that the statement does not contain are skipped.
void bind(kv::db::Query& q, const QVariantMap& params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (q.hasParam(it.key())) q.setParam(it.key(), it.value());
}

// The codes of the list's rows, in code order.
QStringList codesOf(kv::db::Transaction& tr, const kv::FibDataSet& list) {
    // The same condition as in scopeOf, so the codes read are those the update reaches, as long as
    // both see the data in the same state. Without a condition the codes of all articles are
    // returned.
    const kv::FilterSql cond = kv::SelectionCondition(list);
    QString sql = QStringLiteral("SELECT A.CODIGO ") + ListaPrecosFrom();
    if (!cond.isEmpty()) sql += QStringLiteral(" WHERE ") + cond.text;
    sql += QStringLiteral(" ORDER BY A.CODIGO");
    kv::db::Query q(tr, sql);
    bind(q, cond.params);
    q.execute();
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

// The sale prices of the articles recomputed by the company's procedure, in blocks of
// codes so that a large list is not one round trip per article.
void recalcular(kv::db::Transaction& tr, const QStringList& codes) {
    // The block walks the text in slots of 30 characters, takes one code from each, trims its
    // padding and calls the procedure. It goes on while a full slot remains: with two codes N is
    // 60, so P = 1 and P = 31 pass (31 + 29 = 60) and P = 61 stops. The text is built once and the
    // same query is run for each block with new codes.
    static const QString bloco =
        QStringLiteral("EXECUTE BLOCK (CODIGOS VARCHAR(32000) = :CODIGOS) AS "
                       "DECLARE P INTEGER = 1; DECLARE N INTEGER; DECLARE C VARCHAR(%1); DECLARE R SMALLINT; "
                       "BEGIN N = CHAR_LENGTH(CODIGOS); "
                       "WHILE (P + %2 <= N) DO BEGIN "
                       "C = TRIM(TRAILING FROM SUBSTRING(CODIGOS FROM P FOR %1)); "
                       "EXECUTE PROCEDURE RECALCULAR_PV_ARTIGO :C RETURNING_VALUES :R; "
                       "P = P + %1; END END")
            .arg(kTamanhoCodigo)
            .arg(kTamanhoCodigo - 1);
    kv::db::Query q(tr, bloco);
    for (qsizetype at = 0; at < codes.size(); at += kPorBloco) {
        QString packed;
        packed.reserve(kPorBloco * kTamanhoCodigo);
        // Padding each code, the last one included, is what keeps the slots aligned. leftJustified
        // does not cut longer texts, so a code must not exceed kTamanhoCodigo characters or those
        // after it in the block would be read from the wrong place.
        for (const QString& c : codes.mid(at, kPorBloco))
            packed += c.leftJustified(kTamanhoCodigo, QLatin1Char(' '));
        q.setParam(QStringLiteral("CODIGOS"), packed);
        q.execute();
    }
}

// The scope of a bulk change; none when the list has no filter and "todos os registos"
// is not confirmed.
std::optional<Scope> askScope(const kv::FibDataSet& list, const QString& column) {
    Scope scope;
    // A filter that cannot be turned into a condition is reported and ends the operation; it must
    // not be taken for an empty filter, which would reach every article.
    try {
        scope = scopeOf(list, column);
    } catch (const kv::DataSetError& e) {
        kv::ReportError(kErro + QStringLiteral("\n\n") + e.message());
        return std::nullopt;
    }
    if (scope.where.isEmpty() && !kv::AskConfirm(kTodos)) return std::nullopt;
    return scope;
}

} // namespace

QStringList PrecoColunaCaptions() {
    return {QStringLiteral("Preço de Custo"),    QStringLiteral("Preço de Compra"),
            QStringLiteral("Preço de Venda 1"),  QStringLiteral("Preço de Venda 2"),
            QStringLiteral("Preço de Venda 3"),  QStringLiteral("Preço de Venda 4"),
            QStringLiteral("Preço de Venda 5"),  QStringLiteral("Margem de Lucro 1"),
            QStringLiteral("Margem de Lucro 2"), QStringLiteral("Margem de Lucro 3"),
            QStringLiteral("Margem de Lucro 4"), QStringLiteral("Margem de Lucro 5")};
}

QStringList PrecoAccaoCaptions() {
    return {QStringLiteral("Adicionar"), QStringLiteral("Atribuir"), QStringLiteral("Subtrair")};
}

QStringList PrecoTipoCaptions() {
    return {QStringLiteral("$ Valor"), QStringLiteral("% Percentagem")};
}

QString PrecoColunaName(TPrecoColuna coluna) {
    const int i = static_cast<int>(coluna);
    // A value outside the array, such as a cast from a combo box with nothing chosen (-1), is
    // refused before it is used as an index.
    if (i < 0 || i >= int(std::size(kColunas)))
        throw kv::DataSetError(QStringLiteral("Coluna de preço desconhecida."));
    return QString::fromLatin1(kColunas[i]);
}

// True for cost, purchase price and margins. For the five sale prices it is false, since the
// recalculation computes those same columns. The test relies on PrecoVenda1 to PrecoVenda5 being
// consecutive in the enum.
bool PrecoColunaRecalculaVendas(TPrecoColuna coluna) {
    return coluna < TPrecoColuna::PrecoVenda1 || coluna > TPrecoColuna::PrecoVenda5;
}

// Returns the SET text together with the number to bind to it. Adding 10% to PRECO_CUSTO for
// PRECO_VENDA1 gives "PRECO_VENDA1=(PRECO_CUSTO * ...)" with 1.1, and subtracting 10% gives the
// same text with 0.9. By value, the text has + or - and the number is used as it stands. A null
// reference price makes the result null, as in any SQL arithmetic.
TPrecoFormula PrecoFormula(const TProcessarPrecos& run) {
    const QString target = PrecoColunaName(run.alterar);
    const QString ref = PrecoColunaName(run.referencia);
    // The sign is dropped because the action gives the direction: adding -5 adds 5.
    const double v = std::fabs(run.valor);
    // The value as a double whatever the column's scale, so a factor keeps its decimals.
    const QString param = QStringLiteral("CAST(:%1 AS DOUBLE PRECISION)").arg(kValor);
    const bool pct = run.tipo == TPrecoTipo::Percentagem;
    switch (run.accao) {
    case TPrecoAccao::Atribuir:
        // Assigning uses neither the reference nor the type, so 15 is stored as 15 even when
        // percentage is chosen.
        return {target + QLatin1Char('=') + param, v};
    case TPrecoAccao::Adicionar:
        return pct ? TPrecoFormula{QStringLiteral("%1=(%2 * %3)").arg(target, ref, param), 1 + v / 100}
                   : TPrecoFormula{QStringLiteral("%1=(%2 + %3)").arg(target, ref, param), v};
    case TPrecoAccao::Subtrair:
        return pct ? TPrecoFormula{QStringLiteral("%1=(%2 * %3)").arg(target, ref, param), 1 - v / 100}
                   : TPrecoFormula{QStringLiteral("%1=(%2 - %3)").arg(target, ref, param), v};
    }
    throw kv::DataSetError(QStringLiteral("Acção desconhecida."));
}

// The aliases here are part of the contract: the list's SELECT, the subquery of scopeOf and
// codesOf all use them, so renaming one affects all of these. The LEFT JOINs keep articles that
// lack a price row, family, brand or supplier.
const QString& ListaPrecosFrom() {
    static const QString from = QStringLiteral(
        "FROM ARTIGOS A LEFT JOIN ARTIGOS_PRECOS AP ON A.CODIGO=AP.CODIGO "
        "LEFT JOIN TAB_FAMILIAS TF ON A.FAMILIA_ID=TF.ID LEFT JOIN TAB_MARCAS M ON A.MARCA_PK=M.PK "
        "LEFT JOIN TAB_SUB_FAMILIAS TSF ON A.SUB_FAMILIA_ID=TSF.ID "
        "LEFT JOIN FORNECEDORES F ON A.FORNECEDOR_ID=F.ID "
        "LEFT JOIN TAB_CATEGORIAS_ARTIGOS TCA ON A.CATEGORIA_ID=TCA.ID");
    return from;
}

void PrepareListaPrecos(kv::FibDataSet& list) {
    QStringList precos;
    QStringList params;
    // Columns and parameters come from the same array, so the two lists in the update statement
    // match position by position, and each parameter bears the name of the field it is filled
    // from.
    for (const char* c : kColunasLista) {
        const QString col = QString::fromLatin1(c);
        precos << QStringLiteral("AP.") + col;
        params << QLatin1Char(':') + col;
    }
    list.setSelectSql(
        QStringLiteral(
            "SELECT A.ID, A.CODIGO, A.NOME, A.MARCA_PK, A.FAMILIA_ID, A.SUB_FAMILIA_ID, "
            "A.CODIGO_ALTERNATIVO, A.UNIDADE_ID, A.FORNECEDOR_ID, A.MOVIMENTA_STOCK, A.TEM_NUMSERIES, "
            "A.TEM_GRELHAS, A.CUSTO_NUMSERIES, A.AUTO_NUMSERIES, A.CATEGORIA_ID, A.TIPO_ARTIGO, "
            "A.IVA_COMPRA_ID, A.IVA_VENDA_ID, A.INACTIVO, A.TIPO_COMPOSTO, A.DATA_REGISTO, ") +
        precos.join(QStringLiteral(", ")) +
        QStringLiteral(", F.NOME AS NOME_FORNECEDOR, TF.TEXTO_COMPLETO AS NOME_FAMILIA, "
                       "TSF.TEXTO_COMPLETO AS NOME_SUB_FAMILIA, M.DESIGNACAO AS NOME_MARCA, "
                       "TCA.DESIGNACAO AS NOME_CATEGORIA ") +
        ListaPrecosFrom() + QStringLiteral(" ORDER BY A.CODIGO"));
    // An article without a price row gets one on its first change.
    QStringList cols;
    for (const char* c : kColunasLista) cols << QString::fromLatin1(c);
    list.setUpdateSql(QStringLiteral("UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, %1) VALUES (:CODIGO, %2) "
                                     "MATCHING (CODIGO)")
                          .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    list.setUpdateTableName(QStringLiteral("ARTIGOS_PRECOS"));
    list.setKeyFields(QStringLiteral("CODIGO"));
    // Each changed row is committed on its own, apart from the bulk operations, which have their
    // own transaction.
    list.setAutoCommit(true);
    // Articles are neither created nor removed from this list; only their prices change.
    list.beforeInsert = [](kv::DataSet&) { throw kv::Abort(); };
    list.beforeDelete = [](kv::DataSet&) { throw kv::Abort(); };
}

void PrepareIvas(kv::FibDataSet& ivas) {
    ivas.setSelectSql(MasterdataSql("GestaoPrecos.SelectTabIvas"));
    ivas.setReadOnly(true);
}

void PreparePromocoes(kv::FibDataSet& promocoes) {
    promocoes.setSelectSql(MasterdataSql("GestaoPrecos.SelectArtigosPromocoes"));
    promocoes.setUpdateTableName(QStringLiteral("ARTIGOS_PROMOCOES"));
    promocoes.setKeyFields(QStringLiteral("ID"));
    promocoes.setKeyGenerator(QStringLiteral("ID"));
    // Set, like the table and the key, before generateModifySql, so that the generated statements
    // leave LASTCHANGE to the database.
    promocoes.setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    promocoes.generateModifySql();
    // The trigger gives the GUID and the time of the change.
    promocoes.setRefreshAfterPost(true);
    promocoes.setAutoCommit(true);
    promocoes.onNewRecord = [](kv::DataSet& ds) { PromocaoNova(ds); };
    promocoes.beforePost = [](kv::DataSet& ds) { PromocaoAntesDeGravar(ds); };
    promocoes.beforeDelete = [](kv::DataSet&) { throw kv::Abort(); };
}

// A new promotion runs from today at midnight to tomorrow at midnight, and awards no points until
// told otherwise.
void PromocaoNova(kv::DataSet& promocao) {
    const QDate today = QDate::currentDate();
    promocao.setValue(QStringLiteral("POS_PONTOS"), 0);
    promocao.setValue(QStringLiteral("POS_TIPO_PONTOS"), 0);
    promocao.setValue(QStringLiteral("DATA_INICIO"), QDateTime(today, QTime(0, 0)));
    promocao.setValue(QStringLiteral("DATA_FIM"), QDateTime(today.addDays(1), QTime(0, 0)));
    // The table refuses nulls in these flags.
    for (const char* flag : {"INACTIVO", "EXCLUSIVO_POS", "POS_MOVIMENTA_PONTOS"})
        if (promocao.value(QLatin1String(flag)).isNull()) promocao.setValue(QLatin1String(flag), 0);
}

// A promotion for one article does not also name a group, so a filled article code clears family,
// subfamily, brand, category and gender. A blank code leaves them alone.
void PromocaoAntesDeGravar(kv::DataSet& promocao) {
    if (!promocao.value(QStringLiteral("ARTIGO_ID")).toString().trimmed().isEmpty())
        for (const char* grupo : {"FAMILIA_ID", "SUB_FAMILIA_ID", "MARCA_PK", "CATEGORIA_ID", "GENERO_PK"})
            promocao.setValue(QLatin1String(grupo), QVariant());
    const QVariant inicio = promocao.value(QStringLiteral("DATA_INICIO"));
    const QVariant fim = promocao.value(QStringLiteral("DATA_FIM"));
    // An end before the start is moved to the start: from the 10th to the 8th becomes from the
    // 10th to the 10th. If either date is null, both are left as they are.
    if (!inicio.isNull() && !fim.isNull() && fim.toDateTime() < inicio.toDateTime())
        promocao.setValue(QStringLiteral("DATA_FIM"), inicio);
}

// The work in one transaction; a failure rolls it all back and is shown.
bool TGestaoPrecos::Run(const std::function<void(kv::db::Transaction&)>& work) {
    if (onBusy) onBusy(true);
    bool failed = false;
    QString error;
    try {
        kv::db::Transaction tr(m_db, kv::db::TransactionOptions::writing());
        kv::db::TransactionScope scope(tr);
        // The commit comes after all of the work, so an exception in any statement skips it and
        // none of the changes stay.
        work(tr);
        scope.commit();
    } catch (const kv::db::DbError& e) {
        failed = true;
        error = e.message();
    } catch (const kv::DataSetError& e) {
        failed = true;
        error = e.message();
    }
    // The busy state ends before the error is shown, so the message does not wait behind it.
    if (onBusy) onBusy(false);
    if (!failed) return true;
    kv::ReportError(kErro + QStringLiteral("\n\n") + error);
    return false;
}

bool TGestaoPrecos::ProcessarPrecos(const TProcessarPrecos& run, const kv::FibDataSet& list) {
    // Each check can end the operation with nothing changed: the right, the confirmation, and then
    // the scope, which asks a second question when the list has no filter.
    if (!m_acessos.Altera(kMenuGestaoPrecos)) return false;
    if (!kv::AskConfirm(kConfirmar)) return false;
    const TPrecoFormula formula = PrecoFormula(run);
    const std::optional<Scope> scope = askScope(list, QStringLiteral("CODIGO"));
    if (!scope) return false;
    // Decided from the column being changed, not from the reference column.
    const bool recalcula = PrecoColunaRecalculaVendas(run.alterar);
    return Run([&](kv::db::Transaction& tr) {
        // The articles are read before their prices change, so a filter on the changed
        // column recalculates the articles it selected.
        const QStringList codes = recalcula ? codesOf(tr, list) : QStringList();
        // This is a plain UPDATE of the price table, so an article that has no price row yet gets
        // none here, unlike an edit in the list.
        kv::db::Query q(tr, QStringLiteral("UPDATE ARTIGOS_PRECOS SET ") + formula.assignment + scope->where);
        bind(q, scope->params);
        q.setParam(kValor, formula.value);
        q.execute();
        if (recalcula) recalcular(tr, codes);
    });
}

// Sets the purchase rate, the sale rate or both. A null argument means that the column is left as
// it is, not that it is cleared, and with both null the method returns before asking anything.
bool TGestaoPrecos::ProcessarIvas(const QVariant& ivaCompra, const QVariant& ivaVenda,
                                  const kv::FibDataSet& list) {
    const bool compra = !ivaCompra.isNull() && ivaCompra.isValid();
    const bool venda = !ivaVenda.isNull() && ivaVenda.isValid();
    if (!compra && !venda) return false;
    if (!m_acessos.Altera(kMenuGestaoPrecos)) return false;
    if (!kv::AskConfirm(kConfirmar)) return false;
    // The table is updated under the alias B because the subquery already uses A for ARTIGOS; the
    // qualified name makes clear which CODIGO is compared.
    const std::optional<Scope> scope = askScope(list, QStringLiteral("B.CODIGO"));
    if (!scope) return false;
    QStringList sets;
    if (compra) sets << QStringLiteral("B.IVA_COMPRA_ID=:GP_IVA_COMPRA");
    if (venda) sets << QStringLiteral("B.IVA_VENDA_ID=:GP_IVA_VENDA");
    return Run([&](kv::db::Transaction& tr) {
        kv::db::Query q(tr, QStringLiteral("UPDATE ARTIGOS B SET ") + sets.join(QStringLiteral(", ")) +
                                scope->where);
        bind(q, scope->params);
        // Bound only when its assignment was added above, since otherwise the statement has no
        // such parameter.
        if (compra) q.setParam(QStringLiteral("GP_IVA_COMPRA"), ivaCompra);
        if (venda) q.setParam(QStringLiteral("GP_IVA_VENDA"), ivaVenda);
        q.execute();
    });
}

bool TGestaoPrecos::RecalcularPrecosVenda(const kv::FibDataSet& list) {
    if (!m_acessos.Altera(kMenuGestaoPrecos)) return false;
    // Recomputes the articles the list selects, or all of them when it has no filter. No
    // confirmation is asked in either case. Reading the codes and running the procedure share one
    // transaction, so a failure in a later block also undoes the earlier ones.
    return Run([&](kv::db::Transaction& tr) { recalcular(tr, codesOf(tr, list)); });
}
