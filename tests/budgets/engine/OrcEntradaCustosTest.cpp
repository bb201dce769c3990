// The cost details and indirect costs of a budget as the editor enters them: a detail typed
// by hand, indexed or not, a composite detail deleted with its components, indirect costs
// that reach the lines only through the recalculation with indirect costs, and the
// analysis of every line's details against the database's own sums of the stored rows.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "budgets/engine/OrcAnaliseCustos.h"
#include "budgets/engine/OrcEntradaCustos.h"
#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv;

// Named: the unity build puts the other budget tests' file-local names beside these.
namespace orc_custos_teste {

// Enters cost details and indirect costs on a new budget and checks how the amounts move up to the
// line, to the document totals and to the cost analysis. The fixture builds a chain in which each
// object uses the one before it: tables, budget, line entry, budget line entry, cost entry. Its
// helpers post a line, show that line's details and add details to it, so each detail lands on the
// line shown last. The script sets up a composite, PAR, whose components cost 2 × 5 and 1 × 12,
// which makes 22 per unit.
const char* const kEmpresa =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('CIM', 'Cimento', 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('MO', 'Pedreiro', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('PAR', 'Parede');\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) VALUES ('PAR', 'CIM', 'Cimento', 2, 1, -3, 5, 1, 1);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) VALUES ('PAR', 'MO', 'Pedreiro', 1, 1, -3, 12, 1, 2);\n";

// The members are declared in the order they are built, since entrada works on doc and guardas,
// linhas on entrada, and custos on linhas.
struct OrcEntradaCustosTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;
    std::unique_ptr<TOrcEntradaLinhas> linhas;
    std::unique_ptr<TOrcEntradaCustos> custos;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresa)));
        RegistarOrcamentos();
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        entrada = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        linhas = std::make_unique<TOrcEntradaLinhas>(*doc, *entrada);
        custos = std::make_unique<TOrcEntradaCustos>(*doc, *linhas);
    }
    void TearDown() override {
        // Taken down in reverse order of construction, so that no controller outlives the one it
        // refers to.
        custos.reset();
        linhas.reset();
        entrada.reset();
        // The new document is still being edited, so the edit is cancelled while the budget bound
        // to the tables still exists.
        if (t->Master->isEditing()) t->Master->cancel();
        doc.reset();
        delete t;
    }
    MemTable* l() const { return t->MemLinhas; }
    MemTable* d() const { return t->MemCustosLinhas; }
    // A posted line of that quantity (and a forced price when given); its Linha.
    int linha(double qtd, double preco = 0) {
        l()->append();
        l()->setValue("Qtd", qtd);
        l()->setValue("Iva", 1);
        // A price of zero means not given: the line then keeps its unforced price.
        if (preco != 0) {
            l()->setValue("ForcarPV", true);
            l()->setValue("Preco", preco);
        }
        l()->post();
        // The details follow a line only when asked to, so without this call the next detail would
        // be added under the line shown before.
        custos->MostrarDetalhesDaLinha();
        return l()->value("Linha").toInt();
    }
    // A detail typed by hand on the current line.
    void detalhe(QVariant tipo, double qtd, double preco, bool indexar = true) {
        // Ref_linha is not set, because a new detail takes it from the line being shown; the
        // caller has to have that line current.
        d()->append();
        d()->setValue("TIPO_CODIGO", tipo);
        d()->setValue("Qtd", qtd);
        d()->setValue("Preco", preco);
        d()->setValue("Indexar_Qtd", indexar);
        d()->setValue("Iva", 1);
        d()->post();
    }
};

// Follows one price of 3.50 on a line of quantity 10, first counted per unit of the line and then
// for the line as a whole.
TEST_F(OrcEntradaCustosTest, AHandTypedDetailIndexedOrNotRollsItsLineUp) {
    linha(10);
    d()->append();
    // These are the values a new detail starts with, read before anything is typed: quantity 1,
    // indexed, and the quantity and number of its line.
    EXPECT_DOUBLE_EQ(d()->value("Qtd").toDouble(), 1);
    EXPECT_DOUBLE_EQ(d()->value("QtdInicial").toDouble(), 1);
    EXPECT_TRUE(d()->value("Indexar_Qtd").toBool());
    EXPECT_DOUBLE_EQ(d()->value("Qtd_Linha").toDouble(), 10);
    EXPECT_EQ(d()->value("Ref_linha"), l()->value("Linha"));
    d()->setValue("Preco", 3.5);
    d()->post();
    EXPECT_NEAR(d()->value("Total").toDouble(), 3.5, 1e-9);
    EXPECT_NEAR(l()->value("Custo_Directo").toDouble(), 3.5, 1e-9);
    // The row's amount is per unit and this column is for the whole line: 3.5 × 10 = 35.
    EXPECT_NEAR(l()->value("CT_OUTROS").toDouble(), 35, 1e-9) << "a row without a kind is \"Outros\"";

    // Not indexed: 3.50 for the whole line, a tenth of it per unit.
    d()->edit();
    d()->setValue("Indexar_Qtd", false);
    // The share per unit is 3.5 / 10 = 0.35, and it has to be there before the post.
    EXPECT_NEAR(d()->value("Total").toDouble(), 0.35, 1e-9) << "computed as the box is ticked";
    d()->post();
    EXPECT_NEAR(l()->value("Custo_Directo").toDouble(), 0.35, 1e-9);
    // The document total multiplies back by the line's quantity: 0.35 × 10 = 3.5.
    EXPECT_NEAR(t->Master->value("T_CUSTO_DIRECTO").toDouble(), 3.5, 1e-9);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(OrcEntradaCustosTest, TheDetailsShownAreTheFocusedLinesAndDeletingGoesWithComponents) {
    const int primeira = linha(10);
    // Gives the first line a detail of its own, which must neither show under the second line nor
    // be deleted with that line's details.
    detalhe(0, 1, 4);
    const int segunda = linha(2);
    d()->append();
    d()->setValue("Codigo", QStringLiteral("PAR"));
    // Resolving the code turns the new row into the composite and adds its components as further
    // rows of the same table.
    ASSERT_TRUE(linhas->ResolverArtigoLinha(d(), QStringLiteral("PAR")));
    EXPECT_EQ(d()->recordCount(), 3) << "the composite and its two components, not the first line's";
    // 2 × 5 + 1 × 12 = 22 per unit; the line's quantity of 2 does not enter into it.
    EXPECT_NEAR(l()->value("Custo_Directo").toDouble(), 22, 1e-9);

    // The composite goes with its components; the last detail leaves no direct cost.
    ASSERT_TRUE(d()->locate(QStringLiteral("TEM_LINHAS"), true));
    // Only the composite row is deleted here, so a count of zero shows that both components went
    // with it.
    d()->deleteRecord();
    EXPECT_EQ(d()->recordCount(), 0);
    EXPECT_DOUBLE_EQ(l()->value("Custo_Directo").toDouble(), 0);
    ASSERT_TRUE(l()->locate(QStringLiteral("Linha"), primeira));
    // Moving the line cursor alone is not enough; this call brings back the first line's single
    // detail.
    custos->MostrarDetalhesDaLinha();
    EXPECT_EQ(d()->recordCount(), 1);
    EXPECT_EQ(custos->LinhaMostrada(), primeira);
    Q_UNUSED(segunda);
}

// The lines sell for 10 × 600 = 6000 and 4 × 1000 = 4000, together 10000. An indirect cost of 1000
// is a tenth of that, so they take 600 and 400, which is 60 and 100 per unit.
TEST_F(OrcEntradaCustosTest, IndirectCostsReachTheLinesOnlyThroughTheRecalculation) {
    const int a = linha(10, 600);
    const int b = linha(4, 1000);
    MemTable* ci = t->MemCustosDoc;
    ci->append();
    EXPECT_EQ(ci->value("Ref_linha").toInt(), -1);
    // An indirect cost starts with quantity 0, unlike a line detail, which starts with 1, so the
    // quantity has to be typed for the row to have a total.
    EXPECT_DOUBLE_EQ(ci->value("Qtd").toDouble(), 0);
    ci->setValue("Qtd", 1.0);
    ci->setValue("Preco", 1000.0);
    ci->setValue("Iva", 1);
    ci->post();
    EXPECT_NEAR(ci->value("Total").toDouble(), 1000, 1e-9);
    for (l()->first(); !l()->eof(); l()->next())
        EXPECT_DOUBLE_EQ(l()->value("Custo_Indirecto").toDouble(), 0) << "no line changed yet";
    // Posting the indirect cost left the lines alone; this recalculation is the step that spreads
    // it over them.
    doc->CalcularDocLinhasCI();
    const std::pair<int, double> esperado[] = {{a, 60}, {b, 100}};
    for (const auto& [linha, indirecto] : esperado) {
        ASSERT_TRUE(l()->locate(QStringLiteral("Linha"), linha));
        EXPECT_NEAR(l()->value("Custo_Indirecto").toDouble(), indirecto, 1e-9) << linha;
    }
}

// Kinds 0 to 4 have a caption. A number outside that range is shown as itself, and a null kind
// gives an empty text.
TEST_F(OrcEntradaCustosTest, TheLineKindsCaptions) {
    const std::pair<QVariant, const char*> casos[] = {
        {0, "Materiais"}, {1, "Mão de Obra"}, {2, "Equipamentos"}, {3, "Sub-Empreitadas"},
        {4, "Outros"},    {7, "7"},           {-1, "-1"},          {QVariant(), ""}};
    for (const auto& [tipo, texto] : casos)
        EXPECT_EQ(TextoTipoCusto(tipo), QString::fromUtf8(texto)) << texto;
}

// Both lines have quantity 1. Kind 0 sums to 1 × 100 + 2 × 25 = 150, kind 1 to 10 × 12 = 120, and
// everything to 270.
TEST_F(OrcEntradaCustosTest, TheAnalysisSumsEveryLinesDetailsAsTheDatabaseDoes) {
    linha(1);
    detalhe(0, 1, 100);
    linha(1);
    detalhe(0, 2, 25);
    detalhe(1, 10, 12);
    EXPECT_EQ(d()->recordCount(), 2) << "the grid shows the second line's";
    pivot::TPivotEngine motor(CamposAnaliseCustos());
    // The description is taken out of the layout before the rows are read.
    motor.Mover(QStringLiteral("DESCRICAO"), pivot::TArea::Nenhuma, 0);
    // Three rows are read although the table shows only two, so the analysis does not depend on
    // which line is focused.
    EXPECT_EQ(LerAnaliseCustos(motor, *d()), 3);
    const int tipo = motor.Campo(QStringLiteral("TIPO_CODIGO"));
    QHash<QString, double> porTipo;
    // Total columns and deeper levels are skipped, which leaves one column for each kind. The
    // empty row path asks for the sum over all rows.
    for (const pivot::TItem& c : motor.ItensColunas())
        if (!c.total && c.caminho.size() == 1)
            porTipo.insert(motor.Texto(tipo, c.caminho[0]), motor.Valor({}, c.caminho, 1).value_or(-1));
    EXPECT_NEAR(porTipo.value(QStringLiteral("Materiais")), 150, 1e-9);
    EXPECT_NEAR(porTipo.value(QString::fromUtf8("Mão de Obra")), 120, 1e-9);
    // With both paths empty this is the grand total. No real sum here is negative, so the -1 used
    // for a missing cell cannot pass as a result.
    EXPECT_NEAR(motor.Valor({}, {}, 1).value_or(-1), 270, 1e-9);

    // The same sums from the stored rows.
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true));
    db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
    // Rows with REF_LINHA -1 are indirect costs and are left out, as the analysis covers the
    // details of lines only.
    db::Query q(tr, QStringLiteral("SELECT TIPO_CODIGO, SUM(TOTAL) FROM ORCAMENTOS_CUSTOS WHERE NUMERO = :N "
                                   "AND REF_LINHA <> -1 GROUP BY TIPO_CODIGO"));
    q.setParam(QStringLiteral("N"), t->Master->value(QStringLiteral("NUMERO")));
    q.execute();
    int grupos = 0;
    while (q.next()) {
        ++grupos;
        // The stored kind is turned into its caption to find the matching sum. A caption missing
        // from the hash gives 0, which fails against 150 or 120.
        EXPECT_NEAR(porTipo.value(TextoTipoCusto(q.value(0))), q.value(1).toDouble(), 1e-9);
    }
    // Without this count, a query that returned no rows would pass, because the loop would compare
    // nothing.
    EXPECT_EQ(grupos, 2);
}

} // namespace orc_custos_teste
