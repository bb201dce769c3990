// Every document category in the three places that serve them all: the reopen and void
// window (each category through its own procedure, which must exist with the parameters
// the window passes), the batch reprint (each category's list of closed documents, under
// its report kind) and the fast lists (each category's list finds its closed document).
// One closed and one open document of each kind, of types made for the test.

#include "ProgramWalk.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/forms/windows/WindowRegistryWalk.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/DataImport.h"
#include "documents/engine/ReabrirDocs.h"
#include "invoicing/engine/RePrintDocs.h"
#include "invoicing/windows/FastListDocsForm.h"
#include "output/reports/engine/ReportDataSets.h"
#include "platform/data/FibDataSet.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

// Types of every category on both sides, then per kind a closed document number 1 and an
// open one number 2.
const char* kDocumentos = R"(EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;
INSERT INTO CLIENTES (ID, PK, NOME) VALUES (5, 'C5', 'Construções Sá');
INSERT INTO FORNECEDORES (ID, NOME) VALUES (8, 'Cimentos do Minho');
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XOC', 'ORC CLI', 1, 0, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XOF', 'ORC FOR', 1, 1, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XEC', 'ENC CLI', 4, 0, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XEF', 'ENC FOR', 4, 1, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XMA', 'MOV ARMZ', 6, 0, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XMO', 'MOV OBRA', 7, 1, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XAC', 'AUTO CLI', 8, 0, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XOP', 'PRODUCAO', 9, 0, 0);
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('XIN', 'INVENTARIO', 11, 0, 1);
INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, ESTADO, FECHADO,
  ADJUDICADO, FORCAR_PRECO, TOTAL, TOTAL_BASE) VALUES ('XOC', 'A', 2026, 1, 'B', '2026-03-02', 0, 5, 1, 1, 0, 0, 10, 10);
INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, ESTADO, FECHADO,
  ADJUDICADO, FORCAR_PRECO) VALUES ('XOC', 'A', 2026, 2, '0', '2026-03-02', 0, 5, 0, 0, 0, 0);
INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, ESTADO, FECHADO,
  ADJUDICADO, FORCAR_PRECO, TOTAL, TOTAL_BASE) VALUES ('XOF', 'A', 2026, 1, '0', '2026-03-02', 1, 8, 1, 1, 0, 0, 10, 10);
INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL, TOTAL_BASE)
  VALUES ('XEC', 'A', 2026, 1, '2026-03-02', 1, 0, 5, 10, 10);
INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID)
  VALUES ('XEC', 'A', 2026, 2, '2026-03-02', 0, 0, 5);
INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, TOTAL, TOTAL_BASE)
  VALUES ('XEF', 'A', 2026, 1, '2026-03-02', 1, 1, 8, 10, 10);
INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, MOEDA_ID, TOTAL,
  TOTAL_BASE) VALUES ('XMA', 'A', 2026, 1, '2026-03-04', 1, 0, 5, 'EUR', 10, 10);
INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, MOEDA_ID)
  VALUES ('XMA', 'A', 2026, 2, '2026-03-04', 0, 0, 5, 'EUR');
INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, MOEDA_ID, TOTAL,
  TOTAL_BASE) VALUES ('XMO', 'A', 2026, 1, '2026-03-04', 1, 1, 8, 'EUR', 10, 10);
INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, MOEDA_ID, TOTAL, ORC_OK)
  VALUES ('XAC', 'A', 2026, 1, '2026-03-20', 1, 0, 5, 'EUR', 10, 1);
INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, MOEDA_ID)
  VALUES ('XAC', 'A', 2026, 2, '2026-03-20', 0, 0, 5, 'EUR');
INSERT INTO PRODUCOES (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID, CODIGO, CLIENTE_PK, QTD,
  TOTAL, TOTAL_BASE) VALUES (901, 'XOP', 'A', 2026, 1, '2026-03-08', 1, 1, 'A1', 'C5', 2, 10, 10);
INSERT INTO PRODUCOES (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID, CODIGO, CLIENTE_PK, QTD)
  VALUES (902, 'XOP', 'A', 2026, 2, '2026-03-08', 0, 1, 'A1', 'C5', 2);
INSERT INTO DOC_INVENTARIO (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID, TOTAL, TOTAL_BASE)
  VALUES (901, 'XIN', 'A', 2026, 1, '2026-03-05', 1, 1, 10, 10);
INSERT INTO DOC_INVENTARIO (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID)
  VALUES (902, 'XIN', 'A', 2026, 2, '2026-03-05', 0, 1);
)";

// Opens a company holding the documents above and gives the tests two readers: linhas for the
// documents a select returns, and entradas for the parameters of a stored procedure.
struct CategoriasFixture : kvtest::CompanyFixture {
    // Hides the base class's suite set-up and runs that of the whole-program fixture instead. The
    // tests look up windows, print services and an importer that nothing here registers, so they
    // depend on it.
    static void SetUpTestSuite() { program_walk::ProgramFixture::SetUpTestSuite(); }
    void SetUp() override {
        // Stops SetUp if the company fails to open, since logging in and every query need it.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kDocumentos)));
        logIn(50, QStringLiteral("RUI"), true);
    }

    // The rows (by NUMERO) a select gives for the type, and the entity name of each.
    QHash<int, QString> linhas(const QString& sql, const QString& codigo, bool comParametro) {
        FibDataSet* ds = select(sql);
        // The reprint selects take the type as a parameter, while those of the fast lists are run
        // without one. Callers say which through comParametro.
        if (comParametro) ds->setParam(QStringLiteral("CODIGO"), codigo);
        ds->open();
        QHash<int, QString> out;
        for (ds->first(); !ds->eof(); ds->next()) {
            // Needed for selects run without the parameter, which may return documents of other
            // types too. The value is trimmed so that padding blanks do not spoil the comparison.
            if (ds->value(QStringLiteral("TIPO_DOC")).toString().trimmed() != codigo) continue;
            // Keyed by number, so two rows with the same NUMERO count as one and the later name
            // stays. This suits the seeded data, where each type has at most one document numbered
            // 1 and one numbered 2.
            out.insert(ds->value(QStringLiteral("NUMERO")).toInt(),
                       ds->value(QStringLiteral("NOME_ENTIDADE")).toString());
        }
        ds->close();
        return out;
    }

    // The input parameters of a stored procedure, and whether it answers RESULTADO.
    QSet<QString> entradas(const QString& procedimento, bool* resultado) {
        // Reads Firebird's own catalogue, so the procedure is described without being run. Names
        // there are padded to a fixed width, hence the TRIM. A procedure that does not exist gives
        // no rows, and so an empty set and a false resultado, which makes both of the caller's
        // checks fail.
        FibDataSet* ds = select(QStringLiteral("SELECT TRIM(RDB$PARAMETER_NAME) AS NOME, RDB$PARAMETER_TYPE "
                                               "AS SAIDA FROM RDB$PROCEDURE_PARAMETERS "
                                               "WHERE RDB$PROCEDURE_NAME = :P"));
        ds->setParam(QStringLiteral("P"), procedimento);
        ds->open();
        QSet<QString> out;
        *resultado = false;
        for (ds->first(); !ds->eof(); ds->next()) {
            const QString nome = ds->value(QStringLiteral("NOME")).toString();
            // In the catalogue type 0 is an input and 1 an output. A parameter called RESULTADO
            // therefore counts as the answer only when it is an output.
            if (ds->value(QStringLiteral("SAIDA")).toInt() == 0)
                out << nome;
            else if (nome == QLatin1String("RESULTADO"))
                *resultado = true;
        }
        ds->close();
        return out;
    }
};

} // namespace

// Compares what the window would call with what the database offers. No document is reopened or
// voided: the procedure's name comes from the category and its parameters from the catalogue.
TEST_F(CategoriasFixture, ReopeningAndVoidingRunEachCategorysOwnProcedure) {
    // The destination changes the procedure only for category 2, where 0 gives ANULAR_RECEBIMENTO
    // and 1 gives ANULAR_PAGAMENTO. Categories 0, 3 and 5 share ANULAR_DOCUMENTO, and 6 and 7
    // share ANULAR_DOC_STOCKS.
    const struct {
        int categoria;
        int destino;
        const char* procedimento; // null: refused with `recusa`
        bool comVersao;
        const char* recusa;
    } casos[] = {
        {0, 0, "ANULAR_DOCUMENTO", false, nullptr},
        {0, 1, "ANULAR_DOCUMENTO", false, nullptr},
        {1, 0, "ANULAR_ORCAMENTO", true, nullptr},
        {1, 1, "ANULAR_ORCAMENTO", true, nullptr},
        {2, 0, "ANULAR_RECEBIMENTO", false, nullptr},
        {2, 1, "ANULAR_PAGAMENTO", false, nullptr},
        {3, 0, "ANULAR_DOCUMENTO", false, nullptr},
        {4, 0, "ANULAR_ENCOMENDA", false, nullptr},
        {4, 1, "ANULAR_ENCOMENDA", false, nullptr},
        {5, 1, "ANULAR_DOCUMENTO", false, nullptr},
        {6, 0, "ANULAR_DOC_STOCKS", false, nullptr},
        {7, 1, "ANULAR_DOC_STOCKS", false, nullptr},
        {8, 0, "ANULAR_MEDICAO", false, nullptr},
        {9, 0, "ANULAR_PRODUCAO", false, nullptr},
        {11, 0, nullptr, false, "Não é possível ABRIR/ANULAR documentos de inventário!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "categoria " << c.categoria << " destino " << c.destino);
        const TCategoriaReabertura* cat = CategoriaReabertura(c.categoria);
        // Fatal because the pointer is used in every branch that follows.
        ASSERT_NE(cat, nullptr);
        // Inventories are refused with a text, so the case ends here, before the procedure is
        // asked for.
        if (!c.procedimento) {
            EXPECT_EQ(cat->recusa, QString::fromUtf8(c.recusa));
            continue;
        }
        // The member is a callable that may be unset, so it is tested before the call on the next
        // line.
        ASSERT_TRUE(cat->procedimento);
        const QString proc = cat->procedimento(c.destino);
        EXPECT_EQ(proc, QLatin1String(c.procedimento));
        EXPECT_EQ(cat->comVersao, c.comVersao);
        bool resultado = false;
        const QSet<QString> params = entradas(proc, &resultado);
        // The five names every procedure must take. Category 1 adds VERSAO, which makes six,
        // because its documents are told apart by version as well as by number.
        QSet<QString> esperados{QStringLiteral("TIPO"), QStringLiteral("NUMERO"), QStringLiteral("ANO"),
                                QStringLiteral("SERIE"), QStringLiteral("ANULAR")};
        if (c.comVersao) esperados << QStringLiteral("VERSAO");
        // The sets must be equal, so a parameter the procedure has and the window does not pass
        // fails just like one that is missing.
        EXPECT_EQ(params, esperados) << proc.toStdString();
        EXPECT_TRUE(resultado) << proc.toStdString();
    }
}

// Runs each category's reprint select against the seeded documents and checks which numbers come
// back and with what entity name.
TEST_F(CategoriasFixture, TheBatchReprintListsTheClosedDocumentsOfEveryCategoryUnderItsReportKind) {
    // Where a category has two rows, as XOC and XOF do, the destination picks the customer or the
    // supplier side and the report kind stays the same. Categories 6 and 7 share kind 15.
    const struct {
        int categoria;
        int destino;
        const char* codigo;
        int relatorio;
        const char* entidade;
    } casos[] = {
        {1, 0, "XOC", 13, "Construções Sá"}, {1, 1, "XOF", 13, "Cimentos do Minho"},
        {4, 0, "XEC", 14, "Construções Sá"}, {4, 1, "XEF", 14, "Cimentos do Minho"},
        {6, 0, "XMA", 15, "Construções Sá"}, {7, 1, "XMO", 15, "Cimentos do Minho"},
        {9, 0, "XOP", 17, "Construções Sá"}, {11, 0, "XIN", 20, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Two functions map a category to its report kind, one for the reprint and one for reports
        // in general. Both must give the same number, or a reprint would go out under another
        // kind's report.
        EXPECT_EQ(ReimpressaoTipoRelatorio(c.categoria), c.relatorio);
        EXPECT_EQ(ReportKindOf(c.categoria), c.relatorio);
        const QString lista = ReimpressaoLista(c.categoria, c.destino);
        // An empty text would mean that the category has no list, and there would be nothing to
        // run below.
        ASSERT_FALSE(lista.isEmpty());
        const QHash<int, QString> achados = linhas(lista, QString::fromLatin1(c.codigo), true);
        // The closed one, with its entity; never the open one.
        EXPECT_EQ(achados.keys(), QList<int>{1});
        // The name is found by different routes: XOC through ENTIDADE_ID 5, XOP through CLIENTE_PK
        // 'C5', both giving the same customer. XIN was seeded with no entity, so its name must be
        // empty. A missing key would also read as empty here, but the check on the keys has
        // already ruled that out.
        EXPECT_EQ(achados.value(1), QString::fromUtf8(c.entidade));
    }
    // Measurement reports are printed from their editor and lists, not here.
    EXPECT_EQ(ReimpressaoTipoRelatorio(8), 0);
}

// Builds each fast list by its registered name and runs the select of its family directly, without
// showing the window or applying its filter.
TEST_F(CategoriasFixture, EachCategoryHasAFastListThatFindsItsClosedDocument) {
    // Customer and supplier lists share a category, as with 4 for XEC and XEF, so the type's code
    // is what shows that each window reads its own side.
    const struct {
        const char* janela;
        int categoria;
        const char* codigo;
    } casos[] = {
        {"TFastListOrcsCliForm", 1, "XOC"},         {"TFastListOrcsForForm", 1, "XOF"},
        {"TFastListAutosCliForm", 8, "XAC"},        {"TFastListEncsCliForm", 4, "XEC"},
        {"TFastListEncsForForm", 4, "XEF"},         {"TFastListDocStocksArmzForm", 6, "XMA"},
        {"TFastListDocStocksObraForm", 7, "XMO"},   {"TFastListProducoesForm", 9, "XOP"},
        {"TFastListDocInventariosForm", 11, "XIN"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.janela);
        // Made with no parent, so the test owns the window and deletes it at the end of each turn.
        std::unique_ptr<QWidget> w(MakeRegisteredWindow(QString::fromLatin1(c.janela), *dm, nullptr));
        auto* lista = qobject_cast<TFastListDocsForm*>(w.get());
        // Catches both a name that is not registered and a window of another class, since either
        // one leaves a null pointer that the next line would use.
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->familia().categoria, c.categoria);
        // The select is a callable held by the family, so it has to be set before it is called
        // below.
        ASSERT_TRUE(lista->familia().select);
        // Its view lists both; the list's own condition (closed only, for most) is the
        // window's, applied on top.
        const QHash<int, QString> achados =
            linhas(lista->familia().select(), QString::fromLatin1(c.codigo), false);
        // Asks only that number 1 be present, unlike the reprint test, which wants it alone: for
        // XOC the open number 2 may come back here as well.
        EXPECT_TRUE(achados.contains(1));
    }
}

// What the windows fall back on ("… ainda não está disponível nesta versão do programa.")
// when a later subsystem did not install it: in the whole program every one is there.
TEST_F(CategoriasFixture, EveryServiceTheWindowsWaitForIsInstalled) {
    EXPECT_TRUE(HasDataImporter());
    // The same categories as in the reopening test. Each is turned into its report kind first, so
    // two categories with one kind, such as 6 and 7, ask for the same print service.
    for (int categoria : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        SCOPED_TRACE(categoria);
        EXPECT_TRUE(DocPrintService::Supports(ReportKindOf(categoria)));
    }
    // The kinds whose record windows other windows open by name. The loop goes on after a failure,
    // and the message names the kind that is absent.
    for (const char* kind : {"ARTIGOS", "CLIENTES", "CONTACTOS", "EQUIPAMENTOS", "FORNECEDORES", "OBRAS",
                             "PESSOAL", "SEGUROS", "VENDEDORES"})
        EXPECT_TRUE(HasRecordWindow(QString::fromLatin1(kind))) << kind;
}
