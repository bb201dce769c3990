// The document model on a fixture company: bound data sets and memory tables as an
// editor binds them, without a window.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "documents/engine/DocKind.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// The year is read once, when the program starts, so the counters and the document inserted by the
// script, the key used by openSeries and the expected ANO values all agree.
const int kClassAno = QDate::currentDate().year();

// VAT 1 sales, 2 exempt with its note, 3 purchases, 4 inactive; a customer type with
// its own warehouse and three total decimals, a supplier type, a type that copies
// from orders only; their counters of this year; two articles and three lots.
QString classCompany() {
    // Each %1 becomes the same year, since a single arg call replaces all the places that carry
    // its number. Doubled quotes inside a literal store one, so the second article's code is A'1.
    // FE is given no TIPO_STK, which the tests rely on as a missing stock direction. In warehouse
    // 1 the lots leave in the order L2 (March, stock 0), L3 (April, stock 2), L1 (May, stock 3),
    // and the cost of L3 is 3.25. Changing any of these numbers changes expectations further down.
    return QStringLiteral(
               "DELETE FROM TAB_IVAS;\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
               "0);\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO, OBS) "
               "VALUES (2, 'Isento', 0, 0, 0, 'Artigo 9.º do CIVA');\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (3, 'Reduzida', 6, 1, "
               "0);\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (4, 'Antiga', 12, 0, "
               "1);\n"
               "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 2, IVA_ISENTO_ID = 2, IVA_PORTES_ID = "
               "1 "
               "WHERE FILIAL = '';\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, "
               "ARMAZEM_ID, "
               "DOC_PRECO, DECIMAIS_TOTAIS, DECIMAIS_PRECO, DECIMAIS_QTD, POS_MOVIMENTA_PONTOS) "
               "VALUES ('FT', 'Factura', 0, 0, -1, 1, 3, 2, 3, 4, 0, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID) "
               "VALUES ('VFT', 'Factura de fornecedor', 0, 1, 1, 3);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, OBRIGA_ENCOMENDA) "
               "VALUES ('FE', 'Factura de encomendas', 0, 0, 1);\n"
               "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('FT', 'A', %1, 6);\n"
               "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('FT', 'B', %1, 1);\n"
               "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'A', %1, 5, "
               "CURRENT_DATE);\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, CODIGO_ALTERNATIVO, CODIGO_BARRAS1, CODIGO_BARRAS2) "
               "VALUES ('A1', 'Cimento', 'ALT1', '5601', '5602');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A''1', 'Areia');\n"
               "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, LOTE_ORIGEM, DATA_FABRICO, DATA_VALIDADE) "
               "VALUES ('A1', 'L1', 'FORN-9', '2023-01-01', '2024-05-01');\n"
               "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, DATA_FABRICO, DATA_VALIDADE) "
               "VALUES ('A1', 'L2', '2023-01-01', '2024-03-01');\n"
               "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, DATA_FABRICO, DATA_VALIDADE) "
               "VALUES ('A1', 'L3', '2023-02-01', '2024-04-01');\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK, PRECO_CUSTO) VALUES ('A1', 'L1', 1, 0, 0, 1, 3, 2.5);\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK, PRECO_CUSTO) VALUES ('A1', 'L2', 1, 0, 0, 1, 0, 2.0);\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK, PRECO_CUSTO) VALUES ('A1', 'L3', 1, 0, 0, 1, 2, 3.25);\n")
        .arg(kClassAno);
}

// Runs a script on the data module's company connection.
void exec(Database& db, const QString& script) {
    kvtest::SystemFixture::exec(db, script);
}

// Binds one document to the data sets an editor would own and forwards their new-record events
// back to it, so NovoDocumento fills in defaults through the same round trip as in the program.
// The data sets are plain pointers here, while the document itself is held by the fixture and can
// be exchanged through bind.
struct DocClassTest : kvtest::CompanyFixture {
    std::unique_ptr<TDocumento> doc;
    // The editor's data sets.
    FibDataSet* tipos = nullptr;
    // The general settings row, from which the default VAT codes for sales, purchases and exempt
    // customers come.
    FibDataSet* cfg = nullptr;
    FibDataSet* ivas = nullptr;
    // Holds the counter row of one type, series and year. It has three parameters, so it means
    // nothing until openSeries, or the document's own code, has set them.
    FibDataSet* series = nullptr;
    // The document header, selected by its full key of type, series, number and year. It is the
    // updatable one among the query data sets, because the tests post to it.
    FibDataSet* master = nullptr;
    MemTable* linhas = nullptr;
    MemTable* memIvas = nullptr;
    // Remembers what IsWorking answered while the header's new record was being created. A test
    // cannot ask this afterwards, because the counter is back at 0 when NovoDocumento returns.
    bool workingInNewMaster = false;

    void SetUp() override {
        // A fatal failure inside a helper ends just that helper. The macro carries it up, so SetUp
        // stops here and does not build data sets on a company that failed to open.
        ASSERT_NO_FATAL_FAILURE(openCompany(classCompany()));
        tipos = select(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        cfg = select(QStringLiteral("SELECT * FROM TAB_GERAL WHERE FILIAL = ''"));
        cfg->open();
        ivas = select(QStringLiteral("SELECT * FROM TAB_IVAS ORDER BY ID"));
        series = select(QStringLiteral("SELECT TTS.ID, TTS.CODIGO, TTS.SERIE, TTS.ANO, TTS.NUMERADOR FROM "
                                       "TAB_TIPODOC_SERIES TTS WHERE TTS.CODIGO=:CODIGO AND "
                                       "TTS.SERIE=:SERIE AND TTS.ANO=:ANO"));
        master = updatable(QStringLiteral("SELECT * FROM DOCUMENTOS D WHERE D.TIPO_DOC=:TIPO_DOC AND "
                                          "D.SERIE=:SERIE AND D.NUMERO=:NUMERO AND D.ANO=:ANO"),
                           QStringLiteral("DOCUMENTOS"));
        // The owner is the table's parent. DefineMemDocLinhas gives the table its fields before
        // the document is bound to it and before any test writes to them by name.
        linhas = new MemTable(&owner);
        DefineMemDocLinhas(*linhas);
        memIvas = new MemTable(&owner);
        DefineMemDocIvas(*memIvas);

        // Binding comes after all seven tables exist, because bind hands over the pointers as they
        // are at that moment.
        bind(std::make_unique<TDocumento>(*dm));
        // The editor's new-record events.
        master->onNewRecord = [this](DataSet&) {
            // The state is sampled before the defaults are written, so it shows that NovoDocumento
            // itself had already begun working when it created the record.
            workingInNewMaster = doc->IsWorking();
            doc->InitTblDocMaster();
        };
        // The handler looks up the doc member when it runs and does not keep the document of
        // SetUp. After a second bind, new lines therefore get their defaults from the new
        // document.
        linhas->onNewRecord = [this](DataSet&) { doc->InitTblMemDocLinhas(); };
    }

    // Takes ownership of the document and gives it the fixture's tables. Calling it again destroys
    // the previous document first, while the tables are still alive, and moves the same tables to
    // the new one.
    void bind(std::unique_ptr<TDocumento> d) {
        doc = std::move(d);
        doc->SetTblTipoDoc(tipos);
        doc->SetTblCfgGeral(cfg);
        doc->SetTblIvas(ivas);
        doc->SetTblTipoDoc_Series(series);
        doc->SetTblDocMaster(master);
        doc->SetTblMemDocLinhas(linhas);
        doc->SetTblMemDocIvas(memIvas);
    }

    // The document goes before any of the fixture's destructors run, so the data module and the
    // tables it points to are still there while it is being destroyed.
    void TearDown() override { doc.reset(); }

    // The counter of the type and series, as numbering would open it.
    void openSeries(const QString& tipo, const QString& serie) {
        // The set is closed before its parameters change, so that the open below runs the query
        // with the new key. A key without a row leaves the set open but empty, which is the case
        // of series C.
        series->close();
        series->setParam(QStringLiteral("CODIGO"), tipo);
        series->setParam(QStringLiteral("SERIE"), serie);
        series->setParam(QStringLiteral("ANO"), kClassAno);
        series->open();
    }
};

} // namespace

// Follows one new FT document from the type's row to the header, the first line, the VAT table and
// the field formats, then starts a second one over it.
TEST_F(DocClassTest, NewDocumentGivesOneDefaultLineAndTheMasterDefaults) {
    doc->SetTipoDoc(QStringLiteral("FT"));
    doc->SetSerie(QStringLiteral("A"));
    ASSERT_TRUE(doc->NovoDocumento(true)) << doc->SQLErrorText.toStdString();

    EXPECT_EQ(master->state(), DataSetState::Insert);
    // Both halves matter: the document was working while the header was created, and the counter
    // was released again on the way out.
    EXPECT_TRUE(workingInNewMaster);
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_EQ(master->value("ESTADO").toInt(), -1);
    EXPECT_EQ(master->value("DATA").toDate(), QDate::currentDate());
    EXPECT_EQ(master->value("ANO").toInt(), kClassAno);
    EXPECT_EQ(master->value("SEMANA").toInt(), QDate::currentDate().weekNumber());
    EXPECT_EQ(master->value("SERIE").toString(), QStringLiteral("A"));
    EXPECT_EQ(master->value("TIPO_DOC").toString(), QStringLiteral("FT"));
    EXPECT_EQ(master->value("DESTINO").toInt(), 0);
    EXPECT_EQ(master->value("TIPO_STK").toInt(), -1);
    // These header fields are copied from the type under other names: DOC_PRECO 2 arrives as
    // PRECO_VENDA, and POS_MOVIMENTA_PONTOS 1 as MOVIMENTA_PONTOS below.
    EXPECT_EQ(master->value("PRECO_VENDA").toInt(), 2);
    EXPECT_EQ(master->value("MOEDA_ID").toString(), QStringLiteral("EUR"));
    EXPECT_EQ(master->value("ARMAZEM_ID").toInt(), 3); // the type's warehouse
    EXPECT_EQ(master->value("MOVIMENTA_PONTOS").toInt(), 1);
    EXPECT_EQ(master->value("TOTAL").toDouble(), 0.0);
    EXPECT_EQ(master->value("T_IVA_BASE").toDouble(), 0.0);

    // One empty line, being inserted, with the line defaults.
    EXPECT_EQ(linhas->state(), DataSetState::Insert);
    // The line counts as displayed although it has not been posted yet.
    EXPECT_EQ(linhas->displayRowCount(), 1);
    // FT has DESTINO 0, so the line takes the sales code IVA_VENDA_ID = 1, and with it the 23 % of
    // that row. The row has no OBS, which is why the note stays empty.
    EXPECT_EQ(linhas->value("Iva").toInt(), 1);
    EXPECT_EQ(linhas->value("Taxa_Iva").toDouble(), 23.0);
    EXPECT_TRUE(linhas->value("IVA_OBS").toString().isEmpty());
    EXPECT_EQ(linhas->value("QtdFactor").toDouble(), 1.0);
    EXPECT_EQ(linhas->value("tipo_qtd").toInt(), 1);
    EXPECT_EQ(linhas->value("Parent_Linha").toInt(), -1);
    // Type settings reach the line as well as the header: ARMAZEM_ID 3 and TIPO_STK -1 are those
    // of FT.
    EXPECT_EQ(linhas->value("Armazem").toInt(), 3);
    EXPECT_EQ(linhas->value("tipo_stk").toInt(), -1);
    EXPECT_EQ(linhas->value("Qtd").toDouble(), 0.0);
    EXPECT_EQ(linhas->value("DataEntrega").toDate(), QDate::currentDate());
    EXPECT_FALSE(linhas->value("Tem_Lotes").toBool());

    // The active VAT rates, in the table's order; formats from the type's decimals.
    QList<int> ids;
    // The order of the rows is part of the check, so they are collected by walking the table and
    // not by looking up each code.
    for (memIvas->first(); !memIvas->eof(); memIvas->next()) ids << memIvas->value("ID").toInt();
    // Code 4 is missing because its row has INACTIVO = 1.
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    EXPECT_EQ(memIvas->lookup("ID", 2, "Obs").toString(), QStringLiteral("Artigo 9.º do CIVA"));
    // The decimals come from the FT row: DECIMAIS_TOTAIS 3 gives three places to the totals,
    // DECIMAIS_PRECO 4 gives four to the price, and DECIMAIS_QTD 0 gives none to the quantity.
    EXPECT_EQ(master->fieldByName("TOTAL").displayFormat(), QStringLiteral("#,##0.000"));
    EXPECT_EQ(linhas->fieldByName("Preco").displayFormat(), QStringLiteral("#,##0.0000"));
    EXPECT_EQ(linhas->fieldByName("Qtd").displayFormat(), QStringLiteral("#,##0"));
    // The edit format leaves out the thousands separator that the display format has.
    EXPECT_EQ(linhas->fieldByName("Qtd").editFormat(), QStringLiteral("#0"));
    // With 0 quantity decimals the document's own quantity format is empty, although the field
    // above still gets a format without decimals.
    EXPECT_EQ(doc->Doc_QDisplayFormat(), QString());

    // The program's warehouse wins over the type's; a new document starts clean again.
    linhas->post();
    dm->Armazem = 7;
    ASSERT_TRUE(doc->NovoDocumento(true));
    EXPECT_EQ(master->value("ARMAZEM_ID").toInt(), 7);
    // The line posted just before is gone. Had NovoDocumento kept it, the count would be 2.
    EXPECT_EQ(linhas->displayRowCount(), 1);
    EXPECT_EQ(linhas->value("Armazem").toInt(), 7);
}

// Shows two settings of the type that change the first line: the side, which selects the VAT code,
// and OBRIGA_ENCOMENDA, which suppresses the line.
TEST_F(DocClassTest, NewDocumentLineFollowsTheSideAndTheLinkObligation) {
    // A supplier type takes the purchase rate, here the exempt one with its note.
    doc->SetTipoDoc(QStringLiteral("VFT"));
    ASSERT_TRUE(doc->NovoDocumento(true));
    // DESTINO 1 makes the other party a supplier.
    EXPECT_EQ(doc->TipoEntidade(), teFornecedor);
    EXPECT_EQ(linhas->displayRowCount(), 1);
    // IVA_COMPRA_ID is 2 in the settings, so code, rate and note all come from the exempt row. FT
    // in the test above takes code 1 from the same settings.
    EXPECT_EQ(linhas->value("Iva").toInt(), 2);
    EXPECT_EQ(linhas->value("Taxa_Iva").toDouble(), 0.0);
    EXPECT_EQ(linhas->value("IVA_OBS").toString(), QStringLiteral("Artigo 9.º do CIVA"));

    // A type whose lines come from orders starts without a line.
    doc->SetTipoDoc(QStringLiteral("FE"));
    ASSERT_TRUE(doc->NovoDocumento(true));
    EXPECT_EQ(master->state(), DataSetState::Insert);
    // The lines table is open and empty, not in insert, while the header is in insert as for the
    // other types.
    EXPECT_EQ(linhas->state(), DataSetState::Browse);
    EXPECT_EQ(linhas->displayRowCount(), 0);
}

// The type can be read through the document and through the bound data set, and the two must stay
// on the same row. The lookups by code at the end work for types other than the current one.
TEST_F(DocClassTest, TypeSettingsAndUnknownTypeFallsBackToTheFirst) {
    doc->SetTipoDoc(QStringLiteral("VFT"));
    EXPECT_EQ(doc->TipoEntidade(), teFornecedor);
    EXPECT_EQ(doc->Doc_StkDelta(), 1);
    EXPECT_TRUE(doc->CheckTIPO_STK());
    // VFT sets no number of decimals for its totals, and the format then shows two.
    EXPECT_EQ(doc->Doc_TDisplayFormat(), QStringLiteral("#,##0.00"));

    // The first type by code is FE.
    doc->SetTipoDoc(QStringLiteral("ZZ"));
    EXPECT_EQ(doc->TipoDoc(), QStringLiteral("FE"));
    // The bound data set has moved too, so code that reads the type's row directly sees the
    // replacement and not the unknown code. By CODIGO the order is FE, FT, VFT.
    EXPECT_EQ(tipos->value("CODIGO").toString(), QStringLiteral("FE"));
    EXPECT_EQ(doc->Doc_StkDelta(), 0);

    doc->SetTipoDoc(QStringLiteral("FT"));
    EXPECT_EQ(doc->TipoEntidade(), teCliente);
    EXPECT_EQ(doc->Doc_CCDelta().toInt(), 1);
    // FT's own three decimals replace the two of the type selected earlier, so nothing is carried
    // over from one type to the next.
    EXPECT_EQ(doc->Doc_TDecimais(), 3);
    EXPECT_EQ(doc->GetDocNome(QStringLiteral("VFT")), QStringLiteral("Factura de fornecedor"));
    // An unknown code gives an empty name here, and a stock direction of 0 below. Unlike
    // SetTipoDoc, these lookups do not fall back to the first type.
    EXPECT_EQ(doc->GetDocNome(QStringLiteral("XX")), QString());
    EXPECT_EQ(doc->GetDocTipoStk(QStringLiteral("FT")), -1);
    EXPECT_EQ(doc->GetDocTipoStk(QStringLiteral("FE")), 0); // null direction
    EXPECT_EQ(doc->GetDocTipoStk(QStringLiteral("XX")), 0);
}

// The counter holds the next number to issue, so the filter goes to the one before it, but not
// below 1. A counter at 6 gives 5, while a counter at 1 and a missing counter row both give 1.
TEST_F(DocClassTest, FilterDocMasterOpensOnTheLastNumberIssued) {
    doc->SetTipoDoc(QStringLiteral("FT"));
    struct Case {
        const char* serie;
        int numero;
    };
    // A counter at 6 issued 5; at 1 nothing yet; no counter row at all.
    for (const Case c : {Case{"A", 5}, Case{"B", 1}, Case{"C", 1}}) {
        SCOPED_TRACE(c.serie);
        doc->SetSerie(QString::fromLatin1(c.serie));
        // The counter set has to stand on the right series before FilterDocMaster, since the
        // number is worked out from it.
        openSeries(QStringLiteral("FT"), QString::fromLatin1(c.serie));
        doc->FilterDocMaster();
        EXPECT_TRUE(master->active());
        // The parameter is checked and not a row, because series B and C have no document that
        // could be read.
        EXPECT_EQ(master->param("NUMERO").toInt(), c.numero);
        EXPECT_EQ(master->param("ANO").toInt(), kClassAno);
        EXPECT_EQ(master->param("SERIE").toString(), QString::fromLatin1(c.serie));
    }
    // The loop ended on series C. Going back to A, where document 5 exists, shows that the filter
    // also reaches the stored row.
    doc->SetSerie(QStringLiteral("A"));
    openSeries(QStringLiteral("FT"), QStringLiteral("A"));
    doc->FilterDocMaster();
    ASSERT_FALSE(master->isEmpty());
    EXPECT_EQ(master->value("NUMERO").toInt(), 5);
}

// A post that the database refuses must do three things: throw to the caller, set the document's
// error and set the data module's error. A later successful post must clear the document's error
// again.
TEST_F(DocClassTest, AFailedMasterPostIsTheDocumentsErrorAndReachesTheCaller) {
    doc->SetTipoDoc(QStringLiteral("FT"));
    ASSERT_TRUE(doc->NovoDocumento(true));
    // Numbering has not run: NUMERO is still empty, which the database refuses.
    master->setCheckRequired(false);
    // With the check of required fields switched off, the empty NUMERO gets as far as the
    // database, so the error is a DbError from there and not one from the data set.
    EXPECT_THROW(master->post(), DbError);
    EXPECT_TRUE(doc->SQLError);
    EXPECT_FALSE(doc->SQLErrorText.isEmpty());
    EXPECT_TRUE(dm->IsFIBInError());
    // The refused record is still being edited, so it can be completed and posted again without a
    // new NovoDocumento.
    master->setValue("NUMERO", 77);
    for (const char* f : {"CC_OK", "FACTURADO", "FACTURADO_VEZES", "REF_ORIGENS_OK", "PONTOS_OK"})
        master->setValue(QString::fromLatin1(f), 0);
    master->post();
    // The error describes the last post and does not stick after one that succeeds.
    EXPECT_FALSE(doc->SQLError);
}

// Begin and end are counted, so a routine that works under the counter can call another that does
// the same. The header and the lines get their controls back when the count returns to 0.
TEST_F(DocClassTest, WorkingCounterNestsAndKeepsControlsDisabledToTheOutermostEnd) {
    linhas->open();
    doc->BeginWorking();
    doc->BeginWorking();
    EXPECT_TRUE(master->controlsDisabled());
    EXPECT_TRUE(linhas->controlsDisabled());
    // The count goes from 2 to 1 here, so nothing may be released yet.
    doc->EndWorking();
    EXPECT_TRUE(doc->IsWorking());
    EXPECT_TRUE(master->controlsDisabled());
    EXPECT_TRUE(linhas->controlsDisabled());
    doc->EndWorking();
    EXPECT_FALSE(doc->IsWorking());
    EXPECT_FALSE(master->controlsDisabled());
    EXPECT_FALSE(linhas->controlsDisabled());
    // Never below 0: one begin after too many ends is working again.
    doc->EndWorking();
    doc->BeginWorking();
    // Had the extra end above taken the count to -1, this begin would have brought it to 0 and the
    // document would not count as working.
    EXPECT_TRUE(doc->IsWorking());
    doc->EndWorking();
    EXPECT_FALSE(doc->IsWorking());
}

// Covers the quantity that combines Qtd with Qtd_ABC, and the warehouse change that reaches all
// lines when it is the user who makes it.
TEST_F(DocClassTest, WarehouseOfTheLinesAndGeneralQuantity) {
    doc->SetTipoDoc(QStringLiteral("FT"));
    ASSERT_TRUE(doc->NovoDocumento(true));
    linhas->setValue("Qtd", 2.0);
    linhas->setValue("Qtd_ABC", 3.5);
    // Qtd_ABC multiplies the quantity: 2.0 x 3.5 = 7.0. When it is 0 it is left out of the product
    // and not multiplied in, so the next check gives 2.0 and not 0.
    EXPECT_DOUBLE_EQ(doc->GetQtdGeral(), 7.0);
    linhas->setValue("Qtd_ABC", 0.0);
    EXPECT_DOUBLE_EQ(doc->GetQtdGeral(), 2.0);
    linhas->post();
    // The second line gets warehouse 3 through the new-record handler, so both lines start out the
    // same.
    linhas->append();
    linhas->post();

    doc->BeginWorking();
    doc->SetArmazemLinhas(9); // the engine's own changes are left alone
    doc->EndWorking();
    EXPECT_EQ(linhas->lookup("Linha", 2, "Armazem").toInt(), 3);
    doc->SetArmazemLinhas(9);
    // The table is walked from the first line, since the change must not be limited to the current
    // one.
    for (linhas->first(); !linhas->eof(); linhas->next()) EXPECT_EQ(linhas->value("Armazem").toInt(), 9);
}

TEST_F(DocClassTest, LocateArtigoByCodeAlternativeAndBarCodes) {
    FibDataSet* artigos = NewFIBDataSet(&owner, dm->WorkDatabase());
    artigos->setSelectSql(QStringLiteral("SELECT A.* FROM ARTIGOS A"));
    // Leaves a condition on the article set that would keep the articles out of the result.
    // Binding has to remove it, or the searches below would find nothing.
    artigos->setCondition(QStringLiteral("OLD"), QStringLiteral("A.ID = 0"), true);
    doc->SetTblArtigos(artigos);
    EXPECT_FALSE(artigos->hasCondition(QStringLiteral("OLD")));

    // One search: the text typed, whether alternative codes count as well, and the article
    // expected.
    struct Case {
        const char* codigo;
        bool alternativos;
        const char* found; // null: not found
    };
    // Both bar codes lead to A1 even without alternatives, while ALT1 is found only when they are
    // allowed. A'1 shows that a quote in the code does not break the search. An empty code is
    // simply not found, even with alternatives allowed.
    const Case cases[] = {
        {"A1", false, "A1"},     {"5601", false, "A1"}, {"5602", false, "A1"}, {"ALT1", false, nullptr},
        {"ALT1", true, "A1"},    {"A'1", false, "A'1"}, {"A'1", false, "A'1"}, // the second only refreshes
        {"NADA", true, nullptr}, {"", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codigo);
        const bool ok = doc->LocateArtigo(QString::fromUtf8(c.codigo), c.alternativos);
        EXPECT_EQ(ok, c.found != nullptr);
        // The row is read only after a hit, since a failed search promises nothing about the
        // current row.
        if (ok) {
            EXPECT_EQ(artigos->value("CODIGO").toString(), QString::fromUtf8(c.found));
        }
    }
    // A search without a result is an ordinary answer, so none of the misses above may leave an
    // SQL error behind.
    EXPECT_FALSE(doc->SQLError);
}

// Runs the lot queries against the three lots of A1, all stocked in warehouse 1, with codes typed
// in either case.
TEST_F(DocClassTest, LotsFirstToLeaveExistenceAndSupplierCode) {
    FibDataSet* lotes = NewFIBDataSet(&owner, dm->WorkDatabase());
    lotes->setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS_LOTES DL WHERE DL.TIPO_DOC=:TIPO_DOC AND "
                                       "DL.NUMERO=:NUMERO AND DL.ANO=:ANO AND DL.SERIE=:SERIE"));
    // Binding the stored lots also gives the document its memory tables for them, which are
    // checked for their index order just below.
    doc->SetTblDocLotes(lotes);
    ASSERT_TRUE(doc->TblMemDocLotes());
    EXPECT_EQ(doc->TblMemDocLotes()->indexName(), QStringLiteral("LINHA;LOTE"));
    EXPECT_EQ(doc->TblMemDocTempLotes()->indexName(), QStringLiteral("CODIGO;LINHA"));

    // L2 expires first but has no stock; L3 before L1.
    EXPECT_EQ(doc->GetLoteFIFO(QStringLiteral("a1"), 1), QStringLiteral("L3"));
    // No lot has stock in warehouse 2, so the answer is empty. An empty article code gives the
    // same answer.
    EXPECT_EQ(doc->GetLoteFIFO(QStringLiteral("A1"), 2), QString());
    EXPECT_EQ(doc->GetLoteFIFO(QString(), 1), QString());

    // Starts with a value of its own, so the checks can tell that a hit overwrites it. The failed
    // search further down must then empty it, so that no data of the earlier lot is left over.
    QString origem = QStringLiteral("x");
    QDateTime fabrico, validade;
    ASSERT_TRUE(doc->ExisteLote(QStringLiteral("a1"), QStringLiteral("l1"), origem, fabrico, validade));
    EXPECT_EQ(origem, QStringLiteral("FORN-9"));
    EXPECT_EQ(validade.date(), QDate(2024, 5, 1));
    EXPECT_FALSE(doc->ExisteLote(QStringLiteral("A1"), QStringLiteral("L9"), origem, fabrico, validade));
    EXPECT_TRUE(origem.isEmpty());

    // The first flag asks for the stock of a lot, matching the row's IS_LOTE = 1, and finds the 2
    // of L3. The same call without it gives 0, and so does one with a null warehouse.
    EXPECT_EQ(
        doc->GetStockArtigo(QStringLiteral("A1"), QStringLiteral("L3"), 1, true, false, false).toDouble(),
        2.0);
    EXPECT_EQ(
        doc->GetStockArtigo(QStringLiteral("A1"), QStringLiteral("L3"), 1, false, false, false).toDouble(),
        0.0);
    EXPECT_EQ(doc->GetStockArtigo(QStringLiteral("A1"), QStringLiteral("L3"), QVariant(), true, false, false)
                  .toDouble(),
              0.0);

    // The supplier's lot code finds our lot when no lot has that code.
    ASSERT_TRUE(doc->LocateArtigoLotes(QStringLiteral("FORN-9"), QStringLiteral("A1"), 1));
    // FORN-9 is the LOTE_ORIGEM of L1, so the row that is found carries our own code.
    EXPECT_EQ(doc->TblArtigosLotes()->value("LOTE").toString(), QStringLiteral("L1"));
    // The quantity is the lot's stock in warehouse 1, so the lookup combines the lot with its
    // stock row.
    EXPECT_EQ(doc->TblArtigosLotes()->value("STOCK").toDouble(), 3.0);
    EXPECT_FALSE(doc->LocateArtigoLotes(QStringLiteral("L9"), QStringLiteral("A1"), 1));
    // Typed in lower case, a lot is found as it is kept.
    for (const char* typed : {"l3", "forn-9"}) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(doc->LocateArtigoLotes(QString::fromLatin1(typed), QStringLiteral("A1"), 1));
    }
}

// Follows the lot row of one document line from the first check to its removal. CheckLinhaLoteInfo
// works on the current line, so the position in the lines table decides which lot is added or
// dropped.
TEST_F(DocClassTest, CheckLinhaLoteInfoAddsTheLotRowOnceAndDropsItWithTracking) {
    FibDataSet* lotes = NewFIBDataSet(&owner, dm->WorkDatabase());
    lotes->setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS_LOTES DL WHERE DL.TIPO_DOC=:TIPO_DOC AND "
                                       "DL.NUMERO=:NUMERO AND DL.ANO=:ANO AND DL.SERIE=:SERIE"));
    doc->SetTblDocLotes(lotes);
    MemTable* memLotes = doc->TblMemDocLotes();
    EXPECT_FALSE(doc->CheckLinhaLoteInfo()); // the lines are not open yet

    doc->SetTipoDoc(QStringLiteral("FT"));
    ASSERT_TRUE(doc->NovoDocumento(true));
    linhas->setValue("Codigo", QStringLiteral("A1"));
    linhas->setValue("REF_ARTIGO", QStringLiteral("A1"));
    linhas->setValue("LOTE", QStringLiteral("L3"));
    // FT would give the line warehouse 3, where L3 has no stock row. Warehouse 1 is needed for the
    // cost expected below.
    linhas->setValue("Armazem", 1);
    linhas->setValue("Tem_Lotes", true);
    linhas->post();
    // The number is kept because the current line changes later and the test has to return to this
    // one.
    const int linha = linhas->value("Linha").toInt();

    ASSERT_TRUE(doc->CheckLinhaLoteInfo()) << doc->SQLErrorText.toStdString();
    // The second call finds the row already there and still answers true. The count of 1 below
    // shows that it was not added twice.
    EXPECT_TRUE(doc->CheckLinhaLoteInfo());
    ASSERT_EQ(memLotes->recordCount(), 1);
    // No filter may stay behind on the lots table, since it would hide the rows of other lines
    // from whoever reads it next.
    EXPECT_FALSE(memLotes->filtered());
    memLotes->first();
    EXPECT_EQ(memLotes->value("LOTE").toString(), QStringLiteral("L3"));
    EXPECT_EQ(memLotes->value("CODIGO").toString(), QStringLiteral("A1"));
    EXPECT_EQ(memLotes->value("LINHA").toInt(), linha);
    EXPECT_EQ(memLotes->value("ARMAZEM_ID").toInt(), 1);
    // The value is PRECO_CUSTO of L3 in warehouse 1, and the expiry date below comes from the
    // lot's own row.
    EXPECT_DOUBLE_EQ(memLotes->value("VALOR").toDouble(), 3.25);
    EXPECT_EQ(memLotes->value("DATA_VALIDADE").toDate(), QDate(2024, 4, 1));

    // An unknown lot adds nothing and answers false (the editor then asks for it).
    linhas->append();
    linhas->setValue("Codigo", QStringLiteral("A1"));
    linhas->setValue("REF_ARTIGO", QStringLiteral("A1"));
    linhas->setValue("LOTE", QStringLiteral("L9"));
    linhas->setValue("Tem_Lotes", true);
    linhas->post();
    // The line with L9 is now the current one. The lot of the first line must stay as it was.
    EXPECT_FALSE(doc->CheckLinhaLoteInfo());
    EXPECT_EQ(memLotes->recordCount(), 1);

    // Goes back to the first line, whose lot row is the one to be dropped.
    ASSERT_TRUE(linhas->locate("Linha", linha));
    linhas->edit();
    linhas->setValue("Tem_Lotes", false);
    linhas->post();
    // A line without lot tracking needs no lot, so the answer is true, and the row left from
    // before is removed.
    EXPECT_TRUE(doc->CheckLinhaLoteInfo());
    EXPECT_EQ(memLotes->recordCount(), 0);
}

// Binding a detail set creates the document's memory tables and lookups for it. The test checks
// that this happens once, that rows are shared and cleared together, and that the company's
// closing takes the lookups away.
TEST_F(DocClassTest, DetailTablesAndLookupsFollowTheirBinding) {
    FibDataSet* grelhas = NewFIBDataSet(&owner, dm->WorkDatabase());
    grelhas->setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS_GRELHAS WHERE TIPO_DOC=:TIPO_DOC"));
    doc->SetTblDocGrelhas(grelhas);
    MemTable* memGrelhas = doc->TblMemDocGrelhas();
    ASSERT_TRUE(memGrelhas);
    EXPECT_EQ(memGrelhas->indexName(), QStringLiteral("LINHA;ORDEM"));
    EXPECT_EQ(memGrelhas->indexNames().size(), 9);
    EXPECT_TRUE(doc->TblTabGrelhasLinhas());
    EXPECT_TRUE(doc->TblStocksGrelhas());
    doc->SetTblDocGrelhas(grelhas);
    EXPECT_EQ(doc->TblMemDocGrelhas(), memGrelhas); // made once

    FibDataSet* numSeries = NewFIBDataSet(&owner, dm->WorkDatabase());
    numSeries->setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS_NUMSERIES WHERE TIPO_DOC=:TIPO_DOC"));
    doc->SetTblDocNumSeries(numSeries);
    // A QPointer becomes null when its object is destroyed, so it can later prove that the lookup
    // was deleted and not merely forgotten by the document.
    QPointer<FibDataSet> stocks = doc->TblStocksNumSeries();
    doc->SetTblDocNumSeries(numSeries); // the same table again changes nothing
    EXPECT_EQ(doc->TblStocksNumSeries(), stocks.data());
    EXPECT_EQ(doc->TblMemDocTempNumSeries()->indexName(), QStringLiteral("CODIGO;NUMSERIE"));

    // The memory tables share their rows with their attached copies; emptying the lines
    // empties the details.
    memGrelhas->open();
    memGrelhas->append();
    memGrelhas->setValue("CODIGO", QStringLiteral("A1"));
    memGrelhas->setValue("LINHA", 1);
    memGrelhas->post();
    doc->TblMemDocTempGrelhas()->open();
    // The row was appended to the main table and is found through the other one, which has no data
    // of its own to keep in step.
    EXPECT_TRUE(doc->TblMemDocTempGrelhas()->locate("CODIGO;LINHA", QVariantList{"A1", 1}));
    linhas->open();
    // Called on the lines, it must empty the grid rows too, or details would remain for lines that
    // no longer exist. The table stays open, ready for the next document.
    doc->LimparTblMemDocLinhas();
    EXPECT_EQ(memGrelhas->recordCount(), 0);
    EXPECT_TRUE(memGrelhas->active());

    // The company going away takes the document's own lookups and queries with it.
    QPointer<FibDataSet> tmp = doc->TmpQuery();
    // The signal is sent by hand and the company stays open, so the query at the end can be made
    // again. The objects must be gone as soon as the signal returns, because no event loop runs
    // here to delete them later.
    emit dm->companyClosing();
    EXPECT_TRUE(tmp.isNull());
    EXPECT_TRUE(stocks.isNull());
    EXPECT_FALSE(doc->TblTabGrelhasLinhas());
    EXPECT_TRUE(doc->TmpQuery()); // made again on demand
}

// Covers searching by ID in the bound entity and works sets, including a search before anything is
// bound and a repeated one.
TEST_F(DocClassTest, LocateEntityAndWorksById) {
    exec(sys.company(), QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (41, 'Cliente');\n"
                                       "INSERT INTO OBRAS (ID, NOME) VALUES (12, 'Obra');\n"));
    FibDataSet* clientes = NewFIBDataSet(&owner, dm->WorkDatabase());
    clientes->setSelectSql(QStringLiteral("SELECT * FROM CLIENTES"));
    FibDataSet* obras = NewFIBDataSet(&owner, dm->WorkDatabase());
    obras->setSelectSql(QStringLiteral("SELECT * FROM OBRAS"));
    EXPECT_FALSE(doc->LocateEntidade(41)); // nothing bound
    doc->SetTblEntidades(clientes);
    doc->SetTblObras(obras);
    EXPECT_TRUE(doc->LocateEntidade(41));
    EXPECT_EQ(clientes->value("NOME").toString(), QStringLiteral("Cliente"));
    // Asking again for the row that is already current must still answer true.
    EXPECT_TRUE(doc->LocateEntidade(41));
    EXPECT_FALSE(doc->LocateEntidade(42));
    EXPECT_TRUE(doc->LocateObra(12));
    EXPECT_EQ(obras->value("ID").toLongLong(), 12);
}

namespace {

// A line as the user types it: 10.00 x 3, discounts 10 % and 5 %, then 1.00 off.
void typeLine(MemTable& linhas, double qtd) {
    // The first line of a new document and an appended one are already being inserted. Calling
    // edit is needed only when the current line has been posted.
    if (!linhas.isEditing()) linhas.edit();
    linhas.setValue("Un", "UN");
    linhas.setValue("Uni1", "UN");
    linhas.setValue("Uni1Factor", 1);
    linhas.setValue("Qtd", qtd);
    linhas.setValue("Preco", 10.00);
    // The first two discounts are percentages applied one after the other, and the third is an
    // amount. For 3 units: 30.00 x 0.90 x 0.95 = 25.65, less 1.00 gives 24.65.
    linhas.setValue("Desconto_1", 10);
    linhas.setValue("Desconto_2", 5);
    linhas.setValue("Desconto_3", 1.00);
}

} // namespace

// Takes one line through calculation, totals, a change of quantity, a change of rate, and a save
// with reload. Along the way it checks that the engine's own edits never look like the user's.
TEST_F(DocClassTest, ArithmeticRunsOnTheBoundTablesUnderTheDocumentsCounter) {
    doc->SetTipoDoc(QStringLiteral("FT"));
    ASSERT_TRUE(doc->NovoDocumento(true)) << doc->SQLErrorText.toStdString();
    // The editor's handler sees the engine's own edits as work in progress.
    int userEdits = 0;
    // Counts a field change only when the document is not working, which is how an editor tells
    // typing from calculation.
    linhas->onFieldChange = [&](Field&) {
        if (!doc->IsWorking()) ++userEdits;
    };

    typeLine(*linhas, 3);
    // Typing has raised the count by now. The calculation must leave it exactly here, although it
    // writes several fields.
    const int typed = userEdits;
    // With a null table the calculation uses the current line of the bound lines table.
    doc->CalcularDocLinhaChanges(nullptr);
    EXPECT_EQ(userEdits, typed);
    EXPECT_DOUBLE_EQ(linhas->value("Total").toDouble(), 24.65);
    // The discount is what is missing from the gross value: 30.00 - 24.65 = 5.35. The line's VAT
    // below stays unrounded: 24.65 x 0.23 = 5.6695.
    EXPECT_DOUBLE_EQ(linhas->value("VDesco").toDouble(), 5.35);
    EXPECT_NEAR(linhas->value("VIva").toDouble(), 5.6695, 1e-9);
    EXPECT_EQ(linhas->value("QtdTotal").toDouble(), 3.0);
    // The factor covers the two percentages, 0.90 x 0.95 = 0.855. The fixed 1.00 is not part of
    // it.
    EXPECT_NEAR(doc->GetPerDescoLinha(), 0.855, 1e-12);
    linhas->post();

    doc->CalcularDocLinhas(false);
    EXPECT_FALSE(doc->IsWorking());
    // The VAT is rounded for the totals: 5.6695 becomes 5.67, and 24.65 + 5.67 = 30.32.
    EXPECT_DOUBLE_EQ(master->value("TOTAL").toDouble(), 30.32);
    EXPECT_DOUBLE_EQ(master->value("T_IVA").toDouble(), 5.67);
    EXPECT_DOUBLE_EQ(master->value("T_LIQUIDO").toDouble(), 24.65);
    EXPECT_EQ(master->value("LINHAS").toInt(), 1);
    EXPECT_DOUBLE_EQ(doc->TotaisDoc().TTotal, 30.32);
    EXPECT_NEAR(memIvas->lookup("ID", 1, "Valor").toDouble(), 5.67, 1e-9);

    // Refused while the document is working; the whole document once it is not.
    linhas->edit();
    linhas->setValue("Qtd", 6);
    linhas->post();
    doc->BeginWorking();
    doc->CalcularDocLinhas(true);
    doc->EndWorking();
    // The total still belongs to quantity 3, so the call made while the document was working did
    // nothing.
    EXPECT_DOUBLE_EQ(master->value("TOTAL").toDouble(), 30.32);
    // Starts the count again, since the change of quantity above was an edit of the user's kind.
    userEdits = 0;
    doc->CalcularDocLinhas(true);
    EXPECT_EQ(userEdits, 0);
    EXPECT_DOUBLE_EQ(linhas->value("Total").toDouble(), 50.3);
    // For 6 units: 60.00 x 0.855 = 51.30, less 1.00 gives 50.30. VAT is 11.569, rounded to 11.57,
    // and the total is 61.87. The amounts go to cents although FT displays three decimals.
    EXPECT_DOUBLE_EQ(master->value("TOTAL").toDouble(), 61.87);
    EXPECT_DOUBLE_EQ(master->value("T_IVA").toDouble(), 11.57);

    // The rate is the master's: 0 reads as 1 and is written back; 2 halves the base totals.
    master->setValue("CAMBIO", 0);
    EXPECT_EQ(doc->Cambio(), 1.0);
    EXPECT_EQ(master->value("CAMBIO").toDouble(), 1.0);
    doc->SetCambio(2);
    doc->CalcularDocLinhas(false);
    EXPECT_NEAR(master->value("TOTAL_BASE").toDouble(), 61.87 / 2, 1e-6);
    // Returns to a rate of 1 and calculates again, so the header is stored with base totals that
    // match it.
    doc->SetCambio(1);
    doc->CalcularDocLinhas(false);

    // Stored, then reloaded from the master.
    master->setValue("NUMERO", 78);
    for (const char* f : {"CC_OK", "FACTURADO", "FACTURADO_VEZES", "REF_ORIGENS_OK", "PONTOS_OK"})
        master->setValue(QString::fromLatin1(f), 0);
    master->post();
    // Clears the totals kept in memory and leaves the header alone, so the values read afterwards
    // can only have come from the header.
    doc->ClearTotaisDoc();
    EXPECT_EQ(doc->TotaisDoc().TTotal, 0.0);
    doc->InitTotaisDoc();
    EXPECT_DOUBLE_EQ(doc->TotaisDoc().TTotal, 61.87);
    EXPECT_DOUBLE_EQ(doc->TotaisDoc().TIva, 11.57);
    EXPECT_DOUBLE_EQ(doc->TotaisDoc().TLiquido, 50.3);
    // The taxable amount is not brought back by the reload and stays at the 0 left by the
    // clearing.
    EXPECT_EQ(doc->TotaisDoc().TIncidencia, 0.0);
}

namespace {

// A document kind with its own line step, unit cost and totals step.
struct DocumentoProprio : TDocumento {
    using TDocumento::TDocumento;
    // The counters show whether a recalculation really went through the overrides and how often.
    // Each override that counts then calls the base, so the amounts stay those of a normal
    // document.
    int linhaCalls = 0, totaisCalls = 0;
    void CalcularDocLinhaChanges(MemTable* ADataSet) override {
        ++linhaCalls;
        TDocumento::CalcularDocLinhaChanges(ADataSet);
    }
    // A fixed unit cost makes the cost totals depend on the quantities alone.
    double GetCustoUn(MemTable*) override { return 2.5; }
    bool CalcularTotais() override {
        ++totaisCalls;
        return TDocumento::CalcularTotais();
    }
};

} // namespace

TEST_F(DocClassTest, ARecalculationGoesThroughTheKindsOwnSteps) {
    auto own = std::make_unique<DocumentoProprio>(*dm);
    // Ownership moves to bind in the next line, so a plain pointer is kept to read the counters.
    // It stays valid for as long as the fixture holds this document.
    DocumentoProprio* d = own.get();
    // Replaces the plain document made by SetUp. The tables and their handlers stay the same.
    bind(std::move(own));
    doc->SetTipoDoc(QStringLiteral("FT"));
    ASSERT_TRUE(doc->NovoDocumento(true));
    typeLine(*linhas, 3);
    linhas->post();
    linhas->append();
    typeLine(*linhas, 2);
    linhas->post();

    doc->CalcularDocLinhas(true);
    // The line step runs once for each of the two lines, and the totals step once for the whole
    // recalculation.
    EXPECT_EQ(d->linhaCalls, 2);
    EXPECT_EQ(d->totaisCalls, 1);
    // The current line is the second one, with 2 x 2.5 = 5.0.
    EXPECT_EQ(linhas->value("Custo_Total").toDouble(), 5.0);
    // 10 x 3 and 10 x 2 less 14.5 % and 1.00 each: 24.65 + 16.10, VAT 23 %.
    EXPECT_DOUBLE_EQ(master->value("T_LIQUIDO").toDouble(), 40.75);
    // All 5 units at 2.5 each.
    EXPECT_DOUBLE_EQ(master->value("T_CUSTO").toDouble(), 12.5);
}

// The exemption comes from the entity set's current row, so the customer has to be located as well
// as written to the header.
TEST_F(DocClassTest, AVatExemptCustomerTakesTheExemptCodeAndNoVat) {
    exec(sys.company(),
         QStringLiteral("INSERT INTO CLIENTES (ID, NOME, ISENTO_IVA) VALUES (51, 'Isento', 1);"));
    FibDataSet* clientes = NewFIBDataSet(&owner, dm->WorkDatabase());
    clientes->setSelectSql(QStringLiteral("SELECT * FROM CLIENTES"));
    doc->SetTblEntidades(clientes);
    doc->SetTipoDoc(QStringLiteral("FT"));
    ASSERT_TRUE(doc->NovoDocumento(true));
    // Nothing has been entered in ENTIDADE_ID yet, so the document has no entity.
    EXPECT_FALSE(doc->IsEntidadeIndicada());
    master->setValue("ENTIDADE_ID", 51);
    ASSERT_TRUE(doc->LocateEntidade(51));
    EXPECT_TRUE(doc->IsEntidadeIndicada());
    EXPECT_TRUE(doc->IsEntidadeIsentaIva());
    // Exemption from VAT does not carry over to the other charges, which have a question of their
    // own.
    EXPECT_FALSE(doc->IsEntidadeIsentaTaxas());

    typeLine(*linhas, 3);
    doc->CalcularDocLinhaChanges(nullptr);
    // The line started with the sales code 1. The calculation replaces it with IVA_ISENTO_ID, so
    // the line carries a code that matches its missing VAT.
    EXPECT_EQ(linhas->value("Iva").toInt(), 2);
    EXPECT_EQ(linhas->value("VIva").toDouble(), 0.0);
    linhas->post();
    doc->CalcularDocLinhas(false);
    EXPECT_EQ(master->value("T_IVA").toDouble(), 0.0);
    // Without VAT the total equals the net value of the line, 24.65.
    EXPECT_DOUBLE_EQ(master->value("TOTAL").toDouble(), 24.65);
}

namespace {

// Runs an origin query and returns the DESCRICAO of its rows in the order they arrive, so
// comparing the list also checks the sorting.
QStringList descricoes(Database& db, const QString& sql, const QVariantMap& params) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    const QStringList names = q.paramNames();
    // The names are compared as sets, so their order and repetition do not matter. A parameter
    // left unbound or one that the query does not know is reported here.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>(params.keyBegin(), params.keyEnd()));
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QStringList out;
    while (q.next()) out << q.value(QStringLiteral("DESCRICAO")).toString();
    return out;
}

} // namespace

// Needs no bound tables, so it is a plain test with its own databases. The type code GR' contains
// a quote, which works because the keys are bound and never pasted into the SQL.
TEST(DocClassOrigins, OriginLineSqlReadsTheOriginTablesWithBoundKeys) {
    kvtest::SystemFixture sys;
    Database& db = sys.company();
    // Each origin: the wanted document (key GR'/A/2026/7, lines out of order) and a
    // neighbour that differs only in its number.
    exec(
        db,
        QStringLiteral(
            "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('GR''', 'Guia', 5, 0);\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESCONTO_FINANCEIRO) "
            "VALUES ('GR''', 'A', 2026, 7, CURRENT_DATE, 2);\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('GR''', 'A', 2026, 8, "
            "CURRENT_DATE);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 2, 'd2');\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 1, 'd1');\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 8, 1, 'outro');\n"
            "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO) VALUES ('GR''', 'A', 2026, 7, "
            "'A');\n"
            "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO) VALUES ('GR''', 'A', 2026, 7, "
            "'B');\n"
            "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, CAPITULO, LINHA, "
            "DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 'B', 2, 1, 'o2.1');\n"
            "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, CAPITULO, LINHA, "
            "DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 'B', 1, 5, 'o1.5');\n"
            "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, CAPITULO, LINHA, "
            "DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 'A', 1, 1, 'versao A');\n"
            "INSERT INTO ORCAMENTOS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, QTD_PENDENTE) "
            "VALUES ('GR''', 'A', 2026, 7, 'B', 1, 4);\n"
            "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO) VALUES ('GR''', 'A', 2026, 7);\n"
            "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO) VALUES ('GR''', 'A', 2026, 8);\n"
            "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 1, 0, 'e1');\n"
            "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 8, 1, 0, 'outro');\n"
            "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO) VALUES ('GR''', 'A', 2026, 7);\n"
            "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 3, 'm3');\n"
            "INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DESCRICAO) "
            "VALUES ('GR''', 'A', 2026, 7, 1, 'm1');\n"));

    const QVariantMap key{{"TIPO_DOC", QStringLiteral("GR'")}, {"SERIE", "A"}, {"ANO", 2026}, {"NUMERO", 7}};
    // Budgets have the version as a fifth part of their key. The fixture also holds version A of
    // the same number, whose line must not appear.
    QVariantMap budgetKey = key;
    budgetKey.insert(QStringLiteral("VERSAO"), QStringLiteral("B"));
    struct Case {
        TTipoDocumento origem;
        QVariantMap params;
        QStringList lines;
    };
    const Case cases[] = {
        {tdVendasCompras, key, {"d1", "d2"}}, {tdDiversos, key, {"d1", "d2"}},
        {tdGuiasRemessa, key, {"d1", "d2"}},  {tdOrcamentos, budgetKey, {"o1.5", "o2.1"}},
        {tdEncomendas, key, {"e1"}},          {tdMedicoes, key, {"m1", "m3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.origem));
        EXPECT_EQ(descricoes(db, SqlLinhasOrigem(c.origem), c.params), c.lines);
    }
    for (TTipoDocumento none :
         {tdLiquidacoes, tdStocksArmz, tdStocksObra, tdProducoes, tdValesCheques, tdInventarios})
        EXPECT_TRUE(SqlLinhasOrigem(none).isEmpty());

    // The origin's header columns come along.
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, SqlLinhasOrigem(tdGuiasRemessa));
    for (auto it = key.begin(); it != key.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    ASSERT_TRUE(q.next());
    // The column belongs to the DOCUMENTOS row and not to its lines, so the query must join the
    // header.
    EXPECT_EQ(q.value(QStringLiteral("DESCONTO_FINANCEIRO")).toDouble(), 2.0);
    tr.commit();

    // The lots of an origin line run on the stored lots.
    Transaction tr2(db, TransactionOptions::reading());
    // The document is built on a data module with no company open, since producing this SQL text
    // needs neither a connection nor bound tables.
    TMyDM bare;
    TDocumento doc(bare);
    Query lots(tr2, doc.GetSqlLoadLotesFrom(tdGuiasRemessa));
    // Here the order of the names counts as well, and LINHA is added to the document key because
    // lots are loaded for one line.
    EXPECT_EQ(lots.paramNames(), (QStringList{"TIPO_DOC", "NUMERO", "ANO", "SERIE", "LINHA"}));
    // An order has no stored lots to load from, so the answer is an empty text and not a query.
    EXPECT_TRUE(doc.GetSqlLoadLotesFrom(tdEncomendas).isEmpty());
}
