// Filling a document from stored ones without a window: what a copy carries, resets and
// moves, and what a link leaves in the origin record.
#include "CompanyFixture.h"
#include "MessageLog.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/DocUtils.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Fills new documents from stored ones in an opened company and checks what arrives. The fixture
// writes the sources by SQL, dated in the year before the current one, so a year carried over by
// mistake differs from the new document's own. It then opens an empty document whose header and
// lines stay in memory while copies and links fill them. The last two tests need no company: they
// compare the lists of columns that a copy leaves alone.
const int kAnoOrigem = QDate::currentDate().year() - 1;

// doc is declared after dono and so is destroyed before it, while the owner handed to
// MakeDocTables still exists.
struct CopiarDocumentoTest : kvtest::CompanyFixture {
    QObject dono;
    TDocTables* t = nullptr;
    std::unique_ptr<TDocumento> doc;

    void SetUp() override {
        // An ASSERT that fails inside a helper ends just that helper. The wrapper makes SetUp stop
        // as well, instead of going on without a company.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                           "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Onze');\n"
                           "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Treze');\n"
                           "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Areia');\n")));
        logIn(50, QStringLiteral("RUI"), true);
        dm->SetSerie(QStringLiteral("A"));
    }
    // Starts a new document on fresh tables. The type and series are set before the master is
    // filtered and the document created. It can fail an ASSERT, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void abrir(TTipoEntidade lado, const QString& tipo) {
        t = MakeDocTables(*dm, tdVendasCompras, lado, &dono);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
    }
    // Last year's closed, signed document with one line in warehouse 1 and its serial.
    void origem(const QString& tipo, int numero, int destino, int entidade, const QString& pk) {
        // Plants values that a copy must drop or replace: month 3, week 10, HASH_VERSION 1 and a
        // line that refers to another document. Each arg call fills the lowest marker left, so the
        // calls must follow the order type, year, number, destination, entity, key. The number
        // also goes into the description, so a line "Areia 2" shows which document it came from.
        exec(
            QStringLiteral(
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "ENTIDADE_PK, NUMERO_ORIGEM, REFERENCIA, MES, SEMANA, LINHAS, HASH_VERSION) VALUES ('%1', "
                "'A', "
                "%2, %3, '%2-03-10', 0, %4, %5, '%6', 'X-9', 'Obra velha', 3, 10, 1, 1);\n"
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                "DESCRICAO, QTD, QTD_TOTAL, PRECO, TIPO_STK, ARMAZEM_ID, IVA_ID, REF_DOCUMENTO, "
                "REF_DOC_NUMERO) "
                "VALUES ('%1', 'A', %2, %3, 1, 'A1', 'A1', 'Areia %3', 1, 1, 10, -1, 1, (SELECT MIN(ID) FROM "
                "TAB_IVAS WHERE TIPO = 2), 5, 4);\n"
                "INSERT INTO DOCUMENTOS_NUMSERIES (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, NUMSERIE, "
                "ARMAZEM_ID) VALUES ('%1', 'A', %2, %3, 1, 'A1', 'NS-%3', 1);\n")
                .arg(tipo)
                .arg(kAnoOrigem)
                .arg(numero)
                .arg(destino)
                .arg(entidade)
                .arg(pk));
    }
};

TEST_F(CopiarDocumentoTest, TheCopyKeepsTheNewDocumentsKeyPeriodAndEntity) {
    // The two sides differ in the source's own number X-9: a customer's copy leaves it empty, a
    // supplier's takes it.
    const struct {
        const char* caso;
        TTipoEntidade lado;
        const char* tipo;
        int entidade;
        const char* pk;
        const char* numeroOrigem; // what the copy holds
    } casos[] = {
        {"customers", teCliente, "FT", 11, "C11", ""},
        {"suppliers", teFornecedor, "VFA", 13, "F13", "X-9"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString tipo = QString::fromLatin1(c.tipo);
        origem(tipo, 5, c.lado == teFornecedor ? 1 : 0, c.entidade, QString::fromLatin1(c.pk));
        ASSERT_NO_FATAL_FAILURE(abrir(c.lado, tipo));
        kv::FibDataSet* m = t->Master;
        // Read before the copy, to show afterwards that the source's earlier year did not replace
        // it.
        const QVariant ano = m->value(QStringLiteral("ANO"));
        QVariant entidade;
        ASSERT_TRUE(CopiarDocumento(*dm, *doc, *t, {tipo, QStringLiteral("A"), 5, kAnoOrigem}, 0, &entidade));
        EXPECT_EQ(entidade.toInt(), c.entidade); // for the caller to apply: the document had none
        EXPECT_EQ(m->value(QStringLiteral("ANO")), ano);
        EXPECT_EQ(m->value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
        // In March the new document's own month is 3, the same as the source's, so the comparison
        // would prove nothing and is skipped.
        if (QDate::currentDate().month() != 3) {
            EXPECT_NE(m->value(QStringLiteral("MES")).toInt(), 3);
        }
        for (const char* f : {"ENTIDADE_ID", "ENTIDADE_PK", "HASH_VERSION", "LINHAS", "DATA_FECHO"})
            EXPECT_TRUE(m->value(QString::fromLatin1(f)).isNull() ||
                        m->value(QString::fromLatin1(f)).toInt() == 0)
                << f;
        // The reference text is carried on both sides, unlike NUMERO_ORIGEM.
        EXPECT_EQ(m->value(QStringLiteral("REFERENCIA")).toString(), QStringLiteral("Obra velha"));
        EXPECT_EQ(m->value(QStringLiteral("NUMERO_ORIGEM")).toString(), QString::fromLatin1(c.numeroOrigem));
        kv::MemTable* l = t->MemLinhas;
        ASSERT_EQ(l->recordCount(), 1);
        l->first();
        // The source line was stored with REF_DOCUMENTO 5. A copy is not a link, so neither the
        // line nor the document may keep an origin.
        EXPECT_TRUE(l->value(QStringLiteral("REF_DOCUMENTO")).isNull());
        EXPECT_TRUE(doc->REF_DOCUMENTO.isNull());
        EXPECT_EQ(doc->TblMemDocNumSeries()->recordCount(), 1);
        // Drops the unsaved header before the stored sources are deleted, so the next side starts
        // from its own source.
        m->cancel();
        exec(QStringLiteral("DELETE FROM DOCUMENTOS;"));
    }
}

TEST_F(CopiarDocumentoTest, AWarehouseMovesEveryRowAndAMissingSourceChangesNothing) {
    origem(QStringLiteral("FT"), 5, 0, 11, QStringLiteral("C11"));
    ASSERT_NO_FATAL_FAILURE(abrir(teCliente, QStringLiteral("FT")));
    // Set before the copy, so the document already has an entity and the copy has none to hand
    // back.
    t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
    // Starts at 99 so that a null afterwards shows the copy reset it, not that it was never
    // touched.
    QVariant entidade = 99;
    // The source line and its serial number are both in warehouse 1; asking for 3 has to move the
    // two together.
    ASSERT_TRUE(CopiarDocumento(*dm, *doc, *t, {QStringLiteral("FT"), QStringLiteral("A"), 5, kAnoOrigem}, 3,
                                &entidade));
    EXPECT_TRUE(entidade.isNull()); // the document's own entity stays
    t->MemLinhas->first();
    EXPECT_EQ(t->MemLinhas->value(QStringLiteral("Armazem")).toInt(), 3);
    doc->TblMemDocNumSeries()->first();
    EXPECT_EQ(doc->TblMemDocNumSeries()->value(QStringLiteral("ARMAZEM_ID")).toInt(), 3);

    // No document 77 was stored. The call also passes no place for the entity.
    EXPECT_FALSE(CopiarDocumento(*dm, *doc, *t, {QStringLiteral("FT"), QStringLiteral("A"), 77, kAnoOrigem},
                                 0, nullptr));
    // The line of the first copy is still there, so a missing source is noticed before the present
    // lines are cleared.
    EXPECT_EQ(t->MemLinhas->recordCount(), 1);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(CopiarDocumentoTest, LinksLeaveTheLastDocumentInTheOriginRecordWithOrWithoutTheirLines) {
    for (int n : {1, 2}) origem(QStringLiteral("GR"), n, 0, 11, QStringLiteral("C11"));
    ASSERT_NO_FATAL_FAILURE(abrir(teCliente, QStringLiteral("FT")));
    // The order is 2, then 1, so that the last of the list differs from the highest number. The
    // origin record must end with 1.
    const QList<TDocItem> guias{TDocItem(2, kAnoOrigem, QStringLiteral("GR"), QStringLiteral("A")),
                                TDocItem(1, kAnoOrigem, QStringLiteral("GR"), QStringLiteral("A"))};
    // Empties the lines first, so that what TemLinhas and the descriptions show below comes from
    // the links alone.
    doc->LimparTblMemDocLinhas();
    // With the fourth argument false the origin is recorded but no line is brought; the second
    // call passes true and brings them.
    LigarDocumentos(*doc, tdGuiasRemessa, guias, false, false);
    EXPECT_FALSE(TemLinhas(*doc));
    EXPECT_EQ(doc->REF_DOCUMENTO.toInt(), int(tdGuiasRemessa));
    EXPECT_EQ(doc->REF_NUMERO, 1);

    LigarDocumentos(*doc, tdGuiasRemessa, guias, true, false);
    QStringList d;
    for (t->MemLinhas->first(); !t->MemLinhas->eof(); t->MemLinhas->next())
        d << t->MemLinhas->value(QStringLiteral("Descricao")).toString();
    // One line per linked document, in the order of the list and not of the numbers.
    EXPECT_EQ(d, QStringList({QStringLiteral("Areia 2"), QStringLiteral("Areia 1")}));
    EXPECT_TRUE(TemLinhas(*doc));
}

TEST(ColunasNaoCopiadas, CustomersKeepTheirOwnOriginNumberAndDateSuppliersTakeTheSources) {
    const QStringList cli = ColunasNaoCopiadas(teCliente), forn = ColunasNaoCopiadas(teFornecedor);
    // The difference in size catches a further column added to one side alone, which the two names
    // checked below would not show.
    EXPECT_EQ(cli.size() - forn.size(), 2);
    for (const char* c : {"NUMERO_ORIGEM", "DATA_ORIGEM"}) {
        EXPECT_TRUE(cli.contains(QString::fromLatin1(c)));
        EXPECT_FALSE(forn.contains(QString::fromLatin1(c)));
    }
}

// The copy takes the list its kind declares: every commercial category keeps the
// commercial one, and a kind's own columns stand on both sides.
TEST(ColunasNaoCopiadas, EachKindDeclaresItsListTheCommercialCategoriesShareOne) {
    for (TTipoDocumento cat : {tdVendasCompras, tdDiversos, tdGuiasRemessa})
        for (TTipoEntidade lado : {teCliente, teFornecedor}) {
            // Puts category and side into one number, so that a failure tells which of the six
            // combinations it belongs to.
            SCOPED_TRACE(int(cat) * 10 + int(lado));
            const TDocKind* k = TDocKind::Of(cat, lado);
            // Stops here when a combination has no kind, since the pointer is dereferenced next.
            ASSERT_TRUE(k);
            EXPECT_EQ(ColunasNaoCopiadas(*k, lado), ColunasNaoCopiadas(lado));
            for (const char* c : {"ID", "NUMERO", "ESTADO", "HASH_TEXT", "ENTIDADE_ID", "ANO", "DATA_FECHO"})
                EXPECT_TRUE(ColunasNaoCopiadas(lado).contains(QString::fromLatin1(c))) << c;
        }
    TDocKind proprio;
    proprio.NaoCopiadas << QStringLiteral("SATISFEITO_MANUAL");
    for (TTipoEntidade lado : {teCliente, teFornecedor}) {
        const QStringList c = ColunasNaoCopiadas(proprio, lado);
        EXPECT_TRUE(c.contains(QStringLiteral("SATISFEITO_MANUAL")));
        // One more than the common list: the kind's own column is added to it and does not replace
        // it.
        EXPECT_EQ(c.size(), ColunasNaoCopiadas(lado).size() + 1);
    }
}

} // namespace
