// The works movements registers as windows: the six commands and their rights, the
// columns of each kind, closed works, the works box, a posted row and a screenshot.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"
#include "works/windows/WorksWindows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace kv;

namespace {

// Works 5 open with three costs (one of them posted by an invoice), 6 inactive;
// supplier 21.
const char* const kObras =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (21, 'F21', 'Betões SA');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (5, 'Moradia T3 em Braga');\n"
    "INSERT INTO OBRAS (ID, NOME, INACTIVO) VALUES (6, 'Armazém', 1);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, ENTIDADE_ID, TIPOVALOR, "
    "VALOR, "
    "IMPOSTO_TAXA, IMPOSTO_VALOR, TOTAL) VALUES (5, '2024-03-01', 'F100', 'Cimento', 'VFA', 21, 0, 100, 23, "
    "23, "
    "123);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, ENTIDADE_ID, TIPOVALOR, "
    "VALOR, "
    "TOTAL) VALUES (5, '2024-03-05', 'NC7', 'Devolução de areia', 'VFA', 21, 1, -40, -40);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, ENTIDADE_ID, TIPOVALOR, "
    "VALOR, "
    "TOTAL, REF2TIPO, REF2ID) VALUES (5, '2024-03-09', '12', 'FACTURA DE FORNECEDOR A/12', 'VFA', 21, 0, "
    "250, "
    "250, 10, 1);\n";

// Works 5 is the one the register opens on. Two of its costs were entered by hand, and the third
// carries REF2TIPO 10, which marks it as posted by a document. SetUp passes the rights of 20031,
// enough for the costs window; the test of the six commands grants the other menus itself.
struct GestaoMovimentosTest : CompanyUserFixture {
    void SetUp() override {
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kObras), 20031, kAllRights));
    }
};

} // namespace

// Each command is run twice in the same main window, first without access and then with it, so a
// refusal and an opening are compared under otherwise equal conditions. The last field of a case
// tells whether the "TIPOVALOR" column shows: for costs and revenues it does, for budgets and
// measurements it does not.
TEST_F(GestaoMovimentosTest, SixCommandsOpenSixTabsOnlyWithTheirRights) {
    const struct {
        const char* comando;
        int menu;
        const char* caption;
        bool colunaTipoValor;
    } cases[] = {
        {"GestaoMovsCustos", 20031, "Gestão de Lançamento de Custos em Obra", true},
        {"GestaoMovsReceitas", 20041, "Gestão de Lançamento de Receitas em Obra", true},
        {"GestaoMovsOrcamentosFor", 20061, "Gestão de Lançamento de Orçamentos de Custo em Obra", false},
        {"GestaoMovsOrcamentosCli", 20051, "Gestão de Lançamento de Orçamentos de Venda em Obra", false},
        {"GestaoMovsMedicoesCli", 20071, "Gestão de Lançamento de Medições de Clientes em Obra", false},
        {"GestaoMovsMedicoesFor", 20081, "Gestão de Lançamento de Medições de Fornecedores em Obra", false},
    };
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    for (const auto& c : cases) {
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando));
        // A key missing from the registry gives null, and the test stops here before the command
        // is dereferenced.
        ASSERT_TRUE(cmd) << c.comando;
        // Serves twice: as the count a refused command must leave unchanged, and as the index of
        // the new tab, which is added at the end. The tabs are not closed between rounds, so it
        // grows from one case to the next.
        const int antes = main.tabs()->count();
        grant(kUserId, c.menu, QStringLiteral("ACEDE = 0"));
        texts.clear();
        main.RunCommand(*cmd, QString());
        EXPECT_EQ(main.tabs()->count(), antes) << c.comando;
        // value(0) gives an empty text when nothing was shown, where indexing an empty list would
        // abort the run.
        EXPECT_EQ(texts.value(0), QString::fromUtf8("Opção não autorizada!")) << c.comando;
        // The main window stays open while the rights change, so the command has to look them up
        // again when it runs.
        grant(kUserId, c.menu, kAllRights);
        texts.clear();
        EXPECT_TRUE(main.RunCommand(*cmd, QString())) << c.comando << shown();
        ASSERT_EQ(main.tabs()->count(), antes + 1) << c.comando;
        QWidget* tab = main.tabs()->widget(antes);
        auto* w = qobject_cast<TGestaoMovimentosObrasForm*>(tab);
        // The page may be the form itself or a container around it; both are accepted.
        if (!w) w = tab->findChild<TGestaoMovimentosObrasForm*>();
        ASSERT_TRUE(w) << c.comando;
        EXPECT_EQ(main.tabs()->tabText(antes), QString::fromUtf8(c.caption));
        EXPECT_EQ(w->Grid->isColumnVisible(QStringLiteral("TIPOVALOR")), c.colunaTipoValor) << c.comando;
    }
}

// One window goes through the states that limit editing: a posted row, an ordinary row, an
// inactive works and an unknown works number. The dataset reference m is kept throughout, since
// changing works reloads the same dataset.
TEST_F(GestaoMovimentosTest, AClosedWorksTakesNoBookingsAndThePostedRowOnlyItsDescription) {
    QWidget host; // hosted, as in a tab: shown, not modal
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    FibDataSet& m = w.Dados().Movimentos();
    // No works was chosen: Execute alone brings up works 5 and its three costs.
    EXPECT_EQ(m.recordCount(), 3);
    EXPECT_EQ(w.Obra->lblNome->text(), QStringLiteral("Moradia T3 em Braga"));
    EXPECT_EQ(m.value(QStringLiteral("NOME_ENTIDADE")).toString(), QString::fromUtf8("Betões SA"));
    for (QAction* a : {w.actInserir, w.actAlterar}) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

    // The posted row (the last one): "Valor" read-only, its description saved.
    ASSERT_TRUE(TMovimentosObras::Lancado(m));
    // The read-only columns belong to the current row, not to the grid: the same column is free
    // again once the dataset moves to the first row, further down.
    EXPECT_TRUE(w.Grid->styleModel()->readOnlyColumns.contains(QStringLiteral("VALOR")));
    EXPECT_FALSE(w.Grid->styleModel()->readOnlyColumns.contains(QStringLiteral("DESCRICAO")));
    EXPECT_FALSE(w.actEliminar->isEnabled());
    m.edit();
    m.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Cimento e areia"));
    w.actGuardar->trigger();
    // The posted row is the one with REF2TIPO 10, so the query needs no id.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT DESCRICAO FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 10")).toString(),
        QStringLiteral("Cimento e areia"));
    m.first();
    EXPECT_FALSE(w.Grid->styleModel()->readOnlyColumns.contains(QStringLiteral("VALOR")));

    // Next works, inactive: the five commands off, the engine refuses too.
    w.Obra->Botao(2);
    EXPECT_EQ(w.Obra->edtObra->text(), QStringLiteral("6"));
    for (QAction* a : {w.actInserir, w.actGuardar, w.actAlterar, w.actCancelar, w.actEliminar})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

    // A works no one has: the warning, the works stays.
    texts.clear();
    w.Obra->edtObra->setText(QStringLiteral("999"));
    // setText alone does not signal Enter, so the signal is emitted by hand to make the box look
    // the number up.
    emit w.Obra->edtObra->returnPressed();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Obra não encontrada!")});
    // The warning leaves the register on works 6 and does not empty it, which is why going back
    // one works below reaches 5.
    EXPECT_EQ(w.Dados().ObraId().toInt(), 6);
    w.Obra->Botao(1);
    EXPECT_EQ(w.Dados().ObraId().toInt(), 5);
    EXPECT_EQ(m.recordCount(), 3);
}

// The buttons work on a row still being typed, and the last cancel discards it. First pass: 100
// less a discount of 10 is 90, 23% of it is 20.70, and the total is 110.70.
TEST_F(GestaoMovimentosTest, DiscountAndTaxButtonsTakeTheNumberInTheCell) {
    QWidget host;
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    FibDataSet& m = w.Dados().Movimentos();
    m.append();
    m.setValue(QStringLiteral("VALOR"), 100);
    m.setValue(QStringLiteral("DESCONTO"), 10);
    w.BotaoColuna(QStringLiteral("DESCONTO"), 0);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("DESCONTO")).toDouble(), 10);
    m.setValue(QStringLiteral("IMPOSTO_TAXA"), 23);
    w.BotaoColuna(QStringLiteral("IMPOSTO_TAXA"), 0);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("IMPOSTO_VALOR")).toDouble(), 20.7);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("TOTAL")).toDouble(), 110.7);
    // "%-": the tax is inside the value typed.
    m.setValue(QStringLiteral("VALOR"), 123);
    m.setValue(QStringLiteral("DESCONTO"), 0);
    w.BotaoColuna(QStringLiteral("IMPOSTO_TAXA"), 1);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("IMPOSTO_VALOR")).toDouble(), 23);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("VALOR")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("TOTAL")).toDouble(), 123);
    m.cancel();
}

TEST_F(GestaoMovimentosTest, Screenshot) {
    // The folder has to exist already, because saving an image does not create it; the save would
    // return false and fail the check.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QWidget host;
    host.resize(1366, 768);
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute());
    w.resize(1366, 768);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/gestao-movimentos-custos.png")));
}
