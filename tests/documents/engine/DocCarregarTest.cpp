// Loading a stored document into the memory tables and copying the lines of origin
// documents, on a fixture company. The origins of later subsystems (orders, budgets,
// measurement reports) are small tables the test makes with the columns the copy reads.
#include "CompanyFixture.h"
#include "DocLinhasAlteradas.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "documents/engine/DocKind.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Read once at program start, so stored rows, query parameters and expected texts agree even when
// a run crosses New Year.
const int kCarregarAno = QDate::currentDate().year();

// VAT 1 and 5 at the same rate, 3 reduced, 4 inactive; a customer invoice and a
// delivery note that move stock out, a supplier invoice that moves it in; the other
// origins' types; one article with eco values and its own VAT rate.
QString companyScript() {
    // TAB_IVAS is emptied first so that ids 1 to 5 are free and hold just these rates. The last
    // two inserts differ on purpose: A1 has an eco value of 5 and VAT code 1, while A2 has
    // neither, so a checked load has to fall back on the company's sales default for A2. TIPO_STK
    // is -1 for stock going out, 1 for stock coming in and 0 for no movement.
    return QStringLiteral(
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
        "0);\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO, OBS) "
        "VALUES (2, 'Isento', 0, 0, 0, 'Artigo 9.º do CIVA');\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (3, 'Reduzida', 6, 0, "
        "0);\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (4, 'Antiga', 12, 0, "
        "1);\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (5, 'Normal B', 23, "
        "0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 3, IVA_ISENTO_ID = 2 WHERE FILIAL = "
        "'';\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
        "VALUES ('FT', 'Factura', 0, 0, -1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
        "VALUES ('GR', 'Guia de Remessa', 5, 0, -1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
        "VALUES ('VFT', 'Factura de fornecedor', 0, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
        "VALUES ('ENC', 'Encomenda', 4, 0, 0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
        "VALUES ('ORC', 'Orçamento', 1, 0, 0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
        "VALUES ('AM', 'Auto de Medição', 8, 0, 0);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, ECO_VALOR, IVA_VENDA_ID) VALUES ('A1', 'Cimento', 5, 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A2', 'Areia');\n");
}

// Wires one engine to stored and memory tables the way an editor would. There are two ways to use
// it. To load, store rows with documento() and linha(), call abrir(), then the Load methods. To
// copy, store the origin, call novo(), then LoadLinhasFrom(). Results are read from the memory
// tables, by line number through em().
struct DocCarregarTest : kvtest::CompanyFixture {
    std::unique_ptr<TDocumento> doc;
    FibDataSet *tipos = nullptr, *cfg = nullptr, *ivas = nullptr, *master = nullptr, *artigos = nullptr;
    FibDataSet *stLinhas = nullptr, *stIvas = nullptr, *stGrelhas = nullptr, *stNumSeries = nullptr,
               *stLotes = nullptr;
    // em(), abrir() and novo() work on this pointer, not on the table the engine holds. A test
    // that gives the engine another line table must point this at it as well.
    MemTable* linhas = nullptr;
    MemTable* memIvas = nullptr;
    // Counts the editor's handlers as they run. abrir() and novo() set it back to zero at their
    // end, so what a test reads comes from its own calls.
    int editorEvents = 0;

    void SetUp() override {
        // A fatal failure inside openCompany() returns from that function alone; the wrapper makes
        // SetUp stop too, before it builds queries on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(companyScript()));
        // The document key, shared by the six queries below that abrir() feeds. The parameter
        // names must stay the same as the four it sets.
        const QString porDoc =
            QStringLiteral(" WHERE TIPO_DOC=:TIPO_DOC AND SERIE=:SERIE AND NUMERO=:NUMERO AND ANO=:ANO");
        tipos = select(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        cfg = select(QStringLiteral("SELECT * FROM TAB_GERAL WHERE FILIAL = ''"));
        cfg->open();
        ivas = select(QStringLiteral("SELECT * FROM TAB_IVAS ORDER BY ID"));
        artigos = select(QStringLiteral("SELECT A.* FROM ARTIGOS A"));
        master = updatable(QStringLiteral("SELECT * FROM DOCUMENTOS") + porDoc, QStringLiteral("DOCUMENTOS"));
        stLinhas = select(QStringLiteral("SELECT * FROM DOCUMENTOS_LINHAS") + porDoc +
                          QStringLiteral(" ORDER BY LINHA"));
        stIvas = select(QStringLiteral("SELECT * FROM DOCUMENTOS_IVAS") + porDoc);
        stGrelhas = select(QStringLiteral("SELECT * FROM DOCUMENTOS_GRELHAS") + porDoc);
        stNumSeries = select(QStringLiteral("SELECT * FROM DOCUMENTOS_NUMSERIES") + porDoc);
        stLotes = select(QStringLiteral("SELECT * FROM DOCUMENTOS_LOTES") + porDoc);
        linhas = new MemTable(&owner);
        DefineMemDocLinhas(*linhas);
        // The index on the line number is also made the current one, which gives the tests
        // something to check: a load that suspends indexes has to resume them, even when it fails.
        linhas->addIndex(QStringLiteral("Linha"), QStringLiteral("Linha"));
        linhas->setIndexName(QStringLiteral("Linha"));
        memIvas = new MemTable(&owner);
        DefineMemDocIvas(*memIvas);

        // The engine receives its tables after they are defined. Of these, just cfg is already
        // open; the line table is opened by abrir() when needed.
        doc = std::make_unique<TDocumento>(*dm);
        doc->SetTblTipoDoc(tipos);
        doc->SetTblCfgGeral(cfg);
        doc->SetTblIvas(ivas);
        doc->SetTblArtigos(artigos);
        doc->SetTblDocMaster(master);
        doc->SetTblMemDocLinhas(linhas);
        doc->SetTblMemDocIvas(memIvas);
        doc->SetTblDocLinhas(stLinhas);
        doc->SetTblDocIvas(stIvas);
        doc->SetTblDocGrelhas(stGrelhas);
        doc->SetTblDocNumSeries(stNumSeries);
        doc->SetTblDocLotes(stLotes);
        // The editor's events, which a load must not set off.
        for (DataSet::Handler* h :
             {&linhas->afterPost, &linhas->afterScroll, &linhas->beforeInsert, &linhas->beforePost})
            *h = [this](DataSet&) { ++editorEvents; };
        master->onNewRecord = [this](DataSet&) { doc->InitTblDocMaster(); };
        // This handler both counts and initialises. A line the test appends gets the engine's
        // starting values as in an editor, while a load that let the event through would show up
        // in editorEvents.
        linhas->onNewRecord = [this](DataSet&) {
            ++editorEvents;
            doc->InitTblMemDocLinhas();
        };
    }

    // The engine goes before the fixture's destructors run, while the data module and tables it
    // was given still exist. If SetUp stopped early the pointer is empty and reset() does nothing.
    void TearDown() override { doc.reset(); }

    // A stored document header of the 2nd of March; its lines go in with linha().
    void documento(const QString& tipo, const QString& serie, int numero, int estado = 0) {
        // The first arg() fills %1 and %2 together and each later one takes the lowest marker
        // left, so the year lands in both places of %3. With ('FT', 'A', 1) the row gets ESTADO 0
        // and a DATA of 2 March of the test year.
        exec(QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO) "
                            "VALUES ('%1', '%2', %3, %4, '%3-03-02', %5);")
                 .arg(tipo, serie)
                 .arg(kCarregarAno)
                 .arg(numero)
                 .arg(estado));
    }

    void linha(const QString& tipo, const QString& serie, int numero, int linha, const QString& columns,
               const QString& values) {
        exec(QStringLiteral("INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, %5) "
                            "VALUES ('%1', '%2', %3, %4, %6, %7);")
                 .arg(tipo, serie)
                 .arg(kCarregarAno)
                 .arg(numero)
                 .arg(columns)
                 .arg(linha)
                 .arg(values));
    }

    // The editor opens a stored document: the type, the master and its details.
    void abrir(const QString& tipo, const QString& serie, int numero, bool editar) {
        // The type is chosen before the master opens, so the engine already knows what kind of
        // document it is about to read.
        doc->SetTipoDoc(tipo);
        // Each table is closed before its parameters change, because an open one would still show
        // the previous document. Just the master is reopened here; the details stay closed with
        // their key set, and the Load methods open them.
        for (FibDataSet* ds : {master, stLinhas, stIvas, stGrelhas, stNumSeries, stLotes}) {
            ds->close();
            ds->setParam(QStringLiteral("TIPO_DOC"), tipo);
            ds->setParam(QStringLiteral("SERIE"), serie);
            ds->setParam(QStringLiteral("NUMERO"), numero);
            ds->setParam(QStringLiteral("ANO"), kCarregarAno);
        }
        master->open();
        ASSERT_FALSE(master->isEmpty());
        // Prepares the VAT summary's rows, one per rate, which LoadIvas() then fills with the
        // stored amounts.
        doc->FillTblMemDocIvas();
        // A table that is already open keeps its rows. That way a second abrir() hands the load a
        // table still holding the previous lines, and the load itself has to remove them.
        if (!linhas->active()) linhas->open();
        if (editar) master->edit();
        // Last, so that whatever opening and editing set off is not charged to the load under
        // test.
        editorEvents = 0;
    }

    // A new document of the type being edited, ready to receive copies.
    void novo(const QString& tipo) {
        doc->SetTipoDoc(tipo);
        // On failure the engine's own SQL error text goes into the test output.
        ASSERT_TRUE(doc->NovoDocumento(true)) << doc->SQLErrorText.toStdString();
        // The pending line is cancelled before the table is emptied, so no half-entered record is
        // left. The first copied line can then be expected under number 1.
        linhas->cancel(); // the empty line an editor starts with
        linhas->emptyTable();
        editorEvents = 0;
    }

    QVariant em(int linhaNo, const char* field) {
        return linhas->lookup(QStringLiteral("Linha"), linhaNo, QString::fromLatin1(field));
    }
};

} // namespace

TEST_F(DocCarregarTest, StoredLinesAndDetailsLoadIntoTheMemoryTables) {
    documento(QStringLiteral("FT"), QStringLiteral("A"), 1);
    // Stored and memory names differ for several columns, and that mapping is what the test
    // checks: UNIDADE goes to Un, IVA_ID to Iva, ARMAZEM_ID to Armazem, DATA_ENTREGA to
    // DataEntrega, REF_DOC_TIPO_DOC to REF_TIPO_DOC. Distinct values such as 7, 5, 3 and 2 would
    // expose a swap between columns.
    linha("FT", "A", 1, 1,
          "CODIGO, REF_ARTIGO, DESCRICAO, QTD, UNIDADE, PRECO, TOTAL, IVA_ID, IVA_TAXA, ARMAZEM_ID, "
          "DATA_ENTREGA, REF_DOCUMENTO, REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, "
          "REF_DOC_LINHA, ECO_VALOR, TEM_GRELHAS, IRS_DEDUZIR, OBS",
          QStringLiteral("'A1', 'A1', 'Cimento', 2, 'UN', 10, 20, 1, 23, 7, '2020-05-06', 5, 'GR', 'A', "
                         "%1, 3, 2, 1.5, 1, 1, 'nota'")
              .arg(kCarregarAno));
    linha("FT", "A", 1, 4, "DESCRICAO, QTD, PARENT_LINHA", "'Texto', 0, 1");
    // The two grid rows differ in ORDEM alone, 0 and -1, so the single row expected below can be
    // put down to the sign of that column.
    exec(QStringLiteral("INSERT INTO DOCUMENTOS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, CODIGO, "
                        "REFERENCIA, QTD) VALUES ('FT', 'A', %1, 1, 1, 0, 'A1', 'A1-M', 2);"
                        "INSERT INTO DOCUMENTOS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, CODIGO, "
                        "REFERENCIA, QTD) VALUES ('FT', 'A', %1, 1, 1, -1, 'A1', 'A1-M', 2);"
                        "INSERT INTO DOCUMENTOS_NUMSERIES (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                        "NUMSERIE) VALUES ('FT', 'A', %1, 1, 1, 'A1', 'S-1');"
                        "INSERT INTO DOCUMENTOS_LOTES (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, LOTE, "
                        "DATA_VALIDADE) VALUES ('FT', 'A', %1, 1, 1, 'A1', 'L-1', '2030-01-01');")
             .arg(kCarregarAno));
    abrir("FT", "A", 1, false);

    doc->LoadLinhas();
    doc->LoadGrelhas();
    doc->LoadNumSeries();
    doc->LoadLotes();

    // A load changes the engine's state while it runs: working and loading flags, suspended
    // indexes, detached editor events. These checks require all of it to be undone afterwards.
    EXPECT_FALSE(doc->IsLoadIncompleto());
    EXPECT_EQ(editorEvents, 0);
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_FALSE(doc->IsDocLoading());
    EXPECT_FALSE(linhas->indexesSuspended());
    EXPECT_FALSE(stLinhas->active()); // the stored table is closed after the load
    ASSERT_EQ(linhas->recordCount(), 2);
    EXPECT_EQ(doc->MaxNumOrdem, 4);
    EXPECT_EQ(em(1, "Codigo").toString(), QStringLiteral("A1"));
    EXPECT_EQ(em(1, "REF_ARTIGO").toString(), QStringLiteral("A1"));
    EXPECT_EQ(em(1, "Un").toString(), QStringLiteral("UN"));
    EXPECT_EQ(em(1, "Qtd").toDouble(), 2.0);
    EXPECT_EQ(em(1, "Total").toDouble(), 20.0);
    EXPECT_EQ(em(1, "Iva").toInt(), 1);
    EXPECT_EQ(em(1, "Armazem").toInt(), 7);
    // The helpers store no TIPO_STK, so the expected value is read from the open header instead of
    // being written as a number.
    EXPECT_EQ(em(1, "tipo_stk").toInt(), master->value("TIPO_STK").toInt());
    EXPECT_EQ(em(1, "DataEntrega").toDate(), QDate(2020, 5, 6));
    EXPECT_EQ(em(1, "REF_TIPO_DOC").toString(), QStringLiteral("GR"));
    EXPECT_EQ(em(1, "REF_DOC_LINHA").toInt(), 2);
    EXPECT_EQ(em(1, "EcoValor").toDouble(), 1.5);
    EXPECT_TRUE(em(1, "Tem_Grelhas").toBool());
    EXPECT_TRUE(em(1, "IRS_DEDUZIR").toBool());
    EXPECT_EQ(em(1, "OBS").toString(), QStringLiteral("nota"));
    EXPECT_EQ(em(4, "Parent_Linha").toInt(), 1);
    // Grid rows of negative order are the reference line's own, not cells.
    EXPECT_EQ(doc->TblMemDocGrelhas()->recordCount(), 1);
    EXPECT_EQ(doc->TblMemDocNumSeries()->recordCount(), 1);
    ASSERT_EQ(doc->TblMemDocLotes()->recordCount(), 1);
    // value() reads the current record, so the cursor is put on the single row first.
    doc->TblMemDocLotes()->first();
    EXPECT_EQ(doc->TblMemDocLotes()->value("DATA_VALIDADE").toDate(), QDate(2030, 1, 1));

    // A second load replaces the rows.
    abrir("FT", "A", 1, false);
    // The memory table stayed open with its two lines, so a load that merely added rows would
    // leave four.
    doc->LoadLinhas();
    EXPECT_EQ(linhas->recordCount(), 2);
}

TEST_F(DocCarregarTest, LinksClearedOnRequest) {
    documento(QStringLiteral("FT"), QStringLiteral("A"), 1);
    linha("FT", "A", 1, 1,
          "DESCRICAO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO, "
          "REF_DOC_NUMERO, REF_DOC_LINHA",
          QStringLiteral("'x', 5, 'GR', 'A', %1, 3, 2").arg(kCarregarAno));
    // The same stored line is loaded with the flag off and then on. All six link columns hold a
    // value in the database, so a field is null exactly when the flag is set, and one comparison
    // with ignorar serves both passes. The flag must be set before LoadLinhas() runs.
    for (bool ignorar : {false, true}) {
        SCOPED_TRACE(ignorar);
        doc->SetLoadLinhasIgnoreLinks(ignorar);
        abrir("FT", "A", 1, false);
        doc->LoadLinhas();
        for (const char* f :
             {"REF_DOCUMENTO", "REF_ANO", "REF_NUMERO", "REF_TIPO_DOC", "REF_SERIE", "REF_DOC_LINHA"})
            EXPECT_EQ(em(1, f).isNull(), ignorar) << f;
    }
}

// A line the memory table cannot take (here a text where the editor keeps a number)
// must not vanish quietly: the next save would delete it from the database.
TEST_F(DocCarregarTest, LineThatFailsToLoadLeavesTheDocumentReadOnlyWithAMessage) {
    // USER1C becomes a number here while the stored column holds text: '12' converts and 'doze'
    // does not, which makes one chosen line fail. Both the engine and the fixture's pointer switch
    // to this table, otherwise abrir() would open the old one.
    auto* estrita = new MemTable(&owner);
    DefineMemDocLinhasComTipo(*estrita, QStringLiteral("USER1C"), FieldType::Float);
    doc->SetTblMemDocLinhas(estrita);
    linhas = estrita;
    documento(QStringLiteral("FT"), QStringLiteral("A"), 1);
    linha("FT", "A", 1, 1, "DESCRICAO, USER1C", "'boa', '12'");
    linha("FT", "A", 1, 2, "DESCRICAO, USER1C", "'má', 'doze'");
    linha("FT", "A", 1, 3, "DESCRICAO", "'boa'");
    abrir("FT", "A", 1, false);

    doc->LoadLinhas();

    EXPECT_TRUE(doc->IsLoadIncompleto());
    EXPECT_EQ(estrita->recordCount(), 2);
    // The record begun for the failing line must be dropped; left open, it would be a half-filled
    // line waiting to be posted.
    EXPECT_FALSE(estrita->isEditing());
    // One message for the whole load, carrying the number of lines lost, rather than one message
    // for each line.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Não foi possível carregar 1 linha(s) do documento.")))
        << texts[0].toStdString();
    EXPECT_FALSE(doc->IsWorking());

    // Another document that loads completely is editable again.
    documento(QStringLiteral("FT"), QStringLiteral("A"), 2);
    linha("FT", "A", 2, 1, "DESCRICAO", "'boa'");
    abrir("FT", "A", 2, false);
    doc->LoadLinhas();
    EXPECT_FALSE(doc->IsLoadIncompleto());
    // Raises the flag again with a third document, to show that starting a new document also
    // clears it without another LoadLinhas().
    documento(QStringLiteral("FT"), QStringLiteral("A"), 3);
    linha("FT", "A", 3, 1, "DESCRICAO, USER1C", "'má', 'doze'");
    abrir("FT", "A", 3, false);
    doc->LoadLinhas();
    ASSERT_TRUE(doc->IsLoadIncompleto());
    ASSERT_TRUE(doc->NovoDocumento(true));
    EXPECT_FALSE(doc->IsLoadIncompleto());
}

TEST_F(DocCarregarTest, ClosedDocumentKeepsTheRowOfAnInactiveRate) {
    // The last argument is ESTADO 1, which makes the document locked; the assertion after abrir()
    // confirms that before the load is judged.
    documento(QStringLiteral("FT"), QStringLiteral("A"), 1, 1);
    // Code 4 is inactive in the fixture's rates, so its row has to come from what the document
    // stored. Both amounts follow from a base of 100: 12 at 12% and 23 at 23%.
    exec(
        QStringLiteral("INSERT INTO DOCUMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, IVA_ID, DESIGNACAO, TAXA, "
                       "VALOR, INCIDENCIA) VALUES ('FT', 'A', %1, 1, 4, 'Antiga', 12, 12, 100);"
                       "INSERT INTO DOCUMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, IVA_ID, DESIGNACAO, TAXA, "
                       "VALOR, INCIDENCIA) VALUES ('FT', 'A', %1, 1, 1, 'Normal', 23, 23, 100);")
            .arg(kCarregarAno));
    abrir("FT", "A", 1, false);
    ASSERT_TRUE(doc->IsDocEstadoLocked());

    doc->LoadIvas();

    EXPECT_EQ(memIvas->lookup("ID", 4, "Taxa").toDouble(), 12.0);
    EXPECT_EQ(memIvas->lookup("ID", 4, "Valor").toDouble(), 12.0);
    EXPECT_EQ(memIvas->lookup("ID", 4, "Designacao").toString(), QStringLiteral("Antiga"));
    EXPECT_EQ(memIvas->lookup("ID", 1, "Incidencia").toDouble(), 100.0);
    EXPECT_EQ(memIvas->lookup("ID", 1, "Designacao").toString(), QStringLiteral("Normal"));
    EXPECT_EQ(memIvas->lookup("ID", 3, "Valor").toDouble(), 0.0); // zeroed, still there
    EXPECT_FALSE(doc->IsDocLoading());
}

// With the check of the fields, a loaded line's VAT code follows the rates in force:
// a code no longer in the table takes the company's default, a different rate the
// article's own; another code of the same rate stays.
TEST_F(DocCarregarTest, CheckedLoadReviewsTheVatCode) {
    // The first three members are what the line stores, the last two what it must hold after the
    // load.
    struct Case {
        const char* codigo;
        int iva;
        double taxa;
        int ivaEsperado;
        double taxaEsperada;
    };
    // In the first case code 4 is inactive and A2 has no code of its own, so the company's sales
    // code 1 at 23 applies. In the second, 6 differs from A1's 23, so A1's code 1 wins. In the
    // third, code 5 is also 23, so nothing changes.
    const Case cases[] = {
        {"A2", 4, 12, 1, 23}, // inactive rate, no article rate: the company's sales default
        {"A1", 3, 6, 1, 23},  // the article's rate differs
        {"A1", 5, 23, 5, 23}, // another code of the same rate is kept
        {"A1", 1, 23, 1, 23},
    };
    documento(QStringLiteral("FT"), QStringLiteral("A"), 1);
    int n = 0;
    // Case k is stored as line k, counting from 1; the checking loop below relies on the same
    // numbering.
    for (const Case& c : cases)
        linha("FT", "A", 1, ++n, "CODIGO, REF_ARTIGO, QTD, PRECO, IVA_ID, IVA_TAXA",
              QStringLiteral("'%1', '%1', 1, 100, %2, %3")
                  .arg(QString::fromLatin1(c.codigo))
                  .arg(c.iva)
                  .arg(c.taxa));
    // Must be set before the load, since it is LoadLinhas() that does the checking. The document
    // is opened for editing here, unlike in the plain loads.
    doc->SetLoadLinhasCheckFields(true);
    abrir("FT", "A", 1, true);

    doc->LoadLinhas();

    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++n);
        EXPECT_EQ(em(n, "Iva").toInt(), c.ivaEsperado);
        EXPECT_EQ(em(n, "Taxa_Iva").toDouble(), c.taxaEsperada);
    }
    // The article's eco value replaces the stored one on a checked load.
    EXPECT_EQ(em(2, "EcoValor").toDouble(), 5.0);
    EXPECT_EQ(em(1, "EcoValor").toDouble(), 0.0);
    EXPECT_FALSE(doc->IsLoadIncompleto());
}

// Needs neither a company nor an engine: the function is static and reads all it needs from the
// origin's current record and the type name passed in.
TEST(DocCarregar, HeaderLineText) {
    MemTable origem;
    for (const char* f : {"NUMERO", "SERIE", "VERSAO", "REFERENCIA"})
        origem.addField(QString::fromLatin1(f), FieldType::String, 20);
    origem.addField(QStringLiteral("DATA"), FieldType::Date);
    origem.open();
    struct Case {
        const char* numero;
        const char* serie;
        const char* versao;
        const char* referencia;
        const char* texto;
    };
    // Each case adds one optional part. The series "-" stands for none and is left out, as are an
    // empty version and an empty reference, while a reference follows a full stop instead of a
    // comma. The date is written day first: 2 March 2024 gives 02-03-2024.
    const Case cases[] = {
        {"7", "-", "", "", "Factura, Nº7, de 02-03-2024"},
        {"7", "A", "", "", "Factura, Nº7, Série: A, de 02-03-2024"},
        {"3", "A", "B", "", "Factura, Nº3, Série: A, Versão: B, de 02-03-2024"},
        {"12", "-", "", "OBRA 9", "Factura, Nº12, de 02-03-2024. Referência: OBRA 9"},
    };
    for (const Case& c : cases) {
        // Leaves a single record in each pass, so the text cannot be built from the row of an
        // earlier case.
        origem.emptyTable();
        origem.append();
        origem.setValue("NUMERO", QString::fromUtf8(c.numero));
        origem.setValue("SERIE", QString::fromUtf8(c.serie));
        origem.setValue("VERSAO", QString::fromUtf8(c.versao));
        origem.setValue("REFERENCIA", QString::fromUtf8(c.referencia));
        origem.setValue("DATA", QDate(2024, 3, 2));
        origem.post();
        EXPECT_EQ(TDocumento::TextoCabecalhoOrigem(QStringLiteral("Factura"), &origem),
                  QString::fromUtf8(c.texto));
    }
}

TEST_F(DocCarregarTest, OrderLineCopiesItsPendingQuantityAndGridRows) {
    exec(QStringLiteral(
             "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, REFERENCIA, DESCONTO_FINAL, "
             "DESCONTO_FINANCEIRO) VALUES ('ENC', 'A', %1, 12, '%1-01-15', 'OBRA 9', 5, 2);"
             "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, CODIGO, DESCRICAO, "
             "QTD, PRECO, IS_REFERENCIA, TEM_GRELHAS) VALUES ('ENC', 'A', %1, 12, 1, '%1-01-15', 'A1', "
             "'Cimento', 10, 4, 0, 1);"
             "INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, CODIGO, REFERENCIA, "
             "HOR, VER, QTD) VALUES ('ENC', 'A', %1, 12, 1, 0, 'A1', 'A1-M', 'M', '', 6);"
             "INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, CODIGO, REFERENCIA, "
             "HOR, VER, QTD) VALUES ('ENC', 'A', %1, 12, 1, 1, 'A1', 'A1-L', 'L', '', 4);"
             "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, CODIGO, "
             "QTD_PENDENTE) VALUES ('ENC', 'A', %1, 12, 1, 0, 'A1', 4);"
             "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, HOR, "
             "CODIGO, "
             "QTD_PENDENTE) VALUES ('ENC', 'A', %1, 12, 1, 1, 'M', 'A1-M', 3);"
             "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, HOR, "
             "CODIGO, "
             "QTD_PENDENTE) VALUES ('ENC', 'A', %1, 12, 1, 1, 'L', 'A1-L', 1);")
             .arg(kCarregarAno));
    novo(QStringLiteral("FT"));

    doc->LoadLinhasFrom(tdEncomendas, 12, kCarregarAno, QStringLiteral("ENC"), QStringLiteral("A"), QString(),
                        true);

    EXPECT_EQ(editorEvents, 0);
    ASSERT_EQ(linhas->recordCount(), 2);
    EXPECT_EQ(em(1, "Descricao").toString(),
              QStringLiteral("Encomenda, Nº12, Série: A, de 15-01-%1. Referência: OBRA 9").arg(kCarregarAno));
    EXPECT_EQ(em(2, "Codigo").toString(), QStringLiteral("A1"));
    // The pending 4, not the 10 ordered, so an order already delivered in part is not invoiced
    // twice.
    EXPECT_EQ(em(2, "Qtd").toDouble(), 4.0);
    EXPECT_EQ(em(2, "REF_DOCUMENTO").toInt(), int(tdEncomendas));
    EXPECT_EQ(em(2, "REF_TIPO_DOC").toString(), QStringLiteral("ENC"));
    EXPECT_EQ(em(2, "REF_NUMERO").toInt(), 12);
    EXPECT_EQ(em(2, "REF_DOC_LINHA").toInt(), 1);
    // The order's discounts go into the header of the new document, which novo() left ready to be
    // changed.
    EXPECT_EQ(master->value("DESCONTO_FINAL").toDouble(), 5.0);
    EXPECT_EQ(master->value("DESCONTO_FINANCEIRO").toDouble(), 2.0);
    MemTable* g = doc->TblMemDocGrelhas();
    ASSERT_EQ(g->recordCount(), 2);
    EXPECT_EQ(g->lookup("REFERENCIA", "A1-M", "QTD").toDouble(), 3.0);
    EXPECT_EQ(g->lookup("REFERENCIA", "A1-L", "QTD").toDouble(), 1.0);
    // Grid rows must follow their line to its new number; with the order's number 1 they would
    // hang on the header text.
    EXPECT_EQ(g->lookup("REFERENCIA", "A1-M", "LINHA").toInt(), 2);
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_FALSE(doc->IsDocLoading());
}

TEST_F(DocCarregarTest, BudgetCopyNamesItsVersion) {
    // Both versions share type, series, year and number, so only the version tells their lines
    // apart. Version A has quantity 1 and B has 7, which shows at once if the wrong one, or both,
    // were copied.
    exec(QStringLiteral(
             "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DESCONTO_FINAL) "
             "VALUES ('ORC', '-', %1, 3, 'A', 0);"
             "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DESCONTO_FINAL) "
             "VALUES ('ORC', '-', %1, 3, 'B', 0);"
             "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, CAPITULO, LINHA, DATA, "
             "CODIGO, DESCRICAO, QTD) VALUES ('ORC', '-', %1, 3, 'A', '1', 1, '%1-02-01', 'A2', 'velha', 1);"
             "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, CAPITULO, LINHA, DATA, "
             "CODIGO, DESCRICAO, QTD) VALUES ('ORC', '-', %1, 3, 'B', '1', 1, '%1-02-01', 'A2', 'Areia', 7);")
             .arg(kCarregarAno));
    novo(QStringLiteral("FT"));

    doc->LoadLinhasFrom(tdOrcamentos, 3, kCarregarAno, QStringLiteral("ORC"), QStringLiteral("-"),
                        QStringLiteral("B"), true);

    ASSERT_EQ(linhas->recordCount(), 2);
    // The budget is stored without a date of its own; 1 February is the date of its lines. The
    // series "-" is left out of the text.
    EXPECT_EQ(em(1, "Descricao").toString(),
              QStringLiteral("Orçamento, Nº3, Versão: B, de 01-02-%1").arg(kCarregarAno));
    EXPECT_EQ(em(2, "Descricao").toString(), QStringLiteral("Areia"));
    EXPECT_EQ(em(2, "Qtd").toDouble(), 7.0);
}

// A measurement report gives what it measured: each measured line with its quantity and a
// total that is the value measured (in the document's currency), the VAT of the budget
// line it measures, and the chapters over the measured lines as text; chapters and lines
// with nothing measured stay out.
TEST_F(DocCarregarTest, AMeasurementReportGivesWhatItMeasured) {
    QString s = QStringLiteral(
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO) VALUES ('ORC', '-', %1, 9, 'A');"
        "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, CAMBIO, REF_ORC_TIPO_DOC, REF_ORC_SERIE, "
        "REF_ORC_ANO, REF_ORC_NUMERO, REF_ORC_VERSAO) VALUES ('AM', '-', %1, 4, '%1-04-30', 1, 'ORC', '-', %1, 9, "
        "'A');")
                    .arg(kCarregarAno);
    // Budget line: number, chapter, parent, VAT; the report measures quantity / value.
    struct L {
        int linha;
        const char *capitulo, *descricao;
        int pai, iva;
        double qtd, valor;
    };
    const L linhasOrc[] = {{1, "001", "Estrutura", -1, 1, 0, 0},   {2, "001.01", "Betão", 1, 3, 3, 60},
                           {3, "001.02", "Cofragem", 1, 1, 0, 0},  {4, "002", "Acabamentos", -1, 1, 0, 0},
                           {5, "002.01", "Pintura", 4, 1, 0, 0},   {6, "001.03", "Reboco", 1, 1, 10.42, 60}};
    // Budget and report lines share the same number, which makes REF_ORC_LINHA easy to follow. The
    // VAT code is written to the budget line alone, so the 3 expected for Betão can come from
    // nowhere else.
    for (const L& x : linhasOrc)
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, DESCRICAO, "
                 "PARENT_LINHA, IVA_ID) VALUES ('ORC', '-', %1, 9, 'A', %2, '%3', '%4', %5, %6);"
                 "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CAPITULO, DESCRICAO, "
                 "MEDICAO_QTD, MEDICAO_VALOR, REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, "
                 "REF_ORC_VERSAO, REF_ORC_LINHA) VALUES ('AM', '-', %1, 4, %2, '%3', '%4', %7, %8, 'ORC', '-', %1, "
                 "9, 'A', %2);")
                 .arg(kCarregarAno)
                 .arg(x.linha)
                 .arg(QString::fromLatin1(x.capitulo), QString::fromUtf8(x.descricao))
                 .arg(x.pai)
                 .arg(x.iva)
                 .arg(x.qtd)
                 .arg(x.valor);
    exec(s);
    novo(QStringLiteral("FT"));
    // The report was stored at a rate of 1 and this document uses 2, so each measured 60 must
    // arrive as 120.
    doc->SetCambio(2);

    doc->LoadLinhasFrom(tdMedicoes, 4, kCarregarAno, QStringLiteral("AM"), QStringLiteral("-"), QString(),
                        false);

    // Each line is flattened to text so that one comparison covers order, number of lines and
    // values. Betão is the easy case: 120 over 3 units is exactly 40. Reboco is not: 120 / 10.42
    // is about 11.516, and at 11.52 the line comes to 120.0384, or 120.04, so 0.04 has to come off
    // to reach 120.00.
    QStringList r;
    for (linhas->first(); !linhas->eof(); linhas->next())
        r << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                 .arg(linhas->value("Descricao").toString())
                 .arg(linhas->value("Qtd").toDouble())
                 .arg(linhas->value("Preco").toDouble())
                 .arg(linhas->value("Desconto_3").toDouble())
                 .arg(linhas->value("Total").toDouble())
                 .arg(linhas->value("Iva").toInt())
                 .arg(linhas->value("REF_DOC_LINHA").toInt());
    // 10.42 units of 60.00 (120.00 here) cannot be a price of two decimals: 11.52 a unit
    // and 0.04 off keep the 120.00 measured.
    EXPECT_EQ(r, QStringList({"001 Estrutura|0|0|0|0|1|1", "Betão|3|40|0|120|3|2",
                              "Reboco|10.42|11.52|0.04|120|1|6"}));
    EXPECT_EQ(em(2, "REF_DOCUMENTO").toInt(), int(tdMedicoes));
}

// Stock the origin moved the same way is not moved again by the copy.
TEST_F(DocCarregarTest, CopiedLinesOfAnOriginThatMovedStockTheSameWay) {
    struct Case {
        const char* origem;
        int tipoStk;
    };
    // The invoice takes stock out (-1). The delivery note already did the same, so its copy gets
    // 0; the supplier invoice brought stock in (1), so its copy still has to move -1.
    const Case cases[] = {{"GR", 0}, {"VFT", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origem);
        const QString tipo = QString::fromLatin1(c.origem);
        documento(tipo, QStringLiteral("A"), 8);
        linha(tipo, "A", 8, 1, "CODIGO, DESCRICAO, QTD", "'A2', 'Areia', 3");
        // Also empties the lines of the previous pass, which is why one record is expected each
        // time.
        novo(QStringLiteral("FT"));
        ASSERT_EQ(doc->Doc_StkDelta(), -1);
        // The same origin kind serves both cases, since both documents are stored in DOCUMENTOS;
        // the type code passed along selects the right one.
        doc->LoadLinhasFrom(tdGuiasRemessa, 8, kCarregarAno, tipo, QStringLiteral("A"), QString(), false);
        ASSERT_EQ(linhas->recordCount(), 1);
        linhas->first();
        EXPECT_EQ(linhas->value("tipo_stk").toInt(), c.tipoStk);
        EXPECT_EQ(linhas->value("Qtd").toDouble(), 3.0);
    }
}

// Copied child lines point at their parent's new number; a child whose parent is
// not among the copied lines is no longer a child.
TEST_F(DocCarregarTest, CopiedCompositeLinesKeepTheirParentsUnderNewNumbers) {
    documento(QStringLiteral("GR"), QStringLiteral("A"), 2);
    linha("GR", "A", 2, 1, "DESCRICAO, TEM_LINHAS", "'Kit', 1");
    linha("GR", "A", 2, 2, "DESCRICAO, PARENT_LINHA", "'parte 1', 1");
    linha("GR", "A", 2, 3, "DESCRICAO, PARENT_LINHA", "'parte 2', 1");
    // Parent 9 does not exist in this delivery note, which makes the line an orphan.
    linha("GR", "A", 2, 4, "DESCRICAO, PARENT_LINHA", "'órfã', 9");
    novo(QStringLiteral("FT"));
    // Two lines already in the document.
    for (int i = 0; i < 2; ++i) {
        // These take numbers 1 and 2, so the copies start at 3 and old and new numbers no longer
        // match. A child that kept its stored parent 1 would end up under the first of these
        // lines.
        linhas->append();
        linhas->setValue("Descricao", QStringLiteral("antes"));
        linhas->post();
    }

    doc->LoadLinhasFrom(tdGuiasRemessa, 2, kCarregarAno, QStringLiteral("GR"), QStringLiteral("A"), QString(),
                        false);

    ASSERT_EQ(linhas->recordCount(), 6);
    // Finds the copies by description, because their numbers are what is being tested. Each
    // description looked up occurs once.
    auto linhaDe = [&](const char* descricao) {
        return linhas->lookup("Descricao", QString::fromUtf8(descricao), "Linha").toInt();
    };
    const int kit = linhaDe("Kit");
    EXPECT_EQ(kit, 3);
    EXPECT_EQ(linhas->lookup("Linha", linhaDe("parte 1"), "Parent_Linha").toInt(), kit);
    EXPECT_EQ(linhas->lookup("Linha", linhaDe("parte 2"), "Parent_Linha").toInt(), kit);
    // -1 marks a line without a parent; the stored 9 must not survive, as it could later match an
    // unrelated line.
    EXPECT_EQ(linhas->lookup("Linha", linhaDe("órfã"), "Parent_Linha").toInt(), -1);
    EXPECT_EQ(linhas->lookup("Linha", linhaDe("parte 2"), "REF_DOC_LINHA").toInt(), 3);
}

// The grid copy of one line must not end the loading state of the whole copy: every
// copied line keeps the eco value it was stored with, not only the first.
TEST_F(DocCarregarTest, EveryCopiedLineKeepsItsStoredEcoValue) {
    documento(QStringLiteral("GR"), QStringLiteral("A"), 3);
    // The stored 0.5 is deliberately not the 5 that A1 has in ARTIGOS, so a line whose value was
    // taken from the article again would stand out. Three lines are needed, as the first alone
    // could pass while the later ones changed.
    for (int n = 1; n <= 3; ++n)
        linha("GR", "A", 3, n, "CODIGO, REF_ARTIGO, QTD, ECO_VALOR", "'A1', 'A1', 1, 0.5");
    novo(QStringLiteral("FT"));
    ASSERT_TRUE(master->isEditing());

    doc->LoadLinhasFrom(tdGuiasRemessa, 3, kCarregarAno, QStringLiteral("GR"), QStringLiteral("A"), QString(),
                        false);

    ASSERT_EQ(linhas->recordCount(), 3);
    for (linhas->first(); !linhas->eof(); linhas->next())
        EXPECT_EQ(linhas->value("EcoValor").toDouble(), 0.5) << linhas->value("Linha").toInt();
    EXPECT_FALSE(doc->IsDocLoading());
}

TEST_F(DocCarregarTest, OriginWithoutLinesToCopyFailsAndRestoresTheEngine) {
    novo(QStringLiteral("FT"));
    // This kind of origin has no lines to copy, so the call throws. What matters is the checks
    // that follow: everything set aside for the copy must be put back on the way out of the
    // exception.
    EXPECT_ANY_THROW(doc->LoadLinhasFrom(tdLiquidacoes, 1, kCarregarAno, QStringLiteral("FT"),
                                         QStringLiteral("A"), QString(), false));
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_FALSE(doc->IsDocLoading());
    // During a copy the engine reads from another table in this place; left there, the next load
    // would read the wrong lines.
    EXPECT_EQ(doc->TblDocLinhas(), stLinhas);
    EXPECT_FALSE(linhas->indexesSuspended());
    linhas->append(); // the editor's events are back
    EXPECT_GT(editorEvents, 0);
    // Drops the line appended just to set off the events.
    linhas->cancel();
}

TEST_F(DocCarregarTest, LinesFromAGivenTable) {
    documento(QStringLiteral("GR"), QStringLiteral("B"), 5);
    linha("GR", "B", 5, 1, "DESCRICAO, QTD", "'de outra tabela', 2");
    FibDataSet* outra = NewFIBDataSet(&owner, dm->WorkDatabase());
    // A fixed query with no parameters, limited to series B. The test leaves it closed, so opening
    // it is up to the engine.
    outra->setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS_LINHAS WHERE SERIE = 'B'"));
    // The open invoice gets no lines of its own, so the one record expected below has to come from
    // the table passed in.
    documento(QStringLiteral("FT"), QStringLiteral("A"), 1);
    abrir("FT", "A", 1, false);

    doc->LoadLinhasFrom(outra);

    // The given table is used for this call alone; afterwards the engine is back on its usual
    // stored lines.
    EXPECT_EQ(doc->TblDocLinhas(), stLinhas);
    ASSERT_EQ(linhas->recordCount(), 1);
    EXPECT_EQ(em(1, "Descricao").toString(), QStringLiteral("de outra tabela"));
}
