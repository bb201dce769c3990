// The monthly salary closing without its window: the works costs to the cent, the bank
// movements one per employee or one for all, the options and their marks, a second
// closing and two at once, an account in another currency, refusals and failures, and
// the dialog's settings.
#include "CompanyFixture.h"
#include "LockWaits.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "works/pessoal/engine/FechoMesVencimentos.h"

#include <QDate>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace kv;

namespace {

// One row of the table for RepartirCustos. `meses` gives employee, amount in cents and hours of
// the month, so 120000 with 160 is 1,200.00 over 160 h; `horas` gives employee, employer, works
// and hours. Expected costs are written as text to be easy to read and compare. Cases that do not
// name `naoValoradas` expect no group to be left out.
struct Caso {
    const char* what;
    QVector<TMesFuncionario> meses;
    QVector<THorasPorCustear> horas;
    QStringList custos;    // "employer/works=amount"
    int naoValoradas = 0;  // groups of hours left out
};

// Turns the result into the notation of the table, in the order returned, so the order is checked
// too. For instance 75000 cents for employer 7 on works 10 becomes "7/10=750.00"; a null employer
// becomes "-".
QStringList Texto(const QVector<TCustoObra>& custos) {
    QStringList out;
    for (const TCustoObra& c : custos)
        out << QStringLiteral("%1/%2=%3")
                   .arg(c.patronoId.isNull() ? QStringLiteral("-") : c.patronoId.toString())
                   .arg(c.obraId)
                   .arg(QString::number(double(c.cents) / 100, 'f', 2));
    return out;
}

} // namespace

// Needs no database. Each part is the month's amount times the group's share of the month's hours:
// 120000 x 100 / 160 = 75000 cents. Parts must add up to the amount, and only then are they joined
// by employer and works.
TEST(RepartirCustos, EachEmployeesPartToTheCentSharedOverItsWorks) {
    const QVariant e7 = 7, e8 = 8;
    // Last case traced: 100001 cents over 7 h give 35714.64, 35714.64 and 28571.71. Rounded, they
    // make 35715 + 35715 + 28572 = 100002, one cent too many. It comes off the largest group, and
    // of two equal ones off the lowest works, so works 10 ends with 357.14. In the case of 152 h
    // the divisor stays 160: 120000 x 152 / 160 = 114000, and the 8 h already costed are not
    // spread over the rest.
    const Caso casos[] = {
        {"1,200.00 over 160 h: 100 h on A, 60 h on B",
         {{1, 120000, 160, false}},
         {{1, e7, 10, 100}, {1, e7, 20, 60}},
         {"7/10=750.00", "7/20=450.00"}},
        {"two employees of one employer on one works: one line",
         {{1, 120000, 160, false}, {2, 80000, 160, false}},
         {{1, e7, 10, 160}, {2, e7, 10, 80}},
         {"7/10=1600.00"}},
        {"100.00 over 1 h on each of three works: the cent left over on the lowest works",
         {{1, 10000, 3, false}},
         {{1, e7, 30, 1}, {1, e7, 10, 1}, {1, e7, 20, 1}},
         {"7/10=33.34", "7/20=33.33", "7/30=33.33"}},
        {"the largest group takes the remainder",
         {{1, 10000, 6, false}},
         {{1, e7, 10, 1}, {1, e7, 20, 2}, {1, e7, 30, 3}},
         {"7/10=16.67", "7/20=33.33", "7/30=50.00"}},
        {"8 of 160 h costed at entry: the other 152 h",
         {{1, 120000, 160, false}},
         {{1, e7, 10, 152}},
         {"7/10=1140.00"}},
        {"hours under two employers stay apart; no employer first",
         {{1, 30000, 30, false}},
         {{1, e8, 10, 10}, {1, e7, 10, 10}, {1, QVariant(), 10, 10}},
         {"-/10=100.00", "7/10=100.00", "8/10=100.00"}},
        {"NUMERO_HORAS 0 and no month row: not valued, nothing else stops",
         {{1, 50000, 0, false}, {3, 30000, 30, false}},
         {{1, e7, 10, 8}, {2, e7, 10, 4}, {3, e7, 10, 30}},
         {"7/10=300.00"},
         2},
        {"an odd rate: the parts still add up",
         {{1, 100001, 7, false}},
         {{1, e7, 10, 2.5}, {1, e7, 20, 2.5}, {1, e7, 30, 2}},
         {"7/10=357.14", "7/20=357.15", "7/30=285.72"}},
    };
    for (const Caso& c : casos) {
        const TRepartoCustos r = RepartirCustos(c.meses, c.horas);
        EXPECT_EQ(Texto(r.custos), c.custos) << c.what;
        // Groups that could not be valued are returned and not dropped in silence: in the case
        // with zero hours and a missing month there are two, and employee 3 is still costed.
        EXPECT_EQ(r.naoValoradas.size(), c.naoValoradas) << c.what;
    }
}

namespace {

// Employer 7; works 10 "Moradia", 20 "Escola", 30 "Ponte"; Ana (1), Rui (2, whose
// hours can be costed at entry), Zé (3) of employer 7; a euro account BK and a dollar account US; bank and works headings.
const char* const kEmpresa =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Empregador Lda');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (10, 'Moradia');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (20, 'Escola');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (30, 'Ponte');\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID) VALUES (1, 'P1', 'Ana', 7);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, VALOR_HORA) VALUES (2, 'P2', 'Rui', 7, 7.5);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID) VALUES (3, 'P3', 'Zé', 7);\n"
    "INSERT INTO TAB_CONTAS (ID, PK, DESIGNACAO, MOEDA_ID) VALUES (1, 'BK', 'Conta à ordem', 'EUR');\n"
    "INSERT INTO TAB_CONTAS (ID, PK, DESIGNACAO, MOEDA_ID) VALUES (2, 'US', 'Conta em dólares', 'USD');\n"
    "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Salários', 'Salários');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.02', 'Mão de obra', 'Mão de obra');\n";

// A company with three employees and a set of options that makes a valid closing of March 2024. A
// test adds hours with horas(), then the month's figures with mes(), changes `opcoes` where it
// needs to, calls fechar() and looks at the movements and at marcas().
struct FechoMesTest : kvtest::CompanyFixture {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresa)));
        // The rate goes to the main database, not the company's. UPDATE OR INSERT works whether or
        // not USD is already there.
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) "
                            "VALUES ('USD', 'Dólar', 1.10) MATCHING (MOEDA_ID);"));
        dm->SetUserName(QStringLiteral("RUI"));
        // Neither `banco` nor `obras` is set here, so both parts are on by default; tests about
        // one part turn the other off.
        opcoes.contaPk = QStringLiteral("BK");
        opcoes.rubricaBanco = QStringLiteral("02");
        // A day in April for the closing of March, on purpose: the movements must take year, month
        // and week from this date (2024, 4, 14), while REF2ID keeps the month closed, 202403.
        opcoes.dataBanco = opcoes.dataObra = QDate(2024, 4, 5);
        opcoes.descricaoBanco = QStringLiteral("Salários de Março");
        // First document number of the individual movements; the listed employees are counted on
        // from here.
        opcoes.numDocInicial = 100;
        opcoes.rubricaObra = QStringLiteral("01.02");
        opcoes.descricaoObra = QStringLiteral("Mão de obra de Março");
        opcoes.numDocObra = QStringLiteral("V2403");
        opcoes.tipoDoc = QStringLiteral("VFA");
        opcoes.observacao = QStringLiteral("Fecho");
    }
    QVariant valor(const QString& sql, const QVariantMap& params = {}) { return kvtest::scalar(db(), sql, params); }
    // A query's rows as text, fields joined with "|", so that a whole result is compared at once
    // and a failure shows complete rows.
    QStringList linhas(const QString& sql) {
        QStringList out;
        FibDataSet* ds = select(sql);
        ds->open();
        for (ds->first(); !ds->eof(); ds->next()) {
            QStringList campos;
            for (int i = 0; i < ds->fieldCount(); ++i) campos << ds->field(i).asString();
            out << campos.join(QLatin1Char('|'));
        }
        return out;
    }
    // Hours of March 2024 on a works; `lancadas` as posted at entry.
    void horas(int pessoa, int obra, double h, bool lancadas = false) {
        // Employer, date and month are fixed. With `lancadas` the row gets OBRA_MOV_OK = 1 but no
        // OBRA_MOV_FECHO, which is what sets hours costed at entry apart from hours costed by a
        // closing.
        exec(QStringLiteral("INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS, "
                            "OBRA_MOV_OK) VALUES (%1, %2, 7, '2024-03-11', 2024, 3, %3, %4);")
                 .arg(pessoa)
                 .arg(obra)
                 .arg(h)
                 .arg(lancadas ? 1 : 0));
    }
    // The month's figures as the database would keep them (an hourly value of its own).
    void mes(int pessoa, double aReceber, double numeroHoras) {
        // Call it after horas(): inserting hours already leaves a row for the month in
        // PESSOAL_INFO, and this overwrites its figures. The UPDATE OR INSERT covers both
        // situations.
        exec(QStringLiteral(
                 "UPDATE OR INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, A_RECEBER, NUMERO_HORAS, "
                 "VALOR_HORA) VALUES (%1, 2024, 3, %2, %3, 10) MATCHING (PESSOAL_ID, ANO, MES);")
                 .arg(pessoa)
                 .arg(aReceber)
                 .arg(numeroHoras));
    }
    QVector<TFuncionarioFecho> todos() { return {{1, "Ana"}, {2, "Rui"}, {3, "Zé"}}; }
    // A new closing object for each call, with `opcoes` as it stands at that moment, so nothing is
    // carried from one closing to the next except through the database.
    TFechoMesVencimentos::Resultado fechar(const QVector<TFuncionarioFecho>& lista, QString* msg = nullptr) {
        TFechoMesVencimentos f(*dm);
        return f.Fechar(2024, 3, lista, opcoes, msg);
    }
    int banco() { return valor(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS")).toInt(); }
    // REF2TIPO = 2 picks the movements written by a closing, the same mark they carry in the bank.
    int obras() { return valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 2")).toInt(); }
    // The marks in one line. Before the slash: employee and FECHADO; after it: employee, rows of
    // hours costed, and how many of them by a closing. "1|0 / 1|2|2" is employee 1 with the month
    // open and two rows, both costed by a closing.
    QString marcas() {
        return linhas(QStringLiteral("SELECT PESSOAL_ID, FECHADO FROM PESSOAL_INFO ORDER BY PESSOAL_ID")).join(
                   QLatin1Char(' ')) +
               QStringLiteral(" / ") +
               linhas(QStringLiteral("SELECT PESSOAL_ID, SUM(OBRA_MOV_OK), SUM(OBRA_MOV_FECHO) FROM PESSOAL_HORAS "
                                     "GROUP BY PESSOAL_ID"))
                   .join(QLatin1Char(' '));
    }
    TFechoMesOpcoes opcoes;
};

} // namespace

// The same month closed three times with different options, each time from a clean state.
TEST_F(FechoMesTest, BankMovementsOnePerEmployeeOrOneForAll) {
    for (int p : {1, 2, 3}) horas(p, 10, 8);
    mes(1, 1000, 8);
    // Nothing to pay to Rui: he gets no movement, yet his place in the list uses up number 101, so
    // the others have 100 and 102.
    mes(2, 0, 8);
    mes(3, 500, 8);
    opcoes.obras = false;
    // OBS is read through COALESCE so that a null note can be told from an empty one.
    const QString sql = QStringLiteral(
        "SELECT CONTA_PK, DATA_DOC, DATA_MOV, DOCUMENTO, DESCRICAO, RUBRICA_ID, CAST(DEBITO AS NUMERIC(18,2)), "
        "CAST(CREDITO AS NUMERIC(18,2)), MOEDA, CAST(CAMBIO AS NUMERIC(18,2)), COALESCE(OBS, '<null>'), ANO, "
        "MES, SEMANA, REF2TIPO, REF2ID FROM BANCOS_MOVIMENTOS ORDER BY ID");
    const struct {
        const char* what;
        bool umSo;
        int nome;
        QStringList rows;
    } casos[] = {
        {"individual, name in the description: 101 goes to the employee with nothing to pay",
         false,
         0,
         {"BK|2024-04-05|2024-04-05|100|Ana|02|1000|0|EUR|1|<null>|2024|4|14|2|202403",
          "BK|2024-04-05|2024-04-05|102|Zé|02|500|0|EUR|1|<null>|2024|4|14|2|202403"}},
        {"individual, name in the note",
         false,
         1,
         {"BK|2024-04-05|2024-04-05|100|Salários de Março|02|1000|0|EUR|1|Ana|2024|4|14|2|202403",
          "BK|2024-04-05|2024-04-05|102|Salários de Março|02|500|0|EUR|1|Zé|2024|4|14|2|202403"}},
        {"one movement for all, with the typed number",
         true,
         0,
         {"BK|2024-04-05|2024-04-05|SAL-03|Salários de Março|02|1500|0|EUR|1|<null>|2024|4|14|2|"
          "202403"}},
    };
    // The typed number counts for the single movement; the individual ones ignore it and go by
    // numDocInicial.
    opcoes.numDoc = QStringLiteral("SAL-03");
    for (const auto& c : casos) {
        // `nome` chooses where the employee's name goes in individual movements: 0 puts it in the
        // description, 1 in the note, with the common description kept.
        opcoes.umSoMovimento = c.umSo;
        opcoes.nomePessoal = c.nome;
        ASSERT_EQ(fechar(todos()), TFechoMesVencimentos::Resultado::Fechado) << c.what << shown();
        EXPECT_EQ(linhas(sql), c.rows) << c.what;
        // The account's balance follows.
        EXPECT_NEAR(valor(QStringLiteral("SELECT SALDO FROM TAB_CONTAS WHERE PK = 'BK'")).toDouble(), -1500, 1e-9)
            << c.what;
        // Puts the state back for the next case: with FECHADO still set there would be nobody left
        // to close. The balance needs no reset, as -1500 is expected in all three cases and so
        // deleting the movements must give the money back.
        exec(QStringLiteral("DELETE FROM BANCOS_MOVIMENTOS; UPDATE PESSOAL_INFO SET FECHADO = 0;"));
    }
}

// Three employees share works 10 and 20, and some hours were costed before. Works 10 adds 750.00 +
// 600.00 + 33.34 = 1383.34, works 20 adds 450.00 + 540.00 + 33.33 = 1023.33, and works 30 has
// 33.33.
TEST_F(FechoMesTest, WorksCostsPerEmployerAndWorksExactAndOnlyForHoursNotYetCosted) {
    horas(1, 10, 100);
    horas(1, 20, 60);
    horas(2, 10, 80);
    horas(2, 10, 8, true); // posted at entry
    horas(2, 20, 72);
    horas(3, 10, 1);
    horas(3, 20, 1);
    horas(3, 30, 1);
    mes(1, 1200, 160);
    // Rui's 160 h include the 8 posted at entry: his rate is 1200 / 160 = 7.50, and 152 h are
    // costed. The 60.00 of the other 8 h must not show up again.
    mes(2, 1200, 160);
    mes(3, 100, 3);
    // Without the bank part the month is not marked as closed, which the marks at the end check.
    opcoes.banco = false;
    // One movement per works is expected below, as all hours have employer 7. The detail line
    // carries the hours costed: 100 + 80 + 1 = 181 on works 10 and 60 + 72 + 1 = 133 on works 20.
    // In the marks Rui has three rows costed but two by this closing.
    ASSERT_EQ(fechar(todos()), TFechoMesVencimentos::Resultado::Fechado) << shown();
    // Ana 750 + 450; Rui 152 of 160 h: 1,140.00 as 600 + 540; Zé 33.34 + 33.33 + 33.33.
    EXPECT_EQ(linhas(QStringLiteral(
                  "SELECT OBRA_ID, ENTIDADE_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, RUBRICA_ID, "
                  "CAST(VALOR AS NUMERIC(18,2)), CAST(TOTAL AS NUMERIC(18,2)), CAST(TOTAL_BASE AS NUMERIC(18,2)), "
                  "CAST(DESCONTO AS NUMERIC(18,2)), CAST(IMPOSTO_VALOR AS NUMERIC(18,2)), MOEDA_ID, "
                  "CAST(CAMBIO AS NUMERIC(18,2)), TIPOVALOR, TIPOMOV, ANO, MES, SEMANA, REF2TIPO, REF2ID, OBS "
                  "FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 2 ORDER BY OBRA_ID")),
              QStringList({"10|7|2024-04-05|V2403|Mão de obra de Março|VFA|01.02|1383.34|1383.34|1383.34|0|0|EUR|1|"
                           "0|0|2024|4|14|2|202403|Fecho",
                           "20|7|2024-04-05|V2403|Mão de obra de Março|VFA|01.02|1023.33|1023.33|1023.33|0|0|EUR|1|"
                           "0|0|2024|4|14|2|202403|Fecho",
                           "30|7|2024-04-05|V2403|Mão de obra de Março|VFA|01.02|33.33|33.33|33.33|0|0|EUR|1|"
                           "0|0|2024|4|14|2|202403|Fecho"}));
    // Each cost is labour: one line of its hours, so that the works count it under that head.
    EXPECT_EQ(
        linhas(QStringLiteral(
            "SELECT M.OBRA_ID, D.TIPO_ARTIGO, CAST(D.QTD AS NUMERIC(18,2)), CAST(D.TOTAL AS NUMERIC(18,2)), "
            "CAST(I.C_MAO_OBRA AS NUMERIC(18,2)) FROM OBRAS_MOVIMENTOS M JOIN OBRAS_MOVIMENTOS_DETALHE D ON "
            "D.PARENT_ID = M.ID JOIN OBRAS_INFO I ON I.OBRA_ID = M.OBRA_ID WHERE M.REF2TIPO = 2 ORDER BY "
            "M.OBRA_ID")),
        QStringList({"10|1|181|1383.34|1383.34", "20|1|133|1023.33|1023.33", "30|1|1|33.33|33.33"}));
    // Exactly what was costed is marked, as costed by a closing; the month stays open.
    EXPECT_EQ(marcas(), QStringLiteral("1|0 2|0 3|0 / 1|2|2 2|3|2 3|3|3"));
    EXPECT_EQ(banco(), 0);
}

// One employee who cannot be valued stops the closing for everybody, including those whose figures
// are complete.
TEST_F(FechoMesTest, HoursWithoutAnHourlyValueAreToldAndNothingIsClosed) {
    // Zé has hours and a salary without its work unit: no hourly value.
    horas(1, 10, 8);
    horas(3, 10, 8);
    // Ana is complete, so the refusal can be put down to Zé alone, and her name must not be in the
    // message.
    mes(1, 80, 8);
    // mes() is not used here, as it always sets an hourly value of 10. The row to update exists
    // already through Zé's hours.
    exec(QStringLiteral("UPDATE PESSOAL_INFO SET VALOR_HORA = 0, A_RECEBER = 0 WHERE PESSOAL_ID = 3;"));
    QString msg;
    EXPECT_EQ(fechar(todos(), &msg), TFechoMesVencimentos::Resultado::Recusado);
    EXPECT_TRUE(
        msg.startsWith(QString::fromUtf8("O mês não foi fechado: os funcionários seguintes têm horas mas "
                                         "não têm valor/hora")))
        << msg.toStdString();
    // The employee is named with the number in brackets.
    EXPECT_TRUE(msg.contains(QString::fromUtf8("Zé (3)"))) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("Ana"))) << msg.toStdString();
    EXPECT_EQ(banco(), 0);
    EXPECT_EQ(obras(), 0);
    // Neither of the two is marked: the refusal comes before anything is kept, also for Ana.
    EXPECT_EQ(marcas(), QStringLiteral("1|0 3|0 / 1|0|0 3|0|0"));
}

// Shows which option writes what, and which of the two marks belongs to which part.
TEST_F(FechoMesTest, TheOptionsDecideWhatIsWrittenAndMarked) {
    horas(1, 10, 100);
    horas(1, 20, 60);
    mes(1, 1200, 160);
    // The cases build on each other in this order, with no reset between them. The third starts
    // with the month already closed by the bank part, and its two rows of hours are still costed;
    // the fourth finds both parts done and the counts stay the same.
    const struct {
        const char* what;
        bool banco, obras;
        int movsBanco, movsObra;
        const char* marcas;
    } casos[] = {
        {"neither: nothing", false, false, 0, 0, "1|0 / 1|0|0"},
        {"bank only: the month closed, the hours untouched", true, false, 1, 0, "1|1 / 1|0|0"},
        {"works only: the hours marked, FECHADO as it was", false, true, 1, 2, "1|1 / 1|2|2"},
        {"both, once more: nothing left", true, true, 1, 2, "1|1 / 1|2|2"},
    };
    for (const auto& c : casos) {
        opcoes.banco = c.banco;
        opcoes.obras = c.obras;
        // The result is not checked because it differs along the table; what counts here is what
        // was written.
        fechar(todos());
        EXPECT_EQ(banco(), c.movsBanco) << c.what;
        EXPECT_EQ(obras(), c.movsObra) << c.what;
        EXPECT_EQ(marcas(), QString::fromLatin1(c.marcas)) << c.what;
    }
}

// First the same month closed twice in a row, then another month closed from two connections that
// overlap for certain.
TEST_F(FechoMesTest, ASecondClosingAndTwoAtOncePayAndCostNobodyTwice) {
    horas(1, 10, 100);
    horas(2, 20, 50);
    mes(1, 1200, 100);
    mes(2, 600, 50);
    ASSERT_EQ(fechar(todos()), TFechoMesVencimentos::Resultado::Fechado) << shown();
    EXPECT_EQ(banco(), 2);
    EXPECT_EQ(obras(), 2);
    QString msg;
    // A month already closed is not an error: it has a result of its own, apart from a refusal,
    // and the message tells that nobody is left.
    EXPECT_EQ(fechar(todos(), &msg), TFechoMesVencimentos::Resultado::NadaAFechar);
    EXPECT_EQ(msg, QString::fromUtf8("Não há funcionários para fechar"));
    EXPECT_EQ(banco(), 2);
    EXPECT_EQ(obras(), 2);
    // Nobody listed.
    EXPECT_EQ(fechar({}, &msg), TFechoMesVencimentos::Resultado::NadaAFechar);
    EXPECT_EQ(msg, QString::fromUtf8("Não há funcionários para fechar"));

    // April, closed from two connections at once: the second waits for the first's locks,
    // then finds the month closed.
    exec(QStringLiteral("INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS) "
                        "VALUES (1, 10, 7, '2024-04-10', 2024, 4, 10);"
                        "UPDATE PESSOAL_INFO SET A_RECEBER = 100, NUMERO_HORAS = 10, VALOR_HORA = 10 WHERE "
                        "ANO = 2024 AND MES = 4;"));
    // The second closing needs a connection of its own, since locks hold back other transactions
    // and the two have to meet in the database.
    std::unique_ptr<db::Database> outra = dm->AttachWorkDatabaseAgain();
    // Written by the second thread and read here after join(), so no mutex is needed.
    TFechoMesVencimentos::Resultado segundo{};
    QString msgSegundo;
    TFechoMesVencimentos primeiro(*dm);
    std::thread t;
    // The closing calls this hook before a phase. Starting the rival at "marcas" means that the
    // first closing is under way and has not finished, so its locks are still held.
    primeiro.antesDaFase = [&](const QString& fase) {
        // The joinable() test keeps the second thread from being started twice: assigning to a
        // std::thread that is still running ends the program.
        if (fase != QStringLiteral("marcas") || t.joinable()) return;
        t = std::thread([&] {
            TFechoMesVencimentos f(*dm, outra.get());
            segundo = f.Fechar(2024, 4, {{1, "Ana"}}, opcoes, &msgSegundo);
        });
        // Holds the first closing until the other connection is seen at its WITH LOCK statement.
        // The overlap then does not depend on timing. When the hook returns, the first goes on,
        // finishes and frees the locks.
        EXPECT_TRUE(kvtest::waitForStatementElsewhere(db(), QStringLiteral("WITH LOCK")));
    };
    const auto resultado = primeiro.Fechar(2024, 4, {{1, "Ana"}}, opcoes);
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a
    // joinable thread would end the program. If the hook was never reached there is no thread to
    // join.
    if (t.joinable()) t.join();
    ASSERT_EQ(resultado, TFechoMesVencimentos::Resultado::Fechado) << shown();
    EXPECT_EQ(segundo, TFechoMesVencimentos::Resultado::NadaAFechar);
    EXPECT_EQ(msgSegundo, QString::fromUtf8("Não há funcionários para fechar"));
    // REF2ID is year x 100 + month, so 202404 picks April and leaves out the movements of March.
    // One in the bank and one on the works: the second closing added nothing.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS WHERE REF2ID = 202404")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2ID = 202404")).toInt(), 1);
}

// The salary is 1000 in euros and the rate is 1.10, so the dollar account is debited 1000 x 1.10 =
// 1100, with the 1000 kept in DEBITO_BASE and the rate on the movement.
TEST_F(FechoMesTest, AnAccountInAnotherCurrencyIsDebitedAtItsRate) {
    horas(1, 10, 8);
    mes(1, 1000, 8);
    opcoes.obras = false;
    opcoes.contaPk = QStringLiteral("US");
    ASSERT_EQ(fechar(todos()), TFechoMesVencimentos::Resultado::Fechado) << shown();
    EXPECT_EQ(linhas(QStringLiteral("SELECT CAST(DEBITO AS NUMERIC(18,2)), CAST(DEBITO_BASE AS NUMERIC(18,2)), "
                                    "MOEDA, CAST(CAMBIO AS NUMERIC(18,2)) FROM BANCOS_MOVIMENTOS")),
              QStringList{"1100|1000|USD|1.1"});
}

// Two kinds of failure: an option missing, which is refused with its own message, and an exception
// in the middle of the work, which is told by one general message.
TEST_F(FechoMesTest, RefusalsAndFailuresWriteNothing) {
    horas(1, 10, 100);
    mes(1, 1000, 100);
    // `muda` spoils the options of a case; `falha` names the phase before which an exception is
    // thrown, and is null where no exception is wanted.
    const struct {
        const char* what;
        std::function<void(TFechoMesOpcoes&)> muda;
        const char* falha; // the phase that fails
        TFechoMesVencimentos::Resultado resultado;
        const char* mensagem;
    } casos[] = {
        {"no account", [](TFechoMesOpcoes& o) { o.contaPk.clear(); }, nullptr,
         TFechoMesVencimentos::Resultado::Recusado, "Deve indicar uma conta bancária!"},
        {"no bank date", [](TFechoMesOpcoes& o) { o.dataBanco = {}; }, nullptr,
         TFechoMesVencimentos::Resultado::Recusado, "Deve indicar uma data!"},
        {"a failure in the works part", [](TFechoMesOpcoes&) {}, "obras", TFechoMesVencimentos::Resultado::Erro,
         "Ocorreu um erro ao efectuar lançamentos!"},
        {"a failure in the marks", [](TFechoMesOpcoes&) {}, "marcas", TFechoMesVencimentos::Resultado::Erro,
         "Ocorreu um erro ao efectuar lançamentos!"},
    };
    for (const auto& c : casos) {
        // Changed on a copy, so that the account cleared in one case is there again in the next.
        TFechoMesOpcoes o = opcoes;
        c.muda(o);
        TFechoMesVencimentos f(*dm);
        // The hook is set just for the cases that name a phase, so the null name is never
        // compared.
        if (c.falha)
            f.antesDaFase = [&](const QString& fase) {
                // Fechar must catch this and return Erro. The zero counts below then prove that
                // whatever the earlier phases had written was undone.
                if (fase == QLatin1String(c.falha)) throw std::runtime_error("falha");
            };
        QString msg;
        EXPECT_EQ(f.Fechar(2024, 3, todos(), o, &msg), c.resultado) << c.what;
        EXPECT_EQ(msg, QString::fromUtf8(c.mensagem)) << c.what;
        EXPECT_EQ(banco(), 0) << c.what;
        EXPECT_EQ(obras(), 0) << c.what;
        // The same untouched state is expected after each case, which is also why the table needs
        // no reset between cases.
        EXPECT_EQ(marcas(), QStringLiteral("1|0 / 1|0|0")) << c.what;
    }
}

// The options are written, turned into text, read back and compared one by one; then an empty set
// of settings is read to see the defaults.
TEST(FechoMesOpcoes, TheSettingsComeBackButTheDatesAreTodays) {
    TFechoMesOpcoes o;
    // Both options are turned off because on is what they fall back to: a value lost on the way
    // would come back as true and be noticed.
    o.banco = false;
    o.contaPk = QStringLiteral("BK");
    o.rubricaBancoTexto = QStringLiteral("Salários");
    o.rubricaBanco = QStringLiteral("02");
    o.descricaoBanco = QStringLiteral("Salários");
    o.umSoMovimento = true;
    o.numDoc = QStringLiteral("S1");
    o.numDocInicial = 100;
    o.nomePessoal = 1;
    o.obras = false;
    o.rubricaObraTexto = QStringLiteral("Mão de obra");
    o.rubricaObra = QStringLiteral("01.02");
    o.descricaoObra = QStringLiteral("Mão de obra");
    o.numDocObra = QStringLiteral("V1");
    o.tipoDoc = QStringLiteral("VFA");
    // Holds a real line break and also a backslash followed by an n. Both have to survive being
    // kept as text, so the escaping must tell one from the other.
    o.observacao = QStringLiteral("linha 1\nlinha 2 \\n fim");
    // An old date, so that getting today's date back cannot be a coincidence.
    o.dataBanco = o.dataObra = QDate(2020, 1, 1);
    TMyIniFile ini;
    o.Escrever(ini);
    // Pins the number of keys in the section, so that a setting added or lost makes the test fail
    // and gets looked at here.
    EXPECT_EQ(ini.ReadSection(QString::fromLatin1(TFechoMesOpcoes::kSeccao)).size(), 17);
    // Goes through the text form and not the object in memory, as the settings would when they are
    // stored and loaded again.
    const TMyIniFile lido = TMyIniFile::FromString(ini.SaveToString());
    TFechoMesOpcoes r;
    r.Ler(lido);
    EXPECT_EQ(r.banco, o.banco);
    EXPECT_EQ(r.contaPk, o.contaPk);
    EXPECT_EQ(r.rubricaBancoTexto, o.rubricaBancoTexto);
    EXPECT_EQ(r.rubricaBanco, o.rubricaBanco);
    EXPECT_EQ(r.descricaoBanco, o.descricaoBanco);
    EXPECT_EQ(r.umSoMovimento, o.umSoMovimento);
    EXPECT_EQ(r.numDoc, o.numDoc);
    EXPECT_EQ(r.numDocInicial, o.numDocInicial);
    EXPECT_EQ(r.nomePessoal, o.nomePessoal);
    EXPECT_EQ(r.obras, o.obras);
    EXPECT_EQ(r.rubricaObraTexto, o.rubricaObraTexto);
    EXPECT_EQ(r.rubricaObra, o.rubricaObra);
    EXPECT_EQ(r.descricaoObra, o.descricaoObra);
    EXPECT_EQ(r.numDocObra, o.numDocObra);
    EXPECT_EQ(r.tipoDoc, o.tipoDoc);
    EXPECT_EQ(r.observacao, o.observacao);
    // Dates are not taken from the earlier closing: a new one starts with today's, in both parts.
    EXPECT_EQ(r.dataBanco, QDate::currentDate());
    EXPECT_EQ(r.dataObra, QDate::currentDate());
    // Absent keys: both options on, individual movements, nothing chosen.
    TFechoMesOpcoes d;
    // An empty set of settings stands for the first use, when nothing has been written yet.
    d.Ler(TMyIniFile());
    EXPECT_TRUE(d.banco);
    EXPECT_TRUE(d.obras);
    EXPECT_FALSE(d.umSoMovimento);
    EXPECT_TRUE(d.contaPk.isEmpty());
    // Null is asked for, not merely empty: a heading nobody chose must be distinguishable from an
    // empty text.
    EXPECT_TRUE(d.rubricaBanco.isNull());
}
