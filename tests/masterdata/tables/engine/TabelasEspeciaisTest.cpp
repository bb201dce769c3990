/*
 * Runs the rules behind the special tables through plain calls, with no fixture, company or
 * window: stored colours, formulas over A, B and C, web addresses, and the editors a payment
 * condition enables. Most tests walk a local array of cases and print the input with a failure, so
 * a broken row names itself. Formulas take two paths: ErroFormula judges the text alone,
 * AvaliarFormula computes it with the quantities given. The two differ on an empty text and on
 * values out of range, and the tests hold both behaviours.
 */
#include "masterdata/tables/engine/Formulas.h"
#include "masterdata/tables/engine/StoredColors.h"
#include "masterdata/tables/engine/TabelasEspeciaisDados.h"

#include <cmath>
#include <gtest/gtest.h>

// Colours written by earlier programs keep their meaning: red is the low byte.
TEST(StoredColors, RoundTripInTheStoredOrder) {
    struct Case {
        // Packed as red + 256 * green + 65536 * blue: teal is 128 * 256 + 128 * 65536 = 8421376.
        int stored;
        TStoredRgb rgb;
    };
    const Case cases[] = {
        {16777215, {255, 255, 255}}, // white
        {0, {0, 0, 0}},              // black
        {255, {255, 0, 0}},          // pure red
        {65280, {0, 255, 0}},        // lime
        {16711680, {0, 0, 255}},     // blue
        {8421376, {0, 128, 128}},    // teal
        {12632256, {192, 192, 192}}, // silver
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredColorRgb(c.stored), c.rgb) << c.stored;
        EXPECT_EQ(StoredColorValue(c.rgb), c.stored) << c.stored;
    }
    // Bits above the blue byte (system-colour flags of old rows) do not leak into the colour.
    EXPECT_EQ(StoredColorRgb(static_cast<int>(0x80000005u)), (TStoredRgb{5, 0, 0}));
}

TEST(Formulas, ParsedOverTheThreeQuantities) {
    for (const char* good : {"A * B", "A * B * C", "A + B / C^2", "(A+B)*2", "sqrt(A)*B", " A "})
        EXPECT_EQ(TTabelaFormulas::ErroFormula(QString::fromLatin1(good)), QString()) << good;
    // Power is ^ and not **, a product needs its *, and a name other than A, B or C is refused.
    for (const char* bad : {"A * D", "A *", "A + (B", "2 ** A", "x", "A B"}) {
        const QString erro = TTabelaFormulas::ErroFormula(QString::fromLatin1(bad));
        // Only the start of the message is compared; it quotes the formula without its outer
        // blanks, and more text may follow.
        EXPECT_TRUE(erro.startsWith(
            QStringLiteral("A fórmula \"%1\" não é válida").arg(QString::fromLatin1(bad).trimmed())))
            << bad << ": " << erro.toStdString();
    }
    EXPECT_EQ(TTabelaFormulas::ErroFormula(QStringLiteral("  ")), QStringLiteral("Indique a fórmula."));
}

// The evaluation the line dialog runs: what the table accepts is what it computes.
TEST(Formulas, EvaluatedOverTheQuantitiesGiven) {
    // An empty optional is a quantity not given, which differs from zero: a formula that uses it
    // fails, one that doesn't still computes.
    const std::optional<double> nada;
    struct Case {
        const char* formula;
        std::optional<double> a, b, c;
        bool ok;
        double valor;
        // Counted from 1: "A*C" without C fails at 3, where C stands. "A *" gives 5 for a text of
        // three characters, so a caller must not index the text with it unchecked. An empty
        // formula evaluates to 0 here, although ErroFormula refuses a blank one.
        int posicao;
    } cases[] = {{"A*B", 2.5, 4.0, nada, true, 10, 0}, {"", nada, nada, nada, true, 0, 0},
                 {"A*C", 2.0, 3.0, nada, false, 0, 3}, {"(A+B)/2", 1.0, 2.0, 3.0, true, 1.5, 0},
                 {"A *", 1.0, 1.0, 1.0, false, 0, 5},  {"sqrt(C)", nada, nada, 9.0, true, 3, 0}};
    for (const Case& c : cases) {
        const TAvaliacaoFormula r = AvaliarFormula(QString::fromLatin1(c.formula), c.a, c.b, c.c);
        EXPECT_EQ(r.ok, c.ok) << c.formula;
        // Checked for failures too: both failing rows expect 0.
        EXPECT_DOUBLE_EQ(r.valor, c.valor) << c.formula;
        if (!c.ok) {
            EXPECT_EQ(r.posicao, c.posicao) << c.formula;
        }
    }
}

// A sound formula whose value no line could hold (a division by zero, the root of a
// negative number, a product out of bounds) is a failure with its message, never a
// result; the table still takes the formula, which is sound for other quantities.
TEST(Formulas, AValueNoLineCanHoldIsRefused) {
    const QString invalido = QStringLiteral("O valor de \"Medida Total\" não é um número válido.");
    const QString limites = QStringLiteral("O valor de \"Medida Total\" está fora dos limites (de "
                                           "-1 000 000 000 000 000 a 1 000 000 000 000 000).");
    struct Case {
        const char* formula;
        double a, b, c;
        // Empty when the row must succeed. 1e10 * 1e10 = 1e20 passes the limit of 1e15, while -A*0
        // gives a negative zero, which is accepted.
        const QString erro;
    } cases[] = {{"A*B/C", 2, 3, 0, invalido},  {"sqrt(A-B)", 1, 4, 0, invalido},
                 {"-A/C", 1, 0, 0, invalido},   {"A*B", 1e10, 1e10, 0, limites},
                 {"A*B/C", 2, 3, 4, QString()}, {"-A*0", 1, 0, 0, QString()}};
    for (const Case& c : cases) {
        const TAvaliacaoFormula r = AvaliarFormula(QString::fromLatin1(c.formula), c.a, c.b, c.c);
        EXPECT_EQ(r.ok, c.erro.isEmpty()) << c.formula;
        // Set for a value out of bounds as well as for one that is not a number; erro tells the
        // two apart.
        EXPECT_EQ(r.valorInvalido, !c.erro.isEmpty()) << c.formula;
        EXPECT_EQ(r.erro, c.erro) << c.formula;
        // Holds for the refused rows too, so no infinity or NaN reaches a caller through valor.
        EXPECT_TRUE(std::isfinite(r.valor)) << c.formula;
    }
    EXPECT_EQ(TTabelaFormulas::ErroFormula(QStringLiteral("A/(B-C)")), QString());
}

TEST(Marcas, WebOpensOnlyWebAddresses) {
    struct Case {
        const char* typed;
        const char* url; // empty: refused
    };
    const Case cases[] = {
        {"http://www.marca.pt", "http://www.marca.pt"},
        {"https://marca.pt/loja", "https://marca.pt/loja"},
        {"www.marca.pt", "https://www.marca.pt"},
        {"mailto:geral@marca.pt", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://marca.pt", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QUrl url = TTabelaMarcas::EnderecoWeb(QString::fromLatin1(c.typed));
        // A refused address comes back as an invalid QUrl, turned into an empty string here to
        // match the table.
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), QString::fromLatin1(c.url)) << c.typed;
    }
}

TEST(CondicoesPagamento, EditorsFollowTheCondition) {
    using T = TTabelaCondicoesPagamento;
    struct Case {
        int condicao;
        // Decides only for condition 1 in these rows, which therefore appears twice: with it the
        // instalments are enabled, without it they are not.
        bool antes;
        bool dias;
        bool prestacoes;
    };
    const Case cases[] = {
        {0, true, true, false},  {2, true, true, false}, {3, false, true, false},
        {4, false, false, true}, {1, true, false, true}, {1, false, false, false},
    };
    for (const Case& c : cases) {
        const T::Campos campos = T::CamposActivos(c.condicao, c.antes);
        EXPECT_EQ(campos.dias, c.dias) << c.condicao;
        EXPECT_EQ(campos.prestacoes, c.prestacoes) << c.condicao << " " << c.antes;
    }
    // Of the periods 0 to 12, just 7 enables the days between instalments.
    for (int periodicidade = 0; periodicidade <= 12; ++periodicidade)
        EXPECT_EQ(T::DiasPrestacoesActivo(periodicidade), periodicidade == 7) << periodicidade;
}
