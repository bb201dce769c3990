// A grid view's layout as INI text: the exact text of a banded view, what a table view
// leaves out, and how a stored layout is matched back onto a view that changed since.
#include "platform/data/GridLayout.h"
#include "TestSupport.h"
#include "platform/data/MyIniFile.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QString kGolden = QStringLiteral(KV_PLATFORM_FIXTURES "/grid-layout-banded.ini");

// The invoicing lines in miniature: three bands of four columns, sorted by code, the
// observation as the preview.
TGridViewState Linhas() {
    TGridViewState v;
    v.name = QStringLiteral("LinhasGrid");
    v.className = QStringLiteral("TDBGridBandedView");
    v.banded = true;
    v.previewColumn = QStringLiteral("OBS");
    v.previewVisible = true;
    v.columnAutoWidth = true;
    const char* bandas[] = {"IDENTIFICAÇÃO", "VALORES", "FINANCEIRO"};
    for (int b = 0; b < 3; ++b)
        v.bands.append({.id = b, .caption = QString::fromUtf8(bandas[b]), .width = 240, .colIndex = b});
    const char* nomes[] = {"Codigo",     "Descricao", "Qtd", "Un",       "Preco",       "Desconto_1",
                           "Desconto_2", "Total",     "Iva", "Custo_Un", "Lucro_Valor", "OBS"};
    for (int i = 0; i < 12; ++i)
        v.columns.append({.id = i,
                          .name = QString::fromLatin1(nomes[i]),
                          .caption = QString::fromLatin1(nomes[i]).toUpper(),
                          .width = 60,
                          .visible = i != 11,
                          .index = i,
                          .bandIndex = i / 4,
                          .colIndex = i % 4});
    v.columns[0].sortIndex = 0;
    v.columns[0].sortOrder = 1;
    return v;
}

QByteArray Texto(const TGridViewState& v) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SaveGridViewToStream(&v, &b));
    return b.data();
}

TGridViewState Lido(TGridViewState v, const QString& text) {
    QByteArray bytes = text.toUtf8();
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    EXPECT_TRUE(LoadGridViewFromStream(&v, &b));
    return v;
}

TEST(GridLayout, ABandedViewIsWrittenAsTheGoldenTextAndATableViewWithoutBands) {
    // KV_WRITE_GOLDEN=1 writes the text anew, to be read before it is committed.
    if (qEnvironmentVariableIsSet("KV_WRITE_GOLDEN")) kvtest::writeFile(kGolden, Texto(Linhas()));
    EXPECT_EQ(Texto(Linhas()), kvtest::readFile(kGolden));
    TGridViewState tabela = Linhas();
    tabela.banded = false;
    const QString t = QString::fromUtf8(Texto(tabela));
    EXPECT_FALSE(t.contains(QStringLiteral("[Bands")));
    for (const char* k : {"BandHeaders", "GridMode", "BandIndex=", "ColIndex=", "RowIndex=", "LineCount="})
        EXPECT_FALSE(t.contains(QLatin1String(k))) << k;
    EXPECT_TRUE(t.contains(QStringLiteral("[Columns\\11]\r\n")));
}

TEST(GridLayout, ColumnsAreMatchedByNameAndBandsById) {
    const QString guardado = QString::fromUtf8(Texto(Linhas()));
    // The view changed: two columns swapped, one renamed, one more; a band gone.
    TGridViewState v = Linhas();
    for (TGridColumnState& c : v.columns) c.width = 10;
    std::swap(v.columns[0], v.columns[1]);
    v.columns[2].name = QStringLiteral("Quantidade");
    v.columns.append({.id = 12, .name = QStringLiteral("Lote"), .width = 10, .index = 12});
    v.bands[1].id = 7;
    std::swap(v.bands[0], v.bands[2]); // ids 2, 7, 0
    for (TGridBandState& b : v.bands) b.width = 1;
    const TGridViewState lido = Lido(v, guardado);
    EXPECT_EQ(lido.columns[v.columnByName("Codigo")].width, 60);
    EXPECT_EQ(lido.columns[v.columnByName("Codigo")].sortOrder, 1);
    EXPECT_EQ(lido.columns[v.columnByName("Descricao")].index, 1);
    EXPECT_EQ(lido.columns[v.columnByName("Quantidade")].width, 10); // renamed: skipped
    EXPECT_EQ(lido.columns[v.columnByName("Lote")].width, 10);       // not in the layout
    // Band 0 is found at another position, band 2 too; band 1 is no longer there.
    EXPECT_EQ(lido.bands[v.bandById(0)].width, 240);
    EXPECT_EQ(lido.bands[v.bandById(2)].width, 240);
    EXPECT_EQ(lido.bands[v.bandById(7)].width, 1);

    // A layout with more columns than the view: the rest is passed over. One with fewer:
    // the others stay as they are.
    TGridViewState menos = Linhas();
    menos.columns.resize(3);
    EXPECT_EQ(Lido(menos, guardado).columns.size(), 3);
    TGridViewState curto = Linhas();
    curto.columns.resize(2);
    TGridViewState v2 = Linhas();
    for (TGridColumnState& c : v2.columns) c.width = 5;
    const TGridViewState lido2 = Lido(v2, QString::fromUtf8(Texto(curto)));
    EXPECT_EQ(lido2.columns[0].width, 60);
    EXPECT_EQ(lido2.columns[5].width, 5);
}

TEST(GridLayout, PreviewGridModeAndMissingKeys) {
    TGridViewState v = Linhas();
    v.gridMode = true;
    struct Case {
        const char* text;
        const char* preview;
        bool gridMode;
    } cases[] = {
        {"[GridView]\r\nPreviewColumn=\r\n", "", true}, // empty: no preview column
        {"[GridView]\r\nNavigator=1\r\n", "OBS", true}, // missing: kept
        {"[GridView]\r\nPreviewColumn=Descricao\r\n", "Descricao", true},
        {"[GridView]\r\nPreviewColumn=Nenhuma\r\n", "", true}, // no such column: none
        {"[GridView]\r\nGridMode=0\r\n", "OBS", false},
    };
    for (const Case& c : cases) {
        const TGridViewState lido = Lido(v, QString::fromLatin1(c.text));
        EXPECT_EQ(lido.previewColumn, QString::fromLatin1(c.preview)) << c.text;
        EXPECT_EQ(lido.gridMode, c.gridMode) << c.text;
    }
}

TEST(GridLayout, FilesMissingOrShorterAndNothingToWorkOn) {
    kvtest::TempDir dir;
    const QString f = dir.file(QStringLiteral("_DOC_VendasLinhasGrid0.ini"));
    TGridViewState v = Linhas();
    v.columns[3].width = 99;
    EXPECT_TRUE(LoadGridViewFromIni(&v, f)); // no file: nothing changes
    EXPECT_EQ(v.columns[3].width, 99);
    EXPECT_FALSE(SaveGridViewToIni(nullptr, f));
    EXPECT_FALSE(LoadGridViewFromIni(nullptr, f));
    EXPECT_FALSE(SaveGridViewToStream(&v, nullptr));
    EXPECT_FALSE(LoadGridViewFromStream(&v, nullptr));
    EXPECT_FALSE(ReadGridColumns(v, nullptr));

    // Saved twice, the second time with fewer columns: the old sections stay after Count
    // and do no harm.
    ASSERT_TRUE(SaveGridViewToIni(&v, f));
    TGridViewState menos = Linhas();
    menos.columns.resize(10);
    ASSERT_TRUE(SaveGridViewToIni(&menos, f));
    const TMyIniFile ini(f);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Columns"), QStringLiteral("Count")), 10);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Columns\\11")));
    TGridViewState lido = Linhas();
    for (TGridColumnState& c : lido.columns) c.width = 1;
    ASSERT_TRUE(LoadGridViewFromIni(&lido, f));
    EXPECT_EQ(lido.columns[9].width, 60);
    EXPECT_EQ(lido.columns[10].width, 1);

    // A file of the former program, in Windows-1252.
    QFile antigo(f);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    antigo.write("[Columns]\r\nCount=1\r\n[Columns\\0]\r\nName=Codigo\r\nCaption=C\xd3"
                 "DIGO\r\n");
    antigo.close();
    ASSERT_TRUE(LoadGridViewFromIni(&lido, f));
    EXPECT_EQ(lido.columns[0].caption, QStringLiteral("CÓDIGO"));
}

TEST(GridLayout, CaptionsWithLineBreaksOrQuotesComeBackWhole) {
    const QString captions[] = {QStringLiteral("Total\nGeral"), QStringLiteral("\"x\""),
                                QStringLiteral(" Margem "), QStringLiteral("a\\b\r\n\"c\""),
                                QStringLiteral("Simples")};
    for (const QString& caption : captions) {
        TGridViewState v = Linhas();
        v.columns[0].caption = caption;
        v.bands[0].caption = caption;
        TGridViewState lido = Linhas();
        lido = Lido(lido, QString::fromUtf8(Texto(v)));
        EXPECT_EQ(lido.columns[0].caption, caption);
        EXPECT_EQ(lido.bands[0].caption, caption);
    }
    // A file without escapes reads as before.
    EXPECT_EQ(UnescapeLayoutValue(QStringLiteral("Preço \\ Unitário")), QStringLiteral("Preço \\ Unitário"));
    EXPECT_EQ(EscapeLayoutValue(QStringLiteral("Simples")), QStringLiteral("Simples"));
}

} // namespace
