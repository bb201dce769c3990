/*
 * Checks the report expression layer from the outside: amounts spelled in words, expression
 * parsing and evaluation, data set functions and barcode modules. Expression text goes through
 * eval(), which parses it and runs it against a TableContext, the source of the variable and the
 * table it may name. Extenso, parseTextParts and the barcode functions are also called directly.
 * Table cursor, filter and open state persist between eval() calls on one context, so the order of
 * lines in the data set test matters. Currency services outlive a single call too and are set and
 * cleared within their own test.
 */
#include "platform/report/ReportFunctions.h"
#include "platform/data/MemTable.h"
#include "platform/report/Barcode.h"
#include "platform/report/ReportExpr.h"

#include <gtest/gtest.h>

using namespace kv::report;

namespace {

// Expressions over one table, named T, and one variable.
class TableContext : public ExprContext {
public:
    // Yields a null value for any pair of indexes; the table rows used below are reached through
    // dataSet() instead.
    QVariant fieldValue(int, int) const override { return {}; }
    QVariant variable(const QString& name) const override {
        // Matches without regard to case and gives a null value for an unknown name. With 0.23
        // behind it, "100 * Taxa" comes to 23.
        return name.compare(QLatin1String("Taxa"), Qt::CaseInsensitive) == 0 ? QVariant(0.23) : QVariant();
    }
    QVariant aggregate(int) const override { return {}; }
    kv::DataSet* dataSet(const QString& name) const override {
        return name.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ? table : nullptr;
    }
    // Borrowed, not owned: the test that sets it must keep the table alive while it evaluates.
    // While null, even the name T resolves to no data set.
    kv::DataSet* table = nullptr;
};

// Parses afresh on every call, so nothing carries over in the expression itself; only the context
// keeps state. Malformed text throws ExprError from parse, before anything is evaluated.
QVariant eval(ExprContext& c, const QString& text) {
    return Expr::parse(text).eval(c);
}

} // namespace

// Amounts split into groups of three digits plus cents. 1234567.89 gives 1, 234, 567 and 89:
// neither 234 nor 567 is below a hundred or a whole hundred, so no "e" precedes them, only the
// cents. The sign is dropped, as -12.30 shows, and 1e12 is the first amount refused with a message
// instead of words.
TEST(Extenso, WordTables) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "Zero euros"},
        {1, "Um euro"},
        {10, "Dez euros"},
        {11, "Onze euros"},
        {16, "Dezasseis euros"},
        {21, "Vinte e um euros"},
        {100, "Cem euros"},
        {101, "Cento e um euros"},
        {115, "Cento e quinze euros"},
        {1000, "Mil euros"},
        // "e" before a last group below a hundred or of whole hundreds only.
        {1001, "Mil e um euros"},
        {1500, "Mil e quinhentos euros"},
        {1230, "Mil duzentos e trinta euros"},
        {21000, "Vinte e um mil euros"},
        {200100, "Duzentos mil e cem euros"},
        {1000000, "Um milhão euros"},
        {1000100, "Um milhão e cem euros"},
        {1001000, "Um milhão e mil euros"},
        {2000000, "Dois milhões euros"},
        {2300000, "Dois milhões e trezentos mil euros"},
        {1000001000, "Mil milhões e mil euros"},
        {1234567.89,
         "Um milhão duzentos e trinta e quatro mil quinhentos e sessenta e sete euros e oitenta e nove "
         "cêntimos"},
        {1.50, "Um euro e cinquenta cêntimos"},
        {2.50, "Dois euros e cinquenta cêntimos"},
        {1.01, "Um euro e um cêntimo"},
        {0.75, "Setenta e cinco cêntimos"},
        {0.01, "Um cêntimo"},
        {-12.30, "Doze euros e trinta cêntimos"},
        // Rounded to cents on the decimal value before it is split.
        {0.999, "Um euro"},
        {2.675, "Dois euros e sessenta e oito cêntimos"},
        {999999999999.99,
         "Novecentos e noventa e nove mil milhões novecentos e noventa e nove milhões novecentos e "
         "noventa e nove mil novecentos e noventa e nove euros e noventa e nove cêntimos"},
        {1e12, "(número demasiado grande)"},
    };
    // The expected texts hold accented letters, so they are decoded as UTF-8; the streamed value
    // tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(Extenso(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(Extenso, CurrencyWordOfTheCurrencyFunction) {
    TableContext c;
    // No currency table: no currency word and no plural on either word.
    SetCurrencyServices({});
    EXPECT_EQ(eval(c, QStringLiteral("EXTENSO_MOEDA(1.5, 'USD')")).toString(),
              QStringLiteral("Um e cinquenta cêntimo"));
    EXPECT_EQ(eval(c, QStringLiteral("VALOR_MOEDA(10, 'USD', 45000)")).toDouble(), 10.0);
    // The first callback gives the currency word for a code, the second the rate for a code and a
    // day. The rate is 1.1 only for USD in 2023, so a result of 11 from 10 shows that both the
    // code and the converted day number reached it.
    SetCurrencyServices(
        {[](const QString& m) { return m == QLatin1String("USD") ? QStringLiteral("DÓLAR") : QString(); },
         [](const QString& m, const QDate& d) {
             return m == QLatin1String("USD") && d.year() == 2023 ? 1.1 : 1.0;
         }});
    // The word arrives in capitals and comes out as "Dólars": first letter kept, the rest lowered,
    // and "s" added for an amount of two. EXTENSO keeps to euros even with the services set.
    EXPECT_EQ(eval(c, QStringLiteral("EXTENSO_MOEDA(2, 'USD')")).toString(), QStringLiteral("Dois Dólars"));
    EXPECT_EQ(eval(c, QStringLiteral("EXTENSO(2)")).toString(), QStringLiteral("Dois euros"));
    // 45000 days after 30-12-1899 is in 2023.
    EXPECT_DOUBLE_EQ(eval(c, QStringLiteral("VALOR_MOEDA(10, 'USD', 45000)")).toDouble(), 11.0);
    // The services are shared beyond this test, so they are cleared for whichever test runs next.
    // The EXPECT checks above do not stop the test when they fail, so this line is still reached.
    SetCurrencyServices({});
}

// Halves round away from zero, so ROUND(-2.5) is -3, and division by zero yields a null value, not
// an exception.
TEST(ReportExpressions, OperatorsAndHelpers) {
    TableContext c;
    const struct {
        const char* expr;
        // The type held here also selects the comparison below: write a number as 7.0, not 7, to
        // get the tolerant one.
        QVariant expected;
    } cases[] = {
        {"1 + 2 * 3", 7.0},
        {"(1 + 2) * 3 - -1", 10.0},
        {"'Nº ' + 12", QStringLiteral("Nº 12")},
        {"\"dito \"\"assim\"\"\"", QStringLiteral("dito \"assim\"")},
        {"IIF(2 > 1, 'sim', 'não')", QStringLiteral("sim")},
        {"NOT (1 = 2) AND 3 >= 3 OR 1 / 0", true},
        {"'abc' < 'abd'", true},
        {"100 * Taxa", 23.0},
        {"ROUND(2.675, 2)", 2.68},
        {"ROUND(-2.5)", -3.0},
        {"FORMATFLOAT('#,##0.00', 12345.5)", QStringLiteral("12 345,50")},
        // Shown as on paper, though the doubles lie just below the half.
        {"FORMATFLOAT('0.00', 2.675)", QStringLiteral("2,68")},
        {"FORMATFLOAT('0.00', 1.5 * 1.15)", QStringLiteral("1,73")},
        {"ROUND(3.5 * 1.15, 2)", 4.03},
        {"UPPER(TRIM('  ab '))", QStringLiteral("AB")},
        {"COPY('Kelvamar', 2, 3)", QStringLiteral("elv")},
        {"10 / 0", QVariant()},
    };
    for (const auto& t : cases) {
        const QVariant v = eval(c, QString::fromUtf8(t.expr));
        // Doubles are compared within 1e-9. A null result would read as 0 there, which no numeric
        // row expects. Texts have no-break spaces turned into plain ones first, so expected texts
        // such as "12 345,50" are written with a plain space. Booleans and null values must match
        // exactly.
        if (t.expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), t.expected.toDouble(), 1e-9) << t.expr;
        else if (t.expected.typeId() == QMetaType::QString)
            EXPECT_EQ(toText(v).replace(QChar(0xA0), QLatin1Char(' ')), t.expected.toString()) << t.expr;
        else
            EXPECT_EQ(v, t.expected) << t.expr;
    }
    // Unclosed quotes, unknown functions and wrong argument counts are all rejected while parsing,
    // so a bad expression fails before any row is read.
    for (const char* bad : {"1 +", "(1", "'aberto", "FAZ(1)", "EXTENSO()", "1 $ 2", "SUM(1, 2)"})
        EXPECT_THROW(Expr::parse(QString::fromUtf8(bad)), ExprError) << bad;
    // Nesting as deep as a template could want still parses and evaluates.
    const QString nested =
        QString(150, QLatin1Char('(')) + QStringLiteral("-2") + QString(150, QLatin1Char(')'));
    EXPECT_EQ(eval(c, nested).toDouble(), -2.0);
    // A doubled "[" stands for one literal bracket, and a "]" inside quotes does not end an
    // expression. The text therefore splits into "[a] ", the sum, " fim " and the quoted 'x]'.
    const QVector<TextPart> parts = parseTextParts(QStringLiteral("[[a] [1 + 1] fim ['x]']"));
    // Stops the test on a wrong count, since the next lines index into the list.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].literal, QStringLiteral("[a] "));
    EXPECT_EQ(parts[3].expr.text(), QStringLiteral("'x]'"));
}

TEST(ReportFunctions, DataSetFunctionsWorkOnTheReportsOwnDataSets) {
    kv::MemTable t;
    t.addField(QStringLiteral("ID"), kv::FieldType::Integer);
    t.addField(QStringLiteral("NOME"), kv::FieldType::String, 20);
    t.open();
    // Rows are (1, N1), (2, N2) and (3, N3); the cursor checks below rely on this order.
    for (int i = 1; i <= 3; ++i) {
        t.append();
        t.setValue(QStringLiteral("ID"), i);
        t.setValue(QStringLiteral("NOME"), QStringLiteral("N%1").arg(i));
        t.post();
    }
    // A view keeps its rows while closed, as a select does.
    kv::MemTable v;
    // The view reads the rows of t, which is declared first and so is destroyed after it.
    v.attachTo(&t);
    TableContext c;
    c.table = &v;
    // Navigation refuses a closed table; a search opens it.
    EXPECT_EQ(eval(c, QStringLiteral("DBNEXT('T')")), QVariant(false));
    EXPECT_FALSE(v.active());
    // Blanks, double quotes and square brackets around a field name are ignored, and the text '2'
    // matches the integer field. The cursor stays on the row found, which the next lines read and
    // move on from.
    EXPECT_EQ(eval(c, QStringLiteral("DBLOCATE('T', ' \"[ID]\" ', '2')")), QVariant(true));
    EXPECT_EQ(eval(c, QStringLiteral("DBGETFIELD('T', 'NOME')")).toString(), QStringLiteral("N2"));
    EXPECT_EQ(eval(c, QStringLiteral("DBNEXT('T')")), QVariant(true));
    EXPECT_EQ(eval(c, QStringLiteral("DBGETFIELD('T', 'NOME')")).toString(), QStringLiteral("N3"));
    // Needs the left side evaluated first: the cursor is on row 3, and ID reads 1 only after
    // DBFIRST has moved it.
    EXPECT_EQ(eval(c, QStringLiteral("DBFIRST('T') AND DBGETFIELD('T', 'ID') = 1")), QVariant(true));
    // Names and values are split at ";" and paired by position, with the blank before N3 trimmed.
    // The cursor ends on the last row, which does not yet count as end of file.
    EXPECT_EQ(eval(c, QStringLiteral("DBLOCATE('T', 'ID;NOME', '3; N3')")), QVariant(true));
    EXPECT_EQ(eval(c, QStringLiteral("DBISEOF('T')")), QVariant(false));
    // Filters and orders are checked against the table, never passed on as SQL.
    EXPECT_EQ(eval(c, QStringLiteral("DBSETFILTER('T', 'ID > 1')")), QVariant(true));
    EXPECT_EQ(v.recordCount(), 2);
    // An unknown field in a filter throws, whereas an unusable order just returns false.
    EXPECT_THROW(eval(c, QStringLiteral("DBSETFILTER('T', 'OUTRO = 1')")), ExprError);
    EXPECT_EQ(eval(c, QStringLiteral("DBSETORDER('T', 'NOME DESC; DROP TABLE')")), QVariant(false));
    EXPECT_EQ(eval(c, QStringLiteral("DBSETORDER('T', 'NOME')")), QVariant(true));
    EXPECT_EQ(eval(c, QStringLiteral("DBSETFILTER('T', '')")), QVariant(true));
    EXPECT_EQ(v.recordCount(), 3);
    // Memory tables have no select text and no parameters.
    EXPECT_EQ(eval(c, QStringLiteral("DBGETSELECTTEXT('T')")).toString(), QString());
    EXPECT_EQ(eval(c, QStringLiteral("DBSETPARAMS('T', 'A;B', '1')")), QVariant(false));
    EXPECT_EQ(eval(c, QStringLiteral("DBCLOSE('T')")), QVariant(true));
    EXPECT_EQ(eval(c, QStringLiteral("DBOPEN('T')")), QVariant(true));
    // Only the report's data sets are reachable.
    for (const char* f : {"DBOPEN('MyDM.ibtUsers')", "DBNEXT('X')", "DBGETFIELD('X', 'ID')", "DBISEOF('X')"})
        EXPECT_EQ(eval(c, QString::fromUtf8(f)), QVariant(false)) << f;
    // Compared as text because a false result would read "false" here; an unknown data set gives
    // empty text instead.
    EXPECT_EQ(eval(c, QStringLiteral("DBGETWHERECLAUSE('X')")).toString(), QString());
}

TEST(Barcode, ModulesAndCheckDigits) {
    QString full;
    // Twelve digits get their check digit appended. Weights 1 and 3 alternate from the left: the
    // sum is 89, and 1 brings it to 90.
    const QVector<bool> ean = Ean13Modules(QStringLiteral("400638133393"), &full);
    EXPECT_EQ(full, QStringLiteral("4006381333931"));
    // 3 guard modules, 6 digits of 7, 5 in the middle, 6 digits of 7 and 3 at the end make 95, so
    // the middle guard starts at 45.
    ASSERT_EQ(ean.size(), 95);
    // Guards at both ends and in the middle; the first digit only sets the parities.
    EXPECT_EQ(ean.mid(0, 3), QVector<bool>({true, false, true}));
    EXPECT_EQ(ean.mid(45, 5), QVector<bool>({false, true, false, true, false}));
    EXPECT_EQ(ean.mid(3, 7), QVector<bool>({false, false, false, true, true, false, true})); // 0 in L
    EXPECT_EQ(Ean13Modules(QStringLiteral("4006381333931")), ean);
    EXPECT_TRUE(Ean13Modules(QStringLiteral("4006381333932")).isEmpty()); // wrong check digit
    EXPECT_TRUE(Ean13Modules(QStringLiteral("40063813339")).isEmpty());
    // Twelve characters, an accepted length, so it is the letter that gets this one refused.
    EXPECT_TRUE(Ean13Modules(QStringLiteral("40063813339a")).isEmpty());

    // Start B, two symbols, check symbol, stop: 11 modules each and 13 for the stop.
    const QVector<bool> c = Code128Modules(QStringLiteral("A1"));
    ASSERT_EQ(c.size(), 11 * 4 + 13);
    // "A" = 33, "1" = 17: check (104 + 33 + 2*17) mod 103 = 68 = "141221".
    const QVector<bool> check = c.mid(33, 11);
    EXPECT_EQ(check,
              QVector<bool>({true, false, false, false, false, true, false, false, true, true, false}));
    EXPECT_TRUE(Code128Modules(QStringLiteral("ç")).isEmpty());
    EXPECT_TRUE(Code128Modules(QString()).isEmpty());
}
