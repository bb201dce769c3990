#include "masterdata/tables/windows/TabelasDlg.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "masterdata/tables/windows/Tabelas_EstadosFraccoes.h"
#include "masterdata/tables/windows/Tabelas_EstadosPedidos.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/tables/windows/TabelasEspeciais.h"
#include "masterdata/tables/windows/Tabelas_Formas_PagamentoDlg.h"
#include "masterdata/tables/windows/Tabelas_PessoalDlg.h"
#include "masterdata/tables/windows/Tabelas_SeriesDlg.h"
#include "masterdata/tables/windows/Tabelas_UniTrabalhoDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/ReportPreview.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QString kRecusa = QStringLiteral("Opção não autorizada!");

// A company with the fixture's tables: one without a primary key, with a long text.
struct TabelasFixture : CompanyUserFixture {
    void SetUp() override {
        openCompany(
            QStringLiteral(
                "DELETE FROM TAB_PAISES;"
                "CREATE TABLE TAB_TESTE_SEM_PK (ID INTEGER, TEXTO VARCHAR(200));"
                "CREATE VIEW VIEW_TESTE AS SELECT ID FROM TAB_CARGOS;"
                "COMMIT;"
                "INSERT INTO TAB_TESTE_SEM_PK VALUES (1, 'um');"
                "INSERT INTO TAB_CARGOS (DESIGNACAO) VALUES ('Gerente');"
                "INSERT INTO TAB_GENEROS (ID, FILIAL, PK, DESIGNACAO) VALUES (5, '', 'X9', 'Romance');"
                "INSERT INTO TAB_PAISES (ID, DESIGNACAO) VALUES ('ES', 'Espanha');"),
            10700, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1, IMPRIME = 1, EXPORTA = 1"));
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return workValue(sql, params); }
    void run(const QString& sql) { kvtest::SystemFixture::exec(dm->WorkDatabase(), sql); }
    // The columns of a grid in view order, by field, with what the user sees of them.
    static QStringList visibleColumns(ui::TDBGrid* grid) {
        QStringList out;
        for (const QString& f : grid->columnsInViewOrder())
            if (grid->isColumnVisible(f)) out << f;
        return out;
    }
    static bool editable(ui::TDBGrid* grid, const QString& field) {
        QAbstractItemModel* m = grid->view()->model();
        return m->rowCount() > 0 && (m->flags(m->index(0, grid->columnOf(field))) & Qt::ItemIsEditable);
    }
};

} // namespace

// The countries: columns from the table itself, the key and the stamp not editable, the
// caption of DESIGNACAO; a country's code is typed with a new row only (no generator
// gives one), and the row is in the table after the post.
TEST_F(TabelasFixture, GenericEditorBuildsItsGridFromTheTable) {
    TTabelasForm f(*dm);
    ASSERT_TRUE(f.Prepare(QStringLiteral("tab_paises"), QStringLiteral("Tabela de Países"))) << shown();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tabela de Países"));
    ui::TDBGrid* grid = f.TabelasGrid;
    EXPECT_EQ(visibleColumns(grid), (QStringList{"ID", "LINGUA_ID", "DESIGNACAO"}));
    EXPECT_GE(grid->columnOf(QStringLiteral("LASTCHANGE")), 0);
    EXPECT_EQ(grid->columnCaption(QStringLiteral("DESIGNACAO")), QStringLiteral("DESIGNAÇÃO"));
    EXPECT_FALSE(editable(grid, QStringLiteral("ID")));
    EXPECT_TRUE(editable(grid, QStringLiteral("DESIGNACAO")));
    EXPECT_EQ(f.ibtTabelas->keyFields(), QStringLiteral("ID"));

    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    EXPECT_TRUE(grid->view()->model()->flags(grid->view()->model()->index(f.ibtTabelas->insertRow(), 0)) &
                Qt::ItemIsEditable);
    f.ibtTabelas->setValue(QStringLiteral("ID"), QStringLiteral("PT"));
    f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Portugal"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT DESIGNACAO FROM TAB_PAISES WHERE ID = 'PT'")).toString(),
              QStringLiteral("Portugal"));
    EXPECT_FALSE(editable(grid, QStringLiteral("ID")));

    // Another table in the same window: nothing of the countries is left.
    ASSERT_TRUE(f.Prepare(QStringLiteral("TAB_ECOREEE"), QStringLiteral("Tabela de EcoREEE")));
    EXPECT_EQ(visibleColumns(grid), (QStringList{"ID", "DESIGNACAO", "VALOR"}));
    EXPECT_EQ(f.ibtTabelas->updateTableName(), QStringLiteral("TAB_ECOREEE"));
}

// Only a table of the company's own reaches the select.
// Columns carry the captions the schema gives them, in the grid and in the database's
// refusals: a unit typed twice names "Unidade", not the column.
TEST_F(TabelasFixture, ColumnsShowAndAreRefusedUnderTheSchemasCaptions) {
    TTabelasForm f(*dm);
    ASSERT_TRUE(f.Prepare(QStringLiteral("TAB_UNIDADES"), QStringLiteral("Tabela de Unidades"))) << shown();
    EXPECT_EQ(f.TabelasGrid->columnCaption(QStringLiteral("UN_ID")), QStringLiteral("Unidade"));
    EXPECT_EQ(f.TabelasGrid->columnCaption(QStringLiteral("FORMULA_ID")), QStringLiteral("Fórmula"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
        f.ibtTabelas->setValue(QStringLiteral("UN_ID"), QStringLiteral("LT"));
        f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Litro"));
        EXPECT_EQ(f.DataSetActions->run(ui::TDataSetActions::Post), i == 0) << shown();
    }
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().contains(QStringLiteral("Unidade \"LT\""))) << texts.last().toStdString();
    EXPECT_FALSE(texts.last().contains(QStringLiteral("UN_ID"))) << texts.last().toStdString();
}

TEST_F(TabelasFixture, NamesThatAreNotTablesAreRefused) {
    TTabelasForm f(*dm);
    for (const char* name : {"TAB_NENHUMA", "VIEW_TESTE", "RDB$RELATIONS",
                             "TAB_CARGOS; DELETE FROM TAB_CARGOS", "TAB_CARGOS\" --", ""}) {
        SCOPED_TRACE(name);
        texts.clear();
        EXPECT_FALSE(f.Prepare(QString::fromLatin1(name), QStringLiteral("Tabela")));
        EXPECT_FALSE(f.ibtTabelas->active());
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("A tabela"))) << shown();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAB_CARGOS")).toInt(), 1);
}

// A table with PK is written by PK whatever its primary key, FILIAL is stamped with
// the branch on every post, and the table is read again after each post.
TEST_F(TabelasFixture, KeyBranchStampAndReloadOfTheGenericEditor) {
    dm->SetFilial(QStringLiteral("2"));
    TTabelasForm f(*dm);
    ASSERT_TRUE(f.Prepare(QStringLiteral("tab_generos"), QStringLiteral("Tabela de Géneros")));
    EXPECT_EQ(f.ibtTabelas->keyFields(), QStringLiteral("PK"));
    for (const char* ro : {"ID", "PK", "FILIAL"})
        EXPECT_FALSE(editable(f.TabelasGrid, QLatin1String(ro))) << ro;

    ASSERT_TRUE(f.ibtTabelas->locate(QStringLiteral("PK"), QStringLiteral("X9")));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Edit));
    f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Poesia"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT DESIGNACAO || '/' || FILIAL FROM TAB_GENEROS WHERE PK = 'X9'"))
                  .toString(),
              QStringLiteral("Poesia/2"));

    // Written by someone else meanwhile: in the grid after the next post.
    run(QStringLiteral("INSERT INTO TAB_GENEROS (DESIGNACAO) VALUES ('Drama');"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Ensaio"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    f.ibtTabelas->fetchAll();
    EXPECT_EQ(f.ibtTabelas->recordCount(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT FILIAL FROM TAB_GENEROS WHERE DESIGNACAO = 'Ensaio'")).toString(),
              QStringLiteral("2"));
    EXPECT_TRUE(f.ibtTabelas->locate(QStringLiteral("DESIGNACAO"), QStringLiteral("Ensaio")));
    EXPECT_FALSE(f.ibtTabelas->value(QStringLiteral("PK")).toString().isEmpty());
}

// A table with neither primary key nor PK is written by ID; a text with a quote,
// accents and 200 characters goes in and comes back as it was.
TEST_F(TabelasFixture, TextSavesUnchangedInATableKeyedByID) {
    TTabelasForm f(*dm);
    ASSERT_TRUE(f.Prepare(QStringLiteral("TAB_TESTE_SEM_PK"), QStringLiteral("Teste")));
    EXPECT_EQ(f.ibtTabelas->keyFields(), QStringLiteral("ID"));
    const QString texto =
        (QStringLiteral("D'Ávila & Irmãos, Lda - ç") + QString(200, QLatin1Char('x'))).left(200);
    ASSERT_EQ(texto.size(), 200);
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Edit));
    f.ibtTabelas->setValue(QStringLiteral("TEXTO"), texto);
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT TEXTO FROM TAB_TESTE_SEM_PK WHERE ID = 1")).toString(), texto);
    EXPECT_EQ(f.ibtTabelas->value(QStringLiteral("TEXTO")).toString(), texto);
}

// Each action asks its own right on the tables' id; without it the user is told and
// nothing happens, with it the action runs.
TEST_F(TabelasFixture, EachActionAsksItsRight) {
    TTabelasForm f(*dm);
    int exports = 0;
    const auto previous = ui::GridExportService::Install([&](const ui::TGridExportRequest& r) {
        ++exports;
        EXPECT_EQ(r.grid, f.TabelasGrid);
        EXPECT_EQ(r.title, QStringLiteral("Tabela de Cargos"));
        return true;
    });
    int previews = 0;
    struct Case {
        const char* right;
        std::function<bool()> act; // true when it happened
    };
    const Case cases[] = {
        {"CRIA", [&] { return f.DataSetActions->run(ui::TDataSetActions::Insert); }},
        {"ALTERA", [&] { return f.DataSetActions->run(ui::TDataSetActions::Edit); }},
        {"ELIMINA", [&] { return f.DataSetActions->run(ui::TDataSetActions::Delete); }},
        {"IMPRIME",
         [&] {
             const int before = previews;
             kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
                 ++previews;
                 p->reject();
             });
             f.PrintPreview();
             return previews > before;
         }},
        {"EXPORTA",
         [&] {
             const int before = exports;
             f.ExportMenu->actions().at(2)->trigger();
             return exports > before;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        for (bool granted : {false, true}) {
            grant(QStringLiteral("ACEDE = 1") +
                  (granted ? QStringLiteral(", %1 = 1").arg(c.right) : QString()));
            ASSERT_TRUE(f.Prepare(QStringLiteral("TAB_CARGOS"), QStringLiteral("Tabela de Cargos")));
            texts.clear();
            EXPECT_EQ(c.act(), granted) << shown();
            EXPECT_EQ(texts.contains(kRecusa), !granted) << shown();
            f.ibtTabelas->cancel();
            QApplication::processEvents();
        }
    }
    ui::GridExportService::Install(previous);
    // Deleting asked first; the row is gone.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAB_CARGOS")).toInt(), 0);

    grant(QStringLiteral("CRIA = 1"));
    texts.clear();
    EXPECT_FALSE(f.Prepare(QStringLiteral("TAB_CARGOS"), QStringLiteral("Tabela de Cargos")));
    EXPECT_EQ(texts, QStringList{kRecusa});
}

// The whole run of the window: shown modally over the table, its data closed when it
// is closed.
TEST_F(TabelasFixture, ExecuteShowsModallyAndClosesTheData) {
    TTabelasForm f(*dm);
    bool shownOpen = false;
    kvtest::onModal<TTabelasForm>([&](TTabelasForm* w) {
        shownOpen = w->ibtTabelas->active() && w->windowTitle() == QStringLiteral("Tabela de Cargos");
        w->SairLargeButton->trigger();
    });
    f.Execute(QStringLiteral("tab_cargos"), QStringLiteral("Tabela de Cargos"));
    EXPECT_TRUE(shownOpen);
    EXPECT_FALSE(f.ibtTabelas->active());
    EXPECT_FALSE(f.isVisible());
}

// The windows with fixed SQL: no reload after a post, and each one's own rule.
TEST_F(TabelasFixture, PaymentFormsHideTheProgramsOwnAndTakeTheGenerator) {
    // The company starts with one of its own (1, "NUMERÁRIO").
    run(QStringLiteral("INSERT INTO TAB_FORMAS_PAGAMENTO (ID, DESIGNACAO) VALUES (-1, 'Interna');"
                       "INSERT INTO TAB_FORMAS_PAGAMENTO (DESIGNACAO) VALUES ('Cheque');"));
    TTabFormasPagamentoForm f(*dm);
    ASSERT_TRUE(f.Prepare({}, {}));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tabela de Formas de Pagamento"));
    f.ibtTabelas->fetchAll();
    EXPECT_EQ(f.ibtTabelas->recordCount(), 2);
    EXPECT_FALSE(f.ibtTabelas->locate(QStringLiteral("ID"), -1));
    EXPECT_EQ(f.TabelasGrid->columnCaption(QStringLiteral("MOSTRA_POS")), QStringLiteral("MOSTRA no POS"));

    run(QStringLiteral("INSERT INTO TAB_FORMAS_PAGAMENTO (DESIGNACAO) VALUES ('De fora');"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Transferência"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    const QVariant id = f.ibtTabelas->value(QStringLiteral("ID"));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(
        value(QStringLiteral("SELECT DESIGNACAO FROM TAB_FORMAS_PAGAMENTO WHERE ID = :ID"), {{"ID", id}})
            .toString(),
        QStringLiteral("Transferência"));
    EXPECT_EQ(f.ibtTabelas->recordCount(), 3); // not read again
}

TEST_F(TabelasFixture, WorkUnitsAreKnownByTheirCode) {
    // Only these two, in place of the units a company starts with.
    run(QStringLiteral("DELETE FROM TAB_UNIDADES_TRABALHO;"
                       "INSERT INTO TAB_UNIDADES_TRABALHO (ID, UN_ID, DESIGNACAO) VALUES (10, 'H', 'Hora');"
                       "INSERT INTO TAB_UNIDADES_TRABALHO (ID, UN_ID, DESIGNACAO) VALUES (11, 'D', 'Dia');"));
    TTabUniTrabalhoForm f(*dm);
    ASSERT_TRUE(f.Prepare({}, {}));
    EXPECT_EQ(f.ibtTabelas->keyFields(), QStringLiteral("UN_ID"));
    EXPECT_EQ(f.TabelasGrid->columnCaption(QStringLiteral("UN_ID")), QStringLiteral("UNIDADE"));
    // Sorted on the code.
    EXPECT_EQ(f.ibtTabelas->value(QStringLiteral("UN_ID")).toString(), QStringLiteral("D"));

    // A change finds the row by its code and leaves the code alone.
    ASSERT_TRUE(f.ibtTabelas->locate(QStringLiteral("UN_ID"), QStringLiteral("H")));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Edit));
    f.ibtTabelas->setValue(QStringLiteral("UN_ID"), QStringLiteral("HR"));
    f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Hora normal"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(
        value(QStringLiteral("SELECT UN_ID || '/' || DESIGNACAO FROM TAB_UNIDADES_TRABALHO WHERE ID = 10"))
            .toString(),
        QStringLiteral("H/Hora normal"));

    // A new one: its code in capitals, its ID from the generator.
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    f.ibtTabelas->setValue(QStringLiteral("UN_ID"), QStringLiteral("mes"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_FALSE(f.ibtTabelas->value(QStringLiteral("ID")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAB_UNIDADES_TRABALHO WHERE UN_ID = 'MES'")).toInt(),
              1);

    // Deleted by its code.
    ASSERT_TRUE(f.ibtTabelas->locate(QStringLiteral("UN_ID"), QStringLiteral("D")));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Delete)) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAB_UNIDADES_TRABALHO WHERE ID = 11")).toInt(), 0);
}

TEST_F(TabelasFixture, TheSeriesDashCannotBeDeleted) {
    run(QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('-', 'Sem série');"
                       "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');"));
    TTabelaSeriesForm f(*dm);
    ASSERT_TRUE(f.Prepare({}, {}));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tabela de Séries de Documentos"));
    EXPECT_FALSE(f.TabelasGrid->isColumnVisible(QStringLiteral("ID")));

    ASSERT_TRUE(f.ibtTabelas->locate(QStringLiteral("SERIE_ID"), QStringLiteral("-")));
    EXPECT_FALSE(f.DataSetActions->run(ui::TDataSetActions::Delete));
    EXPECT_TRUE(texts.contains(QStringLiteral("Não pode eliminar a série \"-\"."))) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAB_SERIES WHERE SERIE_ID = '-'")).toInt(), 1);

    // Another series may be renamed (found by its old code) and deleted.
    ASSERT_TRUE(f.ibtTabelas->locate(QStringLiteral("SERIE_ID"), QStringLiteral("A")));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Edit));
    f.ibtTabelas->setValue(QStringLiteral("SERIE_ID"), QStringLiteral("b"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT DESIGNACAO FROM TAB_SERIES WHERE SERIE_ID = 'B'")).toString(),
              QStringLiteral("Série A"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Delete)) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAB_SERIES")).toInt(), 1);
}

TEST_F(TabelasFixture, FractionStatesStartWhiteOnBlack) {
    TTabEstadosFraccoesForm f(*dm);
    ASSERT_TRUE(f.Prepare({}, {}));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    EXPECT_EQ(f.ibtTabelas->value(QStringLiteral("COR_FUNDO")).toInt(), 16777215);
    EXPECT_EQ(f.ibtTabelas->value(QStringLiteral("COR_TEXTO")).toInt(), 0);
    f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Vendida"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_FALSE(f.ibtTabelas->value(QStringLiteral("ID")).isNull());
    // The stored order is blue-green-red.
    EXPECT_EQ(TTabEstadosFraccoesForm::ColorToStored(QColor(Qt::red)), 0x0000FF);
    EXPECT_EQ(TTabEstadosFraccoesForm::StoredToColor(0xFF0000), QColor(Qt::blue));
}

// The requests' states: the flag that closes a request is a check box, off for a new
// state, saved as ticked; the table's command opens this window.
TEST_F(TabelasFixture, RequestStatesShowTheirClosingFlagAsACheckBox) {
    run(QStringLiteral("INSERT INTO TAB_PEDIDOS_ESTADOS (DESIGNACAO, CONCLUI_PEDIDO) VALUES ('Aberto', 0);"
                       "INSERT INTO TAB_PEDIDOS_ESTADOS (DESIGNACAO, CONCLUI_PEDIDO) VALUES ('Resolvido', 1);"));
    TTabEstadosPedidosForm f(*dm);
    ASSERT_TRUE(f.Prepare({}, {}));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tabela de Estados de Pedidos"));
    EXPECT_EQ(f.TabelasGrid->columnCaption(QStringLiteral("CONCLUI_PEDIDO")), QStringLiteral("CONCLUI PEDIDO?"));
    EXPECT_NE(dynamic_cast<ui::TCheckDelegate*>(f.TabelasGrid->view()->itemDelegateForColumn(
                  f.TabelasGrid->columnOf(QStringLiteral("CONCLUI_PEDIDO")))),
              nullptr);

    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    EXPECT_EQ(f.ibtTabelas->value(QStringLiteral("CONCLUI_PEDIDO")).toInt(), 0);
    f.ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Cancelado"));
    f.ibtTabelas->setValue(QStringLiteral("CONCLUI_PEDIDO"), 1);
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    EXPECT_EQ(value(QStringLiteral("SELECT CONCLUI_PEDIDO FROM TAB_PEDIDOS_ESTADOS WHERE DESIGNACAO = 'Cancelado'"))
                  .toInt(),
              1);
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        f.resize(800, 400);
        f.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.grab().save(out + QStringLiteral("/tabela-estados-pedidos.png")));
        f.hide();
    }

    RegisterTabelasEspeciais();
    QString janela;
    kvtest::onModal<TTabelasForm>([&](TTabelasForm* w) {
        janela = w->objectName();
        w->reject();
    });
    AbrirTabelaPedidosEstados();
    EXPECT_EQ(janela, QStringLiteral("TabEstadosPedidosForm"));
}

// The staff names: a new name gets its ID back from the database, and the window asks
// the staff record's rights.
TEST_F(TabelasFixture, StaffNamesUseTheStaffRecordsRights) {
    dm->SetFilial(QStringLiteral("3"));
    TTabPessoalForm f(*dm);
    texts.clear();
    EXPECT_FALSE(f.Prepare({}, {})); // only the tables' rights so far
    EXPECT_EQ(texts, QStringList{kRecusa});

    menuId = TTabPessoalForm::kFichaPessoal;
    grant(QStringLiteral("ACEDE = 1, CRIA = 1"));
    ASSERT_TRUE(f.Prepare({}, {})) << shown();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tabela de Pessoal"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
    f.ibtTabelas->setValue(QStringLiteral("NOME"), QStringLiteral("Joana Gonçalves"));
    ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
    ASSERT_TRUE(f.ibtTabelas->locate(QStringLiteral("NOME"), QStringLiteral("Joana Gonçalves")));
    const QVariant id = f.ibtTabelas->value(QStringLiteral("ID"));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT NOME || '/' || FILIAL FROM PESSOAL WHERE ID = :ID"), {{"ID", id}})
                  .toString(),
              QStringLiteral("Joana Gonçalves/3"));

    texts.clear();
    EXPECT_FALSE(f.DataSetActions->run(ui::TDataSetActions::Edit)); // no ALTERA on the staff record
    EXPECT_EQ(texts, QStringList{kRecusa});
}

// Pictures of the generic editor and of a window with fixed SQL, for a look at them.
TEST_F(TabelasFixture, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    run(QStringLiteral(
        "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD) VALUES ('H', 'Hora', 1) "
        "MATCHING (UN_ID);"));
    const auto snap = [&](const QString& file) {
        kvtest::onModal<TTabelasForm>([out, file](TTabelasForm* w) {
            EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + file));
            w->reject();
        });
    };
    TTabelasForm generic(*dm);
    snap(QStringLiteral("tabelas-generos.png"));
    generic.Execute(QStringLiteral("tab_generos"), QStringLiteral("Tabela de Géneros"));
    TTabUniTrabalhoForm units(*dm);
    snap(QStringLiteral("tabelas-unidades-trabalho.png"));
    units.Execute();
}
