/*
 * Exercises the search picker against two small tables made for the purpose, through a subclass
 * that supplies the queries and opens the window. The picker's search blocks while its window is
 * open, so each test passes a callback that runs inside that wait, works the tabs, keys or
 * lookups, reads the rows and closes the window. What the search returned is then checked outside
 * the callback. The tests cover the choice of rows by tab and inactive switch, accepting and
 * cancelling by keyboard, the lookup filters with their SQL conditions, and opening a row's record
 * window.
 */
#include "masterdata/pickers/windows/TableSearch.h"
#include "CompanyFixture.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QFileInfo>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A picker as the entity pickers make one: its query, one lookup filter by region and
// one by name.
class TTesteSearchForm : public TTableSearchForm {
public:
    // The object name and the three queries are set before FormCreate() runs. The name also ends
    // up in the layout file's name and section, which KeysChooseTabsAndAcceptOrCancel looks for.
    explicit TTesteSearchForm(TMyDM& dm) : TTableSearchForm(dm) {
        setObjectName("TesteSearchForm");
        tqTableQuery->setSelectSql("SELECT T.ID, T.CODIGO, T.NOME, T.PK, T.REGIAO_ID FROM TESTE_ENTIDADES T "
                                   "ORDER BY T.NOME");
        tqFiltro1->setSelectSql("SELECT R.ID, R.DESIGNACAO FROM TESTE_REGIOES R ORDER BY R.ID");
        // NOME is selected twice because a lookup takes a key column and a text column, and here
        // the name serves as both. A value chosen in this filter is therefore the name itself.
        tqFiltro2->setSelectSql("SELECT DISTINCT T.NOME, T.NOME FROM TESTE_ENTIDADES T");
        FormCreate();
        TableType = TTableSearchType::tstCli;
        Filtro1FieldName = "T.REGIAO_ID";
        Filtro2FieldName = "T.NOME";
        barFiltroCombos->show();
    }
    // Every row of the search (the grid reads only what it shows).
    QList<int> ids() const {
        tqTableQuery->fetchAll();
        QList<int> out;
        for (int r = 0; r < tqTableQuery->recordCount(); ++r)
            out << tqTableQuery->rowValue(r, tqTableQuery->fieldIndex("ID")).toInt();
        // The query orders by name; sorting by ID lets the tests write their expected rows as
        // plain ascending lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    // One search; `during` runs while the window is shown.
    struct Result {
        QVariant id;
        qint64 recNo;
    };
    // ExecuteSearch blocks until the window closes, so `during` must end by closing it, with
    // reject() or an accepting or cancelling key. Otherwise the search does not return. The lookup
    // queries are open only for the length of the search.
    Result search(const std::function<void()>& during) {
        tqFiltro1->open();
        tqFiltro2->open();
        // Queued before the blocking call, the callback runs once the window's event loop starts
        // turning.
        QTimer::singleShot(0, this, during);
        // recNo starts at 0, so the -1 expected after a cancelled search can only have been
        // written by ExecuteSearch.
        Result r{QVariant(), 0};
        ExecuteSearch(r.id, r.recNo);
        tqFiltro1->close();
        tqFiltro2->close();
        return r;
    }
};

struct TableSearchFixture : kvtest::CompanyFixture {

    void SetUp() override {
        // The tables are created in a step of their own, before the script whose INSERTs need
        // them.
        kvtest::SystemFixture::exec(
            sys.company(),
            QStringLiteral(
                "CREATE TABLE TESTE_REGIOES (ID INTEGER NOT NULL PRIMARY KEY, DESIGNACAO VARCHAR(30));"
                "CREATE TABLE TESTE_ENTIDADES (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(10), "
                "NOME VARCHAR(60), NOME_1ST_CHAR CHAR(1), INACTIVO SMALLINT, REGIAO_ID INTEGER, "
                "PK VARCHAR(20));"));
        // Rows 1, 2 and 8 are plain active ones, 8 with an apostrophe in its name. Rows 3 and 4
        // start with a digit and a sign, 5 has no first character, 6 is inactive and 7 has a null
        // INACTIVO. IDs, codes and keys share their number (2, C2, K2), which the tests use to
        // derive one from another.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO TESTE_REGIOES VALUES (1, 'Norte');"
                           "INSERT INTO TESTE_REGIOES VALUES (2, 'Sul');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (1, 'C1', 'Alfa', 'A', 0, 1, 'K1');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (2, 'C2', 'Beta', 'B', 0, 2, 'K2');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (3, 'C3', '1 Um', '1', 0, 1, 'K3');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (4, 'C4', '+Mais', '+', 0, 1, 'K4');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (5, 'C5', 'Sem letra', NULL, 0, 1, 'K5');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (6, 'C6', 'Antigo', 'A', 1, 1, 'K6');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (7, 'C7', 'Aninhas', 'A', NULL, 2, 'K7');"
                           "INSERT INTO TESTE_ENTIDADES VALUES (8, 'C8', 'O''Neil', 'O', 0, 2, 'K8');")));
        dm->UserID = 1;
        dm->UserAcessoTotal = true;
    }
};

} // namespace

TEST_F(TableSearchFixture, TabsAndTheInactiveSwitchChooseTheRows) {
    TTesteSearchForm form(*dm);
    struct Case {
        QString tab;
        bool inactivos;
        QList<int> ids;
    };
    // "123" holds what is below "A" or above "Z"; a null first character only "#";
    // a null INACTIVO counts as inactive.
    const Case cases[] = {
        {"A", false, {1}},
        {"A", true, {1, 6, 7}},
        {"123", false, {3, 4}},
        {"#", false, {1, 2, 3, 4, 5, 8}},
        {"#", true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Z", false, {}},
    };
    // One form serves all cases, so switch and tab are set anew each time. With "A", rows 1, 6 and
    // 7 match the letter; 6 is inactive and 7 counts as such, which leaves only 1 until the switch
    // is on.
    for (const Case& c : cases) {
        QList<int> seen;
        form.search([&] {
            form.btnMostrarInactivos->setChecked(c.inactivos);
            for (int i = 0; i < form.TabSet->count(); ++i)
                if (form.TabSet->tabText(i) == c.tab) form.TabSet->setCurrentIndex(i);
            seen = form.ids();
            form.reject();
        });
        EXPECT_EQ(seen, c.ids) << c.tab.toStdString() << " " << c.inactivos;
    }
    // The tab shown is where the next search starts.
    int startTab = -1;
    // No tab is chosen here: the last case left the form on "Z", and the new search must open
    // there.
    form.search([&] {
        startTab = form.TabSet->currentIndex();
        form.reject();
    });
    EXPECT_EQ(form.TabSet->tabText(startTab), "Z");
}

TEST_F(TableSearchFixture, KeysChooseTabsAndAcceptOrCancel) {
    TTesteSearchForm form(*dm);
    struct Case {
        QString name;
        std::function<void(QWidget*)> keys;
        QVariant id; // -1: cancelled
        QString nome;
    };
    // On "B" the only active row is Beta, so F4 returns 2. Ordered by name, "#" puts "+Mais"
    // before the digit and the letters, so Ctrl+Enter returns 4.
    const Case cases[] = {
        {"Alt+B, F4",
         [](QWidget* v) {
             QTest::keyClick(v, Qt::Key_B, Qt::AltModifier);
             QTest::keyClick(v, Qt::Key_F4);
         },
         2, "Beta"},
        {"#, Ctrl+Enter",
         [](QWidget* v) {
             QTest::keyClicks(v, "#");
             QTest::keyClick(v, Qt::Key_Return, Qt::ControlModifier);
         },
         4, "+Mais"}, // "#" lists everything by name: the first row
        {"Esc", [](QWidget* v) { QTest::keyClick(v, Qt::Key_Escape); }, -1, ""},
        {"F4 on an empty tab",
         [&form](QWidget* v) {
             QTest::keyClick(v, Qt::Key_Z, Qt::AltModifier);
             QTest::keyClick(v, Qt::Key_F4);
             // Tab "Z" has no row for F4 to accept, so the window is closed explicitly and the
             // outcome must equal a cancelled search.
             form.reject();
         },
         -1, ""},
    };
    for (const Case& c : cases) {
        const auto r = form.search([&] { c.keys(form.SearchGrid->view()); });
        EXPECT_EQ(r.id.toInt(), c.id.toInt()) << c.name.toStdString();
        EXPECT_EQ(form.SelectedNome, c.nome) << c.name.toStdString();
        // The form is reused, so after the accepted "+Mais" a cancelled search must also clear the
        // code and key it left behind.
        if (c.id.toInt() < 0) {
            EXPECT_EQ(r.recNo, -1);
            EXPECT_TRUE(form.SelectedCodigo.isEmpty());
            EXPECT_TRUE(form.SelectedPK.isEmpty());
        } else {
            EXPECT_EQ(form.SelectedCodigo, QString("C%1").arg(c.id.toInt()));
            EXPECT_EQ(form.SelectedPK, QString("K%1").arg(c.id.toInt()));
        }
    }
    // The layout file of the user and window keeps the window's place.
    const QString file = form.GridLayoutFile(1);
    EXPECT_TRUE(file.endsWith("/1_TesteSearchForm.ini"));
    EXPECT_TRUE(kv::TMyIniFile(file).SectionExists("TesteSearchForm"));
}

TEST_F(TableSearchFixture, LookupFiltersGoToTheServerAsValues) {
    TTesteSearchForm form(*dm);
    struct Case {
        kv::ui::TLookupComboBox* combo;
        QVariant value; // null: cleared with its "X"
        QList<int> ids;
    };
    // The cases run in one search and build on each other. Region 2 gives 2 and 8, adding the name
    // leaves 8, clearing the region still leaves 8 because the name filter stays, and clearing the
    // name brings back every active row.
    const Case cases[] = {
        {form.lcbFiltro1, 2, {2, 8}}, // 7 is of region 2 but inactive
        {form.lcbFiltro2, "O'Neil", {8}},
        {form.lcbFiltro1, QVariant(), {8}},
        {form.lcbFiltro2, QVariant(), {1, 2, 3, 4, 5, 8}},
    };
    form.search([&] {
        for (const Case& c : cases) {
            if (c.value.isNull()) {
                (c.combo == form.lcbFiltro1 ? form.btnLimparFiltro1 : form.btnLimparFiltro2)->click();
            } else {
                c.combo->setValue(c.value);
                // The signal is emitted by hand to stand for the user's choice in the list.
                emit c.combo->valueChosen(c.value);
            }
            // A filter change must leave the picker on "#", so that no letter tab narrows the rows
            // as well.
            EXPECT_EQ(form.TabSet->tabText(form.TabSet->currentIndex()), "#");
            EXPECT_EQ(form.ids(), c.ids) << c.value.toString().toStdString();
            // The name must not appear in the SQL text: its apostrophe would end a quoted literal,
            // while a bound value needs no quoting.
            EXPECT_FALSE(form.tqTableQuery->effectiveSelectSql().contains("Neil"));
        }
        form.reject();
    });

    // The condition each kind of column gets.
    form.tqTableQuery->prepareFields();
    struct Cond {
        QString field;
        QVariant value;
        QString text;
    };
    // Text columns are matched by prefix, numbers by equality, and a null value by IS NULL. An
    // unknown column or an empty field name gives no condition at all.
    const Cond conds[] = {
        {"T.NOME", "ab", "STARTING WITH"},
        {"T.REGIAO_ID", 2, "T.REGIAO_ID = "},
        {"T.REGIAO_ID", QVariant(), "T.REGIAO_ID IS NULL"},
        {"T.NAO_EXISTE", 1, ""},
        {"", 1, ""},
    };
    for (const Cond& c : conds) {
        const QString text = form.BuildFilterCondition(c.field, c.value, "P").text;
        if (c.text.isEmpty())
            EXPECT_EQ(text, QString()) << c.field.toStdString();
        else
            EXPECT_TRUE(text.contains(c.text, Qt::CaseInsensitive))
                << c.field.toStdString() << ": " << text.toStdString();
    }
    // The typed text is bound as it is: "%" and "_" are plain characters.
    const auto nome = form.BuildFilterCondition("T.NOME", "a%b", "P");
    EXPECT_EQ(nome.params.size(), 1);
    EXPECT_EQ(nome.params.first().toString(), "a%b");
}

// "Abrir Ficha da Entidade" opens the row in its kind's record window, modally over the
// picker (which waits modally itself), so that the record can be used.
TEST_F(TableSearchFixture, OpensTheRecordWindowOfTheRow) {
    struct Aberto {
        QVariant key;
        bool modal = false;
        QWidget* over = nullptr;
    };
    QList<Aberto> opened;
    // All three kinds open the same row, Beta, but each record window expects another key: the ID
    // for tstCli, the code for tstArtigos and PK for tstContactos.
    for (auto [type, key] : {std::pair{TTableSearchType::tstCli, QVariant(2)},
                             std::pair{TTableSearchType::tstArtigos, QVariant("C2")},
                             std::pair{TTableSearchType::tstContactos, QVariant("K2")}}) {
        const QString kind = TTableSearchForm::RecordKind(type);
        // A bare widget stands in for the kind's record window, and the second callback only notes
        // what it was asked to open.
        RegisterRecordWindow(
            kind, [](TMyDM&, QWidget* parent) { return new QWidget(parent); },
            [&](QWidget* window, const QVariant& k, bool modal) {
                opened << Aberto{k, modal, window->parentWidget()};
                return true;
            });
        TTesteSearchForm form(*dm);
        form.TableType = type;
        opened.clear();
        form.search([&] {
            QTest::keyClick(form.SearchGrid->view(), Qt::Key_B, Qt::AltModifier);
            form.VerFichaBtn->trigger();
            form.reject();
        });
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].key, key);
        EXPECT_TRUE(opened[0].modal);
        // The parent must be the picker itself, since a modal window blocks input to windows that
        // are not its children.
        EXPECT_EQ(opened[0].over, &form);
        UnregisterRecordWindow(kind);
    }
}
