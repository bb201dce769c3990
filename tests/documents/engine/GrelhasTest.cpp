// Size/colour grids on a fixture company: article X with the colours AZ and VM and the
// sizes 38 and 40; article L with three sizes.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "documents/engine/DocKind.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/Grelhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Follows size and colour grids from the article's lists to the document's lines.
// GerarGrelhasArtigo writes one reference per colour and size; TGrelhas turns stock or a line's
// rows into a table with colours down and sizes across, and writes changed cells back.
// OptimizarGrelhasDoc removes measures that sum to zero, and ConverterRefsEmGrelhas gathers
// reference lines into grid lines. Tests that need stored references call gerar first, because the
// script creates just the lists and the articles.
const char* kScript =
    "INSERT INTO TAB_GRELHAS (ID, CODIGO, DESIGNACAO) VALUES (1, 'COR', 'Cores');\n"
    "INSERT INTO TAB_GRELHAS (ID, CODIGO, DESIGNACAO) VALUES (2, 'TAM', 'Tamanhos');\n"
    "INSERT INTO TAB_GRELHAS (ID, CODIGO, DESIGNACAO) VALUES (3, 'TL', 'Letras');\n"
    // Stored out of order: the list's ORDEM decides.
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (1, 'COR', 'VM', "
    "'Vermelho', 2);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (2, 'COR', 'AZ', 'Azul', "
    "1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (3, 'TAM', '40', '40', "
    "2);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (4, 'TAM', '38', '38', "
    "1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, ORDEM) VALUES (5, 'TL', 'S', 1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, ORDEM) VALUES (6, 'TL', 'M', 2);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, ORDEM) VALUES (7, 'TL', 'L', 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, GRELHAS_MEDIDA_VER, UNIDADE_ID) "
    "VALUES ('X', 'Camisa', 1, 'COR', 'TAM', 'UN');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, GRELHAS_MEDIDA_VER) "
    "VALUES ('L', 'Casaco', 1, 'COR', 'TL');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('S', 'Simples', 0);\n";

// Opens the company and offers the tables that the grid code works on. ConverterTest builds on it
// and adds a document.
struct GrelhasTest : kvtest::CompanyFixture {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromLatin1(kScript))); }

    QVariant scalar(const QString& sql) { return kvtest::scalar(db(), sql); }

    // Without an update table the result is a plain query. With one, the dataset gets a key filled
    // by a generator and its modifying SQL; the fields are prepared first because that SQL is
    // generated from them.
    FibDataSet* table(const QString& sql, const QString& updateTable = {}) {
        FibDataSet* ds = select(sql);
        if (!updateTable.isEmpty()) {
            ds->setUpdateTableName(updateTable);
            ds->setKeyFields(QStringLiteral("ID"));
            ds->setKeyGenerator(QStringLiteral("ID"));
            ds->prepareFields();
            ds->generateModifySql();
        }
        return ds;
    }

    // The grid rows of an article made as the article window makes them.
    void gerar(const QString& artigo) {
        FibDataSet* artigos = table(QStringLiteral("SELECT * FROM ARTIGOS"), QStringLiteral("ARTIGOS"));
        FibDataSet* grelhas = table(QStringLiteral("SELECT * FROM ARTIGOS_GRELHAS ORDER BY ORDEM"),
                                    QStringLiteral("ARTIGOS_GRELHAS"));
        // Nothing is committed here, while referencias reads in a transaction of its own, so the
        // rows have to be committed by the time the call returns.
        Transaction tr(db());
        GerarGrelhasArtigo(*dm, artigo, artigos, grelhas, &tr, -1, QVariant(), QVariant());
    }

    // A memory grid table with the document's columns.
    MemTable* memGrelhas() {
        auto* t = new MemTable(&owner);
        for (const char* f : {"CODIGO", "REFERENCIA", "HOR", "VER"})
            t->addField(QString::fromLatin1(f), FieldType::String, 40);
        for (const char* f : {"LINHA", "ORDEM", "ARMAZEM_ID", "VENDEDOR_ID"})
            t->addField(QString::fromLatin1(f), FieldType::Integer);
        t->addField(QStringLiteral("QTD"), FieldType::Float);
        // The index makes the table run by line and then by ORDEM, whatever order the rows were
        // added in. rowsOf and the expected lists depend on that order.
        t->addIndex(QStringLiteral("LINHA;ORDEM"), QStringLiteral("LINHA;ORDEM"));
        t->setIndexName(QStringLiteral("LINHA;ORDEM"));
        t->open();
        return t;
    }

    // The reference is article, colour and size put together: X, AZ and 38 give XAZ38. Without an
    // ORDEM the rows share 0.
    static void addRow(DataSet& t, const QString& artigo, const QString& hor, const QString& ver, int linha,
                       double qtd, int ordem = 0) {
        t.append();
        t.setValue("CODIGO", artigo);
        t.setValue("HOR", hor);
        t.setValue("VER", ver);
        t.setValue("REFERENCIA", artigo + hor + ver);
        t.setValue("LINHA", linha);
        t.setValue("ORDEM", ordem);
        t.setValue("QTD", qtd);
        t.post();
    }

    // "REFERENCIA:ORDEM:QTD" of the rows of a line, in the table's order.
    static QStringList rowsOf(DataSet& t, int linha) {
        // Walks the whole table and leaves the cursor past the last row, so a test that reads a
        // particular row afterwards has to locate it again.
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            if (t.value("LINHA").toInt() == linha)
                out << QStringLiteral("%1:%2:%3")
                           .arg(t.value("REFERENCIA").toString())
                           .arg(t.value("ORDEM").toInt())
                           .arg(t.value("QTD").toDouble());
        return out;
    }
};

// "REFERENCIA:ORDEM" of the article's live references, in ORDEM order.
QStringList referencias(Database& db, const QString& artigo) {
    Transaction tr(db, TransactionOptions::reading());
    // Withdrawn references drop out whether their rows were deleted or marked ANULADO, so the
    // deletion tests hold for both.
    Query q(tr,
            QStringLiteral("SELECT REFERENCIA, ORDEM FROM ARTIGOS_GRELHAS WHERE CODIGO = :C AND ANULADO = 0 "
                           "ORDER BY ORDEM"));
    q.setParam(QStringLiteral("C"), artigo);
    q.execute();
    QStringList out;
    while (q.next()) out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    return out;
}

} // namespace

TEST_F(GrelhasTest, GeneratedReferencesFollowTheListsAndTakeBarCodesWhenAsked) {
    struct Case {
        int barcodeGrelhas;
        bool cb1;
        bool cb2;
    };
    // BARCODE_GRELHAS chooses the target: 0 gives no bar codes, 1 fills the first field and 2 the
    // second.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        // The references are removed and the counter set back to 10, so each case starts from the
        // same state.
        exec(QStringLiteral(
                 "DELETE FROM ARTIGOS_GRELHAS;\n"
                 "UPDATE TAB_GERAL SET BARCODE_GRELHAS = %1, BARCODE_TIPO = 0, BARCODE_PREFIXO = '560', "
                 "BARCODE_CONTADOR = 10 WHERE FILIAL = '';")
                 .arg(c.barcodeGrelhas));
        gerar(QStringLiteral("X"));
        // Colours run in the outer loop and sizes in the inner one, counted from 0: VM is the
        // second colour and 38 the first size, so XVM38 gets 1 * 2 + 0 = 2.
        EXPECT_EQ(referencias(db(), QStringLiteral("X")),
                  QStringList({"XAZ38:0", "XAZ40:1", "XVM38:2", "XVM40:3"}));
        // Counting distinct codes of full length tests two things at once: a code repeated on two
        // references or one of another length would bring the result below 4.
        const int cb1 =
            scalar("SELECT COUNT(DISTINCT CODIGO_BARRAS1) FROM ARTIGOS_GRELHAS WHERE CODIGO = 'X' "
                   "AND CHAR_LENGTH(CODIGO_BARRAS1) = 13")
                .toInt();
        const int cb2 =
            scalar("SELECT COUNT(DISTINCT CODIGO_BARRAS2) FROM ARTIGOS_GRELHAS WHERE CODIGO = 'X' "
                   "AND CHAR_LENGTH(CODIGO_BARRAS2) = 13")
                .toInt();
        EXPECT_EQ(cb1, c.cb1 ? 4 : 0) << c.barcodeGrelhas;
        EXPECT_EQ(cb2, c.cb2 ? 4 : 0) << c.barcodeGrelhas;
    }
    // An unknown article makes nothing.
    gerar(QStringLiteral("NADA"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ARTIGOS_GRELHAS WHERE CODIGO = 'NADA'").toInt(), 0);
}

TEST_F(GrelhasTest, StockPerCellOfOneWarehouseAndNoGridForASimpleArticle) {
    gerar(QStringLiteral("X"));
    exec(QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('X', 'XAZ40', 1, 0, 1, 0, 5);\n"
                        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('X', 'XVM38', 1, 0, 1, 0, 2);\n"
                        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('X', 'XVM38', 2, 0, 1, 0, 50);\n"));
    FibDataSet* artigos = table(QStringLiteral("SELECT * FROM ARTIGOS WHERE CODIGO = :C"));
    FibDataSet* medidas = table(QStringLiteral("SELECT * FROM TAB_GRELHAS_LINHAS ORDER BY ORDEM"));
    TGrelhas g(*dm);
    // No document table is given, because this grid shows stored stock and not the quantities of a
    // line.
    g.SetTables(nullptr, artigos, medidas, nullptr);
    artigos->setParam(QStringLiteral("C"), QStringLiteral("X"));
    artigos->open();
    // No line (-1) and warehouse 1, with stock asked for. The 50 of XVM38 in warehouse 2 must stay
    // out, which is why that cell shows 2.
    g.Load(QStringLiteral("X"), -1, 1, true);
    ASSERT_TRUE(g.TemGrelhas()) << texts.join(" | ").toStdString();
    EXPECT_EQ(g.Tamanhos(), QStringList({"38", "40"}));
    // Two sizes plus colour, name and total make 5 columns; the article with three sizes has 6 in
    // the next test.
    EXPECT_EQ(g.ColCount(), 5);
    MemTable& c = g.Cells();
    QStringList rows;
    for (c.first(); !c.eof(); c.next())
        rows << QStringLiteral("%1 %2 %3 %4 = %5")
                    .arg(c.value("Cor").toString(), c.value("Nome").toString(),
                         c.value(g.SizeField(0)).toString(), c.value(g.SizeField(1)).toString(),
                         c.value("Total").toString());
    EXPECT_EQ(rows, QStringList({"AZ Azul 0 5 = 5", "VM Vermelho 2 0 = 2"}));
    EXPECT_EQ(g.TotalGeral(), 7);

    // An article without a grid empties the cells.
    artigos->close();
    // The article dataset is reopened on the new code before Load. S has no grid, so the cells and
    // totals of X must not remain.
    artigos->setParam(QStringLiteral("C"), QStringLiteral("S"));
    artigos->open();
    g.Load(QStringLiteral("S"), -1, 1, true);
    EXPECT_FALSE(g.TemGrelhas());
    EXPECT_EQ(g.ColCount(), 0);
    EXPECT_EQ(g.TotalGeral(), 0);
}

TEST_F(GrelhasTest, LineCellsSumIntoTheRowTotalAndSaveBackWithTheirOrder) {
    FibDataSet* artigos = table(QStringLiteral("SELECT * FROM ARTIGOS WHERE CODIGO = 'L'"));
    artigos->open();
    FibDataSet* medidas = table(QStringLiteral("SELECT * FROM TAB_GRELHAS_LINHAS ORDER BY ORDEM"));
    MemTable* mem = memGrelhas();
    int ordem = 0;
    // Six cells with quantity 0 and ORDEM 0 to 5, so that the renumbering from 1 is visible after
    // saving.
    for (const char* cor : {"AZ", "VM"})
        for (const char* t : {"S", "M", "L"}) addRow(*mem, "L", cor, t, 3, 0, ordem++);
    addRow(*mem, "L", "AZ", "S", 4, 9); // another line of the same article
    TGrelhas g(*dm);
    g.SetTables(mem, artigos, medidas, nullptr);
    g.Load(QStringLiteral("L"), 3, -1, false);
    ASSERT_EQ(g.RowCount(), 2) << texts.join(" | ").toStdString();
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.TotalGeral(), 0);

    MemTable& c = g.Cells();
    c.first();
    // The first row is AZ and this one VM; SizeField(1) is the second size, M. The 2 therefore
    // belongs to LVMM.
    c.next();
    c.edit();
    c.setValue(g.SizeField(1), 2);
    c.post();
    EXPECT_EQ(c.value("Total").toInt(), 2);
    EXPECT_EQ(g.TotalGeral(), 2);

    // Rewritten: ORDEM 1.. row by row, then column by column; the other line untouched.
    ASSERT_TRUE(g.SaveData(QStringLiteral("L"), true, mem, 3, 1, 7));
    EXPECT_FALSE(mem->filtered());
    EXPECT_EQ(rowsOf(*mem, 3),
              QStringList({"LAZS:1:0", "LAZM:2:0", "LAZL:3:0", "LVMS:4:0", "LVMM:5:2", "LVML:6:0"}));
    EXPECT_EQ(rowsOf(*mem, 4), QStringList({"LAZS:0:9"}));
    EXPECT_TRUE(mem->locate("REFERENCIA;LINHA", QVariantList{"LVMM", 3}));
    EXPECT_EQ(mem->value("ARMAZEM_ID").toInt(), 1);
    EXPECT_EQ(mem->value("VENDEDOR_ID").toInt(), 7);

    // In place: existing references keep their rows and take the counter as it stands.
    c.first();
    c.edit();
    c.setValue(g.SizeField(0), 4);
    c.post();
    ASSERT_TRUE(g.SaveData(QStringLiteral("L"), false, mem, 3, 1, 7));
    EXPECT_EQ(rowsOf(*mem, 3),
              QStringList({"LAZS:0:4", "LAZM:0:0", "LAZL:0:0", "LVMS:0:0", "LVMM:0:2", "LVML:0:0"}));
    EXPECT_EQ(mem->recordCount(), 7);
}

TEST_F(GrelhasTest, ASingleColourStillHasItsTotal) {
    FibDataSet* artigos = table(QStringLiteral("SELECT * FROM ARTIGOS WHERE CODIGO = 'X'"));
    artigos->open();
    FibDataSet* medidas = table(QStringLiteral("SELECT * FROM TAB_GRELHAS_LINHAS ORDER BY ORDEM"));
    MemTable* mem = memGrelhas();
    addRow(*mem, "X", "AZ", "38", 1, 1);
    addRow(*mem, "X", "AZ", "40", 1, 3);
    {
        TGrelhas g(*dm);
        g.SetTables(mem, artigos, medidas, nullptr);
        g.Load(QStringLiteral("X"), 1, -1, false);
        ASSERT_EQ(g.RowCount(), 1);
        // Load leaves the cursor on the single row, so its total of 1 + 3 can be read without
        // moving.
        EXPECT_EQ(g.Cells().value("Total").toInt(), 4);
        EXPECT_EQ(g.TotalGeral(), 4);
        EXPECT_TRUE(mem->filtered());
    }
    // The document's table is given back whole.
    EXPECT_FALSE(mem->filtered());
    EXPECT_TRUE(mem->active());
}

TEST_F(GrelhasTest, OptimisingDropsAMeasureWhoseQuantitiesSumToZeroOnThatLineOnly) {
    MemTable* mem = memGrelhas();
    auto* copia = new MemTable(&owner);
    // The copy looks at the same rows through a filter of its own, so it can sum a measure while
    // the rows are walked in the other table.
    copia->attachTo(mem);
    addRow(*mem, "X", "AZ", "38", 1, 1, 0);
    addRow(*mem, "X", "AZ", "40", 1, 0, 1);
    addRow(*mem, "X", "VM", "38", 1, 0, 2);
    addRow(*mem, "X", "VM", "40", 1, 0, 3);
    addRow(*mem, "X", "AZ", "38", 2, 2, 0);
    addRow(*mem, "X", "AZ", "40", 2, -2, 1);
    addRow(*mem, "X", "VM", "38", 2, 0, 2);
    addRow(*mem, "X", "VM", "40", 2, 5, 3);
    auto left = [&] {
        QStringList out;
        for (mem->first(); !mem->eof(); mem->next())
            out << mem->value("LINHA").toString() + QLatin1Char(' ') + mem->value("REFERENCIA").toString();
        return out;
    };

    OptimizarGrelhasDoc(true, mem, copia); // sizes: 40 of line 1 (0 + 0) goes, of line 2 stays
    EXPECT_EQ(left(), QStringList({"1 XAZ38", "1 XVM38", "2 XAZ38", "2 XAZ40", "2 XVM38", "2 XVM40"}));

    OptimizarGrelhasDoc(false, mem, copia); // colours: VM of line 1 (0) and AZ of line 2 (2 - 2)
    EXPECT_EQ(left(), QStringList({"1 XAZ38", "2 XVM38", "2 XVM40"}));
    EXPECT_FALSE(copia->filtered());
}

// Withdrawing a measure or a whole grid asks the database first whether stock movements exist.
// Both a yes and a failing question must leave the references as they are and tell the user.
TEST_F(GrelhasTest, DeletingIsRefusedWithMovementsAndWhenTheCheckFails) {
    gerar(QStringLiteral("X"));
    TGrelhas g(*dm);

    // tmAmbas withdraws nothing; a colour without movements goes.
    EXPECT_FALSE(g.DelMedida(tmAmbas, QStringLiteral("X"), QStringLiteral("AZ")));
    EXPECT_EQ(referencias(db(), QStringLiteral("X")).size(), 4);
    EXPECT_TRUE(g.DelMedida(tmCor, QStringLiteral("X"), QStringLiteral("AZ")));
    // The remaining references keep the ORDEM they had; nothing is renumbered after a withdrawal.
    EXPECT_EQ(referencias(db(), QStringLiteral("X")), QStringList({"XVM38:2", "XVM40:3"}));

    // A movement of size 40 keeps size 40 and the whole grid; size 38 may go.
    exec(QStringLiteral(
        "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
        "CODIGO, HOR, VER, IS_REFERENCIA, QTD_TOTAL, STK_DELTA) "
        "VALUES ('FT', 'A', 2026, 1, CURRENT_DATE, 1, 'X', 'XVM40', 'VM', '40', 1, 1, -1);"));
    texts.clear();
    EXPECT_FALSE(g.DelMedida(tmTamanho, QStringLiteral("X"), QStringLiteral("40")));
    EXPECT_FALSE(g.DelGrelha(QStringLiteral("X")));
    // Two refusals, one for the size and one for the whole grid, give the same warning twice.
    EXPECT_EQ(texts, QStringList(2, QStringLiteral("Não pode alterar esta grelha. Já existem movimentos de "
                                                   "stock para este produto.")));
    EXPECT_EQ(kinds.last(), MessageKind::Warning);
    EXPECT_TRUE(g.DelMedida(tmTamanho, QStringLiteral("X"), QStringLiteral("38")));
    EXPECT_EQ(referencias(db(), QStringLiteral("X")), QStringList({"XVM40:3"}));

    // A check that fails refuses too, with its error.
    gerar(QStringLiteral("L"));
    // The check's procedure is replaced by one that divides by zero, so it raises when called and
    // not when it is created. SET TERM changes the terminator because the body itself contains
    // semicolons.
    exec(QStringLiteral(
        "SET TERM ^ ;\n"
        "ALTER PROCEDURE ARTIGO_GRELHA_TEM_MOVIMENTOS (ARTIGO VARCHAR(30), MEDIDA_HOR VARCHAR(5), "
        "MEDIDA_VER VARCHAR(5)) RETURNS (CONTADOR INTEGER) AS\n"
        "DECLARE VARIABLE Z INTEGER = 0;\n"
        "BEGIN CONTADOR = 1 / Z; END^\n"
        "SET TERM ; ^\n"));
    texts.clear();
    EXPECT_FALSE(g.DelGrelha(QStringLiteral("L")));
    // The grid is still complete, two colours by three sizes, although L has no movements: an
    // unanswered question counts as a refusal.
    EXPECT_EQ(referencias(db(), QStringLiteral("L")).size(), 6);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(kinds.last(), MessageKind::Error);
}

namespace {

// Adds a document with empty lines and grids to the company. It is destroyed in TearDown, before
// the fixture whose data module and tables it uses.
struct ConverterTest : GrelhasTest {
    std::unique_ptr<TDocumento> doc;
    MemTable* linhas = nullptr;

    void SetUp() override {
        // The base part opens the company and has to come first: gerar and the document need its
        // database.
        GrelhasTest::SetUp();
        gerar(QStringLiteral("X"));
        gerar(QStringLiteral("L"));
        doc = std::make_unique<TDocumento>(*dm);
        linhas = new MemTable(&owner);
        DefineMemDocLinhas(*linhas);
        linhas->open();
        doc->SetTblMemDocLinhas(linhas);
        doc->SetTblDocGrelhas(table(QStringLiteral("SELECT * FROM DOCUMENTOS_GRELHAS")));
        doc->SetTblArtigos(table(QStringLiteral("SELECT * FROM ARTIGOS A")));
        doc->TblMemDocGrelhas()->open();
    }

    void TearDown() override { doc.reset(); }

    // Enters a line as if a reference had been typed as the code. IS_REFERENCIA marks it for
    // conversion and REF_ARTIGO names the article under which such lines are gathered.
    void referencia(const QString& artigo, const QString& ref, double qtd) {
        linhas->append();
        linhas->setValue("Codigo", ref);
        linhas->setValue("REF_ARTIGO", artigo);
        linhas->setValue("IS_REFERENCIA", true);
        linhas->setValue("Qtd", qtd);
        linhas->post();
    }

    // "Codigo Qtd" of the lines, grid lines marked with "#".
    QStringList lines() {
        QStringList out;
        for (linhas->first(); !linhas->eof(); linhas->next())
            out << QStringLiteral("%1%2 %3")
                       .arg(linhas->value("Tem_Grelhas").toBool() ? "#" : "",
                            linhas->value("Codigo").toString())
                       .arg(linhas->value("Qtd").toDouble());
        return out;
    }
};

} // namespace

TEST_F(ConverterTest, ReferenceLinesOfOneArticleBecomeOneGridLine) {
    referencia("X", "XAZ40", 2);
    linhas->append();
    linhas->setValue("Codigo", QStringLiteral("S"));
    linhas->setValue("Qtd", 1.0);
    linhas->post();
    referencia("X", "XVM38", 3);
    referencia("X", "XAZ40", 1);
    referencia("X", "XZZ99", 7); // not in the grid: stays as typed

    ASSERT_TRUE(ConverterRefsEmGrelhas(*doc)) << texts.join(" | ").toStdString();
    // The grid line comes last with 2 + 3 + 1 = 6, and the lines that stay keep their order. S is
    // not a reference, and XZZ99 has no cell in the grid of X.
    EXPECT_EQ(lines(), QStringList({"S 1", "XZZ99 7", "#X 6"}));
    ASSERT_TRUE(linhas->locate("Codigo", "X"));
    EXPECT_EQ(linhas->value("Descricao").toString(), QStringLiteral("Camisa"));
    EXPECT_EQ(linhas->value("Un").toString(), QStringLiteral("UN"));
    const int linha = linhas->value("Linha").toInt();
    // The grid has a row for each reference of the article, zeros included, in the article's own
    // order. The two lines of XAZ40 add up to 3.
    EXPECT_EQ(rowsOf(*doc->TblMemDocGrelhas(), linha),
              QStringList({"XAZ38:0:0", "XAZ40:1:3", "XVM38:2:3", "XVM40:3:0"}));
    // No grid row may be left under the line number -1, which belongs to no line of the document.
    EXPECT_EQ(rowsOf(*doc->TblMemDocGrelhas(), -1), QStringList());
    EXPECT_FALSE(doc->IsWorking());
}

// Copying from an invoice, the grid line points at the invoice's line of the article;
// an article the invoice does not have gets no origin.
TEST_F(ConverterTest, TheGridLineKeepsItsOriginLine) {
    exec(QStringLiteral(
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO) VALUES ('FT', 'A', 2026, 7);\n"
        "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ARTIGO, CODIGO) "
        "VALUES ('FT', 'A', 2026, 7, 4, 'X', 'X');\n"));
    // These fields name the document being copied from and are set before the conversion, which
    // uses them to look up the origin line of each article.
    doc->REF_DOCUMENTO = int(tdVendasCompras);
    doc->REF_TIPO_DOC = QStringLiteral("FT");
    doc->REF_SERIE = QStringLiteral("A");
    doc->REF_ANO = 2026;
    doc->REF_NUMERO = 7;
    referencia("X", "XAZ40", 2);
    referencia("L", "LVMS", 1);

    ASSERT_TRUE(ConverterRefsEmGrelhas(*doc)) << texts.join(" | ").toStdString();
    ASSERT_TRUE(linhas->locate("Codigo", "X"));
    EXPECT_EQ(linhas->value("REF_DOC_LINHA").toInt(), 4);
    EXPECT_EQ(linhas->value("REF_NUMERO").toInt(), 7);
    EXPECT_EQ(linhas->value("REF_TIPO_DOC").toString(), QStringLiteral("FT"));
    ASSERT_TRUE(linhas->locate("Codigo", "L"));
    // The invoice has no line of L. The origin stays null, so it cannot be taken for a real line
    // number.
    EXPECT_TRUE(linhas->value("REF_DOC_LINHA").isNull());
}

TEST_F(ConverterTest, ALineThatCannotBeMadeIsReportedAndItsRowsDropped) {
    referencia("X", "XAZ38", 1);
    referencia("L", "LVMM", 2);
    // Refuses the new grid line of X at the moment it is posted, after its quantities have been
    // gathered.
    linhas->beforePost = [](DataSet& ds) {
        if (ds.value("Codigo").toString() == QStringLiteral("X"))
            throw DataSetError(QStringLiteral("Linha recusada"));
    };
    // The result is false as soon as one article fails, but the conversion goes on: L still
    // becomes its grid line. The error's text reaches the user, and no grid rows of X remain
    // without a line.
    EXPECT_FALSE(ConverterRefsEmGrelhas(*doc));
    EXPECT_EQ(lines(), QStringList({"#L 2"}));
    EXPECT_EQ(rowsOf(*doc->TblMemDocGrelhas(), -1), QStringList());
    EXPECT_EQ(texts.join(" | "), QStringLiteral("Linha recusada"));
}
