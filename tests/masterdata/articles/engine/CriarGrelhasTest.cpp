// Grids made by hand: the measure lists, the rows of checked colours and sizes (for an
// article and for a document line), colours and sizes added to a grid, and a grid made
// again over the rows it had before it was withdrawn.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/Grelhas.h"
#include "masterdata/articles/engine/CriarGrelhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Colours stored out of name order, sizes out of their order; one colour code in lower
// case. Article X has no grid; Y has three colours by two sizes, ORDEM scrambled. A
// trigger refuses the reference "YZZM", so a write can fail half-way.
const char* kScript =
    "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('COR', 'Cores');\n"
    "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('TAM', 'Tamanhos');\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'VM', 'Vermelho', "
    "1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'AZ', 'Azul', 2);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'br', 'Branco', 3);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'VD', 'Verde', 4);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('COR', 'ZZ', 'Zebra', 5);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'L', 'Grande', 3);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'S', 'Pequeno', 1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES ('TAM', 'M', 'Médio', 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, GRELHAS_MEDIDA_VER) "
    "  VALUES ('X', 'Camisa', 1, 'COR', 'TAM');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR, GRELHAS_MEDIDA_VER) "
    "  VALUES ('Y', 'Casaco', 1, 'COR', 'TAM');\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('Y', 'VM', 'S', "
    "'YVMS', 5, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('Y', 'VM', 'M', "
    "'YVMM', 4, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('Y', 'AZ', 'S', "
    "'YAZS', 3, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('Y', 'AZ', 'M', "
    "'YAZM', 2, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('Y', 'BR', 'S', "
    "'YBRS', 1, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) VALUES ('Y', 'BR', 'M', "
    "'YBRM', 0, 0);\n"
    "CREATE EXCEPTION E_TESTE_GRELHA 'referência recusada';\n"
    "SET TERM ^ ;\n"
    "CREATE TRIGGER T_TESTE_GRELHA FOR ARTIGOS_GRELHAS BEFORE INSERT AS\n"
    "BEGIN IF (NEW.REFERENCIA = 'YZZM') THEN EXCEPTION E_TESTE_GRELHA; END^\n"
    "SET TERM ; ^\n";

// Tests work on article X, which starts without rows, or Y, which starts with six. Results are
// read back through activas and linhas, whose difference tells withdrawn rows from live ones.
struct CriarGrelhasTest : kvtest::CompanyFixture {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kScript)));
        // The name is expected in the OPERADOR column of the rows that are created.
        dm->SetUserName(QStringLiteral("ANA"));
    }

    FibDataSet* artigos() {
        return updatable(QStringLiteral("SELECT * FROM ARTIGOS"), QStringLiteral("ARTIGOS"));
    }
    // Not limited to one article: the dataset holds the rows of X and Y together, which matters
    // when its records are counted.
    FibDataSet* grelhas() {
        return updatable(QStringLiteral("SELECT * FROM ARTIGOS_GRELHAS ORDER BY ORDEM"),
                         QStringLiteral("ARTIGOS_GRELHAS"));
    }
    // The article's live references as "HOR-VER:ORDEM:REFERENCIA", in ORDEM order.
    QStringList activas(const QString& artigo) {
        QStringList out;
        // Reads in a transaction of its own, which cannot see what another one has not committed.
        // A row that appears here was therefore really stored.
        db::Transaction tr(db(), db::TransactionOptions::reading());
        db::Query q(tr,
                    QStringLiteral("SELECT HOR || '-' || VER || ':' || ORDEM || ':' || REFERENCIA "
                                   "FROM ARTIGOS_GRELHAS WHERE CODIGO = :C AND ANULADO = 0 ORDER BY ORDEM"));
        q.setParam(QStringLiteral("C"), artigo);
        q.execute();
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    // Counts withdrawn rows too, unlike activas. A total that does not grow when a grid comes back
    // shows that old rows were used again.
    int linhas(const QString& artigo) {
        return kvtest::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_GRELHAS WHERE CODIGO = :C"),
                              {{QStringLiteral("C"), artigo}})
            .toInt();
    }
};

TEST_F(CriarGrelhasTest, ColoursComeByNameSizesByOrderAndATypedCodeOrNameFindsOne) {
    db::Transaction tr(db(), db::TransactionOptions::reading());
    const QStringList cores = MedidasDaGrelha(tr, QStringLiteral("COR"), tmCor);
    // Colours ignore ORDEM, where Vermelho is 1, and come by name. Sizes do follow ORDEM, so S, M,
    // L comes out of rows stored as L, S, M. The code "br" is listed in the case it was stored in.
    EXPECT_EQ(cores, (QStringList{"AZ - Azul", "br - Branco", "VD - Verde", "VM - Vermelho", "ZZ - Zebra"}));
    EXPECT_EQ(MedidasDaGrelha(tr, QStringLiteral("TAM"), tmTamanho),
              (QStringList{"S - Pequeno", "M - Médio", "L - Grande"}));
    // The result is a position in the list, or -1. Case and surrounding spaces do not count, but
    // the text must be a whole code or a whole name: "Azul - x" begins with a valid name and still
    // finds nothing.
    const struct {
        const char* texto;
        int indice;
    } casos[] = {{"az", 0},    {"BR", 1}, {"verde", 2},    {" Vermelho ", 3},
                 {"Roxo", -1}, {"", -1},  {"Azul - x", -1}};
    for (const auto& c : casos)
        EXPECT_EQ(ProcurarMedida(cores, QString::fromUtf8(c.texto)), c.indice) << c.texto;
}

TEST_F(CriarGrelhasTest, CheckedColoursAndSizesMakeOneRowEachInOrderStoredTogether) {
    // Sets up the barcodes checked at the end of the test, where every new row must have
    // CODIGO_BARRAS1 filled and CODIGO_BARRAS2 null.
    exec(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_GRELHAS = 1, BARCODE_TIPO = 0, BARCODE_CONTADOR = 7;"));
    FibDataSet* a = artigos();
    FibDataSet* g = grelhas();
    TCriarGrelha criar(*dm);
    // The 0 in the last argument stands for the article's own grid; a document line passes its
    // number there.
    ASSERT_TRUE(criar.Preparar(QStringLiteral("X"), a, g, nullptr, 0));
    EXPECT_EQ(criar.Nome(), QStringLiteral("Camisa"));
    EXPECT_EQ(criar.Tamanhos().size(), 3);
    // Nothing checked on one side: nothing written.
    EXPECT_FALSE(criar.Criar({QStringLiteral("AZ - Azul")}, {}));
    EXPECT_FALSE(criar.Criar({}, {QStringLiteral("S - Pequeno")}));
    EXPECT_EQ(linhas(QStringLiteral("X")), 0);

    // The reference joins article, colour and size, so X, AZ and S give XAZS, and "br" is stored
    // in upper case. ORDEM runs through the sizes within each colour: BR is colour 1 and M is size
    // 1, so BR-M gets 1 * 3 + 1 = 4.
    ASSERT_TRUE(criar.Criar(
        {QStringLiteral("AZ - Azul"), QStringLiteral("br - Branco")},
        {QStringLiteral("S - Pequeno"), QStringLiteral("M - Médio"), QStringLiteral("L - Grande")}));
    criar.Terminar();
    EXPECT_EQ(activas(QStringLiteral("X")), (QStringList{"AZ-S:0:XAZS", "AZ-M:1:XAZM", "AZ-L:2:XAZL",
                                                         "BR-S:3:XBRS", "BR-M:4:XBRM", "BR-L:5:XBRL"}));
    EXPECT_EQ(kvtest::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_GRELHAS WHERE CODIGO = 'X' "
                                                  "AND OPERADOR = 'ANA' AND CODIGO_BARRAS1 IS NOT NULL "
                                                  "AND CODIGO_BARRAS2 IS NULL"))
                  .toInt(),
              6);
    // Both tables were closed, and are given back closed and whole.
    EXPECT_FALSE(a->active());
    EXPECT_FALSE(g->active());
    g->open();
    // Six new rows of X plus the six that Y had from the start. A filter left on the dataset would
    // show fewer.
    EXPECT_EQ(g->recordCount(), 12);
}

TEST_F(CriarGrelhasTest, ADocumentLinesGridGetsItsLineAndNoQuantityAndKeepsItsOtherRows) {
    // A table in memory with just the columns this test needs, already holding a row of another
    // article and line. That row has to survive with its quantity of 4.
    MemTable t(&owner);
    for (const char* f : {"CODIGO", "REFERENCIA", "HOR", "VER"})
        t.addField(QString::fromLatin1(f), FieldType::String, 40);
    for (const char* f : {"LINHA", "ORDEM"}) t.addField(QString::fromLatin1(f), FieldType::Integer);
    t.addField(QStringLiteral("QTD"), FieldType::Float);
    t.open();
    t.append();
    t.setValue(QStringLiteral("CODIGO"), QStringLiteral("Y"));
    t.setValue(QStringLiteral("LINHA"), 1);
    t.setValue(QStringLiteral("QTD"), 4);
    t.post();

    TCriarGrelha criar(*dm);
    // The 3 is the document line, expected in LINHA of each row created.
    ASSERT_TRUE(criar.Preparar(QStringLiteral("X"), artigos(), &t, nullptr, 3));
    ASSERT_TRUE(criar.Criar({QStringLiteral("VD - Verde")},
                            {QStringLiteral("S - Pequeno"), QStringLiteral("M - Médio")}));
    criar.Terminar();
    // This table was open when it was handed over, so it must be open afterwards, just as the
    // closed ones of the test above come back closed.
    ASSERT_TRUE(t.active());
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.rowValue(0, t.fieldIndex(QStringLiteral("QTD"))).toInt(), 4);
    // Row 0 is the one of article Y. ORDEM starts from 0 for the new grid regardless of it, hence
    // r - 1.
    for (int r = 1; r < 3; ++r) {
        EXPECT_EQ(t.rowValue(r, t.fieldIndex(QStringLiteral("LINHA"))).toInt(), 3);
        EXPECT_EQ(t.rowValue(r, t.fieldIndex(QStringLiteral("QTD"))).toInt(), 0);
        EXPECT_EQ(t.rowValue(r, t.fieldIndex(QStringLiteral("ORDEM"))).toInt(), r - 1);
    }
    EXPECT_EQ(t.rowValue(2, t.fieldIndex(QStringLiteral("REFERENCIA"))).toString(), QStringLiteral("XVDM"));
    // The grid of a document line lives in the table passed in, and nothing reaches
    // ARTIGOS_GRELHAS.
    EXPECT_EQ(linhas(QStringLiteral("X")), 0);
}

TEST_F(CriarGrelhasTest, AGridWithdrawnIsMadeAgainOverItsOldRows) {
    db::Transaction tr(db());
    // The two empty lists stand for no restriction: five colours by three sizes give 15 rows. The
    // trigger does not interfere, since it refuses YZZM and this article makes XZZM.
    GerarGrelhasArtigo(*dm, QStringLiteral("X"), artigos(), grelhas(), &tr, 0, {}, {});
    ASSERT_EQ(activas(QStringLiteral("X")).size(), 15);
    TGrelhas g(*dm);
    // The rows are withdrawn, not deleted: none is live afterwards, yet the count at the end of
    // the test still finds 15. Creating the grid again therefore has to reuse them.
    ASSERT_TRUE(g.DelGrelha(QStringLiteral("X")));
    ASSERT_TRUE(activas(QStringLiteral("X")).isEmpty());

    // Automatic creation again, then by hand over the same colour and size.
    GerarGrelhasArtigo(*dm, QStringLiteral("X"), artigos(), grelhas(), &tr, 0, {}, {});
    EXPECT_EQ(activas(QStringLiteral("X")).size(), 15) << shown();
    ASSERT_TRUE(g.DelGrelha(QStringLiteral("X")));
    TCriarGrelha criar(*dm);
    ASSERT_TRUE(criar.Preparar(QStringLiteral("X"), artigos(), grelhas(), nullptr, 0));
    EXPECT_TRUE(criar.Criar({QStringLiteral("AZ - Azul")}, {QStringLiteral("M - Médio")})) << shown();
    // ORDEM is counted over the measures chosen this time. AZ-M had a size before it in the full
    // grid and is now alone, so it gets 0.
    EXPECT_EQ(activas(QStringLiteral("X")), QStringList{"AZ-M:0:XAZM"});
    EXPECT_EQ(linhas(QStringLiteral("X")), 15);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(CriarGrelhasTest, OneSizeAddedToAThreeColourGridMakesThreeRowsAndNumbersTheGridAgain) {
    db::Transaction tr(db());
    TAdicionarMedidas cores(*dm, tr, QStringLiteral("Y"), QStringLiteral("COR"), tmCor);
    // Offers the colours the grid does not have yet. The grid stores BR and the measure is "br",
    // and it is not offered, so the comparison ignores case.
    EXPECT_EQ(cores.Carregar(), (QStringList{"VD - Verde", "ZZ - Zebra"}));
    cores.Terminar();

    TAdicionarMedidas tamanhos(*dm, tr, QStringLiteral("Y"), QStringLiteral("TAM"), tmTamanho);
    EXPECT_EQ(tamanhos.Carregar(), QStringList{"L - Grande"});
    EXPECT_FALSE(tamanhos.Adicionar({}));
    // The whole grid is renumbered, not only the new rows: YVMS goes from 5 to 0. Colours follow
    // their ORDEM here and not their names, so VM comes before AZ. With three sizes, BR-M is 2 * 3
    // + 1 = 7.
    ASSERT_TRUE(tamanhos.Adicionar({QStringLiteral("L - Grande")})) << shown();
    tamanhos.Terminar();
    // Colour by colour in the colours' order, each size in the sizes' order.
    EXPECT_EQ(activas(QStringLiteral("Y")),
              (QStringList{"VM-S:0:YVMS", "VM-M:1:YVMM", "VM-L:2:YVML", "AZ-S:3:YAZS", "AZ-M:4:YAZM",
                           "AZ-L:5:YAZL", "BR-S:6:YBRS", "BR-M:7:YBRM", "BR-L:8:YBRL"}));
}

TEST_F(CriarGrelhasTest, AddingIsAllOrNothingAndNeedsTheOtherAxis) {
    db::Transaction tr(db());
    const QStringList antes = activas(QStringLiteral("Y"));
    {
        TAdicionarMedidas cores(*dm, tr, QStringLiteral("Y"), QStringLiteral("COR"), tmCor);
        cores.Carregar();
        // Green is written, then the trigger refuses Zebra in size M: none stays.
        EXPECT_FALSE(cores.Adicionar({QStringLiteral("VD - Verde"), QStringLiteral("ZZ - Zebra")}));
        // One message for the whole attempt, carrying the text of the database exception so the
        // user learns the cause.
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QStringLiteral("referência recusada"))) << shown();
        cores.Terminar();
    }
    // The texts compared include ORDEM, so this also proves that a failed addition leaves the
    // scrambled numbers of the grid as they were.
    EXPECT_EQ(activas(QStringLiteral("Y")), antes);

    texts.clear();
    // Article X has no rows, so all five colours are offered, but there is no size to combine them
    // with. The addition is refused with a message that depends on the axis being added.
    TAdicionarMedidas semGrelha(*dm, tr, QStringLiteral("X"), QStringLiteral("COR"), tmCor);
    EXPECT_EQ(semGrelha.Carregar().size(), 5);
    EXPECT_FALSE(semGrelha.Adicionar({QStringLiteral("AZ - Azul")}));
    EXPECT_EQ(texts, QStringList{TAdicionarMedidas::SemOutroEixo(tmCor)});
    EXPECT_EQ(linhas(QStringLiteral("X")), 0);
}

TEST_F(CriarGrelhasTest, AColourRemovedIsOfferedAgainAndComesBack) {
    TGrelhas g(*dm);
    // Withdraws the two rows of AZ. A measure whose rows are all withdrawn counts as absent, so it
    // shows up in the offer again.
    ASSERT_TRUE(g.DelMedida(tmCor, QStringLiteral("Y"), QStringLiteral("AZ")));
    db::Transaction tr(db());
    TAdicionarMedidas cores(*dm, tr, QStringLiteral("Y"), QStringLiteral("COR"), tmCor);
    EXPECT_EQ(cores.Carregar(), (QStringList{"AZ - Azul", "VD - Verde", "ZZ - Zebra"}));
    ASSERT_TRUE(cores.Adicionar({QStringLiteral("AZ - Azul")})) << shown();
    cores.Terminar();
    EXPECT_EQ(activas(QStringLiteral("Y")).size(), 6);
    // Six rows in total and not eight: the two withdrawn ones were brought back to life instead of
    // being inserted a second time.
    EXPECT_EQ(linhas(QStringLiteral("Y")), 6);
}

} // namespace
