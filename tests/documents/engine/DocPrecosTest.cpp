// Line pricing, article data into a line and the header defaults of a document, on a
// fixture company with the editor's data sets bound as an editor binds them.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "documents/engine/DocKind.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// The date is picked against the other fixture dates. It falls after the dollar rate of 1 January
// (1.1), before the one of 1 July (1.2), and inside the promotion window of 1 May to 1 July.
// Moving it past 1 July would change the expected rate and put the promotions out of date.
const QDate kDataPrecos(2026, 6, 1);

// VAT 1 normal, 2 exempt, 3 reduced, 4 normal included in the price; a customer, a supplier and a no-discount
// type, and a budget type pricing at column 3; article A1 with a price per column, a box of 12 and a service
// class, A2 inactive, A3 a product with a VAT code the document does not have, A4 priced with its VAT
// included; a dollar customer, a customer with discounts, a pound customer, a VAT-exempt customer.
const char* kPrecosCompany =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (2, 'Isento', 0, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (3, 'Reduzida', 6, 0, 0);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (4, 'Normal incluído', 23, 1, "
    "0);\n"
    "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR', IVA_VENDA_ID = 1, IVA_COMPRA_ID = 3, IVA_ISENTO_ID = 2 "
    "WHERE FILIAL = '';\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('FT', 'Factura', 0, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('VFT', 'Compra', 0, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, IGNORA_DESCONTOS_ARTIGOS) "
    "VALUES ('FI', 'Factura sem descontos', 0, 0, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_PRECO) "
    "VALUES ('OR', 'Orçamento', 1, 0, 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, DESCRICAO, UNIDADE_ID, UNIDADE1, UNIDADE1_FACTOR, UNIDADE2, "
    "UNIDADE2_FACTOR, CLASSE_SAFT, FACTURAR_QTD_MINIMA, IVA_VENDA_ID, IVA_COMPRA_ID, TIPO_ARTIGO) "
    "VALUES ('A1', 'Cimento', 'Saco de 25 kg', 'UN', 'UN', 1, 'CX', 12, 'S', 5, 3, 3, 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1, PRECO_VENDA2, "
    "PRECO_VENDA3, PRECO_VENDA4, PRECO_VENDA5, DESCONTO1, DESCONTO2, DESCONTO3, DESCONTO1_VENDA, "
    "DESCONTO2_VENDA, DESCONTO3_VENDA) VALUES ('A1', 1.5, 2, 10, 20, 30, 40, 50, 5, 6, 0.5, 1, 2, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO, UNIDADE_ID) VALUES ('A2', 'Areia velha', 1, 'M3');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, UNIDADE_VENDA_ID, UNIDADE_COMPRA_ID, "
    "FACTURAR_QTD_MINIMA, CLASSE_SAFT, IVA_VENDA_ID) VALUES ('A3', 'Tijolo', 'UN', 'MIL', 'PAL', 0, 'P', "
    "9);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('A3', 0.2, 0.5);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, MOEDA_ID, PRECO_VENDA, DESCONTO, VENDEDOR_ID) "
    "VALUES (1, 'C1', 'Cliente dólar', 'USD', 3, 0, 4);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, PRECO_VENDA, DESCONTO, TIPO) VALUES (2, 'C2', 'Cliente', 9, 7.5, "
    "1);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, MOEDA_ID) VALUES (3, 'C3', 'Cliente libra', 'GBP');\n"
    "INSERT INTO CLIENTES_DESCONTOS (ID, GUID, CLIENTE_PK, ARTIGO_ID, DESCONTO_1) "
    "VALUES (1, '{00000000-0000-0000-0000-000000000001}', 'C2', 'A1', 10);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, ISENTO_IVA) VALUES (4, 'C4', 'Cliente isento', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID) VALUES ('A4', 'Telha', 'UN', 4);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('A4', 123);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Moradia');\n";

// The dollar has a rate before and after the document's date; the pound has none.
const char* kGeneral =
    "INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('USD', 'DOLAR', 0);\n"
    "INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('GBP', 'LIBRA', 0);\n"
    "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (1, 'USD', '2026-01-01', 1.1);\n"
    "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (2, 'USD', '2026-07-01', 1.2);\n";

// The invoicing editor's memory lines, with the columns the pricing fills.
void definePrecosLinhas(MemTable& t) {
    // The columns are defined while the table is still closed; novo() opens it later.
    t.addField(QStringLiteral("Linha"), FieldType::AutoInc);
    for (const char* f : {"Codigo", "REF_ARTIGO", "LOTE", "OBS"})
        t.addField(QString::fromLatin1(f), FieldType::String, 40);
    for (const char* f : {"Un", "Uni1", "Uni2", "Uni3"})
        t.addField(QString::fromLatin1(f), FieldType::String, 5);
    t.addField(QStringLiteral("Descricao"), FieldType::String, 255);
    for (const char* f : {"Armazem", "Iva", "TIPO_CODIGO", "TIPO_QTD"})
        t.addField(QString::fromLatin1(f), FieldType::Integer);
    for (const char* f : {"IRS_DEDUZIR", "IS_REFERENCIA", "Tem_Grelhas", "Tem_Series", "AUTO_NUMSERIES",
                          "CUSTO_NUMSERIES", "Tem_Lotes", "MovStk"})
        t.addField(QString::fromLatin1(f), FieldType::Boolean);
    for (const char* f : {"Qtd",         "QtdInicial",  "QtdStk",        "Qtd_A",
                          "Qtd_B",       "Qtd_C",       "Qtd_ABC",       "QtdFactor",
                          "QtdTotal",    "Preco",       "Preco_Base",    "Desconto_1",
                          "Desconto_2",  "Desconto_3",  "Taxa_Iva",      "Total",
                          "Total_Base",  "Iliquido",    "VDesco",        "VDescoFinal",
                          "VIva",        "VIncidencia", "Custo_Un",      "Custo_Total",
                          "Lucro_Valor", "Lucro_Per",   "EcoValor",      "T_EcoValor",
                          "EcoREEE",     "T_EcoREEE",   "DireitosAutor", "T_DireitosAutor",
                          "Uni1Factor",  "Uni2Factor",  "Uni3Factor",    "PCUSTO",
                          "PCOMPRA",     "PVP1",        "PVP2",          "PVP3",
                          "PVP4",        "PVP5",        "PESO_UN",       "VOLUME_UN"})
        t.addField(QString::fromLatin1(f), FieldType::Float);
}

// The document works on raw pointers to the data sets kept here, so they must stay alive as long
// as it does. A test usually calls novo() for a header and an open line, then linhaDe() to place
// the article, then the method under test. Between cases it cancels the line and the header so
// that novo() can append again.
struct DocPrecosTest : kvtest::CompanyFixture {
    std::unique_ptr<TDocumento> doc;
    FibDataSet* tipos = nullptr;
    FibDataSet* cfg = nullptr;
    FibDataSet* ivas = nullptr;
    FibDataSet* artigos = nullptr;
    FibDataSet* entidades = nullptr;
    FibDataSet* moedas = nullptr;
    FibDataSet* master = nullptr;
    MemTable* linhas = nullptr;
    MemTable* memIvas = nullptr;

    void SetUp() override {
        // Currencies and exchange rates go into the general database, the same one the moedas
        // query reads through MainDatabase(). The company script does not hold them.
        exec(sys.general(), QString::fromUtf8(kGeneral));
        // A fatal failure inside openCompany() would otherwise only leave that function, and the
        // next line already dereferences dm.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kPrecosCompany)));
        Database& db = dm->WorkDatabase();
        tipos = select(db, "SELECT * FROM TAB_TIPODOC ORDER BY CODIGO");
        cfg = select(db, "SELECT * FROM TAB_GERAL WHERE FILIAL = ''");
        // The general settings are opened here explicitly; the master waits for novo(), once a
        // test has chosen which one to use.
        cfg->open();
        ivas = select(db, "SELECT * FROM TAB_IVAS ORDER BY ID");
        // The left join keeps articles that have no price row, with null prices. A2 is such an
        // article: an inner join would drop it and the inactive article test could not locate it.
        artigos =
            select(db, "SELECT A.*, P.PRECO_CUSTO, P.PRECO_COMPRA, P.PRECO_VENDA1, P.PRECO_VENDA2, "
                       "P.PRECO_VENDA3, P.PRECO_VENDA4, P.PRECO_VENDA5, P.DESCONTO1, P.DESCONTO2, "
                       "P.DESCONTO3, P.DESCONTO1_VENDA, P.DESCONTO2_VENDA, P.DESCONTO3_VENDA, "
                       "P.DESCONTO_MAXIMO FROM ARTIGOS A LEFT JOIN ARTIGOS_PRECOS P ON P.CODIGO = A.CODIGO");
        entidades = select(db, "SELECT * FROM CLIENTES");
        moedas = select(dm->MainDatabase(), "SELECT * FROM MOEDAS");
        // No document has the id -1, so the set opens with its columns and no rows, ready for an
        // append.
        master = newMaster("SELECT * FROM DOCUMENTOS D WHERE D.ID = -1");
        linhas = new MemTable(&owner);
        definePrecosLinhas(*linhas);
        memIvas = new MemTable(&owner);
        DefineMemDocIvas(*memIvas);

        doc = std::make_unique<TDocumento>(*dm);
        doc->SetTblTipoDoc(tipos);
        doc->SetTblCfgGeral(cfg);
        doc->SetTblIvas(ivas);
        doc->SetTblArtigos(artigos);
        doc->SetTblEntidades(entidades);
        doc->SetTblMoedas(moedas);
        doc->SetTblDocMaster(master);
        doc->SetTblMemDocLinhas(linhas);
        doc->SetTblMemDocIvas(memIvas);
    }

    // TearDown runs before the fixture object is destroyed, so the document goes while the data
    // sets it points to still exist.
    void TearDown() override { doc.reset(); }

    // The select list decides which header columns exist. Tests pass a shorter list to see how the
    // document copes with a master that lacks some of them.
    FibDataSet* newMaster(const char* sql) {
        return updatable(QString::fromUtf8(sql), QStringLiteral("DOCUMENTOS"));
    }

    // A new document of the type, series A, on the fixed date, with one line being inserted.
    void novo(const char* tipo, FibDataSet* m = nullptr) {
        // A master given here stays bound for later calls too: novo() without one goes on with the
        // last master set, not with the one from SetUp.
        if (m) doc->SetTblDocMaster(m);
        m = doc->TblDocMaster();
        doc->SetTipoDoc(QString::fromLatin1(tipo));
        m->open();
        m->append();
        m->setValue("TIPO_DOC", QString::fromLatin1(tipo));
        m->setValue("SERIE", QStringLiteral("A"));
        m->setValue("DATA", kDataPrecos);
        // The columns are checked first because some tests use a reduced master; the one without a
        // price column, for example, has no DESCONTO_FINAL either.
        if (m->findField("MOEDA_ID")) m->setValue("MOEDA_ID", QStringLiteral("EUR"));
        if (m->findField("CAMBIO")) m->setValue("CAMBIO", 1.0);
        if (m->findField("DESCONTO_FINAL")) m->setValue("DESCONTO_FINAL", 0.0);
        doc->FillTblMemDocIvas();
        linhas->open();
        linhas->append();
        // Quantity 0 lets UpDateLinha show the quantity it fills in, and a factor of 1 keeps the
        // unit price from being multiplied. The line stays in insert state, so tests can go on
        // writing to it.
        linhas->setValue("Qtd", 0.0);
        linhas->setValue("QtdFactor", 1.0);
    }

    // The line on an article, as the editor leaves it after locating it.
    void linhaDe(const char* codigo) {
        // Locating comes first because pricing reads the row the article set stands on, not just
        // the code in the line. If the article is missing, the assertion leaves this helper before
        // the codes are written.
        ASSERT_TRUE(doc->LocateArtigo(QString::fromLatin1(codigo), false));
        linhas->setValue("Codigo", QString::fromLatin1(codigo));
        linhas->setValue("REF_ARTIGO", QString::fromLatin1(codigo));
    }

    // Puts known discounts in the line before a call, so that a test can tell values that were
    // replaced from values that were kept.
    void descontos(double d1, double d2, double d3) {
        linhas->setValue("Desconto_1", d1);
        linhas->setValue("Desconto_2", d2);
        linhas->setValue("Desconto_3", d3);
    }

    // Exact comparison is enough because the discounts are copied and not calculated. A failure is
    // reported at these lines, so callers in a loop need their SCOPED_TRACE to show which case it
    // was.
    void expectDescontos(double d1, double d2, double d3) {
        EXPECT_DOUBLE_EQ(linhas->value("Desconto_1").toDouble(), d1);
        EXPECT_DOUBLE_EQ(linhas->value("Desconto_2").toDouble(), d2);
        EXPECT_DOUBLE_EQ(linhas->value("Desconto_3").toDouble(), d3);
    }

    // Swaps the body of the customer discount look-up and keeps its parameters and results. SET
    // TERM changes the terminator so that the semicolons inside the body do not end the statement
    // early. The new body stays in the company database for the rest of the test; nothing here
    // puts the old one back.
    void replaceDescontosCli(const char* body) {
        exec(QStringLiteral(
                 "SET TERM ^ ;\nALTER PROCEDURE GET_DESCONTOS_CLI (ENTIDADE_PK VARCHAR(30), ARTIGO_ID "
                 "VARCHAR(30)) RETURNS (RESULTADO SMALLINT, DESCONTO_1 DOUBLE PRECISION, DESCONTO_2 "
                 "DOUBLE PRECISION, DESCONTO_3 DOUBLE PRECISION) AS BEGIN %1 END^\nSET TERM ; ^\n")
                 .arg(QString::fromLatin1(body)));
    }
};

} // namespace

TEST(ArtigoColunaPreco, CodesAndTheSideDefault) {
    struct Case {
        int codigo;
        TTipoEntidade tipo;
        const char* coluna;
    };
    // Codes 1, 3 and 5 name a sale column whatever the side, as 5 shows for a supplier; -1 is the
    // cost and -2 the purchase price. The codes outside these ranges, 0, 6 and 7, fall back to the
    // side: PRECO_VENDA1 for a customer, PRECO_COMPRA for a supplier or a work.
    const Case cases[] = {
        {1, teCliente, "PRECO_VENDA1"},    {3, teCliente, "PRECO_VENDA3"},  {5, teFornecedor, "PRECO_VENDA5"},
        {-1, teCliente, "PRECO_CUSTO"},    {-2, teCliente, "PRECO_COMPRA"}, {7, teCliente, "PRECO_VENDA1"},
        {7, teFornecedor, "PRECO_COMPRA"}, {0, teObras, "PRECO_COMPRA"},    {6, teCliente, "PRECO_VENDA1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(ArtigoColunaPreco(c.codigo, c.tipo), QString::fromLatin1(c.coluna));
    }
}

TEST_F(DocPrecosTest, PriceColumnByTheMasterTheTypeAndTheSide) {
    // This master has no PRECO_VENDA column, which is not the same as a null in it. A null gives
    // the default of the side, 10 on FT, while a missing column makes the type's DOC_PRECO decide:
    // 3 on OR gives 30, and FT, which has none, takes the cost of 1.50.
    FibDataSet* semPreco = newMaster("SELECT ID, TIPO_DOC, SERIE, NUMERO, ANO, DATA, HORA, FILIAL, MOEDA_ID, "
                                     "CAMBIO FROM DOCUMENTOS D WHERE D.ID = -1");
    struct Case {
        const char* tipo;
        FibDataSet* master;
        QVariant precoVenda; // the master's column code
        int aPreco;
        double preco;
        double d1, d2, d3; // the article's discounts of the side, or the line's kept
    };
    // A1 has a different price in each column, so the price alone tells which column was used:
    // cost 1.5, purchase 2, then 10, 20, 30, 40 and 50 for sale. The discounts follow the side of
    // the document and not the column: a supplier document priced at sale column 2 still gets 5, 6
    // and 0.5.
    const Case cases[] = {
        {"FT", master, 3, 0, 30, 1, 2, 0},
        {"FT", master, QVariant(), 0, 10, 1, 2, 0},
        {"FT", master, 7, 0, 10, 1, 2, 0},
        {"FT", master, -1, 0, 1.5, 1, 2, 0},
        {"FT", master, 3, 4, 40, 1, 2, 0}, // a code given wins over the master's
        {"FT", master, 5, 0, 50, 1, 2, 0}, // the last sale column
        {"FT", master, QVariant(), -2, 2, 1, 2, 0},
        {"VFT", master, QVariant(), 0, 2, 5, 6, 0.5},
        {"VFT", master, 7, 0, 2, 5, 6, 0.5},
        {"VFT", master, 2, 0, 20, 5, 6, 0.5},
        {"FT", semPreco, QVariant(), 0, 1.5, 1, 2, 0}, // no column and no type price: the cost
        {"OR", semPreco, QVariant(), 0, 30, 1, 2, 0},  // the type's column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.precoVenda.toString().toStdString() + " " +
                     std::to_string(c.aPreco));
        novo(c.tipo, c.master);
        if (c.master->findField("PRECO_VENDA")) c.master->setValue("PRECO_VENDA", c.precoVenda);
        linhaDe("A1");
        // The 9s appear in no expected result, so a discount that was not replaced would show.
        descontos(9, 9, 9);
        doc->SetPrecoLinha(c.aPreco);
        EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), c.preco);
        expectDescontos(c.d1, c.d2, c.d3);
        // The line and the header are both dropped unposted, so the next case starts from fresh
        // rows and nothing reaches DOCUMENTOS.
        linhas->cancel();
        c.master->cancel();
    }
    // None of the cases may raise a message, not even those with the unknown column code 7.
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(DocPrecosTest, PriceOfTheChosenUnitAndTheTypeWithoutDiscounts) {
    struct Case {
        const char* un;
        double factor;
        double preco;
    };
    // Cost 1.50 per unit; a box of 12 is 18.00; a factor of 1 or 0 leaves the price.
    for (const Case c :
         {Case{"CX", 12, 18.0}, Case{"UN", 1, 1.5}, Case{"CX", 0, 1.5}, Case{"PAL", 12, 1.5}}) {
        SCOPED_TRACE(c.un);
        novo("FT");
        linhaDe("A1");
        // The units are written by hand because this test calls SetPrecoLinha directly, without
        // UpDateLinha to copy them from the article.
        linhas->setValue("Uni1", QStringLiteral("UN"));
        linhas->setValue("Uni2", QStringLiteral("CX"));
        linhas->setValue("Un", QString::fromLatin1(c.un));
        linhas->setValue("QtdFactor", c.factor);
        // Code -1 asks for the cost of 1.50. With CX and a factor of 12 that gives 1.5 x 12 = 18.
        // PAL has the same factor but is none of the line's units, so the price stays 1.50.
        doc->SetPrecoLinha(-1);
        EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), c.preco);
        linhas->cancel();
        master->cancel();
    }

    // A type that ignores the article discounts leaves a new line alone.
    novo("FI");
    linhaDe("A1");
    linhas->setValue("Preco", 7.0);
    descontos(3, 0, 0);
    // C2 has a discount of 10 on A1 and sale column 1 would give 10.00. Keeping 7.00 and a
    // discount of 3 therefore shows that neither the article's price nor the customer's discount
    // was applied.
    master->setValue("ENTIDADE_PK", QStringLiteral("C2"));
    doc->SetPrecoLinha(0);
    EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), 7.0);
    expectDescontos(3, 0, 0);
}

TEST_F(DocPrecosTest, EntityKeyForTheDiscounts) {
    struct Case {
        QVariant pk, id, filial;
        const char* key;
    };
    // The entity's own key wins when there is one. Without it the key is the id followed by the
    // trimmed branch, so 2 and "P " give 2P, and 12 without a branch gives 12. A branch without an
    // id gives an empty key.
    const Case cases[] = {
        {QStringLiteral("C2"), 2, QString(), "C2"},
        {QString(), 2, QStringLiteral("P "), "2P"},
        {QVariant(), 12, QVariant(), "12"},
        {QVariant(), QVariant(), QStringLiteral("P"), ""},
    };
    // One header row serves all the cases, as each of them writes the three fields again.
    novo("FT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        master->setValue("ENTIDADE_PK", c.pk);
        master->setValue("ENTIDADE_ID", c.id);
        master->setValue("ENTIDADE_FILIAL", c.filial);
        EXPECT_EQ(doc->EntidadeDescontosKey(), QString::fromLatin1(c.key));
    }
    // A master with only the entity's id.
    FibDataSet* soId = newMaster("SELECT ID, ENTIDADE_ID FROM DOCUMENTOS D WHERE D.ID = -1");
    // With neither a key column nor a branch column, the id alone makes the key. Once this master
    // is closed, the key is empty.
    doc->SetTblDocMaster(soId);
    soId->open();
    soId->append();
    soId->setValue("ENTIDADE_ID", 31);
    EXPECT_EQ(doc->EntidadeDescontosKey(), QStringLiteral("31"));
    soId->close();
    EXPECT_EQ(doc->EntidadeDescontosKey(), QString());
}

TEST_F(DocPrecosTest, EntityDiscountsReplaceOnlyWhatTheLookupGives) {
    struct Case {
        const char* nome;
        const char* body; // of the look-up; null: the company's own
        double d1, d2, d3;
    };
    // The article's sale discounts are 1, 2 and 0.
    const Case cases[] = {
        {"the customer's row: 10 on the article, the rest stored as 0", nullptr, 10, 0, 0},
        {"only the first given", "RESULTADO = 1; DESCONTO_1 = 10; DESCONTO_2 = NULL; DESCONTO_3 = NULL;", 10,
         2, 0},
        {"nothing found", "RESULTADO = -1; DESCONTO_1 = 50; DESCONTO_2 = 50; DESCONTO_3 = 50;", 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // The case that uses the company's own procedure has to stay first, because a replaced
        // body remains for the cases after it.
        if (c.body) replaceDescontosCli(c.body);
        novo("FT");
        // SetPrecoLinha takes the customer from the header, so the key must be there before the
        // line is priced.
        master->setValue("ENTIDADE_PK", QStringLiteral("C2"));
        linhaDe("A1");
        doc->SetPrecoLinha(0);
        // The customer's discounts go into the discount fields; the price itself stays at column
        // 1.
        EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), 10.0);
        expectDescontos(c.d1, c.d2, c.d3);
        linhas->cancel();
        master->cancel();
    }
}

TEST_F(DocPrecosTest, AFailingDiscountLookupLeavesTheDocumentsTransactionAlone) {
    // The procedure still compiles with this body; the division by zero raises its error when the
    // look-up runs.
    replaceDescontosCli("DESCONTO_1 = 1 / 0; RESULTADO = 1;");
    novo("FT");
    master->setValue("ENTIDADE_PK", QStringLiteral("C2"));
    // Work of the document not committed yet.
    Transaction& tr = master->updateTransaction();
    // The row is inserted and left uncommitted in the master's own update transaction. If the
    // failing look-up rolled that transaction back, the row would be lost, and the check at the
    // end would not find it.
    tr.ensureStarted();
    Query ins(tr, QStringLiteral("INSERT INTO OBRAS (ID, NOME) VALUES (8, 'Pendente')"));
    ins.execute();

    linhaDe("A1");
    descontos(4, 4, 4);
    // The look-up is called directly first. On failure it keeps the line's 4, 4 and 4, sets
    // SQLError and shows no message.
    doc->SetDescontosEntidade(QStringLiteral("A1"), QStringLiteral("C2"), teCliente);
    expectDescontos(4, 4, 4);
    EXPECT_TRUE(doc->SQLError);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();

    // The price goes on without the entity's discounts.
    doc->SetPrecoLinha(0);
    // Pricing runs the same failing look-up and still finishes, with column 1 and the article's
    // own discounts of 1, 2 and 0.
    EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), 10.0);
    expectDescontos(1, 2, 0);

    ASSERT_TRUE(tr.isActive());
    // The query has to use the same transaction, as another one would not see the uncommitted row.
    Query q(tr, QStringLiteral("SELECT NOME FROM OBRAS WHERE ID = 8"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Pendente"));
    // Ends the transaction without keeping the pending row.
    tr.rollback();
}

TEST_F(DocPrecosTest, PromotionsOfTheDocumentsSeriesAndBranchOnly) {
    struct Case {
        const char* nome;
        const char* serie; // null: any
        const char* filial;
        int exclusivoPos;
        double preco;
        const char* d1;
        double precoLinha;
        double d1Linha, d2Linha;
    };
    // Column 1 with the article's sale discounts 1 and 2 when no promotion applies.
    const Case cases[] = {
        {"outra serie", "B", nullptr, 0, 5, "15", 10, 1, 2},
        {"outra filial", nullptr, "X", 0, 5, "15", 10, 1, 2},
        {"so POS", nullptr, nullptr, 1, 5, "15", 10, 1, 2},
        {"preco 0", "A", nullptr, 0, 0, "15", 10, 15, 0},
        {"preco", nullptr, nullptr, 0, 8, "NULL", 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // A null pointer has to become the SQL keyword, while real values are quoted as text. The
        // discount skips this helper and goes in as written, so "NULL" works there as the keyword
        // too.
        auto txt = [](const char* v) {
            return v ? QStringLiteral("'%1'").arg(QString::fromLatin1(v)) : QStringLiteral("NULL");
        };
        // Clearing the table first leaves one promotion per case and lets each case use id 1
        // again.
        kvtest::SystemFixture::exec(
            dm->WorkDatabase(),
            QStringLiteral(
                "DELETE FROM ARTIGOS_PROMOCOES;\n"
                "INSERT INTO ARTIGOS_PROMOCOES (ID, INACTIVO, ARTIGO_ID, SERIE, FILIAL, EXCLUSIVO_POS, "
                "PRECO, DESCONTO_1, DATA_INICIO, DATA_FIM) VALUES (1, 0, 'A1', %1, %2, %3, %4, %5, "
                "'2026-05-01', '2026-07-01');\n")
                .arg(txt(c.serie), txt(c.filial))
                .arg(c.exclusivoPos)
                .arg(c.preco)
                .arg(QString::fromLatin1(c.d1)));
        novo("FT");
        linhaDe("A1");
        doc->SetPrecoLinha(0);
        EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), c.precoLinha);
        expectDescontos(c.d1Linha, c.d2Linha, 0);
        linhas->cancel();
        master->cancel();
    }

    // Not on supplier documents.
    novo("VFT");
    linhaDe("A1");
    doc->SetPrecoLinha(0);
    EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), 2.0);
}

TEST_F(DocPrecosTest, UpDateLinhaFillsTheLineFromTheArticle) {
    novo("FT");
    // An inactive article empties the code and says so.
    linhaDe("A2");
    EXPECT_FALSE(doc->UpDateLinha());
    EXPECT_EQ(linhas->value("Codigo").toString(), QString());
    EXPECT_EQ(linhas->value("Descricao").toString(), QStringLiteral("Artigo Inactivo!!"));
    // The working flag must be down again after a refused article as well as after a filled line,
    // which is checked below.
    EXPECT_FALSE(doc->IsWorking());

    // A service with a minimum of 5, found by the editor under another code.
    linhas->setValue("Codigo", QStringLiteral("a1"));
    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A1"), false));
    ASSERT_TRUE(doc->UpDateLinha());
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_EQ(linhas->value("Codigo").toString(), QStringLiteral("A1"));
    EXPECT_EQ(linhas->value("REF_ARTIGO").toString(), QStringLiteral("A1"));
    // The line's description comes from the article's NOME, and its DESCRICAO goes to OBS.
    EXPECT_EQ(linhas->value("Descricao").toString(), QStringLiteral("Cimento"));
    EXPECT_EQ(linhas->value("OBS").toString(), QStringLiteral("Saco de 25 kg"));
    EXPECT_DOUBLE_EQ(linhas->value("Qtd").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(linhas->value("QtdInicial").toDouble(), 5.0);
    // A1 has no sale unit of its own, so the line takes the base unit. A3 below has one, and it
    // wins over both the base unit and the CX already in the line.
    EXPECT_EQ(linhas->value("Un").toString(), QStringLiteral("UN"));
    // This follows the article's class: S on A1 turns it on, P on A3 leaves it off.
    EXPECT_TRUE(linhas->value("IRS_DEDUZIR").toBool());
    EXPECT_EQ(linhas->value("TIPO_CODIGO").toInt(), 1);
    EXPECT_EQ(linhas->value("Uni2").toString(), QStringLiteral("CX"));
    EXPECT_DOUBLE_EQ(linhas->value("Uni2Factor").toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(linhas->value("PVP3").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(linhas->value("Custo_Un").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(linhas->value("Preco").toDouble(), 10.0);
    // The article's own sale VAT is used because the document has that code. A3 asks for code 9,
    // which is not in TAB_IVAS, and so gets the company's code 1.
    EXPECT_EQ(linhas->value("Iva").toInt(), 3);
    EXPECT_FALSE(linhas->value("Tem_Grelhas").toBool());
    EXPECT_FALSE(linhas->value("Tem_Series").toBool());
    linhas->post();

    // A product without a minimum, with sale and purchase units, whose VAT code the
    // document does not have: quantity 1, the sale unit, the company's sale VAT.
    linhas->append();
    linhas->setValue("Un", QStringLiteral("CX"));
    linhaDe("A3");
    ASSERT_TRUE(doc->UpDateLinha());
    EXPECT_DOUBLE_EQ(linhas->value("Qtd").toDouble(), 1.0);
    EXPECT_EQ(linhas->value("Un").toString(), QStringLiteral("MIL"));
    EXPECT_FALSE(linhas->value("IRS_DEDUZIR").toBool());
    EXPECT_EQ(linhas->value("Iva").toInt(), 1);
    linhas->cancel();
    master->cancel();

    // On a supplier document the purchase unit; with every client line on the
    // company's VAT, the sale rate of the company.
    novo("VFT");
    linhaDe("A3");
    ASSERT_TRUE(doc->UpDateLinha());
    EXPECT_EQ(linhas->value("Un").toString(), QStringLiteral("PAL"));
    linhas->cancel();
    master->cancel();
    // With this setting on, A1 gets the company's code 1 instead of its own 3. It is set after the
    // cases that need the article's code and stays on to the end of the test, where the last
    // document does not check the VAT.
    dm->Iva_Tab_Geral = QStringLiteral("1");
    novo("FT");
    linhaDe("A1");
    ASSERT_TRUE(doc->UpDateLinha());
    EXPECT_EQ(linhas->value("Iva").toInt(), 1);
    linhas->cancel();
    master->cancel();

    // A document in another currency takes the price in its currency.
    novo("FT");
    // The conversion depends on the rate alone, as the currency in the header is still EUR: 10.00
    // x 1.1 = 11.00. The product is not exact in floating point, hence the tolerance.
    master->setValue("CAMBIO", 1.1);
    linhaDe("A1");
    ASSERT_TRUE(doc->UpDateLinha());
    EXPECT_NEAR(linhas->value("Preco").toDouble(), 11.0, 1e-9);
}

TEST_F(DocPrecosTest, AnExemptCustomerPaysTheArticlesPriceWithoutItsIncludedVat) {
    // 123.00 with 23 % included: 100.00 net to the exempt customer, 123.00 to another,
    // whose line keeps the article's code (the calculation takes the VAT out).
    const struct {
        // The exempt customer's price is 123 / 1.23 = 100, and the line moves to code 2, the
        // exempt code of the company settings.
        int cliente;
        double preco;
        int iva;
    } casos[] = {{4, 100.0, 2}, {2, 123.0, 4}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cliente);
        novo("FT");
        master->setValue("ENTIDADE_ID", c.cliente);
        // The customer has to be set before the line is filled, since both the price and the VAT
        // code depend on the exemption.
        doc->SetEntidade(c.cliente);
        linhaDe("A4");
        ASSERT_TRUE(doc->UpDateLinha());
        EXPECT_NEAR(linhas->value("Preco").toDouble(), c.preco, 1e-9);
        EXPECT_EQ(linhas->value("Iva").toInt(), c.iva);
        linhas->cancel();
        master->cancel();
    }
}

TEST_F(DocPrecosTest, DollarCustomerSetsTheCurrencyTheRateAndRecomputes) {
    novo("FT");
    master->setValue("DESCONTO_FINAL", 4.0); // typed; the customer has no discount
    // A posted line gives the recalculation something to work on: one unit at 11.00 with VAT code
    // 2, whose rate is 0, so the totals show just the discount and the exchange rate.
    linhas->setValue("Qtd", 1.0);
    linhas->setValue("Preco", 11.0);
    linhas->setValue("Iva", 2);
    linhas->post();
    EXPECT_EQ(doc->Moeda(), QStringLiteral("EUR")); // the company's

    master->setValue("ENTIDADE_ID", 1);
    doc->SetEntidade(1);
    EXPECT_EQ(doc->Moeda(), QStringLiteral("USD"));
    EXPECT_EQ(master->value("MOEDA_ID").toString(), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(master->value("CAMBIO").toDouble(), 1.1); // the rate in force on the document's date
    EXPECT_EQ(master->value("ENTIDADE_PK").toString(), QStringLiteral("C1"));
    EXPECT_EQ(master->value("PRECO_VENDA").toInt(), 3);
    EXPECT_EQ(master->value("VENDEDOR_ID").toInt(), 4);
    // The customer's discount is 0, so the 4 % typed in the header stays.
    EXPECT_DOUBLE_EQ(master->value("DESCONTO_FINAL").toDouble(), 4.0);
    // Recomputed: 11 dollars less 4 % are 9.60 euros.
    EXPECT_NEAR(master->value("T_LIQUIDO").toDouble(), 10.56, 1e-9);
    EXPECT_NEAR(master->value("T_LIQUIDO_BASE").toDouble(), 9.6, 1e-6);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();

    // The same entity again copies nothing.
    master->setValue("PRECO_VENDA", 5);
    master->setValue("DESCONTO_FINAL", 2.0);
    doc->SetEntidade(1);
    EXPECT_EQ(master->value("PRECO_VENDA").toInt(), 5);
    EXPECT_DOUBLE_EQ(master->value("DESCONTO_FINAL").toDouble(), 2.0);

    // A customer with a discount and an impossible column; then one whose currency
    // has no rate: reported, and the rate is not taken as 1.
    master->setValue("ENTIDADE_ID", 2);
    // This time the customer is found by its key. It has no currency of its own, so the document
    // goes back to EUR at 1. Its column 9 lies outside 1 to 5 and becomes 1, and its missing
    // salesman clears the 4 left by the previous customer.
    doc->SetEntidade(QStringLiteral("C2"));
    EXPECT_EQ(doc->Moeda(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(master->value("CAMBIO").toDouble(), 1.0);
    EXPECT_EQ(master->value("PRECO_VENDA").toInt(), 1);
    EXPECT_DOUBLE_EQ(master->value("DESCONTO_FINAL").toDouble(), 7.5);
    EXPECT_TRUE(master->value("VENDEDOR_ID").isNull());
    // A rate of 1.4 belongs to no currency here. Finding it unchanged afterwards shows that the
    // failed rate search wrote nothing, neither 1 nor a dollar rate.
    master->setValue("CAMBIO", 1.4);
    master->setValue("ENTIDADE_ID", 3);
    doc->SetEntidade(3);
    EXPECT_EQ(master->value("MOEDA_ID").toString(), QStringLiteral("GBP"));
    EXPECT_DOUBLE_EQ(master->value("CAMBIO").toDouble(), 1.4);
    // Exactly one message is expected in the whole test so far. The assertion is fatal because the
    // next line reads the first element.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().contains(QStringLiteral("câmbio"))) << texts.front().toStdString();

    // An unknown currency falls back to the euro at 1; an unknown entity is not kept.
    doc->SetMoeda(QStringLiteral("XYZ"));
    EXPECT_EQ(doc->Moeda(), QStringLiteral("EUR"));
    EXPECT_EQ(master->value("MOEDA_ID").toString(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(master->value("CAMBIO").toDouble(), 1.0);
    // With an id that matches no customer, Entidade() is null afterwards.
    doc->SetEntidade(99);
    EXPECT_TRUE(doc->Entidade().isNull());
}

TEST_F(DocPrecosTest, InactiveEntityClearsTheMastersEntityAndItsDefaults) {
    // The customer is made inactive before the document looks it up.
    kvtest::SystemFixture::exec(dm->WorkDatabase(),
                                QStringLiteral("UPDATE CLIENTES SET INACTIVO = 1 WHERE ID = 2;"));
    novo("FT");
    master->setValue("ENTIDADE_ID", 2);
    // The salesman and the discount start with values so that clearing them shows. The column goes
    // to 1 and the discount to 0, not to the 7.5 of the refused customer.
    master->setValue("VENDEDOR_ID", 4);
    master->setValue("DESCONTO_FINAL", 3.0);
    doc->SetEntidade(2);
    EXPECT_TRUE(master->value("ENTIDADE_ID").isNull());
    EXPECT_TRUE(master->value("VENDEDOR_ID").isNull());
    EXPECT_EQ(master->value("PRECO_VENDA").toInt(), 1);
    EXPECT_DOUBLE_EQ(master->value("DESCONTO_FINAL").toDouble(), 0.0);
}

TEST_F(DocPrecosTest, LocateEntityWorksHeaderAndWarehouse) {
    // The type of the value picks the search: text is looked up as the customer's key, a number as
    // its id.
    EXPECT_TRUE(doc->LocateEntidade(QVariant(QStringLiteral("C2"))));
    EXPECT_EQ(entidades->value("ID").toInt(), 2);
    EXPECT_TRUE(doc->LocateEntidade(QVariant(3)));
    EXPECT_EQ(entidades->value("PK").toString(), QStringLiteral("C3"));
    EXPECT_TRUE(doc->LocateEntidade(qint64(1))); // the id locate after a key one
    EXPECT_FALSE(doc->LocateEntidade(QVariant(QStringLiteral("C9"))));

    // The header before and after the master opens.
    EXPECT_EQ(doc->DocNumero(), 0);
    EXPECT_EQ(doc->DocTipo(), QString());
    EXPECT_EQ(doc->Doc_Destino(), -1);
    EXPECT_EQ(doc->GetArmazemStock(), 0);
    novo("FT");
    master->setValue("NUMERO", 12);
    master->setValue("ANO", 2026);
    master->setValue("FILIAL", QStringLiteral("P"));
    master->setValue("DESTINO", 0);
    EXPECT_EQ(doc->DocNumero(), 12);
    EXPECT_EQ(doc->DocAno(), 2026);
    EXPECT_EQ(doc->DocTipo(), QStringLiteral("FT"));
    EXPECT_EQ(doc->DocSerie(), QStringLiteral("A"));
    EXPECT_EQ(doc->DocFilial(), QStringLiteral("P"));
    EXPECT_EQ(doc->DocData().date(), kDataPrecos);
    EXPECT_EQ(doc->Doc_Destino(), 0);

    FibDataSet* obras = select(dm->WorkDatabase(), "SELECT * FROM OBRAS");
    // The works set is bound in this test alone, as SetUp leaves it out.
    doc->SetTblObras(obras);
    doc->SetObra(7);
    EXPECT_EQ(master->value("OBRA_ID").toInt(), 7);
    // No work has the id 70. Obra() becomes null, but the header keeps the 7 it had, unlike an
    // inactive customer, whose id is cleared from the header.
    doc->SetObra(70);
    EXPECT_TRUE(doc->Obra().isNull());
    EXPECT_EQ(master->value("OBRA_ID").toInt(), 7);

    // Moving the lines: each line's own article gives its cost, and a line already in
    // the warehouse is not touched.
    linhaDe("A1");
    linhas->setValue("Armazem", 2);
    // The warehouse comes from the current line, which is not posted yet.
    EXPECT_EQ(doc->GetArmazemStock(), 2);
    linhas->post();
    linhas->append();
    linhaDe("A3");
    linhas->setValue("Armazem", 5);
    linhas->post();
    int posts = 0;
    // The counter is attached after both lines are stored, so it counts just the posts made by
    // ChangeArmazemLinhas.
    linhas->beforePost.add([&posts](DataSet&) { ++posts; });
    // A1 moves from warehouse 2 to 5 and is posted once; A3 is already in 5 and is skipped.
    doc->ChangeArmazemLinhas(5);
    EXPECT_EQ(posts, 1);
    // The controls have to be enabled again after the loop, or the grids bound to the lines would
    // stop following them.
    EXPECT_FALSE(linhas->controlsDisabled());
    EXPECT_EQ(linhas->lookup("REF_ARTIGO", QStringLiteral("A1"), "Armazem").toInt(), 5);
    // A3 was the last article located before the call, and its cost is 0.20. The 1.50 shows that
    // the article of the moved line was located again.
    EXPECT_DOUBLE_EQ(linhas->lookup("REF_ARTIGO", QStringLiteral("A1"), "Custo_Un").toDouble(), 1.5);
    // With both lines now in warehouse 5, a second call posts nothing and the count stays at 1.
    doc->ChangeArmazemLinhas(5);
    EXPECT_EQ(posts, 1);
}
