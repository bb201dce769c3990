/*
 * Runs the pickers offscreen against a company database holding a few chosen rows. A test usually
 * queues a lambda with whenShown and then calls a picker's Execute, which blocks until the lambda
 * accepts or rejects the window; the answer comes back in the reference arguments and the Selected
 * members. A lambda must therefore always close its window, and be queued before the call. The
 * Ensure functions are used as giving one lasting form, so tabs, prefixes, filters and sorting set
 * by one search can matter to the next.
 */
#include "CompanyFixture.h"
#include "ModalWindows.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/pickers/windows/FiltroAvancadoDlg.h"

#include "masterdata/pickers/windows/TabelasMarcasSearchDlg.h"
#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Contactos.h"
#include "masterdata/pickers/windows/TableSearch_Seguros.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include <QTreeWidget>

#include "platform/ui/RibbonBar.h"
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Opens the company as user 1 with full access. The message kinds recorded by the base fixture are
// what errors() counts, so a test that expects an exact number after earlier messages clears them
// first.
struct PickersFixture : kvtest::CompanyFixture {
    int errors() const { return int(kinds.count(MessageKind::Error)); }

    void SetUp() override {
        // The rows are picked for their edges: the only name starting with a digit is inactive,
        // O'Neil and brand O'B hold a quote (doubled in SQL), and '50%A' and '50X' can be told
        // apart only if "%" is taken literally. AB1 has 7 in warehouse 1 and 3 in warehouse 2,
        // while AB2 has no stock row.
        ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOME, INACTIVO) VALUES (1, 'Ana', 0);"
            "INSERT INTO CLIENTES (ID, NOME, INACTIVO) VALUES (2, '1Alfa', 1);"
            "INSERT INTO CLIENTES (ID, NOME, INACTIVO) VALUES (3, 'Zé', 0);"
            "INSERT INTO CLIENTES (ID, NOME, INACTIVO) VALUES (4, 'Óscar', 0);"
            "INSERT INTO CLIENTES (ID, NOME, INACTIVO) VALUES (5, 'O''Neil', 0);"
            "INSERT INTO CONTACTOS (ID, NOME, INACTIVO) VALUES (7, 'Carla', 0);"
            "INSERT INTO TAB_MARCAS (ID, PK, DESIGNACAO) VALUES (1, 'O''B', 'Marca OB');"
            "INSERT INTO TAB_MARCAS (ID, PK, DESIGNACAO) VALUES (2, 'M2', 'Outra');"
            "INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (4, 'Tintas');"
            "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO, MARCA_PK) VALUES ('AB1', 'Alpha', 0, 'O''B');"
            "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO, MARCA_PK) VALUES ('AB2', 'Beta', 0, 'M2');"
            "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO) VALUES ('XAB', 'Xab', 0);"
            "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO) VALUES ('50%A', 'Cinquenta', 0);"
            "INSERT INTO ARTIGOS (CODIGO, NOME, INACTIVO) VALUES ('50X', 'Cinquenta X', 0);"
            "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
            "IS_LOTE, STOCK) VALUES (1, 'AB1', 'AB1', 1, 0, 0, 0, 7);"
            "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
            "IS_LOTE, STOCK) VALUES (2, 'AB1', 'AB1', 2, 0, 0, 0, 3);"
            "INSERT INTO FORNECEDORES (ID, NOME, INACTIVO) VALUES (10, 'Seguradora A', 0);"
            "INSERT INTO FORNECEDORES (ID, NOME, INACTIVO) VALUES (11, 'Seguradora B', 0);"
            "INSERT INTO SEGUROS (ID, OBJECTO, SEGURADORA_ID, INACTIVO) VALUES (1, 'Carro', 10, 0);"
            "INSERT INTO SEGUROS (ID, OBJECTO, SEGURADORA_ID, INACTIVO) VALUES (2, 'Casa', 11, 0);"
            "INSERT INTO SEGUROS (ID, OBJECTO, SEGURADORA_ID, INACTIVO) VALUES (3, 'Barco', 10, 0);")));
        dm->UserID = 1;
        dm->UserAcessoTotal = true;
    }
};

// Every value of a column of the picker's rows (the grid reads only what it shows).
QStringList values(TTableSearchForm& form, const char* field) {
    form.tqTableQuery->fetchAll();
    QStringList out;
    const int f = form.tqTableQuery->fieldIndex(QLatin1String(field));
    // A NULL becomes an empty string, which is how an article without stock appears in the
    // expected lists.
    for (int r = 0; r < form.tqTableQuery->recordCount(); ++r)
        out << form.tqTableQuery->rowValue(r, f).toString();
    return out;
}

QString tabShown(const TTableSearchForm& form) {
    return form.TabSet->tabText(form.TabSet->currentIndex());
}

void selectTab(TTableSearchForm& form, const QString& text) {
    // A label that matches no tab leaves the current tab as it is, without failing the test.
    for (int i = 0; i < form.TabSet->count(); ++i)
        if (form.TabSet->tabText(i) == text) form.TabSet->setCurrentIndex(i);
}

// Runs `during` once the picker is shown.
void whenShown(QWidget* form, std::function<void()> during) {
    // A zero timer fires on the next turn of an event loop, which is the one Execute runs for the
    // window. The form is the timer's context, so the call is dropped if the form is destroyed.
    // Locals captured by reference must outlive Execute.
    QTimer::singleShot(0, form, std::move(during));
}

// Chooses the row whose `field` is `value`, as a double-click would.
void choose(TTableSearchForm& form, const char* field, const QVariant& value) {
    form.tqTableQuery->fetchAll();
    const bool found = form.tqTableQuery->locate(QLatin1String(field), value);
    // This is an expectation and not an assertion so that the code goes on to close the window; a
    // missing row would otherwise leave Execute waiting.
    EXPECT_TRUE(found) << field << " " << value.toString().toStdString();
    if (found)
        form.AcceptSelection();
    else
        form.reject();
}

} // namespace

TEST_F(PickersFixture, CustomerTabsFollowTheCollation) {
    TCliSearchForm& form = EnsureCliSearchForm(*dm);
    // Asking twice must give the same form, the one all the cases below reuse.
    EXPECT_EQ(&form, &EnsureCliSearchForm(*dm));
    struct Case {
        QString tab;
        QStringList names;
    };
    // Accented and lower initials fall under their letter; "123" holds only an
    // inactive row here.
    const Case cases[] = {
        {"A", {"Ana"}}, {"123", {}}, {"#", {"Ana", "O'Neil", "Óscar", "Zé"}}, {"O", {"O'Neil", "Óscar"}},
        {"Z", {"Zé"}},
    };
    for (const Case& c : cases) {
        QStringList seen;
        // For tab "O" this reads O'Neil and Óscar, then cancels. The rows are taken while the
        // picker is still open.
        whenShown(&form, [&] {
            selectTab(form, c.tab);
            seen = values(form, "NOME");
            form.reject();
        });
        QVariant id;
        // Starting from 0 makes the -1 expected below proof that a cancelled search wrote the
        // argument.
        qint64 recNo = 0;
        EXPECT_FALSE(form.Execute(id, recNo, false));
        EXPECT_EQ(id.toInt(), -1);
        EXPECT_EQ(recNo, -1);
        // Both lists are sorted because only the set of names under a tab is checked here, not
        // their order.
        seen.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(seen, expected) << c.tab.toStdString();
    }
    EXPECT_EQ(form.windowTitle(), "PESQUISA DE CLIENTES");
}

TEST_F(PickersFixture, PickersAnswerTheirKeys) {
    // Customers by ID and by PK.
    TCliSearchForm& cli = EnsureCliSearchForm(*dm);
    whenShown(&cli, [&] {
        // Under "#" every active customer is listed, so the row with ID 4 can be found whatever
        // its initial.
        selectTab(cli, "#");
        choose(cli, "ID", 4);
    });
    QVariant id;
    qint64 recNo = -1;
    EXPECT_TRUE(cli.Execute(id, recNo, true));
    EXPECT_EQ(id.toInt(), 4);
    EXPECT_GE(recNo, 0);
    EXPECT_EQ(cli.SelectedNome, "Óscar");
    EXPECT_TRUE(cli.VerFichaBtn->isVisible() || cli.VerFichaBtn->isEnabled());

    // Ana is under "A" as well as "#", so it does not matter which of the two the picker opens on.
    whenShown(&cli, [&] { choose(cli, "ID", 1); });
    // Passing a QString selects the overload that answers the text key. The initial "x" shows that
    // the value is replaced.
    QString pk = "x";
    EXPECT_TRUE(cli.Execute(pk, recNo, false));
    EXPECT_EQ(pk, "1");
    // Cancelling must clear the key and the Selected members, which still hold Ana from the search
    // before; a caller could otherwise take the old choice for a new one.
    whenShown(&cli, [&] { cli.reject(); });
    EXPECT_FALSE(cli.Execute(pk, recNo, false));
    EXPECT_TRUE(pk.isEmpty());
    EXPECT_EQ(recNo, -1);
    EXPECT_TRUE(cli.SelectedPK.isEmpty());
    EXPECT_TRUE(cli.SelectedNome.isEmpty());

    // Contacts by PK.
    TContactosSearchForm& con = EnsureContactosSearchForm(*dm);
    whenShown(&con, [&] {
        selectTab(con, "#");
        choose(con, "NOME", "Carla");
    });
    QVariant contactPk;
    EXPECT_TRUE(con.Execute(contactPk, recNo, false));
    EXPECT_EQ(contactPk.toString(), "7");
    // A cancelled contact search gives an empty key, unlike the customers' QVariant overload,
    // which gives -1.
    whenShown(&con, [&] { con.reject(); });
    EXPECT_FALSE(con.Execute(contactPk, recNo, false));
    EXPECT_TRUE(contactPk.toString().isEmpty());
    EXPECT_EQ(recNo, -1);
}

TEST_F(PickersFixture, ArticleCodePrefixAndWarehouseStock) {
    TArtigosSearchForm& form = EnsureArtigosSearchForm(*dm);
    struct Case {
        QString codigo;
        QVariant armazem;
        QStringList codes;
        QStringList stock; // empty: no stock column
    };
    // The prefix "ab" finds AB1 and AB2 but not XAB, so it ignores case and matches only at the
    // start. The order of the cases matters: the empty prefix comes after "50%" to show that the
    // earlier one no longer limits the rows.
    const Case cases[] = {
        {"ab", 1, {"AB1", "AB2"}, {"7", ""}},
        {"ab", 2, {"AB1", "AB2"}, {"3", ""}},
        {"50%", QVariant(), {"50%A"}, {}},                          // "%" is a plain character
        {"", QVariant(), {"AB1", "AB2", "XAB", "50%A", "50X"}, {}}, // an earlier prefix dropped
        {QString(35, QLatin1Char('A')), QVariant(), {}, {}},        // longer than any code
    };
    for (const Case& c : cases) {
        QStringList codes, stock;
        QString tab;
        bool stockShown = false;
        whenShown(&form, [&] {
            // The tab is noted before the test selects one, because a typed prefix must bring the
            // picker up on "#" by itself.
            tab = tabShown(form);
            selectTab(form, "#");
            codes = values(form, "CODIGO");
            // The STOCK field is looked for first, since a search without a warehouse is expected
            // to have none to read.
            if (form.tqTableQuery->findField("STOCK")) stock = values(form, "STOCK");
            stockShown = form.SearchGrid->isColumnVisible("STOCK");
            form.reject();
        });
        QVariant id;
        qint64 recNo = 0;
        form.Execute(c.codigo, id, recNo, false, c.armazem);
        if (!c.codigo.isEmpty()) {
            EXPECT_EQ(tab, "#") << c.codigo.toStdString();
        }
        // Copies are sorted for the codes only. The stock list keeps the row order, because its
        // positions tie 7 to AB1 and the empty text to AB2.
        QStringList sorted = codes, expected = c.codes;
        sorted.sort();
        expected.sort();
        EXPECT_EQ(sorted, expected) << c.codigo.toStdString();
        if (!c.stock.isEmpty()) {
            // Rows by name: Alpha (AB1) then Beta (AB2).
            EXPECT_EQ(stock, c.stock);
            EXPECT_TRUE(stockShown);
        } else {
            EXPECT_FALSE(stockShown);
        }
    }
    // The alternative code, and a quote in the typed code.
    for (const QString& codigo : {QString("o'b"), QString("AB")}) {
        QStringList codes;
        whenShown(&form, [&] {
            codes = values(form, "CODIGO");
            form.reject();
        });
        QVariant id;
        qint64 recNo = 0;
        form.Execute2(codigo, id, recNo, false, QVariant());
        EXPECT_TRUE(codes.isEmpty()) << codigo.toStdString();
        EXPECT_EQ(errors(), 0) << shown();
    }

    // The brand filter: a key with a quote.
    QStringList codes;
    whenShown(&form, [&] {
        form.lcbFiltro2->setValue("O'B");
        // Setting the value is followed by the signal a user's choice would send, so the picker
        // filters its rows before they are read.
        emit form.lcbFiltro2->valueChosen("O'B");
        codes = values(form, "CODIGO");
        // The filter is removed before leaving because the form is used again below, where AB2, of
        // brand M2, has to be found.
        form.btnLimparFiltro2->click();
        form.reject();
    });
    QVariant id;
    qint64 recNo = 0;
    form.Execute("", id, recNo, false, QVariant());
    EXPECT_EQ(codes, QStringList{"AB1"});

    // The chosen article's code.
    whenShown(&form, [&] { choose(form, "CODIGO", "AB2"); });
    EXPECT_TRUE(form.Execute("AB", id, recNo, false, QVariant()));
    EXPECT_EQ(form.SelectedCodigo, "AB2");
}

TEST_F(PickersFixture, InsurerFilterAndPolicyName) {
    TSegurosSearchForm& form = EnsureSegurosSearchForm(*dm);
    QStringList objects;
    whenShown(&form, [&] {
        // Insurer 10 has policies 1 and 3, Carro and Barco. They are expected by name, Barco
        // first, and not in ID order; policy 2 belongs to insurer 11 and must be gone.
        form.lcbFiltro2->setValue(10);
        emit form.lcbFiltro2->valueChosen(10);
        objects = values(form, "OBJECTO");
        choose(form, "OBJECTO", "Barco");
    });
    QVariant id;
    qint64 recNo = 0;
    EXPECT_TRUE(form.Execute(id, recNo, false));
    EXPECT_EQ(objects, (QStringList{"Barco", "Carro"}));
    EXPECT_EQ(id.toInt(), 3);
    EXPECT_EQ(form.SelectedNome, "Barco");
}

TEST_F(PickersFixture, HeaderClicksSortOnTheServer) {
    TCliSearchForm& form = EnsureCliSearchForm(*dm);
    struct Step {
        const char* field;
        bool shift;
        QString order;
        QString firstName;
    };
    // Each step builds on the sorting left by the one before. Clicks on NOME go to descending,
    // then ascending, then back to the order by initial and name; a plain click on NIF starts
    // afresh, and the one with shift adds NOME after it. An empty firstName skips the row check.
    const Step steps[] = {
        {"NOME", false, "T.NOME DESC", "Zé"},
        {"NOME", false, "T.NOME", "Ana"},
        {"NOME", false, "T.NOME_1ST_CHAR, T.NOME", "Ana"},
        {"NIF", false, "T.NIF DESC", ""},
        {"NOME", true, "T.NIF DESC,T.NOME DESC", ""},
    };
    whenShown(&form, [&] {
        selectTab(form, "#");
        for (const Step& s : steps) {
            // The header signal is emitted directly with the column and shift state, in place of a
            // mouse click.
            form.SearchGrid->headerClicked(form.SearchGrid->columnOf(s.field), s.shift);
            // Spaces are removed from both sides, so only the fields, directions and their order
            // are compared.
            EXPECT_EQ(form.tqTableQuery->orderClause().simplified().remove(' '),
                      s.order.simplified().remove(' '))
                << s.field;
            if (!s.firstName.isEmpty()) {
                EXPECT_EQ(values(form, "NOME").value(0), s.firstName) << s.field;
            }
        }
        // Two sorted columns: numbered, bold headers.
        const int nome = form.SearchGrid->columnOf("NOME");
        const auto* model = form.SearchGrid->view()->model();
        // NOME was added after NIF, so its header carries the number 2.
        EXPECT_TRUE(model->headerData(nome, Qt::Horizontal).toString().startsWith("2: "));
        EXPECT_TRUE(model->headerData(nome, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        // The sorting is cleared so that it does not stay behind on the reused form.
        form.SearchGrid->clearSorting();
        form.reject();
    });
    QVariant id;
    qint64 recNo = 0;
    form.Execute(id, recNo, false);
}

TEST_F(PickersFixture, LayoutFileIsKeptPerUser) {
    TCliSearchForm& form = EnsureCliSearchForm(*dm);
    QVariant id;
    qint64 recNo = 0;
    whenShown(&form, [&] { form.reject(); });
    form.Execute(id, recNo, false);
    const QString first = form.GridLayoutFile(1);
    ASSERT_TRUE(QFile::exists(first));
    // The file written by the first search is removed, so finding it again can only mean that it
    // was written a second time.
    QFile::remove(first);

    // The next search under another user keeps the previous user's layout first.
    dm->UserID = 2;
    QString during;
    whenShown(&form, [&] {
        // The check runs while the second picker is open: user 1's layout must already be back by
        // then, not only once this search closes.
        during = QFile::exists(first) ? "saved" : "missing";
        form.reject();
    });
    form.Execute(id, recNo, false);
    EXPECT_EQ(during, "saved");
    // Both users' files must hold the window's place and a section for the grid; user 2's is
    // expected after the second search has closed.
    for (const QString& file : {first, form.GridLayoutFile(2)}) {
        const TMyIniFile ini(file);
        for (const char* key : {"Name", "Left", "Top", "Width", "Height"})
            EXPECT_TRUE(ini.ValueExists("CliSearchForm", key)) << file.toStdString() << " " << key;
        EXPECT_TRUE(ini.SectionExists("SearchGrid")) << file.toStdString();
    }
}

TEST_F(PickersFixture, SimplePickersAnswerPkOrId) {
    TTabelasSimpleSearchForm& simple = EnsureTabelasSimpleSearchForm(*dm);
    struct Case {
        QString table;
        QString key;
    };
    // The lower-case table name is accepted too. The brands answer their text key, M2, while the
    // categories answer the ID, 4, as text.
    const Case cases[] = {{"tab_marcas", "M2"}, {"TAB_CATEGORIAS_ARTIGOS", "4"}};
    for (const Case& c : cases) {
        whenShown(&simple, [&] {
            // The last brand is "Outra", whose key is M2. There is just one category, so it is the
            // last row as well.
            simple.ibtTabelas->last();
            simple.TabelasGrid->view()->setFocus();
            simple.TabelasGridDblClick();
        });
        EXPECT_EQ(simple.Execute(c.table, "Escolha"), c.key) << c.table.toStdString();
    }
    // No focused row: nothing chosen, the window stays.
    whenShown(&simple, [&] {
        // An invalid index takes the current row away from the grid, so the double-click has
        // nothing to choose and the test must close the window itself.
        simple.TabelasGrid->view()->setCurrentIndex({});
        simple.TabelasGridDblClick();
        EXPECT_TRUE(simple.isVisible());
        simple.reject();
    });
    EXPECT_EQ(simple.Execute("TAB_MARCAS", "Escolha"), "");
    // Only a table of the database becomes SQL text.
    kinds.clear();
    texts.clear();
    // Nothing is queued to close a window: the name must be refused before one opens, or the call
    // would not return.
    EXPECT_EQ(simple.Execute("TAB_MARCAS; DELETE FROM CLIENTES", "Escolha"), "");
    EXPECT_EQ(errors(), 1);

    // The lambda is queued on the simple picker already held, so the category search below has to
    // show that same form.
    whenShown(&simple, [&] {
        simple.ibtTabelas->first();
        simple.TabelasGrid->view()->setFocus();
        simple.TabelasGridDblClick();
    });
    EXPECT_EQ(PesquisarCategoriaArtigo(*dm), "4");

    TTabelasMarcasSearchForm& marcas = EnsureTabelasMarcasSearchForm(*dm);
    whenShown(&marcas, [&] {
        marcas.ibtTabelas->first();
        marcas.TabelasGrid->view()->setFocus();
        marcas.TabelasGridDblClick();
    });
    // The key comes back with its single quote, not doubled as in the SQL that inserted it.
    EXPECT_EQ(PesquisarMarca(*dm), "O'B");
}

// At the pickers' designed size the ribbon with both filters and every letter tab are in
// sight: nothing scrolls or is cut at the right edge.
TEST_F(PickersFixture, RibbonAndLetterTabsFitTheDesignedSize) {
    const auto check = [](TTableSearchForm& form) {
        EXPECT_EQ(form.size(), QSize(804, 450));
        EXPECT_LE(form.Ribbon()->widestPage(), form.width());
        EXPECT_TRUE(form.lcbFiltro2->isVisible());
        // The filter's right edge is mapped into the form's coordinates, because its own position
        // is relative to the widget that contains it.
        EXPECT_LE(form.lcbFiltro2->mapTo(&form, QPoint(form.lcbFiltro2->width(), 0)).x(), form.width());
        const QRect last = form.TabSet->tabRect(form.TabSet->count() - 1);
        EXPECT_LE(form.TabSet->mapTo(&form, last.topRight()).x(), form.width());
        EXPECT_GE(form.TabSet->tabRect(0).left(), 0);
        // Without the kind's record window its button says so, and does nothing.
        if (form.VerFichaBtn->isVisible() && !HasRecordWindow(TTableSearchForm::RecordKind(form.TableType))) {
            EXPECT_FALSE(form.VerFichaBtn->isEnabled());
            EXPECT_TRUE(form.VerFichaBtn->toolTip().contains(QStringLiteral("(Ainda não disponível)")));
        }
        form.reject();
    };
    QVariant id;
    qint64 recNo = 0;
    TCliSearchForm& cli = EnsureCliSearchForm(*dm);
    whenShown(&cli, [&] { check(cli); });
    cli.Execute(id, recNo, true);
    TArtigosSearchForm& art = EnsureArtigosSearchForm(*dm);
    whenShown(&art, [&] { check(art); });
    // Giving a warehouse opens the article picker with its stock column, and the fit is checked in
    // that form.
    art.Execute("AB", id, recNo, false, 1);
}

TEST_F(PickersFixture, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    TCliSearchForm& cli = EnsureCliSearchForm(*dm);
    whenShown(&cli, [&] {
        selectTab(cli, "#");
        QApplication::processEvents();
        EXPECT_TRUE(cli.grab().save(out + "/picker-clientes.png"));
        cli.reject();
    });
    QVariant id;
    qint64 recNo = 0;
    cli.Execute(id, recNo, true);
    TArtigosSearchForm& art = EnsureArtigosSearchForm(*dm);
    whenShown(&art, [&] {
        // Pending layout and paint events are handled before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(art.grab().save(out + "/picker-artigos.png"));
        art.reject();
    });
    art.Execute("AB", id, recNo, false, 1);
    // The dialog is built on the customer grid after its search has ended, and show() does not
    // block, so no queued lambda is needed here.
    TFiltroAvancadoDlg dlg(*cli.SearchGrid);
    dlg.AddCondition("NOME", 6, "Ana");
    dlg.AddCondition("NIF", 0, "5");
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(out + "/filtro-avancado.png"));
}

// A value the filter refuses is said, and the dialog stays open with the conditions to
// correct; corrected, they apply and it closes.
TEST_F(PickersFixture, AdvancedFilterKeepsTheDialogOpenOnARefusedValue) {
    TCliSearchForm& form = EnsureCliSearchForm(*dm);
    QStringList names;
    bool stayed = false;
    whenShown(&form, [&] {
        selectTab(form, "#");
        // The handler is set up before FiltroAvancado is called, since that call is held by the
        // dialog until a confirm succeeds.
        kvtest::onModal<TFiltroAvancadoDlg>([&](TFiltroAvancadoDlg* dlg) {
            // "abc" is no number for the ID field, so the first confirm must be refused with one
            // error message.
            dlg->AddCondition("ID", 0, "abc");
            dlg->confirm();
            stayed = dlg->isVisible();
            QTreeWidget* t = dlg->Builder->tree();
            // The condition is the first child of the tree's first item, and its value editor sits
            // in column 2. The cast is unchecked, so it relies on that editor being a QLineEdit.
            // With 3 typed, the second confirm leaves only Zé.
            static_cast<QLineEdit*>(t->itemWidget(t->topLevelItem(0)->child(0), 2))->setText("3");
            dlg->confirm();
        });
        form.FiltroAvancado();
        // FiltroAvancado has returned by now, so these are the filtered rows.
        names = values(form, "NOME");
        form.reject();
    });
    QVariant id;
    qint64 recNo = 0;
    form.Execute(id, recNo, false);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(names, QStringList{"Zé"});
}

TEST_F(PickersFixture, AdvancedFilterGoesToTheServer) {
    TCliSearchForm& form = EnsureCliSearchForm(*dm);
    QStringList names;
    whenShown(&form, [&] {
        selectTab(form, "#");
        // This dialog is not shown; it only builds the criteria that are handed to the picker.
        TFiltroAvancadoDlg dlg(*form.SearchGrid, &form);
        dlg.AddCondition("NOME", 6, "O'"); // begins with, a quote typed
        dlg.AddCondition("NOME", 7, "n");  // contains
        dlg.AddCondition("NOME", 0, "Zé");
        // The conditions must be joined by OR, as no name meets all three. O'Neil comes from the
        // first, Ana from the second and Zé from the third, while Óscar meets none.
        dlg.SetJuncaoOu(true);
        form.ApplyAdvancedFilter(dlg.Criteria());
        names = values(form, "NOME");
        // The typed text must stay out of the statement itself, so a quote in it cannot change the
        // SQL.
        EXPECT_FALSE(form.tqTableQuery->effectiveSelectSql().contains("O'"));
        form.reject();
    });
    QVariant id;
    qint64 recNo = 0;
    form.Execute(id, recNo, false);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Ana", "O'Neil", "Zé"}));
}
