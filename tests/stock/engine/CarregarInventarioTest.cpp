// The count-sheet loads of an inventory without a window: which articles and references
// a family, second family, brand, category or filter loads, with what count, stock and
// difference, what a load without a warehouse does, and what it leaves alone.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "TestSupport.h"
#include "XlsFixture.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "documents/engine/ImportLinhasExcel.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/SelectSql.h"
#include "platform/data/Spreadsheet.h"
#include "stock/StockSql.h"
#include "stock/engine/CarregarInventario.h"
#include "stock/engine/EntradaRapidaInventario.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/LinhasInventario.h"
#include "stock/engine/StockEngine.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Category 7, family "F'1", second family "S1" and brand "M1" hold: the active P1, P2 and
// the batch article P3, the inactive P4, and the grid article G whose references GA..GD
// are live and GX annulled. Q1 is of category 8 and brand M2 only. Stock in warehouse 1.
QString EmpresaCarga() {
    QString s = QStringLiteral(
        "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID, DECIMAIS_QTD) "
        "VALUES ('INV', 'Inventário', 11, 0, 1, 1, 2);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DECIMAIS_QTD) "
        "VALUES ('INS', 'Inventário sem armazém', 11, 0, 1, 2);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID, DECIMAIS_QTD) "
        "VALUES ('INF', 'Inventário do lado dos fornecedores', 11, 1, 1, 1, 2);\n");
    const char* artigos[][4] = {{"P1", "0", "0", "0"},
                                {"P2", "0", "0", "0"},
                                {"P3", "0", "0", "1"},
                                {"P4", "1", "0", "0"},
                                {"G", "0", "1", "0"}};
    for (const auto& a : artigos)
        s += QStringLiteral(
                 "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID, FAMILIA_ID, SUB_FAMILIA_ID, MARCA_PK, "
                 "INACTIVO, TEM_GRELHAS, TEM_LOTES) VALUES ('%1', 'Artigo %1', 7, 'F''1', 'S1', 'M1', "
                 "%2, %3, %4);\n")
                 .arg(QString::fromLatin1(a[0]), QString::fromLatin1(a[1]), QString::fromLatin1(a[2]),
                      QString::fromLatin1(a[3]));
    s +=
        QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID, MARCA_PK) VALUES ('Q1', 'Outro', 8, "
                       "'M2');\n");
    int id = 1;
    for (const char* r : {"GA", "GB", "GC", "GD", "GX"})
        s += QStringLiteral("INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
                            "VALUES (%1, 'G', '%2', '1', '%2', %1, %3);\n")
                 .arg(id++)
                 .arg(QString::fromLatin1(r))
                 .arg(r[1] == 'X' ? 1 : 0);
    s += QStringLiteral("ALTER SEQUENCE GEN_ARTIGOS_GRELHAS_ID RESTART WITH 100;\n");
    const std::pair<const char*, int> stocks[] = {{"P1", 5}, {"P2", 0}, {"P3", 9},
                                                  {"GA", 2}, {"GC", 4}, {"Q1", 3}};
    for (const auto& [codigo, stock] : stocks) {
        const bool referencia = codigo[0] == 'G';
        s += QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                            "IS_REFERENCIA, IS_LOTE, STOCK) VALUES ('%1', '%2', 1, 0, %3, 0, %4);\n")
                 .arg(referencia ? QStringLiteral("G") : QString::fromLatin1(codigo),
                      QString::fromLatin1(codigo))
                 .arg(referencia ? 1 : 0)
                 .arg(stock);
    }
    return s;
}

const QStringList kSete{"P1|0|5|-5", "P2|0|0|0",  "P3|0|0|0", "GA|0|2|-2",
                        "GB|0|0|0",  "GC|0|4|-4", "GD|0|0|0"};

struct CarregarInventarioTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TInventarios> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;
    std::unique_ptr<TLinhasInventario> regras;
    std::unique_ptr<TCarregarInventario> carga;
    QStringList pedidos;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(EmpresaCarga()));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        ASSERT_NO_FATAL_FAILURE(preparar(teCliente, QStringLiteral("INV")));
    }
    // A new count of the side's type, with its line entry, rules and load.
    void preparar(TTipoEntidade lado, const QString& tipo) {
        TearDown();
        t = MakeDocTables(*dm, tdInventarios, lado, &owner);
        t->Open();
        doc = std::make_unique<TInventarios>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        ASSERT_NO_FATAL_FAILURE(novo(tipo));
        entrada = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        entrada->EscolherArtigo = [this](const QString& c, const QVariant&) {
            pedidos << QStringLiteral("pesquisa ") + c;
            return QString();
        };
        regras = std::make_unique<TLinhasInventario>(*doc, guardas);
        regras->LoteSaida = [this](bool, double&) {
            pedidos << QStringLiteral("lote");
            return true;
        };
        carga = std::make_unique<TCarregarInventario>(*doc, *entrada);
    }
    void TearDown() override {
        carga.reset();
        regras.reset();
        entrada.reset();
        doc.reset();
    }
    void novo(const QString& tipo) {
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
    }
    MemTable* l() { return t->MemLinhas; }
    // The codes typed by hand after the loaded lines, each counted 0: what a load must equal.
    void digitar(const QStringList& codigos) {
        ControlsDisabled parado(*l());
        for (const QString& codigo : codigos) {
            l()->append();
            ASSERT_TRUE(entrada->ProdutoChanged(codigo, false)) << codigo.toStdString();
            if (!l()->isEditing()) l()->edit();
            l()->setValue(QStringLiteral("Qtd"), 0.0);
            l()->post();
        }
    }
    // The spreadsheet import of the count: warehouse, code and count in columns A, B and C,
    // each code resolved as a typed one.
    void importador(TImportDocLinhas& imp) {
        imp.Documento = doc.get();
        imp.ResolverCodigo = [this](const QString& codigo) { return entrada->ProdutoChanged(codigo, false); };
        imp.Settings.Items = {QString::fromUtf8("Armazém=A"), QString::fromUtf8("Código=B"),
                              QStringLiteral("Quantidade=C")};
    }
    // The lines as "code|count|stock|difference", in the order they were added.
    QStringList linhas() {
        QStringList r;
        for (l()->first(); !l()->eof(); l()->next())
            r << QStringLiteral("%1|%2|%3|%4")
                     .arg(l()->value("Codigo").toString())
                     .arg(l()->value("Qtd").toDouble())
                     .arg(l()->value("QtdStk").toDouble())
                     .arg(l()->value("QTD_APURADA").toDouble());
        return r;
    }
};

} // namespace

TEST_F(CarregarInventarioTest, EachKeyLoadsItsActiveArticlesAndLiveReferencesCountedZero) {
    struct Caso {
        TChaveCarga chave;
        QVariant valor;
        QStringList codigos;
    };
    const Caso casos[] = {
        {TChaveCarga::Categoria, 7, kSete},
        {TChaveCarga::Familia, QStringLiteral("F'1"), kSete},
        {TChaveCarga::SubFamilia, QStringLiteral("S1"), kSete},
        {TChaveCarga::Marca, QStringLiteral("M1"), kSete},
        {TChaveCarga::Marca, QStringLiteral("M2"), {"Q1|0|3|-3"}},
        {TChaveCarga::Categoria, 99, {}},
        {TChaveCarga::Familia, QVariant(), {}}, // the picker cancelled
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor.toString().toStdString());
        ASSERT_TRUE(doc->NovoDocumento(true));
        EXPECT_EQ(carga->Carregar(c.chave, c.valor), c.codigos.size());
        EXPECT_EQ(linhas(), c.codigos);
    }
    EXPECT_TRUE(pedidos.isEmpty()) << pedidos.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(CarregarInventarioTest, ALoadAddsAgainAndLeavesTheWarehouseAndTotalsAlone) {
    doc->UltimoArmazem = 1;
    EXPECT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
    EXPECT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
    EXPECT_EQ(linhas(), kSete + kSete);
    for (l()->first(); !l()->eof(); l()->next()) EXPECT_EQ(l()->value("Armazem").toInt(), 1);
    // No batch dialog, no recalculation, the warehouse of new lines where it was.
    EXPECT_TRUE(pedidos.isEmpty()) << pedidos.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(doc->UltimoArmazem.toInt(), 1);
    EXPECT_EQ(doc->TotaisDoc().TTotal, 0);
}

// The stock a load reads with its articles is that of the warehouse its lines take, and
// each line is calculated with its count of 0 whether the count's line rules are there or not.
TEST_F(CarregarInventarioTest, ALoadReadsItsLinesWarehouseAndCalculatesEachLineOnce) {
    exec(QStringLiteral(
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Loja');\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
        "VALUES ('P1', 'P1', 2, 0, 0, 0, 7);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
        "VALUES ('P3', 'P3', 2, 0, 0, 0, 4);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
        "VALUES ('G', 'GB', 2, 0, 1, 0, 3);\n"));
    const QStringList naLoja{"P1|0|7|-7", "P2|0|0|0",  "P3|0|0|0", "GA|0|0|0",
                             "GB|0|3|-3", "GC|0|0|0", "GD|0|0|0"};
    struct Caso {
        const char* nome;
        int armazem;
        bool regras;
        QStringList linhas;
    };
    const Caso casos[] = {
        {"the header's warehouse", 1, true, kSete},
        {"another warehouse", 2, true, naLoja},
        {"without the line rules", 2, false, naLoja},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (!c.regras) regras.reset();
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->UltimoArmazem = c.armazem;
        EXPECT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
        EXPECT_EQ(linhas(), c.linhas);
        for (l()->first(); !l()->eof(); l()->next()) EXPECT_EQ(l()->value("Armazem").toInt(), c.armazem);
    }
}

// Codes in small letters and beyond ASCII find their stock as the same codes typed do,
// references of one article one after another each their own.
TEST_F(CarregarInventarioTest, CodesOfAnyCaseAndLettersFindTheirOwnStock) {
    exec(QStringLiteral(
        "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID) VALUES ('p5', 'Pequeno', 9);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID) VALUES ('Açé6', 'Acentos', 9);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID, TEM_GRELHAS) VALUES ('h', 'Grelha', 9, 1);\n"
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (20, 'h', 'a', '1', 'hà', 1, 0);\n"
        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
        "VALUES (21, 'h', 'b', '1', 'hb', 2, 0);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
        "VALUES ('p5', 'p5', 1, 0, 0, 0, 2);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
        "VALUES ('Açé6', 'Açé6', 1, 0, 0, 0, 6);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
        "VALUES ('h', 'hà', 1, 0, 1, 0, 3);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
        "VALUES ('h', 'hb', 1, 0, 1, 0, 4);\n"));
    doc->UltimoArmazem = 1;
    ASSERT_EQ(carga->Carregar(TChaveCarga::Categoria, 9), 4);
    const QStringList carregadas = linhas();
    EXPECT_EQ(QSet<QString>(carregadas.cbegin(), carregadas.cend()),
              (QSet<QString>{QStringLiteral("p5|0|2|-2"), QStringLiteral("Açé6|0|6|-6"),
                             QStringLiteral("hà|0|3|-3"), QStringLiteral("hb|0|4|-4")}));
    ASSERT_NO_FATAL_FAILURE(digitar(carga->Codigos(TChaveCarga::Categoria, 9)));
    EXPECT_EQ(linhas().mid(4), carregadas);
}

TEST_F(CarregarInventarioTest, TheFilterIsABoundConditionOverTheListingView) {
    struct Caso {
        const char* nome;
        FilterSql filtro;
        QStringList codigos;
    };
    const Caso casos[] = {
        {"either of two conditions",
         {QStringLiteral("CATEGORIA_ID = :P1 OR MARCA_PK = :P2"),
          {{QStringLiteral("P1"), 8}, {QStringLiteral("P2"), QStringLiteral("M1")}}},
         {"P1", "P2", "P3", "Q1", "GA", "GB", "GC", "GD"}},
        {"a value with a quote stays a value",
         {QStringLiteral("FAMILIA_ID = :P1"), {{QStringLiteral("P1"), QStringLiteral("F'1")}}},
         {"P1", "P2", "P3", "GA", "GB", "GC", "GD"}},
        {"no condition: every active article", {}, {"P1", "P2", "P3", "Q1", "GA", "GB", "GC", "GD"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList codigos = carga->CodigosFiltro(c.filtro);
        codigos.sort();
        QStringList esperados = c.codigos;
        esperados.sort();
        EXPECT_EQ(codigos, esperados);
    }
    EXPECT_EQ(carga->CarregarFiltro({}), 8);
}

TEST_F(CarregarInventarioTest, WithoutAWarehouseNothingIsLoadedAndUnknownCodesAreSkipped) {
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("INS")));
    doc->UltimoArmazem = QVariant();
    EXPECT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 0);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O Armazém da linha deve ter um valor válido!")});
    EXPECT_TRUE(linhas().isEmpty());
    texts.clear();
    doc->UltimoArmazem = 1;
    EXPECT_EQ(carga->CarregarCodigos({"P1", "NADA", "P2"}), 2);
    EXPECT_EQ(linhas(), (QStringList{"P1|0|5|-5", "P2|0|0|0"}));
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// The stock a load reads stands for its own codes only: a line of another article being
// typed when it starts, or typed after a load that found nothing, reads its own stock.
TEST_F(CarregarInventarioTest, OtherLinesReadTheirOwnStockAroundALoad) {
    struct Caso {
        const char* nome;
        bool antes;     // Q1 typed (not yet stored) before the load, else after it
        int categoria;  // 99 holds nothing
        int carregadas;
    };
    const Caso casos[] = {
        {"typed when the load starts", true, 7, 7},
        {"typed when a load that found nothing starts", true, 99, 0},
        {"typed after a load that found nothing", false, 99, 0},
        {"typed after a load", false, 7, 7},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->UltimoArmazem = 1;
        const auto q1 = [&] {
            l()->append();
            ASSERT_TRUE(entrada->ProdutoChanged(QStringLiteral("Q1"), false));
        };
        if (c.antes) ASSERT_NO_FATAL_FAILURE(q1());
        EXPECT_EQ(carga->Carregar(TChaveCarga::Categoria, c.categoria), c.carregadas);
        if (!c.antes) ASSERT_NO_FATAL_FAILURE(q1());
        if (l()->isEditing()) l()->post();
        ASSERT_TRUE(l()->locate(QStringLiteral("Codigo"), QStringLiteral("Q1")));
        EXPECT_EQ(l()->value("QtdStk").toDouble(), 3);
        EXPECT_EQ(l()->value("QTD_APURADA").toDouble(), l()->value("Qtd").toDouble() - 3);
    }
}

TEST_F(CarregarInventarioTest, ACopyTakesTheOtherCountsLinesWithTodaysStockAndKeepsThisCountsKey) {
    // The origin: P1 counted 3 against 5, GA counted 1 against 2, with its header's texts.
    doc->UltimoArmazem = 1;
    ASSERT_EQ(carga->CarregarCodigos({"P1", "GA"}), 2);
    for (l()->first(); !l()->eof(); l()->next()) {
        l()->edit();
        l()->setValue("Qtd", l()->value("Codigo").toString() == QLatin1String("P1") ? 3.0 : 1.0);
        l()->post();
    }
    FibDataSet* m = t->Master;
    m->setValue("REFERENCIA", QStringLiteral("CONTAGEM 1"));
    m->setValue("OBS1", QStringLiteral("Armazém da sede"));
    m->setValue("USER1C", QStringLiteral("Equipa A"));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    m->updateTransaction().commit();
    const int origem = m->value("NUMERO").toInt();
    const int ano = m->value("ANO").toInt();
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 8 WHERE CODIGO = 'P1' AND ARMAZEM_ID = 1;"));

    // A new count with a line typed: the copy replaces it.
    ASSERT_TRUE(doc->NovoDocumento(true));
    ASSERT_EQ(carga->CarregarCodigos({"P2"}), 1);
    const QVariant numero = m->value("NUMERO");
    const QVariant data = m->value("DATA");
    EXPECT_FALSE(CopiarInventario(*dm, *doc, *t, {QStringLiteral("INV"), QStringLiteral("A"), 999, ano}));
    EXPECT_EQ(linhas(), QStringList{"P2|0|0|0"});
    ASSERT_TRUE(CopiarInventario(*dm, *doc, *t, {QStringLiteral("INV"), QStringLiteral("A"), origem, ano}));
    EXPECT_EQ(linhas(), (QStringList{"P1|3|8|-5", "GA|1|2|-1"}));
    EXPECT_EQ(m->value("NUMERO"), numero);
    EXPECT_EQ(m->value("DATA"), data);
    EXPECT_EQ(m->value("ESTADO").toInt(), -1);
    EXPECT_EQ(m->value("TIPO_DOC").toString(), QStringLiteral("INV"));
    EXPECT_EQ(m->value("ARMAZEM_ID").toInt(), 1);
    EXPECT_EQ(m->value("REFERENCIA").toString(), QStringLiteral("CONTAGEM 1"));
    EXPECT_EQ(m->value("OBS1").toString(), QString::fromUtf8("Armazém da sede"));
    EXPECT_EQ(m->value("USER1C").toString(), QStringLiteral("Equipa A"));
    // Saved, it is a count of its own: its own bar code, not the origin's.
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(
        kvtest::scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT BARCODE) FROM DOC_INVENTARIO")).toInt(),
        2);
}

// The most natural count: an article scanned five times, then its category loaded to
// count the rest as 0. Its two lines count it together, and the closing leaves it at what
// was scanned, the rest of the category at nothing.
TEST_F(CarregarInventarioTest, AScanThenTheCategorysLoadCloseTheArticleAtWhatWasScanned) {
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 9 WHERE CODIGO = 'P1';"));
    doc->UltimoArmazem = 1;
    TEntradaRapidaInventario rapida(*doc, *entrada);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(rapida.Entrar(QStringLiteral("P1")));
    ASSERT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
    QStringList p1;
    for (l()->first(); !l()->eof(); l()->next())
        if (l()->value("Codigo").toString() == QLatin1String("P1"))
            p1 << QStringLiteral("%1|%2|%3")
                      .arg(l()->value("Qtd").toDouble())
                      .arg(l()->value("QtdContada").toDouble())
                      .arg(l()->value("QTD_APURADA").toDouble());
    EXPECT_EQ(p1, (QStringList{"5|5|-4", "0|5|-4"}));
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    // The category's articles and references at what was counted; Q1, of another, as it was.
    EXPECT_EQ(
        kvtest::rows(db(), QStringLiteral("SELECT CODIGO, STOCK FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 1 "
                                          "AND CODIGO <> 'G' ORDER BY CODIGO")),
        (QStringList{"GA|0", "GC|0", "P1|5", "P2|0", "P3|9", "Q1|3"}));
}

TEST_F(CarregarInventarioTest, SpreadsheetRowsPassTheLineChecksAndReadTheirStock) {
    // A type without a warehouse: a row that names none has nowhere to be counted.
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("INS")));
    doc->UltimoArmazem = QVariant();
    const QString ficheiro = home.path() + QStringLiteral("/contagem.xls");
    ASSERT_TRUE(kvtest::WriteXls(ficheiro, {{0, 0, qlonglong(1)},
                                            {0, 1, QStringLiteral("P1")},
                                            {0, 2, qlonglong(4)},
                                            {1, 1, QStringLiteral("P2")},
                                            {1, 2, qlonglong(2)},
                                            {2, 0, qlonglong(1)},
                                            {2, 1, QStringLiteral("GA")},
                                            {2, 2, qlonglong(3)}}));
    TImportDocLinhas imp;
    importador(imp);
    ASSERT_TRUE(imp.ImportarLinhas(Workbook::Read(ficheiro).sheets.value(0), {}));
    EXPECT_EQ(linhas(), (QStringList{"P1|4|5|-1", "GA|3|2|1"}));
    EXPECT_EQ(imp.RecordCount, 2);
    EXPECT_EQ(imp.ErrorCount, 1);
    // The refusal is the row's reason in the import's result, not a box for each row.
    EXPECT_EQ(imp.Erros,
              QStringList{QString::fromUtf8("Linha 2: O Armazém da linha deve ter um valor válido!")});
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// Typed one after another, the lines of an article count together as each is posted, and
// a line moved to another article or deleted stops counting with the others.
TEST_F(CarregarInventarioTest, TypedLinesCountTogetherAndApartAsTheyChange) {
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 9 WHERE CODIGO = 'P1';"));
    doc->UltimoArmazem = 1;
    const auto contadas = [this] {
        QStringList r;
        for (l()->first(); !l()->eof(); l()->next())
            r << QStringLiteral("%1|%2|%3|%4")
                     .arg(l()->value("Codigo").toString())
                     .arg(l()->value("Qtd").toDouble())
                     .arg(l()->value("QtdContada").toDouble())
                     .arg(l()->value("QTD_APURADA").toDouble());
        return r;
    };
    // A new line (row -1) or the row given, with the code and count.
    const auto escrever = [this](int linha, const QString& codigo, double qtd) {
        if (linha < 0)
            l()->append();
        else
            l()->setRecNo(linha);
        if (!l()->isEditing()) l()->edit();
        if (l()->value("Codigo").toString() != codigo) ASSERT_TRUE(entrada->ProdutoChanged(codigo, false));
        if (!l()->isEditing()) l()->edit();
        l()->setValue(QStringLiteral("Qtd"), qtd);
        l()->post();
    };
    ASSERT_TRUE(doc->NovoDocumento(true));
    if (l()->isEditing()) l()->cancel();
    ASSERT_NO_FATAL_FAILURE(escrever(-1, QStringLiteral("P1"), 3));
    EXPECT_EQ(contadas(), QStringList{"P1|3|3|-6"});
    ASSERT_NO_FATAL_FAILURE(escrever(-1, QStringLiteral("P1"), 4));
    EXPECT_EQ(contadas(), (QStringList{"P1|3|7|-2", "P1|4|7|-2"}));
    ASSERT_NO_FATAL_FAILURE(escrever(0, QStringLiteral("P1"), 5));
    EXPECT_EQ(contadas(), (QStringList{"P1|5|9|0", "P1|4|9|0"}));
    ASSERT_NO_FATAL_FAILURE(escrever(1, QStringLiteral("P2"), 4));
    EXPECT_EQ(contadas(), (QStringList{"P1|5|5|-4", "P2|4|4|4"}));
    ASSERT_NO_FATAL_FAILURE(escrever(1, QStringLiteral("P1"), 4));
    EXPECT_EQ(contadas(), (QStringList{"P1|5|9|0", "P1|4|9|0"}));
    l()->setRecNo(1);
    l()->deleteRecord();
    EXPECT_EQ(contadas(), QStringList{"P1|5|5|-4"});
}

// A spreadsheet row naming a warehouse that does not exist, or counting below zero, is
// refused with its row and the reason; nothing of it reaches the count or the stock.
TEST_F(CarregarInventarioTest, SpreadsheetRowsOfAnUnknownWarehouseOrANegativeCountAreRefusedByRow) {
    doc->UltimoArmazem = 1;
    const QString ficheiro = home.path() + QStringLiteral("/contagem.xls");
    ASSERT_TRUE(kvtest::WriteXls(ficheiro, {{0, 0, qlonglong(1)},
                                            {0, 1, QStringLiteral("P1")},
                                            {0, 2, qlonglong(4)},
                                            {1, 0, qlonglong(99)},
                                            {1, 1, QStringLiteral("P2")},
                                            {1, 2, qlonglong(2)},
                                            {2, 0, qlonglong(1)},
                                            {2, 1, QStringLiteral("GA")},
                                            {2, 2, qlonglong(-1)}}));
    TImportDocLinhas imp;
    importador(imp);
    texts.clear();
    ASSERT_TRUE(imp.ImportarLinhas(Workbook::Read(ficheiro).sheets.value(0), {}));
    EXPECT_EQ(imp.RecordCount, 1);
    EXPECT_EQ(imp.ErrorCount, 2);
    EXPECT_EQ(imp.Erros,
              (QStringList{QString::fromUtf8("Linha 2: O armazém 99 não existe!"),
                           QString::fromUtf8("Linha 3: A quantidade contada não pode ser negativa.")}));
    EXPECT_EQ(linhas(), QStringList{"P1|4|5|-1"});
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    EXPECT_EQ(
        kvtest::rows(db(),
                     QStringLiteral("SELECT CODIGO, STOCK FROM STOCK_ARMAZENS WHERE ARMAZEM_ID NOT IN "
                                    "(0, 1) OR (CODIGO IN ('P1', 'GA') AND ARMAZEM_ID = 1) ORDER BY CODIGO")),
        (QStringList{"GA|2", "P1|4"}));
}

// A count cell that is not a number is refused with its row, never taken as a count of 0
// (which would zero the article's stock). It rests on the spreadsheet reader's number rule.
TEST_F(CarregarInventarioTest, ACountCellThatIsNotANumberIsRefusedWithItsRow) {
    doc->UltimoArmazem = 1;
    const QString ficheiro = home.path() + QStringLiteral("/contagem.xls");
    ASSERT_TRUE(kvtest::WriteXls(ficheiro, {{0, 0, qlonglong(1)},
                                            {0, 1, QStringLiteral("P1")},
                                            {0, 2, QStringLiteral("abc")},
                                            {1, 0, qlonglong(1)},
                                            {1, 1, QStringLiteral("GA")},
                                            {1, 2, qlonglong(3)}}));
    TImportDocLinhas imp;
    importador(imp);
    imp.ImportarLinhas(Workbook::Read(ficheiro).sheets.value(0), {});
    EXPECT_EQ(imp.ErrorCount, 1);
    EXPECT_FALSE(linhas().join(QLatin1Char(' ')).contains(QStringLiteral("P1|")));
}

// A load asks once which of its articles a promotion may reach; the promotion itself is
// still the database's to decide, and a loaded line gets the price a typed one would.
TEST_F(CarregarInventarioTest, LoadedLinesTakeThePromotionsATypedLineWould) {
    struct Caso {
        const char* nome;
        const char* colunas; // what the promotion names, and the values
        const char* valores;
        int inactivo;
        QStringList precos;
    };
    const QStringList nenhum{"P1|0", "P2|0", "P3|0", "GA|0", "GB|0", "GC|0", "GD|0"};
    const QStringList todos{"P1|7.5", "P2|7.5", "P3|7.5", "GA|7.5", "GB|7.5", "GC|7.5", "GD|7.5"};
    const Caso casos[] = {
        {"none", nullptr, nullptr, 0, nenhum},
        {"of one article",
         "ARTIGO_ID",
         "'P2'",
         0,
         {"P1|0", "P2|7.5", "P3|0", "GA|0", "GB|0", "GC|0", "GD|0"}},
        {"of the family: the grid article's references too", "FAMILIA_ID", "'F''1'", 0, todos},
        {"of the sub-family", "SUB_FAMILIA_ID", "'S1'", 0, todos},
        {"of another brand", "MARCA_PK", "'M2'", 0, nenhum},
        {"inactive", "ARTIGO_ID", "'P1'", 1, nenhum},
        {"of the family and another brand: both must hold", "FAMILIA_ID, MARCA_PK", "'F''1', 'M2'", 0,
         nenhum},
    };
    int id = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM ARTIGOS_PROMOCOES;\n"));
        if (c.colunas)
            exec(QStringLiteral(
                     "INSERT INTO ARTIGOS_PROMOCOES (ID, INACTIVO, EXCLUSIVO_POS, PRECO, %1) VALUES "
                     "(%2, %3, 0, 7.5, %4);\n")
                     .arg(QString::fromLatin1(c.colunas))
                     .arg(id++)
                     .arg(c.inactivo)
                     .arg(QString::fromLatin1(c.valores)));
        ASSERT_TRUE(doc->NovoDocumento(true));
        EXPECT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
        QStringList precos;
        for (l()->first(); !l()->eof(); l()->next())
            precos << QStringLiteral("%1|%2")
                          .arg(l()->value("Codigo").toString())
                          .arg(l()->value("Preco").toDouble());
        EXPECT_EQ(precos, c.precos);
    }
}

// A loaded line holds, field by field, what the same code filled by hand into a new line
// holds (the load takes its new lines' defaults once, not line by line); only its number
// differs.
// The columns of ARTIGOS a load leaves out of its read, as no line takes them.
const QStringList kNaoLidas{
    "GENERO_PK", "COMPOSICAO_ID", "CODIGO_ADUANEIRO", "MOSTRAR_ONLINE", "WEB_INTERNO", "WEB_FABRICANTE",
    "LARGURA", "COMPRIMENTO", "ALTURA", "GARANTIA_VENDA", "GARANTIA_COMPRA", "PRAZO_VENDA", "PRAZO_COMPRA",
    "FACTURAR_MULTIPLOS", "ECO_VALOR_ID", "ECO_REEE_ID", "DIREITOS_AUTOR_ID", "CARACTERISTICAS", "FOTO",
    "FORMATO_FOTO", "FOLHA_CALCULO", "PASTA_REDE", "USER1T", "USER2T", "USER3T", "USER_CLASSE",
    "POS_UTILIZAR", "POS_NOME", "POS_PEDE_QTD", "POS_PEDE_PRECO", "POS_USA_BALANCA", "POS_BOTOES_RAPIDOS",
    "POS_IMAGEM", "POS_ARTIGO_SUGERIDO", "POS_GERA_CHEQUE", "TIPO_COMPOSTO",
    // keys, classification, limits, notes, user fields and stamps no line reads
    "ID", "NOME_1ST_CHAR", "MARCA_PK", "FAMILIA_ID", "SUB_FAMILIA_ID", "CATEGORIA_ID", "FORNECEDOR_ID",
    "CODIGO_ALTERNATIVO", "CODIGO_BARRAS1", "CODIGO_BARRAS2", "GRELHAS_MEDIDA_HOR", "GRELHAS_MEDIDA_VER", "STOCK_MINIMO", "STOCK_MAXIMO", "OBS",
    "DATA_REGISTO", "OPERADOR", "USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1N",
    "USER2N", "USER3N", "USER1D", "USER2D", "USER3D", "LASTCHANGE"};

// A column added to ARTIGOS later is read by loads until it is left out on purpose.
TEST_F(CarregarInventarioTest, ALoadReadsEveryArticleColumnButThoseNoLineTakes) {
    FibDataSet* colunas = select(QStringLiteral(
        "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ARTIGOS'"));
    colunas->open();
    FibDataSet* carga = select(
        kv::joinSelect(kv::splitSelect(StockSql("Inventario.ArtigosDaCarga")), {QStringLiteral("1 = 0")}));
    carga->open();
    QStringList faltam;
    for (colunas->first(); !colunas->eof(); colunas->next()) {
        const QString c = colunas->value(0).toString();
        if (!carga->findField(c) && !kNaoLidas.contains(c)) faltam << c;
    }
    EXPECT_TRUE(faltam.isEmpty()) << faltam.join(QLatin1Char(',')).toStdString();
}

TEST_F(CarregarInventarioTest, ALoadedLineHoldsWhatTheSameCodeFilledByHandHolds) {
    // Every column a line could take holds something (those a load leaves out too), so
    // a column the load's read lacks shows as a difference.
    exec(QStringLiteral(
        "UPDATE ARTIGOS SET UNIDADE_ID = 'UN', UNIDADE_COMPRA_ID = 'CX', UNIDADE_VENDA_ID = 'CX', "
        "UNIDADE1 = 'CX', UNIDADE1_FACTOR = 12, UNIDADE2 = 'PAL', UNIDADE2_FACTOR = 240, UNIDADE3 = 'KG', "
        "UNIDADE3_FACTOR = 0.5, CLASSE_SAFT = 'S', TIPO_QTD = 2, TIPO_ARTIGO = 1, TIPO_COMPOSTO = 1, "
        "IVA_COMPRA_ID = 2, "
        "IVA_VENDA_ID = 2, MOVIMENTA_STOCK = 1, PESO = 1.25, VOLUME = 0.75, FACTURAR_QTD_MINIMA = 3, "
        "ECO_VALOR = 0.1, ECO_REEE = 0.2, DIREITOS_AUTOR = 0.3, DESCRICAO = 'Descrição longa', OBS = 'nota', "
        "USER1C = 'u1', USER1N = 5, USER1D = '2026-01-02', POS_MOVIMENTA_PONTOS = 1, "
        "POS_TIPO_VALOR_PONTOS = 1, POS_VALOR_PONTOS = 2, GENERO_PK = 'GN', COMPOSICAO_ID = 3, "
        "CODIGO_ADUANEIRO = 'AD', MOSTRAR_ONLINE = 1, WEB_INTERNO = 'w1', WEB_FABRICANTE = 'w2', "
        "LARGURA = 1.5, COMPRIMENTO = 2.5, ALTURA = 3.5, GARANTIA_VENDA = 12, GARANTIA_COMPRA = 6, "
        "PRAZO_VENDA = 5, PRAZO_COMPRA = 7, FACTURAR_MULTIPLOS = 2, ECO_VALOR_ID = 1, ECO_REEE_ID = 2, "
        "DIREITOS_AUTOR_ID = 3, CARACTERISTICAS = 'c', FOTO = 'f', FORMATO_FOTO = 'png', "
        "FOLHA_CALCULO = 's', PASTA_REDE = 'p', USER1T = 't1', USER2T = 't2', USER3T = 't3', "
        "USER_CLASSE = 4, POS_UTILIZAR = 1, POS_NOME = 'pn', POS_PEDE_QTD = 1, POS_PEDE_PRECO = 1, "
        "POS_USA_BALANCA = 1, POS_BOTOES_RAPIDOS = 1, POS_IMAGEM = 'i', POS_ARTIGO_SUGERIDO = 'P2', "
        "POS_GERA_CHEQUE = 1 WHERE CODIGO IN ('P1', 'G');\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1, PRECO_VENDA2, "
        "PRECO_VENDA3, PRECO_VENDA4, PRECO_VENDA5, DESCONTO1, DESCONTO2, DESCONTO3, DESCONTO1_VENDA, "
        "DESCONTO2_VENDA, DESCONTO3_VENDA, DESCONTO_MAXIMO) VALUES ('P1', 1.5, 2.5, 10, 11, 12, 13, 14, "
        "1, 2, 3, 4, 5, 6, 7);\n"
        // an article without a stock row, as GB is a reference without one
        "DELETE FROM STOCK_ARMAZENS WHERE CODIGO = 'P2';\n"));
    // A supplier-side count takes the purchase discounts, which a client-side one does not.
    const struct {
        const char* tipo;
        TTipoEntidade lado;
        double desconto1;
    } tipos[] = {{"INV", teCliente, 4}, {"INF", teFornecedor, 1}};
    for (const auto& c : tipos) {
        SCOPED_TRACE(c.tipo);
        ASSERT_NO_FATAL_FAILURE(preparar(c.lado, QString::fromLatin1(c.tipo)));
        ASSERT_EQ(doc->TipoEntidade(), c.lado);
        doc->UltimoArmazem = 1;
        ASSERT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
        const QStringList codigos = carga->Codigos(TChaveCarga::Categoria, 7);
        ASSERT_EQ(codigos.size(), 7);
        ASSERT_NO_FATAL_FAILURE(digitar(codigos));
        ASSERT_EQ(l()->recordCount(), 14);
        ASSERT_EQ(codigos[0], QStringLiteral("P1"));
        EXPECT_EQ(l()->rowValue(0, l()->fieldIndex(QStringLiteral("Desconto_1"))).toDouble(), c.desconto1);
        const int linha = l()->fieldIndex(QStringLiteral("Linha"));
        QSet<int> numeros;
        for (int r = 0; r < 7; ++r) {
            SCOPED_TRACE(codigos[r].toStdString());
            for (int i = 0; i < l()->fieldCount(); ++i) {
                if (!l()->field(i).isData() || i == linha) continue;
                EXPECT_EQ(l()->rowValue(r, i), l()->rowValue(r + 7, i)) << l()->field(i).name().toStdString();
            }
            numeros << l()->rowValue(r, linha).toInt() << l()->rowValue(r + 7, linha).toInt();
        }
        EXPECT_EQ(numeros.size(), 14);
    }
}

// A branch on the general VAT table: a loaded line takes the company's sales VAT, read
// once for the load, as the same code typed does, not its article's.
TEST_F(CarregarInventarioTest, OnTheGeneralVatTableALoadedLineTakesTheCompanysSalesVat) {
    exec(QStringLiteral("UPDATE TAB_GERAL SET IVA_VENDA_ID = 1 WHERE FILIAL = '';\n"
                        "UPDATE ARTIGOS SET IVA_VENDA_ID = 2 WHERE CODIGO IN ('P1', 'G');\n"));
    dm->Iva_Tab_Geral = QStringLiteral("1");
    doc->UltimoArmazem = 1;
    ASSERT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
    const QStringList codigos = carga->Codigos(TChaveCarga::Categoria, 7);
    ASSERT_NO_FATAL_FAILURE(digitar(codigos));
    ASSERT_EQ(l()->recordCount(), 14);
    const int iva = l()->fieldIndex(QStringLiteral("Iva"));
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(l()->rowValue(r, iva).toInt(), 1) << codigos[r].toStdString();
        EXPECT_EQ(l()->rowValue(r, iva), l()->rowValue(r + 7, iva)) << codigos[r].toStdString();
    }
}

// A load reads the type's decimals and the header's exchange rate once for all its lines:
// its lines' prices and base amounts are still those of the same codes filled by hand.
TEST_F(CarregarInventarioTest, ALoadsLinesTakeTheTypesDecimalsAndTheHeadersRateAsTypedOnes) {
    exec(QStringLiteral(
        "UPDATE TAB_TIPODOC SET DECIMAIS_PRECO = 3 WHERE CODIGO = 'INV';\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('P1', 1.23456, "
        "1.23456);\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('G', 2.5, 2.5);\n"));
    ASSERT_NO_FATAL_FAILURE(novo(QStringLiteral("INV")));
    ASSERT_EQ(doc->Doc_PDecimais(), 3);
    t->Master->setValue(QStringLiteral("CAMBIO"), 0.8);
    doc->UltimoArmazem = 1;
    ASSERT_EQ(carga->Carregar(TChaveCarga::Categoria, 7), 7);
    const QStringList codigos = carga->Codigos(TChaveCarga::Categoria, 7);
    ASSERT_NO_FATAL_FAILURE(digitar(codigos));
    ASSERT_EQ(l()->recordCount(), 14);
    // P1's price in the header's currency at 3 decimals, and back in the base one.
    EXPECT_DOUBLE_EQ(l()->rowValue(0, l()->fieldIndex(QStringLiteral("Preco"))).toDouble(), 0.988);
    EXPECT_DOUBLE_EQ(l()->rowValue(0, l()->fieldIndex(QStringLiteral("Preco_Base"))).toDouble(), 0.988 / 0.8);
    for (const char* campo : {"Qtd", "Preco", "Preco_Base", "Total", "Total_Base", "QtdStk", "QTD_APURADA"}) {
        const int i = l()->fieldIndex(QString::fromLatin1(campo));
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(l()->rowValue(r, i), l()->rowValue(r + 7, i))
                << campo << " " << codigos[r].toStdString();
    }
}
