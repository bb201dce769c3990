// The works, staff and equipment windows on a company as a new one starts: each register
// and batch saves a row with what the company brings; typed work is lost only on the
// user's word, whichever way the window or the program is left; a movement's lines go to
// other works through the column chooser; the costs batch is a tab.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/PageControl.h"
#include "works/common/windows/BarraVistas.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"
#include "works/equipamentos/engine/GestaoCustosEquipamentos.h"
#include "works/equipamentos/engine/HorasEquipamentos.h"
#include "works/equipamentos/windows/GestaoCustosEquipamentosForm.h"
#include "works/equipamentos/windows/GestaoHorasEquipForm.h"
#include "works/equipamentos/windows/RegCustosEquipamentosForm.h"
#include "works/equipamentos/windows/RegHorasEquipamentosForm.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/engine/RegistoMovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"
#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"
#include "works/movimentos/windows/RegistoMovimentosObrasForm.h"
#include "works/pessoal/engine/FinanPessoal.h"
#include "works/pessoal/engine/HorasPessoal.h"
#include "works/pessoal/windows/GestaoHorasPessoalForm.h"
#include "works/pessoal/windows/RegFinanPessoalForm.h"
#include "works/pessoal/windows/RegHorasPessoalForm.h"
#include "works/windows/WorksWindows.h"

#include <QAction>
#include <QApplication>

using namespace kv;

namespace {

// What a user adds to a new company before the first booking: a supplier, a customer,
// two works, an employee on a monthly salary, a crane.
const char* const kEmpresaNova =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (21, '21', 'Betões SA');\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, '11', 'Dono da Obra');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (9, 'Moradia T3');\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, SALARIO, TIPO_SALARIO, INACTIVO) "
    "VALUES (1, '1', 'Ana Sousa', 1600, 'MES', 0);\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME, UNIDADE1_ID, PRECO_UN1, INACTIVO, LANCA_CUSTO) "
    "VALUES (5, 'Grua torre', 'H', 25, 0, 1);\n";

// Six kinds, each taken through a register and a batch window, give the twelve rows the first test
// expects. The enum's integer value also goes into each document number, so no two rows of one
// window type share a number.
const TRegMovTipoDlg kTipos[] = {rmtdCustos,          rmtdReceitas,    rmtdOrcamentosCusto,
                                 rmtdOrcamentosVenda, rmtdMedicoesCli, rmtdMedicoesFor};

// Gives each test a freshly opened company with full rights on the works menus. The tests lean on
// three things from the base fixture: dm is the data module handed to each window, texts collects
// the messages shown, and answer is the reply given to the next question.
struct ObrasEmpresaNova : CompanyUserFixture {
    void SetUp() override {
        // The static initialiser runs once per process, while SetUp runs before each test, so the
        // works commands are registered a single time. They must be in the registry before tab()
        // looks one up by key.
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        // A fatal assertion inside a called function ends that function alone. The macro carries
        // the failure up, so SetUp stops here instead of granting rights on a company that did not
        // open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresaNova), 20030, kAllRights));
        dm->SetUserName(QStringLiteral("RUI"));
        for (int menu : {20031, 20040, 20041, 20050, 20051, 20060, 20061, 20070, 20071, 20080, 20081, 40150,
                         40200, 40210, 50200, 50250, 50300, 50350})
            grant(kUserId, menu, kAllRights);
        // Several checks expect texts to be empty without clearing it first, so whatever was
        // collected while the company opened must not reach them.
        texts.clear();
    }
    // The argument is pasted after FROM as it stands, so it may carry a condition as well as a
    // table name, as in "EQUIPAMENTOS_CUSTOS WHERE OK = 1".
    int conta(const QString& onde) {
        return workValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(onde)).toInt();
    }
    // Runs a command and returns the page it added. The page count taken beforehand is the index
    // of a page appended at the end: with 2 pages open, the new one is widget(2). The result is
    // null when the command is unknown or the count did not grow, so a window that opens outside
    // the tabs, or a tab that was already there, fails the caller's check.
    QWidget* tab(TMainForm& main, const char* comando) {
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        if (!cmd) return nullptr;
        const int antes = main.tabs()->count();
        main.RunCommand(*cmd, QString());
        return main.tabs()->count() > antes ? main.tabs()->widget(antes) : nullptr;
    }
    // The page may be the form itself or a container around it, so both are tried. Null goes in
    // and comes out as null, which lets a test chain janela(tab(...)) and assert once on the
    // result.
    template <class Form> static Form* janela(QWidget* tab) {
        if (!tab) return nullptr;
        auto* w = qobject_cast<Form*>(tab);
        return w ? w : tab->findChild<Form*>();
    }
};

} // namespace

TEST_F(ObrasEmpresaNova, EveryRegisterAndBatchSavesARowWithWhatTheCompanyBrings) {
    // The six registers and the six batch entries, each kind with its ready type.
    for (TRegMovTipoDlg tipo : kTipos) {
        const std::string kind = std::to_string(static_cast<int>(tipo));
        {
            // The host is declared before the form on purpose. Locals are destroyed in reverse
            // order, so the form leaves its parent first; the other way round, the host would try
            // to delete a child that lives on the stack.
            QWidget host;
            TGestaoMovimentosObrasForm w(*dm, tipo, &host);
            ASSERT_TRUE(w.Execute()) << kind << shown();
            FibDataSet& m = w.Dados().Movimentos();
            m.append();
            m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("R%1").arg(static_cast<int>(tipo)));
            m.setValue(QStringLiteral("VALOR"), 100);
            // The test never sets TIPO_DOC, so a value here was filled in by the window when the
            // row was appended. It is read before the save, while the row is still in edit.
            EXPECT_FALSE(m.value(QStringLiteral("TIPO_DOC")).isNull()) << kind;
            // The row was not posted, so the save action has to take a row still in edit. The
            // batch below posts first, because its rows are gathered in memory before they are
            // written.
            w.actGuardar->trigger();
            EXPECT_TRUE(texts.isEmpty()) << kind << shown();
            texts.clear();
        }
        {
            QWidget host;
            TRegistoMovimentosObrasForm w(*dm, tipo, &host);
            ASSERT_TRUE(w.Execute()) << kind << shown();
            MemTable& m = w.Dados().Movimentos();
            m.append();
            // Works 9 marks the batch's rows. The register sets no works at all and its rows come
            // out with 7, so the two sources can be told apart in the list checked after the loop.
            m.setValue(QStringLiteral("OBRA_ID"), 9);
            m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("L%1").arg(static_cast<int>(tipo)));
            m.setValue(QStringLiteral("VALOR"), 50);
            m.post();
            w.actGuardarLinhas->trigger();
            EXPECT_TRUE(texts.isEmpty()) << kind << shown();
            texts.clear();
        }
    }
    // Each TIPOVALOR must appear once with works 7, from the register, and once with 9, from the
    // batch. The inner SELECT does the sorting, as LIST has no order of its own. A missing,
    // doubled or misfiled row changes the string.
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(OBRA_ID || ':' || TIPOVALOR, ' ') FROM (SELECT * FROM "
                                       "OBRAS_MOVIMENTOS ORDER BY TIPOVALOR, OBRA_ID)"))
                  .toString(),
              QStringLiteral("7:0 9:0 7:2 9:2 7:4 9:4 7:5 9:5 7:6 9:6 7:7 9:7"));

    // Staff hours, the month sheet and the pay records.
    {
        QWidget host;
        TRegHorasPessoalForm w(*dm, &host);
        // Qt::Widget makes the form a plain child of the host instead of a window of its own. It
        // is set before Execute because changing the flags of a window can hide it.
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute()) << shown();
        DataSet& l = w.Dados().Linhas();
        l.append();
        l.setValue(QStringLiteral("PESSOAL_ID"), 1);
        l.setValue(QStringLiteral("OBRA_ID"), 7);
        l.setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("H"));
        l.setValue(QStringLiteral("DIA"), 10);
        l.setValue(QStringLiteral("UNIDADES"), 8);
        l.post();
        w.actGuardar->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    {
        QWidget host;
        TGestaoHorasPessoalForm w(*dm, &host);
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute()) << shown();
        // Unlike the batch above, the row names no employee: this sheet works on one person, and
        // the test leaves PESSOAL_ID to the window.
        FibDataSet& h = w.Dados().Horas();
        h.append();
        h.setValue(QStringLiteral("DIA"), 11);
        h.setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("H"));
        h.setValue(QStringLiteral("OBRA_ID"), 7);
        h.setValue(QStringLiteral("UNIDADES"), 8);
        h.post();
        w.actGuardarSair->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    {
        QWidget host;
        TRegFinanPessoalForm w(*dm, &host);
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute()) << shown();
        DataSet& l = w.Dados().Linhas();
        l.append();
        l.setValue(QStringLiteral("PESSOAL_ID"), 1);
        l.setValue(QStringLiteral("PREMIOS"), 100.0);
        l.post();
        w.actGuardar->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    // One row comes from the batch, day 10, and one from the sheet, day 11. The pay record must
    // add none here.
    EXPECT_EQ(conta(QStringLiteral("PESSOAL_HORAS")), 2);
    // 1 600 a month of 160 hours: 10,00 an hour, never the salary itself.
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(CAST(VALOR_HORA AS NUMERIC(18,2)), ' ') FROM "
                                       "PESSOAL_INFO_HIST"))
                  .toString(),
              QStringLiteral("10.00"));

    // Equipment usage, the sheet of one equipment, its costs and the costs batch.
    {
        QWidget host;
        TRegHorasEquipamentosForm w(*dm, &host);
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute()) << shown();
        DataSet& l = w.Dados().Linhas();
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
        l.setValue(QStringLiteral("OBRA_ID"), 7);
        l.setValue(QStringLiteral("QTD"), 6.0);
        l.post();
        w.actGuardar->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    {
        QWidget host;
        TGestaoHorasEquipForm w(*dm, &host);
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute()) << shown();
        FibDataSet& h = w.Dados().Horas();
        h.append();
        h.setValue(QStringLiteral("OBRA_ID"), 7);
        h.setValue(QStringLiteral("QTD"), 3.0);
        h.post();
        w.actGuardarSair->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    {
        QWidget host;
        TGestaoCustosEquipamentosForm w(*dm, &host);
        ASSERT_TRUE(w.Execute()) << shown();
        DataSet& c = w.Dados().Custos();
        c.append();
        c.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 1"));
        c.setValue(QStringLiteral("VALOR"), 40.0);
        // The row is posted through the window's own dataset action, so the save follows the path
        // of the user's button and not a direct call to post().
        w.Accoes->action(ui::TDataSetActions::Post)->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    {
        QWidget host;
        TRegCustosEquipamentosForm w(*dm, &host);
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute()) << shown();
        DataSet& l = w.Dados().Linhas();
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
        l.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 2"));
        l.setValue(QStringLiteral("VALOR"), 30.0);
        l.post();
        w.actGuardar->trigger();
        EXPECT_TRUE(texts.isEmpty()) << shown();
    }
    // Usage has one row from the batch, 6 units, and one from the sheet, 3 units. For the costs,
    // the condition on OK matters: the test never sets that field, so both FT 1 and FT 2 must get
    // their 1 from the windows.
    EXPECT_EQ(conta(QStringLiteral("EQUIPAMENTOS_HORAS")), 2);
    EXPECT_EQ(conta(QStringLiteral("EQUIPAMENTOS_CUSTOS WHERE OK = 1")), 2);
}

TEST_F(ObrasEmpresaNova, QuittingWithTypedBatchRowsAndNaoKeepsTheProgramAndTheRows) {
    TMainForm main(*dm);
    // With confirmClose off, the program's own question stays out of the way, and texts can be
    // compared with the exact list holding just the form's question.
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    auto* w = janela<TRegistoMovimentosObrasForm>(tab(main, "RegistoMovsCustos"));
    ASSERT_TRUE(w) << shown();
    MemTable& m = w->Dados().Movimentos();
    m.append();
    m.setValue(QStringLiteral("OBRA_ID"), 7);
    m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("F1"));
    m.setValue(QStringLiteral("VALOR"), 100);
    // Posting ends the edit but leaves the row in the memory table, so it still counts as unsaved.
    // The question asked for such rows differs from the one for a row in edit.
    m.post();

    answer = kv::AnswerNo;
    texts.clear();
    // close() returns false when the window refuses to go. The program, the tab and the typed row
    // are then checked separately, since any one of them could be lost while the others stay.
    EXPECT_FALSE(main.close());
    EXPECT_EQ(texts, QStringList{QStringLiteral("Existem registos por guardar. Pretende sair?")});
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(m.recordCount(), 1);

    // Yes lets the program go and writes nothing.
    answer = kv::AnswerYes;
    texts.clear();
    // The form and its table belong to the program window that has now closed, so what follows
    // asks the database and no longer touches w or m.
    EXPECT_TRUE(main.close());
    EXPECT_EQ(conta(QStringLiteral("OBRAS_MOVIMENTOS")), 0);
}

// The same answer, Yes, has opposite effects here. When the program quits, the question is about
// losing the changes and Yes drops the row; when the form itself closes, the question is about
// saving and Yes writes it.
TEST_F(ObrasEmpresaNova, ARegisterRowInEditIsDroppedOnSimToQuitAndSavedOnlyWhenItsTabAsks) {
    {
        TMainForm main(*dm);
        main.confirmClose = false;
        main.show();
        QApplication::setActiveWindow(&main);
        auto* w = janela<TGestaoMovimentosObrasForm>(tab(main, "GestaoMovsCustos"));
        ASSERT_TRUE(w) << shown();
        FibDataSet& m = w->Dados().Movimentos();
        m.append();
        m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("F1"));
        m.setValue(QStringLiteral("ENTIDADE_ID"), 21);
        m.setValue(QStringLiteral("VALOR"), 100);
        answer = kv::AnswerYes;
        texts.clear();
        EXPECT_TRUE(main.close());
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer sair e perder as alterações?")});
        EXPECT_EQ(conta(QStringLiteral("OBRAS_MOVIMENTOS")), 0);
        // A movement with a supplier also brings a row in the current account. Both tables are
        // checked, so a half-written movement would show; after the save further down, the account
        // must hold exactly one row.
        EXPECT_EQ(conta(QStringLiteral("CONTAS_CORRENTES_FOR")), 0);
    }
    // Its own tab closed: the question offers the save; Cancelar stays, Sim saves.
    QWidget host;
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute());
    host.show();
    FibDataSet& m = w.Dados().Movimentos();
    m.append();
    m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("F2"));
    m.setValue(QStringLiteral("ENTIDADE_ID"), 21);
    m.setValue(QStringLiteral("VALOR"), 100);
    answer = kv::AnswerCancel;
    texts.clear();
    EXPECT_FALSE(w.close());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Quer guardar as alterações que fez?")});
    // Cancel must leave the row in edit, neither posted nor dropped, so the second close below
    // meets the same unsaved row.
    EXPECT_TRUE(m.isEditing());
    answer = kv::AnswerYes;
    EXPECT_TRUE(w.close());
    // The condition on the document shows that the saved row is F2, typed in this window, and not
    // the F1 dropped earlier.
    EXPECT_EQ(conta(QStringLiteral("OBRAS_MOVIMENTOS WHERE DOCUMENTO = 'F2'")), 1);
    EXPECT_EQ(conta(QStringLiteral("CONTAS_CORRENTES_FOR")), 1);
}

TEST_F(ObrasEmpresaNova, TheLinesWorksColumnIsChosenAndAMovementIsSplitOverTwoWorks) {
    QWidget host;
    TRegistoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute());
    host.show();
    ASSERT_TRUE(w.Barra->MenuExportar);
    EXPECT_EQ(w.Barra->actPreVisualizar, nullptr);
    EXPECT_FALSE(w.Detalhes->Linhas->isColumnVisible(QStringLiteral("OBRA_ID")));
    // "Personalizar Colunas" on the lines, where the user is.
    ui::TDBGrid* escolhida = nullptr;
    // The handler takes the place of the column chooser: it notes which grid it was given and
    // shows the column. Install returns the previous handler, which must be put back before the
    // test ends, because this one holds a reference to a local variable.
    const auto anterior = ui::GridCustomizeService::Install([&](ui::TDBGrid* g, QWidget*) {
        escolhida = g;
        g->setColumnVisible(QStringLiteral("OBRA_ID"), true);
    });
    // The toolbar's action serves the grid that has the focus, so the focus goes to the lines
    // first. The check on escolhida proves that the lines were customised and not the main grid.
    w.Detalhes->Linhas->setFocus();
    w.Barra->actPersonalizar->trigger();
    ui::GridCustomizeService::Install(anterior);
    EXPECT_EQ(escolhida, w.Detalhes->Linhas);
    EXPECT_TRUE(w.Detalhes->Linhas->isColumnVisible(QStringLiteral("OBRA_ID")));

    MemTable& m = w.Dados().Movimentos();
    m.append();
    m.setValue(QStringLiteral("OBRA_ID"), 7);
    m.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("F9"));
    m.setValue(QStringLiteral("ENTIDADE_ID"), 21);
    // The movement is posted before its lines are added, so they have a finished row to belong to.
    // It carries no VALOR: the totals must come from the lines.
    m.post();
    MemTable& l = w.Dados().Detalhes();
    for (int obra : {7, 9}) {
        l.append();
        l.setValue(QStringLiteral("OBRA_ID"), obra);
        l.setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Betão"));
        l.setValue(QStringLiteral("QTD"), 2);
        // The price follows the works, so the totals differ: 2 x 70 = 140 for works 7 and 2 x 90 =
        // 180 for works 9. One movement typed with works 7 is saved as two, one per works.
        l.setValue(QStringLiteral("PRECO"), obra * 10);
        l.post();
    }
    w.actGuardarLinhas->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT LIST(OBRA_ID || ':' || CAST(TOTAL AS INTEGER), ' ') FROM (SELECT * "
                                 "FROM OBRAS_MOVIMENTOS ORDER BY OBRA_ID)"))
            .toString(),
        QStringLiteral("7:140 9:180"));
}

TEST_F(ObrasEmpresaNova, ABatchWriteThatFailsNamesItsRowAndTheWorksIsCheckedAgain) {
    QWidget host;
    TRegistoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute());
    host.show();
    // Typed at entry, a document takes no more than its column holds.
    MemTable& m = w.Dados().Movimentos();
    EXPECT_EQ(m.fieldByName(QStringLiteral("DOCUMENTO")).size(), 20);
    for (const char* doc : {"F1", "F2"}) {
        m.append();
        m.setValue(QStringLiteral("OBRA_ID"), 7);
        m.setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(doc));
        m.setValue(QStringLiteral("VALOR"), 10);
        m.post();
    }
    // The works is concluded before the batch is written: nothing is written, the row named.
    exec(QStringLiteral("UPDATE OBRAS SET CONCLUIDA = 1 WHERE ID = 7;"));
    texts.clear();
    w.actGuardarLinhas->trigger();
    // Both rows break the rule, yet a single message is expected, naming the first. The batch
    // stops there, and both rows stay in memory after the failure.
    EXPECT_EQ(
        texts,
        QStringList{QString::fromUtf8(
            "Linha 1 (Documento \"F1\"): A obra 7 está inactiva ou concluída: não aceita lançamentos.")});
    EXPECT_EQ(conta(QStringLiteral("OBRAS_MOVIMENTOS")), 0);
    EXPECT_EQ(m.recordCount(), 2);
}

// A document longer than its column is refused as it is typed, named by its column's
// caption, and nothing reaches the database; given by code, it is refused as well.
TEST_F(ObrasEmpresaNova, ADocumentLongerThanItsColumnIsRefusedAtEntry) {
    QWidget host;
    TRegistoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute());
    MemTable& m = w.Dados().Movimentos();
    m.append();
    m.setValue(QStringLiteral("OBRA_ID"), 7);
    // 31 characters against a column of 20, so the text is too long by a clear margin.
    const QString longo(31, QLatin1Char('D'));
    texts.clear();
    const int coluna = w.Grid->columnOf(QStringLiteral("DOCUMENTO"));
    // A negative column would make an invalid index, and setData would return false for that
    // reason alone. The check keeps the refusal below from passing by accident.
    ASSERT_GE(coluna, 0);
    // Writing through the model with EditRole is the path a cell editor takes. Here the refusal is
    // a false result and one message; the direct setValue further down throws instead. Either way
    // the field stays null.
    EXPECT_FALSE(
        w.Grid->model()->setData(w.Grid->model()->index(m.currentDisplayRow(), coluna), longo, Qt::EditRole));
    ASSERT_EQ(texts.size(), 1) << shown();
    EXPECT_TRUE(texts.first().contains(QStringLiteral("\"Documento\""))) << shown();
    EXPECT_TRUE(m.value(QStringLiteral("DOCUMENTO")).isNull());
    EXPECT_THROW(m.setValue(QStringLiteral("DOCUMENTO"), longo), DataSetError);
    EXPECT_TRUE(m.value(QStringLiteral("DOCUMENTO")).isNull());
    // The row was appended but never posted, so cancelling removes it and leaves the batch empty.
    // Saving that empty batch must then write nothing.
    m.cancel();
    EXPECT_EQ(m.recordCount(), 0);
    w.actGuardarLinhas->trigger();
    EXPECT_EQ(conta(QStringLiteral("OBRAS_MOVIMENTOS")), 0);
}

TEST_F(ObrasEmpresaNova, TheCostsBatchIsATabLikeItsSister) {
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    // tab() returns a page just when the tab count grows, so each command must add its own. EXPECT
    // is used so that the second command is still tried if the first fails.
    for (const char* comando : {"RegistoCustosEquipamentos", "GestaoCustosEquipamentos"}) {
        QWidget* t = tab(main, comando);
        EXPECT_TRUE(t) << comando << shown();
    }
    auto* w = main.findChild<TRegCustosEquipamentosForm*>();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->IsShownModal());
    // This batch has the preview action on its toolbar, whereas the movements batch expects a null
    // one.
    EXPECT_TRUE(w->Barra->actPreVisualizar);
}
