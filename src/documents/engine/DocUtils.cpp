/*
 * Works out the values a document needs: sorted document keys and their SQL filter, VAT and margin
 * arithmetic, bar codes taken from database counters, and payment due dates. The arithmetic is
 * plain functions on numbers, with thin layers above that fetch rates or settings from data sets
 * and pass them down. Recalculating an article runs cost, VAT removal, margin, VAT addition and
 * rounding in that order. The bar code functions share one routine that advances a counter inside
 * a retried database unit, and differ in the columns and the code maker they hand it. Due dates
 * follow the same split: a class reads the condition row and a free function computes the date.
 */
#include "documents/engine/DocUtils.h"
#include "documents/DocumentsSql.h"

#include "core/common/engine/Codes.h"
#include "core/common/engine/Ean.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/db/Db.h"

#include <QLocale>
#include <algorithm>

using namespace kv::db;

// Number comes before year here, while ToString writes the year first; both are int, so swapped
// arguments compile unnoticed.
TDocItem::TDocItem(int numero, int ano, const QString& tipo, const QString& serie)
    : Numero(numero), Ano(ano), Tipo(tipo), Serie(serie) {}

TDocItem::TDocItem(int numero, int ano, const QString& tipo, const QString& serie, const QString& userS,
                   int userI)
    : Numero(numero), Ano(ano), Tipo(tipo), Serie(serie), UserI(userI), UserS(userS) {}

QString TDocItem::ToString() const {
    // The three texts go in with one arg call, so a "%4" inside Tipo is not taken for a
    // placeholder. Number 15 of 2024, type FT, series A and no branch gives "2024;15;FT;A;", the
    // last separator staying.
    QString s = QStringLiteral("%1;%2;%3;%4;%5").arg(Ano).arg(Numero).arg(Tipo, Serie, Filial);
    if (!Versao.isEmpty()) s += QLatin1Char(';') + Versao;
    return s;
}

// The item must not be null. Its key is taken once, here, so changing a key field later through
// Item() neither moves the entry nor updates Key().
int TDocList::Add(std::unique_ptr<TDocItem> item) {
    const QString key = item->ToString();
    auto less = [](const std::pair<QString, std::unique_ptr<TDocItem>>& e, const QString& k) {
        return QString::compare(e.first, k, Qt::CaseInsensitive) < 0;
    };
    // Binary search relies on the list being sorted by the same case-insensitive comparison. The
    // order is that of text, so "2024;10;..." comes before "2024;9;...".
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key, less);
    if (it != m_items.end() && QString::compare(it->first, key, Qt::CaseInsensitive) == 0)
        return static_cast<int>(it - m_items.begin());
    // Inserting moves later entries up by one, so an index returned earlier may point to another
    // item after this.
    it = m_items.emplace(it, key, std::move(item));
    return static_cast<int>(it - m_items.begin());
}

int TDocList::Add(int numero, int ano, const QString& tipo, const QString& serie) {
    // Items built this way have no branch or version, so two documents that differ only in those
    // share a key and the second is dropped.
    return Add(std::make_unique<TDocItem>(numero, ano, tipo, serie));
}

int TDocList::Add(int numero, int ano, const QString& tipo, const QString& serie, const QString& userS,
                  int userI) {
    return Add(std::make_unique<TDocItem>(numero, ano, tipo, serie, userS, userI));
}

// Only the condition text and its values are built here; the DK_ names in the text must match the
// keys of the parameter map.
SqlCondition DocKeyFilter(int numero, const QString& tipo, int ano, const QString& serie) {
    SqlCondition c;
    c.sql =
        QStringLiteral("(NUMERO=:DK_NUMERO)AND(TIPO_DOC=:DK_TIPO_DOC)AND(ANO=:DK_ANO)AND(SERIE=:DK_SERIE)");
    c.params.insert(QStringLiteral("DK_NUMERO"), numero);
    c.params.insert(QStringLiteral("DK_TIPO_DOC"), tipo);
    c.params.insert(QStringLiteral("DK_ANO"), ano);
    c.params.insert(QStringLiteral("DK_SERIE"), kv::IsSerieValida(serie) ? serie : QStringLiteral("-"));
    return c;
}

// On false, taxa and incluido are left as they were, so callers set them beforehand.
bool FindTaxaIva(int ivaId, kv::DataSet& ivas, double* taxa, bool* incluido) {
    if (!ivas.active()) ivas.open();
    // Located without moving the caller's cursor.
    const QVariant row = ivas.lookup(QStringLiteral("ID"), ivaId, QStringLiteral("TAXA;INCLUIDO"));
    if (!row.isValid() || row.isNull()) return false;
    const QVariantList values = row.toList();
    *taxa = values.value(0).toDouble();
    *incluido = values.value(1).toInt() != 0 || values.value(1).toBool();
    return true;
}

// An included rate of 23 turns 123 into 100; if the rate is not flagged as included, the price
// counts as already free of VAT.
double PrecoSemIva(int ivaId, kv::DataSet* ivas, double preco) {
    if (!ivas) return 0;
    double taxa = 0;
    bool incluido = false;
    if (FindTaxaIva(ivaId, *ivas, &taxa, &incluido)) return PrecoSemIvaTaxa(taxa, incluido, preco);
    return preco;
}

double PrecoSemIvaTaxa(double taxa, bool incluido, double preco) {
    return incluido ? preco / (1 + taxa / 100) : preco;
}

// Adds VAT only when the rate is not flagged as included, so the result carries VAT either way: at
// 23 percent, 100 becomes 123, and an included 123 stays 123.
double PrecoComIva(int ivaId, kv::DataSet* ivas, double preco) {
    if (!ivas) return 0;
    double taxa = 0;
    bool incluido = false;
    if (FindTaxaIva(ivaId, *ivas, &taxa, &incluido) && !incluido) return preco * (1 + taxa / 100);
    return preco;
}

// The opposite of PrecoSemIva: takes a price without VAT and adds the tax only if the rate is
// flagged as included. At 23 percent, 100 becomes 123 when included and stays 100 otherwise.
double PrecoComIvaIncluido(int ivaId, kv::DataSet* ivas, double preco) {
    if (!ivas) return 0;
    double taxa = 0;
    bool incluido = false;
    if (FindTaxaIva(ivaId, *ivas, &taxa, &incluido) && incluido) return preco * (1 + taxa / 100);
    return preco;
}

MargensConfig MargensConfigFrom(kv::DataSet& tabGeral) {
    MargensConfig c;
    if (!tabGeral.active()) tabGeral.open();
    // A column the data set lacks reads as a null value, so the settings below fall back to 0 or
    // false instead of failing.
    auto get = [&](const char* name) {
        kv::Field* f = tabGeral.findField(QLatin1String(name));
        return f ? f->value() : QVariant();
    };
    c.lucroIgnoraIva = get("LUCRO_IGNORA_IVA").toInt() != 0;
    c.lucroTipo = get("LUCRO_TIPO").toInt();
    // Null needs its own test, because toInt would turn it into 0 and round prices to whole units.
    c.decimaisPreco = get("A_DECIMAIS_PRECO").isNull() ? 2 : get("A_DECIMAIS_PRECO").toInt();
    return c;
}

MargensConfig MargensConfigOf(const TMyDM& dm) {
    MargensConfig c;
    c.lucroIgnoraIva = dm.cfgLUCRO_IGNORA_IVA;
    c.lucroTipo = dm.cfgLUCRO_TIPO;
    c.decimaisPreco = dm.cfgA_DECIMAIS_PRECO;
    return c;
}

bool RecalcMargensArtigo(kv::DataSet* artigo, kv::DataSet* precos, kv::DataSet* ivas) {
    const TMyDM* dm = CurrentDataModule();
    return dm && RecalcMargensArtigo(artigo, precos, ivas, MargensConfigOf(*dm));
}

bool RecalcMargensArtigo(kv::DataSet* artigo, kv::DataSet* precos, kv::DataSet* ivas,
                         const MargensConfig& cfg) {
    if (!artigo || !precos || !ivas) return false;
    // Fresh rates: a database table is read again (a memory table keeps its rows).
    if (ivas->active())
        ivas->refresh();
    else
        ivas->open();
    // Only a row at rest is put into edit; an insert or edit already under way goes on. Nothing is
    // posted here, so saving or cancelling is left to the caller.
    if (artigo->state() == kv::DataSetState::Browse) artigo->edit();
    const int ivaVenda = artigo->value(QStringLiteral("IVA_VENDA_ID")).toInt();
    const int ivaCompra = artigo->value(QStringLiteral("IVA_COMPRA_ID")).toInt();
    // Cost and price compare without VAT only when the two rates differ.
    const bool converte = ivaVenda != ivaCompra && !cfg.lucroIgnoraIva;
    double custo = precos->value(QStringLiteral("PRECO_CUSTO")).toDouble();
    // Worked case with included rates of 6 on purchase and 23 on sale: cost 106 becomes 100, a 50
    // percent markup makes 150, and the sale VAT brings it to 184.50.
    if (converte) custo = PrecoSemIva(ivaCompra, ivas, custo);
    // The ascending order matters: prices 2 to 5 may be derived from PRECO_VENDA1, which must be
    // settled first. A margin of 0 leaves that price untouched.
    for (int i = 1; i <= 5; ++i) {
        const double margem = artigo->value(QStringLiteral("MARGEM_LUCRO%1").arg(i)).toDouble();
        const QString preco = QStringLiteral("PRECO_VENDA%1").arg(i);
        if (margem > 0) {
            double p = CalcPrecoVenda(cfg.lucroTipo, custo, margem);
            if (converte) p = PrecoComIvaIncluido(ivaVenda, ivas, p);
            artigo->setValue(preco, kv::RoundToDecimals(cfg.decimaisPreco, p));
        } else if (margem < 0 && i > 1) {
            // A negative margin is a reduction on the first sale price, not on cost: with
            // cfgTMFraca, -10 on 50 gives 45. The first price already has its VAT treatment, so
            // none is applied again.
            const double primeiro = artigo->value(QStringLiteral("PRECO_VENDA1")).toDouble();
            artigo->setValue(preco, kv::RoundToDecimals(cfg.decimaisPreco,
                                                        CalcPrecoVenda(cfg.lucroTipo, primeiro, margem)));
        }
    }
    return true;
}

// cfgTMFraca takes the margin as a percentage of cost, cfgTMForte as a percentage of the sale
// price, and other values as a multiplier. Cost 80 with margin 25 gives 100 and 106.67 in the
// first two; a coefficient of 1.25 gives 100.
double CalcPrecoVenda(int tipoLucro, double custo, double margem) {
    switch (tipoLucro) {
    case cfgTMFraca:
        return custo * (1 + margem / 100);
    case cfgTMForte:
        // At 100 percent or more the divisor would be zero or negative, so the price is 0.
        return margem >= 100 ? 0 : custo / (1 - margem / 100);
    default:
        return custo * margem;
    }
}

// Inverse of CalcPrecoVenda: cost 80 and price 100 give 25 for cfgTMFraca, 20 for cfgTMForte and
// 1.25 as a coefficient. The zero tests keep each division defined; a zero cost with a price
// counts as 100 percent, or as coefficient 1.
double CalcMargemLucro(int tipoLucro, double custo, double preco) {
    if (custo == 0 && preco == 0) return 0;
    switch (tipoLucro) {
    case cfgTMForte:
        return (1 - custo / (preco == 0 ? 1 : preco)) * 100;
    case cfgTMFraca:
        return custo == 0 ? 100 : (preco / custo - 1) * 100;
    default:
        return custo == 0 ? 1 : preco / custo;
    }
}

double CalcRacio(double x, double y) {
    // With a zero divisor, a nonzero x counts as the whole, so CalcPercentagem(5, 0) is 100 and
    // CalcPercentagem(0, 0) is 0.
    if (y == 0) return x == 0 ? 0 : 1;
    return x / y;
}

double CalcPercentagem(double x, double y) {
    return 100 * CalcRacio(x, y);
}

namespace {

// These names are pasted into the SQL text, since column names cannot be bound as parameters; they
// must be constants from the code.
struct CounterColumns {
    const char* kind;
    const char* counter;
    const char* prefix;
};

// What a counter row holds: its kind, the value taken (before the increment), prefix,
// and for serial numbers the suffix and width.
struct CounterRow {
    int kind = 0;
    qint64 value = 0;
    QString prefix;
    QString suffix;
    int size = 0;
};

// The code of a counter row, or empty with the reason why none can be made.
using CodeMaker = QString (*)(const CounterRow& row, QString* reason);

// Advances a counter of the branch's TAB_GERAL row in one statement and makes the code
// from the value before the increment. The row lock serialises concurrent users; a
// conflict with a user who committed first runs the unit again. A code that cannot be
// made rolls the increment back and leaves the reason; a switched-off generator (null
// kind) gives an empty code and no reason.
QString takeCode(Database& db, const QString& filial, const CounterColumns& cols, bool serial, CodeMaker make,
                 QString* reason) {
    if (reason) reason->clear();
    // The extra columns land at result positions 3 and 4, which are read only when serial is set.
    const QString extra = serial ? QStringLiteral(", NUMSERIES_CB_SUFIXO, NUMSERIES_CB_TAMANHO") : QString();
    const QString sql =
        QStringLiteral("UPDATE TAB_GERAL SET %2 = COALESCE(%2, 0) + 1 "
                       "WHERE FILIAL = CAST(:FILIAL AS VARCHAR(20)) AND %1 IS NOT NULL "
                       "RETURNING %1, %2, %3%4")
            .arg(QLatin1String(cols.kind), QLatin1String(cols.counter), QLatin1String(cols.prefix), extra);
    // Thrown inside the unit so that the increment is rolled back.
    struct NoCode {
        QString why;
    };
    QString code;
    try {
        runWithRetry(db, [&](Transaction& tr) {
            // The unit may run more than once, so a code left by an attempt that failed to commit
            // is cleared first.
            code.clear();
            // Locked first: a second user waits here for the first and then reads what it
            // committed, instead of meeting an update conflict.
            Query lock(tr, DocumentsSql("DocUtils.LockTabGeral"));
            lock.setParam(QStringLiteral("FILIAL"), filial);
            lock.execute();
            while (lock.next()) {
            }
            Query q(tr, sql);
            q.setParam(QStringLiteral("FILIAL"), filial);
            q.execute();
            if (q.value(0).isNull()) return; // nothing changed: committing is harmless
            CounterRow row;
            row.kind = q.value(0).toInt();
            // RETURNING gives the counter after the increment, so one is taken off: a null counter
            // is stored as 1 and yields 0 here.
            row.value = q.value(1).toLongLong() - 1;
            row.prefix = q.value(2).toString();
            if (serial) {
                row.suffix = q.value(3).toString();
                row.size = q.value(4).toInt();
            }
            QString why;
            code = make(row, &why);
            // Returning normally would let the increment commit, so leaving by exception is what
            // keeps the number from being used up.
            if (code.isEmpty()) throw NoCode{why};
        });
    } catch (const NoCode& e) {
        if (reason) *reason = e.why;
        return {};
    }
    return code;
}

// The problem check runs before the code is built; its text becomes the reason, and the empty
// result makes takeCode roll back.
QString eanFrom(int length, const CounterRow& row, QString* reason) {
    *reason = kv::EANCodeProblem(row.prefix, row.value, length);
    if (!reason->isEmpty()) return {};
    qint64 n = row.value;
    return kv::MakeEANCode(row.prefix, n, length);
}

QString artigoOuCartao(const CounterRow& row, QString* reason) {
    return eanFrom(row.kind == 0 ? 13 : 8, row, reason);
}

// Kinds 1 and 2 use the value before the increment, the rest the one after it. With a stored
// counter of 41, prefix A, suffix B and size 5, the latter gives "A00042B"; a number longer than
// the size is kept whole.
QString numSerie(const CounterRow& row, QString* reason) {
    if (row.kind == 1) return eanFrom(13, row, reason);
    if (row.kind == 2) return eanFrom(8, row, reason);
    // Unformatted: the number is the counter after this code's increment.
    return row.prefix + QString::number(row.value + 1).rightJustified(row.size, QLatin1Char('0')) +
           row.suffix;
}

} // namespace

QString GerarCodigoBarrasArtigo(Database& db, const QString& filial, QString* reason) {
    return takeCode(db, filial, {"BARCODE_TIPO", "BARCODE_CONTADOR", "BARCODE_PREFIXO"}, false,
                    artigoOuCartao, reason);
}

QString GerarCodigoBarrasCartao(Database& db, const QString& filial, QString* reason) {
    return takeCode(db, filial, {"CARTOES_CB_TIPO", "CARTOES_CB_CONTADOR", "CARTOES_CB_PREFIXO"}, false,
                    artigoOuCartao, reason);
}

QString GerarCodigoBarrasNumSerie(Database& db, const QString& filial, QString* reason) {
    return takeCode(db, filial, {"NUMSERIES_CB_TIPO", "NUMSERIES_CB_CONTADOR", "NUMSERIES_CB_PREFIXO"}, true,
                    numSerie, reason);
}

// Each code is taken in its own unit, so codes made before a failure stay used and are returned.
// The list can therefore be shorter than count. Without a reason pointer the loop cannot tell a
// failure from a generator that is off, and makes all its calls.
QStringList GerarCodigosBarrasNumSeries(Database& db, const QString& filial, int count, QString* reason) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString code = GerarCodigoBarrasNumSerie(db, filial, reason);
        // A code that cannot be made will not be made by the next call either.
        if (code.isEmpty() && reason && !reason->isEmpty()) break;
        if (!code.isEmpty()) out << code;
    }
    return out;
}

namespace {
QDateTime startOfMonth(const QDateTime& d) {
    return QDateTime(QDate(d.date().year(), d.date().month(), 1), QTime(0, 0));
}
QDateTime endOfMonth(const QDateTime& d) {
    const QDate x = d.date();
    return QDateTime(QDate(x.year(), x.month(), x.daysInMonth()), QTime(23, 59, 59, 999));
}
} // namespace

QDateTime DataVencimento(const CondicaoPagamento& c, const QDateTime& d, QStringList* datas) {
    const int n = c.Dias;
    switch (c.Condicao) {
    case cpAposNDias:
        return d.addDays(n);
    case cpFimMes:
        return endOfMonth(d);
    case cpProximoDiaX:
        // From 10 March, day 15 gives 15 March, while day 10 or 5 falls in April, because the
        // current day itself does not count. This branch returns midnight; the one below keeps the
        // last millisecond of the day.
        if (n > d.date().day()) return startOfMonth(d).addDays(n - 1);
        return endOfMonth(d).addDays(n);
    case cpProximoMesDiaX:
        // Adding n days to the last day of the month lands on day n of the next one: 10 March with
        // 15 gives 15 April.
        return endOfMonth(d).addDays(n);
    case cpPrestacoes: {
        // From 1 March with a first term of 30 days and three instalments 30 days apart, the list
        // gets 31 March, 30 April and 30 May, and 31 March is returned. Dates are appended, so the
        // caller must clear the list.
        const QDateTime first = d.addDays(c.PrestacoesVencimento);
        if (datas) {
            const QLocale locale;
            for (int i = 0; i < c.PrestacoesNumero; ++i)
                datas->append(locale.toString(first.addDays(qint64(i) * c.PrestacoesDias).date(),
                                              QLocale::ShortFormat));
        }
        return first;
    }
    default:
        return d;
    }
}

QDateTime TCondicoesPagamento::GetDataVencimento(const QDateTime& data, int condPagID) {
    // Cleared before the lookup, so DatasVencimento never shows dates from an earlier call; it
    // stays empty unless the condition is an instalment one.
    m_datas.clear();
    Transaction tr(m_db, TransactionOptions::reading());
    Query q(tr, DocumentsSql("DocUtils.SelectTabCondicoesPagamento"));
    q.setParam(QStringLiteral("ID"), condPagID);
    q.execute();
    if (!q.next()) return data;
    CondicaoPagamento c;
    c.Condicao = q.value(0).isNull() ? cpAposNDias : q.value(0).toInt();
    // Values are read by position, so the column order of the stored query must match; a NULL
    // number reads as 0.
    c.Dias = q.value(1).toInt();
    c.PrestacoesVencimento = q.value(2).toInt();
    c.PrestacoesNumero = q.value(3).toInt();
    c.PrestacoesDias = q.value(4).toInt();
    return DataVencimento(c, data, &m_datas);
}
