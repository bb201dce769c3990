// Composite articles on a document: child lines per component with their price rules,
// the kinds an editor expands, the composite's cost, the document's currency and the
// rescaling of the children.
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

// AG an aggregate and CP a composite of the same three components: C1 twice in boxes
// of 6 at sale price 3, C2 once at its own price 12.5 in boxes of 6, C3 half a unit in
// packs of 2 at the purchase price with its purchase discounts. X a plain article.
const char* kCompostosCompany =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR', IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('FT', 'Factura', 0, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO, IVA_VENDA_ID) VALUES ('AG', 'Kit', 'UN', "
    "2, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO, IVA_VENDA_ID) VALUES ('CP', 'Composto', "
    "'UN', 1, "
    "1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID) VALUES ('X', 'Simples', 'UN', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID, TIPO_ARTIGO) VALUES ('C1', 'Tijolo', 'UN', "
    "1, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID, TIPO_ARTIGO) VALUES ('C2', 'Montagem', "
    "'H', 1, "
    "1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, IVA_VENDA_ID, TIPO_ARTIGO) VALUES ('C3', 'Cola', 'KG', "
    "1, 0);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1, PRECO_VENDA3, DESCONTO1, "
    "DESCONTO2, DESCONTO3) VALUES ('C1', 1, 1.5, 2.5, 4, 0, 0, 0);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1) VALUES ('C2', 2, 3, 20);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1, DESCONTO1, DESCONTO2, "
    "DESCONTO3) VALUES ('C3', 3, 2, 9, 5, 6, 0.5);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('AG', 99, 100);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('X', 1, 7);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO, "
    "PRECO) VALUES ('AG', 1, 'C1', 'Tijolo (cx)', 2, 'CX', 6, 3, NULL);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO, "
    "PRECO) VALUES ('AG', 2, 'C2', 'Montagem', 1, 'CX', 6, -3, 12.5);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO, "
    "PRECO) VALUES ('AG', 3, 'C3', 'Cola', 0.5, 'PK', 2, -2, NULL);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) "
    "VALUES ('CP', 1, 'C1', 'Tijolo', 1, 'UN', 1, 1);\n";

struct DocCompostosTest : kvtest::CompanyFixture {
    std::unique_ptr<TDocumento> doc;
    FibDataSet* master = nullptr;
    FibDataSet* componentes = nullptr;
    MemTable* linhas = nullptr;
    MemTable* temp = nullptr;

    void SetUp() override {
        // The check has to wrap the call: a fatal failure inside openCompany returns only from
        // that function, and the rest of the set-up would run without a company.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kCompostosCompany)));
        FibDataSet* cfg = select("SELECT * FROM TAB_GERAL WHERE FILIAL = ''");
        cfg->open();
        // The LEFT JOIN keeps articles without a price row. The script gives CP none, and an inner
        // join could leave it out of reach of LocateArtigo.
        FibDataSet* artigos = select(
            "SELECT A.*, P.PRECO_CUSTO, P.PRECO_COMPRA, P.PRECO_VENDA1, P.PRECO_VENDA2, P.PRECO_VENDA3, "
            "P.PRECO_VENDA4, P.PRECO_VENDA5, P.DESCONTO1, P.DESCONTO2, P.DESCONTO3, P.DESCONTO1_VENDA, "
            "P.DESCONTO2_VENDA, P.DESCONTO3_VENDA, P.DESCONTO_MAXIMO FROM ARTIGOS A "
            "LEFT JOIN ARTIGOS_PRECOS P ON P.CODIGO = A.CODIGO");
        // The header dataset is opened for its columns, and the header under test is the row
        // appended further down. The table name and the generated SQL are set before opening
        // because a header row is then edited through it.
        master = select("SELECT * FROM DOCUMENTOS D WHERE D.ID = -1");
        master->setUpdateTableName(QStringLiteral("DOCUMENTOS"));
        master->prepareFields();
        master->generateModifySql();
        componentes = NewFIBDataSet(&owner, db());
        componentes->setSelectSql(TDocumento::SqlArtigosCompostos());
        linhas = new MemTable(&owner);
        DefineMemDocLinhas(*linhas);
        temp = new MemTable(&owner);
        // The second line table is attached to the first instead of being defined on its own, so
        // both work on the same lines with separate cursors.
        temp->attachTo(linhas);
        auto* memIvas = new MemTable(&owner);
        DefineMemDocIvas(*memIvas);

        doc = std::make_unique<TDocumento>(*dm);
        // The tables are handed over before the document type is chosen, the VAT table filled or a
        // line entered, since those calls work through them.
        doc->SetTblTipoDoc(select("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        doc->SetTblCfgGeral(cfg);
        doc->SetTblIvas(select("SELECT * FROM TAB_IVAS ORDER BY ID"));
        doc->SetTblArtigos(artigos);
        doc->SetTblArtigosCompostos(componentes);
        doc->SetTblDocMaster(master);
        doc->SetTblMemDocLinhas(linhas);
        doc->SetTblMemDocTempLinhas(temp);
        doc->SetTblMemDocIvas(memIvas);

        doc->SetTipoDoc(QStringLiteral("FT"));
        master->open();
        master->append();
        master->setValue("TIPO_DOC", QStringLiteral("FT"));
        master->setValue("SERIE", QStringLiteral("A"));
        master->setValue("DATA", QDate(2026, 6, 1));
        // The header starts in the company's own currency at rate 1, so prices in the tests come
        // out as the script has them unless a test changes both fields.
        master->setValue("MOEDA_ID", QStringLiteral("EUR"));
        master->setValue("CAMBIO", 1.0);
        doc->FillTblMemDocIvas();
        linhas->open();
        // Line 1 a plain article; line 2 the one being entered.
        linha("X", 1);
        linhas->post();
        linha("AG", 1);
    }

    // The document goes first, while the tables and data module it was given still exist.
    void TearDown() override { doc.reset(); }

    // Enters a line the way an editor would: append, defaults, article lookup, then UpDateLinha to
    // fill it from the article. The row is left unposted. A failed lookup ends only this helper,
    // not the calling test.
    void linha(const char* codigo, double qtd) {
        linhas->append();
        doc->InitTblMemDocLinhas();
        ASSERT_TRUE(doc->LocateArtigo(QString::fromLatin1(codigo), false));
        linhas->setValue("Codigo", QString::fromLatin1(codigo));
        linhas->setValue("REF_ARTIGO", QString::fromLatin1(codigo));
        linhas->setValue("Qtd", qtd);
        linhas->setValue("QtdFactor", 1.0);
        doc->UpDateLinha(-1);
        // Set again so the line ends with the caller's quantity whatever UpDateLinha left in it.
        linhas->setValue("Qtd", qtd);
    }

    // Linha|Parent_Linha|Codigo|QtdInicial|Qtd|Preco|Desconto_1..3 of every line.
    QStringList lines() {
        QStringList out;
        // Settles a pending append or edit first, so the line being entered is counted too. The
        // walk moves the cursor to the end, so callers locate a line again before reading its
        // fields.
        linhas->checkBrowseMode();
        for (linhas->first(); !linhas->eof(); linhas->next()) {
            QStringList row;
            for (const char* f : {"Linha", "Parent_Linha", "Codigo", "QtdInicial", "Qtd", "Preco",
                                  "Desconto_1", "Desconto_2", "Desconto_3"})
                row << linhas->value(QString::fromLatin1(f)).toString();
            // The position in the row matters to callers: section 4 is Qtd and section 5 is Preco.
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }

    // Queries the database directly, so it shows the stored cost and not a value held by the open
    // article dataset.
    double custo(const char* codigo) {
        return kvtest::scalar(dm->WorkDatabase(),
                              QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE "
                                             "CODIGO = :C"),
                              {{QStringLiteral("C"), QString::fromLatin1(codigo)}})
            .toDouble();
    }
};

// A bit mask of the kinds to expand. This one admits AG and leaves out CP; kinds are combined with
// |.
const TSetTipoComposto kAgregados = TipoCompostoBit(tcAgregado);

} // namespace

TEST_F(DocCompostosTest, AggregateAppendsOneChildPerComponentAfterTheLinesWithItsPriceRule) {
    ASSERT_TRUE(doc->CheckComposto(QStringLiteral("AG"), 2, kAgregados));
    EXPECT_EQ(lines(), (QStringList{
                           "1|-1|X|1|1|7|0|0|0", "2|-1|AG|1|1|100|0|0|0",
                           "3|2|C1|2|2|24|0|0|0",     // sale price 3 x box of 6
                           "4|2|C2|1|1|12.5|0|0|0",   // its own price, no factor
                           "5|2|C3|0.5|0.5|4|5|6|0.5" // purchase price x pack of 2, its discounts
                       }));
    ASSERT_TRUE(linhas->locate(QStringLiteral("Linha"), 2));
    EXPECT_TRUE(linhas->value("Tem_Linhas").toBool());
    ASSERT_TRUE(linhas->locate(QStringLiteral("Linha"), 3));
    EXPECT_EQ(linhas->value("Un").toString(), QStringLiteral("CX"));
    // 2 x 24: the box factor is already in the price and must not be applied to the quantity as
    // well.
    EXPECT_DOUBLE_EQ(linhas->value("Total").toDouble(), 48);
    // The composite's cost from its components: 2 x 6 x 1 + 1 x 6 x 2 + 0.5 x 2 x 3.
    EXPECT_DOUBLE_EQ(custo("AG"), 27);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(DocCompostosTest, KindsNotExpandedAndAnArticleTableElsewhereAddNothing) {
    linhas->cancel();
    linha("CP", 1);
    EXPECT_FALSE(doc->CheckComposto(QStringLiteral("CP"), 2, kAgregados));
    EXPECT_EQ(lines().size(), 2);
    // The script stores no cost for CP, so this 1 comes from the recalculation: 1 x 1 x C1's cost
    // of 1.
    EXPECT_DOUBLE_EQ(custo("CP"), 1); // the cost is recomputed all the same
    EXPECT_TRUE(doc->CheckComposto(QStringLiteral("CP"), 2, kAgregados | TipoCompostoBit(tcComposto)));
    EXPECT_EQ(lines().size(), 3);

    // AG is a kind in the mask, yet nothing is added while the article table stands on X:
    // CheckComposto relies on the current article row and does not look the code up itself.
    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("X"), false));
    EXPECT_FALSE(doc->CheckComposto(QStringLiteral("AG"), 2, kAgregados));
    EXPECT_EQ(lines().size(), 3);
}

// The rate multiplies each child's price, whatever rule produced it: 24, 12.5 and 4 become 48, 25
// and 8. C2's own price is converted like the others.
TEST_F(DocCompostosTest, ChildrenAreInTheDocumentsCurrency) {
    master->setValue("MOEDA_ID", QStringLiteral("USD"));
    master->setValue("CAMBIO", 2.0);
    ASSERT_TRUE(doc->CheckComposto(QStringLiteral("AG"), 2, kAgregados));
    const QStringList l = lines();
    // Fatal, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[2].section(QLatin1Char('|'), 5, 5), QStringLiteral("48"));
    EXPECT_EQ(l[3].section(QLatin1Char('|'), 5, 5), QStringLiteral("25"));
    EXPECT_EQ(l[4].section(QLatin1Char('|'), 5, 5), QStringLiteral("8"));
}

TEST_F(DocCompostosTest, AFailingCostGoesOnWithTheStoredCost) {
    // Replaces the cost procedure with one that raises an exception. The terminator is switched to
    // ^ because the body contains semicolons.
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QStringLiteral("SET TERM ^ ;\nALTER PROCEDURE CALCULA_CUSTO_COMPOSTOS (CODIGO_ARTIGO "
                       "VARCHAR(30)) RETURNS (RESULTADO SMALLINT) AS BEGIN EXCEPTION "
                       "E_DOC_NAO_EXISTE; END^\nSET TERM ; ^\n"));
    ASSERT_TRUE(doc->CheckComposto(QStringLiteral("AG"), 2, kAgregados));
    EXPECT_EQ(lines().size(), 5);
    // 99 is the cost from the script, where a working recalculation gives 27.
    EXPECT_DOUBLE_EQ(custo("AG"), 99);
    // The failed call must not leave the header's update transaction open.
    EXPECT_FALSE(master->updateTransaction().isActive());
}

TEST_F(DocCompostosTest, ParentFromOneToThreeRescalesEveryChild) {
    ASSERT_TRUE(doc->CheckComposto(QStringLiteral("AG"), 2, kAgregados));
    doc->CalcularDocLinhas(true);
    ASSERT_TRUE(linhas->locate(QStringLiteral("Linha"), 2));
    linhas->edit();
    linhas->setValue("Qtd", 3.0);
    // The parent is recalculated and posted before its children are rescaled, and the cursor stays
    // on it, since UpDateChildLinhasQtd takes the current line as the parent.
    doc->CalcularDocLinhaChanges(linhas);
    linhas->post();
    doc->UpDateChildLinhasQtd();
    // Rescaling must leave no filter on the second table and the main cursor still on the parent.
    EXPECT_FALSE(temp->filtered());
    EXPECT_EQ(linhas->value("Linha").toInt(), 2);
    QStringList qtds;
    for (const QString& l : lines()) qtds << l.section(QLatin1Char('|'), 4, 4);
    // With the parent at 3, the children's 2, 1 and 0.5 become 6, 3 and 1.5. X, which belongs to
    // no composite, keeps 1.
    EXPECT_EQ(qtds, (QStringList{"1", "3", "6", "3", "1.5"}));
    // Each child worked out whole at its new quantity: in its article's base units (the
    // box of the component row prices it, the article knows no such unit), its total
    // after its discounts, its VAT; the document's totals follow.
    const struct {
        int linha;
        double qtdTotal, total, iva;
    } filhas[] = {{3, 6, 144, 33.12}, {4, 3, 37.5, 8.625}, {5, 1.5, 4.86, 1.1178}};
    // C3 shows the discount order: 1.5 x 4 = 6, less 5% is 5.7, less 6% is 5.358, less the third
    // discount as an amount of 0.5 is 4.858, rounded to 4.86. VAT at 23% is taken on the rounded
    // total, giving 1.1178.
    for (const auto& c : filhas) {
        SCOPED_TRACE(c.linha);
        ASSERT_TRUE(linhas->locate(QStringLiteral("Linha"), c.linha));
        EXPECT_DOUBLE_EQ(linhas->value("QtdTotal").toDouble(), c.qtdTotal);
        EXPECT_DOUBLE_EQ(linhas->value("Total").toDouble(), c.total);
        EXPECT_NEAR(linhas->value("VIva").toDouble(), c.iva, 1e-9);
    }
    const double total = master->value("TOTAL").toDouble();
    // Without this, two totals of zero would pass the comparison below.
    EXPECT_GT(total, 0);
    doc->CalcularDocLinhas(true);
    EXPECT_DOUBLE_EQ(master->value("TOTAL").toDouble(), total) << "as a complete recalculation has it";

    // A line heading nothing changes nothing.
    ASSERT_TRUE(linhas->locate(QStringLiteral("Linha"), 1));
    linhas->edit();
    linhas->setValue("Qtd", 5.0);
    linhas->post();
    doc->UpDateChildLinhasQtd();
    qtds.clear();
    for (const QString& l : lines()) qtds << l.section(QLatin1Char('|'), 4, 4);
    EXPECT_EQ(qtds, (QStringList{"5", "3", "6", "3", "1.5"}));
}
