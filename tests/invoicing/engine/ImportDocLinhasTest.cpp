// Spreadsheet rows into the lines of a new invoice, without a window: the sheet is a
// ".xls" written here, the editor's code resolution is the line entry's own.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "XlsFixture.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/ImportLinhasExcel.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Spreadsheet.h"
#include "platform/db/DbError.h"

#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <new>

using namespace kv;

namespace {

// P100 is billed at least 10 at a time; ERRO is a code the lines refuse (see below).
const char* kImportacao =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR', IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Obra');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID) "
    "VALUES ('FT', 'Factura', 0, 0, -1, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, FACTURAR_QTD_MINIMA) VALUES ('P100', 'Cimento', 1, "
    "10);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('P100', 10);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('P200', 'Areia', 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('P200', 4);\n";

struct ImportDocLinhasTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TDocumento> doc;
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;
    TImportDocLinhas imp;
    QStringList resolvidos; // the codes the editor was given

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kImportacao)));
        logIn(50, QStringLiteral("RUI"), false);
        t = MakeDocTables(*dm, tdVendasCompras, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("FT"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        entrada = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        imp.Documento = doc.get();
        imp.ResolverCodigo = [this](const QString& codigo) {
            resolvidos << codigo;
            return entrada->ProdutoChanged(codigo, false);
        };
        // A line the table refuses on posting.
        t->MemLinhas->beforePost.add([](DataSet& l) {
            if (l.value("CODIGO").toString() == "ERRO") throw DataSetError(QStringLiteral("recusada"));
        });
    }
    void TearDown() override {
        entrada.reset();
        doc.reset();
        delete t;
    }

    Sheet folha(const QVector<kvtest::XlsCell>& cells) {
        const QString file = home.path() + "/linhas.xls";
        EXPECT_TRUE(kvtest::WriteXls(file, cells));
        return Workbook::Read(file).sheets.value(0);
    }
    // Each line as "code qtd price description".
    QStringList linhas() const {
        QStringList out;
        MemTable* l = t->MemLinhas;
        if (l->isEditing()) l->cancel();
        for (l->first(); !l->eof(); l->next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(l->value("CODIGO").toString())
                       .arg(l->value("QTD").toDouble())
                       .arg(l->value("PRECO").toDouble())
                       .arg(l->value("DESCRICAO").toString())
                       .trimmed();
        return out;
    }
};

TEST_F(ImportDocLinhasTest, TheCodeIsResolvedAsTypedAndTheSheetsQuantityStays) {
    const Sheet s = folha({{0, 0, QStringLiteral("P100")},
                           {0, 1, QStringLiteral("ignorada")},
                           {0, 2, qlonglong(5)},
                           {1, 0, QStringLiteral("P200")},
                           {1, 2, 2.5}});
    imp.Settings.Items = {QStringLiteral("Código=A"), QStringLiteral("Quantidade=C")};
    ASSERT_TRUE(imp.ImportarLinhas(s, {}));
    EXPECT_EQ(resolvidos, QStringList({"P100", "P200"}));
    EXPECT_EQ(linhas(), QStringList({"P100 5 10 Cimento", "P200 2.5 4 Areia"}))
        << "P100's minimum of 10 gives way to the sheet's 5";
    EXPECT_EQ(imp.RecordCount, 2);
    EXPECT_EQ(imp.ErrorCount, 0);
    doc->CalcularDocLinhas(true);
    EXPECT_DOUBLE_EQ(t->Master->value("TOTAL").toDouble(), 73.8);
}

// One sheet: P100, P200, an unknown code, a refused line, a row whose linked cells are
// empty (only an unlinked column filled) and a row marked "Ignorar linha".
TEST_F(ImportDocLinhasTest, RowsAreSkippedAddedOrCountedAsErrorsByTheirContentAndTheSettings) {
    const Sheet s = folha({{0, 0, QStringLiteral("P100")},
                           {0, 2, qlonglong(5)},
                           {1, 0, QStringLiteral("P200")},
                           {1, 2, 2.5},
                           {2, 0, QStringLiteral("X9")},
                           {2, 2, qlonglong(3)},
                           {3, 0, QStringLiteral("ERRO")},
                           {3, 2, qlonglong(1)},
                           {4, 1, QStringLiteral("só uma nota")},
                           {5, 0, QStringLiteral("P200")},
                           {5, 2, qlonglong(7)}});
    const QHash<int, int> marcas{{5, imIgnorar}};
    const QString naoEncontrado =
        QStringLiteral("X9 3 0 ") + QString::fromUtf8(TEntradaLinhas::kNaoEncontrado);
    const struct {
        const char* caso;
        bool ignorarVazias;
        int primeira, ultima;
        QStringList linhas;
        int importadas, erros;
    } casos[] = {
        {"todas", true, 1, 0, {"P100 5 10 Cimento", "P200 2.5 4 Areia", naoEncontrado}, 3, 1},
        {"sem ignorar vazias",
         false,
         1,
         0,
         {"P100 5 10 Cimento", "P200 2.5 4 Areia", naoEncontrado, "0 0"},
         4,
         1},
        {"linhas 2 a 3", true, 2, 3, {"P200 2.5 4 Areia", naoEncontrado}, 2, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        doc->LimparTblMemDocLinhas();
        imp.Settings.Items = {QStringLiteral("Código=A"), QStringLiteral("Quantidade=C")};
        imp.Settings.ignoraLinhasVazias = c.ignorarVazias;
        imp.Settings.primeiraLinha = c.primeira;
        imp.Settings.ultimaLinha = c.ultima;
        ASSERT_TRUE(imp.ImportarLinhas(s, marcas));
        EXPECT_EQ(linhas(), c.linhas);
        EXPECT_EQ(imp.RecordCount, c.importadas);
        EXPECT_EQ(imp.ErrorCount, c.erros);
        EXPECT_FALSE(t->MemLinhas->controlsDisabled());
    }
    EXPECT_EQ(TSpreadsheetImport::ResultText(3, 1),
              QStringLiteral("- Foram importadas 3 linhas.\r- Foram encontrados 1 erros."));
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // Nothing linked: the warning alone, and no line.
    doc->LimparTblMemDocLinhas();
    imp.Settings.Items.clear();
    EXPECT_FALSE(imp.ImportarLinhas(s, marcas));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Não estão configuradas as Definições de Importação!")});
    EXPECT_TRUE(linhas().isEmpty());
}

// No code linked: what the sheet gives stays as it is (an article's fill would put its
// own lot and notes).
TEST_F(ImportDocLinhasTest, WarehouseAndLotReachTheLineAndAChapterWritesNothing) {
    const Sheet s = folha({{0, 0, QStringLiteral("P200")},
                           {0, 1, qlonglong(2)},
                           {0, 2, QStringLiteral("L1")},
                           {0, 3, QStringLiteral("7.1")},
                           {0, 4, QStringLiteral("à parte")}});
    imp.Settings.Items = {QStringLiteral("Armazém=B"), QStringLiteral("Lote=C"), QStringLiteral("Capítulo=D"),
                          QStringLiteral("Observação=E")};
    ASSERT_TRUE(imp.ImportarLinhas(s, {}));
    MemTable* l = t->MemLinhas;
    ASSERT_EQ(l->recordCount(), 1);
    l->first();
    EXPECT_EQ(l->value("ARMAZEM").toInt(), 2);
    EXPECT_EQ(l->value("LOTE").toString(), "L1");
    EXPECT_EQ(l->value("OBS").toString(), QStringLiteral("à parte"));
    EXPECT_EQ(l->findField("CAPITULO"), nullptr);
    EXPECT_EQ(imp.RecordCount, 1);
    EXPECT_TRUE(resolvidos.isEmpty());
}

// A quantity written as text in a cell is read as a number typed into the line is, or
// the row is refused and reported with its row and column: never another number.
TEST_F(ImportDocLinhasTest, AQuantityIsReadAsTypedOrTheRowIsReportedWithItsCell) {
    const struct {
        const char* texto;
        QVariant qtd; // invalid: refused
    } casos[] = {
        {"1e3", 1000.0}, {"1.5E2", 150.0}, {"12abc3", {}}, {"1,234.5", 1234.5}, {"abc", {}},
        {"NaN", {}},     {"inf", {}},      {"-2,5", -2.5}, {"1.234,5", 1234.5}, {"3 €", {}},
    };
    Sheet s;
    for (int r = 0; r < int(std::size(casos)); ++r) {
        s.setCell(r, 0, QStringLiteral("P200"));
        s.setCell(r, 2, QString::fromUtf8(casos[r].texto));
    }
    imp.Settings.Items = {QStringLiteral("Código=A"), QStringLiteral("Quantidade=C")};
    ASSERT_TRUE(imp.ImportarLinhas(s, {}));
    QStringList esperadas, recusas;
    for (int r = 0; r < int(std::size(casos)); ++r) {
        if (casos[r].qtd.isValid())
            esperadas << QStringLiteral("P200 %1 4 Areia").arg(casos[r].qtd.toDouble());
        else
            recusas << QStringLiteral("Linha %1, coluna C: ").arg(r + 1);
    }
    EXPECT_EQ(linhas(), esperadas);
    EXPECT_EQ(imp.RecordCount, esperadas.size());
    EXPECT_EQ(imp.ErrorCount, recusas.size());
    ASSERT_EQ(imp.Erros.size(), recusas.size());
    for (int i = 0; i < recusas.size(); ++i) {
        EXPECT_TRUE(imp.Erros[i].startsWith(recusas[i])) << imp.Erros[i].toStdString();
        EXPECT_TRUE(imp.Erros[i].contains(QStringLiteral("\"Qtd.\""))) << imp.Erros[i].toStdString();
    }
    EXPECT_TRUE(TSpreadsheetImport::ResultText(5, 5, imp.Erros).endsWith(imp.Erros.last()));

    // A description longer than the line holds is one more row reported by its cell.
    doc->LimparTblMemDocLinhas();
    Sheet longa;
    longa.setCell(0, 0, QStringLiteral("P200"));
    longa.setCell(0, 1, QString(3000, QLatin1Char('d')));
    imp.Settings.Items = {QStringLiteral("Código=A"), QStringLiteral("Descrição=B")};
    ASSERT_TRUE(imp.ImportarLinhas(longa, {}));
    EXPECT_TRUE(linhas().isEmpty());
    EXPECT_EQ(imp.Erros, QStringList{QStringLiteral("Linha 1, coluna B: O texto de \"Descrição\" tem 3000 "
                                                    "caracteres, mais do que os 255 que o campo guarda.")});
}

// A failure that is no row's own stops the import half way and takes back every line it
// added; the lines the document had stay as they were.
TEST_F(ImportDocLinhasTest, AFailureOfNoRowTakesBackEveryLineAdded) {
    MemTable* l = t->MemLinhas;
    l->append();
    l->setValue("CODIGO", QStringLiteral("P100"));
    l->setValue("DESCRICAO", QStringLiteral("já estava"));
    l->post();
    Sheet s;
    for (int r = 0; r < 5; ++r) {
        s.setCell(r, 0, QStringLiteral("P200"));
        s.setCell(r, 2, qlonglong(r + 1));
    }
    imp.Settings.Items = {QStringLiteral("Código=A"), QStringLiteral("Quantidade=C")};
    const struct {
        const char* caso;
        std::function<void()> falha;
        const char* motivo;
    } casos[] = {
        {"memória", [] { throw std::bad_alloc(); }, "Não há memória para a concluir."},
        {"ligação perdida",
         [] {
             db::DbError perdida(db::ErrorKind::LostConnect, QStringLiteral("connection lost"));
             perdida.setCodes({335544721}); // the network's failure, as the client reports it
             throw perdida;
         },
         "A ligação à base de dados perdeu-se"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        texts.clear();
        int chamadas = 0;
        imp.ResolverCodigo = [&](const QString& codigo) {
            if (++chamadas == 3) c.falha();
            return entrada->ProdutoChanged(codigo, false);
        };
        EXPECT_FALSE(imp.ImportarLinhas(s, {}));
        EXPECT_EQ(chamadas, 3) << "nothing after the failure";
        EXPECT_EQ(linhas(), QStringList{QStringLiteral("P100 0 0 já estava")});
        EXPECT_EQ(imp.RecordCount, 0);
        ASSERT_EQ(texts.size(), 1) << shown();
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("A importação foi interrompida e nenhuma linha foi "
                                                       "importada.")));
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(c.motivo))) << texts[0].toStdString();
        EXPECT_FALSE(l->controlsDisabled());
        EXPECT_FALSE(l->isEditing());
    }
    // The document goes on taking lines.
    imp.ResolverCodigo = nullptr;
    ASSERT_TRUE(imp.ImportarLinhas(s, {}));
    EXPECT_EQ(l->recordCount(), 6);
}

// More lines than one document takes are refused before any is added; the rows that
// would add none (skipped, empty) do not count.
TEST_F(ImportDocLinhasTest, MoreLinesThanTheCapAreRefusedBeforeAnyIsAdded) {
    Sheet s;
    s.setCell(0, 1, QStringLiteral("Descrição"));
    for (int r = 1; r <= TImportDocLinhas::kLinhasMaximo + 1; ++r) s.setCell(r, 1, QStringLiteral("d"));
    imp.Settings.Items = {QStringLiteral("Descrição=B")};
    imp.Settings.primeiraLinha = 1;
    EXPECT_FALSE(imp.ImportarLinhas(s, {}));
    EXPECT_EQ(texts, QStringList{QStringLiteral("O ficheiro tem demasiadas linhas (máximo 10000).")});
    EXPECT_EQ(t->MemLinhas->recordCount(), 0);
    EXPECT_TRUE(resolvidos.isEmpty());

    // The headers' row left out and one row marked to be skipped: 10,000 lines come in.
    imp.Settings.primeiraLinha = 2;
    imp.ResolverCodigo = nullptr;
    ASSERT_TRUE(imp.ImportarLinhas(s, {{5, imIgnorar}})) << shown();
    EXPECT_EQ(t->MemLinhas->recordCount(), TImportDocLinhas::kLinhasMaximo);
}

} // namespace
