// The works movements register's lines, attachments and tools as the window shows
// them: the headings' tree, the lines' footer, saved views of the shared category, the
// grid font, the print preview and the export with their rights, and a screenshot.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "QStringPrinter.h"

#include "core/common/engine/SavedFilters.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/ReportPreview.h"
#include "works/common/windows/BarraVistas.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"
#include "works/movimentos/windows/GestaoMovimentosObrasForm.h"
#include "works/windows/WorksWindows.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QTreeWidget>

using namespace kv;

namespace {

// Works 7 with one cost of supplier 21 (two lines, one attachment); headings 002 >
// 002.001 > 002.001.001 and 003.
const char* const kObra =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (21, 'F21', 'Betões SA');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, ENTIDADE_ID, TIPOVALOR, "
    "VALOR, DESCONTO, IMPOSTO_TAXA, IMPOSTO_VALOR, TOTAL, RUBRICA_ID) VALUES (900, 7, '2024-03-01', 'F100', "
    "'Ferro e betão', 'VFA', 21, 0, 30, 1, 23, 6.67, 35.67, '002.001');\n"
    "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (PARENT_ID, CODIGO, DESIGNACAO, QTD, PRECO, DESCONTO, IMPOSTO_TAXA, "
    "IMPOSTO_VALOR, TOTAL) VALUES (900, 'FE12', 'Varão de ferro 12', 2, 10, 0, 23, 4.6, 24.6);\n"
    "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (PARENT_ID, CODIGO, DESIGNACAO, QTD, PRECO, DESCONTO, IMPOSTO_TAXA, "
    "IMPOSTO_VALOR, TOTAL) VALUES (900, 'BET', 'Betão C25', 4, 2.5, 1, 23, 2.07, 11.07);\n"
    "INSERT INTO OBRAS_MOVIMENTOS_ANEXOS (OBRA_ID, PARENT_ID, DESCRICAO, FICHEIRO) VALUES (7, 900, "
    "'Factura digitalizada', 'f100.pdf');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('002', 'Estrutura', 'Estrutura');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('002.001', 'Betão', 'Estrutura / Betão');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('002.001.001', 'Cofragem', "
    "'Estrutura / Betão / Cofragem');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('003', 'Acabamentos', 'Acabamentos');\n"
    "ALTER SEQUENCE GEN_OBRAS_MOVIMENTOS_ID RESTART WITH 1000;\n";

// SetUp opens a fresh company loaded with kObra and passes the rights of 20031, the menu of the
// costs register. The tests then build a TGestaoMovimentosObrasForm inside a plain QWidget and
// call Execute before touching its grid, datasets or tabs, since they read rows that Execute has
// loaded.
struct DetalhesMovimentoFormTest : CompanyUserFixture {
    void SetUp() override {
        // A function-local static is initialised once per process, so RegisterWorks runs in the
        // first SetUp and is skipped in later ones, although each test gets its own fixture
        // object.
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        // A fatal failure inside openCompany would only leave that function. The macro carries it
        // out to SetUp, and the test body then does not run against a company that is not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kObra), 20031, kAllRights));
    }
    // A view of the category as another grid would store it, or as this one does.
    int guardarVista(const QString& nome, const QByteArray& dados) {
        // Stays 0 if the save hands back no key, so a caller never gets an uninitialised id. The
        // stream is stored exactly as given: whether a view counts as this grid's own depends on
        // what the caller put in it.
        int id = 0;
        TSavedStore(dm->MainDatabase(), TSavedStore::Vistas, TGestaoMovimentosObrasForm::kCategoriaVistas,
                    kUserId)
            .save(nome, QString(), false, dados, QString(), 0, &id);
        return id;
    }
};

} // namespace

// The footers add up the two lines of movement 900. The first is 2 x 10 = 20 plus 23% = 4.60, so
// 24.60; the second is 4 x 2.50 - 1 = 9 plus 2.07, so 11.07. That gives 35.67 in total and 6.67 of
// tax, the same figures the movement itself carries.
TEST_F(DetalhesMovimentoFormTest, LinesAndAttachmentsOfTheMovementWithTheirFooter) {
    QWidget host;
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    EXPECT_EQ(w.Detalhes->count(), 2);
    EXPECT_EQ(w.Dados().Detalhes().recordCount(), 2);
    EXPECT_EQ(w.Dados().Anexos().recordCount(), 1);
    EXPECT_EQ(w.Detalhes->Linhas->footerText(QStringLiteral("TOTAL")), QStringLiteral("35,67"));
    EXPECT_EQ(w.Detalhes->Linhas->footerText(QStringLiteral("IMPOSTO_VALOR")), QStringLiteral("6,67"));
    // The description's footer counts the lines instead of adding them up.
    EXPECT_EQ(w.Detalhes->Linhas->footerText(QStringLiteral("DESIGNACAO")), QStringLiteral("2"));
    EXPECT_EQ(w.Grid->columnCaption(QStringLiteral("NOME_RUBRICA")), QString::fromUtf8("Rúbrica (Nome)"));
    // The name shown is the heading's full path from TEXTO_COMPLETO, not the short "Betão" of
    // TEXTO.
    EXPECT_EQ(w.Dados().Movimentos().value(QStringLiteral("NOME_RUBRICA")).toString(),
              QString::fromUtf8("Estrutura / Betão"));

    // The revenues have no lines tab.
    grant(kUserId, 20041, kAllRights);
    QWidget outro;
    TGestaoMovimentosObrasForm receitas(*dm, rmtdReceitas, &outro);
    ASSERT_TRUE(receitas.Execute()) << shown();
    EXPECT_EQ(receitas.Detalhes->count(), 1);
    EXPECT_EQ(receitas.Detalhes->tabText(0), QStringLiteral("Anexos"));
}

// Narrowing to no row and then back to one shows that the lines and the footer follow the filter
// both ways, without the window being opened again.
TEST_F(DetalhesMovimentoFormTest, TheFilterRowNarrowsOnTheServerAndTheLinesAndFooterFollow) {
    QWidget host;
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    FibDataSet& m = w.Dados().Movimentos();
    w.Grid->setFilterText(QStringLiteral("DOCUMENTO"), QStringLiteral("Z"));
    EXPECT_EQ(m.recordCount(), 0);
    EXPECT_TRUE(m.effectiveSelectSql().contains(QStringLiteral("DOCUMENTO"))) << m.effectiveSelectSql().toStdString();
    // With no current movement there is no parent for the lines, so the detail set empties too.
    EXPECT_EQ(w.Dados().Detalhes().recordCount(), 0);
    // Without rows the sum is an empty text, not "0,00".
    EXPECT_EQ(w.Grid->footerText(QStringLiteral("VALOR")), QString());
    // The start of a number is enough: "F1" finds F100.
    w.Grid->setFilterText(QStringLiteral("DOCUMENTO"), QStringLiteral("F1"));
    EXPECT_EQ(m.recordCount(), 1);
    EXPECT_EQ(w.Dados().Detalhes().recordCount(), 2);
    EXPECT_EQ(w.Grid->footerText(QStringLiteral("VALOR")), QStringLiteral("30,00"));
}

// The editor is driven as a user would: open it on the cell, pick a node, press Enter, save. The
// dataset is checked after the key and the table after the save, because they change at different
// moments.
TEST_F(DetalhesMovimentoFormTest, TheHeadingsTreeOpensOnTheRowsOwnAndWritesTheOneChosen) {
    QWidget host;
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    host.show();
    FibDataSet& m = w.Dados().Movimentos();
    // The dataset's current row and a field name are turned into a view index, so the test does
    // not depend on where the column stands in the grid.
    const QModelIndex celula = w.Grid->viewIndex(m.currentDisplayRow(), w.Grid->columnOf(QStringLiteral("RUBRICA_ID")));
    w.Grid->view()->setCurrentIndex(celula);
    w.Grid->view()->edit(celula);
    // The cast gives null if the cell opened any other kind of editor, and the assertion below
    // then stops the test before the tree is used.
    auto* arvore = qobject_cast<ui::TTreeLookupEditor*>(w.Grid->currentEditor());
    ASSERT_TRUE(arvore);
    arvore->showTree();
    QTreeWidget* t = arvore->tree();
    ASSERT_TRUE(t->currentItem());
    // A node keeps the bare code in UserRole, which is what the field takes; its text is the code,
    // " - " and the short name.
    EXPECT_EQ(t->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("002.001"));
    EXPECT_EQ(t->currentItem()->text(0), QString::fromUtf8("002.001 - Betão"));
    // Nodes holding others in bold, a leaf not.
    EXPECT_TRUE(t->currentItem()->font(0).bold());
    EXPECT_FALSE(t->currentItem()->child(0)->font(0).bold());
    // Enter on another node writes its code; the full name follows.
    t->setCurrentItem(t->currentItem()->child(0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(t, &enter);
    // sendEvent delivers the key at once, but what the editor queues in answer to it runs here,
    // before the fields are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m.value(QStringLiteral("RUBRICA_ID")).toString(), QStringLiteral("002.001.001"));
    EXPECT_EQ(m.value(QStringLiteral("NOME_RUBRICA")).toString(), QString::fromUtf8("Estrutura / Betão / Cofragem"));
    w.actGuardar->trigger();
    // Read back with a separate SELECT, so the value comes from the table and not from the
    // window's own dataset.
    EXPECT_EQ(workValue(QStringLiteral("SELECT RUBRICA_ID FROM OBRAS_MOVIMENTOS WHERE ID = 900")).toString(),
              QStringLiteral("002.001.001"));
    // "X" clears it.
    w.BotaoColuna(QStringLiteral("RUBRICA_ID"), 0);
    EXPECT_TRUE(m.value(QStringLiteral("RUBRICA_ID")).isNull());
    // The cleared heading was never saved; cancelling ends the edit and leaves 002.001.001 in the
    // table.
    m.cancel();
}

// Both views hold the same layout bytes. They differ in the kIdentidadeVista mark after a line
// break, so the refusal can only come from the mark being absent.
TEST_F(DetalhesMovimentoFormTest, ViewsOfThisGridComeBackAndAnotherGridsAreRefused) {
    QWidget host;
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    // Saved with "Câmbio" hidden, as the register starts.
    ASSERT_FALSE(w.Grid->isColumnVisible(QStringLiteral("CAMBIO")));
    QByteArray propria;
    {
        // The inner block destroys the buffer, and with it the write, before the bytes are used
        // below.
        QBuffer b(&propria);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(ui::SaveTableViewToStream(w.Grid, &b));
    }
    const int minha = guardarVista(QStringLiteral("Sem câmbio"),
                                   propria + "\n" + TGestaoMovimentosObrasForm::kIdentidadeVista);
    // The equipment costs grid stores its own layout in the same category.
    const int alheia = guardarVista(QStringLiteral("Custos de equipamentos"), propria);
    // The bar was filled when the window opened, before these two views existed, so it has to read
    // them again. It lists both; the one without the mark is turned away when applied, not when
    // listed.
    w.Barra->CarregarVistas();
    ASSERT_EQ(w.Barra->VistasGuardadas->actions().size(), 2);

    // The opposite of what is stored. A refused view must leave the column showing, and an
    // accepted one must hide it again.
    w.Grid->setColumnVisible(QStringLiteral("CAMBIO"), true);
    texts.clear();
    EXPECT_FALSE(w.Barra->ApplySavedView(alheia));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Definições inválidas!")});
    EXPECT_TRUE(w.Grid->isColumnVisible(QStringLiteral("CAMBIO")));
    EXPECT_TRUE(w.Barra->ApplySavedView(minha)) << shown();
    EXPECT_FALSE(w.Grid->isColumnVisible(QStringLiteral("CAMBIO")));
}

TEST_F(DetalhesMovimentoFormTest, TheFontComesBackAndPrintingAndExportNeedTheirRights) {
    // Settings left by an earlier run would otherwise reach the first window, so the file goes
    // before either window is built.
    QFile::remove(dm->GetUserDefsPath() + QStringLiteral("_RegMovs.ini"));
    {
        // The first window is closed and destroyed inside this block, so the second can know the
        // font only from what was stored.
        QWidget host;
        TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
        ASSERT_TRUE(w.Execute()) << shown();
        QFont f(QStringLiteral("DejaVu Serif"), 13);
        w.Barra->AplicarFonte(f);
        w.close();
    }
    QWidget host;
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute()) << shown();
    EXPECT_EQ(w.Grid->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(w.Grid->font().pointSize(), 13);

    // The preview needs the right to print; it is titled by the works.
    bool mostrada = false;
    // The handler is set before the call because a modal form holds its caller until it closes.
    // Rejecting it lets PreviewMovimentos return, and the result is still true: it tells that the
    // preview was shown, not how it was left.
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        mostrada = true;
        p->reject();
    });
    EXPECT_TRUE(w.PreviewMovimentos()) << shown();
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(w.TituloImpressao(), QString::fromUtf8("7 - Edifício Sol"));
    // The window is already open when the right goes, and the next call is refused: the right is
    // looked up at each use, not kept from Execute.
    grant(QStringLiteral("IMPRIME = 0"));
    texts.clear();
    EXPECT_FALSE(w.PreviewMovimentos());
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});

    // The export likewise.
    int exportados = 0;
    // Install puts this function in place of the current exporter and returns the earlier one, so
    // no real file is written.
    const auto anterior = ui::GridExportService::Install([&](const ui::TGridExportRequest& r) {
        ++exportados;
        EXPECT_EQ(r.kind, 2);
        return true;
    });
    texts.clear();
    // Refused although the company was opened with kAllRights; the export needs EXPORTA granted by
    // itself. The count of 1 at the end shows that this call never reached the exporter.
    EXPECT_FALSE(w.Exportar(2));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    grant(QStringLiteral("EXPORTA = 1"));
    EXPECT_TRUE(w.Exportar(2));
    EXPECT_EQ(exportados, 1);
    // The exporter refers to the local counter, so it must be taken out before the test returns.
    // The checks since Install are EXPECTs, which do not leave the function, so a failed one still
    // gets here.
    ui::GridExportService::Install(anterior);
}

TEST_F(DetalhesMovimentoFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Without a target folder the test is reported as skipped, so ordinary runs leave no images
    // behind.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QWidget host;
    host.resize(1366, 768);
    TGestaoMovimentosObrasForm w(*dm, rmtdCustos, &host);
    ASSERT_TRUE(w.Execute());
    w.resize(1366, 768);
    host.show();
    // Lets the pending layout and paint events run, so the picture shows the window at its final
    // size.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/gestao-movimentos-detalhes.png")));
    // For costs the lines are tab 0 and the attachments tab 1.
    w.Detalhes->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + QStringLiteral("/gestao-movimentos-anexos.png")));
}
