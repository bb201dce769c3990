// The invoicing line rules through the memory lines of a document with no window: what a
// type allows by hand, what a posted, cancelled or deleted line takes with it, the line
// check, and silence while the engine works.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "invoicing/engine/RegrasLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

// FT takes stock out; FE needs orders, FG delivery notes, FB both; FR recalculates only
// when saved. A1 sells at 10 (cost 20), Z0 at 0 % VAT, LT has lots; FT 5 of 2024 holds
// A1 in its line 3.
const char* kRegras =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (3, 'Isento', 0, 0, 0);\n"
    "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR', IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Obra');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID) "
    "VALUES ('FT', 'Factura', 0, 0, -1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, OBRIGA_ENCOMENDA) VALUES ('FE', 'E', 0, "
    "0, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, OBRIGA_GUIA_REMESSA) "
    "VALUES ('FG', 'G', 0, 0, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, OBRIGA_ENCOMENDA, OBRIGA_GUIA_REMESSA) "
    "VALUES ('FB', 'B', 0, 0, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_ROS) VALUES ('FR', 'R', 0, 0, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('A1', 'Areia', 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A1', 10, 20);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('Z0', 'Isento', 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, TEM_LOTES) VALUES ('LT', 'Com lotes', 1, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, FORMULA_ID) VALUES ('SF', 'Sem formula', 1, 'NAO');\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, ESTADO) VALUES (500, 'FT', 'A', 2024, 5, 1);\n"
    "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, QTD) "
    "VALUES ('FT', 'A', 2024, 5, 3, 'A1', 'A1', 1);\n";

// Holds one invoicing document at a time with its tables, line entry and line rules. The pointers
// are empty until novo runs, so a test calls novo before it touches l(), doc, e or r. The line
// rules react to what is done on MemLinhas itself, which is why the tests mostly append, edit,
// post and delete there instead of calling r.
struct RegrasLinhasTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TDocumento> doc;
    // Kept outside the objects that novo rebuilds: every TEntradaLinhas of a test is given this
    // same instance.
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> e;
    std::unique_ptr<TRegrasLinhas> r;
    // Log of the editors that were asked for, in order. Nothing clears it, not even novo, so a
    // check on it covers the whole test up to that point.
    QStringList pedidos;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kRegras)));
        logIn(50, QStringLiteral("RUI"), false);
    }
    void TearDown() override { fechar(); }
    // Tears down in the reverse order of novo: the rules were built on the document and the line
    // entry, the entry on the document, and the document is bound to the tables. Resetting t to
    // null makes a second call harmless, which matters because both novo and TearDown call this.
    void fechar() {
        r.reset();
        e.reset();
        doc.reset();
        delete t;
        t = nullptr;
    }
    // Replaces the current document with a new one of the given type in series A. It contains a
    // fatal assertion, which only leaves this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void novo(const QString& tipo) {
        fechar();
        t = MakeDocTables(*dm, tdVendasCompras, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        // NovoDocumento can leave a line open. It is dropped here, before the rules object exists,
        // so each test starts with the line table at rest.
        if (t->MemLinhas->isEditing()) t->MemLinhas->cancel();
        e = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        // Takes the place of the text editor: it notes which field was asked for and returns false
        // without supplying a text.
        e->EditarTexto = [this](const QString& campo, const QString&) {
            pedidos << QStringLiteral("texto ") + campo;
            return false;
        };
        e->EditarFormula = [this](const QString&, double&, double&, double&, double&) {
            pedidos << QStringLiteral("formula");
            return false;
        };
        // Created last, so nothing done above while preparing the document goes through this
        // object or its Execucoes count.
        r = std::make_unique<TRegrasLinhas>(*doc, *e);
    }
    MemTable* l() const { return t->MemLinhas; }
    // A posted line of the code.
    int linha(const QString& codigo, double qtd = 1) {
        l()->append();
        l()->setValue("Armazem", 1);
        // The article comes before the quantity, so the caller's qtd is what stands in the field
        // when the line is posted, whatever the article filled in.
        e->ProdutoChanged(codigo, false);
        l()->setValue("Qtd", qtd);
        l()->post();
        // The posted line is still the current record. Callers rely on that when they read
        // l()->value or start editing right after this call.
        return l()->value("Linha").toInt();
    }
    // Serial-number and lot rows of a line (the lot one of the line's lot).
    void detalhes(int n, const QString& lote = {}) {
        // Adds one row to each of the two tables. The code is read from the current line, not
        // looked up by n, so the cursor should be on line n when this is called.
        for (MemTable* m : {doc->TblMemDocNumSeries(), doc->TblMemDocLotes()}) {
            if (!m->active()) m->open();
            m->append();
            m->setValue("LINHA", n);
            m->setValue("CODIGO", l()->value("Codigo"));
            if (m == doc->TblMemDocLotes() && !lote.isEmpty()) m->setValue("LOTE", lote);
            m->post();
        }
    }
    int contar(MemTable* m, int n) {
        // Walks the whole table and leaves its cursor at the end; each comparison adds 1 or 0, so
        // an empty table gives 0.
        int c = 0;
        for (m->first(); !m->eof(); m->next()) c += m->value("LINHA").toInt() == n;
        return c;
    }
};

TEST_F(RegrasLinhasTest, TypesThatNeedOrdersOrDeliveryNotesRefuseLinesTypedByHand) {
    struct Caso {
        const char* tipo;
        QVariant origem;
        bool insere;
    } casos[] = {{"FE", QVariant(), false},        {"FE", int(tdEncomendas), true},
                 {"FG", int(tdEncomendas), false}, {"FG", int(tdGuiasRemessa), true},
                 {"FB", int(tdEncomendas), false}, {"FB", int(tdGuiasRemessa), false},
                 {"FT", QVariant(), true}};
    // FB needs both origins while REF_DOCUMENTO holds only one, so it refuses orders and delivery
    // notes alike. FT needs none and accepts a line with no origin.
    for (const Caso& c : casos) {
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo)));
        // Set after novo, because novo builds a new document and an origin given earlier would go
        // with the old one.
        doc->REF_DOCUMENTO = c.origem;
        texts.clear();
        if (c.insere) {
            EXPECT_NO_THROW(l()->append()) << c.tipo;
            l()->cancel();
        } else {
            EXPECT_THROW(l()->append(), kv::Abort) << c.tipo;
            // The refusal shows exactly one message before it aborts.
            EXPECT_EQ(texts.size(), 1) << c.tipo;
        }
    }
    // Editing follows the origin; deleting is never allowed there.
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FE")));
    doc->REF_DOCUMENTO = int(tdEncomendas);
    // A line brought from an order (written by the engine).
    doc->BeginWorking();
    l()->append();
    l()->setValue("Descricao", QStringLiteral("da encomenda"));
    l()->post();
    doc->EndWorking();
    EXPECT_NO_THROW(l()->edit());
    // Leaves the edit, so the delete below is tried on a line at rest and can be refused only by
    // the rule.
    l()->cancel();
    texts.clear();
    EXPECT_THROW(l()->deleteRecord(), kv::Abort);
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8(
                  "Este documento obriga a ligação a Encomendas. Não pode editar as linhas manualmente.")});
    doc->REF_DOCUMENTO = QVariant();
    EXPECT_THROW(l()->edit(), kv::Abort);
    // Neither the refused delete nor the refused edit removed the line.
    EXPECT_EQ(l()->recordCount(), 1);
}

TEST_F(RegrasLinhasTest, APostedLineKeepsOnlyWhatResolvedAndLinksToItsOrigin) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    // XPTO is not in ARTIGOS, so the post empties the code and asks for no text.
    linha(QStringLiteral("XPTO"));
    EXPECT_TRUE(l()->value("Codigo").toString().isEmpty());
    EXPECT_TRUE(pedidos.isEmpty());

    // A customer line at 0 % without a reason asks for one.
    linha(QStringLiteral("Z0"));
    // Z0 uses VAT 3, at rate 0. The log holds this one entry because the XPTO line added none.
    EXPECT_EQ(pedidos, QStringList{"texto iva_obs"});

    doc->REF_DOCUMENTO = int(tdVendasCompras);
    doc->REF_NUMERO = 5;
    doc->REF_ANO = 2024;
    doc->REF_TIPO_DOC = QStringLiteral("FT");
    doc->REF_SERIE = QStringLiteral("A");
    linha(QStringLiteral("A1"));
    EXPECT_EQ(l()->value("REF_DOC_LINHA").toInt(), 3);
    EXPECT_EQ(l()->value("REF_NUMERO").toInt(), 5);
}

TEST_F(RegrasLinhasTest, WhatAChangedLineDropsAndWhatGoesWithACancelOrADelete) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    struct Caso {
        const char* campo;
        QVariant valor;
        int series, lotes;
    } casos[] = {{"Armazem", 2, 0, 0}, {"LOTE", QStringLiteral("L2"), 1, 0}, {"Qtd", 3.0, 1, 1}};
    // Each case starts with one serial row and one lot row. Going from warehouse 1 to 2 drops
    // both, from lot L1 to L2 drops only the lot row, and from quantity 1 to 3 keeps both.
    for (const Caso& c : casos) {
        const int n = linha(QStringLiteral("LT"));
        l()->edit();
        l()->setValue("LOTE", QStringLiteral("L1"));
        // L1 is posted on its own first, so the edit below is a real change from a stored lot, and
        // the detail rows are added only after that post.
        l()->post();
        detalhes(n, QStringLiteral("L1"));
        l()->edit();
        l()->setValue(QString::fromLatin1(c.campo), c.valor);
        l()->post();
        EXPECT_EQ(contar(doc->TblMemDocNumSeries(), n), c.series) << c.campo;
        EXPECT_EQ(contar(doc->TblMemDocLotes(), n), c.lotes) << c.campo;
    }

    // A new line cancelled takes its rows with it.
    l()->append();
    // The line number is already assigned on append, so detail rows can point to a line that was
    // never posted.
    const int nova = l()->value("Linha").toInt();
    detalhes(nova);
    l()->cancel();
    EXPECT_EQ(contar(doc->TblMemDocLotes(), nova), 0);

    // A parent deleted takes its children and theirs.
    const int pai = linha(QStringLiteral("A1"), 2);
    l()->append();
    l()->setValue("Parent_Linha", pai);
    l()->setValue("Descricao", QStringLiteral("filha"));
    l()->post();
    const int filha = l()->value("Linha").toInt();
    detalhes(filha);
    // Posting the child left the cursor on it; the delete has to start from the parent.
    ASSERT_TRUE(l()->locate("Linha", pai));
    l()->edit();
    l()->setValue("Tem_Linhas", true);
    l()->post();
    const int antes = l()->recordCount();
    l()->deleteRecord();
    // Exactly two lines go, the parent and its child. The three LT lines posted in the loop stay.
    EXPECT_EQ(l()->recordCount(), antes - 2);
    EXPECT_EQ(contar(doc->TblMemDocLotes(), filha), 0);
}

TEST_F(RegrasLinhasTest, ATypeThatRecalculatesOnSavingRecalculatesNothingOnAPost) {
    struct Caso {
        const char* tipo;
        bool recalcula;
    } casos[] = {{"FT", true}, {"FR", false}};
    for (const Caso& c : casos) {
        ASSERT_NO_FATAL_FAILURE(novo(QString::fromLatin1(c.tipo)));
        linha(QStringLiteral("A1"), 2);
        EXPECT_EQ(doc->TotaisDoc().TIliquido > 0, c.recalcula) << c.tipo;
        // Gives both types a total above zero. Without it the FR total would already be zero, and
        // the check after the delete could not tell whether a recalculation ran.
        doc->CalcularDocLinhas(true);
        l()->deleteRecord();
        // The deleted line was the only one, so a recalculation brings the total to zero; FR keeps
        // the old total.
        EXPECT_EQ(doc->TotaisDoc().TIliquido == 0, c.recalcula) << c.tipo;
    }
}

TEST_F(RegrasLinhasTest, TheLineCheckSaysWhatIsWrongInItsOrderAndLeavesTheLine) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    const QString armazem =
        QStringLiteral("É necessário indicar um armazém nesta linha, para movimentar o stock correctamente!");
    const QString stock =
        QStringLiteral("Este artigo não tem stock suficiente para movimentação neste documento!");
    const QString custo = QStringLiteral("O preço indicado está abaixo do preço de custo do artigo!");
    const QString desconto =
        QStringLiteral("O desconto aplicado ao artigo é superior ao máximo que o artigo permite!");
    // Every case has quantity 1 at price 10. A total of 8.5 is a 15 % discount, above a maximum of
    // 10, while a maximum of 0 sets no limit. A cost of 20 is above the price unless User_VAC is
    // set, and a stock of 0 falls short of 1 unless User_MSN is set. A work on the header does
    // away with the need for a warehouse.
    struct Caso {
        const char* nome;
        int armazem;
        QVariant obra;
        double qtdStk, custo, maximo, total;
        bool msn, vac;
        QStringList esperado;
    } casos[] = {
        {"sem armazém", 0, QVariant(), 5, 0, 0, 10, false, false, {armazem}},
        {"com obra", 0, 7, 5, 0, 0, 10, false, false, {}},
        {"sem stock", 1, QVariant(), 0, 0, 0, 10, false, false, {stock}},
        {"sem stock, pode", 1, QVariant(), 0, 0, 0, 10, true, false, {}},
        {"abaixo do custo", 1, QVariant(), 5, 20, 0, 10, false, false, {custo}},
        {"abaixo do custo, pode", 1, QVariant(), 5, 20, 0, 10, false, true, {}},
        {"máximo 0", 1, QVariant(), 5, 0, 0, 8.5, false, false, {}},
        {"máximo 10, 15 %", 1, QVariant(), 5, 0, 10, 8.5, false, false, {desconto}},
        {"tudo", 0, QVariant(), 0, 20, 10, 8.5, false, false, {armazem, stock, custo, desconto}},
    };
    const int n = linha(QStringLiteral("A1"));
    for (const Caso& c : casos) {
        r->User_MSN = c.msn;
        r->User_VAC = c.vac;
        // Written in every case, empty included, so the work 7 of one case does not carry over to
        // the next.
        t->Master->setValue("OBRA_ID", c.obra);
        // The fields are written as engine work, so the rules do not react to the edit or the post
        // and the check sees the values of the table above.
        doc->BeginWorking();
        ASSERT_TRUE(l()->locate("Linha", n));
        l()->edit();
        for (auto [campo, valor] :
             std::initializer_list<std::pair<const char*, QVariant>>{{"Armazem", c.armazem},
                                                                     {"MovStk", true},
                                                                     {"tipo_stk", -1},
                                                                     {"QtdStk", c.qtdStk},
                                                                     {"QtdTotal", 1.0},
                                                                     {"Qtd", 1.0},
                                                                     {"Preco", 10.0},
                                                                     {"Total", c.total},
                                                                     {"VIncidencia", c.total},
                                                                     {"Custo_Un", c.custo},
                                                                     {"desconto_maximo", c.maximo},
                                                                     {"Iva", 1},
                                                                     {"Taxa_Iva", 23.0}})
            l()->setValue(QString::fromLatin1(campo), valor);
        l()->post();
        doc->EndWorking();
        EXPECT_EQ(r->IrregularidadesDaLinha(), c.esperado) << c.nome;
    }
    // The line is still as the last case left it, with all four irregularities. ValidarLinha must
    // report them under a single title and not leave the line in editing.
    texts.clear();
    titles.clear();
    r->ValidarLinha();
    EXPECT_EQ(titles, QStringList{"Irregularidades na linha do documento"});
    EXPECT_EQ(l()->state(), DataSetState::Browse);
}

TEST_F(RegrasLinhasTest, LoadingADocumentRunsNoRuleAndTheFormulaButtonNeedsAFormula) {
    exec(QStringLiteral(
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
        "  WHILE (:I <= 500) DO BEGIN\n"
        "    INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, QTD)\n"
        "      VALUES ('FT', 'A', 2024, 5, :I + 10, 'A1', 'A1', 1);\n"
        "    I = :I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ; ^\n"));
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    // Read after novo, so only what the loading itself runs could change the count.
    const int antes = r->Execucoes();
    // Drops the new header first; the parameters then take effect when the table is closed and
    // opened again. Type and series stay as novo set them.
    t->Master->cancel();
    t->Master->setParam("NUMERO", 5);
    t->Master->setParam("ANO", 2024);
    t->Master->close();
    t->Master->open();
    doc->LoadLinhas();
    EXPECT_EQ(l()->recordCount(), 501);
    EXPECT_EQ(r->Execucoes(), antes);

    // No article, an article without formula, a formula that is not in the table.
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("FT")));
    for (const char* codigo : {"XPTO", "A1", "SF"}) {
        linha(QString::fromLatin1(codigo));
        const double qtd = l()->value("Qtd").toDouble();
        r->Formula();
        // With no usable formula the call must not leave the line in editing, nor change its
        // quantity.
        EXPECT_EQ(l()->state(), DataSetState::Browse) << codigo;
        EXPECT_DOUBLE_EQ(l()->value("Qtd").toDouble(), qtd) << codigo;
    }
    // Covers the whole test: neither the formula editor nor the text editor was asked for.
    EXPECT_TRUE(pedidos.isEmpty());
}

} // namespace
