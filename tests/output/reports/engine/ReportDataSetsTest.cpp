// The data sets a commercial document's templates read: opened for one key, nothing left
// open for a missing one, the four signature characters, the entity of the document's
// side, and a line's grid opened once.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "output/reports/engine/ReportDataSets.h"
#include "platform/data/FibDataSet.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// The tests open a family of named data sets by report kind and document key, read rows through
// Get() and close the family again. SetUp fills a company with two invoices, one for a customer
// and one for a supplier, and builds a fresh TReportDataSets on it. rows() and open() are the two
// probes: one counts a set, the other names those still active. A missing key must leave nothing
// open, and opening another key must replace the rows of the one before. The line grids are a
// second step, opened from the current row of an open line set.
struct ReportDataSetsTest : kvtest::CompanyFixture {
    std::unique_ptr<TReportDataSets> ds;

    void SetUp() override {
        // The customer and the supplier share the id 5, so only DESTINO (0 for invoice 1, 1 for
        // invoice 2) decides whose name comes out. The hash text has its letters at positions 1,
        // 11, 21 and 31, with digits between them, so picking those four gives "abcd" and a shift
        // by one would give digits. Invoice 2 has no hash and no VAT row, to cover the empty
        // cases.
        ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral(
            "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (5, 'C5', 'Obras Lda');\n"
            "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (5, 'F5', 'Betões SA');\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
            "HASH_TEXT) "
            "VALUES ('FT', 'A', 2026, 1, '2026-03-01', 1, 0, 5, "
            "'a123456789b123456789c123456789d123456789');\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID) "
            "VALUES ('FT', 'A', 2026, 2, '2026-03-02', 1, 1, 5);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO, TEM_GRELHAS) "
            "VALUES ('FT', 'A', 2026, 1, 1, 'Camisola', 1);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO, TEM_GRELHAS) "
            "VALUES ('FT', 'A', 2026, 1, 2, 'Areia', 0);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO, TEM_GRELHAS) "
            "VALUES ('FT', 'A', 2026, 2, 1, 'Cimento', 0);\n"
            "INSERT INTO DOCUMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, TAXA, INCIDENCIA) "
            "VALUES ('FT', 'A', 2026, 1, 23, 100);\n"
            "INSERT INTO DOCUMENTOS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, HOR, VER, QTD) "
            "VALUES ('FT', 'A', 2026, 1, 1, 0, 'AZUL', 'M', 2);\n"
            "INSERT INTO DOCUMENTOS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, HOR, VER, QTD) "
            "VALUES ('FT', 'A', 2026, 1, 1, 1, 'AZUL', 'L', 1);\n"
            "INSERT INTO DOCUMENTOS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, HOR, VER, QTD) "
            "VALUES ('FT', 'A', 2026, 1, 1, 2, 'VERDE', 'M', 3);\n")));
        ds = std::make_unique<TReportDataSets>(*dm);
    }
    // The data sets were built on dm, so they are released here, while it still exists.
    void TearDown() override { ds.reset(); }

    // Gives -1 for a closed set and 0 for an open one without rows, which the tests need to tell
    // apart. Counting moves the cursor to the end, so a caller that wants a certain row has to
    // position the set again.
    int rows(const char* name) {
        FibDataSet* d = ds->Get(QLatin1String(name));
        if (!d->active()) return -1;
        int n = 0;
        for (d->first(); !d->eof(); d->next()) ++n;
        return n;
    }
    // Looks through all the named sets and not just one family's, so a set left open by mistake
    // shows up whatever its kind. The map is kept in a local, because both iterators must come
    // from the same container. Sorting gives a failure message a steady order.
    QStringList open() const {
        QStringList out;
        const auto named = ds->Named();
        for (auto it = named.constBegin(); it != named.constEnd(); ++it)
            if (it.value()->active()) out << it.key();
        out.sort();
        return out;
    }
};

TEST_F(ReportDataSetsTest, AKeyOpensItsFamilyAndOnlyIts) {
    // Each pair is the expected kind first and the category second. Several categories can share a
    // kind: 0, 3 and 5 all give 11, and 6 and 7 give 15. Category 10 gives kind 0.
    const struct {
        int kind;
        int categoria;
    } kinds[] = {{11, 0}, {11, 3}, {11, 5}, {12, 2}, {13, 1},  {14, 4},
                 {15, 6}, {15, 7}, {16, 8}, {17, 9}, {20, 11}, {0, 10}};
    for (const auto& k : kinds) EXPECT_EQ(ReportKindOf(k.categoria), k.kind) << k.categoria;
    EXPECT_TRUE(ReportFamily(11));
    EXPECT_TRUE(ReportFamily(13));  // the budgets'
    EXPECT_TRUE(ReportFamily(14));  // the orders'
    EXPECT_TRUE(ReportFamily(15));  // the stock documents'
    EXPECT_TRUE(ReportFamily(16));  // the measurement reports'

    // The key is written as type, series, number, year, so 9 is the number here; the INSERT
    // statements above have the year before the number. No invoice 9 exists, and sets opened on
    // the way to finding that out must be closed again.
    EXPECT_FALSE(ds->Open(11, {QStringLiteral("FT"), QStringLiteral("A"), 9, 2026, {}}));
    EXPECT_TRUE(open().isEmpty());

    ASSERT_TRUE(ds->Open(11, {QStringLiteral("FT"), QStringLiteral("A"), 1, 2026, {}}));
    EXPECT_EQ(rows("DBDocumentosLinhas"), 2);
    EXPECT_EQ(rows("DBDocumentosIvas"), 1);
    // HASH is not the stored column: it holds the four characters taken from HASH_TEXT at every
    // tenth position, starting with the first.
    EXPECT_EQ(ds->Get(QStringLiteral("DBDocumentos"))->value(QStringLiteral("HASH")).toString(),
              QStringLiteral("abcd"));
    EXPECT_EQ(ds->Get(QStringLiteral("DBTab_TipoDoc"))->active(), true);
    EXPECT_EQ(ds->Get(QStringLiteral("DBClientes"))->value(QStringLiteral("NOME")).toString(),
              QStringLiteral("Obras Lda"));
    EXPECT_TRUE(ds->Get(QStringLiteral("DBFornecedores"))->isEmpty()); // open, so one template serves both

    // B straight after A: B's rows only; a document without VAT rows is still found;
    // a supplier's document opens the supplier.
    ASSERT_TRUE(ds->Open(11, {QStringLiteral("FT"), QStringLiteral("A"), 2, 2026, {}}));
    EXPECT_EQ(rows("DBDocumentosLinhas"), 1);
    // Zero and not -1: the VAT set is open and merely has no rows, so a template can read it
    // without a special case.
    EXPECT_EQ(rows("DBDocumentosIvas"), 0);
    EXPECT_TRUE(ds->Get(QStringLiteral("DBDocumentos"))->value(QStringLiteral("HASH")).toString().isEmpty());
    EXPECT_TRUE(ds->Get(QStringLiteral("DBClientes"))->isEmpty());
    EXPECT_EQ(ds->Get(QStringLiteral("DBFornecedores"))->value(QStringLiteral("NOME")).toString(),
              QString::fromUtf8("Betões SA"));

    ds->Close(11);
    EXPECT_TRUE(open().isEmpty());
    // No budget was inserted, so a kind other than 11 also answers false for a key it does not
    // find.
    EXPECT_FALSE(ds->Open(13, {QStringLiteral("ORC"), QStringLiteral("-"), 1, 2026, QStringLiteral("A")}));
}

// A measurement report: the entity of its side, its lines in chapter order with what was
// measured before and after it, and nothing left open for a missing one or after closing.
TEST_F(ReportDataSetsTest, AMeasurementReportOpensWithItsAccumulatedLines) {
    exec(QStringLiteral(
        "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, NUMERO_AUTO) "
        "VALUES ('AUF', 'A', 2026, 3, '2026-03-05', 1, 1, 5, 2);\n"
        "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, DESCRICAO, QTD_TOTAL, "
        "TOTAL, SALDO_ANT_QTD, SALDO_ANT_VALOR, SALDO_ANT_PERCENT, MEDICAO_QTD, SALDO_DEP_QTD, "
        "SALDO_DEP_VALOR, SALDO_DEP_PERCENT) VALUES ('AUF', 'A', 2026, 3, 1, '002', 'Pintura', 10, 100, 10, "
        "100, 100, 4, 6, 60, 60);\n"
        "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, DESCRICAO, QTD_TOTAL, "
        "TOTAL, SALDO_ANT_QTD, SALDO_ANT_VALOR, SALDO_ANT_PERCENT, MEDICAO_QTD, SALDO_DEP_QTD, "
        "SALDO_DEP_VALOR, SALDO_DEP_PERCENT) VALUES ('AUF', 'A', 2026, 3, 2, '001', 'Betonagem', 20, 200, 15, "
        "150, 75, 5, 10, 100, 50);\n"));
    EXPECT_FALSE(ds->Open(16, {QStringLiteral("AUF"), QStringLiteral("A"), 9, 2026, {}}));
    EXPECT_TRUE(open().isEmpty());

    ASSERT_TRUE(ds->Open(16, {QStringLiteral("AUF"), QStringLiteral("A"), 3, 2026, {}}));
    EXPECT_EQ(ds->Get(QStringLiteral("DBMedicoes"))->value(QStringLiteral("NUMERO_AUTO")).toInt(), 2);
    // DESTINO is 1, so id 5 is looked up among the suppliers. The customer set is open but empty,
    // as with a supplier's invoice.
    EXPECT_TRUE(ds->Get(QStringLiteral("DBClientes"))->isEmpty());
    EXPECT_EQ(ds->Get(QStringLiteral("DBFornecedores"))->value(QStringLiteral("NOME")).toString(),
              QString::fromUtf8("Betões SA"));
    FibDataSet* linhas = ds->Get(QStringLiteral("DBMedicoesLinhas"));
    // The accumulated figures are the total less the balance. For Betonagem the quantity before is
    // 20 - 15 = 5 and after it 20 - 10 = 10, the value goes from 200 - 150 = 50 to 200 - 100 =
    // 100, and the percentage after is 100 - 50 = 50. For Pintura the balance before equals the
    // total, so it starts at 0 and reaches 10 - 6 = 4, 100 - 60 = 40 and 40 per cent.
    const struct {
        const char* descricao;
        double antQtd, antValor, depQtd, depValor, depPercent;
    } esperadas[] = {{"Betonagem", 5, 50, 10, 100, 50}, {"Pintura", 0, 0, 4, 40, 40}};
    linhas->first();
    for (const auto& e : esperadas) {
        SCOPED_TRACE(e.descricao);
        // Stops the test when there are too few lines, since the reads below need a current row.
        // The check for the end after the loop catches the opposite case, a line too many.
        ASSERT_FALSE(linhas->eof());
        EXPECT_EQ(linhas->value(QStringLiteral("DESCRICAO")).toString(), QLatin1String(e.descricao));
        EXPECT_DOUBLE_EQ(linhas->value(QStringLiteral("ACUM_ANT_QTD")).toDouble(), e.antQtd);
        EXPECT_DOUBLE_EQ(linhas->value(QStringLiteral("ACUM_ANT_VALOR")).toDouble(), e.antValor);
        EXPECT_DOUBLE_EQ(linhas->value(QStringLiteral("ACUM_DEP_QTD")).toDouble(), e.depQtd);
        EXPECT_DOUBLE_EQ(linhas->value(QStringLiteral("ACUM_DEP_VALOR")).toDouble(), e.depValor);
        EXPECT_DOUBLE_EQ(linhas->value(QStringLiteral("ACUM_DEP_PERCENT")).toDouble(), e.depPercent);
        linhas->next();
    }
    EXPECT_TRUE(linhas->eof());

    ds->Close(16);
    EXPECT_TRUE(open().isEmpty());
    // Opens the family without a key: the sets are active, so their fields can be used, but hold
    // no rows. They count as open like any others and need the same Close().
    ds->AbrirVazios(16);
    EXPECT_TRUE(ds->Get(QStringLiteral("DBMedicoesLinhas"))->active());
    EXPECT_TRUE(ds->Get(QStringLiteral("DBMedicoes"))->isEmpty());
    ds->Close(16);
    EXPECT_TRUE(open().isEmpty());
}

TEST_F(ReportDataSetsTest, ALinesGridIsOpenedOnceAndOnlyWhenItHasOne) {
    ASSERT_TRUE(ds->Open(11, {QStringLiteral("FT"), QStringLiteral("A"), 1, 2026, {}}));
    FibDataSet* linhas = ds->Get(QStringLiteral("DBDocumentosLinhas"));
    // The grid belongs to the line set's current row, so the cursor has to be on the line wanted
    // before FiltrarGrelhasDoc() is called.
    linhas->first();
    ASSERT_TRUE(ds->FiltrarGrelhasDoc(linhas));
    // The key joins the parts that identify a document line with semicolons. The number and the
    // line are both 1 here. It is what tells a repeated request for the same line from a new one.
    EXPECT_EQ(ds->GrelhaAberta(), QStringLiteral("1;2026;FT;A;1"));
    // Three grid rows give two entries, because AZUL appears with both M and L and is listed once.
    EXPECT_EQ(rows("DBDocumentosGrelhasHor"), 2); // AZUL, VERDE
    FibDataSet* hor = ds->Get(QStringLiteral("DBDocumentosGrelhasHor"));
    // The count above left the cursor at the end, so the set is put back on AZUL before its value
    // is read and its sizes are counted.
    hor->first();
    EXPECT_EQ(hor->value(QStringLiteral("HOR")).toString(), QStringLiteral("AZUL"));
    EXPECT_EQ(rows("DBDocumentosGrelhasVer"), 2); // M and L under AZUL

    // Asked again for the same line: what is open stays (a row added since is not read).
    exec(QStringLiteral(
        "INSERT INTO DOCUMENTOS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, HOR, VER, QTD) "
        "VALUES ('FT', 'A', 2026, 1, 1, 3, 'ROSA', 'M', 1);"));
    // True again, as the grid is available, but without a new query: reading again would have
    // found ROSA and given 3. Rows changed while a grid is open are therefore not seen through it.
    EXPECT_TRUE(ds->FiltrarGrelhasDoc(linhas));
    EXPECT_EQ(rows("DBDocumentosGrelhasHor"), 2);

    linhas->next();
    EXPECT_FALSE(ds->FiltrarGrelhasDoc(linhas)); // "Areia" has no grid
    // Having no line set at all is answered like a line without a grid, with false, so a caller
    // may pass a null pointer.
    EXPECT_FALSE(ds->FiltrarGrelhasDoc(nullptr));
    ds->Close(11);
    // The remembered key has to go with the sets. Kept after the close, it would name a grid that
    // is no longer open.
    EXPECT_TRUE(ds->GrelhaAberta().isEmpty());
}

} // namespace

namespace report_inventario_test {

// An inventory count opens its header with its warehouse's name and its lines with their
// stock, count and difference; no entity; closing the kind closes them all.
TEST_F(ReportDataSetsTest, AnInventoryOpensItsHeaderAndLinesWithTheirWarehouse) {
    // The difference is the count less the stock: 7 - 5 = 2 for A1 and 0 - 3 = -3 for A2. The
    // second line covers an item counted as zero, whose difference must keep its sign.
    exec(QStringLiteral(
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (7, 'Estaleiro');\n"
        "INSERT INTO DOC_INVENTARIO (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID) "
        "VALUES (1, 'INV', 'A', 2026, 1, '2026-03-01', 1, 7);\n"
        "INSERT INTO DOC_INVENTARIO_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ARMAZEM_ID, CODIGO, QTD, "
        "QTD_STOCK, QTD_APURADA) VALUES (1, 'INV', 'A', 2026, 1, 1, 7, 'A1', 7, 5, 2);\n"
        "INSERT INTO DOC_INVENTARIO_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ARMAZEM_ID, CODIGO, QTD, "
        "QTD_STOCK, QTD_APURADA) VALUES (2, 'INV', 'A', 2026, 1, 2, 7, 'A2', 0, 3, -3);\n"));
    ASSERT_TRUE(ReportFamily(20));
    EXPECT_FALSE(ds->Open(20, {QStringLiteral("INV"), QStringLiteral("A"), 2, 2026, {}}));
    EXPECT_TRUE(open().isEmpty());
    ASSERT_TRUE(ds->Open(20, {QStringLiteral("INV"), QStringLiteral("A"), 1, 2026, {}}));
    // The header row stores only the warehouse's id, 7. The name is joined in by the data set, for
    // the header here and for each line below.
    EXPECT_EQ(ds->Get(QStringLiteral("DBInventarios"))->value(QStringLiteral("NOME_ARMAZEM")).toString(),
              QStringLiteral("Estaleiro"));
    EXPECT_EQ(rows("DBInventariosLinhas"), 2);
    FibDataSet* l = ds->Get(QStringLiteral("DBInventariosLinhas"));
    l->last();
    EXPECT_EQ(l->value(QStringLiteral("QTD_APURADA")).toDouble(), -3.0);
    EXPECT_EQ(l->value(QStringLiteral("NOME_ARMAZEM")).toString(), QStringLiteral("Estaleiro"));
    // The customer set is not active at all, whereas a supplier's invoice has it open and empty. A
    // template for this kind cannot count on it.
    EXPECT_FALSE(ds->Get(QStringLiteral("DBClientes"))->active());
    ds->Close(20);
    EXPECT_TRUE(open().isEmpty());
}

} // namespace report_inventario_test

namespace report_producao_test {

// A production opens its header with the names of its product, warehouse, client and
// technician, its components without the product's line, and its labour rows with their
// technician's and task's names; closing the kind closes them all.
TEST_F(ReportDataSetsTest, AProductionOpensItsHeaderComponentsAndLabour) {
    exec(QStringLiteral(
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (7, 'Fábrica');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('PORTAO', 'Portão');\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (31, 'C31', 'Construções Lima');\n"
        "INSERT INTO PESSOAL (PK, NOME) VALUES ('T1', 'Rui Serralheiro');\n"
        "INSERT INTO TAB_TAREFAS_PRODUCAO (ID, DESIGNACAO) VALUES (4, 'Soldadura');\n"
        "INSERT INTO PRODUCOES (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID, CODIGO, REF_ARTIGO, "
        "CLIENTE_PK, TECNICO_PK, QTD, TOTAL) VALUES (1, 'OP', 'A', 2026, 1, '2026-03-01', 1, 7, 'PORTAO', "
        "'PORTAO', 'C31', 'T1', 2, 46);\n"
        "INSERT INTO PRODUCOES_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ARMAZEM_ID, CODIGO, QTD) "
        "VALUES (1, 'OP', 'A', 2026, 1, -1, 7, 'PORTAO', 2);\n"
        "INSERT INTO PRODUCOES_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ARMAZEM_ID, CODIGO, QTD) "
        "VALUES (2, 'OP', 'A', 2026, 1, 1, 7, 'A1', 4);\n"
        "INSERT INTO PRODUCOES_TEMPOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, TECNICO_PK, TAREFA_PK, "
        "VALOR_TOTAL) VALUES (1, 'OP', 'A', 2026, 1, 1, 'T1', '4', 20);\n"));
    ASSERT_TRUE(ReportFamily(17));
    EXPECT_FALSE(ds->Open(17, {QStringLiteral("OP"), QStringLiteral("A"), 2, 2026, {}}));
    EXPECT_TRUE(open().isEmpty());
    ASSERT_TRUE(ds->Open(17, {QStringLiteral("OP"), QStringLiteral("A"), 1, 2026, {}}));
    FibDataSet* p = ds->Get(QStringLiteral("DBProducoes"));
    // The four names come from four different tables but are read as fields of the header, so a
    // template needs no further set for them.
    EXPECT_EQ(p->value(QStringLiteral("NOME_ARTIGO")).toString(), QString::fromUtf8("Portão"));
    EXPECT_EQ(p->value(QStringLiteral("NOME_ARMAZEM")).toString(), QString::fromUtf8("Fábrica"));
    EXPECT_EQ(p->value(QStringLiteral("NOME_CLIENTE")).toString(), QString::fromUtf8("Construções Lima"));
    EXPECT_EQ(p->value(QStringLiteral("NOME_TECNICO")).toString(), QStringLiteral("Rui Serralheiro"));
    // Two lines were inserted and one is expected: line -1 is left out, or the finished product
    // would be printed among its own components.
    EXPECT_EQ(rows("DBProducoesLinhas"), 1);
    // Read straight after the count, so this relies on the data set keeping its last row current
    // at the end. With a single row that is the component A1.
    EXPECT_EQ(ds->Get(QStringLiteral("DBProducoesLinhas"))->value(QStringLiteral("CODIGO")).toString(),
              QStringLiteral("A1"));
    EXPECT_EQ(rows("DBProducoesTempos"), 1);
    EXPECT_EQ(ds->Get(QStringLiteral("DBProducoesTempos"))->value(QStringLiteral("NOME_TAREFA")).toString(),
              QStringLiteral("Soldadura"));
    EXPECT_TRUE(ds->Get(QStringLiteral("DBTab_TipoDoc"))->active());
    // The client's name is already in the header, so the customer set stays closed even though
    // this production has a client.
    EXPECT_FALSE(ds->Get(QStringLiteral("DBClientes"))->active());
    ds->Close(17);
    EXPECT_TRUE(open().isEmpty());
}

} // namespace report_producao_test
