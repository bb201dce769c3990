#include "DocUtils.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(DocUtils, SeriesAndBranchValidity) {
    for (const char* ok : {"A", "-", "A1", "ABC", "9"}) EXPECT_TRUE(IsSerieValida(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", "ABCD", "a", "A B", "Á"}) EXPECT_FALSE(IsSerieValida(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(IsFilialValida(QString()));
    EXPECT_TRUE(IsFilialValida(QStringLiteral("NORTE1")));
    EXPECT_FALSE(IsFilialValida(QStringLiteral("NORTE 1")));
}

TEST(DocUtils, DocKeyFilterBindsTheKeyAndFallsBackToNoSeries) {
    const SqlCondition c = DocKeyFilter(15, QStringLiteral("FT"), 2024, QStringLiteral("a"));
    EXPECT_EQ(c.sql, QStringLiteral("(NUMERO=:DK_NUMERO)AND(TIPO_DOC=:DK_TIPO_DOC)AND(ANO=:DK_ANO)AND(SERIE=:DK_SERIE)"));
    EXPECT_EQ(c.params.value("DK_NUMERO").toInt(), 15);
    EXPECT_EQ(c.params.value("DK_TIPO_DOC").toString(), QStringLiteral("FT"));
    EXPECT_EQ(c.params.value("DK_ANO").toInt(), 2024);
    EXPECT_EQ(c.params.value("DK_SERIE").toString(), QStringLiteral("-"));
    EXPECT_EQ(DocKeyFilter(1, "FT", 2024, "A").params.value("DK_SERIE").toString(), QStringLiteral("A"));
}

TEST(DocUtils, DocListKeepsOneItemPerKeyInTextOrder) {
    TDocItem item(15, 2024, QStringLiteral("FT"), QStringLiteral("A"));
    EXPECT_EQ(item.ToString(), QStringLiteral("2024;15;FT;A;"));
    item.Versao = QStringLiteral("B");
    EXPECT_EQ(item.ToString(), QStringLiteral("2024;15;FT;A;;B"));

    TDocList list;
    EXPECT_EQ(list.Add(9, 2024, "FT", "A"), 0);
    const int ten = list.Add(10, 2024, "FT", "A", "x", 7);
    EXPECT_EQ(ten, 0); // "2024;10;" sorts before "2024;9;"
    EXPECT_EQ(list.Add(10, 2024, "FT", "A"), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0).UserS, QStringLiteral("x")); // the first one added is kept
    EXPECT_EQ(list.Item(1).Numero, 9);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(DocUtils, MarginArithmetic) {
    struct Case {
        int tipo;
        double custo, margem, preco;
    };
    // CalcPrecoVenda(tipo, custo, margem) = preco
    const Case venda[] = {
        {cfgTMForte, 80, 100, 0}, {cfgTMForte, 80, 20, 100}, {cfgTMFraca, 80, 25, 100},
        {cfgTMCoeficiente, 80, 1.25, 100}, {cfgTMForte, 80, 120, 0},
    };
    for (const Case& c : venda) EXPECT_DOUBLE_EQ(CalcPrecoVenda(c.tipo, c.custo, c.margem), c.preco) << c.tipo;
    // CalcMargemLucro(tipo, custo, preco) = margem
    const Case margem[] = {
        {cfgTMFraca, 0, 100, 50}, {cfgTMCoeficiente, 0, 1, 50}, {cfgTMFraca, 80, 25, 100},
        {cfgTMForte, 80, 20, 100}, {cfgTMCoeficiente, 80, 1.25, 100}, {cfgTMForte, 0, 0, 0},
        {cfgTMForte, 5, -400, 0},
    };
    for (const Case& c : margem) EXPECT_DOUBLE_EQ(CalcMargemLucro(c.tipo, c.custo, c.preco), c.margem) << c.tipo;
    EXPECT_DOUBLE_EQ(CalcRacio(5, 0), 1);
    EXPECT_DOUBLE_EQ(CalcRacio(0, 0), 0);
    EXPECT_DOUBLE_EQ(CalcPercentagem(1, 4), 25);
}

TEST(DocUtils, DueDates) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    const auto dt = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
    };
    struct Case {
        int condicao, dias;
        QDateTime from, due;
    };
    const Case cases[] = {
        {cpAposNDias, 30, dt(2024, 1, 31), dt(2024, 3, 1)},
        {cpFimMes, 0, dt(2024, 2, 10), dt(2024, 2, 29, 23, 59, 59, 999)},
        {cpFimMes, 0, dt(2023, 2, 10), dt(2023, 2, 28, 23, 59, 59, 999)},
        {cpProximoDiaX, 15, dt(2024, 1, 10), dt(2024, 1, 15)},
        {cpProximoDiaX, 10, dt(2024, 1, 10), dt(2024, 2, 10, 23, 59, 59, 999)},
        {cpProximoDiaX, 5, dt(2024, 1, 10), dt(2024, 2, 5, 23, 59, 59, 999)},
        {cpProximoDiaX, 31, dt(2024, 2, 10), dt(2024, 3, 2)},
        {cpProximoMesDiaX, 30, dt(2024, 1, 31), dt(2024, 3, 1, 23, 59, 59, 999)},
        {cpProximoMesDiaX, 0, dt(2024, 1, 31), dt(2024, 1, 31, 23, 59, 59, 999)},
        {9, 30, dt(2024, 1, 31), dt(2024, 1, 31)},
    };
    for (const Case& c : cases) {
        CondicaoPagamento cp;
        cp.Condicao = c.condicao;
        cp.Dias = c.dias;
        EXPECT_EQ(DataVencimento(cp, c.from), c.due) << c.condicao << " " << c.dias;
    }

    CondicaoPagamento p;
    p.Condicao = cpPrestacoes;
    p.PrestacoesVencimento = 30;
    p.PrestacoesNumero = 3;
    p.PrestacoesDias = 30;
    QStringList datas;
    EXPECT_EQ(DataVencimento(p, dt(2024, 1, 1), &datas), dt(2024, 1, 31));
    const QLocale l;
    EXPECT_EQ(datas, (QStringList{l.toString(QDate(2024, 1, 31), QLocale::ShortFormat),
                                  l.toString(QDate(2024, 3, 1), QLocale::ShortFormat),
                                  l.toString(QDate(2024, 3, 31), QLocale::ShortFormat)}));
    p.PrestacoesNumero = 0;
    datas.clear();
    EXPECT_EQ(DataVencimento(p, dt(2024, 1, 1), &datas), dt(2024, 1, 31));
    EXPECT_TRUE(datas.isEmpty());
}
