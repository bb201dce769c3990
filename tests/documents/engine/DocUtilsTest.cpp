/*
 * Checks the document helpers that work on plain values or in-memory tables, so no database is
 * needed. The first tests cover series and branch names, the document key filter and the sorted
 * document list; the later ones cover margins, due dates, VAT and the recalculation of an
 * article's sale prices. That last step combines the others: it takes a cost, applies a margin,
 * converts VAT and rounds, with settings passed in or taken from the current data module.
 */
#include "documents/engine/DocUtils.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(DocUtils, SeriesAndBranchValidity) {
    for (const char* ok : {"A", "-", "A1", "ABC", "9"})
        EXPECT_TRUE(IsSerieValida(QString::fromLatin1(ok))) << ok;
    // Empty, too long, lower case, inner space and accented letter, one fault each. The accented
    // one is read as UTF-8 so that it arrives as a single character.
    for (const char* bad : {"", "ABCD", "a", "A B", "Á"})
        EXPECT_FALSE(IsSerieValida(QString::fromUtf8(bad))) << bad;
    // Unlike a series, a branch may be empty.
    EXPECT_TRUE(IsFilialValida(QString()));
    EXPECT_TRUE(IsFilialValida(QStringLiteral("NORTE1")));
    EXPECT_FALSE(IsFilialValida(QStringLiteral("NORTE 1")));
}

TEST(DocUtils, DocKeyFilterBindsTheKeyAndFallsBackToNoSeries) {
    // Lower case "a" is not a valid series, so the filter binds "-" in its place, while a valid
    // "A" is bound as given.
    const SqlCondition c = DocKeyFilter(15, QStringLiteral("FT"), 2024, QStringLiteral("a"));
    EXPECT_EQ(
        c.sql,
        QStringLiteral("(NUMERO=:DK_NUMERO)AND(TIPO_DOC=:DK_TIPO_DOC)AND(ANO=:DK_ANO)AND(SERIE=:DK_SERIE)"));
    EXPECT_EQ(c.params.value("DK_NUMERO").toInt(), 15);
    EXPECT_EQ(c.params.value("DK_TIPO_DOC").toString(), QStringLiteral("FT"));
    EXPECT_EQ(c.params.value("DK_ANO").toInt(), 2024);
    EXPECT_EQ(c.params.value("DK_SERIE").toString(), QStringLiteral("-"));
    EXPECT_EQ(DocKeyFilter(1, "FT", 2024, "A").params.value("DK_SERIE").toString(), QStringLiteral("A"));
}

TEST(DocUtils, DocListKeepsOneItemPerKeyInTextOrder) {
    TDocItem item(15, 2024, QStringLiteral("FT"), QStringLiteral("A"));
    EXPECT_EQ(item.ToString(), QStringLiteral("2024;15;FT;A;"));
    // The version is appended only when set, after the still empty fifth field, hence the two
    // semicolons before B.
    item.Versao = QStringLiteral("B");
    EXPECT_EQ(item.ToString(), QStringLiteral("2024;15;FT;A;;B"));

    TDocList list;
    // Add returns the position of the item in the sorted list, not the count.
    EXPECT_EQ(list.Add(9, 2024, "FT", "A"), 0);
    const int ten = list.Add(10, 2024, "FT", "A", "x", 7);
    EXPECT_EQ(ten, 0); // "2024;10;" sorts before "2024;9;"
    // The key is already there, so Add returns the position of the existing item and the list does
    // not grow.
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
        {cfgTMForte, 80, 100, 0},          {cfgTMForte, 80, 20, 100}, {cfgTMFraca, 80, 25, 100},
        {cfgTMCoeficiente, 80, 1.25, 100}, {cfgTMForte, 80, 120, 0},
    };
    for (const Case& c : venda)
        EXPECT_DOUBLE_EQ(CalcPrecoVenda(c.tipo, c.custo, c.margem), c.preco) << c.tipo;
    // CalcMargemLucro(tipo, custo, preco) = margem
    const Case margem[] = {
        {cfgTMFraca, 0, 100, 50},  {cfgTMCoeficiente, 0, 1, 50},      {cfgTMFraca, 80, 25, 100},
        {cfgTMForte, 80, 20, 100}, {cfgTMCoeficiente, 80, 1.25, 100}, {cfgTMForte, 0, 0, 0},
        {cfgTMForte, 5, -400, 0},
    };
    for (const Case& c : margem)
        EXPECT_DOUBLE_EQ(CalcMargemLucro(c.tipo, c.custo, c.preco), c.margem) << c.tipo;
    // A zero divisor gives a defined result: 1 when there is something to divide, 0 when there is
    // not.
    EXPECT_DOUBLE_EQ(CalcRacio(5, 0), 1);
    EXPECT_DOUBLE_EQ(CalcRacio(0, 0), 0);
    EXPECT_DOUBLE_EQ(CalcPercentagem(1, 4), 25);
}

TEST(DocUtils, DueDates) {
    // The instalment dates come back as text in the default locale, so it is fixed here for a
    // known short format. The setting is process-wide and outlasts this test.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    const auto dt = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
    };
    struct Case {
        int condicao, dias;
        QDateTime from, due;
    };
    // Day overflow runs into the next month: day 31 from 10 February 2024 becomes 2 March, and day
    // 30 of the month after January becomes 1 March. For cpProximoDiaX the current day counts as
    // passed, so day 10 on the 10th moves to February. Day 0 of the next month is the last day of
    // this one. Some results keep midnight and others end at 23:59:59.999, so the time matters in
    // the comparison.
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

    // The first instalment falls 30 days after 1 January and the others follow at 30-day steps: 31
    // January, 1 March, 31 March. The first is also the return value.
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
    // With no instalments the first due date is still returned, but nothing is listed.
    p.PrestacoesNumero = 0;
    datas.clear();
    EXPECT_EQ(DataVencimento(p, dt(2024, 1, 1), &datas), dt(2024, 1, 31));
    EXPECT_TRUE(datas.isEmpty());
}

#include "core/session/engine/MainModule.h"
#include "platform/data/MemTable.h"

namespace {
// Builds an open, empty table owned by the caller. ID and the IVA_ columns are integers because
// they hold keys; the remaining columns are floats, INCLUIDO among them.
std::unique_ptr<kv::MemTable> table(const QStringList& fields) {
    auto t = std::make_unique<kv::MemTable>();
    for (const QString& f : fields)
        t->addField(f, f == QLatin1String("ID") || f.startsWith(QLatin1String("IVA_"))
                           ? kv::FieldType::Integer
                           : kv::FieldType::Float);
    t->open();
    return t;
}
} // namespace

TEST(DocUtils, VatConversionsAndArticleMargins) {
    auto ivas = table({"ID", "TAXA", "INCLUIDO"});
    for (const auto& row : {QVariantList{1, 23.0, 1}, QVariantList{2, 23.0, 0}, QVariantList{3, 6.0, 0}}) {
        ivas->append();
        ivas->setValue("ID", row[0]);
        ivas->setValue("TAXA", row[1]);
        ivas->setValue("INCLUIDO", row[2]);
        ivas->post();
    }
    // Rate 1 is marked as included, so the 23 % is taken out: 123 / 1.23 = 100.
    EXPECT_DOUBLE_EQ(PrecoSemIva(1, ivas.get(), 123), 100);
    EXPECT_DOUBLE_EQ(PrecoSemIva(2, ivas.get(), 123), 123); // not included: unchanged
    EXPECT_DOUBLE_EQ(PrecoComIva(3, ivas.get(), 100), 106);
    // The price already contains the VAT of rate 1, so none is added. PrecoComIvaIncluido is the
    // one that adds it for such a rate.
    EXPECT_DOUBLE_EQ(PrecoComIva(1, ivas.get(), 100), 100);
    EXPECT_DOUBLE_EQ(PrecoComIvaIncluido(1, ivas.get(), 100), 123);
    EXPECT_DOUBLE_EQ(PrecoComIva(99, ivas.get(), 100), 100); // unknown rate
    EXPECT_DOUBLE_EQ(PrecoSemIva(1, nullptr, 100), 0);

    // Sale VAT included (1), purchase VAT not (2): the cost is compared without VAT
    // and the prices get the sale VAT back.
    auto artigo = table({"IVA_VENDA_ID", "IVA_COMPRA_ID", "MARGEM_LUCRO1", "MARGEM_LUCRO2", "MARGEM_LUCRO3",
                         "MARGEM_LUCRO4", "MARGEM_LUCRO5", "PRECO_VENDA1", "PRECO_VENDA2", "PRECO_VENDA3",
                         "PRECO_VENDA4", "PRECO_VENDA5"});
    artigo->append();
    artigo->setValue("IVA_VENDA_ID", 1);
    artigo->setValue("IVA_COMPRA_ID", 2);
    artigo->setValue("MARGEM_LUCRO1", 25);
    // A negative margin is a discount on the first sale price, not a margin on the cost.
    artigo->setValue("MARGEM_LUCRO2", -10);
    artigo->setValue("PRECO_VENDA3", 7.0);
    artigo->post();
    auto precos = table({"PRECO_CUSTO"});
    precos->append();
    precos->setValue("PRECO_CUSTO", 100);
    precos->post();

    MargensConfig cfg;
    cfg.lucroTipo = cfgTMFraca;
    cfg.decimaisPreco = 2;
    // Without the cost table there is nothing to calculate from, and the call reports false.
    EXPECT_FALSE(RecalcMargensArtigo(artigo.get(), nullptr, ivas.get(), cfg));
    ASSERT_TRUE(RecalcMargensArtigo(artigo.get(), precos.get(), ivas.get(), cfg));
    EXPECT_DOUBLE_EQ(artigo->value("PRECO_VENDA1").toDouble(), 153.75); // 125 with 23 % VAT
    // Taken from the price with VAT: 153.75 * 0.9 = 138.375.
    EXPECT_DOUBLE_EQ(artigo->value("PRECO_VENDA2").toDouble(),
                     138.38);                                        // 10 % below the first, rounded half up
    EXPECT_DOUBLE_EQ(artigo->value("PRECO_VENDA3").toDouble(), 7.0); // no margin: unchanged
    artigo->post();

    // The same rates, or the company ignoring VAT: the cost is taken as it is.
    cfg.lucroIgnoraIva = true;
    cfg.lucroTipo = cfgTMForte;
    ASSERT_TRUE(RecalcMargensArtigo(artigo.get(), precos.get(), ivas.get(), cfg));
    // cfgTMForte with margin 25, and no VAT added back.
    EXPECT_DOUBLE_EQ(artigo->value("PRECO_VENDA1").toDouble(), 133.33); // 100 / 0.75
    artigo->post();

    // Without settings of its own it takes the open company's; without a data module
    // there are none to take.
    ASSERT_EQ(CurrentDataModule(), nullptr);
    EXPECT_FALSE(RecalcMargensArtigo(artigo.get(), precos.get(), ivas.get()));
    {
        // Nothing hands dm to the call below, so creating it is enough for its settings to be
        // found.
        TMyDM dm;
        dm.cfgLUCRO_IGNORA_IVA = true;
        dm.cfgLUCRO_TIPO = cfgTMFraca;
        // Rounding follows this setting, so 125 * 0.9 = 112.5 becomes 113.
        dm.cfgA_DECIMAIS_PRECO = 0;
        ASSERT_TRUE(RecalcMargensArtigo(artigo.get(), precos.get(), ivas.get()));
        EXPECT_DOUBLE_EQ(artigo->value("PRECO_VENDA1").toDouble(), 125.0); // no VAT conversion
        EXPECT_DOUBLE_EQ(artigo->value("PRECO_VENDA2").toDouble(), 113.0); // 112.5 to no decimals
    }
}
