// The equipment costs batch window offscreen: two costs written and applied from the
// window, leaving with lines asks first; the costs of one equipment typed in place, an
// inactive one only shown, the grid's font kept, its own views applied and another grid's
// refused; screenshots.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WidgetUtils.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "works/common/windows/BarraVistas.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/common/windows/VistasGrelha.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"
#include "works/equipamentos/engine/GestaoCustosEquipamentos.h"
#include "works/equipamentos/windows/GestaoCustosEquipamentosForm.h"
#include "works/equipamentos/windows/RegCustosEquipamentosForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace kv;

namespace {

// The names and the counter 1200 are not typed by the tests. They have to reach a cost line from
// here once equipment 5 and supplier 8 are set.
const char* const kCustos =
    "INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO, CONTADOR) VALUES (5, 'Grua torre', 0, 1200);\n"
    "INSERT INTO FORNECEDORES (ID, NOME, INACTIVO) VALUES (8, 'Oficina Norte', 0);\n";

// Only the batch window's menu is granted here. A test that opens the costs of one equipment
// grants that menu itself before Execute.
struct CustosEquipamentosFormTest : CompanyUserFixture {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kCustos), TRegCustosEquipamentos::kMenu, kAllRights));
        dm->SetUserName(QStringLiteral("RUI"));
    }
};

} // namespace

TEST_F(CustosEquipamentosFormTest, TheCostsBatchIsWrittenAndAppliedFromItsWindow) {
    // The host is declared before the window so that it is destroyed after it. The other way
    // round, the host would delete a child that lives on the stack.
    QWidget host;
    TRegCustosEquipamentosForm w(*dm, &host);
    // As a plain widget the form is a child of the host and shows with it. Qt hides a widget whose
    // window flags change, so this comes before anything is shown.
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    DataSet& l = w.Dados().Linhas();
    // Each line is 2 x 30 = 60, so the batch adds 120 to the equipment's costs.
    for (const char* documento : {"FT 1", "FT 2"}) {
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
        l.setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(documento));
        l.setValue(QStringLiteral("FORNECEDOR_PK"), QStringLiteral("8"));
        l.setValue(QStringLiteral("QTD"), 2.0);
        l.setValue(QStringLiteral("VALOR"), 30.0);
        l.post();
    }
    // None of these three fields was set in the loop: the name and the counter follow the
    // equipment, the supplier's name follows its key.
    EXPECT_EQ(l.value(QStringLiteral("EQUIPAMENTO_NOME")).toString(), QStringLiteral("Grua torre"));
    EXPECT_EQ(l.value(QStringLiteral("FORNECEDOR_NOME")).toString(), QStringLiteral("Oficina Norte"));
    EXPECT_EQ(l.value(QStringLiteral("CONTADOR")).toInt(), 1200);
    // Screenshots are written only when KV_SCREENSHOT_DIR is set. Otherwise the window keeps its
    // size and the checks run the same.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w.resize(1366, 768);
        // Lets the new size reach the layout before the window is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/registo-custos-equipamentos.png")));
    }

    // Leaving with lines asks; a No stays.
    answer = kv::AnswerNo;
    w.actSair->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Existem registos por guardar. Pretende sair?")});
    EXPECT_TRUE(w.isVisible());
    // The question is removed from the list, so that the empty list expected after saving speaks
    // only of the save.
    texts.clear();
    answer = kv::AnswerYes;

    w.actGuardar->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // A successful save empties the batch, so the same lines cannot be written twice.
    EXPECT_EQ(l.recordCount(), 0);
    // OK = 1 marks the cost as applied, and 60 is the total of one line.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS WHERE OK = 1 AND TOTAL = 60")).toInt(),
              2);
    // The equipment's own total moved as well: 60 + 60 = 120.
    EXPECT_DOUBLE_EQ(
        workValue(QStringLiteral("SELECT CUSTOS FROM EQUIPAMENTOS_INFO WHERE EQUIPAMENTO_ID = 5")).toDouble(), 120);
}

TEST_F(CustosEquipamentosFormTest, TheCostsOfOneEquipmentAreTypedInPlaceAndAnInactiveOneIsOnlyShown) {
    // The inactive equipment comes with one cost already, so the window has something to show
    // where nothing may be typed.
    exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO, CONTADOR) VALUES (6, 'Dumper', 1, 300);\n"
                        "INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, DOCUMENTO, QTD, VALOR, TOTAL, "
                        "TOTAL_BASE, TIPO_CUSTO_ID, OK) VALUES (6, '2026-03-02', 'FT 9', 1, 40, 40, 40, 0, 0);\n"));
    // The fixture grants only the batch's menu.
    grant(kUserId, TGestaoCustosEquipamentos::kMenu, kAllRights);
    QWidget host;
    TGestaoCustosEquipamentosForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    // The grid's font comes back from the user's file.
    QFont guardada = w.Grid->font();
    guardada.setPointSize(8);
    // The font has to be in the file before Execute, as the window is expected to come up with it.
    ASSERT_TRUE(kv::SaveFontToIni(w.Barra->FicheiroFonte(), QStringLiteral("0"), guardada));
    ASSERT_TRUE(w.Execute());
    host.show();
    EXPECT_EQ(w.Grid->font().pointSize(), 8);
    // No equipment was chosen: the window opens on number 5, the lower of the two.
    EXPECT_EQ(w.Equipamento->lblNome->text(), QStringLiteral("Grua torre"));

    DataSet& c = w.Dados().Custos();
    // The insert goes through the window's own action and not straight to the data set, so the
    // action's state and rights take part.
    ASSERT_TRUE(w.Accoes->run(kv::ui::TDataSetActions::Insert));
    c.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 1"));
    c.setValue(QStringLiteral("FORNECEDOR_PK"), QStringLiteral("8"));
    c.setValue(QStringLiteral("VALOR"), 30.0);
    c.setValue(QStringLiteral("IMPOSTO_TAXA"), 23.0);
    // Works the button of the tax column, with the rate of 23 already on the row. The total
    // expected after it is 30 x 1.23 = 36.90, with no quantity typed.
    w.BotaoColuna(QStringLiteral("IMPOSTO_TAXA"), 0);
    EXPECT_DOUBLE_EQ(c.value(QStringLiteral("TOTAL")).toDouble(), 36.90);
    ASSERT_TRUE(w.Accoes->run(kv::ui::TDataSetActions::Post)) << shown();
    // The cost is applied by Post itself: no separate save follows, and the equipment's total
    // below already holds the 36.90.
    EXPECT_EQ(c.value(QStringLiteral("OK")).toInt(), 1);
    EXPECT_DOUBLE_EQ(
        workValue(QStringLiteral("SELECT CUSTOS FROM EQUIPAMENTOS_INFO WHERE EQUIPAMENTO_ID = 5")).toDouble(), 36.90);
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w.resize(1366, 768);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/gestao-custos-equipamentos.png")));
    }

    // The next equipment is inactive: its cost shows, the five buttons are off.
    w.Equipamento->Botao(2);
    EXPECT_EQ(w.Equipamento->lblNome->text(), QStringLiteral("Dumper"));
    // c refers to the window's own data set, which is filled again for the equipment shown, so it
    // needs no new lookup after the move.
    ASSERT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("FT 9"));
    for (auto k : {kv::ui::TDataSetActions::Insert, kv::ui::TDataSetActions::Post, kv::ui::TDataSetActions::Edit,
                   kv::ui::TDataSetActions::Cancel, kv::ui::TDataSetActions::Delete})
        EXPECT_FALSE(w.Accoes->action(k)->isEnabled()) << int(k);

    // Leaving keeps the font for the next time.
    QFont outra = w.Grid->font();
    // 11 differs from the 8 read at the start, so finding it in the file proves that the file was
    // written again.
    outra.setPointSize(11);
    w.Barra->AplicarFonte(outra);
    w.actSair->trigger();
    QFont lida;
    // Read back with the same file and key the font was stored under at the start of the test.
    kv::LoadFontFromIni(w.Barra->FicheiroFonte(), QStringLiteral("0"), lida);
    EXPECT_EQ(lida.pointSize(), 11);
}

TEST_F(CustosEquipamentosFormTest, TheCostsBatchShowsEachLinesFilesAndWritesThem) {
    // The folder is deleted with its contents at the end of the test, so the file is still there
    // when the batch is saved.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString caminho = pasta.filePath(QStringLiteral("fatura.pdf"));
    {
        // The block closes the file before the window uses it; until then its bytes could still be
        // in the buffer.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    QWidget host;
    TRegCustosEquipamentosForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    DataSet& l = w.Dados().Linhas();
    for (const char* documento : {"FT 1", "FT 2"}) {
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
        l.setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(documento));
        l.setValue(QStringLiteral("VALOR"), 30.0);
        l.post();
    }
    // After the loop the current line is "FT 2", so the file goes to that one. The query at the
    // end looks for it there.
    ASSERT_TRUE(w.JuntarFicheiro(caminho)) << shown();
    ASSERT_EQ(w.Anexos->rowCount(), 1);
    // The file's name is in column 1, without its folder.
    EXPECT_EQ(w.Anexos->item(0, 1)->text(), QStringLiteral("fatura.pdf"));
    EXPECT_TRUE(w.btnRemoverAnexo->isEnabled());
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w.resize(1366, 768);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/registo-custos-anexos.png")));
    }
    // The first line has none.
    l.first();
    // The list follows the current line: the file belongs to the second one, so here there is
    // nothing to list or to remove.
    EXPECT_EQ(w.Anexos->rowCount(), 0);
    EXPECT_FALSE(w.btnRemoverAnexo->isEnabled());

    // Saved while the first line is current, so the file of a line that is not on display has to
    // be written too.
    w.actGuardar->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(w.Anexos->rowCount(), 0);
    // The file is tied to its cost by the cost's GUID. DADOS being filled shows that the contents
    // were stored and not just the name.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS_ANEXOS A JOIN EQUIPAMENTOS_CUSTOS C "
                                       "ON C.GUID = A.PARENT_GUID WHERE C.DOCUMENTO = 'FT 2' AND A.DADOS IS NOT NULL"))
                  .toInt(),
              1);
}

TEST_F(CustosEquipamentosFormTest, TheCostsGridAppliesItsOwnViewsAndRefusesTheWorksMovementsOnes) {
    grant(kUserId, TGestaoCustosEquipamentos::kMenu, kAllRights);
    QWidget host;
    TGestaoCustosEquipamentosForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    // Saved with "Contador" hidden.
    w.Grid->setColumnVisible(QStringLiteral("CONTADOR"), false);
    QByteArray propria;
    // The view is stored with the identity of this grid, which is what tells it apart from the
    // next one.
    ASSERT_TRUE(GuardarVistaGrelha(*w.Grid, propria, TGestaoCustosEquipamentosForm::kIdentidadeVista));
    QByteArray movimentos;
    // The same grid in the same state, saved under another identity. Only the identity differs, so
    // only that can make the window refuse it.
    ASSERT_TRUE(GuardarVistaGrelha(*w.Grid, movimentos, IdentidadeVistaGrelha("MovimentosObras")));
    // Stores the bytes as a saved view of this user in the window's category, without going
    // through the window, so views it would not produce can be listed too. Returns the new view's
    // id.
    const auto guardar = [&](const char* nome, const QByteArray& dados) {
        int id = 0;
        TSavedStore(dm->MainDatabase(), TSavedStore::Vistas, TGestaoCustosEquipamentosForm::kCategoriaVistas, kUserId)
            .save(QString::fromLatin1(nome), QString(), false, dados, QString(), 0, &id);
        return id;
    };
    const int minha = guardar("Sem contador", propria);
    // Three views to refuse: one with another grid's identity, one cut off just before its
    // "[Grelha]" part, and one with no bytes at all.
    const struct {
        const char* nome;
        QByteArray dados;
    } alheias[] = {{"Movimentos", movimentos}, {"Sem marca", propria.left(propria.indexOf("[Grelha]"))},
                   {"Vazia", QByteArray()}};
    // The ids are kept in the order of alheias, so one index finds both the view and its name.
    QVector<int> ids;
    for (const auto& a : alheias) ids << guardar(a.nome, a.dados);
    w.Barra->CarregarVistas();
    // One own view and three others: all four are listed, and the refusal comes only when one is
    // applied.
    EXPECT_EQ(w.Barra->VistasGuardadas->actions().size(), 4);

    // The column is shown again because the movements view was saved with it hidden. Had the
    // refused view been applied even in part, the column would disappear.
    w.Grid->setColumnVisible(QStringLiteral("CONTADOR"), true);
    for (int i = 0; i < ids.size(); ++i) {
        texts.clear();
        EXPECT_FALSE(w.Barra->ApplySavedView(ids[i])) << alheias[i].nome;
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Definições inválidas!")}) << alheias[i].nome;
        EXPECT_TRUE(w.Grid->isColumnVisible(QStringLiteral("CONTADOR"))) << alheias[i].nome;
    }
    texts.clear();
    // The window's own view is applied last, after the refusals, and hides the column again.
    EXPECT_TRUE(w.Barra->ApplySavedView(minha)) << shown();
    EXPECT_FALSE(w.Grid->isColumnVisible(QStringLiteral("CONTADOR")));
}

// "Rúbrica (ID)" drops down the equipment rubrics' tree in both windows; the code chosen
// is written and, in the costs of one equipment, its name follows. Shown, both windows fit
// their columns to the window.
TEST_F(CustosEquipamentosFormTest, TheRubricIsChosenFromTheEquipmentRubricsTree) {
    // "01.001" belongs under "01", so of the three rubrics only two may appear at the top of the
    // tree.
    exec(QString::fromUtf8("INSERT INTO TAB_RUBRICAS_EQ (ID, TEXTO) VALUES ('01', 'Combustíveis');\n"
                           "INSERT INTO TAB_RUBRICAS_EQ (ID, TEXTO) VALUES ('01.001', 'Gasóleo');\n"
                           "INSERT INTO TAB_RUBRICAS_EQ (ID, TEXTO) VALUES ('02', 'Seguros');\n"));
    grant(kUserId, TGestaoCustosEquipamentos::kMenu, kAllRights);
    // Chooses `codigo` in the tree of the current row's "Rúbrica (ID)" cell; the tree's
    // top-level codes.
    const auto escolher = [](ui::TDBGrid* grid, DataSet& ds, const QString& codigo) {
        // The data set's row and the field's name are turned into a cell of the view, as the
        // grid's row and column order are its own.
        const QModelIndex celula = grid->viewIndex(ds.currentDisplayRow(), grid->columnOf(QStringLiteral("RUBRICA_ID")));
        grid->view()->setCurrentIndex(celula);
        // The tree exists only while the cell is being edited, so the editor is opened before it
        // is asked for.
        grid->view()->edit(celula);
        auto* arvore = qobject_cast<ui::TTreeLookupEditor*>(grid->currentEditor());
        // The list returned cannot equal the expected codes, so the caller's comparison fails with
        // the reason in its message and a null editor is not used.
        if (!arvore) return QStringList{QStringLiteral("no tree")};
        arvore->showTree();
        QTreeWidget* t = arvore->tree();
        QStringList topo;
        for (int i = 0; i < t->topLevelItemCount(); ++i) topo << t->topLevelItem(i)->text(0);
        // The nodes read "code - name", so the code is matched at the start of the text, and
        // recursively because "01.001" is not at the top. The first match is taken: "01" would
        // also match "01.001".
        const QList<QTreeWidgetItem*> achados = t->findItems(codigo, Qt::MatchStartsWith | Qt::MatchRecursive);
        if (achados.isEmpty()) return QStringList{QStringLiteral("not found")};
        t->setCurrentItem(achados.front());
        // Return confirms the node in the tree, as a user would. Events left pending are processed
        // before the caller reads the field.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(t, &enter);
        QCoreApplication::processEvents();
        return topo;
    };
    const QStringList topo{QString::fromUtf8("01 - Combustíveis"), QStringLiteral("02 - Seguros")};
    {
        QWidget host;
        host.resize(1366, 768);
        TGestaoCustosEquipamentosForm w(*dm, &host);
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute());
        host.show();
        w.resize(1366, 700);
        QCoreApplication::processEvents();
        DataSet& c = w.Dados().Custos();
        ASSERT_TRUE(w.Accoes->run(kv::ui::TDataSetActions::Insert));
        c.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("FT 1"));
        EXPECT_EQ(escolher(w.Grid, c, QStringLiteral("01.001")), topo);
        EXPECT_EQ(c.value(QStringLiteral("RUBRICA_ID")).toString(), QStringLiteral("01.001"));
        // The name comes with the code; only RUBRICA_ID was chosen.
        EXPECT_EQ(c.value(QStringLiteral("RUBRICA_NOME")).toString(), QString::fromUtf8("Gasóleo"));
        // The row served only to choose a rubric and is dropped unposted.
        c.cancel();
        // Fitted when shown: the columns fill the grid, as "Ajustar Largura" says.
        w.AjustarColunas();
        // The columns stretch only when they fit: with a natural width of 1200 in a grid of 1300
        // it is on, with 1500 it is off. The widths depend on the fonts of the machine, so the
        // rule is compared and not a fixed answer.
        EXPECT_EQ(w.Grid->columnAutoWidth(), w.Grid->clientWidth() >= w.Grid->columnsNaturalWidth());
        // The menu's tick has to agree with the grid.
        EXPECT_EQ(w.Barra->actLarguraAuto->isChecked(), w.Grid->columnAutoWidth());
    }
    {
        QWidget host;
        TRegCustosEquipamentosForm w(*dm, &host);
        w.setWindowFlags(Qt::Widget);
        ASSERT_TRUE(w.Execute());
        host.show();
        DataSet& l = w.Dados().Linhas();
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
        // Here a top-level code is chosen, where the other window took one from the second level.
        EXPECT_EQ(escolher(w.Grid, l, QStringLiteral("02")), topo);
        EXPECT_EQ(l.value(QStringLiteral("RUBRICA_ID")).toString(), QStringLiteral("02"));
        l.cancel();
    }
}
