// Staff pay records without a window: a line starts from the employee's latest month,
// the hourly value follows the salary and the unit, a line needs an employee and a
// month, and the batch is written once in one unit of work.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/MemTable.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/pessoal/engine/FinanPessoal.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Ana's latest month: 1,600 a month of 160 h; Bruno's: a unit no longer in the table and
// 7.5 an hour; Carla has no month yet.
const char* const kFinan = "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD, "
                           "FACTOR_VALOR) VALUES ('M', 'Mês', 160, 1) MATCHING (UN_ID);\n"
                           "INSERT INTO PESSOAL (ID, PK, NOME, INACTIVO) VALUES (1, 'P1', 'Ana', 0);\n"
                           "INSERT INTO PESSOAL (ID, PK, NOME, INACTIVO) VALUES (2, 'P2', 'Bruno', 0);\n"
                           "INSERT INTO PESSOAL (ID, PK, NOME, INACTIVO) VALUES (3, 'P3', 'Carla', 0);\n"
                           "INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, SALARIO, UNIDADE_ID, VALOR_HORA) "
                           "VALUES (1, 2024, 2, 1500, 'M', 9.375);\n"
                           "INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, SALARIO, UNIDADE_ID, VALOR_HORA) "
                           "VALUES (1, 2024, 3, 1600, 'M', 10);\n"
                           "INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, SALARIO, UNIDADE_ID, VALOR_HORA) "
                           "VALUES (2, 2024, 3, 1200, 'X', 7.5);\n";

// Each test gets its own company opened with kFinan and user 50 holding full rights on the pay
// records. Messages shown to the user collect in texts, which the tests compare, so a test clears
// it before the step whose message it wants.
struct FinanPessoalTest : kvtest::CompanyFixture {
    void SetUp() override {
        // A fatal assertion inside openCompany only leaves that function; the wrapper makes SetUp
        // stop here too, instead of logging in to a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kFinan)));
        logIn(50, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        grant(50, TRegFinanPessoal::kMenu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        texts.clear();
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql, {}); }
    // Types one line for 2024 and posts it, true when the engine accepts it. append() stands
    // outside the try, so a refusal to start a line at all reaches the caller as Abort and is not
    // counted as a refused line.
    static bool linha(TRegFinanPessoal& r, const QVariant& pessoa, int mes, double vales = 0) {
        DataSet& l = r.Linhas();
        l.append();
        // The employee goes first because setting him fills salary, unit and hourly value from his
        // latest month; the fields typed after him are the test's own.
        l.setValue(QStringLiteral("PESSOAL_ID"), pessoa);
        l.setValue(QStringLiteral("ANO"), 2024);
        l.setValue(QStringLiteral("MES"), mes);
        l.setValue(QStringLiteral("VALES"), vales);
        try {
            l.post();
        } catch (const Abort&) {
            // A refused line is dropped here, so the next call starts a fresh one and the refused
            // values are never counted in the batch.
            l.cancel();
            return false;
        }
        return true;
    }
};

} // namespace

// Setting the employee alone must fill the line. Ana has February and March, and March wins: 1,600
// / 160 = 10, not February's 9.375. Bruno's unit X is not in the table, so his stored 7.5 is kept
// and the quantity factor falls back to 1. Carla has no month and gets zeros, an empty unit and
// the factor 1.
TEST_F(FinanPessoalTest, ALineStartsFromTheEmployeesLatestMonth) {
    TRegFinanPessoal r(*dm);
    r.OpenFiles();
    const struct {
        QVariant pessoa;
        double salario, valorHora, factorQtd;
        const char* unidade;
    } casos[] = {{1, 1600, 10, 160, "M"}, {2, 1200, 7.5, 1, "X"}, {3, 0, 0, 1, ""}};
    DataSet& l = r.Linhas();
    for (const auto& c : casos) {
        l.append();
        l.setValue(QStringLiteral("PESSOAL_ID"), c.pessoa);
        const std::string onde = std::to_string(c.pessoa.toInt());
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("SALARIO")).toDouble(), c.salario) << onde;
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR_HORA")).toDouble(), c.valorHora) << onde;
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("FACTOR_QTD")).toDouble(), c.factorQtd) << onde;
        EXPECT_EQ(l.value(QStringLiteral("UNIDADE_ID")).toString(), QString::fromLatin1(c.unidade)) << onde;
        // Cancelled, never posted: a posted line would hand its month on to the next one, and the
        // cases must not influence each other.
        l.cancel();
    }
    // A salary without its work unit is no hourly value: the line waits for the unit.
    l.append();
    // Carla brings no unit, so the 1,200 typed next cannot be divided into hours and the hourly
    // value stays 0.
    l.setValue(QStringLiteral("PESSOAL_ID"), 3);
    l.setValue(QStringLiteral("SALARIO"), 1200);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR_HORA")).toDouble(), 0);
    texts.clear();
    // The refused line remains in edit, which is what lets the unit be set below on the same line
    // without typing the employee and salary again.
    EXPECT_THROW(l.post(), Abort);
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("O salário não tem unidade de trabalho: indique a \"UNIDADE\" "
                                            "(hora, dia, mês) para calcular o valor/hora.")});
    // Setting the unit recalculates from the salary already typed: 1,200 / 160 = 7.5. The id is
    // MES, not the M that kFinan adds.
    l.setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("MES"));
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR_HORA")).toDouble(), 7.5);
    l.cancel();
    // A new salary of 2,000 a month of 160 h.
    l.append();
    l.setValue(QStringLiteral("PESSOAL_ID"), 1);
    EXPECT_EQ(l.value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
    // Only the salary changes; the unit M came with Ana. The hourly value moves from 10 to 2,000 /
    // 160 = 12.5, so the stored value gives way once the salary is typed.
    l.setValue(QStringLiteral("SALARIO"), 2000);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("VALOR_HORA")).toDouble(), 12.5);
    l.cancel();
}

// Months 0 and 13 lie just outside the accepted range 1 to 12. The valid case must stay last,
// because the check after the loop reads the year and month that the next line takes from the last
// posted one.
TEST_F(FinanPessoalTest, ALineNeedsAnEmployeeAndAMonthAndTheNextStartsInItsMonth) {
    TRegFinanPessoal r(*dm);
    r.OpenFiles();
    const struct {
        QVariant pessoa;
        int mes;
        const char* erro;
    } casos[] = {{QVariant(), 3, "Deve indicar um funcionário!"},
                 {1, 13, "O mês deve estar entre 1 e 12!"},
                 {1, 0, "O mês deve estar entre 1 e 12!"},
                 {1, 3, ""}};
    for (const auto& c : casos) {
        texts.clear();
        // erro doubles as the expected result: a case with no text must be accepted and show
        // nothing, since value(0) of an empty list gives an empty string.
        EXPECT_EQ(linha(r, c.pessoa, c.mes), !*c.erro) << c.mes;
        EXPECT_EQ(texts.value(0), QString::fromUtf8(c.erro));
    }
    // The new line shows 2024 and 3, the month of the posted line, and not the 13 or 0 of those
    // refused and cancelled before it.
    r.Linhas().append();
    EXPECT_EQ(r.Linhas().value(QStringLiteral("ANO")).toInt(), 2024);
    EXPECT_EQ(r.Linhas().value(QStringLiteral("MES")).toInt(), 3);
    r.Linhas().cancel();

    // Without the create right no line starts.
    grant(50, TRegFinanPessoal::kMenu, QStringLiteral("ACEDE = 1"));
    texts.clear();
    // The right is checked when the line starts, and the reduced grant counts for an engine
    // already open, with no second OpenFiles.
    EXPECT_THROW(r.Linhas().append(), Abort);
    EXPECT_EQ(texts.value(0), QString::fromUtf8("Opção não autorizada!"));
}

// The refused line sits in the middle on purpose: one line is written before it, and finding
// nothing stored afterwards shows that the first was taken back.
TEST_F(FinanPessoalTest, TheBatchIsWrittenOnceAndTheMonthFollows) {
    TRegFinanPessoal r(*dm);
    r.OpenFiles();
    // Bruno's March is closed: the second of three lines is refused by the database.
    exec(QStringLiteral("UPDATE PESSOAL_INFO SET FECHADO = 1 WHERE PESSOAL_ID = 2;"));
    // Carla has no month in kFinan, so the 50 of vouchers read at the end can only come from this
    // line.
    ASSERT_TRUE(linha(r, 3, 5, 50));
    ASSERT_TRUE(linha(r, 2, 3));
    ASSERT_TRUE(linha(r, 1, 4));
    EXPECT_FALSE(r.Guardar());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_INFO_HIST")).toInt(), 0);
    // The lines survive the failure, so the user can save the same batch again once the month is
    // reopened, as happens below.
    EXPECT_EQ(r.Linhas().recordCount(), 3);
    EXPECT_TRUE(texts.value(0).contains(QString::fromUtf8("O mês já está fechado"))) << shown();

    exec(QStringLiteral("UPDATE PESSOAL_INFO SET FECHADO = 0 WHERE PESSOAL_ID = 2;"));
    texts.clear();
    ASSERT_TRUE(r.Guardar()) << shown();
    // Success empties the batch; otherwise a second save would write the lines again.
    EXPECT_EQ(r.Linhas().recordCount(), 0);
    // The inner ORDER BY ID lists the rows in the order they were written, which is the order
    // typed. Three entries after two saves show that the failed one left no row, and OPERADOR
    // carries the name given to SetUserName.
    EXPECT_EQ(valor(QStringLiteral("SELECT LIST(PESSOAL_ID || '/' || MES || ':' || OPERADOR, ' ') FROM (SELECT * "
                                   "FROM PESSOAL_INFO_HIST ORDER BY ID)"))
                  .toString(),
              QStringLiteral("3/5:RUI 2/3:RUI 1/4:RUI"));
    // Carla's May: 0 salary, the vouchers counted.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT VALES FROM PESSOAL_INFO WHERE PESSOAL_ID = 3 AND ANO = 2024 AND "
                                          "MES = 5"))
                         .toDouble(),
                     50);
}
