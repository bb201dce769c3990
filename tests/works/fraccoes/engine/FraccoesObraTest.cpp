// What every unit of a works holds, seen together: each works-wide list holds the rows of
// that works' units only, with the unit's designation; the payments' highlight switched
// under the right to change; the unit states and their grid styles.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "works/fraccoes/engine/FraccoesObra.h"
#include "works/fraccoes/engine/GestaoFraccoes.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Works 1 with units 10 ("1.º Esq.", state 1) and 20, works 2 with unit 30; a note,
// attachment, request and payment on units 10 and 30, and a works' own note and
// attachment (no unit) on works 1.
const char* const kObras =
    "INSERT INTO TAB_ESTADOS_FRACCOES (ID, DESIGNACAO, COR_FUNDO, COR_TEXTO) VALUES (1, 'Reservada', 65535, "
    "16711680);\n"
    "INSERT INTO TAB_TIPOLOGIAS (ID, DESIGNACAO) VALUES (3, 'T3');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (2, 'Moradias');\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, DESIGNACAO, ESTADO_ID) "
    "VALUES (10, 1, 'A', 'A', '1.º Esq.', 1);\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, DESIGNACAO) VALUES (20, 1, 'A', 'B', '2.º Dto.');\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, DESIGNACAO) VALUES (30, 2, 'U', 'U', 'Moradia');\n"
    "INSERT INTO OBRAS_NOTAS (ID, OBRA_ID, FRACCAO_ID, DESCRICAO) VALUES (1, 1, 10, 'Visita');\n"
    "INSERT INTO OBRAS_NOTAS (ID, OBRA_ID, FRACCAO_ID, DESCRICAO) VALUES (2, 2, 30, 'Outra obra');\n"
    "INSERT INTO OBRAS_NOTAS (ID, OBRA_ID, DESCRICAO) VALUES (3, 1, 'Da obra');\n"
    "INSERT INTO OBRAS_ANEXOS (ID, PARENT_ID, FRACCAO_ID, DESCRICAO) VALUES (1, 1, 10, 'Planta');\n"
    "INSERT INTO OBRAS_ANEXOS (ID, PARENT_ID, FRACCAO_ID, DESCRICAO) VALUES (2, 2, 30, 'Outra obra');\n"
    "INSERT INTO OBRAS_ANEXOS (ID, PARENT_ID, DESCRICAO) VALUES (3, 1, 'Da obra');\n"
    "INSERT INTO OBRAS_FRACCOES_PEDIDOS (OBRA_ID, FRACCAO_ID, DESIGNACAO, ESTADO_ID) VALUES (1, 10, 'Soalho', 1);\n"
    "INSERT INTO OBRAS_FRACCOES_PEDIDOS (OBRA_ID, FRACCAO_ID, DESIGNACAO) VALUES (2, 30, 'Outra obra');\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (OBRA_ID, FRACCAO_ID, DATA, DESIGNACAO, VALOR, RECEBIDO) "
    "VALUES (1, 10, '2024-03-01', 'Sinal', 1000, 0);\n"
    "INSERT INTO OBRAS_FRACCOES_PAGAMTS (OBRA_ID, FRACCAO_ID, DATA, DESIGNACAO, VALOR, RECEBIDO) "
    "VALUES (2, 30, '2024-03-01', 'Outra obra', 5, 0);\n";

// The lists are read for works 1 before each test body runs. A test that wants another works, or
// states written after SetUp, has to call Ler itself.
struct FraccoesObraTest : kvtest::CompanyFixture {
    static constexpr int kUser = 50;
    void SetUp() override {
        // A failed ASSERT inside openCompany returns from openCompany alone. The macro ends SetUp
        // as well, so nothing below runs on a database that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kObras)));
        logIn(kUser, QStringLiteral("RUI"), false);
        // The works-wide lists answer to the same menu entry as the units' engine. The highlight
        // test takes the right to change away by granting this entry again.
        grant(kUser, TGestaoFraccoes::kMenu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        o = std::make_unique<TFraccoesObra>(*dm);
        o->Ler(1);
        // Tests compare the whole of texts, so a message left over from SetUp would break them.
        texts.clear();
    }
    // Reads the database directly, so a test sees what was stored and not what a data set holds in
    // memory.
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql); }
    std::unique_ptr<TFraccoesObra> o;
};

} // namespace

TEST_F(FraccoesObraTest, EachListHoldsTheRowsOfThatWorksUnitsOnly) {
    const struct {
        const char* lista;
        // A reference taken once and used again after Ler(2) and Ler(QVariant()). It holds because
        // Ler refills the same data sets; replacing them would leave these references dangling.
        FibDataSet& ds;
        const char* campo;
        const char* texto;
    } casos[] = {{"notas", o->Notas(), "DESCRICAO", "Visita"},
                 {"anexos", o->Anexos(), "DESCRICAO", "Planta"},
                 {"pedidos", o->Pedidos(), "DESIGNACAO", "Soalho"},
                 {"pagamentos", o->Pagamentos(), "DESIGNACAO", "Sinal"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        // The count is what proves the filter. Of the three notes, number 2 is of works 2 and
        // number 3 has no unit, which leaves "Visita".
        ASSERT_EQ(c.ds.recordCount(), 1);
        EXPECT_EQ(c.ds.value(QLatin1String(c.campo)).toString(), QString::fromUtf8(c.texto));
        EXPECT_EQ(c.ds.value(QStringLiteral("NOME_FRACCAO")).toString(), QString::fromUtf8("1.º Esq."));
    }
    EXPECT_EQ(o->Pedidos().value(QStringLiteral("NOME_ESTADO")).toString(), QStringLiteral("Reservada"));

    // The other works: its own unit's rows.
    o->Ler(2);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        ASSERT_EQ(c.ds.recordCount(), 1);
        EXPECT_EQ(c.ds.value(QStringLiteral("NOME_FRACCAO")).toString(), QStringLiteral("Moradia"));
    }
    // No works: nothing.
    o->Ler(QVariant());
    // A null works empties the lists; the rows of works 2 do not stay behind.
    for (const auto& c : casos) EXPECT_EQ(c.ds.recordCount(), 0) << c.lista;
}

TEST_F(FraccoesObraTest, TheStatesTheirStylesAndTheTypologies) {
    // Fatal on purpose, because front() on an empty list is undefined.
    ASSERT_EQ(o->Estados().size(), 1);
    EXPECT_EQ(o->Estados().front().designacao, QStringLiteral("Reservada"));
    EXPECT_EQ(o->Estados().front().corFundo.toInt(), 65535);
    EXPECT_EQ(o->Estados().front().corTexto.toInt(), 16711680);
    EXPECT_EQ(o->Tipologias().value(3), QStringLiteral("T3"));
    // The grids' look-up lists show them by name.
    const LookupList estados = LookupRegistry::instance().get(QString::fromLatin1(TFraccoesObra::kListaEstados));
    EXPECT_EQ(estados.textOf(1), QStringLiteral("Reservada"));
    EXPECT_EQ(
        LookupRegistry::instance().get(QString::fromLatin1(TFraccoesObra::kListaTipologias)).textOf(3),
        QStringLiteral("T3"));
    // A style's name is "EstadoFraccao" followed by the state's ID. An ID that is not among the
    // states (99) and a null both give an empty name, meaning no style.
    const struct {
        QVariant estado;
        const char* estilo;
    } casos[] = {{1, "EstadoFraccao1"}, {99, ""}, {QVariant(), ""}};
    for (const auto& c : casos)
        EXPECT_EQ(o->EstiloEstado(c.estado), QLatin1String(c.estilo)) << c.estado.toString().toStdString();
    // A state added later is known once the lists are read again.
    exec(QStringLiteral("INSERT INTO TAB_ESTADOS_FRACCOES (ID, DESIGNACAO) VALUES (2, 'Vendida');"));
    // Still empty although the row exists: the style is looked up among the states of the last
    // Ler, not in the database.
    EXPECT_EQ(o->EstiloEstado(2), QString());
    o->Ler(1);
    EXPECT_EQ(o->EstiloEstado(2), QStringLiteral("EstadoFraccao2"));
    // The registry is asked again, since the list in estados was fetched before state 2 existed.
    EXPECT_EQ(LookupRegistry::instance().get(QString::fromLatin1(TFraccoesObra::kListaEstados)).textOf(2),
              QStringLiteral("Vendida"));
}

TEST_F(FraccoesObraTest, APaymentsHighlightSwitchesOnlyWithTheRightToChange) {
    const QString realcado = QStringLiteral("SELECT REALCADO FROM OBRAS_FRACCOES_PAGAMTS WHERE DESIGNACAO = 'Sinal'");
    // A second engine on the same company, with its own payments data set. What o changes reaches
    // it when its lines are read again.
    TGestaoFraccoes g(*dm);
    ASSERT_TRUE(g.Abrir());
    // LerLinhasDaUnidade reads the lines of the current unit, so unit 10 has to be current for
    // "Sinal" to be there.
    ASSERT_TRUE(g.Unidades().locate(QStringLiteral("ID"), 10));
    ASSERT_EQ(g.Pagamentos().recordCount(), 1);

    // Acts on the current row of o's payments. Works 1 has a single one, so no locate is needed.
    EXPECT_TRUE(o->AlternarRealce());
    EXPECT_EQ(valor(realcado).toInt(), 1);
    EXPECT_EQ(o->Pagamentos().value(QStringLiteral("REALCADO")).toInt(), 1);
    // The unit's own lines show it once read again.
    g.LerLinhasDaUnidade();
    EXPECT_EQ(g.Pagamentos().value(QStringLiteral("REALCADO")).toInt(), 1);
    EXPECT_TRUE(o->AlternarRealce());
    // Back at 0, the value the refused call further down must leave in place.
    EXPECT_EQ(valor(realcado).toInt(), 0);

    grant(kUser, TGestaoFraccoes::kMenu, QStringLiteral("ACEDE = 1"));
    texts.clear();
    EXPECT_FALSE(o->AlternarRealce());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    EXPECT_EQ(valor(realcado).toInt(), 0);
    // The refusal must not leave the row in edit, or a change could still be posted later.
    EXPECT_FALSE(o->Pagamentos().isEditing());
    g.Fechar();
}
