// The measurement report in the document kit: its lines copied from an awarded budget
// version with what is left of each, measured and saved with the link to the budget line,
// read back, numbered within its works and side (under a unique key, two users at once
// included), and a copy that fails midway never saved.
#include "CompanyFixture.h"
#include "LockWaits.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/OrcKind.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace kv;
using namespace kv::db;

namespace {

// Client 11, supplier 21, works 7; report types AM (client, works kind 7) and AMF
// (supplier); budget OR/OB1/2026/5 version A, awarded, of three lines numbered 10, 20, 30
// (30 under 20, with a summary), and a supplier budget ORF/A/2026/1.
QString empresaComAutos() {
    return QStringLiteral(
        // The ready set brings the suppliers' budget type ORF.
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPOVALOR, SINAL) "
        "VALUES ('AM', 'Auto de medição', 8, 0, 7, -1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPOVALOR) "
        "VALUES ('AMF', 'Auto de fornecedor', 8, 1, 6);\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
        "INSERT INTO FORNECEDORES (ID, NOME) VALUES (21, 'Betões SA');\n"
        "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola');\n"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
        "ESTADO, "
        "ADJUDICADO) VALUES ('OR', 'OB1', 2026, 5, 'A', '2026-03-02', 0, 11, 7, 1, 1);\n"
        "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, LINHA, CAPITULO, CODIGO, "
        "DESCRICAO, QTD_TOTAL, UNIDADE, PRECO, TOTAL, TOTAL_BASE) VALUES ('OR', 'OB1', 2026, 5, 'A', "
        "'2026-03-02', "
        "10, '001', 'X1', 'Escavação', 10, 'm3', 25, 250, 250);\n"
        "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, LINHA, CAPITULO, CODIGO, "
        "DESCRICAO, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, TEM_LINHAS) VALUES ('OR', 'OB1', 2026, 5, 'A', "
        "'2026-03-02', 20, '002', 'X2', 'Estrutura', 3, 333.333333, 1000, 1000, 1);\n"
        "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, LINHA, CAPITULO, CODIGO, "
        "DESCRICAO, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, PARENT_LINHA, SUMARIO) VALUES ('OR', 'OB1', 2026, "
        "5, 'A', "
        "'2026-03-02', 30, '002.01', 'X3', 'Pilares', 0, 50, 50, 50, 20, 'Inclui cofragem');\n"
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
        "ESTADO, "
        "ADJUDICADO) VALUES ('ORF', 'A', 2026, 1, 'A', '2026-03-02', 1, 21, 7, 1, 1);\n");
}

// Keeps one report document open over its tables, on the client or the supplier side. The helpers
// share the line table's cursor: `linhaOrc` and `medir` place it, and `v` reads whatever line it
// is on.
struct AutosMedicaoTest : kvtest::CompanyFixture {
    // Owned by the fixture: deleted in TearDown and whenever `abrirLado` opens another side.
    TDocTables* t = nullptr;
    std::unique_ptr<TAutosMedicao> doc;

    // The company must be open before a user is set and tables are made. The name "ana" comes back
    // as the report's operator once it is saved.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(empresaComAutos()));
        dm->SetUserName(QStringLiteral("ana"));
        RegistarOrcamentos();
        RegistarMedicoes();
        abrirLado(teCliente, QStringLiteral("AM"));
    }
    // The document is bound to the tables, so it goes before they do.
    void TearDown() override {
        doc.reset();
        delete t;
    }
    // Can be called again in the middle of a test to change sides. The old document and its tables
    // are dropped in that order, then new ones are made, opened and bound before the type and
    // series are set. Pointers taken from `m()` or `l()` earlier are no longer valid afterwards.
    void abrirLado(TTipoEntidade lado, const QString& tipo) {
        doc.reset();
        delete t;
        t = MakeDocTables(*dm, tdMedicoes, lado);
        t->Open();
        doc = std::make_unique<TAutosMedicao>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
    }

    FibDataSet* m() { return t->Master; }
    MemTable* l() { return t->MemLinhas; }

    // A new report against the budget (its lines copied and recalculated, as the editor does).
    void novoDoOrcamento(const QVariant& obra = 7, const QString& tipoOrc = QStringLiteral("OR"),
                         const QString& serieOrc = QStringLiteral("OB1"), int numeroOrc = 5) {
        // A failed ASSERT leaves only this helper, which is why the tests call it inside
        // ASSERT_NO_FATAL_FAILURE.
        doc->FilterDocMaster();
        ASSERT_TRUE(doc->NovoDocumento(true));
        m()->setValue(QStringLiteral("DATA"), QDate(2026, 4, 1));
        // The entity follows the budget's side: supplier 21 for ORF, client 11 for the others.
        m()->setValue(QStringLiteral("ENTIDADE_ID"), tipoOrc == QStringLiteral("ORF") ? 21 : 11);
        m()->setValue(QStringLiteral("OBRA_ID"), obra);
        m()->setValue(QStringLiteral("REF_ORC_TIPO_DOC"), tipoOrc);
        m()->setValue(QStringLiteral("REF_ORC_SERIE"), serieOrc);
        m()->setValue(QStringLiteral("REF_ORC_ANO"), 2026);
        m()->setValue(QStringLiteral("REF_ORC_NUMERO"), numeroOrc);
        m()->setValue(QStringLiteral("REF_ORC_VERSAO"), QStringLiteral("A"));
        m()->setValue(QStringLiteral("REF_ORC_DATA"), QDate(2026, 3, 2));
        // The header must already name the budget and the line table must be empty before the
        // copy, so that the lines found afterwards are the budget's alone.
        l()->emptyTable();
        doc->LoadLinhasFrom(tdOrcamentos, numeroOrc, 2026, tipoOrc, serieOrc, QStringLiteral("A"), false);
        doc->CalcularDocLinhas(true);
    }
    // Moves the cursor to the report line that measures this budget line. The reads after it
    // depend on that, so its result is asserted before any figure is read.
    bool linhaOrc(int refOrcLinha) { return l()->locate(QStringLiteral("REF_ORC_LINHA"), refOrcLinha); }
    // Types a measured figure on the line that measures budget line `ref`.
    void medir(int ref, TMedicaoCampo campo, double valor) {
        // The typed figure is set first, `Medir` derives the others from it while the record is
        // still being edited, and the post keeps them together. The cursor stays on the line, so
        // `v` can read the results at once.
        ASSERT_TRUE(linhaOrc(ref));
        l()->edit();
        const char* nome = campo == TMedicaoCampo::Qtd     ? "Medicao_Qtd"
                           : campo == TMedicaoCampo::Valor ? "Medicao_Valor"
                                                           : "Medicao_Percent";
        l()->setValue(QString::fromLatin1(nome), valor);
        doc->Medir(campo);
        l()->post();
    }
    // Reads the current line; a null field reads as 0, so a 0 here does not prove that something
    // was stored.
    double v(const char* campo) { return l()->value(QString::fromLatin1(campo)).toDouble(); }
    QStringList db(const QString& sql, const QVariantMap& p = {}) {
        return kvtest::rows(dm->WorkDatabase(), sql, p);
    }
};

// One kind serves both sides: it is fetched for the supplier and asked about the client as well,
// and only the access rights and the quick list depend on the side.
TEST_F(AutosMedicaoTest, AEspecieDosAutos) {
    const TDocKind* k = TDocKind::Of(tdMedicoes, teFornecedor);
    ASSERT_NE(k, nullptr);
    EXPECT_FALSE(k->TemVersao());
    EXPECT_EQ(k->Master, "MEDICOES");
    EXPECT_EQ(k->ProcLocalizar, "LOCATE_DOC_MEDICAO");
    EXPECT_EQ(k->TipoRelatorio, 16);
    EXPECT_EQ(k->ListaRapida(teCliente), "V_FASTLISTMEDS_CLI");
    EXPECT_EQ(k->AcessoEditor(tdMedicoes, teFornecedor), kAcessoMedicoesFor);
    EXPECT_EQ(k->AcessoEditor(tdMedicoes, teCliente), kAcessoMedicoesCli);
    EXPECT_EQ(doc->TblDocIvas(), nullptr);
    EXPECT_EQ(doc->TblDocCustos(), nullptr);
    // Every stored column the save writes from a memory field holds what the field can.
    for (int i = 0; i < l()->fieldCount(); ++i) {
        const Field& f = l()->field(i);
        const Field* s = t->Linhas->findField(f.name());
        // Fields that exist only in memory, and those that are not text, are passed over. For the
        // rest, a text that fits the memory field but not the column would be found only when the
        // report is saved.
        if (s && f.type() == FieldType::String && s->type() == FieldType::String) {
            EXPECT_LE(f.size(), s->size()) << f.name().toStdString();
        }
    }
}

TEST_F(AutosMedicaoTest, CarregaOOrcamentoComOQueResta) {
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    ASSERT_EQ(l()->recordCount(), 3);
    EXPECT_FALSE(doc->IsLoadIncompleto());
    struct Caso {
        int ref;
        double qtd, valor;
        const char* capitulo;
    };
    for (const Caso& c : {Caso{10, 10, 250, "001"}, Caso{20, 3, 1000, "002"}, Caso{30, 0, 50, "002.01"}}) {
        SCOPED_TRACE(c.ref);
        ASSERT_TRUE(linhaOrc(c.ref));
        EXPECT_EQ(l()->value("Capitulo").toString(), c.capitulo);
        EXPECT_DOUBLE_EQ(v("SALDO_ANT_QTD"), c.qtd);
        EXPECT_DOUBLE_EQ(v("SALDO_ANT_VALOR"), c.valor);
        EXPECT_DOUBLE_EQ(v("SALDO_ANT_PERCENT"), 100);
        EXPECT_DOUBLE_EQ(v("ACUM_ANT_QTD") + v("ACUM_ANT_VALOR") + v("ACUM_ANT_PERCENT"), 0);
        // After the complete recalculation what is left after is what was left before.
        EXPECT_DOUBLE_EQ(v("SALDO_DEP_QTD"), c.qtd);
        EXPECT_DOUBLE_EQ(v("SALDO_DEP_VALOR"), c.valor);
        EXPECT_DOUBLE_EQ(v("SALDO_DEP_PERCENT"), 100);
        EXPECT_EQ(l()->value("REF_ORC_SERIE").toString(), "OB1");
        EXPECT_EQ(l()->value("REF_ORC_TIPO_DOC").toString(), "OR");
        EXPECT_EQ(l()->value("REF_ORC_NUMERO").toInt(), 5);
        EXPECT_EQ(l()->value("REF_ORC_ANO").toInt(), 2026);
        EXPECT_EQ(l()->value("REF_ORC_DATA").toDate(), QDate(2026, 3, 2));
    }
    ASSERT_TRUE(linhaOrc(30));
    EXPECT_EQ(l()->value("Sumario").toString(), "Inclui cofragem");
    // Read before the cursor moves to the parent, whose own number it is compared with.
    const int filha = l()->value("Parent_Linha").toInt();
    ASSERT_TRUE(linhaOrc(20));
    EXPECT_EQ(filha, l()->value("Linha").toInt()) << "the child follows its parent's new number";
    EXPECT_TRUE(l()->value("Tem_Linhas").toBool());
    // The unsaved report is dropped so that the next one can start from a clean header.
    m()->cancel();

    // A control row without its percentage: 100 % and the pending figures.
    exec(QStringLiteral("INSERT INTO ORCAMENTOS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, "
                        "QTD_PENDENTE, VALOR_PENDENTE) VALUES ('OR', 'OB1', 2026, 5, 'A', 10, 4, 100);"));
    // With 4 units and 100.00 pending, the accumulated figures are what is missing from the whole
    // line: 10 - 4 = 6 units and 250 - 100 = 150.00.
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    ASSERT_TRUE(linhaOrc(10));
    EXPECT_DOUBLE_EQ(v("SALDO_ANT_QTD"), 4);
    EXPECT_DOUBLE_EQ(v("SALDO_ANT_VALOR"), 100);
    EXPECT_DOUBLE_EQ(v("SALDO_ANT_PERCENT"), 100);
    EXPECT_DOUBLE_EQ(v("ACUM_ANT_QTD"), 6);
    EXPECT_DOUBLE_EQ(v("ACUM_ANT_VALOR"), 150);
    m()->cancel();
}

TEST_F(AutosMedicaoTest, MedirEmMemoria) {
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    ASSERT_NO_FATAL_FAILURE(medir(10, TMedicaoCampo::Qtd, 5));
    EXPECT_DOUBLE_EQ(v("Medicao_Valor"), 125);
    EXPECT_DOUBLE_EQ(v("Medicao_Percent"), 50);
    EXPECT_DOUBLE_EQ(v("SALDO_DEP_VALOR"), 125);
    EXPECT_DOUBLE_EQ(v("ACUM_DEP_PERCENT"), 50);
    ASSERT_NO_FATAL_FAILURE(medir(20, TMedicaoCampo::Percent, 50));
    EXPECT_DOUBLE_EQ(v("Medicao_Qtd"), 1.5);
    EXPECT_DOUBLE_EQ(v("Medicao_Valor"), 500);
    doc->CalcularDocLinhas(false);
    EXPECT_DOUBLE_EQ(m()->value("TOTAL").toDouble(), 625);
    EXPECT_EQ(m()->value("LINHAS").toInt(), 3);
    m()->cancel();
}

// With no lines to add up, even the complete recalculation leaves the header alone. The figures
// 12.5 and 4 could not come from an empty table, so finding them again proves that they were kept.
TEST_F(AutosMedicaoTest, UmAutoVazioGuardaOTotalQueTem) {
    doc->FilterDocMaster();
    ASSERT_TRUE(doc->NovoDocumento(true));
    m()->setValue(QStringLiteral("TOTAL"), 12.5);
    m()->setValue(QStringLiteral("LINHAS"), 4);
    doc->CalcularDocLinhas(true);
    EXPECT_DOUBLE_EQ(m()->value("TOTAL").toDouble(), 12.5);
    EXPECT_EQ(m()->value("LINHAS").toInt(), 4);
    m()->cancel();
}

TEST_F(AutosMedicaoTest, TotalNaMoedaBase) {
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    // The base total is the total divided by the rate: 100 / 3, kept to six decimals as 33.333333.
    m()->setValue(QStringLiteral("CAMBIO"), 3);
    // The typed 100.004 has more decimals than the total holds, which comes out as 100.00.
    ASSERT_NO_FATAL_FAILURE(medir(10, TMedicaoCampo::Valor, 100.004));
    doc->CalcularDocLinhas(true);
    EXPECT_DOUBLE_EQ(m()->value("TOTAL").toDouble(), 100);
    EXPECT_DOUBLE_EQ(m()->value("TOTAL_BASE").toDouble(), 33.333333);
    m()->cancel();
}

// Follows one report through a save, a reading back, a save with renumbered lines and a save in
// another year. Each stage starts from what the one before stored, so their order matters.
TEST_F(AutosMedicaoTest, GravaEReleComALigacaoAoOrcamento) {
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    // 4 of 10 units is 100.00 and 1 of 3 units is 333.33, which makes the stored total 433.33.
    ASSERT_NO_FATAL_FAILURE(medir(10, TMedicaoCampo::Qtd, 4));
    ASSERT_NO_FATAL_FAILURE(medir(20, TMedicaoCampo::Qtd, 1));
    // The report's own line numbers differ from the budget's.
    ASSERT_TRUE(linhaOrc(10));
    // If the two numbers were equal, the checks below could not tell the link to the budget line
    // from the report's own line number.
    ASSERT_NE(l()->value("Linha").toInt(), 10);
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    // Read after the save, which sets the number; every query below looks the report up by it.
    const int numero = m()->value(QStringLiteral("NUMERO")).toInt();
    const QVariantMap k{{QStringLiteral("N"), numero}};
    // The columns are joined in SQL so that a row compares as one string. The 7 is the value type
    // of report type AM and "ana" the user set in SetUp.
    EXPECT_EQ(db(QStringLiteral("SELECT VALOR_DELTA || '|' || TIPOVALOR || '|' || OPERADOR || '|' || "
                                "CAST(TOTAL AS NUMERIC(9,2)) || '|' || LINHAS || '|' || ESTADO || '|' || "
                                "REF_ORC_SERIE || '|' || NUMERO_AUTO || '|' || ORC_OK "
                                "FROM MEDICOES WHERE TIPO_DOC = 'AM' AND NUMERO = :N"),
                 k),
              QStringList({"1|7|ana|433.33|3|0|OB1|1|0"}));
    EXPECT_EQ(db(QStringLiteral(
                     "SELECT REF_ORC_LINHA || '|' || REF_ORC_SERIE || '|' || REF_ORC_VERSAO || '|' || "
                     "CAST(MEDICAO_VALOR AS NUMERIC(9,2)) || '|' || CAST(SALDO_DEP_VALOR AS NUMERIC(9,2)) "
                     "|| '|' || COALESCE(SUMARIO, '') || '|' || ANO FROM MEDICOES_LINHAS WHERE "
                     "TIPO_DOC = 'AM' AND NUMERO = :N ORDER BY CAPITULO"),
                 k),
              QStringList({"10|OB1|A|100.00|150.00||2026", "20|OB1|A|333.33|666.67||2026",
                           "30|OB1|A|0.00|50.00|Inclui cofragem|2026"}));

    // Read back: each line measures its budget line, the accumulated figures derived.
    doc->LoadLinhas();
    ASSERT_FALSE(doc->IsLoadIncompleto());
    ASSERT_EQ(l()->recordCount(), 3);
    ASSERT_TRUE(linhaOrc(20));
    EXPECT_DOUBLE_EQ(v("Medicao_Qtd"), 1);
    // Nothing was measured before this report, so the accumulated value after it is its own
    // 333.33.
    EXPECT_DOUBLE_EQ(v("ACUM_DEP_VALOR"), 333.33);
    EXPECT_DOUBLE_EQ(v("ACUM_ANT_VALOR"), 0);
    ASSERT_TRUE(linhaOrc(30));
    EXPECT_EQ(l()->value("Sumario").toString(), "Inclui cofragem");
    EXPECT_EQ(l()->value("REF_ORC_SERIE").toString(), "OB1");

    // Saved again after its lines were renumbered: each keeps the budget line it measures.
    m()->edit();
    // Each pass searches from the first record for a line not yet above 100 and moves it there.
    // Starting over each time makes the loop independent of where a post leaves the cursor, and no
    // line is moved twice.
    for (int i = 0; i < 3; ++i) {
        l()->first();
        while (l()->value("Linha").toInt() > 100) l()->next();
        l()->edit();
        l()->setValue("Linha", l()->value("Linha").toInt() + 100);
        l()->post();
    }
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    // The condition on LINHA counts only rows stored under the new numbers, and the inner ORDER BY
    // fixes the order of the list.
    EXPECT_EQ(
        db(QStringLiteral("SELECT LIST(REF_ORC_LINHA, ',') FROM (SELECT REF_ORC_LINHA FROM MEDICOES_LINHAS "
                          "WHERE TIPO_DOC = 'AM' AND NUMERO = :N AND LINHA > 100 ORDER BY CAPITULO)"),
           k),
        QStringList({"10,20,30"}));
    EXPECT_EQ(db(QStringLiteral("SELECT NUMERO_AUTO FROM MEDICOES WHERE TIPO_DOC = 'AM' AND NUMERO = :N"), k),
              QStringList({"1"}))
        << "a report saved again keeps its internal number";

    // Its date moved to the next year: saved under that year, nothing left under the old one.
    m()->edit();
    // Only the date is changed; the year in the key has to follow it. Grouping by year gives a
    // second row if a line stays behind in 2026, and the numbering row must move as well, still
    // with number 1.
    m()->setValue(QStringLiteral("DATA"), QDate(2027, 1, 5));
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    EXPECT_EQ(
        db(QStringLiteral("SELECT ANO || ':' || COUNT(*) FROM MEDICOES_LINHAS WHERE TIPO_DOC = 'AM' AND "
                          "NUMERO = :N GROUP BY ANO"),
           k),
        QStringList({"2027:3"}));
    EXPECT_EQ(db(QStringLiteral(
                  "SELECT ANO || ':' || NUMERO_AUTO FROM MEDICOES_NUMERADORES WHERE TIPO_DOC = 'AM'")),
              QStringList({"2027:1"}));
}

// The cases share one database and each is saved, so their order matters: the second expects 2
// because the first took 1. The supplier side starts again at 1 for the same works, and reports
// without works form a series of their own.
TEST_F(AutosMedicaoTest, NumeroInternoPorObraELado) {
    struct Caso {
        const char* nome;
        TTipoEntidade lado;
        QVariant obra;
        int esperado;
    };
    const Caso casos[] = {
        {"cliente, obra 7", teCliente, 7, 1},
        {"cliente, obra 7, outro", teCliente, 7, 2},
        {"fornecedor, obra 7", teFornecedor, 7, 1},
        {"cliente sem obra", teCliente, QVariant(), 1},
        {"cliente sem obra, outro", teCliente, QVariant(), 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The side decides the report type and the budget to copy: AMF with ORF/A/1, or AM with
        // OR/OB1/5.
        const bool fornecedor = c.lado == teFornecedor;
        abrirLado(c.lado, fornecedor ? QStringLiteral("AMF") : QStringLiteral("AM"));
        ASSERT_NO_FATAL_FAILURE(
            novoDoOrcamento(c.obra, fornecedor ? QStringLiteral("ORF") : QStringLiteral("OR"),
                            fornecedor ? QStringLiteral("A") : QStringLiteral("OB1"), fornecedor ? 1 : 5));
        // Asked before the save, then compared with the number the save stores: with nobody else
        // saving, the two must agree.
        EXPECT_EQ(doc->ProporNumeroAuto(), c.esperado) << "the proposal";
        ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
        EXPECT_EQ(m()->value(QStringLiteral("NUMERO_AUTO")).toInt(), c.esperado);
    }
}

// A report moved to another works (or to none) is numbered again among that works' reports;
// its old number is free for the next report of the works it left.
TEST_F(AutosMedicaoTest, MudarDeObraNumeraDeNovo) {
    // Three reports are saved first: one of works 7 with number 1, one without works with number
    // 1, and another of works 7 with number 2.
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    // Kept now, because the two new reports that follow replace the header's current record.
    const int numero = m()->value(QStringLiteral("NUMERO")).toInt();
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento(QVariant()));
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    // Goes back to the first report by its full key. Its lines are loaded as well before it is
    // edited and saved again.
    m()->close();
    m()->setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("AM"));
    m()->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
    m()->setParam(QStringLiteral("NUMERO"), numero);
    m()->setParam(QStringLiteral("ANO"), 2026);
    m()->open();
    doc->LoadLinhas();
    m()->edit();
    m()->setValue(QStringLiteral("OBRA_ID"), QVariant());
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    EXPECT_EQ(m()->value(QStringLiteral("NUMERO_AUTO")).toInt(), 2) << "the second report without works";
    // 0:1 is the report saved without works, 0:2 the one moved there, and 7:2 the third report,
    // which keeps its number although 7:1 is now free.
    EXPECT_EQ(
        db(QStringLiteral("SELECT LIST(OBRA_ID || ':' || NUMERO_AUTO, ' ') FROM (SELECT OBRA_ID, NUMERO_AUTO "
                          "FROM MEDICOES_NUMERADORES ORDER BY OBRA_ID, NUMERO_AUTO)")),
        QStringList({"0:1 0:2 7:2"}));
}

// Another user saves a report of works 7 while this one is being saved: both numbers are
// taken from the highest stored, the other user's insert holds the number first, and this
// save waits for it, then takes the next one.
TEST_F(AutosMedicaoTest, DoisUtilizadoresNaMesmaObra) {
    // Takes numbers 1 and 2 of works 7, so that the other user's 3 is the next one this save would
    // choose.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
        ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    }
    // A second connection to the same company file, with a transaction of its own, plays the other
    // user.
    Database other;
    other.attach(kvtest::localParams(sys.companyFile()));
    Transaction outro(other, TransactionOptions::writing(10));
    {
        // The other report is in series B, so its document key does not clash with series A; only
        // the internal number within the works and side does.
        Query q(outro, QStringLiteral(
                           "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DESTINO, OBRA_ID, ESTADO, "
                           "REF_ORC_SERIE) VALUES ('AM', 'B', 2026, 1, 0, 7, 0, 'OB1')"));
        q.execute();
        // Left uncommitted: the number is held under the unique key while this connection cannot
        // yet see it.
        Query n(outro,
                QStringLiteral("INSERT INTO MEDICOES_NUMERADORES (TIPO_DOC, SERIE, ANO, NUMERO, OBRA_ID, "
                               "DESTINO, NUMERO_AUTO) VALUES ('AM', 'B', 2026, 1, 7, 0, 3)"));
        n.execute();
    }
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    bool gravado = false;
    // The save blocks until the other transaction ends, so it runs in its own thread and leaves
    // this one free to commit.
    std::thread gravar([&] { gravado = doc->SaveDocumento(false, true, true, true); });
    // Commits only once the save is seen at its insert into the numbering table; earlier, it could
    // read the committed 3 and never meet the conflict. This is an EXPECT because a return here
    // would destroy a thread that is still joinable, which ends the program.
    EXPECT_TRUE(kvtest::waitForStatementElsewhere(other, QStringLiteral("INSERT INTO MEDICOES_NUMERADORES")));
    outro.commit();
    // `gravado` and the document belong to the other thread until this join, so neither is read
    // before it.
    gravar.join();
    ASSERT_TRUE(gravado) << shown();
    EXPECT_EQ(m()->value(QStringLiteral("NUMERO_AUTO")).toInt(), 4);
    EXPECT_EQ(
        db(QStringLiteral("SELECT LIST(NUMERO_AUTO, ',') FROM (SELECT NUMERO_AUTO FROM MEDICOES_NUMERADORES "
                          "WHERE OBRA_ID = 7 AND DESTINO = 0 ORDER BY NUMERO_AUTO)")),
        QStringList({"1,2,3,4"}));
}

TEST_F(AutosMedicaoTest, UmaLinhaQueNaoSeCopiaImpedeAGravacao) {
    // The copy of budget line 20 fails halfway (the load's own events are off).
    l()->onFieldChange.add([](Field& f) {
        if (f.name().compare(QStringLiteral("Codigo"), Qt::CaseInsensitive) == 0 &&
            f.value().toString() == QStringLiteral("X2"))
            throw std::runtime_error("X2");
    });
    // Messages from the opening are dropped, so that the one about the failed line can be counted.
    texts.clear();
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    // The line that failed halfway is not kept, and the load goes on to the lines after it.
    EXPECT_EQ(l()->recordCount(), 2);
    EXPECT_TRUE(doc->IsLoadIncompleto());
    EXPECT_EQ(
        texts.filter(QStringLiteral("Não foi possível copiar 1 linha(s) do documento de origem.")).size(), 1)
        << shown();
    // Counted before the attempt, to show that the refused save leaves no header behind.
    const int antes = db(QStringLiteral("SELECT COUNT(*) FROM MEDICOES")).value(0).toInt();
    EXPECT_FALSE(doc->SaveDocumento(false, true, true, true));
    EXPECT_EQ(texts.filter(QStringLiteral("não pode ser gravado")).size(), 1) << shown();
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM MEDICOES")).value(0).toInt(), antes);
    m()->cancel();
}

TEST_F(AutosMedicaoTest, SincronizarTocaOAutoEOSeuNumerador) {
    ASSERT_NO_FATAL_FAILURE(novoDoOrcamento());
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    // Joins the change stamps of the header, the lines and the numbering into one string, in that
    // order. RDB$DATABASE has a single row, so the query gives exactly one result.
    const auto carimbos = [&] {
        return db(QStringLiteral(
                      "SELECT (SELECT LIST(LASTCHANGE) FROM MEDICOES) || '|' || (SELECT LIST(LASTCHANGE) "
                      "FROM "
                      "MEDICOES_LINHAS) || '|' || (SELECT LIST(LASTCHANGE) FROM MEDICOES_NUMERADORES) FROM "
                      "RDB$DATABASE"))
            .join(QString());
    };
    const QString antes = carimbos();
    // Lets the clock move on, so that a new stamp cannot equal the old one.
    QThread::msleep(5);
    EXPECT_TRUE(doc->UpdateToSync());
    const QStringList a = antes.split('|'), d = carimbos().split('|');
    ASSERT_EQ(d.size(), 3);
    // All three tables must be touched: a stamp left unchanged fails here with its position, 0 for
    // the header, 1 for the lines and 2 for the numbering.
    for (int i = 0; i < 3; ++i) EXPECT_NE(a[i], d[i]) << i;
}

} // namespace
