// Budget lines and cost rows priced and filled from an article: the price column of a
// line, the purchase price of a cost row, the article data of a cost row, and the rows
// exploded from a composite following their parent's quantity.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A1: cost 8.00, purchase 10.00 less 5 %, sale 20.00 / 18.00 / 16.00 less 2 %, sold by the
// M2 and bought by the box of 12; A4 has no purchase price.
const char* const kEmpresa =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (2, 'Isento', 0, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (3, 'Reduzida', 6, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (5, 'Antiga', 21, 0, 1);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 3, IVA_ISENTO_ID = 2 WHERE FILIAL = '';\n"
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
    "INSERT INTO CLIENTES (ID, NOME, ISENTO_IVA) VALUES (4, 'Cliente isento', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, DESCRICAO, UNIDADE_VENDA_ID, UNIDADE_COMPRA_ID, UNIDADE1, "
    "UNIDADE1_FACTOR, "
    "UNIDADE2, UNIDADE2_FACTOR, TIPO_QTD, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Azulejo', 'Azulejo "
    "branco', "
    "'M2', 'CX', 'M2', 1, 'CX', 12, NULL, 5, 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A4', 'Cola');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('A2', 'Mão de obra', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A3', 'Tijolo');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO) VALUES ('X1', 'Velho', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('K', 'Parede');\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_COMPRA, DESCONTO1, DESCONTO2) VALUES ('A3', 4, 10, 5);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) "
    "VALUES ('K', 'A1', 'Azulejo', 2, 12, 2, NULL, 1, 1);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) "
    "VALUES ('K', 'A2', 'Mão de obra', 0.5, 3, -3, 7, 0, 2);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, TIPO_PRECO, PRECO, "
    "INDEXAR, ORDEM) "
    "VALUES ('K', 'A3', 'Tijolo', 10, 1, -2, NULL, 1, 3);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, DESCONTO1, PRECO_VENDA1, PRECO_VENDA2, "
    "PRECO_VENDA3, DESCONTO1_VENDA) VALUES ('A1', 8, 10, 5, 20, 18, 16, 2);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA) VALUES ('A4', 6, 0);\n";

// Each test gets a freshly opened company, the tables of a budget and an engine bound to them. The
// struct owns both raw `t` and `doc`, and `doc` works on `t`, so the tables have to outlive it.
struct OrcArtigosTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;

    void SetUp() override {
        // Everything below dereferences `dm`, so a company that fails to open has to end the setup
        // here.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresa)));
        RegistarOrcamentos();
        // The caller owns the returned tables; TearDown deletes them. They are opened before the
        // engine is bound to them.
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        doc->Bind(*t);
        // No line handlers: the arithmetic they run would price the line from its cost.
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        // Type and series are set first, then the master is filtered, and only then is a new
        // document started in it.
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        // Customer 11 is neither VAT exempt nor given discount rows, so prices and discounts come
        // from the article alone unless a test changes the customer. The master is still in
        // insert, which is why no edit() is needed here or in the tests.
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    }
    // The master was left in insert by NovoDocumento and is cancelled, not posted. The engine goes
    // before the tables it is bound to.
    void TearDown() override {
        if (t->Master->isEditing()) t->Master->cancel();
        doc.reset();
        delete t;
    }
    // A row of the table with the article's code, in insert.
    void novaLinha(MemTable* m, const char* codigo, const char* un, double factor) {
        // A row left in insert by an earlier failure is dropped first, so that append starts from
        // a clean state. The new row stays in insert and the caller cancels it.
        if (m->isEditing()) m->cancel();
        m->append();
        m->setValue("Codigo", QString::fromLatin1(codigo));
        m->setValue("REF_ARTIGO", QString::fromLatin1(codigo));
        m->setValue("Un", QString::fromLatin1(un));
        m->setValue("Uni1", QStringLiteral("M2"));
        m->setValue("Uni2", QStringLiteral("CX"));
        // The factor is written directly and not derived from the unit, so a case with "CX" has to
        // pass 12 itself.
        m->setValue("QtdFactor", factor);
    }
};

// Checks which price and which discount reach the row for each combination of side, price column
// and kind of row. SetPrecoLinha is called on its own, without the rest of the line fill.
TEST_F(OrcArtigosTest, PrecoDaLinhaEDoCusto) {
    struct Caso {
        const char* caso;
        TTipoEntidade lado;
        QVariant precoVenda; // the master's price column
        bool custo;          // a cost row, else a budget line
        const char* artigo;
        const char* un;
        double factor;
        // What the row must hold afterwards: the price for the row's own unit, and the first
        // discount in percent.
        double preco, desconto1;
    };
    // The column changes the price but not the discount: a customer line at column -2 takes the
    // purchase price 10 and still the sale discount 2, while a supplier line takes 10 with the
    // purchase discount 5. A box multiplies the price by its factor, 20 x 12 = 240, and leaves the
    // percentage alone. Cost rows ignore the column, and A4, whose purchase price is 0, falls back
    // to its cost, 6.
    const Caso casos[] = {
        {"linha de cliente, coluna nula", teCliente, QVariant(), false, "A1", "", 1, 20, 2},
        {"linha de cliente, coluna 3", teCliente, 3, false, "A1", "", 1, 16, 2},
        {"linha de cliente, custo", teCliente, -1, false, "A1", "", 1, 8, 2},
        {"linha de cliente, compra", teCliente, -2, false, "A1", "", 1, 10, 2},
        {"linha de fornecedor, coluna nula", teFornecedor, QVariant(), false, "A1", "", 1, 10, 5},
        {"linha à caixa de 12", teCliente, QVariant(), false, "A1", "CX", 12, 240, 2},
        {"custo, qualquer coluna", teCliente, 3, true, "A1", "", 1, 10, 5},
        {"custo à caixa de 12", teCliente, QVariant(), true, "A1", "CX", 12, 120, 5},
        {"custo sem preço de compra", teCliente, QVariant(), true, "A4", "", 1, 6, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        doc->SetTipoEntidade(c.lado);
        // Side and column live in the engine and the master and survive from one case to the next,
        // so every case sets both, a null column included.
        t->Master->setValue(QStringLiteral("PRECO_VENDA"), c.precoVenda);
        // The article has to be located before the row is priced; the price is taken from its
        // record.
        ASSERT_TRUE(doc->LocateArtigo(QString::fromLatin1(c.artigo), false));
        MemTable* m = c.custo ? t->MemCustosLinhas : t->MemLinhas;
        novaLinha(m, c.artigo, c.un, c.factor);
        // A line through the engine's own operation, as its line fill calls it.
        if (c.custo)
            doc->SetPrecoLinha(m, 0);
        else
            doc->SetPrecoLinha(0);
        EXPECT_NEAR(m->value("Preco").toDouble(), c.preco, 1e-9);
        EXPECT_NEAR(m->value("Desconto_1").toDouble(), c.desconto1, 1e-9);
        // The row is dropped unposted, so the next case starts without rows from this one.
        m->cancel();
    }
}

// The row gets no code here, so the values can only come from the article located just before. Its
// purchase unit and factor, box and 12, must arrive together with the prices.
TEST_F(OrcArtigosTest, DadosDoArtigoNumCusto) {
    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A1"), false));
    MemTable* c = t->MemCustosLinhas;
    c->append();
    doc->SetExtraInfoCustos();
    EXPECT_DOUBLE_EQ(c->value("PCUSTO").toDouble(), 8);
    EXPECT_DOUBLE_EQ(c->value("PCOMPRA").toDouble(), 10);
    EXPECT_DOUBLE_EQ(c->value("PVP1").toDouble(), 20);
    EXPECT_DOUBLE_EQ(c->value("PVP3").toDouble(), 16);
    EXPECT_EQ(c->value("Uni2").toString(), "CX");
    EXPECT_DOUBLE_EQ(c->value("Uni2Factor").toDouble(), 12);
    // A1 is inserted with a null TIPO_QTD, which must be read as 1 and not as 0.
    EXPECT_EQ(c->value("TIPO_QTD").toInt(), 1) << "no quantity type is 1";
    c->cancel();
}

// Runs the complete fill on a cost row, for a usable article and for an inactive one. The row
// takes the article's NOME as its description and its DESCRICAO as OBS.
TEST_F(OrcArtigosTest, CustoPreenchidoDoArtigo) {
    struct Caso {
        const char* caso;
        const char* artigo;
        double cambio;
        // The expected result of UpDateLinha: false when the article is refused.
        bool feito;
        const char* codigo;
        const char* descricao;
        double preco, desconto1, qtd;
        const char* un;
    };
    // The exchange rate multiplies the price, 10 x 2 = 20, but not the discount, which is a
    // percentage. An inactive article is refused: its code is wiped from the row, the description
    // becomes the message shown to the user, and quantity and unit stay empty.
    const Caso casos[] = {
        {"compra do artigo, unidade de venda", "A1", 1, true, "A1", "Azulejo", 10, 5, 1, "M2"},
        {"câmbio 2", "A1", 2, true, "A1", "Azulejo", 20, 5, 1, "M2"},
        {"artigo inactivo", "X1", 1, false, "", "Artigo Inactivo!!", 0, 0, 0, ""},
    };
    MemTable* c = t->MemCustosLinhas;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.caso);
        t->Master->setValue(QStringLiteral("CAMBIO"), k.cambio);
        // An inactive article is still found; it is UpDateLinha that refuses it.
        ASSERT_TRUE(doc->LocateArtigo(QString::fromLatin1(k.artigo), false));
        c->append();
        // The row is initialised right after append and before its line and code are written, so
        // that the defaults cannot overwrite them.
        doc->InitTblMemDocCustos(c);
        c->setValue("Ref_linha", 1);
        c->setValue("Codigo", QString::fromLatin1(k.artigo));
        EXPECT_EQ(doc->UpDateLinha(c, -1, 0), k.feito);
        EXPECT_EQ(c->value("Codigo").toString(), QString::fromLatin1(k.codigo));
        EXPECT_EQ(c->value("Descricao").toString(), QString::fromUtf8(k.descricao));
        EXPECT_NEAR(c->value("Preco").toDouble(), k.preco, 1e-9);
        EXPECT_NEAR(c->value("Desconto_1").toDouble(), k.desconto1, 1e-9);
        EXPECT_NEAR(c->value("Qtd").toDouble(), k.qtd, 1e-9);
        EXPECT_NEAR(c->value("Qtd_Linha").toDouble(), k.qtd, 1e-9) << "the row's own quantity";
        EXPECT_EQ(c->value("Un").toString(), QString::fromLatin1(k.un));
        // PCUSTO must be 8 at rate 2 as well: only the row's price is converted, the copied
        // article data stay in the company's currency.
        if (k.feito) {
            EXPECT_EQ(c->value("OBS").toString(), "Azulejo branco");
            EXPECT_DOUBLE_EQ(c->value("PCUSTO").toDouble(), 8);
        }
        // Has to hold for the refused article too. A working state left behind would make later
        // calculations do nothing.
        EXPECT_FALSE(doc->IsWorking());
        c->cancel();
    }
}

// A budget line filled by the engine's line fill, its price through the budget's rule.
TEST_F(OrcArtigosTest, LinhaPreenchidaDoArtigo) {
    struct Caso {
        const char* caso;
        TTipoEntidade lado;
        double cambio;
        const char* un;
        double preco, desconto1;
        double custoUn; // the article's cost 8.00 € in the budget's currency
    };
    // A supplier line is filled in the purchase unit, so its price is that of a box, 10 x 12 =
    // 120, while the unit cost stays 8. Price and unit cost both follow the exchange rate: at
    // 1.25, 20 becomes 25 and 8 becomes 10.
    const Caso casos[] = {
        {"cliente", teCliente, 1, "M2", 20, 2, 8},
        {"fornecedor, à caixa de 12", teFornecedor, 1, "CX", 120, 5, 8},
        {"cliente a câmbio 2", teCliente, 2, "M2", 40, 2, 16},
        {"cliente a câmbio 1,25", teCliente, 1.25, "M2", 25, 2, 10},
    };
    MemTable* l = t->MemLinhas;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.caso);
        doc->SetTipoEntidade(k.lado);
        t->Master->setValue(QStringLiteral("CAMBIO"), k.cambio);
        ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A1"), false));
        l->append();
        l->setValue("Codigo", QStringLiteral("A1"));
        EXPECT_TRUE(doc->UpDateLinha(l, -1, 0));
        EXPECT_EQ(l->value("Un").toString(), QString::fromLatin1(k.un));
        EXPECT_NEAR(l->value("Preco").toDouble(), k.preco, 1e-9);
        EXPECT_NEAR(l->value("Desconto_1").toDouble(), k.desconto1, 1e-9);
        EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 1) << "no minimum: 1";
        // A1 has no article type set, which gives category 0.
        EXPECT_EQ(l->value("TIPO_CODIGO").toInt(), 0);
        EXPECT_EQ(l->value("OBS").toString(), "Azulejo branco");
        EXPECT_NEAR(l->value("Custo_Un").toDouble(), k.custoUn, 1e-9);
        // Filled again (a unit changed, say): converted from the article, not once more.
        EXPECT_TRUE(doc->UpDateLinha(l, -1, 0));
        // At rate 2 the cost must still be 16; converting the value already in the row would give
        // 32.
        EXPECT_NEAR(l->value("Custo_Un").toDouble(), k.custoUn, 1e-9);
        l->cancel();
    }
}

// A customer's discount row and then a promotion of the article reach a budget line
// through the engine's line price.
TEST_F(OrcArtigosTest, DescontoEPromocaoNumaLinha) {
    // The discount row refers to the customer by PK and not by ID, so the customer needs a PK here
    // and the master needs both keys below.
    exec(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Cliente com descontos');\n"
                        "INSERT INTO CLIENTES_DESCONTOS (ID, GUID, CLIENTE_PK, ARTIGO_ID, DESCONTO_1) "
                        "VALUES (1, '{00000000-0000-0000-0000-000000000001}', 'C12', 'A1', 10);\n"));
    t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 12);
    t->Master->setValue(QStringLiteral("ENTIDADE_PK"), QStringLiteral("C12"));
    // The fixture has no line handlers, so the master took no defaults: the promotion's date.
    t->Master->setValue(QStringLiteral("DATA"), QDate(2026, 6, 1));
    MemTable* l = t->MemLinhas;
    struct Caso {
        const char* caso;
        const char* promocao; // inserted first, when given
        double preco, desconto1;
    };
    // The order matters: the promotion stays in the database once inserted, so the case without it
    // has to run first. The customer's 10 % replaces the article's own 2 % and is not added to it.
    // The promotion then brings its price of 17 and removes the discount altogether.
    const Caso casos[] = {
        {"desconto do cliente", nullptr, 20, 10},
        {"promoção a 17.00",
         "INSERT INTO ARTIGOS_PROMOCOES (ID, INACTIVO, ARTIGO_ID, EXCLUSIVO_POS, PRECO, "
         "DATA_INICIO, DATA_FIM) VALUES (1, 0, 'A1', 0, 17, '2000-01-01', '2099-12-31');\n",
         17, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.promocao) exec(QString::fromLatin1(c.promocao));
        // The article is located again in each case, after the promotion has been inserted.
        ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A1"), false));
        novaLinha(l, "A1", "", 1);
        doc->SetPrecoLinha(0);
        EXPECT_NEAR(l->value("Preco").toDouble(), c.preco, 1e-9);
        EXPECT_NEAR(l->value("Desconto_1").toDouble(), c.desconto1, 1e-9);
        l->cancel();
    }
}

// The VAT code of a cost row: the article's of the side, the company's when the budget
// has no such rate, the exempt one for an exempt customer.
TEST_F(OrcArtigosTest, IvaDeUmCusto) {
    struct Caso {
        const char* caso;
        TTipoEntidade lado;
        int entidade;
        int iva;
        double preco;
    };
    // A1's sale rate, 5, is inactive, so the company's sale rate 1 is used instead; its purchase
    // rate 3 is active and is kept. Customer 4 is exempt, which overrides the article and gives
    // the company's exempt rate 2. The supplier side also fills the purchase unit, hence 120 and
    // not 10.
    const Caso casos[] = {
        {"venda: a taxa do artigo está inactiva", teCliente, 11, 1, 10},
        {"compra: a do artigo, à caixa de 12", teFornecedor, 11, 3, 120},
        {"cliente isento", teCliente, 4, 2, 10},
    };
    MemTable* c = t->MemCustosLinhas;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.caso);
        doc->SetTipoEntidade(k.lado);
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), k.entidade);
        // The customer's record is located after its ID is set, because the exemption belongs to
        // the customer and not to the budget.
        ASSERT_TRUE(doc->LocateEntidade(qint64(k.entidade)));
        ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A1"), false));
        c->append();
        c->setValue("Codigo", QStringLiteral("A1"));
        ASSERT_TRUE(doc->UpDateLinha(c, -1, 0));
        EXPECT_EQ(c->value("Iva").toInt(), k.iva);
        EXPECT_NEAR(c->value("Preco").toDouble(), k.preco, 1e-9);
        c->cancel();
    }
}

// A composite on a cost grid: one row per component under the owner line, priced by
// the component's rule.
TEST_F(OrcArtigosTest, CompostoExplodidoEmCustos) {
    MemTable* c = t->MemCustosLinhas;
    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A4"), false));
    // The last two arguments become Ref_linha and PARENT_LINHA of the rows created, as the checks
    // below show.
    EXPECT_FALSE(doc->CheckComposto(c, QStringLiteral("A4"), 7, 3)) << "a plain article adds nothing";
    EXPECT_EQ(c->recordCount(), 0);

    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("K"), false));
    ASSERT_TRUE(doc->CheckComposto(c, QStringLiteral("K"), 7, 3));
    struct Esperado {
        const char* codigo;
        double qtd, preco, desconto1;
        bool indexar;
        int tipo;
    };
    // The price rule differs per component, but A1 keeps its purchase discount of 5 % even though
    // its price is a sale price. For A2 the factor 3 is not applied to the typed price 7.
    const Esperado esperados[] = {
        {"A1", 2, 216, 5, true, 0},  // sale price 2 (18.00) x its factor 12
        {"A2", 0.5, 7, 0, false, 1}, // its own price, no factor
        {"A3", 10, 4, 10, true, 0},  // purchase price with its discounts
    };
    ASSERT_EQ(c->recordCount(), 3);
    c->first();
    // The rows must come in the ORDEM of the components, since expected values and rows are walked
    // in step.
    for (const Esperado& e : esperados) {
        SCOPED_TRACE(e.codigo);
        EXPECT_EQ(c->value("Codigo").toString(), QString::fromLatin1(e.codigo));
        EXPECT_EQ(c->value("Ref_linha").toInt(), 7);
        EXPECT_EQ(c->value("PARENT_LINHA").toInt(), 3);
        EXPECT_DOUBLE_EQ(c->value("Qtd").toDouble(), e.qtd);
        // QtdInicial keeps the component's own quantity for one parent, the base from which the
        // row is scaled when the parent's quantity changes.
        EXPECT_DOUBLE_EQ(c->value("QtdInicial").toDouble(), e.qtd);
        EXPECT_DOUBLE_EQ(c->value("Qtd_Linha").toDouble(), 1);
        EXPECT_NEAR(c->value("Preco").toDouble(), e.preco, 1e-9);
        EXPECT_NEAR(c->value("Desconto_1").toDouble(), e.desconto1, 1e-9);
        EXPECT_EQ(c->value("Indexar_Qtd").toBool(), e.indexar);
        EXPECT_EQ(c->value("TIPO_CODIGO").toInt(), e.tipo);
        EXPECT_GT(c->value("Total").toDouble(), 0) << "the row is calculated";
        c->next();
    }
    // Exploding sets the working state, disables the controls and opens the component table; all
    // three must be undone on return.
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_FALSE(c->controlsDisabled());
    EXPECT_FALSE(t->ArtigosCompostos->active());

    // A row that cannot be written: the error reaches the caller, everything restored.
    c->beforePost.add([](DataSet& d) {
        if (d.value(QStringLiteral("Codigo")).toString() == QStringLiteral("A2"))
            throw std::runtime_error("A2");
    });
    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("K"), false));
    EXPECT_THROW(doc->CheckComposto(c, QStringLiteral("K"), 8, 4), std::runtime_error);
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_FALSE(c->controlsDisabled());
    // The row that failed to post must be cancelled, not left in insert, or the next append would
    // meet a table still being edited.
    EXPECT_FALSE(c->isEditing());
    EXPECT_FALSE(t->ArtigosCompostos->active());
}

// Rows exploded from a composite are rescaled when the quantity of their parent changes; rows of
// another parent on the same line are not touched.
TEST_F(OrcArtigosTest, LinhasExplodidasSeguemOPai) {
    MemTable* c = t->MemCustosLinhas;
    const auto linha = [c](int parent, double inicial) {
        c->append();
        c->setValue("Ref_linha", 1);
        c->setValue("PARENT_LINHA", parent);
        c->setValue("QtdInicial", inicial);
        c->setValue("Qtd", inicial);
        c->post();
    };
    linha(5, 2);
    linha(5, 0.5);
    linha(6, 4);
    c->first();
    // The cursor is put on the second row so that a routine ending on the first or the last one
    // would be noticed.
    c->next();
    const int onde = c->recNo();
    // Parent 5 now has quantity 3: 2 x 3 = 6 and 0.5 x 3 = 1.5, while the row of parent 6 keeps
    // its 4.
    doc->UpdateParentQtdChange(c, 3, 5);
    EXPECT_EQ(c->recNo(), onde) << "the cursor stays";
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_FALSE(c->controlsDisabled());
    QStringList qtds;
    for (c->first(); !c->eof(); c->next()) qtds << QString::number(c->value("Qtd").toDouble());
    EXPECT_EQ(qtds, QStringList({"6", "1.5", "4"}));
}

} // namespace
