/*
 * Drives the window that moves articles from one VAT rate to another, against a company holding
 * one article priced 12.10 with 21% included. Each test opens the company with its own rights,
 * types 21 and 23 and triggers the update, then compares the questions asked, the log or the
 * article as stored. The first test goes through the command registry and a modal window; the
 * other two build the window directly and never show it. The answer to the question and the modal
 * callback must be set before the action that needs them, since that action blocks until it is
 * answered.
 */
#include "masterdata/tables/windows/ActualizarIVAForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "masterdata/tables/engine/ActualizarIVA.h"
#include "masterdata/windows/MasterDataWindows.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>

using namespace kv;

namespace {

// An article selling VAT-inclusive at 21 and buying net at 21.
const QString kDados = QStringLiteral(
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (101, 'NORMAL', 21, 0, 'PT', "
    "2);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (102, 'NORMAL INC', 21, 1, "
    "'PT', "
    "2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Tubo', 102, 101);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('A1', 12.10);\n");

const QString kPergunta = QStringLiteral("Quer mesmo alterar os preços de venda dos artigos?");

struct ActualizarIVAFormTest : CompanyUserFixture {
    // The sale price and rate of the article, as "12.1 21/1".
    QString artigo() {
        const QString preco =
            workValue(QStringLiteral("SELECT PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'A1'"))
                .toString();
        // The cast drops the decimals of the rate, so the text stays "21/1". The query names no
        // article: a second one in kDados would make the answer ambiguous.
        return preco + QLatin1Char(' ') +
               workValue(QStringLiteral("SELECT CAST(T.TAXA AS INTEGER) || '/' || T.INCLUIDO FROM ARTIGOS A "
                                        "JOIN TAB_IVAS T ON T.ID = A.IVA_VENDA_ID"))
                   .toString();
    }
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        // Pictures are taken only when the variable names a folder; otherwise the call does
        // nothing.
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

} // namespace

// The main window's command opens it; with No to the question the rate moves and the
// price stays; the log shows the run; "Sair" closes with Cancel.
TEST_F(ActualizarIVAFormTest, OpensFromItsCommandAndNoKeepsThePrices) {
    openCompany(kDados, kMenuActualizarIVA, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    RegisterMasterData();
    CommandRegistry& registry = CommandRegistry::instance();
    // The main window's check: the command's access right.
    const CommandRegistry::AccessCheck previous = registry.accessCheck();
    registry.setAccessCheck([this](int id, TRightKind) { return TUserAcessos(*dm).Acede(id); });
    const TCommand* command = registry.commandByKey(QStringLiteral("ActualizarIVA"));
    ASSERT_NE(command, nullptr);
    answer = AnswerNo;
    QStringList memo;
    // Proves that the callback ran; without it, a window that never opened would skip the checks
    // inside unnoticed. It hides the fixture's shown(), hence this->shown() below.
    bool shown = false;
    kvtest::onModal<TActualizarIVAForm>([&](TActualizarIVAForm* w) {
        shown = true;
        EXPECT_EQ(w->windowTitle(), "Actualização de Taxas de IVA");
        w->edtIvaAntigo->setValue(21);
        w->edtIvaNovo->setValue(23);
        w->actActualizarPrecos->trigger();
        // Copied while the window is open, for the checks after it has closed.
        memo = w->mmLog->toPlainText().split('\n');
        screenshot(w, QStringLiteral("actualizar-iva"));
        // The modal call returns only once the window closes, so this comes last.
        w->actSair->trigger();
    });
    EXPECT_TRUE(registry.open(*command));
    // The registry outlives the test, and the check installed above holds a pointer to this
    // fixture, so the previous one goes back.
    registry.setAccessCheck(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(texts, QStringList({kPergunta})) << this->shown();
    EXPECT_EQ(artigo(), "12.1 23/1");
    // Stops here if the log is short, before its lines are read by index.
    ASSERT_GE(memo.size(), 8);
    EXPECT_EQ(memo[1], "Criação da nova taxa de IVA.");
    EXPECT_TRUE(memo.last().startsWith("Conclusão da actualização do IVA: ")) << memo.join('|').toStdString();
    const QString nome =
        workValue(QStringLiteral("SELECT DESIGNACAO FROM TAB_IVAS WHERE TAXA = 23 AND INCLUIDO = 1"))
            .toString();
    // Only the two ends of the name are fixed, which leaves room for decimals between the 23 and
    // the percent sign.
    EXPECT_TRUE(nome.startsWith("IVA A 23") && nome.endsWith("% NOR INCLUIDO")) << nome.toStdString();
}

TEST_F(ActualizarIVAFormTest, YesChangesThePrices) {
    openCompany(kDados, kMenuActualizarIVA, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    TActualizarIVAForm w(*dm);
    w.edtIvaAntigo->setValue(21);
    w.edtIvaNovo->setValue(23);
    w.actActualizarPrecos->trigger();
    EXPECT_EQ(texts, QStringList({kPergunta}));
    // The net price is kept: 12.10 / 1.21 = 10, and 10 * 1.23 = 12.30. The answer is left at the
    // fixture's default, which acts as a yes.
    EXPECT_EQ(artigo(), "12.3 23/1");
}

// Without the change right nothing is asked and nothing moves.
TEST_F(ActualizarIVAFormTest, WithoutTheChangeRightNothingIsAsked) {
    openCompany(kDados, kMenuActualizarIVA, QStringLiteral("ACEDE = 1"));
    TActualizarIVAForm w(*dm);
    w.edtIvaAntigo->setValue(21);
    w.edtIvaNovo->setValue(23);
    w.actActualizarPrecos->trigger();
    // The refusal is the only text, so the question about prices was never reached.
    EXPECT_EQ(texts, QStringList({"Opção não autorizada!"}));
    EXPECT_TRUE(w.mmLog->toPlainText().isEmpty());
    EXPECT_EQ(artigo(), "12.1 21/1");
}
