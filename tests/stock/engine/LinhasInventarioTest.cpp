// The lines of a count without a window: the scan field (the first line of a code
// counted, bar codes and references resolved to their line, a new line made for a code
// not counted yet, the line being typed never lost) and a line's batch step.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "stock/engine/EntradaRapidaInventario.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/LinhasInventario.h"
#include "stock/engine/StockEngine.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Warehouses 1 and 2 (the type's is 1); A with two bar codes, B, M sold by the pair,
// the grid article G with its references GAZ (bar code 7701) and GVD, the batch
// articles L and LC with a batch each; stock of A in both warehouses, of L in 2.
const char* const kEmpresaL =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Fábrica');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID, DECIMAIS_QTD) "
    "VALUES ('INV', 'Inventário', 11, 0, 1, 1, 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, CODIGO_BARRAS1, CODIGO_BARRAS2) VALUES ('A', 'Chapa', '5601', "
    "'5602');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('B', 'Parafuso');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, FACTURAR_QTD_MINIMA) VALUES ('M', 'Luva', 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G', 'Tinta', 1);\n"
    "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, CODIGO_BARRAS1, ORDEM, ANULADO) "
    "VALUES (1, 'G', 'AZ', '1', 'GAZ', '7701', 1, 0);\n"
    "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
    "VALUES (2, 'G', 'VD', '1', 'GVD', 2, 0);\n"
    "ALTER SEQUENCE GEN_ARTIGOS_GRELHAS_ID RESTART WITH 10;\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L', 'Cola', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES, CUSTO_NUMSERIES) VALUES ('LC', 'Resina', 1, 1);\n"
    "INSERT INTO ARTIGOS_LOTES (ID, CODIGO, LOTE) VALUES (1, 'L', 'L1');\n"
    "INSERT INTO ARTIGOS_LOTES (ID, CODIGO, LOTE) VALUES (2, 'LC', 'C1');\n"
    "ALTER SEQUENCE GEN_ARTIGOS_LOTES_ID RESTART WITH 10;\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
    "STOCK) VALUES ('A', 'A', 1, 0, 0, 0, 10);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
    "STOCK) VALUES ('A', 'A', 2, 0, 0, 0, 4);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
    "STOCK) VALUES ('L', 'L', 2, 0, 0, 0, 6);\n";

struct LinhasInventarioTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TInventarios> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;
    std::unique_ptr<TEntradaRapidaInventario> rapida;
    QStringList pesquisas; // the article searches asked, with their text
    QString escolha;       // what the article search answers

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresaL)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        t = MakeDocTables(*dm, tdInventarios, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TInventarios>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("INV"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        entrada = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        entrada->EscolherArtigo = [this](const QString& texto, const QVariant&) {
            pesquisas << texto;
            return escolha;
        };
        rapida = std::make_unique<TEntradaRapidaInventario>(*doc, *entrada);
    }
    void TearDown() override {
        rapida.reset();
        entrada.reset();
        doc.reset();
    }
    MemTable* l() { return t->MemLinhas; }

    // A line as typed and posted: its code, count and line number.
    void linha(int n, const QString& codigo, const QString& artigo, double qtd) {
        l()->append();
        l()->setValue("Linha", n);
        doc->BeginWorking();
        l()->setValue("Codigo", codigo);
        doc->EndWorking();
        l()->setValue("REF_ARTIGO", artigo);
        l()->setValue("Qtd", qtd);
        l()->post();
    }
    // The lines as "code|count", in line order (a line number a cancelled new line took
    // is not given again).
    QStringList linhas() {
        QStringList r;
        MemTable v;
        v.attachTo(l());
        v.open();
        v.setIndexFieldNames(QStringLiteral("Linha"));
        for (v.first(); !v.eof(); v.next())
            r << QStringLiteral("%1|%2").arg(v.value("Codigo").toString()).arg(v.value("Qtd").toDouble());
        return r;
    }
};

} // namespace

TEST_F(LinhasInventarioTest, ScansCountTheFirstLineOfWhatTheCodeResolvesTo) {
    struct Caso {
        const char* nome;
        QStringList antes;    // lines already there: "line|code|article|count"
        QStringList entradas; // the codes scanned
        QStringList depois;   // the lines after, in line order: "code|count"
        int sucessos;         // scans that cleared the field
    };
    const Caso casos[] = {
        {"a bar code three times on an empty count", {}, {"5601", "5601", "5601"}, {"A|3"}, 3},
        {"the article's second bar code and its code", {"1|A|A|4"}, {"5602", "A"}, {"A|6"}, 2},
        {"a reference's bar code finds the reference's line",
         {"1|GVD|G|1", "2|GAZ|G|1"},
         {"7701"},
         {"GVD|1", "GAZ|2"},
         1},
        {"two lines of one code: the first in line order", {"5|B|B|1", "2|B|B|1"}, {"B"}, {"B|2", "B|1"}, 1},
        {"a new line takes the article's minimum quantity", {}, {"M", "M"}, {"M|3"}, 2},
        {"lower case is the code in capitals", {"1|B|B|1"}, {"b"}, {"B|2"}, 1},
        {"an empty text does nothing", {"1|B|B|1"}, {"  "}, {"B|1"}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(doc->NovoDocumento(true));
        rapida->Esquecer();
        for (const QString& a : c.antes) {
            const QStringList p = a.split(QLatin1Char('|'));
            linha(p[0].toInt(), p[1], p[2], p[3].toDouble());
        }
        int sucessos = 0;
        for (const QString& e : c.entradas) sucessos += rapida->Entrar(e) ? 1 : 0;
        EXPECT_EQ(linhas(), c.depois);
        EXPECT_EQ(sucessos, c.sucessos);
        EXPECT_TRUE(pesquisas.isEmpty());
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
}

TEST_F(LinhasInventarioTest, ScannedLinesFollowTheirStockAndTheIndexFollowsTheLines) {
    ASSERT_TRUE(rapida->Entrar(QStringLiteral("5601")));
    EXPECT_DOUBLE_EQ(l()->value("QtdStk").toDouble(), 10);
    EXPECT_DOUBLE_EQ(l()->value("QTD_APURADA").toDouble(), -9);
    ASSERT_TRUE(rapida->Entrar(QStringLiteral("5601")));
    EXPECT_DOUBLE_EQ(l()->value("QTD_APURADA").toDouble(), -8);
    // A line whose code changes leaves the old code; a deleted one leaves its own.
    linha(10, QStringLiteral("B"), QStringLiteral("B"), 1);
    EXPECT_EQ(rapida->LinhaDoCodigo(QStringLiteral("B")), 10);
    l()->edit();
    doc->BeginWorking();
    l()->setValue("Codigo", QStringLiteral("GVD"));
    doc->EndWorking();
    l()->post();
    EXPECT_EQ(rapida->LinhaDoCodigo(QStringLiteral("B")), -1);
    EXPECT_EQ(rapida->LinhaDoCodigo(QStringLiteral("GVD")), 10);
    ASSERT_TRUE(l()->locate(QStringLiteral("Codigo"), QStringLiteral("A")));
    l()->deleteRecord();
    EXPECT_EQ(rapida->LinhaDoCodigo(QStringLiteral("A")), -1);
    // The scan makes a new line for a code whose line went.
    ASSERT_TRUE(rapida->Entrar(QStringLiteral("5601")));
    EXPECT_EQ(linhas(), (QStringList{"GVD|1", "A|1"}));
}

TEST_F(LinhasInventarioTest, AnUnknownCodeAsksTheSearchAndACancelAddsNothing) {
    linha(1, QStringLiteral("B"), QStringLiteral("B"), 1);
    EXPECT_FALSE(rapida->Entrar(QStringLiteral("ZZ9")));
    EXPECT_EQ(pesquisas, QStringList{"ZZ9"});
    EXPECT_EQ(linhas(), QStringList{"B|1"});
    EXPECT_FALSE(l()->isEditing());
    // The article chosen in the search gets the new line.
    escolha = QStringLiteral("A");
    EXPECT_TRUE(rapida->Entrar(QStringLiteral("ZZ9")));
    EXPECT_EQ(linhas(), (QStringList{"B|1", "A|1"}));
}

TEST_F(LinhasInventarioTest, TheLineBeingTypedIsPostedBeforeTheScan) {
    linha(1, QStringLiteral("A"), QStringLiteral("A"), 1);
    linha(2, QStringLiteral("B"), QStringLiteral("B"), 1);
    ASSERT_TRUE(l()->locate(QStringLiteral("Linha"), 1));
    l()->edit();
    l()->setValue("Qtd", 5.0);
    ASSERT_TRUE(rapida->Entrar(QStringLiteral("B")));
    EXPECT_EQ(linhas(), (QStringList{"A|5", "B|2"}));
    // A new line left without an article goes; nothing else does.
    l()->append();
    ASSERT_TRUE(rapida->Entrar(QStringLiteral("A")));
    EXPECT_EQ(linhas(), (QStringList{"A|6", "B|2"}));
}

TEST_F(LinhasInventarioTest, ABatchLineIsEnteredOrChosenAndCountsAgainstNoStock) {
    struct Caso {
        const char* nome;
        const char* artigo;
        const char* lote;
        double qtd;
        bool ok;             // what the dialog answers
        const char* pedido;  // the dialog asked ("" none)
        double stock, custo; // the line's after it
    };
    const Caso casos[] = {
        {"a batch the article does not know: the entry", "L", "NOVO", 4, true, "entrada", 0, 0},
        {"a known batch: the choice", "L", "L1", 4, true, "escolha", 0, 0},
        {"no batch yet: the choice", "L", "", 4, true, "escolha", 0, 0},
        {"the choice cancelled leaves the line", "L", "L1", 4, false, "escolha", 9, 0},
        {"the cost comes with the chosen batch", "LC", "C1", 2, true, "escolha", 0, 3.5},
        {"a line counted 0 asks nothing", "L", "L1", 0, true, "", 9, 0},
        {"an article without batches asks nothing", "B", "", 4, true, "", 9, 0},
    };
    TLinhasInventario linhasInv(*doc, guardas);
    linhasInv.Regras().VerificarLotes = nullptr; // called here, not after the post
    QStringList pedidos;
    bool ok = true;
    linhasInv.LoteEntrada = [&](bool mostrar) {
        pedidos << QStringLiteral("entrada");
        EXPECT_TRUE(mostrar);
        return ok;
    };
    linhasInv.LoteSaida = [&](bool, double& custo) {
        pedidos << QStringLiteral("escolha");
        custo = 3.5;
        return ok;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pedidos.clear();
        ok = c.ok;
        ASSERT_TRUE(doc->NovoDocumento(true));
        l()->append();
        doc->BeginWorking();
        l()->setValue("Codigo", QString::fromLatin1(c.artigo));
        doc->EndWorking();
        l()->setValue("REF_ARTIGO", QString::fromLatin1(c.artigo));
        l()->setValue("Tem_Lotes", QString::fromLatin1(c.artigo).startsWith(QLatin1Char('L')));
        l()->setValue("CUSTO_NUMSERIES", QString::fromLatin1(c.artigo) == QLatin1String("LC"));
        l()->setValue("LOTE", QString::fromLatin1(c.lote));
        l()->setValue("Qtd", c.qtd);
        l()->post();
        // A stock of its own, to see whether the step leaves it.
        l()->edit();
        l()->setValue("QtdStk", 9.0);
        linhasInv.CheckForLotes(true);
        EXPECT_EQ(pedidos.join(QLatin1Char(',')), QString::fromLatin1(c.pedido));
        EXPECT_DOUBLE_EQ(l()->value("QtdStk").toDouble(), c.stock);
        EXPECT_DOUBLE_EQ(l()->value("Custo_Un").toDouble(), c.custo);
        // A batch line's difference is its whole count, whatever its stock.
        if (c.ok && *c.pedido) {
            EXPECT_DOUBLE_EQ(l()->value("QTD_APURADA").toDouble(), c.qtd);
        }
        if (l()->isEditing()) l()->post();
    }
}

TEST_F(LinhasInventarioTest, ACountsLinesKeepTheirWarehouseBatchAndStockRight) {
    TLinhasInventario linhasInv(*doc, guardas);
    QStringList pedidos;
    linhasInv.LoteSaida = [&](bool, double&) {
        pedidos << QStringLiteral("escolha");
        return true;
    };
    EXPECT_EQ(doc->UltimoArmazem.toInt(), 1);
    auto nova = [&](const char* codigo, const QVariant& armazem, double qtd) {
        l()->append();
        if (armazem.isValid()) l()->setValue("Armazem", armazem);
        EXPECT_TRUE(entrada->ProdutoChanged(QString::fromLatin1(codigo), false)) << codigo;
        l()->setValue("Qtd", qtd);
    };
    auto estado = [&] {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(l()->value("Armazem").toInt())
            .arg(l()->value("QtdStk").toDouble())
            .arg(l()->value("QTD_APURADA").toDouble())
            .arg(l()->value("LOTE").toString());
    };

    // A line without a warehouse is not posted; the edit stays.
    nova("B", QVariant(QMetaType::fromType<int>()), 1);
    EXPECT_THROW(l()->post(), kv::Abort);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O Armazém da linha deve ter um valor válido!")});
    EXPECT_EQ(l()->state(), DataSetState::Insert);
    // The scan does not happen over it either: the message again, the edit kept.
    texts.clear();
    EXPECT_FALSE(rapida->Entrar(QStringLiteral("A")));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("O Armazém da linha deve ter um valor válido!")});
    EXPECT_EQ(l()->state(), DataSetState::Insert);
    EXPECT_EQ(l()->value("Codigo").toString(), QStringLiteral("B"));
    l()->cancel();
    texts.clear();

    // Counted in warehouse 2: its stock there; the next line starts there.
    nova("A", 2, 7);
    EXPECT_EQ(estado(), QStringLiteral("2|4|3|")) << "the difference follows the count before the post";
    l()->post();
    l()->append();
    EXPECT_EQ(l()->value("Armazem").toInt(), 2);
    l()->cancel();

    // Its warehouse changed: the stock of the new one, and the difference with it.
    ASSERT_TRUE(l()->locate(QStringLiteral("Codigo"), QStringLiteral("A")));
    l()->edit();
    l()->setValue("Armazem", 1);
    l()->post();
    EXPECT_EQ(estado(), QStringLiteral("1|10|-3|"));

    // An article without batches keeps none; a batch line is chosen and counts against nothing.
    nova("B", 1, 2);
    l()->setValue("LOTE", QStringLiteral("X9"));
    l()->post();
    EXPECT_EQ(estado(), QStringLiteral("1|0|2|"));
    nova("L", 2, 5);
    l()->setValue("LOTE", QStringLiteral("L1"));
    l()->post();
    EXPECT_EQ(pedidos, QStringList{"escolha"});
    if (l()->isEditing()) l()->post();
    EXPECT_EQ(estado(), QStringLiteral("2|0|5|L1"));
    for (MemTable* m : {doc->TblMemDocGrelhas(), doc->TblMemDocNumSeries(), doc->TblMemDocLotes()}) {
        if (!m->active()) m->open();
        m->append();
        m->setValue("LINHA", l()->value("Linha"));
        m->setValue("CODIGO", QStringLiteral("L"));
        m->setValue("ARMAZEM_ID", 2);
        if (m == doc->TblMemDocLotes()) m->setValue("LOTE", QStringLiteral("L1"));
        m->post();
    }

    // The chooser: the header's warehouse changes nothing, not even where new lines go.
    TRegrasLinhasStock& r = linhasInv.Regras();
    EXPECT_FALSE(r.MudarArmazem(1));
    EXPECT_EQ(doc->UltimoArmazem.toInt(), 2);
    // Another moves every line and detail row, each line read again where it now is.
    pedidos.clear();
    ASSERT_TRUE(r.MudarArmazem(2));
    QStringList linhasDepois;
    for (l()->first(); !l()->eof(); l()->next())
        linhasDepois << l()->value("Codigo").toString() + "|" + estado();
    EXPECT_EQ(linhasDepois, (QStringList{"A|2|4|3|", "B|2|0|2|", "L|2|0|5|L1"}));
    for (MemTable* m : {doc->TblMemDocGrelhas(), doc->TblMemDocNumSeries(), doc->TblMemDocLotes()})
        for (m->first(); !m->eof(); m->next()) EXPECT_EQ(m->value("ARMAZEM_ID").toInt(), 2);
    EXPECT_EQ(doc->UltimoArmazem.toInt(), 2);
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}
