// Measurement reports applied to their budget's control and taken back: the closing save
// applies a report against what is left now (reports prepared while another was open
// included), to the cent; a second application, a void report, a version not awarded
// and a delta below what was measured are refused or harmless; reports come back last
// first; a failure midway leaves nothing; the control can be rebuilt from the reports.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/MedicoesMovs.h"
#include "budgets/engine/OrcKind.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/ReabrirDocs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>
#include <thread>

using namespace kv;
using namespace kv::db;

namespace {

// Client 11, works 7; report type AM (client measurement, posted into works); budget OR/A/2026/1 version A,
// awarded: line 1 of 100 units, 2,500.00, line 2 of 10 units, 100.00, line 3 of 5 units, 100.00; budget
// OR/A/2026/2 version A, awarded: line 1 of 7 units, 100.00; budget OR/A/2026/3 version A, closed but not
// awarded.
QString empresaComControlo() {
    QString s = QStringLiteral(
        "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPOVALOR, DOC_LANCA_OBRAS) "
        "VALUES ('AM', 'Auto de medição', 8, 0, 7, 1);\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
        "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola');\n");
    const auto orc = [&](int numero, int adjudicado) {
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, "
                 "ESTADO, ADJUDICADO) VALUES ('OR', 'A', 2026, %1, 'A', '2026-03-02', 0, 11, 1, %2);\n")
                 .arg(numero)
                 .arg(adjudicado);
    };
    const auto linha = [&](int numero, int l, double qtd, double total) {
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, "
                 "CODIGO, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE) VALUES ('OR', 'A', 2026, %1, 'A', %2, "
                 "'00%2', 'L%2', %3, %4, %5, %5);\n")
                 .arg(numero)
                 .arg(l)
                 .arg(qtd)
                 .arg(total / qtd)
                 .arg(total);
    };
    orc(1, 1);
    linha(1, 1, 100, 2500);
    linha(1, 2, 10, 100);
    linha(1, 3, 5, 100);
    orc(2, 1);
    linha(2, 1, 7, 100);
    orc(3, 0);
    linha(3, 1, 10, 100);
    // Budget 4, awarded: chapter 001 over a composite line (4 units, 400.00; its components
    // are cost rows) and a plain line (10 units, 100.00); both the chapter and the composite
    // line are marked as heading others, as the budget editor and its import mark them.
    orc(4, 1);
    s += QStringLiteral(
        "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, DESCRICAO, "
        "QTD_TOTAL, TOTAL, TOTAL_BASE, TEM_LINHAS, PARENT_LINHA) VALUES ('OR', 'A', 2026, 4, 'A', 1, '001', "
        "'Estrutura', 0, 0, 0, 1, -1);\n"
        "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, CODIGO, "
        "DESCRICAO, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, TEM_LINHAS, PARENT_LINHA) VALUES ('OR', 'A', 2026, 4, "
        "'A', 2, '001.01', 'PAREDE', 'Parede composta', 4, 100, 400, 400, 1, 1);\n"
        "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, CODIGO, "
        "DESCRICAO, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, TEM_LINHAS, PARENT_LINHA) VALUES ('OR', 'A', 2026, 4, "
        "'A', 3, '001.02', 'PINTURA', 'Pintura', 10, 10, 100, 100, 0, 1);\n"
        "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA, CODIGO, "
        "DESCRICAO, QTD, TOTAL, TEM_LINHAS, INDEXAR_QTD) VALUES ('OR', 'A', 2026, 4, 'A', 2, 1, 'TIJOLO', "
        "'Tijolo', 10, 60, 0, 1);\n");
    // Budget 5, awarded: a line of 300 units, 3,000.00; budget 6, awarded: 12.5 units, 125.00.
    orc(5, 1);
    linha(5, 1, 300, 3000);
    orc(6, 1);
    linha(6, 1, 12.5, 125);
    s += QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPOVALOR, DECIMAIS_QTD) "
                        "VALUES ('AM0', 'Auto de medição em unidades', 8, 0, 7, 0);\n");
    // The award's control rows: everything pending.
    for (int n : {1, 2, 4, 5, 6})
        s += QStringLiteral("EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR 'OR', 'A', 2026, %1, 'A';\n").arg(n);
    return s;
}

struct MedicoesMovsTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TAutosMedicao> doc;
    // The reports' type: AM, or AM0 without quantity decimals.
    QString tipo = QStringLiteral("AM");

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(empresaComControlo()));
        dm->SetUserName(QStringLiteral("ana"));
        RegistarOrcamentos();
        RegistarMedicoes();
        t = MakeDocTables(*dm, tdMedicoes, teCliente);
        t->Open();
        doc = std::make_unique<TAutosMedicao>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("AM"));
        doc->SetSerie(QStringLiteral("A"));
    }
    void TearDown() override {
        doc.reset();
        delete t;
    }
    FibDataSet* m() { return t->Master; }
    MemTable* l() { return t->MemLinhas; }

    // A report of budget `orc` measuring `qtd` units of its line `linha`, saved open (as
    // the editor makes it: the budget's lines with what is left now); its number.
    int criar(int orc, int linha, double qtd) {
        doc->FilterDocMaster();
        EXPECT_TRUE(doc->NovoDocumento(true));
        m()->setValue(QStringLiteral("DATA"), QDate(2026, 4, 1));
        m()->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        m()->setValue(QStringLiteral("REF_ORC_TIPO_DOC"), QStringLiteral("OR"));
        m()->setValue(QStringLiteral("REF_ORC_SERIE"), QStringLiteral("A"));
        m()->setValue(QStringLiteral("REF_ORC_ANO"), 2026);
        m()->setValue(QStringLiteral("REF_ORC_NUMERO"), orc);
        m()->setValue(QStringLiteral("REF_ORC_VERSAO"), QStringLiteral("A"));
        l()->emptyTable();
        doc->LoadLinhasFrom(tdOrcamentos, orc, 2026, QStringLiteral("OR"), QStringLiteral("A"),
                            QStringLiteral("A"), false);
        doc->CalcularDocLinhas(true);
        EXPECT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), linha));
        l()->edit();
        l()->setValue("Medicao_Qtd", qtd);
        doc->Medir(TMedicaoCampo::Qtd);
        l()->post();
        EXPECT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
        return m()->value(QStringLiteral("NUMERO")).toInt();
    }
    void abrir(int numero) {
        m()->cancel();
        m()->close();
        m()->setParam(QStringLiteral("TIPO_DOC"), tipo);
        m()->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        m()->setParam(QStringLiteral("NUMERO"), numero);
        m()->setParam(QStringLiteral("ANO"), 2026);
        m()->open();
        doc->LoadLinhas();
    }
    // The editor's closing save of a stored report.
    bool fechar(int numero) {
        abrir(numero);
        m()->edit();
        return doc->SaveDocumento(true, true, true, true);
    }
    bool movs(int numero, int delta) {
        TMedicoesMovs mv(db());
        return mv.Processar(numero, 2026, tipo, QStringLiteral("A"), delta);
    }
    QString scalar(const QString& sql, const QVariantMap& p = {}) {
        return kvtest::rows(db(), sql, p).value(0);
    }
    // Pending quantity / value / percentage of a budget line, to 2 decimals.
    QString pendente(int orc, int linha) {
        return scalar(
            QStringLiteral("SELECT CAST(QTD_PENDENTE AS NUMERIC(9,2)) || ' / ' || CAST(VALOR_PENDENTE AS "
                           "NUMERIC(9,2)) || ' / ' || CAST(PER_PENDENTE AS NUMERIC(9,2)) FROM "
                           "ORCAMENTOS_CONTROLO WHERE NUMERO = :O AND LINHA = :L"),
            {{QStringLiteral("O"), orc}, {QStringLiteral("L"), linha}});
    }
    // A report's stored balances before and after on the line measuring `linha`.
    QString saldos(int numero, int linha) {
        return scalar(
            QStringLiteral("SELECT CAST(SALDO_ANT_QTD AS NUMERIC(9,2)) || ' / ' || CAST(SALDO_ANT_VALOR AS "
                           "NUMERIC(9,2)) || ' / ' || CAST(SALDO_ANT_PERCENT AS NUMERIC(9,2)) || ' -> ' || "
                           "CAST(SALDO_DEP_QTD AS NUMERIC(9,2)) || ' / ' || CAST(SALDO_DEP_VALOR AS "
                           "NUMERIC(9,2)) || ' / ' || CAST(SALDO_DEP_PERCENT AS NUMERIC(9,2)) FROM "
                           "MEDICOES_LINHAS WHERE TIPO_DOC = :T AND NUMERO = :N AND REF_ORC_LINHA = :L"),
            {{QStringLiteral("N"), numero}, {QStringLiteral("L"), linha}, {QStringLiteral("T"), tipo}});
    }
    QString estado(int numero) {
        return scalar(
            QStringLiteral(
                "SELECT ESTADO || '|' || ORC_OK FROM MEDICOES WHERE TIPO_DOC = :T AND NUMERO = :N"),
            {{QStringLiteral("N"), numero}, {QStringLiteral("T"), tipo}});
    }
    QString controlo(int orc) {
        return kvtest::rows(
                   db(),
                   QStringLiteral("SELECT LINHA || ':' || QTD_TOTAL || ':' || VALOR_TOTAL || ':' || "
                                  "CAST(QTD_SATISFEITA AS NUMERIC(9,2)) || ':' || CAST(VALOR_SATISFEITO AS "
                                  "NUMERIC(9,2)) || ':' || CAST(PER_SATISFEITA AS NUMERIC(9,2)) || ':' || "
                                  "CAST(QTD_PENDENTE AS NUMERIC(9,2)) || ':' || CAST(VALOR_PENDENTE AS "
                                  "NUMERIC(9,2)) || ':' || CAST(PER_PENDENTE AS NUMERIC(9,2)) FROM "
                                  "ORCAMENTOS_CONTROLO WHERE NUMERO = :O ORDER BY LINHA"),
                   {{QStringLiteral("O"), orc}})
            .join(QLatin1Char(';'));
    }
};

// 100 units, 2,500.00: report 1 measures 30 and is applied; reports 2 (50) and 3 (10) are
// made while 2 is open, both from 70 left.
TEST_F(MedicoesMovsTest, OExemploDosTresAutos) {
    const int r1 = criar(1, 1, 30);
    ASSERT_TRUE(fechar(r1)) << shown();
    EXPECT_EQ(pendente(1, 1), "70.00 / 1750.00 / 70.00");
    const int r2 = criar(1, 1, 50);
    const int r3 = criar(1, 1, 10);
    EXPECT_EQ(saldos(r3, 1), "70.00 / 1750.00 / 70.00 -> 60.00 / 1500.00 / 60.00") << "as loaded";
    ASSERT_TRUE(fechar(r2)) << shown();
    EXPECT_EQ(pendente(1, 1), "20.00 / 500.00 / 20.00");
    ASSERT_TRUE(fechar(r3)) << shown();
    EXPECT_EQ(pendente(1, 1), "10.00 / 250.00 / 10.00");
    EXPECT_EQ(saldos(r3, 1), "20.00 / 500.00 / 20.00 -> 10.00 / 250.00 / 10.00")
        << "refreshed on application";
    // Taken back last first: 2 stays while 3 stands on it.
    EXPECT_FALSE(movs(r2, -1));
    EXPECT_EQ(estado(r2), "1|1");
    EXPECT_TRUE(movs(r3, -1));
    EXPECT_EQ(pendente(1, 1), "20.00 / 500.00 / 20.00");
    EXPECT_EQ(estado(r3), "1|0");
    EXPECT_TRUE(movs(r3, 1));
    EXPECT_EQ(pendente(1, 1), "10.00 / 250.00 / 10.00");
    // A report measuring 30 of the 10 left: its closing is refused and taken back whole.
    const int r4 = criar(1, 1, 30);
    texts.clear();
    EXPECT_FALSE(fechar(r4));
    EXPECT_EQ(texts.filter(TMedicoesMovs::MensagemRecusa()).size(), 1) << shown();
    EXPECT_EQ(estado(r4), "0|0") << "still open, nothing of its closing stored";
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM MEDICOES WHERE DATA_FECHO IS NOT NULL AND NUMERO = :N"),
               {{QStringLiteral("N"), r4}}),
        "0");
    EXPECT_EQ(pendente(1, 1), "10.00 / 250.00 / 10.00");
}

// A line of 7 units, 100.00, one unit per report; reports 3 and 5 made while the one
// before was open. Each report measures 14.29 except the last, which takes the 14.26 left.
TEST_F(MedicoesMovsTest, SeteAutosDeUmaUnidade) {
    std::vector<int> r(8, 0);
    // What is left after report k: 7 - k units, 100.00 - 14.29 k, the same percentage.
    const auto depois = [](int k) {
        const QString v = QString::number(k < 7 ? 100 - 14.29 * k : 0.0, 'f', 2);
        return QStringLiteral("%1.00 / %2 / %2").arg(7 - k).arg(v);
    };
    const auto fecharK = [&](int k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(fechar(r[k])) << shown();
        EXPECT_EQ(pendente(2, 1), depois(k));
    };
    r[1] = criar(2, 1, 1);
    ASSERT_NO_FATAL_FAILURE(fecharK(1));
    r[2] = criar(2, 1, 1);
    r[3] = criar(2, 1, 1);
    ASSERT_NO_FATAL_FAILURE(fecharK(2));
    ASSERT_NO_FATAL_FAILURE(fecharK(3));
    EXPECT_EQ(saldos(r[3], 1), "5.00 / 71.42 / 71.42 -> 4.00 / 57.13 / 57.13");
    r[4] = criar(2, 1, 1);
    r[5] = criar(2, 1, 1);
    ASSERT_NO_FATAL_FAILURE(fecharK(4));
    ASSERT_NO_FATAL_FAILURE(fecharK(5));
    r[6] = criar(2, 1, 1);
    ASSERT_NO_FATAL_FAILURE(fecharK(6));
    r[7] = criar(2, 1, 1);
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT CAST(MEDICAO_VALOR AS NUMERIC(9,2)) FROM MEDICOES_LINHAS WHERE NUMERO = :N"),
                     {{QStringLiteral("N"), r[7]}}),
              "14.26");
    ASSERT_NO_FATAL_FAILURE(fecharK(7));
    EXPECT_EQ(pendente(2, 1), "0.00 / 0.00 / 0.00");
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT SITUACAO || '|' || CAST(VALOR_PENDENTE AS NUMERIC(9,2)) || '|' || "
                              "CAST(PER_SATISFEITA AS NUMERIC(9,2)) FROM ORCAMENTOS WHERE NUMERO = 2")),
        "2|0.00|100.00");
    const QString fim = controlo(2);
    const QString saldo7 = saldos(r[7], 1);
    EXPECT_EQ(saldo7, "1.00 / 14.26 / 14.26 -> 0.00 / 0.00 / 0.00");

    // Taken back (7, then 6) and applied again: the same figures.
    EXPECT_TRUE(movs(r[7], -1));
    EXPECT_TRUE(movs(r[6], -1));
    EXPECT_EQ(pendente(2, 1), "2.00 / 28.55 / 28.55");
    EXPECT_EQ(scalar(QStringLiteral("SELECT SITUACAO FROM ORCAMENTOS WHERE NUMERO = 2")), "1");
    EXPECT_TRUE(movs(r[6], 1));
    EXPECT_TRUE(movs(r[7], 1));
    EXPECT_EQ(controlo(2), fim);
    EXPECT_EQ(saldos(r[7], 1), saldo7);
    // The control rebuilt from nothing is the one the applications left.
    exec(QStringLiteral("DELETE FROM ORCAMENTOS_CONTROLO WHERE NUMERO = 2;\n"
                        "EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR 'OR', 'A', 2026, 2, 'A';"));
    EXPECT_EQ(controlo(2), fim);
}

TEST_F(MedicoesMovsTest, AplicarETirarSemEfeitoOuRecusado) {
    const int aplicado = criar(1, 2, 1);
    ASSERT_TRUE(fechar(aplicado)) << shown();
    const QString seq = scalar(QStringLiteral("SELECT ORC_SEQ FROM MEDICOES WHERE NUMERO = :N"),
                               {{QStringLiteral("N"), aplicado}});
    const int aberto = criar(1, 2, 1);
    const int anulado = criar(1, 2, 1);
    exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 2 WHERE NUMERO = %1;").arg(anulado));
    const int naoAdjudicado = criar(3, 1, 1);
    exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 1 WHERE NUMERO = %1;").arg(naoAdjudicado));
    // Measures 2 units less than the 1 measured so far.
    const int negativo = criar(1, 2, -2);
    exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 1 WHERE NUMERO = %1;").arg(negativo));
    const QString antes = controlo(1);
    struct Caso {
        const char* nome;
        int numero, delta;
        bool resposta;
        const char* estado;
    };
    const Caso casos[] = {
        {"aplicar de novo (2)", aplicado, 1, true, "1|1"},
        {"tirar um auto nunca aplicado (1)", aberto, -1, true, "0|0"},
        {"aplicar um auto anulado (0)", anulado, 1, false, "2|0"},
        {"aplicar a um orçamento não adjudicado (0)", naoAdjudicado, 1, false, "1|0"},
        {"medir abaixo do já medido (0)", negativo, 1, false, "1|0"},
        {"aplicar um auto aberto (0)", aberto, 1, false, "0|0"},
        {"um auto que não existe (-1)", 999, 1, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(movs(c.numero, c.delta), c.resposta);
        EXPECT_EQ(estado(c.numero), c.estado);
        EXPECT_EQ(controlo(1), antes);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT ORC_SEQ FROM MEDICOES WHERE NUMERO = :N"),
                     {{QStringLiteral("N"), aplicado}}),
              seq)
        << "applied once";
}

TEST_F(MedicoesMovsTest, UmaFalhaANaoDeixaNada) {
    // Three lines measured; the control's third row refuses its update.
    const int r = criar(1, 1, 10);
    abrir(r);
    m()->edit();
    for (int linha : {2, 3}) {
        ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), linha));
        l()->edit();
        l()->setValue("Medicao_Qtd", 1.0);
        doc->Medir(TMedicaoCampo::Qtd);
        l()->post();
    }
    ASSERT_TRUE(doc->SaveDocumento(false, true, true, true)) << shown();
    exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 1 WHERE NUMERO = %1;\n").arg(r) +
         QStringLiteral(
             "SET TERM ^ ;\n"
             "CREATE TRIGGER RECUSA_CONTROLO FOR ORCAMENTOS_CONTROLO ACTIVE BEFORE UPDATE POSITION 9 AS\n"
             "BEGIN\n"
             "  IF (NEW.LINHA = 3 AND NEW.QTD_SATISFEITA > 0) THEN EXCEPTION E_SEM_ARMAZEM;\n"
             "END^\n"
             "SET TERM ; ^\n"));
    const QString antes = controlo(1);
    const QString saldoAntes = saldos(r, 1);
    TMedicoesMovs mv(db());
    EXPECT_FALSE(mv.Processar(r, 2026, QStringLiteral("AM"), QStringLiteral("A"), 1));
    ASSERT_TRUE(mv.LastError().has_value());
    EXPECT_EQ(estado(r), "1|0");
    EXPECT_EQ(controlo(1), antes);
    EXPECT_EQ(saldos(r, 1), saldoAntes);
    exec(QStringLiteral("DROP TRIGGER RECUSA_CONTROLO;"));

    // In the caller's transaction, which the caller rolls back: the control as before.
    {
        Transaction tr(db(), TransactionOptions::writing(10));
        TMedicoesMovs dele(db(), tr);
        EXPECT_TRUE(dele.Processar(r, 2026, QStringLiteral("AM"), QStringLiteral("A"), 1));
        EXPECT_TRUE(tr.isActive()) << "the caller's transaction is left as given";
        tr.rollback();
    }
    EXPECT_EQ(controlo(1), antes);
    EXPECT_EQ(estado(r), "1|0");
}

// Two users apply, at the same moment, one report each that measures 6 of a 10-unit line:
// one is applied, the other refused; what is pending never goes below 0.
TEST_F(MedicoesMovsTest, DoisAoMesmoTempo) {
    for (int ronda = 0; ronda < 10; ++ronda) {
        SCOPED_TRACE(ronda);
        const int a = criar(1, 2, 6);
        const int b = criar(1, 2, 6);
        exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 1 WHERE NUMERO IN (%1, %2);").arg(a).arg(b));
        bool ra = false, rb = false;
        {
            Database da, dbb;
            da.attach(kvtest::localParams(sys.companyFile()));
            dbb.attach(kvtest::localParams(sys.companyFile()));
            std::thread ta([&] {
                TMedicoesMovs mv(da);
                ra = mv.Processar(a, 2026, QStringLiteral("AM"), QStringLiteral("A"), 1);
            });
            std::thread tb([&] {
                TMedicoesMovs mv(dbb);
                rb = mv.Processar(b, 2026, QStringLiteral("AM"), QStringLiteral("A"), 1);
            });
            ta.join();
            tb.join();
        }
        EXPECT_NE(ra, rb);
        EXPECT_EQ(pendente(1, 2), "4.00 / 40.00 / 40.00");
        // Back to 10 for the next round.
        EXPECT_TRUE(movs(ra ? a : b, -1));
        exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 2 WHERE NUMERO IN (%1, %2);").arg(a).arg(b));
    }
}

// The works posting of a report, twice: one movement of kind 7 with the report's total and
// one detail per measured line; the reopen window on the last applied report takes it
// out of the budget and the works, on an earlier one it changes nothing.
TEST_F(MedicoesMovsTest, ObrasEReabertura) {
    const int r1 = criar(1, 2, 3);
    ASSERT_TRUE(fechar(r1)) << shown();
    const int r2 = criar(1, 1, 10);
    abrir(r2);
    m()->edit();
    m()->setValue(QStringLiteral("OBRA_ID"), 7);
    ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 3));
    l()->edit();
    l()->setValue("Medicao_Qtd", 1.0);
    doc->Medir(TMedicaoCampo::Qtd);
    l()->post();
    ASSERT_TRUE(doc->SaveDocumento(true, true, true, true)) << shown();
    for (int vez = 0; vez < 2; ++vez) ASSERT_TRUE(doc->LancarEmMovimentosDeObra()) << shown();
    EXPECT_EQ(
        kvtest::rows(
            db(), QStringLiteral("SELECT M.TIPOVALOR || '|' || CAST(M.TOTAL AS NUMERIC(9,2)) || '|' || "
                                 "(SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE D WHERE D.PARENT_ID = "
                                 "M.ID) || '|' || M.OBRA_ID FROM OBRAS_MOVIMENTOS M WHERE M.REF2TIPO = 18")),
        QStringList({"7|270.00|2|7"}));
    EXPECT_EQ(
        kvtest::rows(db(),
                     QStringLiteral("SELECT REFERENCIA || '|' || CAST(QTD AS NUMERIC(9,2)) || '|' || "
                                    "CAST(TOTAL AS NUMERIC(9,2)) || '|' || CAST(PRECO AS NUMERIC(9,2)) "
                                    "FROM OBRAS_MOVIMENTOS_DETALHE WHERE REF2TIPO = 18 ORDER BY REFERENCIA")),
        QStringList({"001|10.00|250.00|25.00", "003|1.00|20.00|20.00"}));
    const QString depois1 = controlo(1);

    // The earlier report: a later one stands on it.
    texts.clear();
    EXPECT_EQ(ReabrirAnularDocumento(*dm, {QStringLiteral("AM"), r1, 2026, QStringLiteral("A")},
                                     TAccaoReabertura::Reabrir),
              TResultadoReabertura::Recusado);
    EXPECT_EQ(texts.filter(QStringLiteral("O documento não foi Reaberto/Anulado!")).size(), 1) << shown();
    EXPECT_EQ(estado(r1), "1|1");
    EXPECT_EQ(controlo(1), depois1);

    // The last one: out of the budget and the works, open again.
    texts.clear();
    EXPECT_EQ(ReabrirAnularDocumento(*dm, {QStringLiteral("AM"), r2, 2026, QStringLiteral("A")},
                                     TAccaoReabertura::Reabrir),
              TResultadoReabertura::Feito);
    EXPECT_EQ(texts.filter(QStringLiteral("Documento Reaberto/Anulado com sucesso!")).size(), 1) << shown();
    EXPECT_EQ(estado(r2), "0|0");
    EXPECT_EQ(pendente(1, 1), "100.00 / 2500.00 / 100.00");
    EXPECT_EQ(pendente(1, 2), "7.00 / 70.00 / 70.00");
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 18")),
              QStringList({"0"}));
}

// A closed report never applied and one whose works posting was cut off are listed as
// missing postings, posted once when the company opens, and the list is then empty.
TEST_F(MedicoesMovsTest, OQueFicouPorLancarLancaSeAAbrir) {
    const QString porLancar = QStringLiteral(
        "SELECT NUMERO || ':' || LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR WHERE TIPO_DOC = 'AM' "
        "ORDER BY NUMERO, LANCAMENTO");
    const int naoAplicado = criar(1, 2, 2);
    exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 1 WHERE NUMERO = %1;").arg(naoAplicado));
    const int semObra = criar(1, 1, 5);
    abrir(semObra);
    m()->edit();
    m()->setValue(QStringLiteral("OBRA_ID"), 7);
    ASSERT_TRUE(doc->SaveDocumento(true, true, true, true)) << shown();
    EXPECT_EQ(kvtest::rows(db(), porLancar), QStringList({QStringLiteral("%1:MEDICAO").arg(naoAplicado),
                                                          QStringLiteral("%1:MED_OBRA").arg(semObra)}));
    const QVector<TLancamentoPendente> feitos = LancarDocumentosPendentes(db(), QStringLiteral("ana"));
    ASSERT_EQ(feitos.size(), 2);
    for (const TLancamentoPendente& p : feitos) EXPECT_TRUE(p.Erro.isEmpty()) << p.Erro.toStdString();
    EXPECT_EQ(kvtest::rows(db(), porLancar), QStringList());
    EXPECT_EQ(estado(naoAplicado), "1|1");
    EXPECT_EQ(pendente(1, 2), "8.00 / 80.00 / 80.00");
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 18")),
              QStringList({"1"}));
    EXPECT_TRUE(LancarDocumentosPendentes(db(), QStringLiteral("ana")).isEmpty());
}

// Two users close, at the same moment and each in an editor of their own, one report that
// measures 6 of a 10-unit line: each round one is closed and applied, the other is refused
// with the message and stays open with nothing of its closing stored; what is pending
// never goes below 0 and neither save is left waiting.
TEST_F(MedicoesMovsTest, DoisFechosAoMesmoTempo) {
    auto dm2 = std::make_unique<TMyDM>();
    ASSERT_TRUE(dm2->InitializeDataModule({}, home.path())) << shown();
    ASSERT_TRUE(dm2->InitEmpresa(kvtest::SystemFixture::companyName())) << shown();
    dm2->SetUserName(QStringLiteral("rui"));
    std::unique_ptr<TDocTables> t2(MakeDocTables(*dm2, tdMedicoes, teCliente));
    t2->Open();
    auto doc2 = std::make_unique<TAutosMedicao>(*dm2);
    doc2->Bind(*t2);
    doc2->SetTipoDoc(QStringLiteral("AM"));
    doc2->SetSerie(QStringLiteral("A"));
    const auto abrirEm = [](TDocTables& tabs, TAutosMedicao& d, int numero) {
        FibDataSet* mm = tabs.Master;
        mm->cancel();
        mm->close();
        mm->setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("AM"));
        mm->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        mm->setParam(QStringLiteral("NUMERO"), numero);
        mm->setParam(QStringLiteral("ANO"), 2026);
        mm->open();
        d.LoadLinhas();
        mm->edit();
    };
    for (int ronda = 0; ronda < 50; ++ronda) {
        SCOPED_TRACE(ronda);
        const int a = criar(1, 2, 6);
        const int b = criar(1, 2, 6);
        abrirEm(*t, *doc, a);
        abrirEm(*t2, *doc2, b);
        texts.clear();
        bool ra = false, rb = false;
        std::thread ta([&] { ra = doc->SaveDocumento(true, true, true, true); });
        std::thread tb([&] { rb = doc2->SaveDocumento(true, true, true, true); });
        ta.join();
        tb.join();
        ASSERT_NE(ra, rb) << shown();
        EXPECT_EQ(texts.filter(TMedicoesMovs::MensagemRecusa()).size(), 1) << shown();
        const int fechado = ra ? a : b, recusado = ra ? b : a;
        EXPECT_EQ(estado(fechado), "1|1");
        EXPECT_EQ(estado(recusado), "0|0");
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM MEDICOES WHERE NUMERO = :N AND DATA_FECHO IS NULL"),
                   {{QStringLiteral("N"), recusado}}),
            "1");
        EXPECT_EQ(pendente(1, 2), "4.00 / 40.00 / 40.00");
        // Back to 10 for the next round.
        t->Master->cancel();
        t2->Master->cancel();
        EXPECT_TRUE(movs(fechado, -1));
        exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 2 WHERE NUMERO IN (%1, %2);").arg(a).arg(b));
    }
    doc2.reset();
    t2.reset();
}

// A closing applies the rule the entry applies: quantity and value within what is left,
// unrounded, the percentage following them. Three reports of 2 on a line of 300 leave
// 97.99 %; a fourth of 293.99 of the 294 left rounds to 98.00 % and still closes. A line of
// 12.5 in a type without decimals takes 12, not 13, and then not 1 of the 0.5 left.
TEST_F(MedicoesMovsTest, OFechoEAEntradaTemAMesmaRegra) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(fechar(criar(5, 1, 2))) << shown();
    EXPECT_EQ(pendente(5, 1), "294.00 / 2940.00 / 97.99");
    ASSERT_TRUE(fechar(criar(5, 1, 293.99))) << shown();
    EXPECT_EQ(pendente(5, 1), "0.01 / 0.10 / -0.01");

    tipo = QStringLiteral("AM0");
    doc->SetTipoDoc(tipo);
    const int treze = criar(6, 1, 13);
    texts.clear();
    EXPECT_FALSE(fechar(treze));
    EXPECT_EQ(estado(treze), "0|0");
    EXPECT_EQ(texts.filter(QStringLiteral("Linha 001: a quantidade medida (13) é superior à quantidade por "
                                          "medir (12,5).")).size(),
              1)
        << shown();
    ASSERT_TRUE(fechar(criar(6, 1, 12))) << shown();
    EXPECT_EQ(scalar(QStringLiteral("SELECT QTD_PENDENTE FROM ORCAMENTOS_CONTROLO WHERE NUMERO = 6")), "0.5");
    const int um = criar(6, 1, 1);
    EXPECT_FALSE(fechar(um)) << "one unit of the half left";
    EXPECT_EQ(pendente(6, 1), "0.50 / 5.00 / 4.00");
}

// Why a report is not applied or taken back, told as the user reads it.
TEST_F(MedicoesMovsTest, ARecusaDizPorque) {
    const int r1 = criar(1, 1, 30);
    ASSERT_TRUE(fechar(r1)) << shown();
    const int r2 = criar(1, 1, 10);
    ASSERT_TRUE(fechar(r2)) << shown();
    const int naoAdjudicado = criar(3, 1, 1);
    exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 1 WHERE NUMERO = %1;").arg(naoAdjudicado));
    const int aberto = criar(1, 2, 1);
    const int demais = criar(1, 2, 11);
    exec(QStringLiteral("UPDATE MEDICOES SET ESTADO = 1 WHERE NUMERO = %1;").arg(demais));
    struct Caso {
        const char* nome;
        int numero, delta;
        QString motivo;
    } casos[] = {
        {"um auto que não existe", 999, 1, QStringLiteral("O auto de medição que indicou não existe!")},
        {"um auto aberto", aberto, 1, QStringLiteral("O auto de medição não está fechado.")},
        {"um orçamento não adjudicado", naoAdjudicado, 1,
         QStringLiteral("O orçamento OR A/3, versão A, não está adjudicado.")},
        {"uma linha acima do que resta", demais, 1,
         QStringLiteral("Linha 002: a quantidade medida (11) é superior à quantidade por medir (10).")},
        {"tirar o primeiro de dois", r1, -1,
         QStringLiteral("Reabra primeiro os autos posteriores deste orçamento: AM A/%1.").arg(r2)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TMedicoesMovs mv(db());
        EXPECT_FALSE(mv.Processar(c.numero, 2026, tipo, QStringLiteral("A"), c.delta));
        EXPECT_EQ(mv.Motivo(), c.motivo);
    }
    // In the caller's transaction (the reopen window's), and with the window's sentence.
    texts.clear();
    EXPECT_EQ(ReabrirAnularDocumento(*dm, {tipo, r1, 2026, QStringLiteral("A")}, TAccaoReabertura::Anular),
              TResultadoReabertura::Recusado);
    EXPECT_EQ(texts, QStringList{QStringLiteral("O documento não foi Reaberto/Anulado!\nReabra primeiro os autos "
                                                "posteriores deste orçamento: AM A/%1.")
                                     .arg(r2)});
    EXPECT_EQ(estado(r1), "1|1");
}

// A composite line is measured and counted like any other: only the chapter over it is
// left out. Measuring 2 of the composite line (4 × 100.00) and 5 of the plain one
// (10 × 10.00): the budget's totals say 500.00 / 250.00, its list too, and the works
// posting's rows add up to its header.
TEST_F(MedicoesMovsTest, UmaLinhaCompostaContaComoAsOutras) {
    const int r = criar(4, 2, 2);
    abrir(r);
    m()->edit();
    m()->setValue(QStringLiteral("OBRA_ID"), 7);
    ASSERT_TRUE(l()->locate(QStringLiteral("REF_ORC_LINHA"), 3));
    l()->edit();
    l()->setValue("Medicao_Qtd", 5.0);
    doc->Medir(TMedicaoCampo::Qtd);
    l()->post();
    ASSERT_TRUE(doc->SaveDocumento(true, true, true, true)) << shown();
    EXPECT_EQ(estado(r), "1|1");
    const QString totais = QStringLiteral(
        "SELECT CAST(VALOR_TOTAL AS NUMERIC(9,2)) || ' / ' || CAST(VALOR_SATISFEITO AS NUMERIC(9,2)) || ' / ' || "
        "CAST(QTD_TOTAL AS NUMERIC(9,2)) || ' / ' || CAST(QTD_SATISFEITA AS NUMERIC(9,2)) || ' / ' || "
        "CAST(PER_SATISFEITA AS NUMERIC(9,2)) || ' / ' || SITUACAO FROM %1 WHERE NUMERO = 4");
    EXPECT_EQ(scalar(totais.arg(QStringLiteral("ORCAMENTOS"))), "500.00 / 250.00 / 14.00 / 7.00 / 50.00 / 1");
    EXPECT_EQ(scalar(totais.arg(QStringLiteral("V_FASTLISTORCS_CLI V"))), "500.00 / 250.00 / 14.00 / 7.00 / 50.00 / 1");

    ASSERT_TRUE(doc->LancarEmMovimentosDeObra()) << shown();
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral(
                                     "SELECT CAST(M.TOTAL AS NUMERIC(9,2)) || ' = ' || (SELECT CAST(SUM(D.TOTAL) "
                                     "AS NUMERIC(9,2)) || ' em ' || COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE D "
                                     "WHERE D.PARENT_ID = M.ID) FROM OBRAS_MOVIMENTOS M WHERE M.REF2TIPO = 18")),
              QStringList{QStringLiteral("250.00 = 250.00 em 2")});
    // The budget's own works posting: its lines, the chapter aside, add up to its total.
    exec(QStringLiteral("UPDATE ORCAMENTOS SET OBRA_ID = 7, TOTAL = 500, TOTAL_BASE = 500 WHERE NUMERO = 4;\n"
                        "EXECUTE PROCEDURE SAVE_ORCAMENTO_EM_OBRA 4, 2026, 'A', 'OR', 'A';"));
    EXPECT_EQ(kvtest::rows(db(), QStringLiteral(
                                     "SELECT CAST(M.TOTAL AS NUMERIC(9,2)) || ' = ' || (SELECT CAST(SUM(D.TOTAL) "
                                     "AS NUMERIC(9,2)) || ' em ' || COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE D "
                                     "WHERE D.PARENT_ID = M.ID) FROM OBRAS_MOVIMENTOS M WHERE M.REF2TIPO = 11")),
              QStringList{QStringLiteral("500.00 = 500.00 em 2")});
}

} // namespace
