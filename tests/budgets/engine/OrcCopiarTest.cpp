// Copying a stored budget version into the budget being edited, without a window: what
// comes (lines, cost rows on request, the header) and what stays the copy's own (key,
// version, state, award, period, stamps); a missing version or a master not being edited
// changes nothing.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "budgets/engine/OrcCopiar.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace orc_copiar_teste {

// Copies one stored budget version into a newly opened budget, several times over, and compares
// the result with the stored rows. The script creates the source under last year, so its year
// differs from that of the budget being edited. The fixture opens the company, binds a budget
// object to its tables and starts a new document, which leaves the master in edit state. The test
// then runs its cases in order on that same document, checks the header after the last one, and
// ends with a copy attempted after the edit is cancelled.
const int kAnoAnt = QDate::currentDate().year() - 1;

// Budget OR/A/<last year>/3 version B: closed, awarded, dated from its version A, with
// two lines and three cost rows (one indirect).
QString empresa() {
    // Every %1 takes the year from the single arg call, in the keys as well as the dates. The
    // header has a value in each field the copy must not take over, so a field copied by mistake
    // shows up. The cost rows with REF_LINHA 1 and 2 belong to lines, and the one with -1 is the
    // indirect cost.
    return QStringLiteral(
               "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
               "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
               "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DATA_ORIGEM, MES, SEMANA, "
               "DESTINO, ENTIDADE_ID, TITULO, REFERENCIA, OPERADOR, DATA_REGISTO, ESTADO, FECHADO, DATA_FECHO, "
               "ADJUDICADO, DATA_ADJUDICADO, ADJUDICOU, SITUACAO, VALOR_TOTAL) VALUES ('OR', 'A', %1, 3, 'B', "
               "'%1-02-03', '%1-01-10', 2, 5, 0, 11, 'Moradia T3', 'R-7', 'ANA', '%1-02-03 10:00', 1, 1, "
               "'%1-02-04 10:00', 1, '%1-02-20', 'ANA', 2, 900);\n"
               "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, QTD) "
               "VALUES ('OR', 'A', %1, 3, 'B', 1, '001', 2);\n"
               "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, QTD) "
               "VALUES ('OR', 'A', %1, 3, 'B', 2, '002', 5);\n"
               "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, QTD, PRECO) "
               "VALUES ('OR', 'A', %1, 3, 'B', 1, 1, 1, 5);\n"
               "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, QTD, PRECO) "
               "VALUES ('OR', 'A', %1, 3, 'B', 2, 2, 1, 7);\n"
               "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, QTD, PRECO) "
               "VALUES ('OR', 'A', %1, 3, 'B', -1, 3, 1, 40);\n")
        .arg(kAnoAnt);
}

// The fixture owns the tables through a raw pointer and the budget through a unique_ptr. The
// budget is bound to the tables, so it has to go first.
struct OrcCopiarTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;

    void SetUp() override {
        // A fatal failure inside openCompany only leaves that function, and this macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(openCompany(empresa()));
        RegistarOrcamentos();
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, and the tables may then not exist yet.
        if (t && t->Master->isEditing()) t->Master->cancel();
        doc.reset();
        delete t;
    }
    // Counts through a second table attached to the first, with no filter set on it, so rows of
    // every line are counted and the cursor of m stays where it was.
    static int todas(MemTable* m) {
        MemTable v;
        v.attachTo(m);
        v.open();
        return v.recordCount();
    }
};

// The cases share one document, so their order matters. The two that find nothing run first, while
// the budget is still blank, and must leave it without lines or title. The two real copies follow,
// and the second must replace the lines of the first: the count stays at 2 and does not become 4.
TEST_F(OrcCopiarTest, AVersionOfLastYearComesAsThisYearsOpenBudgetWithItsLinesAndCostsOnRequest) {
    FibDataSet* m = t->Master;
    // Taken before the first copy, because these are the new budget's own values, to be found
    // unchanged at the end.
    const QVariant operador = m->value("OPERADOR");
    const int ano = m->value("ANO").toInt();
    const QVariant mes = m->value("MES"), semana = m->value("SEMANA");
    struct Caso {
        const char* caso;
        const char* versao;
        bool custos;
        TCopiaOrcamento::Resultado resultado;
        int linhas, custosLinhas, custosDoc;
        const char* titulo;
    };
    // Version B has three cost rows. Without the request none comes; with it, two go to the line
    // details and one to the indirect costs.
    const Caso casos[] = {
        {"versão que não existe", "C", true, TCopiaOrcamento::Resultado::NaoExiste, 0, 0, 0, ""},
        {"sem versão", "", true, TCopiaOrcamento::Resultado::NaoExiste, 0, 0, 0, ""},
        {"só as linhas", "B", false, TCopiaOrcamento::Resultado::Copiado, 2, 0, 0, "Moradia T3"},
        {"com os custos", "B", true, TCopiaOrcamento::Resultado::Copiado, 2, 2, 1, "Moradia T3"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // The key in braces is type, series, number, year and version, and the year is the
        // source's, not the one of the budget being edited.
        const TCopiaOrcamento r = CopiarOrcamento(
            *dm, *doc, *t, {QStringLiteral("OR"), QStringLiteral("A"), 3, kAnoAnt, QLatin1String(c.versao)},
            c.custos);
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
        EXPECT_EQ(todas(t->MemLinhas), c.linhas);
        EXPECT_EQ(todas(t->MemCustosLinhas), c.custosLinhas);
        EXPECT_EQ(todas(t->MemCustosDoc), c.custosDoc);
        EXPECT_EQ(m->value("TITULO").toString(), QLatin1String(c.titulo));
    }
    EXPECT_EQ(m->value("REFERENCIA").toString(), QStringLiteral("R-7"));
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 11);
    // The copy's own: key, version, state, award, follow-up, period and stamps.
    EXPECT_EQ(m->value("ANO").toInt(), ano);
    // The source is number 3, version B, so 1 and A can only be the new document's own.
    EXPECT_EQ(m->value("NUMERO").toInt(), 1);
    EXPECT_EQ(m->value("VERSAO").toString(), QStringLiteral("A"));
    // The source has a value in all five of these, so a null here means the field was left out of
    // the copy.
    for (const char* c : {"DATA_ORIGEM", "DATA_ADJUDICADO", "ADJUDICOU", "DATA_FECHO", "DATA_REGISTO"})
        EXPECT_TRUE(m->value(QLatin1String(c)).isNull()) << c;
    for (const char* c : {"ADJUDICADO", "FECHADO"}) EXPECT_FALSE(m->value(QLatin1String(c)).toBool()) << c;
    // The source is stored with state 1; the test requires only that this value did not come over.
    EXPECT_NE(m->value("ESTADO").toInt(), 1);
    EXPECT_EQ(m->value("SITUACAO").toInt(), 0);
    // The stored total is 900, and it must not arrive with the header.
    EXPECT_EQ(m->value("VALOR_TOTAL").toDouble(), 0);
    EXPECT_EQ(m->value("OPERADOR"), operador);
    EXPECT_EQ(m->value("MES"), mes);
    EXPECT_EQ(m->value("SEMANA"), semana);

    // A master not being edited takes nothing.
    m->cancel();
    // Version B does exist, so the result shows that a master outside edit state is answered in
    // the same way as a missing version.
    const TCopiaOrcamento r = CopiarOrcamento(
        *dm, *doc, *t, {QStringLiteral("OR"), QStringLiteral("A"), 3, kAnoAnt, QStringLiteral("B")}, true);
    EXPECT_EQ(r.resultado, TCopiaOrcamento::Resultado::NaoExiste);
}

} // namespace orc_copiar_teste
