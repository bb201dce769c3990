// The works movements batch entry without its window: memory movements split by the
// works of their lines, written once in one unit of work with their lines, attachment
// copies and supplier entries; a failure leaves nothing written and the memory as
// typed; works typed at entry; the questions.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "core/common/engine/Anexos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/engine/RegistoMovimentosObras.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Works 7 and 9 open, 8 concluded; supplier 7 and customer 11.
const char* const kLote =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Ferragens Lda');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Dono da Obra');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME, CONCLUIDA) VALUES (8, 'Escola', 1);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (9, 'Moradia');\n";

// Prepares a company for batch entry and offers helpers that type movements, lines and attachments
// into the memory tables. Lines and attachments join the movement typed last, so the order of the
// helper calls decides what belongs together. Nothing reaches the database until GuardarLinhas().
struct RegistoMovimentosObrasTest : kvtest::CompanyFixture {
    static constexpr int kUser = 50;
    // Holds the files to attach and is removed with them when the fixture goes.
    QTemporaryDir pasta;
    // The path the replaced file chooser hands out; set it before the choose action runs.
    QString escolhido;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kLote)));
        logIn(kUser, QStringLiteral("RUI"), false);
        answer = kv::AnswerYes;
        for (int menu : {20030, 20040, 20031, 20041})
            grant(kUser, menu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // Stands in for the file dialog. It reads escolhido at the time of the call, so one
        // chooser serves several files.
        dm->Anexos().setFileChooser([this](const QString&, const QString&) { return escolhido; });
        texts.clear();
    }
    void TearDown() override {
        // The chooser holds a pointer to this fixture, so it is removed while both the fixture and
        // the company still exist.
        dm->Anexos().setFileChooser({});
        kvtest::CompanyFixture::TearDown();
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql, {}); }
    // The file is closed as the function returns, so its content is complete when the caller uses
    // the path.
    QString ficheiro(const QString& nome, const QByteArray& conteudo) {
        const QString f = pasta.filePath(nome);
        QFile out(f);
        out.open(QIODevice::WriteOnly);
        out.write(conteudo);
        return f;
    }
    void movimento(TRegistoMovimentosObras& r, const QString& doc, int obra, double v, double taxa, int tipoValor = 0) {
        MemTable& m = r.Movimentos();
        m.append();
        m.setValue(QStringLiteral("OBRA_ID"), obra);
        m.setValue(QStringLiteral("DATA"), QDate(2024, 5, 2));
        m.setValue(QStringLiteral("DOCUMENTO"), doc);
        m.setValue(QStringLiteral("ENTIDADE_ID"), 7);
        m.setValue(QStringLiteral("TIPOVALOR"), tipoValor);
        m.setValue(QStringLiteral("VALOR"), v);
        // Works on the value just set, so it comes after VALOR and before the post: 23 % on 100
        // gives M1 a tax of 23. With a rate of 0 no tax is calculated.
        if (taxa) r.Regras().RecalcMovimento(m, TBotaoValor::ImpostoSobreBase, taxa);
        m.post();
    }
    void linha(TRegistoMovimentosObras& r, int obra, double qtd, double preco, double desconto, double taxa) {
        MemTable& l = r.Detalhes();
        l.append();
        l.setValue(QStringLiteral("OBRA_ID"), obra);
        l.setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Linha"));
        l.setValue(QStringLiteral("QTD"), qtd);
        l.setValue(QStringLiteral("PRECO"), preco);
        l.setValue(QStringLiteral("DESCONTO"), desconto);
        // Called with Nenhum as well, since the line's amounts still have to be worked out from
        // quantity and price. The discount is an amount, not a percentage: 4 x 2.5 - 1 = 9, taxed
        // at 23 % = 2.07.
        r.Regras().RecalcDetalhe(l, taxa ? TBotaoValor::ImpostoSobreBase : TBotaoValor::Nenhum, taxa);
        l.post();
    }
    void anexo(TRegistoMovimentosObras& r, const QString& nome, const QByteArray& conteudo) {
        escolhido = ficheiro(nome, conteudo);
        r.Anexos().append();
        // A failed ASSERT leaves just this helper; tests therefore call tresMovimentos() inside
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(r.AnexosFicheiros().ExecuteAnexosTableAction(AnexosService::ChooseFile));
        r.Anexos().post();
    }
    // M1 without lines; M2 with two attachments and lines on works 7, 7 and 9; M3 a
    // cost credit with one line. Typed amounts on M2 that its lines override.
    void tresMovimentos(TRegistoMovimentosObras& r) {
        movimento(r, QStringLiteral("M1"), 7, 100, 23);
        // 999 must not reach the database: the lines below replace it with 30 on works 7 and 100
        // on works 9.
        movimento(r, QStringLiteral("M2"), 7, 999, 0);
        anexo(r, QStringLiteral("a.pdf"), "conteudo A");
        anexo(r, QStringLiteral("b.pdf"), "conteudo B");
        // The line of the other works is typed first, yet the part for works 7 is expected first
        // in the written order.
        linha(r, 9, 1, 100, 0, 0);
        linha(r, 7, 2, 10, 0, 23);
        linha(r, 7, 4, 2.5, 1, 23);
        // Value type 1 is a credit, so its line of 2 x 5 plus 2.30 of tax is written as -10, -2.30
        // and -12.30.
        movimento(r, QStringLiteral("M3"), 7, 0, 0, 1);
        linha(r, 7, 2, 5, 0, 23);
    }
    // Sums up each stored movement as document:works:value/discount/tax/total:lines:attachments,
    // in ID order, so one comparison covers split, amounts and children. Attachments count when
    // their data was stored too.
    QString escritos() {
        return valor(QStringLiteral(
                         "SELECT LIST(DOCUMENTO || ':' || OBRA_ID || ':' || CAST(VALOR AS NUMERIC(18,2)) || '/' || "
                         "CAST(DESCONTO AS NUMERIC(18,2)) || '/' || CAST(IMPOSTO_VALOR AS NUMERIC(18,2)) || '/' || "
                         "CAST(TOTAL AS NUMERIC(18,2)) || ':' || (SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE D "
                         "WHERE D.PARENT_ID = M.ID) || ':' || (SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_ANEXOS A WHERE "
                         "A.PARENT_ID = M.ID AND A.DADOS IS NOT NULL), ' ') FROM (SELECT * FROM OBRAS_MOVIMENTOS "
                         "ORDER BY ID) M"))
            .toString();
    }
};

} // namespace

TEST_F(RegistoMovimentosObrasTest, OneBatchWrittenOnceSplitByTheWorksOfItsLines) {
    TRegistoMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    ASSERT_NO_FATAL_FAILURE(tresMovimentos(r));
    QVector<qint64> ids;
    ASSERT_TRUE(r.GuardarLinhas(&ids)) << shown();
    // Three movements typed give four written, because M2 has lines on two works.
    EXPECT_EQ(ids.size(), 4);
    // For M2 on works 7 the lines give 20 + 10 = 30, discount 1 and tax 4.60 + 2.07 = 6.67, so the
    // total is 35.67. The part on works 9 takes its one line of 100 without tax. M1 has no lines
    // and keeps its typed amounts.
    EXPECT_EQ(escritos(), QStringLiteral("M1:7:100.00/0.00/23.00/123.00:0:0 "
                                         "M2:7:30.00/1.00/6.67/35.67:2:2 "
                                         "M2:9:100.00/0.00/0.00/100.00:1:2 "
                                         "M3:7:-10.00/0.00/-2.30/-12.30:1:0"));
    // Each written cost of the supplier has its entry.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_FOR WHERE REF_TIPO = 30")).toInt(), 4);
    // Both parts of M2 get their own copy of the two files, content included, in the order they
    // were attached.
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(CAST(DADOS AS VARCHAR(20)), ',') FROM (SELECT DADOS FROM "
                                   "OBRAS_MOVIMENTOS_ANEXOS ORDER BY ID)"))
                  .toString(),
              QStringLiteral("conteudo A,conteudo B,conteudo A,conteudo B"));
    // The memory is emptied once written.
    EXPECT_EQ(r.Movimentos().recordCount(), 0);
    EXPECT_EQ(r.TotalDetalhes(), 0);
}

// Date and value type are left as append() filled them. The written row must carry movement type 1
// and leave the suppliers' accounts empty.
TEST_F(RegistoMovimentosObrasTest, RevenuesPostNothingToTheSuppliers) {
    TRegistoMovimentosObras r(*dm, TRegMovTipoDlg::rmtdReceitas);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    MemTable& m = r.Movimentos();
    m.append();
    m.setValue(QStringLiteral("OBRA_ID"), 7);
    m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("R1"));
    m.setValue(QStringLiteral("ENTIDADE_ID"), 11);
    m.setValue(QStringLiteral("VALOR"), 500);
    m.post();
    ASSERT_TRUE(r.GuardarLinhas()) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE TIPOMOV = 1")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_FOR")).toInt(), 0);
}

// The trigger refuses works 9, which is the third movement in the written order. M1 and the first
// part of M2 come before it, so the empty tables show that they were rolled back.
TEST_F(RegistoMovimentosObrasTest, AFailureWritesNothingAndKeepsTheBatchAsTyped) {
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE_OBRA9 'Obra 9 recusada pelo teste';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER TESTE_RECUSA_OBRA9 FOR OBRAS_MOVIMENTOS BEFORE INSERT AS BEGIN "
                        "IF (NEW.OBRA_ID = 9) THEN EXCEPTION E_TESTE_OBRA9; END^\n"
                        "SET TERM ; ^\n"));
    TRegistoMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    ASSERT_NO_FATAL_FAILURE(tresMovimentos(r));
    texts.clear();
    EXPECT_FALSE(r.GuardarLinhas());
    ASSERT_FALSE(texts.isEmpty());
    // The database may put more text around the exception's message, so a part of it is looked
    // for.
    EXPECT_TRUE(texts.last().contains(QStringLiteral("Obra 9 recusada"))) << shown();
    for (const char* t : {"OBRAS_MOVIMENTOS", "OBRAS_MOVIMENTOS_DETALHE", "OBRAS_MOVIMENTOS_ANEXOS",
                          "CONTAS_CORRENTES_FOR"})
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))).toInt(), 0) << t;
    // The batch is still as typed: three movements, with M2 not yet split, four lines and two
    // attachments over the whole batch.
    EXPECT_EQ(r.Movimentos().recordCount(), 3);
    EXPECT_EQ(r.TotalDetalhes(), 4);
    EXPECT_EQ(r.TotalAnexos(), 2);

    exec(QStringLiteral("DROP TRIGGER TESTE_RECUSA_OBRA9;"));
    // Saved again without retyping. Four rows in each table show that the failed try left no
    // leftovers or duplicates.
    ASSERT_TRUE(r.GuardarLinhas()) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), 4);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE")).toInt(), 4);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_FOR")).toInt(), 4);
}

TEST_F(RegistoMovimentosObrasTest, TheWorksIsCheckedAtEntryAndTheQuestionsAreAsked) {
    TRegistoMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    MemTable& m = r.Movimentos();
    // The two refused works come first and the good one last, all in the same row, so a refusal
    // must not prevent a later correction.
    const struct {
        int obra;
        const char* nome;
    } cases[] = {{8, "OBRA NÃO ACTIVA OU JÁ CONCLUÍDA!"}, {999, "Obra não encontrada!"}, {9, "Moradia"}};
    m.append();
    for (const auto& c : cases) {
        m.setValue(QStringLiteral("OBRA_ID"), c.obra);
        // A refusal is told in the name field itself, and the works number is emptied, so the row
        // cannot keep a works that takes no bookings.
        EXPECT_EQ(m.value(QStringLiteral("OBRA_NOME")).toString(), QString::fromUtf8(c.nome)) << c.obra;
        EXPECT_EQ(m.value(QStringLiteral("OBRA_ID")).isNull(), c.obra != 9) << c.obra;
    }
    m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("A1"));
    m.post();
    // The next movement starts on the works last kept.
    m.append();
    EXPECT_EQ(m.value(QStringLiteral("OBRA_ID")).toInt(), 9);
    // Drops the new row, leaving A1 as the single movement for the questions below.
    m.cancel();

    // Rows typed are unsaved work; "Cancelar Linhas" asks and empties on Yes.
    answer = kv::AnswerNo;
    texts.clear();
    EXPECT_TRUE(r.TemLinhas());
    // No keeps the batch, and the false result tells the caller that nothing was emptied.
    EXPECT_FALSE(r.AnularLinhas());
    EXPECT_EQ(m.recordCount(), 1);
    answer = kv::AnswerYes;
    EXPECT_TRUE(r.AnularLinhas());
    EXPECT_EQ(m.recordCount(), 0);
    EXPECT_FALSE(r.TemLinhas());
    // Nothing typed: nothing written, the reference data read again.
    EXPECT_TRUE(r.GuardarLinhas());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), 0);
    EXPECT_TRUE(r.Regras().Obras().active());
}
