/*
 * Holds the table of functions that report expressions can call, with the code behind each one,
 * and writes amounts out in Portuguese words. The table is built on first use and lives for the
 * whole program, with a name index beside it; the parser and the evaluator reach it through
 * findFunction. Functions on data sets get a table name, resolve it through the ExprContext and
 * act on the live data set, so their effects outlast the call. Currency functions use callbacks
 * kept in one shared CurrencyServices, which SetCurrencyServices replaces. Most failures come back
 * as false or empty text, but a filter that does not parse or names an unknown field throws
 * ExprError.
 */
#include "platform/report/ReportFunctions.h"

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Rounding.h"
#include "platform/report/ReportExpr.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kv::report {

namespace {

// The one shared instance, made on first use. Its callbacks may be empty, so the functions below
// test each one before calling it.
CurrencyServices& currencyServices() {
    static CurrencyServices s;
    return s;
}

// Digit words are found at digit - 1; zero has no word here and must be skipped before indexing.
const char* const kUnits[] = {"um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
const char* const kTens[] = {"dez",      "vinte",   "trinta",  "quarenta", "cinquenta",
                             "sessenta", "setenta", "oitenta", "noventa"};
// Eleven to nineteen, found by the last digit - 1. Ten itself is in kTens.
const char* const kTeens[] = {"onze",      "doze",      "treze",   "catorze", "quinze",
                              "dezasseis", "dezassete", "dezoito", "dezanove"};
// "cento" serves 101 to 199 only; groupWords gives an exact 100 its own word, "cem".
const char* const kHundreds[] = {"cento",      "duzentos",   "trezentos",  "quatrocentos", "quinhentos",
                                 "seiscentos", "setecentos", "oitocentos", "novecentos"};

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// The words of a three-digit group, with the scale word of its position
// (1 units, 2 thousands, 3 millions, 4 thousands of millions; 0 none).
QString groupWords(int value, int position) {
    // A zero group leaves out its scale word as well, so nothing is said for the empty thousands
    // of 1000000.
    if (value == 0) return {};
    QString words;
    if (value == 100) {
        words = QStringLiteral("cem");
    } else {
        // 235 splits into 2, 3 and 5 and reads "duzentos e trinta e cinco"; add puts the "e"
        // between the words but not before the first.
        const int d1 = value / 100, d2 = (value / 10) % 10, d3 = value % 10;
        const auto add = [&words](const QString& part) {
            if (!words.isEmpty()) words += QStringLiteral(" e ");
            words += part;
        };
        if (d1) add(u8(kHundreds[d1 - 1]));
        // 11 to 19 are one word, so tens and units are taken together; 10 has a zero unit and goes
        // the other way, to "dez".
        if (d2 == 1 && d3 != 0) {
            add(u8(kTeens[d3 - 1]));
        } else {
            if (d2) add(u8(kTens[d2 - 1]));
            if (d3) add(u8(kUnits[d3 - 1]));
        }
    }
    // One thousand is "mil", not "um mil". The loose spaces around the scale words are folded by
    // Extenso at the end.
    if (position == 2 || position == 4)
        words = words == QLatin1String("um") ? QStringLiteral(" mil ") : words + QStringLiteral(" mil ");
    // The singular "milhão" is for exactly one million.
    if (position == 3 || position == 4)
        words += value == 1 && position == 3 ? u8(" milhão ") : u8(" milhões ");
    return words;
}

// Gives nullptr when the report has no data set of that name, so each caller must test the result.
DataSet* table(ExprContext& c, const QVariant& name) {
    return c.dataSet(toText(name).trimmed());
}

QStringList splitList(const QString& text) {
    QStringList out;
    // Semicolons and line ends both separate, and blank pieces are dropped: "A; ;B" gives A and B.
    // Positions therefore cannot be counted on when an entry is left empty.
    for (const QString& p :
         text.split(QRegularExpression(QStringLiteral("[;\\r\\n]+")), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// A row filter from an expression over the row's fields (named bare: VALOR > 10).
class RowContext : public ExprContext {
public:
    // Keeps references only, so it must not outlive the row or the outer context; setFilter makes
    // one inside each call of the filter.
    RowContext(const RowRef& row, ExprContext& outer) : m_row(row), m_outer(outer) {}
    QVariant fieldValue(int, int) const override { return {}; }
    // A bare name is a column of the row being tested, not a report variable.
    QVariant variable(const QString& name) const override { return m_row.value(name); }
    QVariant aggregate(int) const override { return {}; }
    DataSet* dataSet(const QString& name) const override { return m_outer.dataSet(name); }

private:
    const RowRef& m_row;
    ExprContext& m_outer;
};

// Sets or clears the filter, goes to the first row that is left and tells whether there is one.
bool setFilter(ExprContext& c, DataSet* t, const QString& text) {
    if (text.trimmed().isEmpty()) {
        t->clearFilter();
    } else {
        // Parsing and the name check both come before the table is touched, so when either throws,
        // the filter already set stays as it was.
        Expr e = Expr::parse(text); // a bad filter is the template's error
        bool unknown = false;
        e.visit([&](ExprNode& n) {
            // Dotted names are refused as well, since RowContext has no bound fields to answer
            // them with; the filter must say VALOR, not Vendas.VALOR.
            if (n.kind == ExprNode::Field) unknown = true;
            if (n.kind == ExprNode::Variable && !t->findField(n.name)) unknown = true;
        });
        if (unknown) throw ExprError(QStringLiteral("DBSETFILTER: campo desconhecido em \"%1\"").arg(text));
        // The filter runs long after this function returns, so it shares ownership of the
        // expression.
        auto expr = std::make_shared<Expr>(std::move(e));
        // Kept as a bare pointer inside the filter, so the context has to live for as long as the
        // table may still call that filter.
        ExprContext* outer = &c;
        t->setFilter([expr, outer](const RowRef& row) {
            RowContext rc(row, *outer);
            return toBool(expr->eval(rc));
        });
        t->setFiltered(true);
    }
    // On a closed table the filter stays set, but there is no row to go to, so the answer is
    // false.
    if (!t->active()) return false;
    t->first();
    return !t->eof();
}

// Only field names of the data set, each optionally followed by ASC or DESC.
bool setOrder(DataSet* t, const QString& fields) {
    // The same fields in two forms: "nome desc; data" gives "NOME DESC" and "DATA" in items for
    // the SQL clause, and NOME and DATA in plain for the memory table's index.
    QStringList items;
    QStringList plain;
    for (const QString& item : fields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        QStringList words = item.simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words.size() > 2) return false;
        // The words end up in the order clause of a query, so each must be a known field, followed
        // at most by a direction. Any other item returns false before the table has been changed.
        if (!t->findField(words[0])) return false;
        if (words.size() == 2 && words[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
            words[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
            return false;
        words[0] = words[0].toUpper();
        if (words.size() == 2) words[1] = words[1].toUpper();
        items << words.join(QLatin1Char(' '));
        plain << words[0];
    }
    if (auto* fib = qobject_cast<FibDataSet*>(t)) {
        fib->setOrderClause(items.join(QStringLiteral(", ")));
        // A closed set needs no refresh here; the clause is already stored on it.
        if (fib->active()) fib->refresh();
        return true;
    }
    if (auto* mem = qobject_cast<MemTable*>(t)) {
        mem->setIndexFieldNames(plain.join(QLatin1Char(';')));
        return true;
    }
    // Other kinds of data set have no ordering that this function knows how to set.
    return false;
}

// Each entry gives the name, the least and greatest number of arguments, the code, and then the
// group, declaration and help text. Names must be in capitals, because findFunction looks them up
// that way. The argument counts are enforced by the parser, so the code indexes its arguments
// without checking.
QVector<FunctionInfo> makeFunctions() {
    using Args = const QVector<QVariant>&;
    QVector<FunctionInfo> f;
    const QString dados = QStringLiteral("Dados");
    f << FunctionInfo{QStringLiteral("EXTENSO"),
                      1,
                      1,
                      [](ExprContext&, Args a) { return Extenso(toNumber(a[0])); },
                      dados,
                      QStringLiteral("function EXTENSO(Valor: double): string"),
                      u8("EXTENSO(<Valor>), Devolve o extenso de um valor monetário.")};
    f << FunctionInfo{
        QStringLiteral("EXTENSO_MOEDA"),
        2,
        2,
        [](ExprContext&, Args a) {
            const auto& s = currencyServices();
            // The name is brought to one capital and small letters, so "EURO" becomes "Euro".
            // Without a service the word is empty and the amount is written with no currency name.
            QString word = s.designacao ? s.designacao(toText(a[1])).toLower() : QString();
            if (!word.isEmpty()) word[0] = word[0].toUpper();
            return Extenso(toNumber(a[0]), word);
        },
        dados,
        QStringLiteral("function EXTENSO_MOEDA(Valor: double; Moeda: string): string"),
        u8("EXTENSO(<Valor>, <Moeda>), Devolve o extenso de um valor monetário na moeda indicada.")};
    f << FunctionInfo{
        QStringLiteral("VALOR_MOEDA"),
        3,
        3,
        [](ExprContext&, Args a) {
            const auto& s = currencyServices();
            QDate d = a[2].toDate();
            // Whole days are added and the time of day is cut off: 45000.75 gives 15 March 2023. A
            // value that already reads as a date is used as it is.
            if (!d.isValid() && isNumeric(a[2])) // a day number from 30-12-1899
                d = QDate(1899, 12, 30).addDays(static_cast<qint64>(toNumber(a[2])));
            // Without a rate service the amount comes back unchanged.
            const double rate = s.cambio ? s.cambio(toText(a[1]), d) : 1.0;
            return toNumber(a[0]) * rate;
        },
        dados,
        QStringLiteral("function VALOR_MOEDA(Valor: double; Moeda: string; Data: TDateTime): double"),
        u8("VALOR_MOEDA(<Valor>, <Moeda>, <Data>), Devolve o valor convertido de acordo com a "
           "cotação da moeda indicada, à data indicada.")};
    f << FunctionInfo{QStringLiteral("DBSETFILTER"),
                      2,
                      2,
                      [](ExprContext& c, Args a) -> QVariant {
                          DataSet* t = table(c, a[0]);
                          // An unknown table gives false, the same answer as a filter that leaves
                          // no rows.
                          return t ? setFilter(c, t, toText(a[1])) : false;
                      },
                      dados,
                      QStringLiteral("function DBSETFILTER(Tabela, Filtro: string): boolean"),
                      QStringLiteral("DBSETFILTER(<Tabela>,<Filtro>), Define um filtro para a tabela.")};
    f << FunctionInfo{
        QStringLiteral("DBSETORDER"),
        2,
        2,
        [](ExprContext& c, Args a) -> QVariant {
            DataSet* t = table(c, a[0]);
            // False means that nothing was reordered: the table is unknown, a field is wrong, or
            // the kind of table cannot be ordered.
            return t ? setOrder(t, toText(a[1])) : false;
        },
        dados,
        QStringLiteral("function DBSETORDER(Tabela, p2: string): boolean"),
        QStringLiteral("DBSETORDER(<Tabela>,<Campos>), Define os campos que ordenam a tabela.")};
    f << FunctionInfo{QStringLiteral("DBISEOF"),
                      1,
                      1,
                      [](ExprContext& c, Args a) -> QVariant {
                          DataSet* t = table(c, a[0]);
                          // An unknown table answers false, the same as a table that still has
                          // rows.
                          return t && t->eof();
                      },
                      dados,
                      QStringLiteral("function DBISEOF(Tabela: string): boolean"),
                      u8("DBISEOF(<Tabela>>), Verifica se a tabela está em fim de ficheiro.")};
    // Registers one function per navigation step. This helper uses f and dados by reference, which
    // is fine while the list is being built, but the stored function captures only step by value
    // because it runs after both are gone.
    const auto move = [&](const char* name, void (DataSet::*step)(), const char* help) {
        f << FunctionInfo{QString::fromLatin1(name),
                          1,
                          1,
                          [step](ExprContext& c, Args a) -> QVariant {
                              DataSet* t = table(c, a[0]);
                              // A closed table is not opened for the move. True means that the
                              // step was made, not that there is a row at the new place; DBISEOF
                              // answers that.
                              if (!t || !t->active()) return false;
                              (t->*step)();
                              return true;
                          },
                          dados,
                          QStringLiteral("function %1(Tabela: string): boolean").arg(QLatin1String(name)),
                          u8(help)};
    };
    move("DBNEXT", &DataSet::next, "DBNEXT(<Tabela>), Move a tabela para o próximo registo.");
    move("DBFIRST", &DataSet::first, "DBFIRST(<Tabela>), Move a tabela para o primeiro registo.");
    move("DBPREV", &DataSet::prior, "DBPREV(<Tabela>), Move a tabela para o registo anterior.");
    move("DBLAST", &DataSet::last, "DBLAST(<Tabela>), Move a tabela para o último registo.");
    f << FunctionInfo{QStringLiteral("DBOPEN"),
                      1,
                      1,
                      [](ExprContext& c, Args a) -> QVariant {
                          DataSet* t = table(c, a[0]);
                          if (!t) return false;
                          t->open();
                          // Reports the state reached rather than that the call was made; DBCLOSE
                          // does the same.
                          return t->active();
                      },
                      dados,
                      QStringLiteral("function DBOPEN(Tabela: string): boolean"),
                      QStringLiteral("DBOPEN(<Tabela>), Abre a tabela.")};
    f << FunctionInfo{QStringLiteral("DBCLOSE"),
                      1,
                      1,
                      [](ExprContext& c, Args a) -> QVariant {
                          DataSet* t = table(c, a[0]);
                          if (!t) return false;
                          t->close();
                          return !t->active();
                      },
                      dados,
                      QStringLiteral("function DBCLOSE(Tabela: string): boolean"),
                      QStringLiteral("DBCLOSE(<Tabela>), Fecha a tabela.")};
    f << FunctionInfo{
        QStringLiteral("DBLOCATE"),
        3,
        3,
        [](ExprContext& c, Args a) -> QVariant {
            DataSet* t = table(c, a[0]);
            if (!t) return false;
            // Unlike the moves, a search opens a closed table by itself.
            if (!t->active()) t->open();
            QString fields = toText(a[1]).trimmed();
            // Templates may write the field names in quotes or square brackets; the bare names are
            // what locate is given.
            fields.remove(QLatin1Char('"')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            const QString values = toText(a[2]);
            QVariant key = values;
            // Several values become a list, one for each field: "12; 2024" gives "12" and "2024".
            // Empty pieces are kept, unlike in splitList, so the values stay in line with their
            // fields. A single value is passed as text, untrimmed.
            if (values.contains(QLatin1Char(';'))) {
                QVariantList list;
                for (const QString& v : values.split(QLatin1Char(';'))) list << v.trimmed();
                key = list;
            }
            return t->locate(fields, key);
        },
        dados,
        QStringLiteral("function DBLOCATE(Tabela, Campos, Valores: string): boolean"),
        QStringLiteral("DBLOCATE(<Tabela>,<Campos>,<Valores>), Efectua uma pesquisa à tabela.")};
    f << FunctionInfo{
        QStringLiteral("DBSETPARAMS"),
        3,
        3,
        [](ExprContext& c, Args a) -> QVariant {
            // Only a FibDataSet has parameters here; any other kind gives false, just like an
            // unknown table.
            auto* t = qobject_cast<FibDataSet*>(table(c, a[0]));
            if (!t) return false;
            // Closed first, so that the open at the end runs with the new values.
            if (t->active()) t->close();
            const QStringList names = splitList(toText(a[1]));
            const QStringList values = splitList(toText(a[2]));
            // Lists of different lengths are refused rather than paired wrongly, and the table is
            // then left closed. splitList drops blanks, so "A;B" with "1;" counts as two names
            // against one value.
            if (names.size() != values.size()) return false;
            const QStringList known = t->paramNames();
            for (qsizetype i = 0; i < names.size() && i < known.size(); ++i) t->setParam(names[i], values[i]);
            t->open();
            return t->active();
        },
        dados,
        QStringLiteral("function DBSETPARAMS(Tabela, Parametros, Valores: string): boolean"),
        QStringLiteral("DBSETPARAMS(<Tabela>,<Parametros>,<Valores>), Atribui os valores indicados "
                       "aos parametros indicados e abre a tabela.")};
    f << FunctionInfo{QStringLiteral("DBGETFIELD"),
                      2,
                      2,
                      [](ExprContext& c, Args a) -> QVariant {
                          DataSet* t = table(c, a[0]);
                          // False stands for every failure: unknown table, closed table, no rows
                          // or unknown field. A Boolean field that holds false looks the same to
                          // the template.
                          if (!t || !t->active() || t->isEmpty()) return false;
                          Field* field = t->findField(toText(a[1]).trimmed());
                          return field ? field->value() : QVariant(false);
                      },
                      dados,
                      QStringLiteral("function DBGETFIELD(Tabela, Campo: string): variant"),
                      QStringLiteral("DBFIELD(<Tabela>,<Campo>), Devolve o valor do campo da tabela.")};
    f << FunctionInfo{QStringLiteral("DBGETSELECTTEXT"),
                      1,
                      1,
                      [](ExprContext& c, Args a) -> QVariant {
                          auto* t = qobject_cast<FibDataSet*>(table(c, a[0]));
                          // Empty text for an unknown table or one that has no SQL of its own.
                          return t ? t->selectSql() : QString();
                      },
                      dados,
                      QStringLiteral("function DBGETSELECTTEXT(Tabela: string): string"),
                      QStringLiteral("DBGETSELECTTEXT(<Tabela>), Devolve o texto da propriedade SELECT.")};
    f << FunctionInfo{QStringLiteral("DBGETWHERECLAUSE"),
                      1,
                      1,
                      [](ExprContext& c, Args a) -> QVariant {
                          auto* t = qobject_cast<FibDataSet*>(table(c, a[0]));
                          return t ? t->mainWhereClause() : QString();
                      },
                      dados,
                      QStringLiteral("function DBGETWHERECLAUSE(Tabela: string): string"),
                      QStringLiteral("DBGETWHERECLAUSE(<Tabela>), Devolve o texto da parte WHERE da "
                                     "propriedade SELECT.")};

    // General helpers of the template language.
    const auto plain = [](const QString& name, int minArgs, int maxArgs,
                          std::function<QVariant(ExprContext&, Args)> fn) {
        // Leaves group, declaration and help empty, so whoever lists the functions can tell these
        // from the described ones.
        return FunctionInfo{name, minArgs, maxArgs, std::move(fn), QString(), QString(), QString()};
    };
    // Present for its name and its count of three arguments. The evaluator works IIF out itself,
    // so that only one branch is evaluated, and does not call this code.
    f << plain(QStringLiteral("IIF"), 3, 3, [](ExprContext&, Args) { return QVariant(); });
    f << plain(QStringLiteral("UPPER"), 1, 1,
               [](ExprContext&, Args a) -> QVariant { return toText(a[0]).toUpper(); });
    f << plain(QStringLiteral("LOWER"), 1, 1,
               [](ExprContext&, Args a) -> QVariant { return toText(a[0]).toLower(); });
    f << plain(QStringLiteral("TRIM"), 1, 1,
               [](ExprContext&, Args a) -> QVariant { return toText(a[0]).trimmed(); });
    f << plain(QStringLiteral("LENGTH"), 1, 1,
               [](ExprContext&, Args a) -> QVariant { return static_cast<int>(toText(a[0]).size()); });
    f << plain(QStringLiteral("COPY"), 3, 3, [](ExprContext&, Args a) -> QVariant {
        // The start counts from 1 and QString::mid from 0, hence the - 1: COPY("ABCDE", 2, 3)
        // gives "BCD".
        return toText(a[0]).mid(static_cast<int>(toNumber(a[1])) - 1, static_cast<int>(toNumber(a[2])));
    });
    f << plain(QStringLiteral("ROUND"), 1, 2, [](ExprContext&, Args a) -> QVariant {
        // As the amounts themselves are rounded: half away from zero on the decimal value.
        const double casas = a.size() > 1 ? toNumber(a[1]) : 0.0;
        // The number of places is limited while it is still a double, because converting one
        // outside the range of int is undefined. Infinity or NaN counts as no decimal places.
        return RoundToDecimals(std::isfinite(casas) ? static_cast<int>(std::clamp(casas, -10.0, 15.0)) : 0,
                               toNumber(a[0]));
    });
    // The mask comes first and the value second, as in FORMATDATETIME.
    f << plain(QStringLiteral("FORMATFLOAT"), 2, 2,
               [](ExprContext&, Args a) -> QVariant { return formatWithMask(toNumber(a[1]), toText(a[0])); });
    f << plain(QStringLiteral("FORMATDATETIME"), 2, 2, [](ExprContext&, Args a) -> QVariant {
        const QVariant& v = a[1];
        // A plain date is formatted as a date, so hour letters in the mask are not filled in with
        // midnight. The mask follows Qt's letters: MM is the month and mm the minutes.
        if (v.typeId() == QMetaType::QDate) return v.toDate().toString(toText(a[0]));
        // Text is read as a date-time if it can be; a value that is not one gives empty text.
        return v.toDateTime().toString(toText(a[0]));
    });
    return f;
}

} // namespace

namespace {

QVector<FunctionInfo>& functionList() {
    // Built once, on the first call, and changed afterwards only by AddReportFunction. No lock
    // guards those changes.
    static QVector<FunctionInfo> functions = [] {
        QVector<FunctionInfo> f = makeFunctions();
        // Room for the program's own: adding them moves none of the others.
        f.reserve(f.size() + 32);
        return f;
    }();
    return functions;
}

// Maps a name to its place in functionList. Places rather than pointers are stored, so the index
// stays right even if the list moves in memory.
QHash<QString, int>& functionIndex() {
    static QHash<QString, int> byName = [] {
        QHash<QString, int> h;
        const auto& all = functionList();
        for (int i = 0; i < all.size(); ++i) h.insert(all[i].name, i);
        return h;
    }();
    return byName;
}

} // namespace

// The live list in order of registration, not a copy: functions added later show up in it too.
const QVector<FunctionInfo>& reportFunctions() {
    return functionList();
}

// Finds a name in any case, or gives nullptr. The pointer leads into the list: it survives
// additions while the 32 reserved places last, but a later one may move the list and leave it
// dangling.
const FunctionInfo* findFunction(const QString& name) {
    const auto it = functionIndex().constFind(name.toUpper());
    return it == functionIndex().constEnd() ? nullptr : &functionList()[it.value()];
}

// Adds a function, or replaces the one that has the same name. The evaluator looks names up at
// every call, so expressions already parsed use the replacement at once.
void AddReportFunction(FunctionInfo function) {
    function.name = function.name.toUpper();
    QHash<QString, int>& index = functionIndex();
    if (const auto it = index.constFind(function.name); it != index.constEnd()) {
        // Takes over the old place, so the index needs no change.
        functionList()[it.value()] = std::move(function);
        return;
    }
    // The size before the append is the new function's place, and its name must be read before the
    // move empties it; hence this order.
    index.insert(function.name, int(functionList().size()));
    functionList().append(std::move(function));
}

// Replaces all the callbacks together, so any left empty in the new set are no longer available.
void SetCurrencyServices(CurrencyServices services) {
    currencyServices() = std::move(services);
}

// Writes an amount in words, units first and then cents: 1234.5 with "Euro" gives "Mil duzentos e
// trinta e quatro Euros e cinquenta cêntimos". The sign is not written.
QString Extenso(double valor, const QString& moeda) {
    if (!std::isfinite(valor)) return u8("(número demasiado grande)");
    // The decimal digits as written, rounded half up to cents: 2.675 gives 268 cents.
    const QString digits = QString::number(std::fabs(valor), 'f', QLocale::FloatingPointShortest);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    // The added zeros make sure there are two digits for the cents and a third to round by: 0.5
    // gives "5000", so 50 cents.
    const QString frac = digits.section(QLatin1Char('.'), 1, 1) + QStringLiteral("000");
    int cents = frac.left(2).toInt();
    if (frac[2] >= QLatin1Char('5')) ++cents;
    // Four groups of three digits are all that groupWords has scale words for. The test also comes
    // before the conversion, so very long digit strings never reach it.
    if (whole.size() > 12) return u8("(número demasiado grande)");
    qint64 units = whole.toLongLong();
    // Rounding can fill up a whole unit: 0.995 has 99 cents and a 5 after them, which makes 1 unit
    // and 0 cents.
    if (cents == 100) {
        cents = 0;
        ++units;
    }
    whole = QString::number(units);
    // Tested again because that carry can add a digit: 999999999999.995 becomes a 1 followed by
    // twelve zeros.
    if (whole.size() > 12) return u8("(número demasiado grande)");

    QString text;
    if (units == 0) {
        // Zero is written only when there are no cents either; 0.50 is just "Cinquenta cêntimos"
        // when a currency is given.
        if (cents == 0)
            text = QStringLiteral("zero ") + moeda + (moeda.isEmpty() ? QString() : QStringLiteral("s"));
    } else {
        // Rounds the length up to a multiple of three, so the digits cut into full groups: "1234"
        // becomes "001234", that is 001 and 234.
        const qsizetype padded = (whole.size() + 2) / 3 * 3;
        whole = whole.rightJustified(padded, QLatin1Char('0'));
        const int groups = static_cast<int>(padded / 3);
        // Portuguese joins the last group with "e" when it is below a hundred or whole
        // hundreds: "mil e um", "mil e quinhentos", "um milhão e mil", but "mil
        // duzentos e trinta".
        int firstGroup = -1, lastGroup = -1;
        // Finds the first and last groups that are not zero. When they are the same there is
        // nothing before the last one to join it to, so it gets no "e".
        for (int g = 0; g < groups; ++g)
            if (whole.mid(g * 3, 3).toInt() != 0) {
                if (firstGroup < 0) firstGroup = g;
                lastGroup = g;
            }
        for (int g = 0; g < groups; ++g) {
            const int value = whole.mid(g * 3, 3).toInt();
            if (g == lastGroup && g != firstGroup && (value < 100 || value % 100 == 0))
                text += QStringLiteral(" e ");
            // Groups run from the left while positions count from the right: of two groups, the
            // first has position 2 and gets "mil".
            text += groupWords(value, groups - g);
        }
        text += QLatin1Char(' ') + moeda;
        // The plural is a plain "s", left out for exactly one unit.
        if (!moeda.isEmpty() && units != 1) text += QLatin1Char('s');
    }
    if (cents != 0) {
        // The joining "e" is needed only when units were written before the cents. Position 0
        // below gives the number without a scale word.
        if (!text.trimmed().isEmpty()) text += QStringLiteral(" e ");
        text += groupWords(cents, 0) + u8(" cêntimo");
        if (cents != 1 && !moeda.isEmpty()) text += QLatin1Char('s');
    }
    // Folds the doubled and outer spaces left by the pieces above; it must come before the
    // capital, which would otherwise fall on a space.
    text = text.simplified();
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

} // namespace kv::report
