// The works movements batch entries as windows: the six commands and their rights, a
// batch typed and written from the window, leaving with rows asks, and a screenshot.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/engine/RegistoMovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"
#include "works/movimentos/windows/RegistoMovimentosObrasForm.h"
#include "works/windows/WorksWindows.h"

#include <QAction>
#include <QApplication>

using namespace kv;

namespace {

// Neither works has a movement, so whatever the table holds after a batch is written came from
// that batch.
const char* const kLoteObras =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (21, 'F21', 'Betões SA');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (9, 'Moradia T3 em Braga');\n";

// The entry windows answer to 20030, one below the register's 20031. The rows typed here live in
// memory tables until they are saved, so m2 can build a batch without touching the database, and
// the tests decide whether it is written, kept or only pictured.
struct RegistoMovimentosFormTest : CompanyUserFixture {
    void SetUp() override {
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kLoteObras), 20030, kAllRights));
    }
    // M2 of the batch: typed on works 7 with lines on works 7, 7 and 9.
    void m2(TRegistoMovimentosObrasForm& w) {
        MemTable& m = w.Dados().Movimentos();
        m.append();
        m.setValue(QStringLiteral("OBRA_ID"), 7);
        m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("M2"));
        m.setValue(QStringLiteral("ENTIDADE_ID"), 21);
        m.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Ferro e betão para duas obras"));
        m.post();
        MemTable& l = w.Dados().Detalhes();
        const struct {
            int obra;
            double qtd, preco, desconto;
            const char* designacao;
        } linhas[] = {{7, 2, 10, 0, "Varão de ferro 12"}, {7, 4, 2.5, 1, "Betão C25"}, {9, 1, 100, 0, "Cofragem"}};
        for (const auto& x : linhas) {
            l.append();
            l.setValue(QStringLiteral("OBRA_ID"), x.obra);
            l.setValue(QStringLiteral("DESIGNACAO"), QString::fromUtf8(x.designacao));
            l.setValue(QStringLiteral("QTD"), x.qtd);
            l.setValue(QStringLiteral("PRECO"), x.preco);
            l.setValue(QStringLiteral("DESCONTO"), x.desconto);
            // Adds 23% on top of the net amount while the line is still being edited, before its
            // post: 20 becomes 24.60 and 9 becomes 11.07. The line of works 9 gets no tax and
            // stays at 100, which makes the two works easy to tell apart in the result.
            if (x.obra == 7) w.Dados().Regras().RecalcDetalhe(l, TBotaoValor::ImpostoSobreBase, 23);
            l.post();
        }
    }
};

} // namespace

// The menus here end in 0, where the registers' end in 1. Each round is first refused with ACEDE =
// 0, then opened with full rights, and the tabs opened so far stay in place, so the index of the
// new one is the count taken before it.
TEST_F(RegistoMovimentosFormTest, SixCommandsOpenSixTabsOnlyWithTheirRights) {
    const struct {
        const char* comando;
        int menu;
        const char* caption;
    } cases[] = {
        {"RegistoMovsCustos", 20030, "Lançamento de Custos em Obra"},
        {"RegistoMovsReceitas", 20040, "Lançamento de Receitas em Obra"},
        {"RegistoMovsOrcamentosFor", 20060, "Lançamento de Orçamentos de Custo em Obra"},
        {"RegistoMovsOrcamentosCli", 20050, "Lançamento de Orçamentos de Venda em Obra"},
        {"RegistoMovsMedicoesCli", 20070, "Lançamento de Medições de Clientes em Obra"},
        {"RegistoMovsMedicoesFor", 20080, "Lançamento de Medições de Fornecedores em Obra"},
    };
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    for (const auto& c : cases) {
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando));
        ASSERT_TRUE(cmd) << c.comando;
        const int antes = main.tabs()->count();
        grant(kUserId, c.menu, QStringLiteral("ACEDE = 0"));
        texts.clear();
        main.RunCommand(*cmd, QString());
        // The command's result is not looked at here; no new tab and the message below are what
        // count as a refusal.
        EXPECT_EQ(main.tabs()->count(), antes) << c.comando;
        EXPECT_EQ(texts.value(0), QString::fromUtf8("Opção não autorizada!")) << c.comando;
        grant(kUserId, c.menu, kAllRights);
        texts.clear();
        EXPECT_TRUE(main.RunCommand(*cmd, QString())) << c.comando << shown();
        ASSERT_EQ(main.tabs()->count(), antes + 1) << c.comando;
        QWidget* tab = main.tabs()->widget(antes);
        auto* w = qobject_cast<TRegistoMovimentosObrasForm*>(tab);
        if (!w) w = tab->findChild<TRegistoMovimentosObrasForm*>();
        ASSERT_TRUE(w) << c.comando;
        EXPECT_EQ(main.tabs()->tabText(antes), QString::fromUtf8(c.caption));
        // A batch may mix works, so its grid shows the works number and name for every kind.
        EXPECT_TRUE(w->Grid->isColumnVisible(QStringLiteral("OBRA_ID"))) << c.comando;
        EXPECT_TRUE(w->Grid->isColumnVisible(QStringLiteral("OBRA_NOME"))) << c.comando;
        EXPECT_FALSE(w->Grid->isColumnVisible(QStringLiteral("ANO"))) << c.comando;
    }
}

// The same batch goes through the three ways out: leaving, cancelling and saving. The first two
// are answered No, so the rows survive to be written by the third.
TEST_F(RegistoMovimentosFormTest, ABatchTypedAndWrittenFromTheWindowAndLeavingAsks) {
    QWidget host;
    TRegistoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    // m2 is a separate function, so without the macro a fatal failure in it would not stop this
    // test.
    ASSERT_NO_FATAL_FAILURE(m2(w));

    // Leaving with rows asks; No keeps the window.
    host.show();
    // The answer given to the next question. It has to be set before the action, because the
    // question is asked and answered inside the call.
    answer = kv::AnswerNo;
    texts.clear();
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(texts, QStringList{QStringLiteral("Existem registos por guardar. Pretende sair?")});
    EXPECT_TRUE(w.isVisible());
    answer = kv::AnswerYes;

    // "Cancelar Linhas" asks; No keeps what was typed.
    answer = kv::AnswerNo;
    texts.clear();
    w.actCancelarLinhas->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Tem a certeza que quer anular as linhas que introduziu?")});
    EXPECT_EQ(w.Dados().Movimentos().recordCount(), 1);
    // Counts the lines of the whole batch, the two of works 7 and the one of works 9.
    EXPECT_EQ(w.Dados().TotalDetalhes(), 3);
    answer = kv::AnswerYes;

    w.actGuardarLinhas->trigger();
    // One movement was typed, but its lines are on two works, so two are written: works 7 gets
    // 24.60 + 11.07 = 35.67 and works 9 gets 100. The inner query sets the order in which LIST
    // joins them, and the cast gives both totals two decimals.
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(OBRA_ID || ':' || CAST(TOTAL AS NUMERIC(18,2)), ' ') FROM "
                                       "(SELECT * FROM OBRAS_MOVIMENTOS ORDER BY ID)"))
                  .toString(),
              QStringLiteral("7:35.67 9:100.00"));
    // A successful save empties the batch, and with no rows left the window closes without asking.
    EXPECT_EQ(w.Dados().Movimentos().recordCount(), 0);
    texts.clear();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(RegistoMovimentosFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QWidget host;
    host.resize(1366, 768);
    TRegistoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute());
    // The batch is typed so that the picture shows a filled grid; it is never saved.
    ASSERT_NO_FATAL_FAILURE(m2(w));
    w.resize(1366, 768);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/lancamento-custos-obra.png")));
}
