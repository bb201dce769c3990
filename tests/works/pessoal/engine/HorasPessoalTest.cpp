// Staff hours without a window: the line rules, the batch of a salary month written in
// one unit of work with its postings (a failure leaves nothing and keeps the lines), and
// the month sheet of one employee in its one no-wait transaction.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/pessoal/engine/HorasPessoal.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Ana works by the day (8 h) for employer 7; Bruno by the hour; Carla is inactive. Works
// 7 and 9. Rows 1 (posted) and 2 are Ana's of March 2024.
const char* const kHoras =
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Empreiteiro Geral');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (9, 'Moradia');\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD, FACTOR_VALOR) "
    "VALUES ('H', 'Hora', 1, 1) MATCHING (UN_ID);\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD, FACTOR_VALOR) "
    "VALUES ('D', 'Dia', 8, 1.5) MATCHING (UN_ID);\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Pessoal', 'Pessoal');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Horas extra', 'Pessoal - Horas "
    "extra');\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, TIPO_SALARIO, VALOR_HORA, INACTIVO) "
    "  VALUES (1, 'P1', 'Ana', 7, 'D', 11, 0);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, TIPO_SALARIO, VALOR_HORA, INACTIVO) VALUES (2, 'P2', 'Bruno', 'H', "
    "11, 0);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, INACTIVO) VALUES (3, 'P3', 'Carla', 1);\n"
    "UPDATE TAB_GERAL SET VENCIMENTOS_INICIO_MES = 1, VENCIMENTOS_LANCA_HORAS = 0, VENCIMENTOS_RUBRICA_ID = "
    "'01';\n"
    "INSERT INTO PESSOAL_HORAS (ID, PESSOAL_ID, OBRA_ID, ANO, MES, DATA, DIA, HORAS, UNIDADES, UNIDADE_ID, "
    "  FACTOR_QTD, FACTOR_VALOR, OBRA_MOV_OK) VALUES (1, 1, 7, 2024, 3, '2024-03-04', 4, 8, 1, 'D', 8, 1, "
    "1);\n"
    "INSERT INTO PESSOAL_HORAS (ID, PESSOAL_ID, OBRA_ID, ANO, MES, DATA, DIA, HORAS, UNIDADES, UNIDADE_ID, "
    "  FACTOR_QTD, FACTOR_VALOR) VALUES (2, 1, 7, 2024, 3, '2024-03-05', 5, 8, 1, 'D', 8, 1);\n"
    "ALTER SEQUENCE GEN_PESSOAL_HORAS_ID RESTART WITH 100;\n";

// Base of both the batch tests and the month sheet tests. kHoras stores rows 1 and 2 and sets the
// sequence to 100, so the tests tell new rows from seeded ones by ID >= 100. Keep seeded ids below
// that, or the counts and the clean-up between cases will include them.
struct HorasPessoalTest : kvtest::CompanyFixture {
    static constexpr int kUser = 50;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kHoras)));
        logIn(kUser, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        answer = kv::AnswerYes;
        grant(kUser, 40200, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // Tests that expect silence compare the whole of texts with an empty list, so nothing
        // shown while the company opened may remain in it.
        texts.clear();
    }
    // Reads outside the month sheet's transaction, so it sees only what has been committed; the
    // sheet tests depend on that.
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql, {}); }
    // Turns on or off the posting of saved hours to the works' movements. kHoras leaves it off;
    // the tests set it before they build the engine.
    void lancaHoras(bool on) {
        exec(QStringLiteral("UPDATE TAB_GERAL SET VENCIMENTOS_LANCA_HORAS = %1;").arg(on ? 1 : 0));
    }
    // One line of March 2024 typed and posted; false when the line was refused.
    static bool linha(TRegHorasPessoal& r, QVariant pessoa, QVariant obra, int dia, double unidades,
                      const QVariant& unidade = {}) {
        DataSet& l = r.Linhas();
        l.append();
        l.setValue(QStringLiteral("PESSOAL_ID"), pessoa);
        l.setValue(QStringLiteral("OBRA_ID"), obra);
        // Must follow PESSOAL_ID, because setting the employee writes his own unit into the line
        // and would replace one given earlier. Without an argument the employee's unit stands.
        if (!unidade.isNull()) l.setValue(QStringLiteral("UNIDADE_ID"), unidade);
        l.setValue(QStringLiteral("DIA"), dia);
        l.setValue(QStringLiteral("UNIDADES"), unidades);
        try {
            l.post();
        } catch (const Abort&) {
            // No cancel here, unlike the pay record helper: the line stays in edit so that the
            // caller can read its values, and the caller has to cancel it before the next one.
            return false;
        }
        return true;
    }
    // Ano and Mes belong to the batch, not to the line: with day 12 typed, a line gets the date
    // 2024-03-12 from them.
    void lote(TRegHorasPessoal& r) {
        r.OpenFiles();
        r.Ano = 2024;
        r.Mes = 3;
    }
    // Five lines of Ana and Bruno on works 7, the third on works 9.
    void cinco(TRegHorasPessoal& r) {
        for (int i = 1; i <= 5; ++i) ASSERT_TRUE(linha(r, i % 2 ? 1 : 2, i == 3 ? 9 : 7, i, 1)) << shown();
    }
};

} // namespace

TEST_F(HorasPessoalTest, AnEmployeeWithoutAnHourlyValueIsToldOnceBeforeHisHoursAreWritten) {
    // Duarte has a salary but neither a salary type nor an hourly value, which is the state the
    // notice is about.
    exec(QStringLiteral(
        "INSERT INTO PESSOAL (ID, PK, NOME, SALARIO, INACTIVO) VALUES (4, 'P4', 'Duarte', 1200, 0);"));
    TRegHorasPessoal r(*dm);
    ASSERT_TRUE(r.OpenFiles());
    r.Ano = 2024;
    r.Mes = 3;
    texts.clear();
    // The notice does not block: both lines are accepted, and the second must not repeat it.
    EXPECT_TRUE(linha(r, 4, 7, 11, 8, QStringLiteral("H")));
    EXPECT_TRUE(linha(r, 4, 7, 12, 8, QStringLiteral("H")));
    // Ana has one: nothing said of her.
    EXPECT_TRUE(linha(r, 1, 7, 13, 1));
    // The whole list is compared, not only its first entry, so a repeated notice or one about Ana
    // would fail here.
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8(
                  "O funcionário \"Duarte\" não tem valor/hora (salário sem unidade de trabalho): as suas "
                  "horas não serão custeadas nas obras até indicar o \"Tipo de Salário:\" na ficha do "
                  "funcionário.")});
}

// Hours are units times the unit's quantity factor: 1.5 days of 8 give 12. An unknown unit counts
// with both factors at 1, so 3 of ZZ are 3 hours. Forty units of H are accepted, because the limit
// of 24 belongs to the month sheet and not to the batch.
TEST_F(HorasPessoalTest, ALineIsCheckedAndItsHoursComeFromItsUnit) {
    TRegHorasPessoal r(*dm);
    lote(r);
    const struct {
        QVariant obra;
        const char* unidade;
        double unidades;
        const char* erro;
        double horas, factorQtd, factorValor;
    } casos[] = {
        {7, "D", 1.5, "", 12, 8, 1.5},
        {7, "H", 7, "", 7, 1, 1},
        {7, "ZZ", 3, "", 3, 1, 1},
        {7, "D", -2, "Nº de HORAS não pode ser inferior a zero!", -16, 8, 1.5},
        {QVariant(), "D", 1, "Deve ser indicada uma Obra!", 0, 8, 1.5},
        {7, "H", 40, "", 40, 1, 1},
    };
    for (const auto& c : casos) {
        texts.clear();
        // Bruno's own unit is H, so the D cases also show that a unit typed after the employee
        // replaces his.
        const bool ok = linha(r, 2, c.obra, 12, c.unidades, QString::fromLatin1(c.unidade));
        DataSet& l = r.Linhas();
        const QString onde = QString::fromLatin1(c.unidade) + QString::number(c.unidades);
        EXPECT_EQ(ok, !*c.erro) << onde.toStdString();
        EXPECT_EQ(texts.value(0), QString::fromUtf8(c.erro)) << onde.toStdString();
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("FACTOR_QTD")).toDouble(), c.factorQtd) << onde.toStdString();
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("FACTOR_VALOR")).toDouble(), c.factorValor)
            << onde.toStdString();
        // The letter is the first of the message "Deve ser indicada uma Obra!", not the unit D. It
        // leaves out the hours of the line without a works; the negative line is still checked,
        // and its -2 days have already become -16 hours when the post is refused.
        if (*c.erro != 'D') {
            EXPECT_DOUBLE_EQ(l.value(QStringLiteral("HORAS")).toDouble(), c.horas) << onde.toStdString();
        }
        if (ok) {
            // DATA is built from the batch's year and month and the typed day.
            EXPECT_EQ(l.value(QStringLiteral("DATA")).toDate(), QDate(2024, 3, 12));
            EXPECT_EQ(l.value(QStringLiteral("MES")).toInt(), 3);
        } else {
            // The line stays in edit with what was typed.
            EXPECT_TRUE(l.isEditing());
            l.cancel();
        }
    }
    // Six cases less the two refused and cancelled.
    EXPECT_EQ(r.Linhas().recordCount(), 4);
}

// Two sources of defaults meet here: the first line of a batch takes the company's rubric and
// today's day, later lines copy the last posted one. Setting an employee, works or rubric then
// looks up what belongs to it, and an id that cannot be used is emptied.
TEST_F(HorasPessoalTest, ANewLineStartsFromTheLastPostedAndTheEmployeeBringsHisUnit) {
    TRegHorasPessoal r(*dm);
    lote(r);
    DataSet& l = r.Linhas();
    l.append();
    // The first line: no employee, no works, the company's rubric.
    EXPECT_TRUE(l.value(QStringLiteral("PESSOAL_ID")).isNull());
    EXPECT_TRUE(l.value(QStringLiteral("OBRA_ID")).isNull());
    EXPECT_EQ(l.value(QStringLiteral("RUBRICA_ID")).toString(), QStringLiteral("01"));
    // The day number is today's even though the batch is for March 2024, so the test types its own
    // day before posting.
    EXPECT_EQ(l.value(QStringLiteral("DIA")).toInt(), QDate::currentDate().day());

    l.setValue(QStringLiteral("PESSOAL_ID"), 1);
    // Ana's salary type D becomes the line's unit, and the unit brings its factor 8; employer 7
    // also comes from her record.
    EXPECT_EQ(l.value(QStringLiteral("UNIDADE_ID")).toString(), QStringLiteral("D"));
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("FACTOR_QTD")).toDouble(), 8);
    EXPECT_EQ(l.value(QStringLiteral("PATRONO_ID")).toInt(), 7);
    // The names of the employee and the works are held in Regras(), beside the line, and follow
    // the ids as they are set.
    EXPECT_EQ(r.Regras().NomePessoa, QStringLiteral("Ana"));
    l.setValue(QStringLiteral("OBRA_ID"), 9);
    EXPECT_EQ(r.Regras().NomeObra, QStringLiteral("Moradia"));
    l.setValue(QStringLiteral("RUBRICA_ID"), QStringLiteral("02"));
    // The name comes from TEXTO_COMPLETO; the short TEXTO of rubric 02 is only "Horas extra".
    EXPECT_EQ(l.value(QStringLiteral("NOME_RUBRICA")).toString(), QStringLiteral("Pessoal - Horas extra"));
    l.setValue(QStringLiteral("DIA"), 3);
    l.setValue(QStringLiteral("UNIDADES"), 1);
    l.post();

    l.append();
    EXPECT_EQ(l.value(QStringLiteral("PESSOAL_ID")).toInt(), 1);
    EXPECT_EQ(l.value(QStringLiteral("OBRA_ID")).toInt(), 9);
    // 02 is the rubric of the line just posted; the company default of 01 serves only when there
    // is no line to copy.
    EXPECT_EQ(l.value(QStringLiteral("RUBRICA_ID")).toString(), QStringLiteral("02"));
    EXPECT_EQ(l.value(QStringLiteral("UNIDADE_ID")).toString(), QStringLiteral("D"));

    // An inactive employee, one that does not exist and a works that does not: cleared.
    for (int id : {3, 999}) {
        // Employee 3 exists but is inactive, 999 does not exist, and both end the same way. The
        // unit goes with the employee, so the line does not keep Ana's D without Ana.
        l.setValue(QStringLiteral("PESSOAL_ID"), id);
        EXPECT_TRUE(l.value(QStringLiteral("PESSOAL_ID")).isNull()) << id;
        EXPECT_TRUE(l.value(QStringLiteral("UNIDADE_ID")).isNull()) << id;
        EXPECT_TRUE(r.Regras().NomePessoa.isEmpty()) << id;
    }
    l.setValue(QStringLiteral("OBRA_ID"), 999);
    EXPECT_TRUE(l.value(QStringLiteral("OBRA_ID")).isNull());
    EXPECT_TRUE(r.Regras().NomeObra.isEmpty());
    // The ids are emptied without a message; a cleared field is the only sign the user gets.
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// The same five lines are saved with posting on and then off. The hours are stored both times;
// only the movements and the OBRA_MOV_OK mark depend on the setting.
TEST_F(HorasPessoalTest, FiveLinesAreWrittenAndPostedToTheirWorksWhenTheCompanySaysSo) {
    const struct {
        bool lanca;
        int movimentos, lancados;
    } casos[] = {{true, 5, 5}, {false, 0, 0}};
    for (const auto& c : casos) {
        // Clears the rows of the pass before. The second pass expects no movements although the
        // first made five, so deleting hours must also remove what they posted.
        exec(QStringLiteral("DELETE FROM PESSOAL_HORAS WHERE ID >= 100;"));
        lancaHoras(c.lanca);
        TRegHorasPessoal r(*dm);
        lote(r);
        ASSERT_NO_FATAL_FAILURE(cinco(r));
        QVector<qint64> ids;
        ASSERT_TRUE(r.Guardar(&ids)) << shown();
        EXPECT_EQ(ids.size(), 5);
        EXPECT_EQ(r.Linhas().recordCount(), 0);
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS WHERE ID >= 100 AND OPERADOR = 'RUI' "
                                 "AND ANO = 2024 AND MES = 3"))
                .toInt(),
            5);
        // A movement points back to its hours row by REF2TIPO = 20 and the row's id in REF2ID.
        EXPECT_EQ(valor(QStringLiteral(
                            "SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20 AND REF2ID >= 100"))
                      .toInt(),
                  c.movimentos);
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS WHERE ID >= 100 AND OBRA_MOV_OK = 1"))
                .toInt(),
            c.lancados);
        // The total is 8 x 11 x 1.5 = 132. The entity 7 at the end is Ana's employer, copied from
        // her record, and 01 is the company's rubric, as no line chose another.
        if (c.lanca) {
            // Line 1: Ana, one day of 8 h at 11 with a value factor of 1.5 on works 7.
            EXPECT_EQ(valor(QStringLiteral("SELECT OBRA_ID || ':' || CAST(TOTAL AS NUMERIC(18,2)) || ':' || "
                                           "RUBRICA_ID || ':' || ENTIDADE_ID FROM OBRAS_MOVIMENTOS WHERE "
                                           "REF2TIPO = 20 AND REF2ID = %1")
                                .arg(ids.first()))
                          .toString(),
                      QStringLiteral("7:132.00:01:7"));
        }
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
}

// Three ways to fail on a line that is not the first: an exception in the posting, a row refused
// by the database, and a posting that only answers 0. The engine must treat the last as a failure
// too, though nothing was raised. Posting is switched on because two of the cases fail inside it.
TEST_F(HorasPessoalTest, AFailingPostingOrAClosedMonthWritesNothingAndKeepsTheLines) {
    lancaHoras(true);
    const struct {
        const char* nome;
        const char* preparar;
        const char* desfazer;
        const char* razao;
    } casos[] = {
        // The posting refuses the third line (works 9).
        {"raises",
         "CREATE EXCEPTION E_TESTE 'Lançamento recusado no teste.';\n"
         "SET TERM ^ ;\n"
         "CREATE TRIGGER T_TESTE FOR OBRAS_MOVIMENTOS ACTIVE BEFORE INSERT POSITION 9 AS BEGIN "
         "IF (NEW.OBRA_ID = 9) THEN EXCEPTION E_TESTE; END^\n"
         "SET TERM ; ^\n",
         "DROP TRIGGER T_TESTE;\nDROP EXCEPTION E_TESTE;", "Lançamento recusado no teste."},
        // March of Bruno is closed: the database refuses his rows.
        {"closed month",
         "UPDATE OR INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, FECHADO) VALUES (2, 2024, 3, 1) "
         "MATCHING (PESSOAL_ID, ANO, MES);",
         "UPDATE PESSOAL_INFO SET FECHADO = 0 WHERE PESSOAL_ID = 2;", "O mês já está fechado"},
        // The stand-in posting stays for the rest of the test: this case comes last.
        {"answers 0",
         "SET TERM ^ ;\n"
         "ALTER PROCEDURE SAVE_HORAS_PESSOAL_EM_OBRA (ID BIGINT) RETURNS (RESULTADO SMALLINT) AS BEGIN "
         "RESULTADO = IIF(EXISTS (SELECT 1 FROM PESSOAL_HORAS H WHERE H.ID = :ID AND H.OBRA_ID = 9), 0, 1); "
         "END^\n"
         "SET TERM ; ^\n",
         "", ""},
    };
    for (const auto& c : casos) {
        exec(QStringLiteral("DELETE FROM PESSOAL_HORAS WHERE ID >= 100;"));
        exec(QString::fromUtf8(c.preparar));
        TRegHorasPessoal r(*dm);
        lote(r);
        ASSERT_NO_FATAL_FAILURE(cinco(r));
        texts.clear();
        EXPECT_FALSE(r.Guardar()) << c.nome;
        // Lines before the refused one had already been inserted, so zero rows means that the
        // whole unit of work was undone, and the next check says the same of their movements.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS WHERE ID >= 100")).toInt(), 0)
            << c.nome;
        EXPECT_EQ(valor(QStringLiteral(
                            "SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20 AND REF2ID >= 100"))
                      .toInt(),
                  0)
            << c.nome;
        EXPECT_EQ(r.Linhas().recordCount(), 5) << c.nome;
        // One message for the batch, not one for each line: it says that nothing was stored and
        // then gives the database's reason.
        ASSERT_EQ(texts.size(), 1) << c.nome << shown();
        EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(
            "Ocorreu um erro ao guardar linhas. Os dados não ficaram ainda na base de dados!")))
            << c.nome;
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(c.razao))) << c.nome << shown();

        // Once the cause is gone, the same lines are written once each.
        if (*c.desfazer) exec(QString::fromUtf8(c.desfazer));
        // This case has nothing to undo in the database, so the line is corrected instead: first()
        // and moveBy(2) reach the third line, the one on works 9, and it moves to works 7.
        // QByteArray is there to compare the text, as == on two char pointers would compare
        // addresses.
        if (QByteArray(c.nome) == "answers 0") {
            r.Linhas().first();
            r.Linhas().moveBy(2);
            r.Linhas().edit();
            r.Linhas().setValue(QStringLiteral("OBRA_ID"), 7);
            r.Linhas().post();
        }
        texts.clear();
        EXPECT_TRUE(r.Guardar()) << c.nome << shown();
        // Exactly five: the retry on the same engine neither loses a line nor doubles those the
        // failed save had inserted.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS WHERE ID >= 100")).toInt(), 5)
            << c.nome;
        EXPECT_EQ(r.Linhas().recordCount(), 0) << c.nome;
    }
}

// An empty batch counts as success. For the commit case both rows go in without error and the
// refusal comes only at the end, so the engine may not treat the batch as stored after its last
// insert.
TEST_F(HorasPessoalTest, AFailingCommitKeepsTheLinesAndAnEmptyBatchStartsNothing) {
    const QString transaccoes =
        QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    TRegHorasPessoal r(*dm);
    lote(r);
    // Taken after lote(), so transactions opened by OpenFiles are in both counts. The transaction
    // that runs this query may be counted as well, which does no harm because the two readings are
    // only compared.
    const int antes = valor(transaccoes).toInt();
    EXPECT_TRUE(r.Guardar());
    EXPECT_EQ(valor(transaccoes).toInt(), antes);
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // A commit refused by the database (a line of 13 units).
    exec(QStringLiteral(
        "CREATE EXCEPTION E_COMMIT 'Commit recusado no teste.';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T_COMMIT ACTIVE ON TRANSACTION COMMIT AS BEGIN "
        "IF (EXISTS (SELECT 1 FROM PESSOAL_HORAS WHERE UNIDADES = 13)) THEN EXCEPTION E_COMMIT; END^\n"
        "SET TERM ; ^\n"));
    ASSERT_TRUE(linha(r, 2, 7, 4, 1));
    // 13 units is the value T_COMMIT looks for; the line before it is an ordinary one and must be
    // undone along with it.
    ASSERT_TRUE(linha(r, 2, 7, 5, 13));
    EXPECT_FALSE(r.Guardar());
    // Both lines are still there, so the batch may be emptied only after the commit has succeeded.
    EXPECT_EQ(r.Linhas().recordCount(), 2);
    EXPECT_TRUE(texts.value(0).contains(QStringLiteral("Commit recusado no teste."))) << shown();
    exec(QStringLiteral("DROP TRIGGER T_COMMIT;"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS WHERE ID >= 100")).toInt(), 0);
}

// --- the month sheet ----------------------------------------------------------------------

namespace {

// The month sheet works the other way round from the batch: Gravar writes each row at once inside
// a transaction that stays open, and Concluir commits it or Anular drops it. A test must end the
// sheet with one of the two.
struct GestaoHorasTest : HorasPessoalTest {
    // Ano and Mes have to be set before AbrirHoras, which loads the rows of that month for the
    // employee the sheet stands on.
    void folha(TGestaoHorasPessoal& g) {
        g.OpenFiles();
        g.Ano = 2024;
        g.Mes = 3;
        g.AbrirHoras();
    }
    // Adds a row on works 7 and writes it. Gravar reports a refusal by returning false, and the
    // row then stays in edit until the caller cancels it.
    bool nova(TGestaoHorasPessoal& g, int dia, double unidades, const char* unidade) {
        DataSet& h = g.Horas();
        h.append();
        h.setValue(QStringLiteral("DIA"), dia);
        h.setValue(QStringLiteral("UNIDADE_ID"), QString::fromLatin1(unidade));
        h.setValue(QStringLiteral("UNIDADES"), unidades);
        h.setValue(QStringLiteral("OBRA_ID"), 7);
        return g.Gravar();
    }
};

} // namespace

TEST_F(GestaoHorasTest, ARowOfOneHourUnitsTakesNoMoreThan24AndAPostedRowIsNotChanged) {
    TGestaoHorasPessoal g(*dm);
    folha(g);
    EXPECT_EQ(g.Pessoas().value(QStringLiteral("ID")).toInt(), 1);
    // Rows 1 and 2 of kHoras, both Ana's and both of March.
    EXPECT_EQ(g.Horas().recordCount(), 2);
    const struct {
        const char* unidade;
        double unidades;
        const char* erro;
    } casos[] = {{"H", 25, "Nº de HORAS não pode ser superior a 24!"}, {"H", 24, ""}, {"D", 4, ""}};
    // The limit is on units of one hour, not on the hours of the row: 25 of H are refused and 24
    // pass, while 4 of D pass although they make 4 x 8 = 32 hours.
    for (const auto& c : casos) {
        texts.clear();
        EXPECT_EQ(nova(g, 12, c.unidades, c.unidade), !*c.erro) << c.unidade << c.unidades;
        EXPECT_EQ(texts.value(0), QString::fromUtf8(c.erro));
        if (*c.erro) g.Horas().cancel();
    }
    EXPECT_DOUBLE_EQ(g.Horas().value(QStringLiteral("HORAS")).toDouble(), 32);

    ASSERT_TRUE(g.Horas().locate(QStringLiteral("ID"), 1));
    texts.clear();
    // Row 1 is stored with OBRA_MOV_OK = 1. The refusal comes from edit() itself, before a value
    // can be typed.
    EXPECT_THROW(g.Horas().edit(), Abort);
    EXPECT_EQ(texts.value(0),
              QString::fromUtf8("Não pode alterar um registo já lançado em movimentos de obra!"));
    g.Anular();
}

// Row 2 is written twice, with 2 and then 3 units, to show that posting waits for the commit and
// uses the final values once, not one movement for each save.
TEST_F(GestaoHorasTest, EachRowWrittenIsPostedOnceWhenTheSheetCommits) {
    lancaHoras(true);
    TGestaoHorasPessoal g(*dm);
    folha(g);
    ASSERT_TRUE(nova(g, 12, 1, "D")) << shown();
    // The id is already known after Gravar, before any commit; it is the first one taken from the
    // sequence that kHoras set to 100.
    const qint64 novo = g.Horas().value(QStringLiteral("ID")).toLongLong();
    EXPECT_EQ(novo, 101);
    ASSERT_TRUE(g.Horas().locate(QStringLiteral("ID"), 2));
    for (double u : {2.0, 3.0}) {
        g.Horas().edit();
        g.Horas().setValue(QStringLiteral("UNIDADES"), u);
        ASSERT_TRUE(g.Gravar()) << shown();
    }
    // Row 2 appears once despite two saves, and the ids stand in the order of first writing.
    EXPECT_EQ(g.Escritos(), (QVector<qint64>{101, 2}));
    // Nothing is seen by others before the sheet commits.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS")).toInt(), 2);
    ASSERT_TRUE(g.Concluir()) << shown();
    // Row 2 gives 3 x 8 x 11 = 264 with its stored value factor of 1; changing the units does not
    // fetch the 1.5 that unit D has now. The new row took 1.5 from the table: 8 x 11 x 1.5 = 132.
    // REF2ID > 1 leaves out seeded row 1.
    EXPECT_EQ(
        valor(QStringLiteral(
                  "SELECT LIST(REF2ID || ':' || CAST(TOTAL AS NUMERIC(18,2)), ' ') FROM "
                  "(SELECT * FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20 AND REF2ID > 1 ORDER BY REF2ID)"))
            .toString(),
        QStringLiteral("2:264.00 101:132.00"));
}

TEST_F(GestaoHorasTest, ACancelledSheetStoresNothingAndADeletedPostedRowTakesItsCost) {
    lancaHoras(true);
    {
        // The first sheet lives in its own block, so it is closed and destroyed before the second
        // one opens on the same month.
        TGestaoHorasPessoal g(*dm);
        folha(g);
        ASSERT_TRUE(nova(g, 12, 1, "D"));
        g.Anular();
        g.CloseFiles();
    }
    // Only the two seeded rows: the new one had been written by Gravar, and Anular took it back.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS")).toInt(), 2);

    // Row 2 posted by an earlier save, then deleted in the sheet.
    exec(QStringLiteral("EXECUTE PROCEDURE SAVE_HORAS_PESSOAL_EM_OBRA 2;"));
    // Proves that the movement exists first; without this, the final count of 0 would also pass if
    // nothing had ever been posted.
    ASSERT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20 AND REF2ID = 2"))
            .toInt(),
        1);
    TGestaoHorasPessoal g(*dm);
    folha(g);
    ASSERT_TRUE(g.Horas().locate(QStringLiteral("ID"), 2));
    // Deleting a row that has its movement is not refused, unlike the edit of row 1 in the test
    // above. The movement has to go with it, or the works would keep a cost with no hours behind
    // it.
    g.Horas().deleteRecord();
    ASSERT_TRUE(g.Concluir()) << shown();
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20 AND REF2ID = 2"))
            .toInt(),
        0);
}

// The other session is a real second connection, because the conflict arises only between two
// transactions. Its update is never committed, so it holds row 2 until the rollback at the end.
TEST_F(GestaoHorasTest, ARowAnotherSessionIsChangingIsRefusedAtOnce) {
    TGestaoHorasPessoal g(*dm);
    folha(g);
    // Database, transaction and query are declared in this order so that they are destroyed in
    // reverse, each before the one it uses.
    std::unique_ptr<db::Database> outra = dm->AttachWorkDatabaseAgain();
    db::Transaction tr(*outra, db::TransactionOptions::writing());
    tr.start();
    db::Query q(tr, QStringLiteral("UPDATE PESSOAL_HORAS SET UNIDADES = 2 WHERE ID = 2"));
    q.execute();

    ASSERT_TRUE(g.Horas().locate(QStringLiteral("ID"), 2));
    // Starting the edit succeeds, since reading and editing in memory meet no lock; the conflict
    // shows only when Gravar sends the row.
    g.Horas().edit();
    g.Horas().setValue(QStringLiteral("UNIDADES"), 3.0);
    texts.clear();
    // Had the sheet's transaction been a waiting one, this call would hang, because the other
    // update ends only further down in this same thread. The check on MON$LOCK_TIMEOUT = 0 below
    // looks for that no-wait setting directly.
    EXPECT_FALSE(g.Gravar());
    EXPECT_EQ(texts.value(0),
              QString::fromUtf8(
                  "O registo está a ser alterado por outro utilizador. Tente de novo daqui a pouco."));
    // The sheet's transaction waits on no lock.
    EXPECT_GE(valor(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = "
                                   "CURRENT_CONNECTION AND MON$LOCK_TIMEOUT = 0"))
                  .toInt(),
              1);
    tr.rollback();
    // After the refusal the row is still in edit, so it is cancelled before the sheet itself is
    // dropped.
    g.Horas().cancel();
    g.Anular();
}
