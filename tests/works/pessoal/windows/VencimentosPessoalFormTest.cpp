// The salary view and the closing dialog as windows: the month chosen reloads both lists
// and their footers, "Fechar Mês" needs the right to create, the dialog's caption,
// refusals and failures that keep it open, a closing from the view, the settings on the
// next run, and screenshots.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "QStringPrinter.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "works/pessoal/windows/VencimentosFechoMesForm.h"
#include "works/pessoal/windows/VencimentosPessoalForm.h"
#include "works/windows/WorksWindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <stdexcept>

using namespace kv;

namespace {

// March 2024: Ana (1) 1,200.00 for 160 h, 100 on works 10 and 60 on works 20; Rui (2)
// 500.00 for 40 h on works 10; one hours row of April.
const char* const kMes =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Empregador Lda');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (10, 'Moradia');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (20, 'Escola');\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID) VALUES (1, 'P1', 'Ana', 7);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID) VALUES (2, 'P2', 'Rui', 7);\n"
    "INSERT INTO TAB_CONTAS (ID, PK, DESIGNACAO, MOEDA_ID) VALUES (1, 'BK', 'Conta à ordem', 'EUR');\n"
    "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Salários', 'Salários');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.02', 'Mão de obra', 'Mão de obra');\n"
    "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS) "
    "VALUES (1, 10, 7, '2024-03-11', 2024, 3, 100);\n"
    "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS) "
    "VALUES (1, 20, 7, '2024-03-12', 2024, 3, 60);\n"
    "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS) "
    "VALUES (2, 10, 7, '2024-03-12', 2024, 3, 40);\n"
    "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS) "
    "VALUES (2, 10, 7, '2024-04-02', 2024, 4, 8);\n"
    "UPDATE PESSOAL_INFO SET A_RECEBER = 1200, VALOR_HORA = 7.5 WHERE PESSOAL_ID = 1 AND MES = 3;\n"
    "UPDATE PESSOAL_INFO SET A_RECEBER = 500, VALOR_HORA = 12.5 WHERE PESSOAL_ID = 2 AND MES = 3;\n";

// Opens a company on the March 2024 data for each test and gives the tests the view, the dialog's
// choices and a row count. The view is hosted in a plain widget and so can be driven directly,
// while the closing dialog runs modal and has to be driven from a callback registered before it
// opens.
struct VencimentosFormTest : CompanyUserFixture {
    void SetUp() override {
        // SetUp runs before each test, but a static local is initialised once per process, so the
        // works module is registered a single time.
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kMes), TVencimentosPessoalForm::kMenu, kAllRights));
        host.resize(1366, 768);
    }
    // The view hosted (not modal), on March 2024.
    std::unique_ptr<TVencimentosPessoalForm> abrir() {
        auto w = std::make_unique<TVencimentosPessoalForm>(*dm, MembroVencimentosResumo(), &host);
        // An ASSERT cannot be used in a function that returns a value, so a refused Execute is
        // reported here and the test goes on.
        EXPECT_TRUE(w->Execute()) << shown();
        w->MesesComboBox->setCurrentIndex(2);
        // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is
        // sent by hand to make the view take the month.
        emit w->MesesComboBox->activated(2);
        w->AnoEdit->setValue(2024);
        return w;
    }
    // The dialog's choices for a closing of both parts into account BK.
    static void escolher(TVencimentosFechoMesForm* d) {
        d->CBCheckBox->setChecked(true);
        d->ContaBancariaLookupCombo->setValue(QStringLiteral("BK"));
        d->DescricaoTextEdit->setText(QStringLiteral("Salários"));
        d->olLancarNRB->setChecked(true);
        d->NumDocSpinEdit->setValue(100);
        d->COCheckBox->setChecked(true);
        d->Descricao2TextEdit->setText(QStringLiteral("Mão de obra"));
        d->NumDoc2TextEdit->setText(QStringLiteral("V2403"));
    }
    int contar(const char* tabela) {
        // A table name cannot be an SQL parameter, so it is written into the statement.
        return workValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))).toInt();
    }
    // As a member it outlives the views the tests hold in local pointers, so each view is
    // destroyed before its parent.
    QWidget host;
};

} // namespace

TEST_F(VencimentosFormTest, TheMonthChosenReloadsBothListsWithTheirFooters) {
    auto w = abrir();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("APURAMENTO DE VENCIMENTOS DE PESSOAL"));
    EXPECT_EQ(w->MesesComboBox->itemText(2), QString::fromUtf8("Março"));
    // The script updates PESSOAL_INFO without inserting into it, so it relies on the database
    // having made those rows from the earlier inserts.
    EXPECT_EQ(w->Resumo()->recordCount(), 2);
    EXPECT_EQ(w->Detalhe()->recordCount(), 3);
    ui::TDBGrid* r = w->GrelhaResumo();
    // 1200 + 500 for the amounts, and 100 + 60 + 40 for the hours. The PESSOAL_ID footer is 2, the
    // number of employees; a sum of the keys would give 3.
    EXPECT_EQ(r->footerText(QStringLiteral("A_RECEBER")), QStringLiteral("1700,00"));
    EXPECT_EQ(r->footerText(QStringLiteral("NUMERO_HORAS")), QStringLiteral("200,00"));
    EXPECT_EQ(r->footerText(QStringLiteral("PESSOAL_ID")), QStringLiteral("2"));
    EXPECT_FALSE(r->isColumnVisible(QStringLiteral("NOME_ENTIDADE_PATRONAL")));
    // The detail's hours valued at the month's hourly value.
    ui::TDBGrid* d = w->GrelhaDetalhe();
    EXPECT_EQ(d->footerText(QStringLiteral("HORAS")), QStringLiteral("200,00"));
    // 160 h at 7.5 is 1200 and 40 h at 12.5 is 500, so the detail reaches the same 1700 as the
    // summary.
    EXPECT_EQ(d->footerText(QStringLiteral("VALOR_TOTAL")), QStringLiteral("1700,00"));

    // The focused tab is the one the base's commands work on.
    w->Separadores->setCurrentIndex(1);
    // Grid, dataset and original SQL have to change together with the tab, or a command would act
    // on one list with the query of the other.
    EXPECT_EQ(w->MyGrid, d);
    EXPECT_EQ(w->MyDataSet, w->Detalhe());
    EXPECT_EQ(w->MySQLOriginal, w->MySQLOriginal2);
    w->Separadores->setCurrentIndex(0);
    EXPECT_EQ(w->MyDataSet, w->Resumo());

    // April: one employee, one hours row.
    w->MesesComboBox->setCurrentIndex(3);
    emit w->MesesComboBox->activated(3);
    EXPECT_EQ(w->Resumo()->recordCount(), 1);
    EXPECT_EQ(w->Detalhe()->recordCount(), 1);
    // The report variables of the month.
    QVariantHash v;
    w->VariaveisDoRelatorio(v);
    EXPECT_EQ(v.value(QStringLiteral("Ano")).toInt(), 2024);
    // The report's month counts from 1, so combo index 3 gives 4.
    EXPECT_EQ(v.value(QStringLiteral("Mes")).toInt(), 4);
    EXPECT_EQ(v.value(QStringLiteral("NomeMes")).toString(), QStringLiteral("Abril"));
}

TEST_F(VencimentosFormTest, ClosingTheMonthNeedsTheRightToCreateAndReloadsTheView) {
    auto w = abrir();
    // Leaves access to the view but not the right to create, so the view stays usable while the
    // closing is refused.
    grant(QStringLiteral("ACEDE = 1"));
    texts.clear();
    bool abriu = false;
    // Registered although no dialog is expected: should one open, it is rejected at once and the
    // flag makes the test fail.
    kvtest::onModal<TVencimentosFechoMesForm>([&](TVencimentosFechoMesForm* f) {
        abriu = true;
        f->reject();
    });
    w->FecharMesAct->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    EXPECT_FALSE(abriu);
    // The wait above was never used up, so it is dropped before the next one for the same dialog
    // type is registered.
    kvtest::cancelModalWaits();

    grant(kAllRights);
    texts.clear();
    QString legenda;
    // The callback has to be in place before the trigger, which does not return until the modal
    // dialog is closed.
    kvtest::onModal<TVencimentosFechoMesForm>([&](TVencimentosFechoMesForm* f) {
        legenda = f->windowTitle();
        escolher(f);
        f->AvancarButton->click();
    });
    w->FecharMesAct->trigger();
    EXPECT_EQ(legenda, QString::fromUtf8("VENCIMENTOS DE PESSOAL: FECHO DO MÊS 3/2024"));
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // One movement per employee, with document numbers counting up from the 100 set in escolher.
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(DOCUMENTO || ':' || DESCRICAO || ':' || "
                                       "CAST(DEBITO AS NUMERIC(18,2)), ' ') FROM (SELECT * FROM BANCOS_MOVIMENTOS "
                                       "ORDER BY ID)"))
                  .toString(),
              QStringLiteral("100:Ana:1200.00 101:Rui:500.00"));
    // Each employee's hours are charged to the works at that employee's hourly value. Works 10
    // gets 100 x 7.5 + 40 x 12.5 = 1250 and works 20 gets 60 x 7.5 = 450, together the 1700 paid.
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(OBRA_ID || ':' || CAST(TOTAL AS NUMERIC(18,2)), ' ') FROM "
                                       "(SELECT * FROM OBRAS_MOVIMENTOS ORDER BY OBRA_ID)"))
                  .toString(),
              QStringLiteral("10:1250.00 20:450.00"));
    // The view read again: the month closed, the hours posted.
    w->Separadores->setCurrentIndex(1);
    EXPECT_EQ(w->Detalhe()->value(QStringLiteral("OBRA_MOV_OK")).toInt(), 1);
}

TEST_F(VencimentosFormTest, RefusalsAndFailuresKeepTheDialogOpenAndTheSettingsComeBack) {
    // Both runs below use this same reference, so the second shows what the first left behind.
    TVencimentosFechoMesForm& f = EnsureVencimentosFechoMesForm(*dm);
    const QVector<TFuncionarioFecho> lista{{1, "Ana"}, {2, "Rui"}};
    QStringList passos;
    kvtest::onModal<TVencimentosFechoMesForm>([&](TVencimentosFechoMesForm* d) {
        // No account: the message, the dialog stays.
        escolher(d);
        // An empty variant clears the account chosen by escolher, while the bank part stays
        // ticked.
        d->ContaBancariaLookupCombo->setValue(QVariant());
        texts.clear();
        d->AvancarButton->click();
        // The state is noted while the dialog is still up, since isVisible could not tell anything
        // after Execute returns.
        passos << texts.join(QLatin1Char('|')) + (d->isVisible() ? QStringLiteral(" (aberta)") : QString());
        // A failure in the marks: the message, nothing stored, the dialog stays.
        d->ContaBancariaLookupCombo->setValue(QStringLiteral("BK"));
        // The hook receives the name of each phase, and throwing in "marcas" breaks off a closing
        // that is otherwise valid. The dialog turns the exception into its own message.
        d->antesDaFase = [](const QString& fase) {
            if (fase == QStringLiteral("marcas")) throw std::runtime_error("falha");
        };
        texts.clear();
        d->AvancarButton->click();
        passos << texts.join(QLatin1Char('|')) + (d->isVisible() ? QStringLiteral(" (aberta)") : QString());
        // The form is used again after this callback, so the hook must not stay set.
        d->antesDaFase = nullptr;
        // What is left as the next run's settings.
        d->olLancar1RB->setChecked(true);
        d->NumDocTextEdit->setText(QStringLiteral("S-03"));
        d->NomeNaNotaRB->setChecked(true);
        d->TipoDocLookupCombo->setValue(QStringLiteral("VFA"));
        d->NotaMemo->setPlainText(QStringLiteral("Duas\nlinhas"));
        // A date unlike today's, to show that the dates are not among the settings kept.
        d->DataBancoEdit->setDate(QDate(2020, 1, 1));
        // Leaving by Cancel still keeps the choices; the second run reads them back.
        d->CancelarButton->click();
    });
    // False because the dialog ended in a cancel, whatever was tried before it.
    EXPECT_FALSE(f.Execute(2024, 3, lista));
    EXPECT_EQ(passos, QStringList({QString::fromUtf8("Deve indicar uma conta bancária! (aberta)"),
                                   QString::fromUtf8("Ocorreu um erro ao efectuar lançamentos! (aberta)")}));
    // The failed attempt must leave no trace in any of the three places a closing writes to: bank
    // movements, works movements and the closed mark.
    EXPECT_EQ(contar("BANCOS_MOVIMENTOS"), 0);
    EXPECT_EQ(contar("OBRAS_MOVIMENTOS"), 0);
    EXPECT_EQ(workValue(QStringLiteral("SELECT SUM(FECHADO) FROM PESSOAL_INFO")).toInt(), 0);

    TFechoMesOpcoes lidas;
    kvtest::onModal<TVencimentosFechoMesForm>([&](TVencimentosFechoMesForm* d) {
        // Copied out at once, before anything is changed, so these are the values the dialog
        // opened with.
        lidas = d->Opcoes();
        d->CancelarButton->click();
    });
    EXPECT_FALSE(f.Execute(2024, 3, lista));
    EXPECT_EQ(lidas.contaPk, QStringLiteral("BK"));
    EXPECT_TRUE(lidas.umSoMovimento);
    EXPECT_EQ(lidas.numDoc, QStringLiteral("S-03"));
    EXPECT_EQ(lidas.nomePessoal, 1);
    EXPECT_EQ(lidas.tipoDoc, QStringLiteral("VFA"));
    EXPECT_EQ(lidas.observacao, QStringLiteral("Duas\nlinhas"));
    // Not touched after escolher in the first run, so it shows that the works half is remembered
    // too.
    EXPECT_EQ(lidas.descricaoObra, QString::fromUtf8("Mão de obra"));
    EXPECT_EQ(lidas.dataBanco, QDate::currentDate());
    EXPECT_EQ(lidas.dataObra, QDate::currentDate());
}

TEST_F(VencimentosFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Reported as skipped rather than passed when no directory is given.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    auto w = abrir();
    w->resize(1366, 768);
    // The view is a child of host and is not on screen until host is shown.
    host.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(out + QStringLiteral("/apuramento-vencimentos.png")));
    w->Separadores->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(out + QStringLiteral("/apuramento-vencimentos-horas.png")));
    bool gravou = false;
    kvtest::onModal<TVencimentosFechoMesForm>([&](TVencimentosFechoMesForm* d) {
        escolher(d);
        QCoreApplication::processEvents();
        gravou = d->grab().save(out + QStringLiteral("/fecho-de-mes.png"));
        // Cancelled after the picture, so the closing is not carried out and Execute can return.
        d->CancelarButton->click();
    });
    EnsureVencimentosFechoMesForm(*dm).Execute(2024, 3, {{1, "Ana"}, {2, "Rui"}});
    // Stays false if the dialog never opened as well as if the file could not be written.
    EXPECT_TRUE(gravou);
}
