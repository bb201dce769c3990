// The pivot engine without a window: groupings, summaries, filters and totals on a small
// fixture; the sums against Firebird's GROUP BY; a field moved without reading again.
#include "core/analysis/engine/PivotEngine.h"
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QLocale>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace kv::pivot;

namespace {

// Ages are counted back from this fixed day, handed to the engine with SetHoje, so the results
// don't depend on when the test runs. The last sale, on 9 September, is 22 days old against it.
const QDate kHoje(2026, 10, 1);

// 20 sales: two sellers, three articles, a date every 13 days from 5 January, a quantity
// going up by 4, a total of 10 + i; MES holds a month number (13 for the last row).
struct VendasPivot {
    TPivotEngine e;
    // Campos() is static, so it can be called while e is still being built. The six values of a
    // row stand in the order of that field list.
    VendasPivot() : e(Campos()) {
        e.SetHoje(kHoje);
        for (int i = 0; i < 20; ++i)
            e.Acrescentar({Vendedor(i), Artigo(i), Data(i), i * 4, i == 19 ? 13 : Data(i).month(), 10.0 + i});
    }
    static QString Vendedor(int i) { return i % 2 ? QStringLiteral("Rui") : QStringLiteral("Ana"); }
    static QString Artigo(int i) {
        const char* a[] = {"Cimento", "Tijolo", "Areia"};
        return QString::fromLatin1(a[i % 3]);
    }
    // Thirteen days is one short of two weeks, so the weekday steps back by one from row to row.
    // Row 0 is a Monday, and so are rows 7 and 14; row 19 falls on 9 September.
    static QDate Data(int i) { return QDate(2026, 1, 5).addDays(13 * i); }
    // The order matters: tests reach ARTIGO as Campos()[1] and TOTAL as Campos()[5], and rows are
    // added by position.
    static QVector<TCampo> Campos() {
        return {{.nome = "VENDEDOR"}, {.nome = "ARTIGO"},
                {.nome = "DATA"},     {.nome = "QTD"},
                {.nome = "MES"},      {.nome = "TOTAL", .area = TArea::Dados, .medida = true}};
    }
    // Sum of the totals of the rows that pass.
    static double Soma(const std::function<bool(int)>& passa) {
        double s = 0;
        for (int i = 0; i < 20; ++i)
            if (passa(i)) s += 10.0 + i;
        return s;
    }
    // The row header texts, totals marked "Σ".
    QStringList Linhas() const {
        // A path holds group numbers, one per row field from the outermost in, and k pairs each
        // with its field to get the text. A seller's subtotal has a path of one number and reads
        // "ΣAna"; the grand total's path is empty and gives a bare "Σ".
        QStringList out;
        const QVector<int> r = e.CamposEm(TArea::Linha);
        for (const TItem& it : e.ItensLinhas()) {
            QStringList p;
            for (int k = 0; k < it.caminho.size(); ++k) p << e.Texto(r[k], it.caminho[k]);
            out << (it.total ? QStringLiteral("Σ") : QString()) + p.join(QLatin1Char('/'));
        }
        return out;
    }
    // Turns a displayed text into the group number that Valor takes in its paths. It tries numbers
    // 0 to 99 and gives -1 when no text matches.
    int Grupo(const QString& campo, const QString& texto) const {
        const int c = e.Campo(campo);
        for (int g = 0; g < 100; ++g)
            if (e.Texto(c, g) == texto) return g;
        return -1;
    }
};

// Each case names one row group by its text and describes the same rows by a predicate on the row
// number. The loop compares the engine's cell with the figure computed from the predicate, so a
// new case needs no sum written by hand.
TEST(PivotEngine, GroupingsAndSummariesOfOneTableOfCases) {
    struct Case {
        const char* nome;
        std::function<void(TPivotEngine&)> preparar;
        QString linha;                  // the row group looked at
        std::function<bool(int)> passa; // the fixture rows in it
        TResumo resumo = TResumo::Soma;
    };
    // Builds the preparation that puts one field on the rows with a grouping and a size. The inner
    // lambda copies its captures because it runs after this call has returned.
    const auto linhas = [](const char* campo, TAgrupamento g, int tamanho = 1) {
        return [=](TPivotEngine& e) {
            e.Campos()[e.Campo(campo)].agrupamento = g;
            e.Campos()[e.Campo(campo)].tamanho = tamanho;
            e.Mover(campo, TArea::Linha, 0);
        };
    };
    // Some of these groups are small. Row 19, 22 days old, is alone in "15 - 29 dias", and 22 / 7
    // = 3 puts it in "2 - 3 semanas" too. The range "30 - 44" takes quantities 32, 36, 40 and 44,
    // rows 8 to 11, which add to 78.
    const Case cases[] = {
        {"valor", linhas("VENDEDOR", TAgrupamento::Valor), "Ana", [](int i) { return i % 2 == 0; }},
        {"média",
         [&](TPivotEngine& e) {
             linhas("VENDEDOR", TAgrupamento::Valor)(e);
             e.Campos()[5].resumo = TResumo::Media;
         },
         "Rui", [](int i) { return i % 2 == 1; }, TResumo::Media},
        {"contagem",
         [&](TPivotEngine& e) {
             linhas("ARTIGO", TAgrupamento::Valor)(e);
             e.Campos()[5].resumo = TResumo::Contagem;
         },
         "Areia", [](int i) { return i % 3 == 2; }, TResumo::Contagem},
        {"mês", linhas("DATA", TAgrupamento::Mes), "março",
         [](int i) { return VendasPivot::Data(i).month() == 3; }},
        {"mês fora do calendário", linhas("MES", TAgrupamento::Mes), "13", [](int i) { return i == 19; }},
        {"trimestre", linhas("DATA", TAgrupamento::Trimestre), "2º Trimestre",
         [](int i) { return (VendasPivot::Data(i).month() - 1) / 3 == 1; }},
        {"ano", linhas("DATA", TAgrupamento::Ano), "2026", [](int) { return true; }},
        {"dia da semana", linhas("DATA", TAgrupamento::DiaSemana),
         QLocale(QLocale::Portuguese, QLocale::Portugal).standaloneDayName(1),
         [](int i) { return VendasPivot::Data(i).dayOfWeek() == 1; }},
        {"idade 15 dias", linhas("DATA", TAgrupamento::IdadeDias, 15), "15 - 29 dias",
         [](int i) {
             const qint64 d = VendasPivot::Data(i).daysTo(kHoje);
             return d >= 15 && d <= 29;
         }},
        {"idade 2 semanas", linhas("DATA", TAgrupamento::IdadeSemanas, 2), "2 - 3 semanas",
         [](int i) {
             const qint64 w = VendasPivot::Data(i).daysTo(kHoje) / 7;
             return w == 2 || w == 3;
         }},
        {"idade 3 meses", linhas("DATA", TAgrupamento::IdadeMeses, 3), "3 - 5 meses",
         [](int i) {
             const QDate d = VendasPivot::Data(i);
             // A month counts once its day has been reached. From 23 June to 1 October is 10 - 6 =
             // 4, less one because day 1 comes before day 23, so 3; rows 7 to 13 fall in the
             // group.
             const int m =
                 (kHoje.year() - d.year()) * 12 + kHoje.month() - d.month() - (kHoje.day() < d.day() ? 1 : 0);
             return m >= 3 && m <= 5;
         }},
        {"intervalos de 15", linhas("QTD", TAgrupamento::Intervalo, 15), "30 - 44",
         [](int i) { return i * 4 >= 30 && i * 4 <= 44; }},
        {"filtro",
         [&](TPivotEngine& e) {
             // The filter field is on neither axis, yet its excluded text takes rows out of the
             // sums: Ana keeps rows 0, 4, 6, 10, 12, 16 and 18, which add to 136 instead of 190.
             linhas("VENDEDOR", TAgrupamento::Valor)(e);
             e.Mover("ARTIGO", TArea::Filtro, 0);
             e.Campos()[1].excluidos = {"Areia"};
         },
         "Ana", [](int i) { return i % 2 == 0 && i % 3 != 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        VendasPivot f;
        c.preparar(f.e);
        f.e.Pivotar();
        const int campo = f.e.CamposEm(TArea::Linha).value(0);
        const int g = f.Grupo(f.e.Campos()[campo].nome, c.linha);
        ASSERT_GE(g, 0) << f.Linhas().join(" | ").toStdString();
        double esperado = 0;
        int n = 0;
        for (int i = 0; i < 20; ++i)
            if (c.passa(i)) {
                esperado += 10.0 + i;
                ++n;
            }
        // One sum and one count serve the three summaries. The expected figures are positive, so
        // the -1 of an absent cell can't match them.
        if (c.resumo == TResumo::Media) esperado /= n;
        if (c.resumo == TResumo::Contagem) esperado = n;
        EXPECT_DOUBLE_EQ(f.e.Valor({g}, {}).value_or(-1), esperado);
    }
}

TEST(PivotEngine, RowsByColumnsWithTotalsNearFarAndOnlyTheRowGrandTotal) {
    VendasPivot f;
    f.e.Mover("VENDEDOR", TArea::Linha, 0);
    f.e.Mover("ARTIGO", TArea::Linha, 1);
    f.e.Campos()[f.e.Campo("DATA")].agrupamento = TAgrupamento::Trimestre;
    f.e.Mover("DATA", TArea::Coluna, 0);
    f.e.Pivotar();
    const int ana = f.Grupo("VENDEDOR", "Ana"), cimento = f.Grupo("ARTIGO", "Cimento"),
              t1 = f.Grupo("DATA", "1º Trimestre");
    // Ana with Cimento in the first quarter is rows 0 and 6, of 5 January and 24 March: 10 + 16 =
    // 26. Their next sale, row 12, is in June.
    EXPECT_DOUBLE_EQ(f.e.Valor({ana, cimento}, {t1}).value(), VendasPivot::Soma([](int i) {
                         return i % 2 == 0 && i % 3 == 0 && VendasPivot::Data(i).month() <= 3;
                     }));
    // Leaving a level out of a path asks for the total over it: {ana} without a column gives her
    // 190, and two empty paths give the grand total of 390.
    EXPECT_DOUBLE_EQ(f.e.Valor({ana}, {}).value(), VendasPivot::Soma([](int i) { return i % 2 == 0; }));
    EXPECT_DOUBLE_EQ(f.e.Valor({}, {}).value(), VendasPivot::Soma([](int) { return true; }));
    // Far (the default): each seller's total after its articles, the grand total last.
    EXPECT_EQ(f.Linhas(), QStringList({"Ana/Areia", "Ana/Cimento", "Ana/Tijolo", "ΣAna", "Rui/Areia",
                                       "Rui/Cimento", "Rui/Tijolo", "ΣRui", "Σ"}));
    f.e.Totais().perto = true;
    f.e.Pivotar();
    EXPECT_EQ(f.Linhas().mid(0, 3), QStringList({"Σ", "ΣAna", "Ana/Areia"}));
    // Only "Mostrar Totais Gerais para Linhas": no subtotal and no total column.
    f.e.SetVisibilidadeTotais(QList<int>{3});
    f.e.Totais().perto = false;
    f.e.Pivotar();
    // The list {3} switched on the grand total of the rows and switched off the totals it leaves
    // out, so six seller and article pairs remain with one Σ.
    EXPECT_EQ(f.Linhas(), QStringList({"Ana/Areia", "Ana/Cimento", "Ana/Tijolo", "Rui/Areia", "Rui/Cimento",
                                       "Rui/Tijolo", "Σ"}));
    for (const TItem& c : f.e.ItensColunas()) {
        EXPECT_FALSE(c.total);
    }
    // A null choice changes nothing.
    f.e.SetVisibilidadeTotais(std::nullopt);
    EXPECT_TRUE(f.e.Totais().geraisLinhas);
    EXPECT_FALSE(f.e.Totais().linhas);
}

// Paths too wide for one number are kept by path: the same cells and headers.
TEST(PivotEngine, PathsKeptByPathGiveTheSameCells) {
    const auto pivotar = [](VendasPivot& f) {
        f.e.Mover("VENDEDOR", TArea::Linha, 0);
        f.e.Mover("ARTIGO", TArea::Linha, 1);
        f.e.Campos()[f.e.Campo("DATA")].agrupamento = TAgrupamento::Trimestre;
        f.e.Mover("DATA", TArea::Coluna, 0);
        f.e.Pivotar();
    };
    VendasPivot codigos, caminhos;
    pivotar(codigos);
    // The limit is static, shared by the engines of the whole test program, so the old value goes
    // back as soon as the second pivot is done. codigos was pivoted before the change, under the
    // normal limit.
    const auto limite = TPivotEngine::LimiteCodigos;
    TPivotEngine::LimiteCodigos = 1;
    pivotar(caminhos);
    TPivotEngine::LimiteCodigos = limite;
    EXPECT_EQ(caminhos.Linhas(), codigos.Linhas());
    ASSERT_EQ(caminhos.e.ItensColunas().size(), codigos.e.ItensColunas().size());
    // The items include the totals, so those cells are compared too. A cell absent on both sides
    // gives -1 twice and agrees; one absent on a single side fails against a positive sum.
    for (const TItem& l : codigos.e.ItensLinhas())
        for (const TItem& c : codigos.e.ItensColunas())
            EXPECT_EQ(caminhos.e.Valor(l.caminho, c.caminho).value_or(-1),
                      codigos.e.Valor(l.caminho, c.caminho).value_or(-1));
}

TEST(PivotEngine, AnEmptyResultGivesNoCell) {
    TPivotEngine e(VendasPivot::Campos());
    e.Mover("VENDEDOR", TArea::Linha, 0);
    // Pivoting without rows is allowed and leaves out even the grand total, so the optional has to
    // be tested before it is read.
    e.Pivotar();
    EXPECT_TRUE(e.ItensLinhas().isEmpty());
    EXPECT_FALSE(e.Valor({}, {}).has_value());
}

// Values read from a column of mixed kinds: an integer 5 and a double 5.0 are one number
// (and share the group of the text "5", groups going by what they show), 0 and -0 are one,
// a date and a timestamp of that day one date, and a null is a row of its own.
TEST(PivotEngine, ValuesGroupByKindAndValue) {
    // With 1.0 as the measure of each row, the total of a group is the number of values that fell
    // into it.
    TPivotEngine e({{.nome = "V", .area = TArea::Linha}, {.nome = "T", .area = TArea::Dados, .medida = true}});
    const QVariant valores[] = {QStringLiteral("5"), 5, 5.0, 0.0, -0.0, QDate(2026, 1, 5),
                                QDateTime(QDate(2026, 1, 5), QTime(10, 0)), QVariant(), qlonglong(5)};
    for (const QVariant& v : valores) e.Acrescentar({v, 1.0});
    e.Pivotar();
    QMap<QString, double> totais;
    // The key joins text and group number, so that two groups showing the same text stay apart
    // instead of one overwriting the other.
    for (const TItem& l : e.ItensLinhas())
        if (!l.total && !l.caminho.isEmpty())
            totais[e.Texto(0, l.caminho.last()) + "|" + QString::number(l.caminho.last())] =
                e.Valor(l.caminho, {}).value_or(-1);
    // The map orders its values by key; sorting them leaves just the group sizes to compare, 1 + 2
    // + 2 + 4 for the nine values.
    QList<double> contagens = totais.values();
    std::sort(contagens.begin(), contagens.end());
    // null (1), 0 (two), 05-01-2026 (two), "5" (the text and three numbers).
    EXPECT_EQ(contagens, (QList<double>{1, 2, 2, 4})) << totais.keys().join(", ").toStdString();
}

struct PivotFirebird : kvtest::CompanyFixture {};

TEST_F(PivotFirebird, TotalsEqualTheDatabasesGroupByAndAMoveReadsNothing) {
    // The block's body has semicolons of its own, so SET TERM changes the script's terminator
    // around it. MOD 7 and MOD 3 make seven A groups and three B groups. The macro stops the test
    // after a fatal failure in openCompany, which by itself would just return.
    ASSERT_NO_FATAL_FAILURE(openCompany(
        QStringLiteral("CREATE TABLE PIVOT_T (A VARCHAR(10), B VARCHAR(10), D DATE, V NUMERIC(15,2));\n"
                       "COMMIT;\n"
                       "SET TERM ^ ;\n"
                       "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                       "  WHILE (I < 500) DO BEGIN\n"
                       "    INSERT INTO PIVOT_T VALUES ('A' || MOD(:I, 7), 'B' || MOD(:I, 3), DATEADD(:I DAY "
                       "TO DATE '2026-01-01'),\n"
                       "      MOD(:I * 37, 1000) / 100.0 + 0.01);\n"
                       "    I = I + 1;\n"
                       "  END\n"
                       "END^\n"
                       "SET TERM ; ^\n")));
    TPivotEngine e({{.nome = "A", .area = TArea::Linha},
                    {.nome = "B", .area = TArea::Coluna},
                    {.nome = "V", .area = TArea::Dados, .medida = true}});
    {
        kv::db::Transaction tr(db(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, QStringLiteral("SELECT A, B, D, V FROM PIVOT_T"));
        q.execute();
        EXPECT_EQ(e.Ler(q), 500);
    }
    e.Pivotar();
    // To the cent.
    const auto centimos = [](double v) { return std::llround(v * 100); };
    EXPECT_EQ(centimos(e.Valor({}, {}).value()),
              centimos(kvtest::scalar(db(), QStringLiteral("SELECT SUM(V) FROM PIVOT_T")).toDouble()));
    QHash<QString, double> porLinha;
    const int a = e.Campo("A");
    for (const TItem& it : e.ItensLinhas())
        if (!it.total) porLinha[e.Texto(a, it.caminho[0])] = e.Valor(it.caminho, {}).value();
    kv::db::Transaction tr(db(), kv::db::TransactionOptions::reading());
    kv::db::Query q(tr, QStringLiteral("SELECT A, SUM(V) FROM PIVOT_T GROUP BY A"));
    q.execute();
    int grupos = 0;
    while (q.next()) {
        // A group the engine lacks reads as 0 here, which can't equal a database sum, since V is
        // at least 0.01.
        EXPECT_EQ(centimos(porLinha.value(q.value(0).toString())), centimos(q.value(1).toDouble()));
        ++grupos;
    }
    EXPECT_EQ(grupos, 7);

    // A to the columns: the same sums, transposed, without a read.
    const QVector<TItem> antes = e.ItensLinhas();
    e.Mover("A", TArea::Coluna, 0);
    e.Mover("B", TArea::Linha, 0);
    e.Pivotar();
    EXPECT_EQ(e.Leituras(), 1);
    const int b0 = 0;
    for (const TItem& it : antes) {
        if (!it.total) {
            EXPECT_DOUBLE_EQ(e.Valor({}, it.caminho).value_or(-1), porLinha.value(e.Texto(a, it.caminho[0])));
        }
    }
    EXPECT_TRUE(e.Valor({b0}, {}).has_value());
}

// Read from the select of a data set as the pivot window does: only the fields' columns,
// under the data set's condition and parameter, whatever its order, no rows kept.
TEST_F(PivotFirebird, ReadingTheColumnsOfADataSetKeepsItsConditionAndNoRows) {
    // X splits the rows: the two with 'x' add to 3.30, the four together to 16.50.
    ASSERT_NO_FATAL_FAILURE(openCompany(
        QStringLiteral("CREATE TABLE PIVOT_C (A VARCHAR(10), D DATE, V NUMERIC(15,2), X VARCHAR(10));\n"
                       "COMMIT;\n"
                       "INSERT INTO PIVOT_C VALUES ('a', '2026-01-10', 1.10, 'x');\n"
                       "INSERT INTO PIVOT_C VALUES ('a', '2026-02-10', 2.20, 'x');\n"
                       "INSERT INTO PIVOT_C VALUES ('b', '2026-02-11', 4.40, 'y');\n"
                       "INSERT INTO PIVOT_C VALUES ('c', '2026-03-01', 8.80, 'y');\n"
                       "COMMIT;\n")));
    kv::FibDataSet ds(db());
    ds.setSelectSql(QStringLiteral("SELECT A, D, V, X FROM PIVOT_C ORDER BY V DESC"));
    ds.setCondition(QStringLiteral("F"), QStringLiteral("X = :X"), true, {{QStringLiteral("X"), QStringLiteral("x")}});
    ds.applyConditions();
    // Two fields over one column (the date and its month), one over a column the select lacks.
    TPivotEngine e({{.nome = "A", .area = TArea::Linha},
                    {.nome = "MES", .area = TArea::Coluna, .agrupamento = TAgrupamento::Mes, .origem = "D"},
                    {.nome = "D", .area = TArea::Nenhuma},
                    {.nome = "FALTA", .area = TArea::Nenhuma},
                    {.nome = "V", .area = TArea::Dados, .medida = true}});
    EXPECT_EQ(e.LerColunas(ds), 2);
    EXPECT_FALSE(ds.active());
    e.Pivotar();
    EXPECT_EQ(std::llround(e.Valor({}, {}).value() * 100), 330);
    EXPECT_EQ(e.Textos(e.Campo("A")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(e.Textos(e.Campo("MES")).size(), 2);
    EXPECT_EQ(e.Textos(e.Campo("D")).size(), 2);
    EXPECT_TRUE(e.Textos(e.Campo("FALTA")).isEmpty()); // nulls only, as a missing column reads

    // The condition off: every row, read again.
    ds.setConditionEnabled(QStringLiteral("F"), false);
    // Clears the first read. The 1650 expected below is the four rows alone; with the first two
    // counted twice it would be 1980.
    e.Esquecer();
    EXPECT_EQ(e.LerColunas(ds), 4);
    e.Pivotar();
    EXPECT_EQ(std::llround(e.Valor({}, {}).value() * 100), 1650);
}

} // namespace
