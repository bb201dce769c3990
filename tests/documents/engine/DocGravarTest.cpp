// Saving a document on a fixture company, bound as an editor binds it, without a
// window: the stored rows against the memory rows, closing with its signature, stock
// movement rows and points row, a date moved to another year, a failure that takes
// everything back, the current-account block and the columns the postings own.
#include "CompanyFixture.h"
#include "LockWaits.h"
#include "DocLinhasAlteradas.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "documents/engine/DocKind.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocClass_Hash.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace kv;
using namespace kv::db;
using kvtest::SystemFixture;

namespace {

// Read once at start-up and used for the seeded document, whose ANO is this year. The documents
// the tests make carry fixed dates of 2024 and 2025, so they can share its type, series and number
// 1 and still have another key.
const int kAnoAtual = QDate::currentDate().year();
const QString kGravarFixtures = QStringLiteral(KV_ENGINE_FIXTURES);

// VAT 1 (23 %) and 2 (exempt); FT a certified customer invoice that moves stock out of
// warehouse 1 and earns points, FTI the same ignoring the current-account block;
// articles: plain, with a 2x2 grid, with serial numbers; customer 1 free, 7 blocked.
// FT/A of this year already holds number 1 with one line (another document of the
// number and series a new document may get in another year).
QString gravarCompany() {
    // The VAT table is emptied first so that IDs 1 and 2 hold exactly the rates the tests count
    // on. No TAB_TIPODOC_SERIES row is inserted, so the counter of a series has to come from the
    // first save. One arg() call fills both %1 places, since it replaces every occurrence of the
    // marker.
    return QStringLiteral(
               "DELETE FROM TAB_IVAS;\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
               "0);\n"
               "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (2, 'Isento', 0, 0, "
               "0);\n"
               "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1, IVA_ISENTO_ID = 2 WHERE FILIAL = "
               "'';\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, "
               "ARMAZEM_ID, "
               "POS_MOVIMENTA_PONTOS, POS_PONTOS_DELTA, SINAL) VALUES ('FT', 'Factura', 0, 0, -1, 0, 1, 1, "
               "1, 1);\n"
               "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, "
               "ARMAZEM_ID, "
               "IGNORA_BLOQUEIO_CC) VALUES ('FTI', 'Factura sem bloqueio', 0, 0, -1, 0, 1, 1);\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Cimento');\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G1', 'Camisola', 1);\n"
               "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('S1', 'Berbequim');\n"
               "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente livre');\n"
               "INSERT INTO CLIENTES (ID, NOME, CC_BLOQUEADA) VALUES (7, 'Cliente bloqueado', 1);\n"
               "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'A', %1, 1, "
               "CURRENT_DATE);\n"
               "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO) "
               "VALUES ('FT', 'A', %1, 1, 1, 'A1');\n")
        .arg(kAnoAtual);
}

using kvtest::count;

// Fails storing grid rows while asked to: the stored row loses its line number.
class TDocFalhaGrelhas : public TDocumento {
public:
    using TDocumento::TDocumento;
    // On from the start, so the first save fails. The test turns it off to repeat the save with
    // the same object and the same memory rows.
    bool falhar = true;
    // The base mapping runs first and fills the row, then LINHA is blanked over it. The base
    // result is returned unchanged, so the mapping step itself reports no failure and the save
    // goes on to store the incomplete row.
    bool SetSaveGrelhasFields() override {
        const bool r = TDocumento::SetSaveGrelhasFields();
        if (falhar) TblDocGrelhas()->setValue(QStringLiteral("LINHA"), QVariant());
        return r;
    }
};

// A kind with columns of its own (GravarColunas): the description also in OBS, the price
// in CUSTO_UN_BASE (÷ the rate) and READ_ONLY from a flag the memory line lacks (0). Its
// list made once, or again for every row; what the stored line table holds when each
// row is mapped.
class TDocColunas : public TDocumento {
public:
    using TDocumento::TDocumento;
    // Chooses between the one shared list and a list built anew for each row. Both must give the
    // same stored columns, so GravarColunas may not depend on the list it saw for an earlier row.
    bool listaPorLinha = false;
    // One entry for each row mapped, taken before that row is stored. Three lines give 0, 1, 2; a
    // table that had first read three stored rows would start at 3.
    std::vector<int> linhasGuardadas;
    // The base mapping has to succeed first; on false nothing is recorded and no own column is
    // written. The static list is built on the first call and shared by later calls and objects,
    // while Colunas() in the other branch makes a temporary that lives just for the GravarColunas
    // call.
    bool SetSaveLinhasFields() override {
        if (!TDocumento::SetSaveLinhasFields()) return false;
        static const QList<TColunaMem> kColunas = Colunas();
        linhasGuardadas.push_back(TblDocLinhas()->recordCount());
        GravarColunas(TblDocLinhas(), LinhaEmGravacao(), listaPorLinha ? Colunas() : kColunas, Cambio());
        return true;
    }
    // Each entry names the stored column, then the memory field, then how the value is converted;
    // OBS gives no conversion and takes the default. SemEsteCampo is not a field of the memory
    // line on purpose: the test sets the line's real ReadOnly to true and still expects
    // READ_ONLY=0, so the 0 can come from this entry alone.
    static QList<TColunaMem> Colunas() {
        return {{QStringLiteral("OBS"), QStringLiteral("Descricao")},
                {QStringLiteral("CUSTO_UN_BASE"), QStringLiteral("Preco"), TColunaMem::Base},
                {QStringLiteral("READ_ONLY"), QStringLiteral("SemEsteCampo"), TColunaMem::Booleano}};
    }
};

// Holds the tables of one document as plain pointers that this struct never deletes; the memory
// tables are created with the base fixture's owner. The document itself is owned here. SetUp makes
// the tables and binds them, novo fills them as an editor would, and each test then saves and
// checks the stored rows with rows or count.
struct DocGravarTest : kvtest::CompanyFixture {
    FibDataSet *tipos, *series, *master, *entidades, *dLinhas, *dIvas, *dGrelhas, *dSeries, *dLotes;
    MemTable *linhas, *memIvas, *users;
    std::unique_ptr<TDocumento> doc;

    // The order matters: the key file must be in place before the company opens with a setting
    // that names it, the company must be open before the queries are made, and bind comes last
    // because it hands over every table pointer made before it.
    void SetUp() override {
        answer = AnswerYes;
        QFile::copy(kGravarFixtures + QStringLiteral("/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy carries over the permissions of the source file, whatever the checkout gave
        // it. They are set here so that the key is readable and writable by its owner and by
        // nobody else.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A fatal assertion inside a helper returns from the helper only. This wrapper makes SetUp
        // stop as well, instead of building queries on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(
            openCompany(gravarCompany(), QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        tipos = select(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        // Left with its three parameters unset: the series and year are not known until a test
        // picks them, and the year follows from the document's date.
        series = select(QStringLiteral("SELECT * FROM TAB_TIPODOC_SERIES TTS WHERE TTS.CODIGO=:CODIGO AND "
                                       "TTS.SERIE=:SERIE AND TTS.ANO=:ANO"));
        master = detalhe(QStringLiteral("DOCUMENTOS"));
        entidades = select(QStringLiteral("SELECT * FROM CLIENTES C"));
        dLinhas = detalhe(QStringLiteral("DOCUMENTOS_LINHAS"));
        dIvas = detalhe(QStringLiteral("DOCUMENTOS_IVAS"));
        dGrelhas = detalhe(QStringLiteral("DOCUMENTOS_GRELHAS"));
        dSeries = detalhe(QStringLiteral("DOCUMENTOS_NUMSERIES"));
        dLotes = detalhe(QStringLiteral("DOCUMENTOS_LOTES"));
        // Defined but not opened. The first call of novo opens it and later calls empty it, which
        // is why novo tests active() first.
        linhas = new MemTable(&owner);
        DefineMemDocLinhas(*linhas);
        memIvas = new MemTable(&owner);
        DefineMemDocIvas(*memIvas);
        // Stands for the signed-in user with a single row holding a single flag. It starts at
        // false, so a customer's block counts unless a test edits this row.
        users = new MemTable(&owner);
        users->addField(QStringLiteral("IGNORA_BLOQUEIO_CC"), FieldType::Boolean);
        users->open();
        users->append();
        users->setValue(QStringLiteral("IGNORA_BLOQUEIO_CC"), false);
        users->post();
        bind(std::make_unique<TDocumento>(*dm));
    }

    // The document keeps pointers to the tables bound to it, so it is destroyed here, while those
    // tables still exist, and not left to the destruction of the fixture.
    void TearDown() override { doc.reset(); }

    // A stored detail table filtered by the document key, as the editor binds it.
    FibDataSet* detalhe(const QString& table) {
        // The four key columns are parameters, so one dataset serves whichever document is being
        // edited. Tests that reload rows close the dataset, set the four values and let the
        // document's load methods read it again.
        FibDataSet* d = updatable(
            QStringLiteral("SELECT * FROM ") + table +
                QStringLiteral(" WHERE TIPO_DOC=:TIPO_DOC AND NUMERO=:NUMERO AND ANO=:ANO AND SERIE=:SERIE"),
            table);
        d->setKeyGenerator(QStringLiteral("ID"));
        d->setCheckRequired(false);
        return d;
    }

    // Takes ownership and destroys the document bound before, but passes on the same stored and
    // memory tables. A test with its own document class must call this before novo, because novo
    // writes grid cells and serial numbers into tables obtained from the current document.
    void bind(std::unique_ptr<TDocumento> d) {
        doc = std::move(d);
        doc->SetTblTipoDoc(tipos);
        doc->SetTblTipoDoc_Series(series);
        doc->SetTblDocMaster(master);
        doc->SetTblEntidades(entidades);
        doc->SetTblUsers(users);
        doc->SetTblDocLinhas(dLinhas);
        doc->SetTblDocIvas(dIvas);
        doc->SetTblDocGrelhas(dGrelhas);
        doc->SetTblDocNumSeries(dSeries);
        doc->SetTblDocLotes(dLotes);
        doc->SetTblMemDocLinhas(linhas);
        doc->SetTblMemDocIvas(memIvas);
        // These three memory tables are not passed in by the fixture but come from the document,
        // so a newly bound document brings its own. They are opened when they are not yet active,
        // because novo appends to them straight away.
        for (MemTable* t : {doc->TblMemDocGrelhas(), doc->TblMemDocNumSeries(), doc->TblMemDocLotes()})
            if (!t->active()) t->open();
    }

    void linha(const char* artigo, double qtd, double preco) {
        linhas->append();
        linhas->setValue("Codigo", QString::fromLatin1(artigo));
        linhas->setValue("REF_ARTIGO", QString::fromLatin1(artigo));
        linhas->setValue("Descricao", QStringLiteral("Artigo ") + QString::fromLatin1(artigo));
        linhas->setValue("Qtd", qtd);
        linhas->setValue("QtdFactor", 1.0);
        linhas->setValue("QtdTotal", qtd);
        linhas->setValue("Preco", preco);
        linhas->setValue("Preco_Base", preco);
        linhas->setValue("Total", qtd * preco);
        linhas->setValue("Total_Base", qtd * preco);
        linhas->setValue("VIncidencia", qtd * preco);
        linhas->setValue("VIva", qtd * preco * 0.23);
        linhas->setValue("Iva", 1);
        linhas->setValue("Taxa_Iva", 23.0);
        linhas->setValue("Armazem", 1);
        // The article code alone decides which details a line has: G1 gets grid cells, S1 gets
        // serial numbers, and A1 gets neither and so serves as the plain case.
        linhas->setValue("Tem_Grelhas", qstrcmp(artigo, "G1") == 0);
        linhas->setValue("Tem_Series", qstrcmp(artigo, "S1") == 0);
        // With the three lines of novo this makes 9 points, the figure the closing test expects in
        // both the points row and the header.
        linhas->setValue("TOTAL_PONTOS", 3);
        // As a new line of the editor starts.
        linhas->setValue("IRS_DEDUZIR", false);
        // Starting at false does not keep the line out of the points: the closing test still
        // expects all 9, for a type that has POS_MOVIMENTA_PONTOS set.
        linhas->setValue("MOVIMENTA_PONTOS", false);
        linhas->post();
    }

    // A new FT of series `serie` dated `data` for customer `entidade`, with three lines: a
    // plain article, a 2x2 grid article (one more cell row of another article, which is
    // not stored) and two serial numbers; VAT 23 % used, VAT 2 empty.
    void novo(const char* tipo, const char* serie, const QDate& data, qint64 entidade = 1) {
        // Type and series are given to the document object and never written to the master here,
        // so the object is the one source for them. The master is left unposted in insert state,
        // which is how SaveDocumento expects a new document.
        doc->SetTipoDoc(QString::fromLatin1(tipo));
        doc->SetSerie(QString::fromLatin1(serie));
        if (!master->active()) master->open();
        master->append();
        doc->InitTblDocMaster();
        // ANO and NUMERO are not set here. The save takes the year from this date, so a date in
        // March 2024 gives a document of 2024 whatever the current year is.
        master->setValue("DATA", data);
        master->setValue("ENTIDADE_ID", entidade);
        master->setValue("CARTAO_CLIENTE", QStringLiteral("CARTAO-9"));
        master->setValue("TOTAL", 73.8);
        master->setValue("TOTAL_BASE", 73.8);
        // A test may call novo several times, so lines of the previous document are cleared. Only
        // the line and VAT tables are cleared in this method; the grid and serial tables are not,
        // and a test that repeats novo must empty those two itself.
        if (linhas->active())
            linhas->emptyTable();
        else
            linhas->open();
        // The three lines come to 20 + 20 + 10 = 50 before VAT, or 61.5 with 23 %. This is not the
        // header's 73.8, and the tests that save without recalculating expect the header figure to
        // be kept.
        linha("A1", 2, 10);
        linha("G1", 4, 5);
        linha("S1", 2, 5);
        MemTable* g = doc->TblMemDocGrelhas();
        int ordem = 0;
        for (const char* hor : {"AZ", "VE"})
            for (const char* ver : {"S", "M"}) {
                g->append();
                g->setValue("CODIGO", QStringLiteral("G1"));
                g->setValue("REFERENCIA",
                            QStringLiteral("G1%1%2").arg(QLatin1String(hor), QLatin1String(ver)));
                g->setValue("HOR", QLatin1String(hor));
                g->setValue("VER", QLatin1String(ver));
                g->setValue("QTD", 1.0);
                g->setValue("LINHA", 2);
                g->setValue("ORDEM", ordem++);
                g->post();
            }
        g->append();
        g->setValue("CODIGO", QStringLiteral("OUTRO"));
        g->setValue("REFERENCIA", QStringLiteral("OUTROAZS"));
        g->setValue("QTD", 1.0);
        g->setValue("LINHA", 2);
        g->post();
        MemTable* s = doc->TblMemDocNumSeries();
        // Written in small letters on purpose: the stored rows are expected as SN-1 and SN-2, so
        // the save has to turn them into capitals.
        for (const char* ns : {"sn-1", "sn-2"}) {
            s->append();
            s->setValue("CODIGO", QStringLiteral("S1"));
            s->setValue("NUMSERIE", QLatin1String(ns));
            s->setValue("LINHA", 3);
            s->post();
        }
        if (memIvas->active())
            memIvas->emptyTable();
        else
            memIvas->open();
        // An incidence of 60 at 23 % gives 13.8 of VAT, and 60 + 13.8 is the 73.8 put in the
        // header. The second rate has no incidence, so it must not get a stored row.
        for (const auto& [id, inc] : {std::pair{1, 60.0}, std::pair{2, 0.0}}) {
            memIvas->append();
            memIvas->setValue("ID", id);
            memIvas->setValue("Taxa", id == 1 ? 23.0 : 0.0);
            memIvas->setValue("Designacao", id == 1 ? QStringLiteral("Normal") : QStringLiteral("Isento"));
            memIvas->setValue("Incluido", false);
            memIvas->setValue("Incidencia", inc);
            memIvas->setValue("Valor", inc * 0.23);
            memIvas->post();
        }
    }

    // The short names T, S, A and N are the parameters that rows puts in its SQL. The number
    // defaults to 1 because the tests mostly save the first document of a series and year.
    QVariantMap key(const char* tipo, const char* serie, int ano, int numero = 1) {
        return {{QStringLiteral("T"), QLatin1String(tipo)},
                {QStringLiteral("S"), QLatin1String(serie)},
                {QStringLiteral("A"), ano},
                {QStringLiteral("N"), numero}};
    }

    // The table name and the extra condition are pasted into the SQL text, so extra must start
    // with " AND" and needs its values written in it. A condition with parameters of its own goes
    // through count instead.
    int rows(const QString& table, const QVariantMap& k, const QString& extra = {}) {
        return count(sys.company(),
                     QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         QStringLiteral(" WHERE TIPO_DOC=:T AND SERIE=:S AND ANO=:A AND NUMERO=:N") + extra,
                     k);
    }

    // Puts the stored document back in edit state, which a second save needs because SaveDocumento
    // refuses a master in browse state. It returns true so that it can stand inside ASSERT_TRUE.
    bool editar() {
        master->edit();
        return true;
    }
};

} // namespace

// Follows one document through two saves: first left open, where the detail rows exist but no
// stock has moved, then closed, where the signature, the stock movements and the points appear.
// The second save works on the same key, so it also shows that detail rows are replaced and not
// added a second time.
TEST_F(DocGravarTest, OpenThenClosedStoresTheMemoryRowsSignsAndWritesTheMovementAndPointsRows) {
    novo("FT", "A", QDate(2024, 3, 1));
    // The first argument asks for closing: with false the document stays at ESTADO 0, and the
    // later call with true brings it to 1.
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(master->state(), DataSetState::Browse);
    EXPECT_EQ(master->value("ESTADO").toInt(), 0);
    EXPECT_EQ(master->value("NUMERO").toInt(), 1);
    EXPECT_EQ(master->value("ANO").toInt(), 2024);
    EXPECT_EQ(master->value("LINHAS").toInt(), 3);
    const QVariantMap k = key("FT", "A", 2024);
    Database& db = sys.company();
    // The counter holds the next number to give, not the last one given: the document took 1, so 2
    // is stored.
    EXPECT_EQ(
        count(db, "SELECT NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO='FT' AND SERIE='A' AND ANO=2024"),
        2);

    // Every memory line, VAT row in use, grid cell of its own line and serial number.
    EXPECT_EQ(rows("DOCUMENTOS_LINHAS", k), 3);
    // Each stored line is searched for with the values still in memory, so a wrong, missing or
    // doubled line gives a count other than 1. The date and the stock direction are not set on the
    // memory line by the fixture; they come from the header and the document type.
    for (linhas->first(); !linhas->eof(); linhas->next()) {
        const QVariantMap kl{{"T", "FT"},
                             {"S", "A"},
                             {"A", 2024},
                             {"N", 1},
                             {"L", linhas->value("Linha")},
                             {"C", linhas->value("Codigo")},
                             {"Q", linhas->value("Qtd")},
                             {"P", linhas->value("Preco")},
                             {"V", linhas->value("Total")}};
        EXPECT_EQ(
            count(db,
                  "SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC=:T AND SERIE=:S AND ANO=:A AND "
                  "NUMERO=:N AND LINHA=:L AND CODIGO=:C AND REF_ARTIGO=:C AND QTD=:Q AND PRECO=:P AND "
                  "TOTAL=:V AND ARMAZEM_ID=1 AND TIPO_STK=-1 AND DATA='2024-03-01'",
                  kl),
            1)
            << linhas->value("Codigo").toString().toStdString();
    }
    EXPECT_EQ(rows("DOCUMENTOS_IVAS", k), 1);
    EXPECT_EQ(rows("DOCUMENTOS_IVAS", k, " AND IVA_ID=1 AND INCIDENCIA=60 AND TAXA=23"), 1);
    EXPECT_EQ(rows("DOCUMENTOS_GRELHAS", k), 4);
    EXPECT_EQ(rows("DOCUMENTOS_GRELHAS", k,
                   " AND CODIGO='G1' AND LINHA=2 AND QTD=1 AND QTD_TOTAL=1 AND PRECO=5 AND ARMAZEM_ID=1 AND "
                   "REFERENCIA=CODIGO||HOR||VER"),
              4);
    EXPECT_EQ(
        rows("DOCUMENTOS_NUMSERIES", k, " AND NUMSERIE IN ('SN-1', 'SN-2') AND LINHA=3 AND CODIGO='S1'"), 2);
    // Storing an open document writes no stock movement; those rows belong to the closing further
    // down.
    EXPECT_EQ(rows("STOCK_MOVIMENTOS", k), 0);
    // The document of this year with the same number keeps its line.
    EXPECT_EQ(rows("DOCUMENTOS_LINHAS", key("FT", "A", kAnoAtual)), 1);

    // Saved again, closed.
    ASSERT_TRUE(editar());
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(master->value("ESTADO").toInt(), 1);
    EXPECT_FALSE(master->value("HASH_TEXT").toString().isEmpty());
    EXPECT_FALSE(master->value("DATA_FECHO").isNull());
    {
        Transaction tr(db, TransactionOptions::reading());
        // Reads the same key file that SetUp installed, so the chain is verified against the key
        // the company signs with. FromText may give no key, and the result is dereferenced below,
        // so the fixture file must hold a readable one.
        const auto chave = TChaveAssinatura::FromText([] {
            QFile f(kGravarFixtures + QStringLiteral("/chave-teste.xml"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        const TVerificacaoCadeia v = VerificarCadeia(tr, "FT", "A", 2024, *chave);
        EXPECT_TRUE(v.IsOk());
        // The seeded FT/A document has the same number but belongs to another year, so this chain
        // holds one signed document.
        EXPECT_EQ(v.Assinados, 1);
    }
    // Still 3 after the second save: the rows of the first save were replaced. Adding them again
    // would give 6.
    EXPECT_EQ(rows("DOCUMENTOS_LINHAS", k), 3);
    // Live, not applied, out of warehouse 1: one row per article line, per cell, per serial number.
    const QString live = " AND ANULADO=0 AND STK_OK=0 AND STK_DELTA=-1 AND ARMAZEM_ID=1";
    // Three article rows, four grid cells and two serial numbers make 9. The same count with the
    // live condition then shows that none of the nine breaks it.
    EXPECT_EQ(rows("STOCK_MOVIMENTOS", k), 9);
    EXPECT_EQ(rows("STOCK_MOVIMENTOS", k, live), 9);
    // For an article row the moved code is the article itself. In the cell and serial rows CODIGO
    // holds something finer, such as SN-1, and ARTIGO_ID tells which article it belongs to.
    EXPECT_EQ(
        rows("STOCK_MOVIMENTOS", k,
             live + " AND IS_REFERENCIA=0 AND IS_NUMSERIE=0 AND IS_LOTE=0 AND CODIGO=ARTIGO_ID AND "
                    "((CODIGO='A1' AND QTD_TOTAL=2 AND PRECO_LIQUIDO=10) OR (CODIGO='G1' AND QTD_TOTAL=4) OR "
                    "(CODIGO='S1' AND QTD_TOTAL=2))"),
        3);
    EXPECT_EQ(rows("STOCK_MOVIMENTOS", k,
                   live + " AND IS_REFERENCIA=1 AND ARTIGO_ID='G1' AND QTD_TOTAL=1 AND LINHA=2"),
              4);
    EXPECT_EQ(
        rows("STOCK_MOVIMENTOS", k,
             live + " AND IS_NUMSERIE=1 AND ARTIGO_ID='S1' AND CODIGO IN ('SN-1', 'SN-2') AND QTD_TOTAL=1"),
        2);
    // The points row: 3 points a line, earned.
    EXPECT_EQ(
        rows("DOCUMENTOS_PONTOS", k, " AND NUMERO_CARTAO='CARTAO-9' AND PONTOS_REGISTADOS=9 AND APLICADO=0"),
        1);
    EXPECT_EQ(count(db, "SELECT PONTOS_TOTAL FROM DOCUMENTOS WHERE TIPO_DOC='FT' AND SERIE='A' AND ANO=2024"),
              9);
}

// Cells of two grid lines of one article at different prices, interleaved, and cells
// whose line is missing or holds another article: each stored cell takes its own line.
TEST_F(DocGravarTest, EachGridRowTakesItsOwnLineEvenWithTheLinesCellsInterleaved) {
    novo("FT", "A", QDate(2024, 3, 1));
    linha("G1", 3, 7);
    MemTable* g = doc->TblMemDocGrelhas();
    struct Celula {
        int linha;
        const char* codigo;
        const char* hor;
    };
    for (const Celula& c : {Celula{4, "G1", "AZ"}, Celula{9, "G1", "VE"}, Celula{4, "G1", "VE"},
                            Celula{1, "G1", "PR"}, Celula{4, "G1", "PR"}}) {
        g->first();
        g->insert();
        g->setValue("CODIGO", QLatin1String(c.codigo));
        g->setValue("REFERENCIA", QLatin1String(c.codigo) + QLatin1String(c.hor) + QStringLiteral("L"));
        g->setValue("HOR", QLatin1String(c.hor));
        g->setValue("VER", QStringLiteral("L"));
        g->setValue("QTD", 1.0);
        g->setValue("LINHA", c.linha);
        g->post();
    }
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    const QVariantMap k = key("FT", "A", 2024);
    struct Caso {
        const char* onde;
        int n;
    };
    for (const Caso& c : {Caso{"", 7}, Caso{" AND LINHA=2 AND PRECO=5 AND VER IN ('S', 'M')", 4},
                          Caso{" AND LINHA=4 AND PRECO=7 AND VER='L' AND HOR IN ('AZ', 'VE', 'PR')", 3},
                          Caso{" AND LINHA IN (1, 9)", 0}})
        EXPECT_EQ(rows("DOCUMENTOS_GRELHAS", k, QLatin1String(c.onde)), c.n) << c.onde;
}

// A line whose text the memory line took but its stored column cannot hold: the save
// fails naming the line and the field, never a statement's parameter, and stores nothing.
TEST_F(DocGravarTest, ATextTooLongForItsStoredColumnNamesTheLineAndTheField) {
    // A line table with wider text fields, so that 300 characters fit in memory and the limit is
    // met when storing. It replaces the fixture's pointer as well as the document's, because linha
    // writes through the pointer, and both must happen before novo fills the table.
    linhas = new MemTable(&owner);
    DefineMemDocLinhas(*linhas, 1024);
    doc->SetTblMemDocLinhas(linhas);
    novo("FT", "C", QDate(2024, 3, 1));
    // Record numbers count from 0, so this is the second line, the one the message calls Linha 2.
    linhas->setRecNo(1);
    linhas->edit();
    linhas->setValue("Descricao", QString(300, QLatin1Char('d')));
    linhas->post();
    texts.clear();
    EXPECT_FALSE(doc->SaveDocumento(false, false, false, true));
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(
        texts[0].contains(QStringLiteral("Linha 2: O texto de ")) &&
        texts[0].contains(QStringLiteral(" tem 300 caracteres, mais do que os 255 que o campo guarda.")))
        << shown();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("parâmetro"))) << shown();
    // Counts over the whole series, without year or number, so a header left behind under any key
    // would be found. The lines are counted in the same way below.
    EXPECT_EQ(count(sys.company(), "SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC='FT' AND SERIE='C'"), 0);
    EXPECT_EQ(
        count(sys.company(), "SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC='FT' AND SERIE='C'"), 0);
    // Still in insert state: the refused document is kept as a new one, with what was typed, and
    // can be corrected and saved again.
    EXPECT_EQ(master->state(), DataSetState::Insert);
}

// The year is part of the key, so changing the date gives the document a new key and its detail
// rows have to move with it. Both sides are checked for each table: none left under 2024 and some
// found under 2025.
TEST_F(DocGravarTest, ADateMovedToAnotherYearLeavesNoRowsInTheOldYear) {
    novo("FT", "B", QDate(2024, 12, 30));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    ASSERT_TRUE(editar());
    master->setValue("DATA", QDate(2025, 1, 2));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(master->value("ANO").toInt(), 2025);
    for (const char* t :
         {"DOCUMENTOS_LINHAS", "DOCUMENTOS_IVAS", "DOCUMENTOS_GRELHAS", "DOCUMENTOS_NUMSERIES"}) {
        EXPECT_EQ(rows(QLatin1String(t), key("FT", "B", 2024)), 0) << t;
        EXPECT_GT(rows(QLatin1String(t), key("FT", "B", 2025)), 0) << t;
    }
    // The lines repeat the header's date and month, so these must be rewritten too: the 30
    // December rows become January rows with MES=1. The number is 1 again, as the first of the
    // series in 2025.
    EXPECT_EQ(rows("DOCUMENTOS_LINHAS", key("FT", "B", 2025), " AND DATA='2025-01-02' AND MES=1"), 3);
}

TEST_F(DocGravarTest, AFailureStoringGridRowsTakesEverythingBackAndTheSaveCanBeRepeated) {
    // The plain pointer stays valid while the object is bound and is kept to switch the failure
    // off later. Ownership passes to the fixture on the next line.
    auto* falha = new TDocFalhaGrelhas(*dm);
    bind(std::unique_ptr<TDocumento>(falha));
    novo("FT", "C", QDate(2024, 5, 5));
    EXPECT_FALSE(doc->SaveDocumento(false, false, false, true));
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_EQ(kinds[0], MessageKind::Error);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Ocorreu um erro ao gravar grelhas do documento!")))
        << shown();
    Database& db = sys.company();
    // The grid rows fail inside a save that also writes the header, the lines and the series
    // counter, so all of these must be gone. Were the counter left behind, the repeated save would
    // get number 2 instead of 1.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC='FT' AND SERIE='C'"), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC='FT' AND SERIE='C'"), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM TAB_TIPODOC_SERIES WHERE CODIGO='FT' AND SERIE='C'"), 0);
    // The master as typed, still new.
    EXPECT_EQ(master->state(), DataSetState::Insert);
    EXPECT_EQ(master->value("DATA").toDate(), QDate(2024, 5, 5));

    // novo is not called again: the second save works from the master and memory rows as the
    // failed one left them, which shows that the failure did not damage them.
    falha->falhar = false;
    texts.clear();
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(master->value("NUMERO").toInt(), 1);
    EXPECT_EQ(rows("DOCUMENTOS_GRELHAS", key("FT", "C", 2024)), 4);
}

// Customer 7 is blocked in all three cases. The first case has nothing to lift the block and is
// refused, the second has a type with IGNORA_BLOQUEIO_CC, and the third has a user with that flag.
TEST_F(DocGravarTest, ABlockedEntityIsRefusedClosingUnlessTheTypeOrTheUserIgnoresTheBlock) {
    struct Caso {
        const char* tipo;
        const char* serie;
        bool userIgnora;
        bool fecha;
    };
    for (const Caso& c :
         {Caso{"FT", "D", false, false}, Caso{"FTI", "D", false, true}, Caso{"FT", "E", true, true}}) {
        SCOPED_TRACE(std::string(c.tipo) + "/" + c.serie);
        texts.clear();
        users->edit();
        users->setValue("IGNORA_BLOQUEIO_CC", c.userIgnora);
        users->post();
        // novo does not empty these two tables, so without this the cells and serial numbers of
        // the previous case would be saved again with the next one.
        doc->TblMemDocGrelhas()->emptyTable();
        doc->TblMemDocNumSeries()->emptyTable();
        // A refused save leaves the master in insert state. That pending row is dropped here
        // before novo appends another.
        if (master->isEditing()) master->cancel();
        novo(c.tipo, c.serie, QDate(2024, 6, 1), 7);
        EXPECT_EQ(doc->SaveDocumento(true, false, false, true), c.fecha) << shown();
        const QVariantMap k = key(c.tipo, c.serie, 2024);
        if (c.fecha) {
            EXPECT_TRUE(texts.isEmpty()) << shown();
            EXPECT_EQ(rows("DOCUMENTOS", k, " AND ESTADO=1"), 1);
        } else {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(kinds[0], MessageKind::Warning);
            // Reason 3 is the message for a customer marked as blocked; the test of the credit
            // limit expects reason 1.
            EXPECT_EQ(texts[0], TDocumento::MensagemBloqueioCC(3));
            EXPECT_EQ(rows("DOCUMENTOS", k), 0);
            EXPECT_EQ(master->state(), DataSetState::Insert);
        }
    }
}

// Each of the two company fields is left out in turn, then both are given. The tax number of the
// second case consists of spaces, so a blank value has to count as missing and not just an empty
// one.
TEST_F(DocGravarTest, ACertifiedDocumentClosesOnlyWithTheIssuersNameAndTaxNumber) {
    const struct {
        const char* nome;
        const char* nif;
        bool fecha;
    } casos[] = {{"", "599999993", false}, {"Obras SA", "  ", false}, {"Obras SA", "599999993", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + "/" + c.nif);
        texts.clear();
        // Changes the company row while the document stays bound from one case to the next, so the
        // closing has to see the values as they are now and not as they were when the company was
        // opened.
        exec(QStringLiteral("UPDATE TAB_GERAL SET EMPRESA_NOME = '%1', EMPRESA_NIF = '%2';")
                 .arg(QString::fromLatin1(c.nome), QString::fromLatin1(c.nif)));
        doc->TblMemDocGrelhas()->emptyTable();
        doc->TblMemDocNumSeries()->emptyTable();
        if (master->isEditing()) master->cancel();
        novo("FT", "A", QDate(2024, 6, 1));
        EXPECT_EQ(doc->SaveDocumento(true, false, false, true), c.fecha) << shown();
        // Number 1 is looked for in every case, the last one included: the two refusals before it
        // must not have used up a number.
        const QVariantMap k = key("FT", "A", 2024);
        if (c.fecha) {
            EXPECT_TRUE(texts.isEmpty()) << shown();
            EXPECT_EQ(rows("DOCUMENTOS", k, " AND ESTADO=1"), 1);
        } else {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts[0], QString::fromUtf8(kEmissorEmFalta));
            EXPECT_EQ(rows("DOCUMENTOS", k), 0);
            EXPECT_EQ(master->state(), DataSetState::Insert);
        }
    }
}

TEST_F(DocGravarTest, ColumnsThePostingsOwnSurviveALaterSaveOfTheHeader) {
    novo("FT", "F", QDate(2024, 7, 1));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    Database& db = sys.company();
    // Written straight to the database, as a posting from elsewhere would do, so the master
    // dataset in memory still holds the older figures.
    SystemFixture::exec(db, "UPDATE DOCUMENTOS SET CC_OK=1, FACTURADO=1, FACTURADO_VEZES=2, PONTOS_TOTAL=40 "
                            "WHERE TIPO_DOC='FT' AND SERIE='F';");
    ASSERT_TRUE(editar());
    // An editor that still holds other figures for them.
    master->setValue("CC_OK", 0);
    master->setValue("FACTURADO_VEZES", 7);
    master->setValue("PONTOS_TOTAL", 1);
    // An ordinary column changed in the same save. It shows that the header really was written, so
    // the four figures survived because the save leaves them out and not because nothing was
    // stored.
    master->setValue("REFERENCIA", QStringLiteral("nova referência"));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(rows("DOCUMENTOS", key("FT", "F", 2024),
                   " AND CC_OK=1 AND FACTURADO=1 AND FACTURADO_VEZES=2 AND PONTOS_TOTAL=40 AND "
                   "REFERENCIA='nova referência'"),
              1);
}

TEST_F(DocGravarTest, NothingIsSavedFromBrowseStateOrFromInsideASave) {
    novo("FT", "G", QDate(2024, 8, 1));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // The first save left the master in browse state, so there is nothing to save and the call is
    // refused.
    EXPECT_FALSE(doc->SaveDocumento(false, false, false, true));
    EXPECT_EQ(doc->SavedDocMasterState, DataSetState::Browse);

    // A second save asked for while a message of the first one is on screen.
    ASSERT_TRUE(editar());
    // Customer 7 is blocked, so closing must show a message. That message is the moment at which
    // the second save is tried.
    master->setValue("ENTIDADE_ID", 7);
    // Starts as true so that the check below also fails if the sink is never called.
    bool segunda = true;
    // The sink runs while the outer save is still on the stack, as a click would during a message
    // box. The inner call must return false at once, and the outer one then ends with its own
    // refusal.
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString&) {
        segunda = doc->SaveDocumento(false, false, false, true);
        return int(AnswerOk);
    });
    EXPECT_FALSE(doc->SaveDocumento(true, false, false, true));
    EXPECT_FALSE(segunda);
    // The mark of a running save has to be cleared on the refused path too, or every later save
    // would be turned away.
    EXPECT_FALSE(doc->IsGravando());
}

TEST_F(DocGravarTest, UpdateToSyncRunsOnTheStoredDocumentButNotDuringASave) {
    novo("FT", "H", QDate(2024, 9, 1));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_TRUE(doc->UpdateToSync());
    EXPECT_FALSE(doc->SQLError) << doc->SQLErrorText.toStdString();
    // BeginWorking puts the document in the same state as a running save, without needing one.
    // EndWorking must follow, so that the mark does not outlast the check.
    doc->BeginWorking();
    EXPECT_FALSE(doc->UpdateToSync());
    doc->EndWorking();
}

namespace {

// The rows of a memory table, field by field, in the order of `index` (without the fields
// named in `sem`, which the table does not store).
QStringList linhasDe(MemTable* t, const QString& index, const QStringList& sem = {}) {
    // Each row becomes one text of name=value pairs, so a difference shows the field in the
    // failure message. The call leaves the table sorted by the given index and standing after its
    // last row, so callers must not count on the earlier order or position.
    QStringList out;
    t->setIndexFieldNames(index);
    for (t->first(); !t->eof(); t->next()) {
        QStringList row;
        for (int i = 0; i < t->fieldCount(); ++i)
            if (!sem.contains(t->field(i).name(), Qt::CaseInsensitive))
                row << t->field(i).name() + QLatin1Char('=') + t->field(i).asString();
        out << row.join(QStringLiteral(", "));
    }
    return out;
}

} // namespace

// Saved and loaded back, the document shows the memory rows and totals it was saved with.
TEST_F(DocGravarTest, ASavedDocumentLoadsBackToTheSameMemoryRowsAndTotals) {
    novo("FT", "A", QDate(2024, 3, 1));
    // The cell of another article is not the line's and is not stored.
    MemTable* g = doc->TblMemDocGrelhas();
    // The stray cell would be in the rows noted before the save but not in those loaded back, and
    // the comparison would fail on the number of rows.
    ASSERT_TRUE(g->locate("CODIGO", QStringLiteral("OUTRO")));
    g->deleteRecord();
    // The defaults an editor's new rows take (the fixture's rows leave them empty).
    for (linhas->first(); !linhas->eof(); linhas->next()) {
        linhas->edit();
        for (const char* f : {"Tem_Linhas", "ReadOnly", "Tem_Lotes", "IS_REFERENCIA"})
            linhas->setValue(f, false);
        linhas->setValue("tipo_stk", -1);
        linhas->post();
    }
    // Loaded cells come back with the warehouse and stock direction they were stored with, so the
    // cells in memory need them before they are noted.
    for (g->first(); !g->eof(); g->next()) {
        g->edit();
        g->setValue("ARMAZEM_ID", 1);
        g->setValue("TIPO_STK", -1);
        g->post();
    }
    // Recalculated before the rows are noted, so that rows and totals belong to the same
    // calculation. The totals are copied, because the recalculation after loading works on the
    // same document object.
    doc->CalcularDocLinhas(false);
    const TDocTotais totais = doc->TotaisDoc();
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();

    // What only the editor keeps (units and factors from the article, the typed quantity).
    const QStringList naoGuardados{"Uni1",       "Uni2",     "Uni3",       "Uni1Factor", "Uni2Factor",
                                   "Uni3Factor", "tipo_qtd", "QtdInicial", "QtdStk"};
    const auto memLinhas = linhasDe(linhas, "Linha", naoGuardados);
    const auto memIvasAntes = linhasDe(memIvas, "ID");
    const auto memGrelhas = linhasDe(g, "LINHA;ORDEM");

    // Closing drops the rows held since the save, and the four key values point the datasets at
    // the stored document, so the loads below read from the database and do not give back what was
    // in memory.
    for (FibDataSet* d : {dLinhas, dIvas, dGrelhas, dSeries, dLotes}) {
        d->close();
        d->setParam("TIPO_DOC", QStringLiteral("FT"));
        d->setParam("SERIE", QStringLiteral("A"));
        d->setParam("ANO", 2024);
        d->setParam("NUMERO", 1);
    }
    linhas->emptyTable();
    doc->LoadIvas();
    doc->LoadLinhas();
    doc->LoadGrelhas();
    doc->LoadNumSeries();
    doc->LoadLotes();
    EXPECT_FALSE(doc->IsLoadIncompleto());

    // The sizes are compared first, which keeps the index within both lists. The assertion leaves
    // just the lambda, so the comparisons of the other tables still run.
    const auto comparar = [](const QStringList& a, const QStringList& b) {
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].toStdString(), b[i].toStdString());
    };
    comparar(linhasDe(linhas, "Linha", naoGuardados), memLinhas);
    comparar(linhasDe(memIvas, "ID"), memIvasAntes);
    comparar(linhasDe(g, "LINHA;ORDEM"), memGrelhas);
    QStringList carregadas;
    MemTable* ns = doc->TblMemDocNumSeries();
    for (ns->first(); !ns->eof(); ns->next()) carregadas << ns->value("NUMSERIE").toString();
    EXPECT_EQ(carregadas, QStringList({"SN-1", "SN-2"})); // stored in capitals
    EXPECT_EQ(doc->TblMemDocLotes()->recordCount(), 0);
    // The recalculation is run with the master in edit state, as in the editor, and cancelled at
    // the end so that nothing of it is stored.
    master->edit();
    doc->CalcularDocLinhas(false);
    // Guards the comparison below, which would also pass if both sets of totals were zero.
    EXPECT_GT(totais.TTotal, 0);
    for (auto campo : {&TDocTotais::TTotal, &TDocTotais::TIva, &TDocTotais::TIliquido, &TDocTotais::TLiquido,
                       &TDocTotais::TIncidencia, &TDocTotais::TCusto, &TDocTotais::TLucro})
        EXPECT_DOUBLE_EQ(doc->TotaisDoc().*campo, totais.*campo);
    master->cancel();
}

// A document whose rows did not all load is not saved: its stored rows would be lost.
TEST_F(DocGravarTest, ADocumentNotCompletelyLoadedIsNotSaved) {
    novo("FT", "A", QDate(2024, 3, 1));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // The editor's line table no longer takes a stored value: a text where it keeps a number.
    auto* estrita = new MemTable(&owner);
    // TOTAL_PONTOS becomes a date field while the stored lines hold the number 3 in it, so the
    // load meets a value this table cannot take.
    DefineMemDocLinhasComTipo(*estrita, QStringLiteral("TOTAL_PONTOS"), FieldType::Date);
    doc->SetTblMemDocLinhas(estrita);
    dLinhas->close();
    dLinhas->setParam("TIPO_DOC", QStringLiteral("FT"));
    dLinhas->setParam("SERIE", QStringLiteral("A"));
    dLinhas->setParam("ANO", 2024);
    dLinhas->setParam("NUMERO", 1);
    doc->LoadLinhas();
    ASSERT_TRUE(doc->IsLoadIncompleto());
    // Not a single line is kept, which shows the danger: a save from this state would replace
    // three stored lines with none.
    EXPECT_EQ(estrita->recordCount(), 0);
    texts.clear();
    master->edit();
    EXPECT_FALSE(doc->SaveDocumento(false, false, false, true));
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("não pode ser gravado"))) << shown();
    // The stored lines are still there, so the refusal came before the step that replaces them.
    EXPECT_EQ(rows("DOCUMENTOS_LINHAS", key("FT", "A", 2024)), 3);
}

// A closing takes the series lock before the document's row: while another user holds the
// series, the document's row stays free for them.
TEST_F(DocGravarTest, ClosingAStoredCertifiedDocumentWaitsForTheSeriesBeforeItsRow) {
    // Needs two connections and a thread: this thread holds the series from the second connection
    // while the other one tries to close the document. The order of the locks shows in whether the
    // document's row can still be updated here.
    novo("FT", "A", QDate(2024, 3, 1));
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    Database other;
    other.attach(kvtest::localParams(sys.companyFile()));
    Transaction holder(other, TransactionOptions::writing(1));
    // The lock lasts until the holder's transaction ends, so the closing cannot get past the
    // series before the rollback below.
    BloquearSerie(holder, TDocItem(1, 2024, QStringLiteral("FT"), QStringLiteral("A")));
    ASSERT_TRUE(editar());
    // Written by the closing thread and read after join, which orders the two accesses, so it
    // needs no lock.
    bool closed = false;
    std::thread closer([&] { closed = doc->SaveDocumento(true, false, false, true); });
    // Waits until the closing is seen at its series lock. Without this the update below could run
    // before the closing had reached any lock, and would succeed whatever the order.
    EXPECT_TRUE(kvtest::waitForStatementElsewhere(other, QStringLiteral("BLOQUEAR_SERIE")));
    // Touches the very row that is being closed. If the closing had taken it before waiting for
    // the series, this statement would meet a conflict and throw.
    Query q(holder, QStringLiteral("UPDATE DOCUMENTOS SET OBS = 'outro posto' WHERE TIPO_DOC = 'FT' AND "
                                   "SERIE = 'A' AND ANO = 2024 AND NUMERO = 1"));
    EXPECT_NO_THROW(q.execute()) << "the closing took the document's row before the series";
    // Frees the series and takes back the note just written. It must come before join, since the
    // thread being joined is waiting for this very lock.
    holder.rollback();
    closer.join();
    EXPECT_TRUE(closed) << shown();
    EXPECT_EQ(master->value("ESTADO").toInt(), 1);
}

// A signed document keeps what it signed: saved again, only its notes are written and it
// stays closed and signed.
TEST_F(DocGravarTest, SavingASignedDocumentAgainWritesItsNotesAndKeepsItClosed) {
    // The first save already closes and signs, with no open stage before it. The document is then
    // saved twice more, without and with the request to close, and both must come to the same
    // result.
    novo("FT", "A", QDate(2024, 3, 1));
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    const QString assinatura = master->value("HASH_TEXT").toString();
    ASSERT_FALSE(assinatura.isEmpty());
    for (const bool fechar : {false, true}) {
        SCOPED_TRACE(fechar);
        const QString nota = fechar ? QStringLiteral("segunda nota") : QStringLiteral("nota");
        ASSERT_TRUE(editar());
        master->setValue("OBS", nota);
        // Tries to change an amount along with the note. The save succeeds but the master shows
        // 73.8 again afterwards, so the typed figure was dropped and not refused with a message.
        master->setValue("TOTAL_BASE", 1.0);
        EXPECT_TRUE(doc->SaveDocumento(fechar, false, false, true)) << shown();
        EXPECT_TRUE(texts.isEmpty()) << shown();
        EXPECT_EQ(master->state(), DataSetState::Browse);
        EXPECT_EQ(master->value("ESTADO").toInt(), 1);
        EXPECT_EQ(master->value("OBS").toString(), nota);
        EXPECT_EQ(master->value("HASH_TEXT").toString(), assinatura);
        EXPECT_DOUBLE_EQ(master->value("TOTAL_BASE").toDouble(), 73.8);
        EXPECT_EQ(rows("DOCUMENTOS_LINHAS", key("FT", "A", 2024)), 3);
    }
}

// A kind's own columns are written on every row whether its list is made once or again
// for each row; saving a stored document again reads none of the rows it replaces, and
// leaves the line table's conditions as they were.
TEST_F(DocGravarTest, AKindsColumnsAreWrittenOnEveryRowAndASaveAgainReadsNoStoredRows) {
    auto own = std::make_unique<TDocColunas>(*dm);
    // Kept to reach the fields of the test class, as the fixture knows the document by its base
    // type. It is valid for as long as this document stays bound.
    TDocColunas* d = own.get();
    bind(std::move(own));
    const QVariantMap k = key("FT", "A", 2024);
    // The first pass stores a new document with the shared list; the second saves the same
    // document again with a list made for each row. The second one starts with three rows in the
    // database.
    for (const bool porLinha : {false, true}) {
        SCOPED_TRACE(porLinha);
        if (porLinha) {
            // Bound to the stored document, as the editor's line table is.
            for (const auto& [param, valor] : {std::pair<const char*, QVariant>{"TIPO_DOC", QStringLiteral("FT")},
                                               {"SERIE", QStringLiteral("A")},
                                               {"ANO", 2024},
                                               {"NUMERO", 1}})
                dLinhas->setParam(QLatin1String(param), valor);
            ASSERT_TRUE(editar());
            ASSERT_TRUE(linhas->locate("Codigo", QStringLiteral("A1")));
            linhas->edit();
            // A new text for one line, so that OBS has to follow the description in the second
            // pass and cannot pass the check with what the first pass stored.
            linhas->setValue("Descricao", QStringLiteral("Outra descrição"));
            linhas->post();
        } else {
            novo("FT", "A", QDate(2024, 3, 1));
        }
        for (linhas->first(); !linhas->eof(); linhas->next()) {
            linhas->edit();
            // Set to true on every line so that READ_ONLY=0 in the stored rows can come from the
            // kind's own list and not from the line's value.
            linhas->setValue("ReadOnly", true);
            linhas->post();
        }
        d->listaPorLinha = porLinha;
        d->linhasGuardadas.clear();
        ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
        // The same in both passes. In the second, reading the stored rows before replacing them
        // would have made the counts start at 3.
        EXPECT_EQ(d->linhasGuardadas, (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(dLinhas->conditions().isEmpty());
        EXPECT_FALSE(dLinhas->conditionsApplied());
        EXPECT_EQ(rows("DOCUMENTOS_LINHAS", k), 3);
        for (linhas->first(); !linhas->eof(); linhas->next()) {
            QVariantMap kl = k;
            // CUSTO_UN_BASE is the price divided by the exchange rate; these documents are
            // expected to store the price itself, which corresponds to a rate of 1.
            kl.insert({{"L", linhas->value("Linha")}, {"O", linhas->value("Descricao")}, {"P", linhas->value("Preco")}});
            EXPECT_EQ(count(sys.company(),
                            "SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC=:T AND SERIE=:S AND ANO=:A AND "
                            "NUMERO=:N AND LINHA=:L AND OBS=:O AND CUSTO_UN_BASE=:P AND READ_ONLY=0",
                            kl),
                      1)
                << linhas->value("Codigo").toString().toStdString();
        }
    }
}

// The credit limit is weighed against the document as it will be saved: recalculated
// first, not the total it showed before.
TEST_F(DocGravarTest, TheCreditLimitJudgesTheRecalculatedTotal) {
    exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_PLAFOND) VALUES (8, 'Com "
                        "limite', 1, 50);"));
    // Opened again so that customer 8, inserted after SetUp, is among the rows.
    entidades->close();
    entidades->open();
    novo("FT", "F", QDate(2024, 6, 1), 8);
    // The header shows 10, well under the limit of 50, while the lines come to 61.5 with VAT. A
    // check on the header as shown would let the document close.
    master->setValue("TOTAL", 10.0);
    master->setValue("TOTAL_BASE", 10.0);
    // The second argument is true here, unlike in the other tests: the total has to be worked out
    // again from the lines, and the limit is then compared with that result.
    EXPECT_FALSE(doc->SaveDocumento(true, true, false, true)) << shown();
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_EQ(texts[0], TDocumento::MensagemBloqueioCC(1));
    EXPECT_GT(master->value("TOTAL_BASE").toDouble(), 50);
    EXPECT_EQ(rows("DOCUMENTOS", key("FT", "F", 2024)), 0);
}

// A line's whole quantity moves its lot: a line stored with two lots does not close.
TEST_F(DocGravarTest, ALineWithTwoLotsDoesNotClose) {
    novo("FT", "G", QDate(2024, 6, 1));
    MemTable* lotes = doc->TblMemDocLotes();
    for (const char* lote : {"L1", "L2"}) {
        lotes->append();
        lotes->setValue("LINHA", 1);
        lotes->setValue("CODIGO", QStringLiteral("A1"));
        lotes->setValue("LOTE", QLatin1String(lote));
        lotes->post();
    }
    EXPECT_FALSE(doc->SaveDocumento(true, false, false, true));
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().contains(QStringLiteral("cada linha leva um só lote"))) << shown();
    EXPECT_EQ(rows("DOCUMENTOS", key("FT", "G", 2024)), 0);
    EXPECT_EQ(rows("STOCK_MOVIMENTOS", key("FT", "G", 2024)), 0);
}
