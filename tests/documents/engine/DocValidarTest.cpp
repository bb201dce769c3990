// The checks a document passes before it is saved, on a fixture company: memory lines,
// grids, serial numbers and lots as an editor fills them, stock and articles stored.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs a TDocumento's checks on documents built in memory and compares the messages with the exact
// expected ones. The fixture opens a company from validarScript and hands the document its tables;
// a test then calls reset for a type, adds rows with linha, serie and grelha, and asks either for
// the whole list or for one check. Rows go in after reset, because reset empties the tables.
// Further tests ask the database whether a number or a supplier's document exists. The year below
// is shared by the script and the origin line test, so both mean the same stored invoice.
const int kValidarAno = QDate::currentDate().year();

// An exit type (FT), an entry type (VFT), a type choosing several warehouses (GT), an
// order type (EN, whose lookup this database lacks); articles with stock in warehouse 1:
// PRD 5, serial numbers S1..S3 of SER, lots of LOT; an invoice with two lines and a
// supplier's invoice already in the current account.
QString validarScript() {
    // Every %1 takes the current year, since arg replaces all occurrences of the marker at once.
    // The supplier's row keeps a fixed 2026 instead, because its test passes a fixed date of that
    // year.
    return QStringLiteral(
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
               "VALUES ('FT', 'Factura', 0, 0, -1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
               "VALUES ('VFT', 'Factura de fornecedor', 0, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_PSA, DOC_PSMA, "
               "STK_MOV_NEG) VALUES ('GT', 'Guia', 3, 0, -1, 1, 1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
               "VALUES ('EN', 'Encomenda', 4, 0, 0);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
               "VALUES ('VL', 'Vale', 10, 0, 0);\n"
               "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'A', %1, 5, "
               "CURRENT_DATE);\n"
               "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ARTIGO, CODIGO) "
               "VALUES ('FT', 'A', %1, 5, 1, 'PRD', 'PRD');\n"
               "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ARTIGO, CODIGO) "
               "VALUES ('FT', 'A', %1, 5, 2, 'LOT', 'LOT');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_COMPRA_ID, CODIGO_BARRAS1) VALUES ('PRD', 'Tijolo', "
               "1, "
               "'5600');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_COMPRA_ID) VALUES ('SER', 'Berbequim', 1);\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_COMPRA_ID) VALUES ('LOT', 'Tinta', 1);\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK) VALUES ('PRD', 'PRD', 1, 0, 0, 0, 5);\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK) VALUES ('SER', 'S1', 1, 1, 0, 0, 1);\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK) VALUES ('SER', 'S2', 1, 1, 0, 0, 1);\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK) VALUES ('SER', 'S3', 1, 1, 0, 0, 1);\n"
               "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
               "IS_LOTE, "
               "STOCK) VALUES ('LOT', 'L1', 1, 0, 0, 1, 2);\n"
               "INSERT INTO CONTAS_CORRENTES_FOR (DATA, TIPO_DOC, DOCUMENTO, ENTIDADE_ID, ANO, OBRA_ID) "
               "VALUES ('2026-03-10', 'VFT', 'FA 2026/12', 3, 2026, 9);\n")
        .arg(kValidarAno);
}

// The memory lines in the part the checks read.
void defineValidarLinhas(MemTable& t) {
    // Scenarios set these fields by name, so a field that a new scenario needs has to be added
    // here first.
    for (const char* f : {"LINHA", "TIPO_STK", "ARMAZEM", "Iva"})
        t.addField(QString::fromLatin1(f), FieldType::Integer);
    for (const char* f : {"CODIGO", "REF_ARTIGO", "LOTE"})
        t.addField(QString::fromLatin1(f), FieldType::String, 40);
    for (const char* f : {"TEM_GRELHAS", "TEM_SERIES", "TEM_LOTES", "MovStk", "IS_REFERENCIA"})
        t.addField(QString::fromLatin1(f), FieldType::Boolean);
    // Quantities are floating point because scenarios depend on fractions: 2.7 units with two
    // serial numbers, or 0.800001 against a stock of about 0.8.
    for (const char* f : {"QTD", "QtdTotal", "PRECO_BASE", "TOTAL_BASE", "DESCONTO_MAXIMO", "Custo_Un"})
        t.addField(QString::fromLatin1(f), FieldType::Float);
}

using Valores = QList<std::pair<QString, QVariant>>;

// Opens a closed table first, which is how the VAT table and the one-row type table get opened.
// Values are written in list order, so when a field appears twice the later value stays; linha
// relies on this to override its defaults.
void addRow(MemTable* t, const Valores& values) {
    if (!t->active()) t->open();
    t->append();
    for (const auto& [f, v] : values) t->setValue(f, v);
    t->post();
}

// A document wired to stored and in-memory tables. The raw pointers are kept so that tests can
// change rows or put a table back; only the document is owned here, while the memory tables are
// created under the fixture's owner.
struct DocValidarTest : kvtest::CompanyFixture {
    std::unique_ptr<TDocumento> doc;
    FibDataSet* tipos = nullptr;
    FibDataSet* master = nullptr;
    MemTable* users = nullptr;
    MemTable* linhas = nullptr;
    MemTable* ivas = nullptr;

    void SetUp() override {
        // A fatal assertion inside openCompany returns from that function only. The wrapper makes
        // SetUp stop too, before dm is used below.
        ASSERT_NO_FATAL_FAILURE(openCompany(validarScript()));
        dm->cfgLUCRO_TIPO = 0;
        auto stored = [&](const char* sql) { return select(QString::fromLatin1(sql)); };
        tipos = stored("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO");
        master = stored("SELECT * FROM DOCUMENTOS D WHERE D.TIPO_DOC='FT' AND D.SERIE='A' AND D.NUMERO=5");
        FibDataSet* artigos = stored("SELECT A.* FROM ARTIGOS A");

        users = new MemTable(&owner);
        for (const char* f : {"STK_MSN", "DOC_PAA", "DOC_VAC"})
            users->addField(QString::fromLatin1(f), FieldType::Boolean);
        users->open();
        // One row of rights is posted here and stays the current one. reset and user edit it in
        // place, so it has to exist before either is called.
        users->append();
        users->post();
        linhas = new MemTable(&owner);
        defineValidarLinhas(*linhas);
        linhas->open();
        ivas = new MemTable(&owner);
        ivas->addField(QStringLiteral("ID"), FieldType::Integer);
        ivas->addField(QStringLiteral("TAXA"), FieldType::Float);
        ivas->addField(QStringLiteral("INCLUIDO"), FieldType::Boolean);
        // This ID is the Iva value that linha gives to its lines, so a default line finds its rate
        // of 23.
        addRow(ivas, {{"ID", 1}, {"TAXA", 23}, {"INCLUIDO", false}});

        doc = std::make_unique<TDocumento>(*dm);
        doc->SetTblTipoDoc(tipos);
        doc->SetTblUsers(users);
        doc->SetTblDocMaster(master);
        doc->SetTblArtigos(artigos);
        doc->SetTblMemDocLinhas(linhas);
        doc->SetTblMemDocIvas(ivas);
        doc->SetTblDocGrelhas(stored("SELECT * FROM DOCUMENTOS_GRELHAS"));
        doc->SetTblDocNumSeries(stored("SELECT * FROM DOCUMENTOS_NUMSERIES"));
        doc->SetTblDocLotes(stored("SELECT * FROM DOCUMENTOS_LOTES"));
        // These tables come from the document itself, not from the fixture, and hold the rows that
        // serie, grelha and the lot scenarios add.
        for (MemTable* t : {doc->TblMemDocGrelhas(), doc->TblMemDocNumSeries(), doc->TblMemDocLotes()})
            t->open();
        for (MemTable* t : {doc->TblMemDocTempNumSeries(), doc->TblMemDocTempLotes()}) t->open();
    }

    // The document was built on dm and holds tables of the fixture, so it is destroyed here,
    // before the fixture's destructors run.
    void TearDown() override { doc.reset(); }

    // A fresh document of the type for the next scenario.
    void reset(const QString& tipo) {
        // SetUp runs once per test, while the scenario test passes through dozens of documents.
        // Without this clearing, the lines, grids, serial numbers and lots of one scenario would
        // count in the next.
        linhas->emptyTable();
        for (MemTable* t : {doc->TblMemDocGrelhas(), doc->TblMemDocNumSeries(), doc->TblMemDocLotes()})
            t->emptyTable();
        users->edit();
        for (const char* f : {"STK_MSN", "DOC_PAA", "DOC_VAC"})
            users->setValue(QString::fromLatin1(f), false);
        users->post();
        // A null warehouse stands for a terminal without one, which gives no wrong-warehouse
        // message. Scenarios about the terminal's warehouse set it after reset.
        dm->Armazem = QVariant();
        doc->SetTipoDoc(tipo);
    }

    // Switches one right on the current row. Call it after reset, which sets the three rights back
    // to false.
    void user(const char* right, bool on) {
        users->edit();
        users->setValue(QString::fromLatin1(right), on);
        users->post();
    }

    // The defaults describe an exit of one unit from warehouse 1. QTD and QtdTotal are separate:
    // the grid and lot scenarios vary QTD, the serial number and stock ones QtdTotal, and
    // overriding one leaves the other at 1.
    void linha(int n, const QString& codigo, const Valores& more = {}) {
        Valores v{{"LINHA", n}, {"CODIGO", codigo}, {"REF_ARTIGO", codigo}, {"TIPO_STK", -1}, {"ARMAZEM", 1},
                  {"Iva", 1},   {"QTD", 1},         {"QtdTotal", 1}};
        // Appended after the defaults so that the scenario's values win: {"QtdTotal", 5} is
        // written after the default 1.
        v += more;
        addRow(linhas, v);
    }

    // The default warehouse equals the one linha uses. Another value describes a serial number
    // taken from a warehouse where it is not stored.
    void serie(int n, const QString& codigo, const QString& numSerie, int armazem = 1) {
        addRow(doc->TblMemDocNumSeries(),
               {{"LINHA", n}, {"CODIGO", codigo}, {"NUMSERIE", numSerie}, {"ARMAZEM_ID", armazem}});
    }

    void grelha(int n, const QString& codigo, double qtd) {
        addRow(doc->TblMemDocGrelhas(), {{"LINHA", n}, {"CODIGO", codigo}, {"QTD", qtd}});
    }

    // Starts from an empty list, so a comparison with the expected list also catches a message too
    // many or one out of order.
    QStringList irregularidades() {
        QStringList out;
        doc->AddIrregularidades(out);
        return out;
    }
};

QString repete(int n) {
    return QString::fromUtf8("- A linha (%1) não tem os lotes introduzidos!").arg(n);
}

// Runs the scenarios one after another on a single fixture. Each has a document type, a function
// that fills the tables and the full list of messages expected, in order; an empty list means that
// the document passes.
TEST_F(DocValidarTest, ScenariosGiveExactlyTheirIrregularities) {
    struct Cenario {
        const char* nome;
        const char* tipo;
        std::function<void(DocValidarTest&)> montar;
        QStringList esperado;
    };
    const QString naoValido = QString::fromUtf8("- O número de série %1 do produto SER na linha 1 não está "
                                                "válido para movimentação neste documento!");
    QStringList dezasseisLotes;
    for (int n = 1; n <= 16; ++n) dezasseisLotes << repete(n);

    const QList<Cenario> cenarios = {
        {"a clean exit",
         "FT",
         [](DocValidarTest& t) {
             // Takes exactly the 5 in stock: leaving zero is not negative stock.
             t.linha(1, "PRD", {{"MovStk", true}, {"QtdTotal", 5}});
         },
         {}},
        {"grids 9 against 10: only the first incomplete line",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "PRD");
             // In binary 0.1 + 0.2 gives 0.30000000000000004, not 0.3. The line must still count
             // as complete, so an exact comparison of the sum with QTD would fail here.
             t.linha(2, "REF3", {{"TEM_GRELHAS", true}, {"QTD", 0.3}});
             t.grelha(2, "REF3", 0.1);
             t.grelha(2, "REF3", 0.2);
             t.linha(3, "REF1", {{"TEM_GRELHAS", true}, {"QTD", 10}});
             t.grelha(3, "REF1", 4);
             t.grelha(3, "REF1", 5);
             t.linha(4, "REF2", {{"TEM_GRELHAS", true}, {"QTD", 2}});
         },
         {QString::fromUtf8("- A linha 3 não tem as grelhas completas!")}},
        {"grid rows of another code do not count",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "REF1", {{"TEM_GRELHAS", true}, {"QTD", 3}});
             // The quantity would fill the line if rows were matched by line number alone; the
             // code has to match too.
             t.grelha(1, "REF9", 3);
         },
         {QString::fromUtf8("- A linha 1 não tem as grelhas completas!")}},
        {"2.7 with two serial numbers is complete",
         "FT",
         [](DocValidarTest& t) {
             // The whole part of the quantity decides: 2.7 asks for two serial numbers. Rounding
             // up to 3 would report one as missing.
             t.linha(1, "SER", {{"TEM_SERIES", true}, {"QtdTotal", 2.7}});
             t.serie(1, "SER", "S1");
             t.serie(1, "SER", "S2");
         },
         {}},
        {"serial numbers missing, or of another article",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "SER", {{"TEM_SERIES", true}, {"QtdTotal", 2}});
             t.serie(1, "SER", "S1");
             // The count is right here, one for one, but the row carries the code PRD on a line of
             // SER. That gives its own message, different from the one for missing numbers.
             t.linha(2, "SER", {{"TEM_SERIES", true}});
             t.serie(2, "PRD", "S2");
         },
         {QString::fromUtf8("- A linha (1) não tem os números de série todos introduzidos!"),
          QString::fromUtf8("- A linha (2) tem números de série inválidos!")}},
        {"a repeated serial number is named once",
         "FT",
         [](DocValidarTest& t) {
             // Two rows satisfy the count of 2 and S1 is in stock, so the repetition is the sole
             // message, given once and not once per row.
             t.linha(1, "SER", {{"TEM_SERIES", true}, {"QtdTotal", 2}});
             t.serie(1, "SER", "S1");
             t.serie(1, "SER", "S1");
         },
         {QString::fromUtf8("- O número de série S1 do produto SER está repetido neste documento!")}},
        {"an exit of a serial number not in stock, or in another warehouse",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "SER", {{"TEM_SERIES", true}, {"QtdTotal", 2}});
             // S9 is not stored at all; S2 is stored, but in warehouse 1 and not 2. The messages
             // are expected with S2 first, although S9 is entered first.
             t.serie(1, "SER", "S9");
             t.serie(1, "SER", "S2", 2);
         },
         {naoValido.arg("S2"), naoValido.arg("S9")}},
        {"an entry of a serial number already in stock",
         "VFT",
         [](DocValidarTest& t) {
             // On an entry the rule is reversed: S1 is refused because it is already in stock, and
             // S8 passes because it is not.
             t.linha(1, "SER", {{"TEM_SERIES", true}, {"QtdTotal", 2}, {"TIPO_STK", 1}});
             t.serie(1, "SER", "S1");
             t.serie(1, "SER", "S8");
         },
         {naoValido.arg("S1")}},
        {"a lot-tracked line without lots; none needed for a zero quantity",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "LOT", {{"TEM_LOTES", true}});
             // QtdTotal is still 1 here, so it is the zero in QTD that frees the line from needing
             // a lot.
             t.linha(2, "LOT", {{"TEM_LOTES", true}, {"QTD", 0}});
             t.linha(3, "LOT", {{"TEM_LOTES", true}});
             addRow(t.doc->TblMemDocLotes(), {{"LINHA", 3}, {"CODIGO", "LOT"}, {"LOTE", "L1"}});
         },
         {repete(1)}},
        // The line's whole quantity moves its lot's stock: a second lot would move it again.
        {"a line takes one lot",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "LOT", {{"TEM_LOTES", true}});
             for (const char* lote : {"L1", "L2"})
                 addRow(t.doc->TblMemDocLotes(), {{"LINHA", 1}, {"CODIGO", "LOT"}, {"LOTE", lote}});
         },
         {QString::fromUtf8("- A linha (1) tem 2 lotes: cada linha leva um só lote.")}},
        {"at most 16 lot messages", "FT",
         [](DocValidarTest& t) {
             for (int n = 1; n <= 20; ++n) t.linha(n, "LOT", {{"TEM_LOTES", true}});
         },
         dezasseisLotes},
        {"negative stock wins over a wrong warehouse",
         "FT",
         [](DocValidarTest& t) {
             t.dm->Armazem = 1;
             t.linha(1, "PRD", {{"MovStk", true}, {"QtdTotal", 6}});
             t.linha(2, "PRD", {{"MovStk", true}, {"ARMAZEM", 2}, {"QtdTotal", 0}});
         },
         {QString::fromUtf8(
             "- Existem 1 linhas a movimentar stock a negativo! (PRD no armazém 1: saem 6, em stock 5)")}},
        // One exit split into lines is still one exit: what leaves an item is added up.
        {"a lot's own stock; two lines each within the stock, together over it",
         "FT",
         [](DocValidarTest& t) {
             // Each 4 fits in the stock of 5, but 4 + 4 = 8 does not, and both lines are counted.
             // The lot line takes exactly the 2 that L1 holds, so it is not counted.
             t.linha(1, "PRD", {{"MovStk", true}, {"QtdTotal", 4}});
             t.linha(2, "PRD", {{"MovStk", true}, {"QtdTotal", 4}});
             t.linha(3, "LOT", {{"MovStk", true}, {"TEM_LOTES", true}, {"LOTE", "L1"}, {"QtdTotal", 2}});
             addRow(t.doc->TblMemDocLotes(), {{"LINHA", 3}, {"CODIGO", "LOT"}, {"LOTE", "L1"}});
         },
         {QString::fromUtf8(
             "- Existem 2 linhas a movimentar stock a negativo! (PRD no armazém 1: saem 8, em stock 5)")}},
        {"a line taking more than its lot holds",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "LOT", {{"MovStk", true}, {"TEM_LOTES", true}, {"LOTE", "L1"}, {"QtdTotal", 3}});
             addRow(t.doc->TblMemDocLotes(), {{"LINHA", 1}, {"CODIGO", "LOT"}, {"LOTE", "L1"}});
         },
         {QString::fromUtf8(
             "- Existem 1 linhas a movimentar stock a negativo! (LOT (lote L1) no armazém 1: saem "
             "3, em stock 2)")}},
        {"a line in another warehouse than the terminal's",
         "FT",
         [](DocValidarTest& t) {
             t.dm->Armazem = 1;
             // MovStk is left out, so the missing stock of PRD in warehouse 2 does not add a
             // message of its own.
             t.linha(1, "PRD", {{"ARMAZEM", 2}});
             t.linha(2, "PRD", {{"ARMAZEM", 2}});
         },
         {"- Existem 2 linhas a movimentar o armazem incorrecto!"}},
        {"a user who may change warehouses",
         "FT",
         [](DocValidarTest& t) {
             t.dm->Armazem = 1;
             t.user("DOC_PAA", true);
             t.linha(1, "PRD", {{"ARMAZEM", 2}});
         },
         {}},
        {"a terminal without a warehouse; a user who may go below zero on a type that allows it",
         "GT",
         [](DocValidarTest& t) {
             // The right alone is not enough: GT also has STK_MOV_NEG set. PRD has no stock in
             // warehouse 2, so the 50 would otherwise be reported.
             t.user("STK_MSN", true);
             t.linha(1, "PRD", {{"ARMAZEM", 2}, {"MovStk", true}, {"QtdTotal", 50}});
         },
         {}},
        {"a price below cost (through the bar code)",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "PRD", {{"PRECO_BASE", 10}, {"TOTAL_BASE", 10}, {"Custo_Un", 8}});
             t.linha(2, "5600", {{"PRECO_BASE", 4}, {"TOTAL_BASE", 4}, {"Custo_Un", 5}});
             t.linha(3, "PRD", {{"PRECO_BASE", 1}, {"TOTAL_BASE", 1}, {"Custo_Un", 5}});
         },
         {QString::fromUtf8("- A linha 2 está com o preço inferior ao custo!")}},
        {"price 10, net 8, maximum discount 15 %",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "PRD",
                     {{"PRECO_BASE", 10}, {"TOTAL_BASE", 8}, {"Custo_Un", 2}, {"DESCONTO_MAXIMO", 0}});
             t.linha(2, "PRD", {{"PRECO_BASE", 10}, {"TOTAL_BASE", 17}, {"QTD", 2}, {"DESCONTO_MAXIMO", 15}});
             t.linha(3, "PRD",
                     {{"PRECO_BASE", 10}, {"TOTAL_BASE", 8}, {"Custo_Un", 2}, {"DESCONTO_MAXIMO", 15}});
         },
         {QString::fromUtf8("- A linha 3 está com um desconto superior ao permitido pelo artigo!")}},
        {"no price check for a user who may sell below cost",
         "FT",
         [](DocValidarTest& t) {
             t.user("DOC_VAC", true);
             t.linha(1, "PRD", {{"PRECO_BASE", 1}, {"TOTAL_BASE", 1}, {"Custo_Un", 5}});
         },
         {}},
        {"an article not found is not price-checked",
         "FT",
         [](DocValidarTest& t) {
             t.linha(1, "XPTO", {{"PRECO_BASE", 1}, {"TOTAL_BASE", 1}, {"Custo_Un", 5}});
         },
         {}},
    };
    for (const Cenario& c : cenarios) {
        SCOPED_TRACE(c.nome);
        reset(QString::fromLatin1(c.tipo));
        c.montar(*this);
        // EXPECT lets the remaining scenarios run after a failure, and the trace above names the
        // one that failed.
        EXPECT_EQ(irregularidades(), c.esperado);
    }
}

TEST_F(DocValidarTest, SerialChecksStopAtSixteenMessages) {
    reset("FT");
    for (int n = 1; n <= 10; ++n) {
        linha(n, "SER", {{"TEM_SERIES", true}, {"QtdTotal", 1}});
        serie(n, "SER", QStringLiteral("X%1").arg(n)); // none in stock
        serie(n, "SER", QStringLiteral("Y%1").arg(n)); // one too many
    }
    QStringList found;
    EXPECT_FALSE(doc->IsDocNumSeriesOk(found));
    // ASSERT, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(found.size(), 16);
    EXPECT_EQ(found[0], QString::fromUtf8("- A linha (1) não tem os números de série todos introduzidos!"));
    EXPECT_EQ(found[1],
              QString::fromUtf8("- O número de série X1 do produto SER na linha 1 não está válido para "
                                "movimentação neste documento!"));
    EXPECT_EQ(found[15], QString::fromUtf8("- A linha (6) não tem os números de série todos introduzidos!"));
    // The views' filters and the lines' cursor are as they were.
    EXPECT_FALSE(doc->TblMemDocTempNumSeries()->filtered());
    EXPECT_FALSE(linhas->controlsDisabled());
}

// The stock questions travel in packets of a few hundred keys: the answers of a later
// packet must come back to their own lines.
TEST_F(DocValidarTest, StockOfManyLinesAskedTogether) {
    {
        // The inner block ends the writing transaction before the check runs, and the commit makes
        // the 400 rows visible to other transactions.
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::writing());
        db::Query(tr,
                  QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE C VARCHAR(40); BEGIN "
                                 "WHILE (I < 400) DO BEGIN C = 'B' || LPAD(:I, 4, '0'); "
                                 "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                                 "IS_REFERENCIA, IS_LOTE, STOCK) VALUES (:C, :C, 1, 0, 0, 0, 1); "
                                 "I = I + 1; END END"))
            .execute();
        tr.commit();
    }
    reset("FT");
    for (int i = 0; i < 400; ++i)
        linha(i + 1, QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')),
              {{"MovStk", true}, {"QtdTotal", i == 398 ? 2 : 1}});
    QString s;
    EXPECT_FALSE(doc->IsDocStockOk(s));
    EXPECT_EQ(
        s, QString::fromUtf8(
               "- Existem 1 linhas a movimentar stock a negativo! (B0398 no armazém 1: saem 2, em stock 1)"));
    // The last line is B0399, so the one before it is B0398. Lowering it to 1 makes the whole
    // document fit its stock.
    linhas->last();
    linhas->prior();
    linhas->edit();
    linhas->setValue("QtdTotal", 1);
    linhas->post();
    EXPECT_TRUE(doc->IsDocStockOk(s)) << s.toStdString();
}

// A stock summed in binary floating point before sums were rounded: 0.7 + 0.1 stored as
// 0.7999999999999999 still covers a sale of 0.8.
TEST_F(DocValidarTest, StockAndQuantityAreComparedAsTheUserReadsThem) {
    {
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::writing());
        db::Query q(tr,
                    QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                                   "IS_REFERENCIA, IS_LOTE, STOCK) VALUES ('B1', 'B1', 1, 0, 0, 0, :S)"));
        // Passed as a parameter so that the sum computed here, with its binary error, is what gets
        // stored.
        q.setParam(QStringLiteral("S"), 0.7 + 0.1);
        q.execute();
        tr.commit();
    }
    reset("FT");
    linha(1, QStringLiteral("B1"), {{"MovStk", true}, {"QtdTotal", 0.8}});
    QString s;
    EXPECT_TRUE(doc->IsDocStockOk(s)) << s.toStdString();
    linhas->edit();
    // One millionth more than the stock has to be refused, so the rounding that forgives the
    // binary error must keep at least six decimals.
    linhas->setValue("QtdTotal", 0.800001);
    linhas->post();
    EXPECT_FALSE(doc->IsDocStockOk(s));
}

// IsDocValido shows its findings to the user, and the fixture collects them in texts, titles and
// kinds. A valid document shows nothing; otherwise one message holds the whole list, one
// irregularity per line.
TEST_F(DocValidarTest, TheEditorGetsTheListTogetherOnlyWhenThereIsOne) {
    reset("FT");
    linha(1, "PRD", {{"MovStk", true}, {"QtdTotal", 1}});
    EXPECT_TRUE(doc->IsDocValido());
    EXPECT_TRUE(texts.isEmpty());

    linha(2, "LOT", {{"TEM_LOTES", true}});
    linha(3, "PRD", {{"MovStk", true}, {"QtdTotal", 9}});
    EXPECT_FALSE(doc->IsDocValido());
    ASSERT_EQ(texts.size(), 1);
    const MessageKind kind = kinds[0];
    const QString& title = titles[0];
    const QString& text = texts[0];
    EXPECT_EQ(kind, MessageKind::Validation);
    EXPECT_EQ(title, "Irregularidades no Documento");
    EXPECT_EQ(text, repete(2) + QString::fromUtf8(
                                    "\n- Existem 2 linhas a movimentar stock a negativo! (PRD no armazém 1: "
                                    "saem 10, em stock 5)"));
}

TEST_F(DocValidarTest, PermissionsOfTheUserAndTheType) {
    struct Caso {
        const char* tipo;
        bool msn, paa;
        bool eMsn, ePaa, ePsa, ePsma;
    };
    // Going below zero needs both the user's right and the type's STK_MOV_NEG on an exit, so FT
    // refuses it even with the right; VFT and EN take nothing out and allow it without. User_PSA
    // and User_PSMA need DOC_PAA as well as the type's own flags, which is why GT with msn alone
    // has neither.
    const Caso casos[] = {
        {"FT", false, false, false, false, false, false}, {"FT", true, true, false, true, false, false},
        {"VFT", false, false, true, false, false, false}, {"EN", false, false, true, false, false, false},
        {"GT", true, false, true, false, false, false},   {"GT", false, true, false, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + (c.msn ? " msn" : "") + (c.paa ? " paa" : ""));
        reset(QString::fromLatin1(c.tipo));
        user("STK_MSN", c.msn);
        user("DOC_PAA", c.paa);
        EXPECT_EQ(doc->User_MSN(), c.eMsn);
        EXPECT_EQ(doc->User_PAA(), c.ePaa);
        EXPECT_EQ(doc->User_PSA(), c.ePsa);
        EXPECT_EQ(doc->User_PSMA(), c.ePsma);
    }
    // No users table: nothing is allowed, not even on an entry.
    reset("VFT");
    // The same entry type allowed User_MSN above without the right, so the false below comes from
    // the missing table.
    doc->SetTblUsers(nullptr);
    EXPECT_FALSE(doc->User_MSN());
    EXPECT_FALSE(doc->User_PAA());
}

TEST_F(DocValidarTest, ProcedureOfEachCategory) {
    // Each case is TIPO_DOC, DESTINO and the expected procedure. Category 2 is listed with three
    // destinations, because there the destination chooses between receipt and payment; an unknown
    // combination gives an empty name.
    const std::tuple<int, int, const char*> casos[] = {
        {0, 0, "LOCATE_DOC_DOCUMENTO"},
        {3, 0, "LOCATE_DOC_DOCUMENTO"},
        {5, 1, "LOCATE_DOC_DOCUMENTO"},
        {1, 0, "LOCATE_DOC_ORCAMENTO"},
        {2, 0, "LOCATE_DOC_RECEBIMENTO"},
        {2, 1, "LOCATE_DOC_PAGAMENTO"},
        {2, 2, ""},
        {4, 0, "LOCATE_DOC_ENCOMENDA"},
        {6, 0, "LOCATE_DOC_STOCKS"},
        {7, 0, "LOCATE_DOC_STOCKS"},
        {8, 0, "LOCATE_DOC_MEDICAO"},
        {9, 0, "LOCATE_DOC_PRODUCAO"},
        {10, 0, "LOCATE_DOC_VALE"},
        {11, 0, "LOCATE_DOC_INVENTARIO"},
        {12, 0, ""},
    };
    // A table in memory stands in for the stored types, so that category and destination can be
    // changed freely, including values the database has no type for.
    MemTable tipo;
    tipo.addField("CODIGO", FieldType::String, 5);
    tipo.addField("TIPO_DOC", FieldType::Integer);
    tipo.addField("DESTINO", FieldType::Integer);
    addRow(&tipo, {{"CODIGO", "X"}});
    doc->SetTblTipoDoc(&tipo);
    for (const auto& [categoria, destino, proc] : casos) {
        tipo.edit();
        tipo.setValue("TIPO_DOC", categoria);
        tipo.setValue("DESTINO", destino);
        tipo.post();
        EXPECT_EQ(doc->GetDocumentoExisteProcName(), QString::fromLatin1(proc))
            << categoria << "/" << destino;
    }
    // The table above is a local and is gone before TearDown destroys the document, so the
    // document must not keep pointing at it.
    doc->SetTblTipoDoc(tipos);
}

TEST_F(DocValidarTest, ExistingNumberAndAFailedLookupIsNoAnswer) {
    reset("FT");
    master->open();
    ASSERT_FALSE(master->isEmpty());
    EXPECT_TRUE(doc->CheckDocumentoExiste(5));
    EXPECT_FALSE(doc->CheckDocumentoExiste(6));
    EXPECT_FALSE(master->updateTransaction().isActive()); // a lookup leaves none open

    // The vouchers' lookup is not in this database: an error, not "free".
    doc->SetTipoDoc("VL");
    // The exception is what tells a failed lookup from a free number: a plain false would let
    // number 6 be taken as unused. The error flag is set and the transaction closed on this path
    // too.
    EXPECT_THROW(doc->CheckDocumentoExiste(6), db::DbError);
    EXPECT_TRUE(doc->SQLError);
    EXPECT_FALSE(master->updateTransaction().isActive());
}

TEST_F(DocValidarTest, SupplierDocumentAlreadyInTheCurrentAccount) {
    // The stored row is dated 10 March 2026 and this is the 1st: the match goes by year, not by
    // day. Letter case does not matter, and a null OBRA_ID matches the row of 9 while 8 does not.
    // Another entity or the year before finds nothing.
    const QDateTime data(QDate(2026, 3, 1), QTime(0, 0));
    EXPECT_TRUE(doc->CheckDocOrigemExiste(3, QVariant(), "vft", "fa 2026/12", data));
    EXPECT_TRUE(doc->CheckDocOrigemExiste(3, 9, "VFT", "FA 2026/12", data));
    EXPECT_FALSE(doc->CheckDocOrigemExiste(3, 8, "VFT", "FA 2026/12", data));
    EXPECT_FALSE(doc->CheckDocOrigemExiste(4, QVariant(), "VFT", "FA 2026/12", data));
    EXPECT_FALSE(doc->CheckDocOrigemExiste(3, QVariant(), "VFT", "FA 2026/12", data.addYears(-1)));
}

TEST_F(DocValidarTest, OriginLineOfAnArticle) {
    // The result is the LINHA of the matching row, here 2 for LOT, or -1 when there is none.
    // Article and code have to match together: PRD with the code LOT finds nothing.
    EXPECT_EQ(doc->IsArtigoInDoc(tdVendasCompras, 5, kValidarAno, "FT", "A", "LOT", "LOT"), 2);
    EXPECT_EQ(doc->IsArtigoInDoc(tdGuiasRemessa, 5, kValidarAno, "FT", "A", "PRD", "LOT"), -1);
    EXPECT_EQ(doc->IsArtigoInDoc(tdVendasCompras, 6, kValidarAno, "FT", "A", "PRD", "PRD"), -1);
    EXPECT_EQ(doc->IsArtigoInDoc(tdOrcamentos, 5, kValidarAno, "FT", "A", "PRD", "PRD"), -1);
    EXPECT_EQ(doc->IsArtigoInDoc(tdMedicoes, 5, kValidarAno, "FT", "A", "PRD", "PRD"), -1);
}

// Needs no company, just two tables in memory. The entity is typed as text while ID is a number: a
// leading blank is accepted, but 12abc must not be read as 12, and a null names nobody.
TEST(DocEntidade, OnlyTheRowOfAWholeNumberIsTheEntity) {
    MemTable master, entidades;
    master.addField("ENTIDADE_ID", FieldType::String, 20);
    entidades.addField("ID", FieldType::LargeInt);
    addRow(&entidades, {{"ID", 12}});
    master.open();
    // The row is left unposted, so the value is compared while the record is still being edited.
    master.append();
    const std::pair<QVariant, bool> casos[] = {{"12", true},     {" 12", true},  {"13", false},
                                               {"12abc", false}, {"abc", false}, {QVariant(), false}};
    for (const auto& [typed, expected] : casos) {
        master.setValue("ENTIDADE_ID", typed);
        EXPECT_EQ(DocEntidadeIndicada(&master, &entidades), expected) << typed.toString().toStdString();
    }
}

} // namespace
