// The staff hours windows offscreen: the batch of a salary month saved from its window,
// which stays open; the month sheet of one employee, which commits and posts whatever
// way it is left but a confirmed cancel; and their screenshots.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/pessoal/engine/HorasPessoal.h"
#include "works/pessoal/windows/GestaoHorasPessoalForm.h"
#include "works/pessoal/windows/RegHorasPessoalForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace kv;

namespace {

// Drives the two staff hours windows against a seeded database and checks what reaches the tables.
// The script below fixes the start: a salary month that begins on day 21, a daily-paid employee 1,
// an hourly-paid employee 2 and one stored hours row. Each test then sets March 2024, writes rows
// through the window's dataset, leaves or saves through the window's own actions, and reads the
// result back with SQL. Restarting the sequence at 100 lets the queries tell new rows (ID >= 100)
// from the seeded row 1.
const char* const kPessoal =
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD, FACTOR_VALOR) "
    "VALUES ('H', 'Hora', 1, 1) MATCHING (UN_ID);\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD, FACTOR_VALOR) "
    "VALUES ('D', 'Dia', 8, 1) MATCHING (UN_ID);\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Pessoal', 'Mão de obra própria');\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, TIPO_SALARIO, VALOR_HORA, INACTIVO) VALUES (1, 'P1', 'Ana Sousa', "
    "'D', 10, 0);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, TIPO_SALARIO, VALOR_HORA, INACTIVO) VALUES (2, 'P2', 'Bruno Lima', "
    "'H', 9, 0);\n"
    "UPDATE TAB_GERAL SET VENCIMENTOS_INICIO_MES = 21, VENCIMENTOS_LANCA_HORAS = 1, VENCIMENTOS_RUBRICA_ID = "
    "'01';\n"
    "INSERT INTO PESSOAL_HORAS (ID, PESSOAL_ID, OBRA_ID, ANO, MES, DATA, DIA, HORAS, UNIDADES, UNIDADE_ID, "
    "  FACTOR_QTD, FACTOR_VALOR, RUBRICA_ID) VALUES (1, 1, 7, 2024, 3, '2024-03-04', 4, 8, 1, 'D', 8, 1, "
    "'01');\n"
    "ALTER SEQUENCE GEN_PESSOAL_HORAS_ID RESTART WITH 100;\n";

struct HorasPessoalFormTest : CompanyUserFixture {
    void SetUp() override {
        // A fatal assertion inside a helper leaves just the helper, so this wrapper is needed to
        // stop SetUp when the company does not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kPessoal), 40200, kAllRights));
        dm->SetUserName(QStringLiteral("RUI"));
        // The month sheet has its own right, 40210, apart from the 40200 of the batch window.
        grant(kUserId, 40210, kAllRights);
    }
    // Adds and posts one batch row on works 7. Unit and hours are not set here, just the number of
    // units.
    static void linha(DataSet& l, int pessoa, int dia, double unidades) {
        l.append();
        l.setValue(QStringLiteral("PESSOAL_ID"), pessoa);
        l.setValue(QStringLiteral("OBRA_ID"), 7);
        l.setValue(QStringLiteral("DIA"), dia);
        l.setValue(QStringLiteral("UNIDADES"), unidades);
        l.post();
    }
    static void marco2024(QSpinBox* ano, QComboBox* mes) {
        ano->setValue(2024);
        // The index counts from zero, so 2 is March.
        mes->setCurrentIndex(2);
    }
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        // Without the variable nothing happens, not even the resize, so a normal run keeps the
        // window's own size.
        if (out.isEmpty()) return;
        w->resize(1366, 768);
        // Lets the pending resize and layout events run before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

} // namespace

TEST_F(HorasPessoalFormTest, TheBatchIsSavedFromItsWindowWhichStaysOpen) {
    QWidget host;
    // Declared after host, so it is destroyed first. In the other order host would delete a child
    // that lives on the stack.
    TRegHorasPessoalForm w(*dm, &host);
    // Makes the form an embedded child of host. Changing the flags hides a widget, so this has to
    // come before Execute.
    w.setWindowFlags(Qt::Widget);
    grant(kUserId, 40200, QStringLiteral("ACEDE = 0"));
    EXPECT_FALSE(w.Execute());
    EXPECT_EQ(texts.value(0), QString::fromUtf8("Opção não autorizada!"));
    grant(kUserId, 40200, kAllRights);
    texts.clear();

    ASSERT_TRUE(w.Execute());
    // A child counts as visible only while its parent is shown, so the isVisible checks below
    // depend on this.
    host.show();
    EXPECT_EQ(w.edtInicio->value(), 21);
    marco2024(w.edtAno, w.cbMes);
    DataSet& l = w.Dados().Linhas();
    // With the month starting on day 21, day 10 belongs to March itself and day 25 to the end of
    // February.
    linha(l, 1, 10, 1);
    linha(l, 2, 25, 7.5);
    // The name boxes follow the current row, which is the last one posted.
    EXPECT_EQ(w.edtPessoa->text(), QStringLiteral("Bruno Lima"));
    EXPECT_EQ(w.edtObra->text(), QString::fromUtf8("Edifício Sol"));
    screenshot(&w, QStringLiteral("registo-horas-pessoal"));

    // "Eliminar todas as linhas" asks; No keeps them.
    answer = kv::AnswerNo;
    w.btnEliminarTodas->click();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Tem a certeza que quer eliminar todas as linhas?")});
    EXPECT_EQ(l.recordCount(), 2);
    answer = kv::AnswerYes;
    texts.clear();

    w.actGuardar->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(l.recordCount(), 0);
    EXPECT_TRUE(w.isVisible());
    // Day 25 is not before 21, so it becomes 2024-02-25, while day 10 becomes 2024-03-10; both
    // keep salary month 2024/3. The final 1 is OBRA_MOV_OK. The ordered inner query gives LIST its
    // order.
    EXPECT_EQ(workValue(QStringLiteral(
                            "SELECT LIST(PESSOAL_ID || ':' || DATA || ':' || ANO || '/' || MES || ':' || "
                            "OBRA_MOV_OK, ' ') FROM (SELECT * FROM PESSOAL_HORAS WHERE ID >= 100 "
                            "ORDER BY ID)"))
                  .toString(),
              QStringLiteral("1:2024-03-10:2024/3:1 2:2024-02-25:2024/3:1"));
    w.actSair->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(HorasPessoalFormTest, TheMonthSheetPostsWhatItWroteWhenLeftByAnyWayButACancel) {
    QWidget host;
    TGestaoHorasPessoalForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    marco2024(w.edtAno, w.cbMes);
    EXPECT_EQ(w.Pessoa->lblNome->text(), QStringLiteral("Ana Sousa"));
    EXPECT_EQ(w.Dados().Horas().recordCount(), 1);
    EXPECT_EQ(w.edtObra->text(), QString::fromUtf8("Edifício Sol"));

    // An employee no one has: the sheet stays on Ana.
    w.Pessoa->edtObra->setText(QStringLiteral("999"));
    // setText does not emit returnPressed, so the Enter key is simulated by hand. The box then
    // goes back to employee 1.
    emit w.Pessoa->edtObra->returnPressed();
    EXPECT_EQ(texts.value(0), QString::fromUtf8("Funcionário não encontrado!"));
    EXPECT_EQ(w.Pessoa->edtObra->text(), QStringLiteral("1"));
    texts.clear();

    // A row added on Bruno's sheet, then the window closed by its frame.
    w.Pessoa->Botao(2);
    EXPECT_EQ(w.Pessoa->lblNome->text(), QStringLiteral("Bruno Lima"));
    DataSet& h = w.Dados().Horas();
    // PESSOAL_ID is not set here; the 2 found in the stored row comes from the sheet being on
    // Bruno.
    h.append();
    h.setValue(QStringLiteral("DIA"), 5);
    h.setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("H"));
    h.setValue(QStringLiteral("OBRA_ID"), 7);
    h.setValue(QStringLiteral("UNIDADES"), 6);
    h.post();
    screenshot(&w, QStringLiteral("gestao-horas-pessoal"));
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // Reads as employee 2, works 7, 6 units of one hour = 6.00 hours, OBRA_MOV_OK 1, and one works
    // movement pointing back at the row. The cast fixes the two decimals in the text.
    EXPECT_EQ(
        workValue(
            QStringLiteral(
                "SELECT H.PESSOAL_ID || ':' || H.OBRA_ID || ':' || CAST(H.HORAS AS NUMERIC(18,2)) || ':' || "
                "H.OBRA_MOV_OK || ':' || (SELECT COUNT(*) FROM OBRAS_MOVIMENTOS M WHERE "
                "M.REF2TIPO = 20 AND M.REF2ID = H.ID) FROM PESSOAL_HORAS H WHERE H.ID >= 100"))
            .toString(),
        QStringLiteral("2:7:6.00:1:1"));
}

TEST_F(HorasPessoalFormTest, AConfirmedCancelStoresNothing) {
    QWidget host;
    TGestaoHorasPessoalForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    marco2024(w.edtAno, w.cbMes);
    DataSet& h = w.Dados().Horas();
    h.append();
    h.setValue(QStringLiteral("DIA"), 6);
    h.setValue(QStringLiteral("OBRA_ID"), 7);
    h.setValue(QStringLiteral("UNIDADES"), 1);
    h.post();
    // This second row is left unposted on purpose, so the cancel has to drop both a posted row and
    // one still being edited.
    h.append();
    h.setValue(QStringLiteral("DIA"), 7);
    h.setValue(QStringLiteral("OBRA_ID"), 7);
    h.setValue(QStringLiteral("UNIDADES"), 1);
    // The test does not set answer, so it relies on the fixture's initial answer being the one
    // that confirms.
    w.actCancelarSair->trigger();
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("Tem a certeza que quer cancelar todas as alterações que fez?")});
    EXPECT_FALSE(w.isVisible());
    // The one row left is the seeded one, and the script itself writes no works movement.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_HORAS")).toInt(), 1);
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), 0);
}
