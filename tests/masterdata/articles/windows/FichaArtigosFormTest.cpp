// "Artigos (Ficha de Artigos)" offscreen: which article an opening shows, the steps at
// either end and by name, the search while editing, the pages read only when shown, the
// family drop-downs and look-up buttons, and the four places that open the window.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocUtils.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/engine/FichaCompostos.h"
#include "masterdata/articles/engine/GestaoPrecos.h"
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaCompostosForm.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/GestaoPrecosForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/tables/windows/MarcasForm.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// A1 and A3 share a name, for the steps by name. A1 has a family, a supplier and 15 in stock, A2
// has 2 in stock. The movements of A1 differ in STK_DELTA: -1 takes 5 from 20, and 0 leaves the 15
// as it is. The articles get no ID here, so tests look it up by code.
const QString kArtigos = QStringLiteral(
    "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Obras', 'Obras');"
    "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01.01', 'Tubagens', 'Obras - Tubagens');"
    "INSERT INTO FORNECEDORES (ID, NOME) VALUES (7, 'Ferragens Lda');"
    "INSERT INTO ARTIGOS (CODIGO, NOME, FAMILIA_ID, FORNECEDOR_ID) VALUES ('A1', 'Tubo', '01.01', 7);"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A2', 'Caixa');"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A3', 'Tubo');"
    "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
    "STOCK) "
    "VALUES (1, 'A1', 'A1', 1, 0, 0, 0, 15);"
    "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
    "STOCK) "
    "VALUES (2, 'A2', 'A2', 1, 0, 0, 0, 2);"
    "INSERT INTO STOCK_MOVIMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, CODIGO, "
    "IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, STOCK_ANTERIOR, ANULADO) "
    "VALUES (1, 'FT', 'A', 2026, 1, '2026-03-01', 1, 'A1', 'A1', 0, 0, 0, 5, 5, -1, 20, 0);"
    "INSERT INTO STOCK_MOVIMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, CODIGO, "
    "IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, STOCK_ANTERIOR, ANULADO) "
    "VALUES (2, 'GT', 'A', 2026, 1, '2026-03-02', 1, 'A1', 'A1', 0, 0, 0, 5, 5, 0, 15, 0);"
    "INSERT INTO STOCK_MOVIMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, CODIGO, "
    "IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, STOCK_ANTERIOR, ANULADO) "
    "VALUES (3, 'VFA', 'A', 2026, 2, '2026-03-01', 1, 'A2', 'A2', 0, 0, 0, 2, 2, 1, 0, 0);");

// Gives each test a company loaded with kArtigos and a window that is built but not opened; no
// article is shown until the test calls one of its Execute methods.
struct FichaArtigosTest : CompanyUserFixture {
    std::unique_ptr<TFichaArtigosForm> form;

    void SetUp() override {
        // A static local is initialised once per process, so the registration is not repeated for
        // each test that passes through here.
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        // A fatal failure inside openCompany returns only from that call. The macro ends SetUp as
        // well, before `dm` is used below.
        ASSERT_NO_FATAL_FAILURE(openCompany(kArtigos, TFichaArtigosForm::kMenu, kAllRights));
        form = std::make_unique<TFichaArtigosForm>(*dm);
    }
    void TearDown() override {
        // The window works on `dm`, so it has to go before the base class takes the company down.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    // Gives an empty string both when the dataset is closed and when it has no row, so a check can
    // compare without testing first.
    QString codigo() { return p().active() && !p().isEmpty() ? p().value("CODIGO").toString() : QString(); }
    // Asks the database for the ID, since the script leaves it to be assigned there.
    QVariant idDe(const char* codigo) {
        return workValue(QStringLiteral("SELECT ID FROM ARTIGOS WHERE CODIGO = :C"),
                         {{"C", QLatin1String(codigo)}});
    }
    // Looks among the tabs of pcMainID first and then those of pcMainIDGeral, comparing the
    // caption as shown, accents included. An unknown caption gives nullptr.
    QWidget* pagina(const char* caption) {
        for (QTabWidget* tabs : {form->pcMainID, form->pcMainIDGeral})
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QString::fromUtf8(caption)) return tabs->widget(i);
        return nullptr;
    }
    static void screenshot(QWidget* w, const QString& name) {
        // Does nothing unless the variable names a directory, so the other checks do not depend on
        // pictures.
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(FichaArtigosTest, WithNoArticlesTheWindowOpensOnNoRow) {
    // The rows that refer to articles by code are deleted before the articles themselves.
    exec(dm->WorkDatabase(),
         "DELETE FROM STOCK_MOVIMENTOS; DELETE FROM STOCK_ARMAZENS; DELETE FROM ARTIGOS;");
    // Having nothing to show is no failure: the window opens with its dataset active and empty,
    // and no message appears.
    ASSERT_TRUE(form->Execute(QString()));
    EXPECT_TRUE(p().active());
    EXPECT_TRUE(p().isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// An empty code keeps what is shown, however it was opened; -1 is an empty code; a
// number shows that article even over one opened by number.
TEST_F(FichaArtigosTest, AnOpeningShowsTheArticleAskedForOrKeepsTheOneShown) {
    // Nothing is shown yet that could be kept, so an empty code leads to A1, the first article.
    ASSERT_TRUE(form->ExecuteCodigo(QString()));
    EXPECT_EQ(codigo(), "A1");
    // The steps run one after the other in the same window, so `depois` depends on what the step
    // before left shown. Changing their order would change the expected codes.
    const struct {
        const char* passo;
        std::function<bool()> abrir;
        const char* depois;
    } casos[] = {
        {"código", [&] { return form->ExecuteCodigo("a2"); }, "A2"},
        {"vazio mantém", [&] { return form->ExecuteCodigo(QString()); }, "A2"},
        {"por ID", [&] { return form->Execute(idDe("A3")); }, "A3"},
        {"vazio mantém o aberto por ID", [&] { return form->ExecuteCodigo(QString()); }, "A3"},
        {"por ID outra vez", [&] { return form->ExecuteID(idDe("A1")); }, "A1"},
        {"ID de B sobre A aberto por ID", [&] { return form->ExecuteID(idDe("A2")); }, "A2"},
        {"-1 é vazio", [&] { return form->ExecuteID(-1); }, "A2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.passo);
        ASSERT_TRUE(c.abrir());
        EXPECT_EQ(codigo(), c.depois);
    }
    // After an empty opening the article is held by its code.
    EXPECT_TRUE(form->Dados().PorCodigo());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(FichaArtigosTest, AtEitherEndTheArticleShownStaysAlsoWhenOpenedByID) {
    // Each end is tried once after an opening by code and once after one by ID, since the two hold
    // the article in different ways.
    const struct {
        const char* ponta;
        bool porID;
        A::Kind passo;
    } casos[] = {
        {"A3", false, A::Next}, {"A3", true, A::Next}, {"A1", false, A::Prior}, {"A1", true, A::Prior}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ponta) + (c.porID ? " por ID" : ""));
        ASSERT_TRUE(c.porID ? form->ExecuteID(idDe(c.ponta)) : form->ExecuteCodigo(QLatin1String(c.ponta)));
        form->alPrincipal->run(c.passo);
        EXPECT_EQ(codigo(), c.ponta);
        // Even a step that finds no further article leaves the window holding its article by code,
        // also after an opening by ID.
        EXPECT_TRUE(form->Dados().PorCodigo());
    }
    // Steps that do find an article, through the window's own methods instead of its actions.
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    form->IrProximo();
    EXPECT_EQ(codigo(), "A2");
    form->IrUltimo();
    EXPECT_EQ(codigo(), "A3");
    form->IrPrimeiro();
    EXPECT_EQ(codigo(), "A1");
}

// Both articles named "Tubo" are reached by name; "Nome" shows the order in bold.
TEST_F(FichaArtigosTest, ByNameEveryArticleIsVisitedEvenWhenNamesRepeat) {
    ASSERT_TRUE(form->ExecuteCodigo("A3"));
    // Changing to name order moves from A3 to A2, the first name, which is why the list of visited
    // codes starts with A2.
    form->SetOrdem(1);
    EXPECT_TRUE(form->lblNome->font().bold());
    EXPECT_FALSE(form->lblCodigo->font().bold());
    QStringList visitados{codigo()};
    // By name alone the two Tubos could not be told apart; the code settles it, A1 before A3. The
    // third step finds nothing further and stays on A3, hence the code twice.
    for (int i = 0; i < 3; ++i) {
        form->IrProximo();
        visitados << codigo();
    }
    EXPECT_EQ(visitados, (QStringList{"A2", "A1", "A3", "A3"}));
    form->IrAnterior();
    EXPECT_EQ(codigo(), "A1");
    // A1 is both the article shown before the change and the first by code, so this check does not
    // tell keeping from starting again.
    form->SetOrdem(0);
    EXPECT_TRUE(form->lblCodigo->font().bold());
    EXPECT_EQ(codigo(), "A1");
}

TEST_F(FichaArtigosTest, ASearchWhileEditingAnsweredNoLeavesTheEditAndOpensNoPicker) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("NOME", QStringLiteral("Tubo novo"));
    bool picker = false;
    // Should the picker appear after all, it is noted and rejected, so that the test fails on its
    // checks instead of waiting in a modal window.
    kvtest::onModal<TArtigosSearchForm>([&](TArtigosSearchForm* f) {
        picker = true;
        f->reject();
    });
    // The question is whether to cancel the edit, so No means that the edit stays.
    answer = kv::AnswerNo;
    form->Pesquisar();
    EXPECT_EQ(texts, QStringList{"A tabela de ARTIGOS está em modo edição, quer cancelar?"});
    EXPECT_FALSE(picker);
    EXPECT_EQ(p().state(), DataSetState::Edit);
    EXPECT_EQ(p().value("NOME").toString(), "Tubo novo");
    // The first handler has not been used and would still be waiting when the picker opens below.
    kvtest::cancelModalWaits();

    // Yes: the edit goes, the picker comes; its choice is shown.
    answer = kv::AnswerYes;
    kvtest::onModal<TArtigosSearchForm>([&](TArtigosSearchForm* f) {
        picker = true;
        f->TabSet->setCurrentIndex(TTableSearchForm::kTabTodos);
        // Makes one row after the other current, because the query's CODIGO follows the grid's
        // current row.
        QAbstractItemView* v = f->SearchGrid->view();
        for (int row = 0; row < v->model()->rowCount(); ++row) {
            v->setCurrentIndex(v->model()->index(row, 0));
            if (f->tqTableQuery->value("CODIGO") == "A3") break;
        }
        // If A3 is not in the list the picker is rejected, and the test fails on the code shown
        // instead of blocking here.
        if (f->tqTableQuery->value("CODIGO") == "A3")
            f->AcceptSelection();
        else
            f->reject();
    });
    form->Pesquisar();
    EXPECT_TRUE(picker);
    EXPECT_EQ(codigo(), "A3");
    // The new name given before the search has not reached the database.
    EXPECT_EQ(workValue("SELECT NOME FROM ARTIGOS WHERE CODIGO = 'A1'").toString(), "Tubo");
}

// "Stocks" is read when turned to and follows the article from then on; the other pages
// are not read; after the window closes it is read again only when shown.
TEST_F(FichaArtigosTest, APageIsReadOnlyWhenShownAndThenFollowsTheArticle) {
    int stocks = 0, movimentos = 0, todos = 0;
    // Counts the openings of each page's dataset. That tells a page read when shown from one read
    // in advance, which the values alone could not.
    form->Dados().Stocks().afterOpen.add([&](DataSet&) { ++stocks; });
    form->Dados().Movimentos().afterOpen.add([&](DataSet&) { ++movimentos; });
    form->Dados().Todos().afterOpen.add([&](DataSet&) { ++todos; });
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    EXPECT_EQ(stocks + movimentos + todos, 0);

    form->pcMainID->setCurrentWidget(pagina("Stocks"));
    EXPECT_EQ(stocks, 1);
    EXPECT_DOUBLE_EQ(form->Dados().Stocks().value("STOCK").toDouble(), 15);
    // Stocks is no longer the page shown, but it has been visited, so it moves on with the
    // article: 2 for A2 in place of A1's 15.
    form->pcMainID->setCurrentIndex(0);
    form->IrProximo();
    EXPECT_EQ(codigo(), "A2");
    EXPECT_DOUBLE_EQ(form->Dados().Stocks().value("STOCK").toDouble(), 2);
    EXPECT_EQ(movimentos + todos, 0);

    // Closing the window closes the page's dataset and forgets that the page was visited, so the
    // next opening does not read it.
    form->close();
    EXPECT_FALSE(form->Dados().Stocks().active());
    // How often the page was read while following the article is not fixed by this test, so later
    // counts are compared with this one.
    const int antes = stocks;
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    EXPECT_EQ(stocks, antes);
    form->pcMainID->setCurrentWidget(pagina("Stocks"));
    EXPECT_EQ(stocks, antes + 1);
    EXPECT_EQ(movimentos + todos, 0);
}

// Quantities and the stock after follow the movement's direction; none: unchanged.
TEST_F(FichaArtigosTest, MovementsShowSignedQuantitiesAndTheStockAfter) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    form->pcMainID->setCurrentWidget(pagina("Movimentos de Stock"));
    FibDataSet& m = form->Dados().Movimentos();
    ASSERT_TRUE(m.active());
    ASSERT_EQ(rowsOf(form->MovimentosGrid->view()), 2);
    // Movement 1 has a quantity of 5 and a direction of -1: it shows -5, and 20 - 5 leaves 15.
    // Movement 2 has direction 0: its 5 keeps its sign and the stock stays at 15.
    const struct {
        int id;
        double qtd, antes, depois;
    } casos[] = {{1, -5, 20, 15}, {2, 5, 15, 15}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(m.locate(QStringLiteral("ID"), c.id));
        EXPECT_DOUBLE_EQ(m.value("QTD").toDouble(), c.qtd);
        EXPECT_DOUBLE_EQ(m.value("STOCK_ANTERIOR").toDouble(), c.antes);
        EXPECT_DOUBLE_EQ(m.value("STOCK_POSTERIOR").toDouble(), c.depois);
    }
    form->resize(1100, 720);
    screenshot(form.get(), QStringLiteral("ficha-artigos-movimentos"));

    // A double-click opens the movement's document in its editor (of another series: the
    // user may change series).
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE USERS SET ALTERA_SERIE = 1 WHERE USER_ID = %1;").arg(kUserId));
    // ZF is a new document type of category 0, the category for which the editor is registered
    // below, and movement 1 is changed to it.
    exec(dm->WorkDatabase(),
         "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ZF', 'Factura Z', 0, 0);"
         "UPDATE STOCK_MOVIMENTOS SET TIPO_DOC = 'ZF' WHERE ID = 1;");
    // The page already holds its rows, so the changed document type has to be read again.
    m.refresh();
    QStringList abertos;
    const int categoria = 0;
    // This editor only notes the document it is asked to open. It refers to the local `abertos`,
    // and the registry outlives the test, so it has to be unregistered before the test ends.
    TDocEditorRegistry::instance().Register(
        categoria, TDocEditorRegistry::EitherSide,
        [&abertos](const TDocKey& k) { abertos << QStringLiteral("%1 %2").arg(k.TipoDoc).arg(k.Numero); });
    // The grid can take the focus only in a window that is shown and active. The ASSERT on the
    // focus separates a platform that does not give it from a double-click that does not work.
    form->show();
    QApplication::setActiveWindow(form.get());
    QTableView* view = form->MovimentosGrid->view();
    QApplication::processEvents();
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    ASSERT_TRUE(m.locate(QStringLiteral("ID"), 1));
    view->setCurrentIndex(view->model()->index(0, 0));
    // The signal is emitted directly, which spares working out a mouse position in the grid.
    emit view->doubleClicked(view->currentIndex());
    TDocEditorRegistry::instance().Unregister(categoria, TDocEditorRegistry::EitherSide);
    EXPECT_EQ(abertos, QStringList{QStringLiteral("ZF 1")}) << shown();
}

TEST_F(FichaArtigosTest, TheFamilyDropDownShowsTheNodeAndWritesOnlyWhileEditing) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    TTreePopupField* f = form->Familia(1);
    // The box shows the family's full text; the field itself holds the code 01.01.
    EXPECT_EQ(f->Box()->text(), "Obras - Tubagens");
    f->Popup();
    ASSERT_NE(f->Tree()->currentItem(), nullptr);
    EXPECT_EQ(f->Tree()->currentItem()->text(1), "01.01");
    QTreeWidgetItem* obras = f->Tree()->topLevelItem(0);
    // Nodes at the top of the tree are bold and those below them are not.
    EXPECT_TRUE(obras->font(0).bold());
    EXPECT_FALSE(obras->child(0)->font(0).bold());
    // Another node is chosen while the article is only browsed. Closing the popup then writes
    // nothing and starts no edit, unlike the family drop-down of the express card, which goes into
    // edit.
    f->Tree()->setCurrentItem(obras);
    f->ClosePopup();
    EXPECT_EQ(p().state(), DataSetState::Browse);
    EXPECT_EQ(p().value("FAMILIA_ID").toString(), "01.01");

    // "X" outside an edit does nothing.
    TLookupField* campo = form->Campo("FAMILIA_ID");
    campo->Button("X")->click();
    EXPECT_EQ(p().value("FAMILIA_ID").toString(), "01.01");

    // The same choice within an edit is written, and the box follows it.
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    f->Popup();
    f->Tree()->setCurrentItem(obras);
    f->ClosePopup();
    EXPECT_EQ(p().value("FAMILIA_ID").toString(), "01");
    EXPECT_EQ(f->Box()->text(), "Obras");
    campo->Button("X")->click();
    EXPECT_TRUE(isNullValue(p().value("FAMILIA_ID")));
    // Puts an end to the edit without storing the emptied family.
    form->alPrincipal->run(A::Cancel);
    // The name is found through A1's supplier number, 7.
    EXPECT_EQ(form->lblNomeFornecedor->text(), "Ferragens Lda");
}

// "#" of "Marca:" runs the brands' window; what it stores is in the list at once.
TEST_F(FichaArtigosTest, TheBrandTableButtonReadsTheBrandsAgain) {
    // The brands' window has rights of its own, under another menu key than the article window.
    grant(kUserId, kMenuTabelas, kAllRights);
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    auto* combo = form->findChild<kv::ui::TLookupComboBox*>(QStringLiteral("lcbMARCA_PK"));
    ASSERT_NE(combo, nullptr);
    // The company may already have brands, so the test compares with the number found.
    const int antes = combo->count();
    bool aberta = false;
    kvtest::onModal<TMarcasForm>([&](TMarcasForm* w) {
        aberta = true;
        // The brand is stored through the other window's dataset, so the combo box can know of it
        // only by reading the brands again.
        FibDataSet& ds = w->Tabela().Dados();
        ds.append();
        ds.setValue("DESIGNACAO", QStringLiteral("Ferrolux"));
        ds.post();
        w->close();
    });
    form->Campo("MARCA_PK")->Button("#")->click();
    // Without this check a button that opens no window would show up only as a missing brand.
    EXPECT_TRUE(aberta);
    EXPECT_EQ(combo->count(), antes + 1);
    EXPECT_GE(combo->findText(QStringLiteral("Ferrolux")), 0);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// The main window's command, the picker's record button, the price management's and the
// composites' "Ficha do artigo" all show the article in this window.
TEST_F(FichaArtigosTest, TheWindowOpensFromItsFourPlaces) {
    // The right to open these windows is enough for reaching the article from them; none to change
    // is given.
    grant(kUserId, kMenuGestaoPrecos, QStringLiteral("ACEDE = 1"));
    grant(kUserId, kMenuFichaCompostos, QStringLiteral("ACEDE = 1"));
    // Looks through the widgets of the whole application, since other windows create the one that
    // is sought. The fixture's own `form` is not opened in this test, so it is hidden and cannot
    // be the match.
    auto mostrada = [](const char* artigo) {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = qobject_cast<TFichaArtigosForm*>(w); f && f->isVisible() &&
                                                               f->ibtPrincipal->active() &&
                                                               f->ibtPrincipal->value("CODIGO") == artigo)
                return true;
        return false;
    };

    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("FichaArtigos"));
    ASSERT_NE(command, nullptr);
    main.show();
    QApplication::setActiveWindow(&main);
    // The command returns with the article window still open, so the window can be looked up
    // straight away. The record button further down runs it modally, which is why that one needs a
    // handler.
    ASSERT_TRUE(main.RunCommand(*command, QString()));
    EXPECT_TRUE(qobject_cast<TFichaArtigosForm*>(RegisteredWindow(QStringLiteral("CreateFichaArtigosForm"))));
    EXPECT_TRUE(mostrada("A1")) << shown();

    // The picker's record button: modal, over the picker.
    bool modal = false;
    kvtest::onModal<TFichaArtigosForm>([&](TFichaArtigosForm* w) {
        // The article is compared while the window is open; the result is kept for the check after
        // the modal call.
        modal = w->ibtPrincipal->value("CODIGO") == "A2";
        w->close();
    });
    EXPECT_TRUE(OpenRecord(QStringLiteral("ARTIGOS"), QStringLiteral("A2"), true));
    EXPECT_TRUE(modal);

    TGestaoPrecosForm precos(*dm);
    // Execute blocks until the window is closed, so what is done inside it has to be registered
    // first.
    kvtest::onModal<TGestaoPrecosForm>([&](TGestaoPrecosForm* w) {
        ASSERT_TRUE(w->ibtArtigos->locate(QStringLiteral("CODIGO"), QStringLiteral("A3")));
        w->actFichaArtigo->trigger();
        // The action has returned and the article is still visible, so it was opened beside the
        // price window without blocking it.
        EXPECT_TRUE(mostrada("A3"));
        w->actSair->trigger();
    });
    precos.Execute();

    // A2 has to be a composite before the composites' window can find it.
    exec(dm->WorkDatabase(), "UPDATE ARTIGOS SET TIPO_COMPOSTO = 1 WHERE CODIGO = 'A2';");
    TFichaCompostosForm compostos(*dm);
    kvtest::onModal<TFichaCompostosForm>([&](TFichaCompostosForm* w) {
        ASSERT_TRUE(w->Ficha().LocateComposto(QStringLiteral("A2")));
        EXPECT_TRUE(w->actFichaArtigo->isEnabled());
        w->actFichaArtigo->trigger();
        EXPECT_TRUE(mostrada("A2"));
        w->reject();
    });
    compostos.Execute();
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// ---- the row's rules and the prices ----------------------------------------------------------

struct FichaArtigosRegras : FichaArtigosTest {
    void SetUp() override {
        FichaArtigosTest::SetUp();
        // Both options start switched on, so prices are hidden only in a test that asks for it.
        vistaPrecos(QStringLiteral("1"), QStringLiteral("1"));
    }
    // The user's options on costs and sale prices (NULL allowed).
    void vistaPrecos(const QString& custo, const QString& venda) {
        // The values go into the SQL as text, which lets a caller pass NULL as well as a number.
        // After calling this the price test closes the window and opens it again.
        exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET STK_PRECO_CUSTO = %1, STK_PRECO_VENDA = %2 "
                                                "WHERE USER_ID = %3;")
                                     .arg(custo, venda)
                                     .arg(kUserId));
    }
    // Starts a new article and leaves it unsaved, so that the caller can add values and then post
    // or cancel. The code may be empty, for the tests of generated codes.
    void novo(const QString& codigo) {
        ASSERT_TRUE(form->alPrincipal->run(A::Insert));
        p().setValue("CODIGO", codigo);
        p().setValue("NOME", QStringLiteral("Novo"));
    }
};

TEST_F(FichaArtigosRegras, ANewArticleTakesTheDefaultsAndItsCodeFollowsTheRulesOnEveryPath) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    novo(QStringLiteral("abc"));
    // Compared with the company's settings and not with fixed values, so the test holds whatever
    // defaults the company was created with.
    for (const char* c : {"IVA_VENDA_ID", "IVA_COMPRA_ID"})
        EXPECT_EQ(p().value(c),
                  workValue(QStringLiteral("SELECT %1 FROM TAB_GERAL WHERE FILIAL = ''").arg(c)))
            << c;
    EXPECT_EQ(p().value("TIPO_QTD"), workValue("SELECT STK_TIPO_QTD FROM TAB_GERAL WHERE FILIAL = ''"));
    EXPECT_EQ(p().value("CLASSE_SAFT"), workValue("SELECT STK_CLASSE_SAFT FROM TAB_GERAL WHERE FILIAL = ''"));
    EXPECT_EQ(p().value("UNIDADE_ID"), workValue("SELECT STK_UNIDADE_ID FROM TAB_GERAL WHERE FILIAL = ''"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // The code was entered as "abc" and is stored in upper case.
    EXPECT_EQ(codigo(), "ABC");
    // A save without a price row writes one.
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM ARTIGOS_PRECOS WHERE CODIGO = 'ABC'").toInt(), 1);

    const QString aspas =
        QStringLiteral("O campo CÓDIGO não deve conter certos caracteres especiais! ' \" % ? _ ");
    const struct {
        const char* codigo;
        bool guardado;
    } casos[] = {{"TU'BO", false}, {"TU\"BO", false}, {"10%", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        texts.clear();
        novo(QString::fromUtf8(c.codigo));
        EXPECT_EQ(form->alPrincipal->run(A::Post), c.guardado);
        EXPECT_EQ(texts, c.guardado ? QStringList{} : QStringList{aspas});
        // A refused row is still being inserted and has to be given up before the next case.
        if (!c.guardado) form->alPrincipal->run(A::Cancel);

        // The spreadsheet import's rows pass the same rules, without a window.
        texts.clear();
        // This dataset is posted directly, without the window's actions, so the rules must hold at
        // the level of the data. The added x avoids a clash with the row just saved: 10% from the
        // window, then 10%x, stored as 10%X.
        FibDataSet& excel = form->Dados().AbrirExcel();
        excel.append();
        excel.setValue("CODIGO", QString::fromUtf8(c.codigo).toLower() + QStringLiteral("x"));
        excel.setValue("NOME", QStringLiteral("Importado"));
        if (c.guardado) {
            excel.post();
            EXPECT_EQ(workValue("SELECT NOME FROM ARTIGOS WHERE CODIGO = :C",
                                {{"C", QString::fromUtf8(c.codigo) + QStringLiteral("X")}})
                          .toString(),
                      "Importado");
        } else {
            // With no action in between, the refusal reaches the caller as an Abort, after the
            // message was shown. The row is still pending then, hence the cancel.
            EXPECT_THROW(excel.post(), Abort);
            EXPECT_EQ(texts, QStringList{aspas});
            excel.cancel();
        }
        excel.close();
    }
}

// A new article moves stock unless it is a service or labour; its cost category is on the
// main page. What an article already stored has is left as it is.
TEST_F(FichaArtigosRegras, AServiceOrLabourStartsWithoutMovingStock) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    // Class S or type 1 is enough to switch stock movement off, and together they do so as well.
    // Type 3 with class P keeps it on, so it is not simply any type other than 0.
    const struct {
        const char* classe;
        int tipo;
        int movimenta;
    } casos[] = {{"P", 0, 1}, {"S", 0, 0}, {"P", 1, 0}, {"S", 1, 0}, {"P", 3, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.classe) + "/" + std::to_string(c.tipo));
        // The code only keeps the cases apart, such as NS1 for class S and type 1; the rows are
        // cancelled and not stored.
        novo(QStringLiteral("N%1%2").arg(QLatin1String(c.classe)).arg(c.tipo));
        EXPECT_EQ(p().value("TIPO_ARTIGO").toInt(), 0); // "Materiais"
        p().setValue("CLASSE_SAFT", QLatin1String(c.classe));
        p().setValue("TIPO_ARTIGO", c.tipo);
        EXPECT_EQ(p().value("MOVIMENTA_STOCK").toInt(), c.movimenta);
        form->alPrincipal->run(A::Cancel);
    }
    // The category's field is on the main page.
    const auto campos = form->findChildren<QWidget*>(QStringLiteral("TIPO_ARTIGO"));
    // A single widget of that name means that the field is not on a second page as well.
    ASSERT_EQ(campos.size(), 1);
    EXPECT_TRUE(form->pcMainIDGeral->widget(0)->isAncestorOf(campos.first()));

    // A stored article that moves stock keeps it when it becomes a service.
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("CLASSE_SAFT", QStringLiteral("S"));
    // The rule that switches stock off applies while a new article is entered, not to a change of
    // one that may already have stock.
    EXPECT_EQ(p().value("MOVIMENTA_STOCK").toInt(), 1);
    form->alPrincipal->run(A::Cancel);
}

TEST_F(FichaArtigosRegras, TheBarCodeSettingFillsAnEmptyCodeOnce) {
    exec(dm->WorkDatabase(),
         "UPDATE TAB_GERAL SET BARCODE_ARTIGOS = 3, BARCODE_TIPO = 0, BARCODE_PREFIXO = NULL, "
         "BARCODE_CONTADOR = 42 WHERE FILIAL = '';");
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    // An empty code is what makes the save ask for a generated one.
    novo(QString());
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(codigo().size(), 13);
    // One article uses one number, so the counter goes from 42 to 43.
    EXPECT_EQ(workValue("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''").toInt(), 43);

    // The setting changes while the window stays open, so it has to be looked up at each save and
    // not once on opening.
    exec(dm->WorkDatabase(), "UPDATE TAB_GERAL SET BARCODE_ARTIGOS = 0 WHERE FILIAL = '';");
    novo(QString());
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts, QStringList{"O campo CÓDIGO deve ter um valor!"});
    // The code's button fills the field only while it is empty.
    exec(dm->WorkDatabase(), "UPDATE TAB_GERAL SET BARCODE_ARTIGOS = 3 WHERE FILIAL = '';");
    // The article refused just before is still being inserted, which gives the button a row to
    // write to.
    form->GerarCodigoBarras("CODIGO_BARRAS1");
    EXPECT_EQ(p().value("CODIGO_BARRAS1").toString().size(), 13);
    const QVariant antes = p().value("CODIGO_BARRAS1");
    // A second call must neither replace the code nor add to it.
    form->GerarCodigoBarras("CODIGO_BARRAS1");
    EXPECT_EQ(p().value("CODIGO_BARRAS1"), antes);
}

TEST_F(FichaArtigosRegras, ADuplicateKeepsTheCodeUntilItChangesAndDropsTheBarCodes) {
    // A1 gets two bar codes, so that their absence from the copy means something.
    exec(dm->WorkDatabase(),
         "UPDATE ARTIGOS SET CODIGO_BARRAS1 = '5601', CODIGO_BARRAS2 = '5602', MARCA_PK = NULL "
         "WHERE CODIGO = 'A1';");
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    // The duplicate is made only after a question, which the default reply accepts.
    form->actDuplicar->trigger();
    EXPECT_EQ(texts, QStringList{"Quer mesmo duplicar este registo?"});
    ASSERT_EQ(p().state(), DataSetState::Insert);
    // The copy starts with the code of its source, so saving it unchanged runs into the check for
    // existing codes.
    EXPECT_EQ(p().value("CODIGO").toString(), "A1");
    EXPECT_EQ(p().value("NOME").toString(), "Tubo");
    texts.clear();
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts, QStringList{"Já existe um registo com mesmo código do que está a inserir!"});
    p().setValue("CODIGO", QStringLiteral("A1B"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // COALESCE is needed because in SQL a null in a concatenation makes the whole text null.
    // "||01.01" reads as: no first bar code, no second one, and the family copied from A1.
    EXPECT_EQ(
        workValue("SELECT COALESCE(CODIGO_BARRAS1, '') || '|' || COALESCE(CODIGO_BARRAS2, '') || '|' || "
                  "FAMILIA_ID FROM ARTIGOS WHERE CODIGO = 'A1B'")
            .toString(),
        "||01.01");
}

TEST_F(FichaArtigosRegras, TheThreeCalculationsAndThePriceView) {
    // Three decimals are set for the check of the converted price, and margins are to be worked
    // out on the plain sale price, with no tax taken off.
    exec(dm->WorkDatabase(),
         "UPDATE TAB_GERAL SET A_DECIMAIS_PRECO = 3, LUCRO_IGNORA_IVA = 1 WHERE FILIAL = '';");
    // A rate of 2 makes the converted price easy to check: it is twice the price without a
    // currency.
    exec(dm->MainDatabase(),
         "UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('DUP', 'Dobro', 2) "
         "MATCHING (MOEDA_ID);");
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("PRECO_COMPRA", 100);
    p().setValue("DESCONTO1", 10);
    p().setValue("DESCONTO2", 5);
    p().setValue("DESCONTO3", 2);
    form->actCalcPCLiquido->trigger();
    // The first two discounts are percentages taken one after the other, 100 to 90 to 85.5. The
    // third is an amount: 85.5 - 2 = 83.5, where 2 percent would give 83.79.
    EXPECT_DOUBLE_EQ(p().value("PRECO_COMPRA_LIQUIDO").toDouble(), 83.5);

    // With a cost of 80 and a price of 100 the profit is 20. Against the cost that is 25 percent,
    // against the price 20 percent, and as a coefficient 100 / 80 = 1.25.
    const struct {
        int tipo;
        double margem;
    } tipos[] = {{cfgTMFraca, 25}, {cfgTMForte, 20}, {cfgTMCoeficiente, 1.25}};
    for (const auto& t : tipos) {
        SCOPED_TRACE(t.tipo);
        exec(dm->WorkDatabase(),
             QStringLiteral("UPDATE TAB_GERAL SET LUCRO_TIPO = %1 WHERE FILIAL = '';").arg(t.tipo));
        // The window keeps the settings open, so the type just written has to be read again before
        // calculating.
        form->Dados().TabGeral().refresh();
        // The inputs are set again for each type, so that no round works on the result of the one
        // before.
        p().setValue("PRECO_CUSTO", 80);
        p().setValue("PRECO_VENDA1", 100);
        p().setValue("PRECO_VENDA2", 0);
        p().setValue("MARGEM_LUCRO2", 7);
        form->actCalcMargens->trigger();
        EXPECT_NEAR(p().value("MARGEM_LUCRO1").toDouble(), t.margem, 1e-9);
        EXPECT_DOUBLE_EQ(p().value("MARGEM_LUCRO2").toDouble(), 7); // price 0: the margin stays
    }

    exec(dm->WorkDatabase(), "UPDATE TAB_GERAL SET LUCRO_TIPO = 0 WHERE FILIAL = '';");
    p().setValue("PRECO_VENDA1", 50);
    p().setValue("MARGEM_LUCRO1", 0);
    p().setValue("MARGEM_LUCRO2", -10);
    form->actCalcPrecos->trigger();
    // The second price comes from the first sale price and not from the cost: 50 less 10 percent
    // is 45, while the cost of 80 would give 72. The negative margin acts as a reduction.
    EXPECT_DOUBLE_EQ(p().value("PRECO_VENDA2").toDouble(), 45);

    const QString semMoeda = form->lblPVP[0]->text();
    form->PVPMoedaLookupCombo->setValue(QStringLiteral("DUP"));
    // The labels hold text in the user's locale, so both are turned back into numbers before
    // comparing.
    EXPECT_DOUBLE_EQ(QLocale().toDouble(form->lblPVP[0]->text()), 2 * QLocale().toDouble(semMoeda));
    // Three digits after the decimal separator, as set in A_DECIMAIS_PRECO.
    EXPECT_EQ(form->lblPVP[0]->text().section(QLocale().decimalPoint(), 1).size(), 3);
    form->pcMainIDGeral->setCurrentWidget(form->tsPrecos);
    form->resize(1100, 720);
    screenshot(form.get(), QStringLiteral("ficha-artigos-precos"));
    form->alPrincipal->run(A::Cancel);
}

// What the user may not see is not read, and what he cannot see he cannot overwrite.
TEST_F(FichaArtigosRegras, PricesFollowWhatTheUserMaySee) {
    // Each amount is filled in for A1, so an empty field below can only come from the user's
    // options.
    exec(dm->WorkDatabase(),
         "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1) VALUES ('A1', 8, 12);"
         "UPDATE STOCK_ARMAZENS SET PRECO_CUSTO = 7, TS_VALOR = 70 WHERE ID = 1;");
    // A sale price option of NULL counts as allowed, whereas 0 hides the sale prices. The page
    // itself goes only when both kinds are hidden.
    const struct {
        const char *custo, *venda;
        bool pagina, custos, vendas;
    } casos[] = {
        {"0", "NULL", true, false, true}, {"1", "0", true, true, false}, {"0", "0", false, false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.custo) + "/" + c.venda);
        vistaPrecos(QLatin1String(c.custo), QLatin1String(c.venda));
        // The options take effect with a new opening, so the window is closed first.
        form->close();
        ASSERT_TRUE(form->ExecuteCodigo("A1"));
        EXPECT_EQ(form->pcMainIDGeral->isTabVisible(form->pcMainIDGeral->indexOf(form->tsPrecos)), c.pagina);
        // Asks whether the control itself was hidden. isVisible() would also be false just because
        // its page is not the current one.
        EXPECT_EQ(!form->gbCustos->isHidden(), c.custos);
        EXPECT_EQ(!form->Binder()->editorOf("PRECO_VENDA1")->isHidden(), c.vendas);
        EXPECT_EQ(isNullValue(p().value("PRECO_CUSTO")), !c.custos);
        EXPECT_EQ(isNullValue(p().value("PRECO_VENDA1")), !c.vendas);
        form->pcMainID->setCurrentWidget(pagina("Stocks"));
        EXPECT_EQ(form->StocksGrid->isColumnVisible("PRECO_CUSTO"), c.custos);
        // TS_VALOR goes with the sale price option, although it stands in the stock grid next to
        // the cost.
        EXPECT_EQ(form->StocksGrid->isColumnVisible("TS_VALOR"), c.vendas);
        // Not even read.
        EXPECT_EQ(isNullValue(form->Dados().Stocks().value("PRECO_CUSTO")), !c.custos);
        EXPECT_EQ(isNullValue(form->Dados().Stocks().value("TS_VALOR")), !c.vendas);
        form->pcMainID->setCurrentIndex(0);
        ASSERT_TRUE(form->alPrincipal->run(A::Edit));
        // For this user the hidden prices are empty in the dataset. If saving the new name wrote
        // them too, it would wipe amounts that he was not shown.
        p().setValue("NOME", QStringLiteral("Tubo %1").arg(c.custo));
        ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
        // Five characters show that the cost is still 8. As a null in either price would make the
        // whole text null, the comparison also shows that the sale price is still there.
        EXPECT_EQ(
            workValue("SELECT PRECO_CUSTO || '/' || PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'A1'")
                .toString()
                .left(5),
            "8.000");
    }
}

// A cost the postings wrote while the article was shown survives a change of its name.
TEST_F(FichaArtigosRegras, ACostPostedMeanwhileSurvivesAChangeOfTheName) {
    exec(dm->WorkDatabase(),
         "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PC_ULTIMO) VALUES ('A1', 5, 5);");
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    // Written straight into the database while the window still holds the 5 it read on opening.
    exec(dm->WorkDatabase(), "UPDATE ARTIGOS_PRECOS SET PRECO_CUSTO = 9, PC_ULTIMO = 9 WHERE CODIGO = 'A1';");
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("NOME", QStringLiteral("Tubo grosso"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // The stored 9 must win: a save that wrote back what the window had read would return the cost
    // to 5.
    EXPECT_DOUBLE_EQ(workValue("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = 'A1'").toDouble(), 9);
    EXPECT_DOUBLE_EQ(workValue("SELECT PC_ULTIMO FROM ARTIGOS_PRECOS WHERE CODIGO = 'A1'").toDouble(), 9);
}

TEST_F(FichaArtigosRegras, UserCaptionsUnitsAndWebAddresses) {
    exec(dm->WorkDatabase(), "UPDATE TAB_GERAL SET A_USER2C = 'Cor do tubo' WHERE FILIAL = '';"
                             "UPDATE ARTIGOS SET UNIDADE_ID = 'UN' WHERE CODIGO = 'A1';");
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    EXPECT_EQ(form->CaptionUtilizador("USER2C"), "Cor do tubo");
    // USER3C was given no caption of its own here, so the standard one is used.
    EXPECT_EQ(form->CaptionUtilizador("USER3C"), "User3C");

    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // The message is a warning only: the unit that equals the base unit stays in the field.
    p().setValue("UNIDADE1", QStringLiteral("UN"));
    EXPECT_EQ(texts, QStringList{"As UNIDADES de movimentação, não devem ser iguais à unidade base."});
    EXPECT_EQ(p().value("UNIDADE1").toString(), "UN");

    QList<QUrl> abertos;
    // The launcher is replaced so that no browser starts; it notes each address and reports
    // success. The earlier one is put back before the first ASSERT, so a failure cannot leave this
    // lambda behind.
    const UrlLauncher antes = SetUrlLauncher([&](const QUrl& u) {
        abertos << u;
        return true;
    });
    texts.clear();
    for (const char* web :
         {"www.exemplo.pt", "https://fabricante.pt/tubo", "file:///etc/passwd", "mailto:a@b.pt"}) {
        p().setValue("WEB_INTERNO", QString::fromLatin1(web));
        form->AbrirWeb("WEB_INTERNO");
    }
    SetUrlLauncher(antes);
    // Of the four addresses two are opened: the one without a scheme gets https, and the one with
    // https stays as it is. The file and mailto addresses are refused, with one message each.
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos[0].scheme(), "https");
    EXPECT_EQ(abertos[1].toString(), "https://fabricante.pt/tubo");
    EXPECT_EQ(texts.size(), 2);
    form->alPrincipal->run(A::Cancel);
}

// ---- the article's own lists ----------------------------------------------------------------

struct FichaArtigosListas : FichaArtigosTest {
    void SetUp() override {
        FichaArtigosTest::SetUp();
        // Supplier 7 gets payment terms 31 and 32, and A2 gets that supplier and a brand, so that
        // choosing the code A2 has something to bring along. The brand's key is assigned by the
        // database and is therefore looked up.
        exec(dm->WorkDatabase(),
             "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS) VALUES (31, 'A 30 dias', 30);"
             "INSERT INTO TAB_FORMAS_PAGAMENTO (ID, DESIGNACAO) VALUES (32, 'Transferência');"
             "UPDATE FORNECEDORES SET COND_PAG_ID = 31, FORMA_PAG_ID = 32 WHERE ID = 7;"
             "INSERT INTO TAB_MARCAS (DESIGNACAO) VALUES ('Ferrolux');"
             "UPDATE ARTIGOS SET FORNECEDOR_ID = 7, MARCA_PK = (SELECT FIRST 1 PK FROM TAB_MARCAS) "
             "WHERE CODIGO = 'A2';");
        ASSERT_TRUE(form->ExecuteCodigo("A1"));
    }
    FibDataSet& codigos() { return form->Dados().Codigos(); }
};

TEST_F(FichaArtigosListas, AnArticleIsNeverItsOwnEquivalentOrSuggestion) {
    // Both pages are turned to once, because their data is read only when shown. The first tab has
    // to be selected again in between, as the suggestions are on a page inside it.
    form->pcMainID->setCurrentWidget(pagina("Equivalências"));
    form->pcMainID->setCurrentIndex(0);
    form->pcMainIDGeral->setCurrentWidget(pagina("Sugeridos"));
    for (FibDataSet* ds : {&form->Dados().Codigos(), &form->Dados().Sugeridos()}) {
        SCOPED_TRACE(ds->objectName().toStdString());
        ASSERT_TRUE(ds->active());
        texts.clear();
        // One pending row goes through three tries: without a code, with the article's own code,
        // and with A3. A refused post leaves it in insert, so no new row is needed.
        ds->append();
        EXPECT_THROW(ds->post(), Abort);
        EXPECT_EQ(texts, QStringList{kv::TFichaArtigos::kSemCodigo});
        texts.clear();
        ds->setValue("CODIGO", QStringLiteral("A1"));
        EXPECT_THROW(ds->post(), Abort);
        EXPECT_EQ(texts, QStringList{kv::TFichaArtigos::kProprio});
        ds->setValue("CODIGO", QStringLiteral("A3"));
        ds->post();
        // The test does not set ARTIGO_ID; the list itself ties the row to the article shown.
        EXPECT_EQ(ds->value("ARTIGO_ID").toString(), "A1");
    }
    // The name comes from the article suggested, A3.
    EXPECT_EQ(form->Dados().Sugeridos().value("NOME").toString(), "Tubo");

    // Nothing hangs from an article not stored yet.
    ASSERT_TRUE(form->alPrincipal->run(A::Insert));
    texts.clear();
    EXPECT_THROW(codigos().append(), Abort);
    EXPECT_EQ(texts, QStringList{"Guarde o registo principal primeiro!!"});
    form->alPrincipal->run(A::Cancel);
}

TEST_F(FichaArtigosListas, AnEquivalentCodeBringsItsBrandAndSupplierAndTheSupplierItsTerms) {
    form->pcMainID->setCurrentWidget(pagina("Equivalências"));
    // ZZ9 is the code of no article here, so it is accepted as entered and brings nothing along.
    codigos().append();
    codigos().setValue("CODIGO", QStringLiteral("ZZ9"));
    EXPECT_TRUE(isNullValue(codigos().value("MARCA_PK")));
    EXPECT_TRUE(isNullValue(codigos().value("FORNECEDOR_ID")));
    EXPECT_EQ(codigos().value("CODIGO").toString(), "ZZ9");

    // One code fills four fields: A2 brings its brand and supplier 7, and that supplier brings
    // terms 31 and 32.
    codigos().setValue("CODIGO", QStringLiteral("A2"));
    EXPECT_EQ(codigos().value("MARCA_PK"), workValue("SELECT MARCA_PK FROM ARTIGOS WHERE CODIGO = 'A2'"));
    EXPECT_EQ(codigos().value("FORNECEDOR_ID").toInt(), 7);
    EXPECT_EQ(codigos().value("COND_PAG_ID").toInt(), 31);
    EXPECT_EQ(codigos().value("FORMA_PAG_ID").toInt(), 32);

    // No supplier has this number, so the field is emptied instead of keeping a number that leads
    // nowhere.
    codigos().setValue("FORNECEDOR_ID", 999);
    EXPECT_TRUE(isNullValue(codigos().value("FORNECEDOR_ID")));

    // The supplier's picker: the chosen one and its terms.
    codigos().setValue("COND_PAG_ID", QVariant());
    kvtest::onModal<TForSearchForm>([](TForSearchForm* f) {
        f->TabSet->setCurrentIndex(TTableSearchForm::kTabTodos);
        QAbstractItemView* v = f->SearchGrid->view();
        // The first row of the full list is supplier 7, added by kArtigos.
        v->setCurrentIndex(v->model()->index(0, 0));
        f->AcceptSelection();
    });
    emit form->CodigosGrid->columnButtonClicked(QStringLiteral("FORNECEDOR_ID"), 0);
    EXPECT_EQ(codigos().value("FORNECEDOR_ID").toInt(), 7);
    EXPECT_EQ(codigos().value("COND_PAG_ID").toInt(), 31);
    codigos().post();
    EXPECT_EQ(
        workValue("SELECT COUNT(*) FROM ARTIGOS_CODIGOS WHERE ARTIGO_ID = 'A1' AND CODIGO = 'A2'").toInt(),
        1);
    screenshot(form.get(), QStringLiteral("ficha-artigos-equivalencias"));
}

TEST_F(FichaArtigosListas, FamiliesComeFromTheTreePickerAndWaitForAStoredArticle) {
    form->pcMainIDGeral->setCurrentWidget(pagina("Famílias"));
    FibDataSet& f1 = form->Dados().Familias(1);
    ASSERT_TRUE(f1.active());
    // The picker is cancelled first: it must come up when a family is added, and rejecting it must
    // add nothing.
    kvtest::onModal<TRubricasSearchForm>([](TRubricasSearchForm* w) { w->reject(); });
    form->AdicionarFamilia(1);
    EXPECT_EQ(rowsOf(form->FamiliasGrid[0]->view()), 0);

    // From here the family is passed to the data directly, as the picker has already had its turn.
    EXPECT_TRUE(form->Dados().AdicionarFamilia(1, QStringLiteral("01")));
    EXPECT_EQ(f1.value("TEXTO_COMPLETO").toString(), "Obras");
    // The same family twice is refused by the database: nothing more stays.
    EXPECT_FALSE(form->Dados().AdicionarFamilia(1, QStringLiteral("01")));
    // The refused row has to be given up too, or the list would stay in insert with a row that
    // cannot be stored.
    EXPECT_EQ(f1.state(), DataSetState::Browse);
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM ARTIGOS_FAMILIAS1 WHERE ARTIGO_ID = 'A1'").toInt(), 1);
    texts.clear();

    // The action follows the state of the main record: off while a new article is being entered,
    // since a family would have nothing to belong to, and on again after the cancel.
    QAction* adicionar = form->findChild<QAction*>(QStringLiteral("actAdicionarFamilia1"));
    ASSERT_NE(adicionar, nullptr);
    EXPECT_TRUE(adicionar->isEnabled());
    ASSERT_TRUE(form->alPrincipal->run(A::Insert));
    EXPECT_FALSE(adicionar->isEnabled());
    form->alPrincipal->run(A::Cancel);
    EXPECT_TRUE(adicionar->isEnabled());
}

// The history pages: a serial number and a lot open their cards on the article; the
// works control sums what was budgeted and moved; the invoicing lines hide the profit of
// a user who may not see it.
TEST_F(FichaArtigosListas, HistoryPagesOpenTheirCardsAndFollowTheUsersOptions) {
    // Work 5 gets two movements of A1: quantity 10 for 100 with TIPOVALOR 5, and quantity 12 for
    // 130 with TIPOVALOR 0. The control page compares the two.
    exec(dm->WorkDatabase(),
         "INSERT INTO ARTIGOS_NUMSERIES (CODIGO, NUMSERIE) VALUES ('A1', 'SN-1');"
         "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE) VALUES ('A1', 'L-7');"
         "INSERT INTO OBRAS (ID, NOME) VALUES (5, 'Escola');"
         "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA) VALUES (900, 5, 5, '2026-01-01');"
         "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (ID, PARENT_ID, OBRA_ID, REF_ARTIGO, QTD_TOTAL, TOTAL_BASE, "
         "TIPOVALOR) "
         "VALUES (901, 900, 5, 'A1', 10, 100, 5);"
         "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA) VALUES (902, 5, 0, '2026-01-02');"
         "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (ID, PARENT_ID, OBRA_ID, REF_ARTIGO, QTD_TOTAL, TOTAL_BASE, "
         "TIPOVALOR) "
         "VALUES (903, 902, 5, 'A1', 12, 130, 0);");
    // SetUp opened the window before these rows existed, so it is opened afresh.
    form->close();
    ASSERT_TRUE(form->ExecuteCodigo("A1"));

    form->pcMainID->setCurrentWidget(pagina("Controlo"));
    FibDataSet& c = form->Dados().Controlo();
    ASSERT_TRUE(c.active());
    EXPECT_EQ(c.value("NOME").toString(), "Escola");
    // 12 - 10 in quantity and 130 - 100 in value: the deviation is the TIPOVALOR 0 line less the
    // TIPOVALOR 5 line, positive when more was moved than planned.
    EXPECT_DOUBLE_EQ(c.value("QTD_DESVIO_CLI").toDouble(), 2);
    EXPECT_DOUBLE_EQ(c.value("VALOR_DESVIO_CLI").toDouble(), 30);

    form->pcMainID->setCurrentWidget(pagina("N.s de Série"));
    ASSERT_EQ(rowsOf(form->NumSeriesGrid->view()), 1);
    QString serie;
    // The handler notes the number and closes the card. If no card appeared, `serie` would stay
    // empty and the check after it would fail.
    kvtest::onModal<TFichaNumSeriesForm>([&](TFichaNumSeriesForm* w) {
        serie = w->ibtPrincipal->value("NUMSERIE").toString();
        w->close();
    });
    emit form->NumSeriesGrid->view()->doubleClicked(form->NumSeriesGrid->view()->model()->index(0, 0));
    EXPECT_EQ(serie, "SN-1");

    form->pcMainID->setCurrentWidget(pagina("Lotes"));
    ASSERT_EQ(rowsOf(form->LotesGrid->view()), 1);
    QString lote;
    kvtest::onModal<TFichaLotesForm>([&](TFichaLotesForm* w) {
        lote = w->ibtPrincipal->value("LOTE").toString();
        w->close();
    });
    emit form->LotesGrid->view()->doubleClicked(form->LotesGrid->view()->model()->index(0, 0));
    EXPECT_EQ(lote, "L-7");

    // Cost and sale prices stay allowed and only DOC_LUCRO is 0, so the missing profit column can
    // have no other cause.
    exec(dm->MainDatabase(),
         QStringLiteral(
             "UPDATE USERS SET DOC_LUCRO = 0, STK_PRECO_CUSTO = 1, STK_PRECO_VENDA = 1 WHERE USER_ID = %1;")
             .arg(kUserId));
    // The change of the user's options counts from the next opening.
    form->close();
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    form->pcMainID->setCurrentWidget(pagina("Facturação"));
    EXPECT_FALSE(form->FacturacaoGrid->isColumnVisible("LUCRO_VALOR"));
    EXPECT_TRUE(form->FacturacaoGrid->isColumnVisible("TOTAL"));
    screenshot(form.get(), QStringLiteral("ficha-artigos-facturacao"));
}

// "Encomendas": every order line of the article, the closed order's with what was satisfied,
// an open order's without its header columns; another article's lines stay out.
TEST_F(FichaArtigosListas, TheOrdersPageShowsTheArticlesOrderLinesWithTheirControl) {
    // Order 1 is closed, has lines for A1 and A2, and has a control row for its A1 line only.
    // Order 2 is open, with one line for A1 and no control row.
    exec(dm->WorkDatabase(),
         "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) VALUES "
         "('ENC', 'A', 2026, 1, '2026-02-01', 1, 0);"
         "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) VALUES "
         "('ENC', 'A', 2026, 2, '2026-02-02', 0, 0);"
         "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, CODIGO, QTD, QTD_TOTAL) "
         "VALUES ('ENC', 'A', 2026, 1, 1, '2026-02-01', 'A1', 5, 5);"
         "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, CODIGO, QTD, QTD_TOTAL) "
         "VALUES ('ENC', 'A', 2026, 1, 2, '2026-02-01', 'A2', 7, 7);"
         "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, CODIGO, QTD, QTD_TOTAL) "
         "VALUES ('ENC', 'A', 2026, 2, 1, '2026-02-02', 'A1', 4, 4);"
         "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, ARTIGO_ID, CODIGO, "
         "QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE, PER_SATISFEITA, PER_PENDENTE) VALUES "
         "('ENC', 'A', 2026, 1, 1, 0, 'A1', 'A1', 5, 3, 2, 60, 40);");
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    form->pcMainID->setCurrentWidget(pagina("Encomendas"));
    FibDataSet& e = form->Dados().Encomendas();
    ASSERT_TRUE(e.active());
    // Two of the three order lines belong to A1.
    ASSERT_EQ(rowsOf(form->EncomendasGrid->view()), 2);
    // The control columns are QVariant so that a missing value can be expected as well as a
    // number.
    struct Linha { int numero; double qtd; QVariant satisfeita, pendente, fechado; };
    // Of the 5 ordered in order 1, 3 were satisfied and 2 are pending. Order 2 has no control row,
    // and its closed mark is null as well, not 0. The rows are expected in the order of their
    // numbers.
    const Linha esperadas[] = {{1, 5, 3.0, 2.0, 1}, {2, 4, QVariant(), QVariant(), QVariant()}};
    e.first();
    for (const Linha& l : esperadas) {
        EXPECT_EQ(e.value("NUMERO").toInt(), l.numero);
        EXPECT_DOUBLE_EQ(e.value("QTD").toDouble(), l.qtd);
        EXPECT_EQ(e.value("QTD_SATISFEITA").isNull(), l.satisfeita.isNull()) << l.numero;
        if (!l.satisfeita.isNull()) {
            EXPECT_DOUBLE_EQ(e.value("QTD_SATISFEITA").toDouble(), l.satisfeita.toDouble());
            EXPECT_DOUBLE_EQ(e.value("QTD_PENDENTE").toDouble(), l.pendente.toDouble());
            EXPECT_EQ(e.value("FECHADO").toInt(), l.fechado.toInt());
        } else {
            EXPECT_TRUE(e.value("FECHADO").isNull());
        }
        e.next();
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// ---- pictures, HTML text and the spreadsheet --------------------------------------------------

struct FichaArtigosImagens : FichaArtigosTest {
    // The directory is deleted, with the files made in it, when the fixture is destroyed.
    QTemporaryDir dir;
    TContentBaseForm::PictureFileChooser antes;
    // The path that the file choosers hand out. They read it when called, so a test sets it just
    // before it triggers the action.
    QString escolhido;
    void SetUp() override {
        FichaArtigosTest::SetUp();
        // The chooser is shared by the program and captures this fixture, so TearDown has to put
        // the earlier one back before the fixture is destroyed.
        antes = TContentBaseForm::SetPictureFileChooser([this](QWidget*, bool) { return escolhido; });
        ASSERT_TRUE(form->ExecuteCodigo("A1"));
    }
    void TearDown() override {
        TContentBaseForm::SetPictureFileChooser(antes);
        FichaArtigosTest::TearDown();
    }
    // Writes a small picture of one colour and gives its path; the encoding follows `formato`, not
    // the ending of the name.
    QString imagem(const char* nome, const char* formato, Qt::GlobalColor cor) {
        QImage i(8, 8, QImage::Format_RGB32);
        i.fill(cor);
        const QString f = dir.filePath(QLatin1String(nome));
        EXPECT_TRUE(i.save(f, formato));
        return f;
    }
    // Writes the bytes as they are, so the caller decides the charset. The file is closed when
    // `out` goes out of scope, and so is complete when the path is used.
    QString ficheiro(const char* nome, const QByteArray& bytes) {
        const QString f = dir.filePath(QLatin1String(nome));
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return f;
    }
};

TEST_F(FichaArtigosImagens, APhotoKeepsItsFormatAndThePOSPagePastesIntoTheQuickButton) {
    escolhido = imagem("tubo.png", "PNG", Qt::red);
    // The test starts no edit of its own: importing has to put the article into edit for the Post
    // to store the picture.
    form->PhotoAction("Importar")->trigger();
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // Opening again makes the checks read the stored picture and not the one still in the window.
    form->close();
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    EXPECT_EQ(p().value("FORMATO_FOTO").toString(), "png");
    EXPECT_FALSE(form->imgFOTO->Image().isNull());

    form->pcMainIDGeral->setCurrentWidget(pagina("FrontOffice POS"));
    QImage azul(4, 4, QImage::Format_RGB32);
    azul.fill(Qt::blue);
    QApplication::clipboard()->setImage(azul);
    const QByteArray foto = p().value("FOTO").toByteArray();
    // The same photo actions serve both pictures, and the page shown decides: on the POS page
    // pasting fills POS_IMAGEM and must leave FOTO alone.
    form->PhotoAction("Colar")->trigger();
    EXPECT_FALSE(p().value("POS_IMAGEM").toByteArray().isEmpty());
    EXPECT_EQ(p().value("FOTO").toByteArray(), foto);
    form->alPrincipal->run(A::Cancel);
}

TEST_F(FichaArtigosImagens, GalleryRowsKeepTheirOwnFormats) {
    form->pcMainIDGeral->setCurrentWidget(pagina("Galeria de Fotos"));
    FibDataSet& f = form->Dados().Fotos();
    ASSERT_TRUE(f.active());
    // Two formats in one gallery: if the format were kept once for all rows, the final list would
    // show the same one twice.
    for (auto [nome, formato] : {std::pair{"a.png", "PNG"}, std::pair{"b.jpg", "JPG"}}) {
        f.append();
        f.setValue("DESCRICAO", QLatin1String(nome));
        // The file has to be chosen before the call, which asks the chooser for it.
        escolhido = imagem(nome, formato, Qt::green);
        form->CarregarFotoDeFicheiro();
        f.post();
    }
    // The inner query sorts by ID, so the list shows the formats in the order in which the rows
    // were added.
    EXPECT_EQ(workValue("SELECT LIST(FORMATO_IMAGEM, ',') FROM (SELECT FORMATO_IMAGEM FROM ARTIGOS_FOTOS "
                        "WHERE CODIGO = 'A1' ORDER BY ID)")
                  .toString(),
              "png,jpg");
}

TEST_F(FichaArtigosImagens, HtmlComesFromItsFileByItsCharsetAndTheSourceNeedsTheChangeRight) {
    const TFichaArtigosForm::HtmlFileChooser antes =
        TFichaArtigosForm::SetHtmlFileChooser([this](QWidget*) { return escolhido; });
    // The file is UTF-8 and says so in its header. Read in a one-byte charset, the accented
    // letters of the word checked below would come out wrong.
    escolhido =
        ficheiro("a.html", QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>Instalação</body>"
                                          "</html>")
                               .toUtf8());
    form->findChild<QAction*>(QStringLiteral("actImportarHtml"))->trigger();
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_TRUE(workValue("SELECT CARACTERISTICAS FROM ARTIGOS WHERE CODIGO = 'A1'")
                    .toString()
                    .contains("Instalação"));

    // A character the database cannot keep is refused, and nothing changes.
    escolhido = ficheiro("b.html", QStringLiteral("<p>Preço: 10 €</p>").toUtf8());
    texts.clear();
    form->findChild<QAction*>(QStringLiteral("actImportarHtml"))->trigger();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("não se podem guardar"));
    form->alPrincipal->run(A::Cancel);
    // TearDown puts back only the picture chooser, so this one is restored by the test itself.
    TFichaArtigosForm::SetHtmlFileChooser(antes);

    // Without the change right the source is shown and edited, and nothing is stored.
    grant(QStringLiteral("ACEDE = 1"));
    kvtest::onModal<TMemoEditForm>([](TMemoEditForm* w) {
        w->cxMemo->setPlainText(QStringLiteral("<p>outro</p>"));
        // The changed source is confirmed with OK and not cancelled, so that keeping it out is up
        // to the window.
        w->btnOk->click();
    });
    texts.clear();
    form->findChild<QAction*>(QStringLiteral("actCodigoFonte"))->trigger();
    // The article has not even gone into edit.
    EXPECT_EQ(p().state(), DataSetState::Browse);
    EXPECT_TRUE(workValue("SELECT CARACTERISTICAS FROM ARTIGOS WHERE CODIGO = 'A1'")
                    .toString()
                    .contains("Instalação"));
}

TEST_F(FichaArtigosImagens, WithoutTheSpreadsheetToolItsPageDoesNotShowAndTheContentStays) {
    // Gives the article some spreadsheet content, so that losing it would be noticed.
    exec(dm->WorkDatabase(), "UPDATE ARTIGOS SET FOLHA_CALCULO = 'folha' WHERE CODIGO = 'A1';");
    form->close();
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    // No spreadsheet tool in this program: the page cannot be made and does not show.
    QWidget* antes = form->pcMainID->currentWidget();
    form->pcMainID->setCurrentWidget(pagina("Folha de Cálculo"));
    // Turning to the page brings the tabs back to where they were, and no embedded form is left
    // behind.
    EXPECT_EQ(form->pcMainID->currentWidget(), antes);
    EXPECT_TRUE(form->EmbeddedFolhaCalculoForm.isNull());
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // Changes another field and saves: with no sheet in the window, the save must not replace the
    // stored content with an empty one.
    p().setValue("NOME", QStringLiteral("Tubo longo"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    // The cast turns the stored content into plain text that can be compared.
    EXPECT_EQ(
        workValue("SELECT CAST(FOLHA_CALCULO AS VARCHAR(10)) FROM ARTIGOS WHERE CODIGO = 'A1'").toString(),
        "folha");
}

// The pages are turned to even when no pictures are written, so a page that fails on being shown
// is noticed in an ordinary run too.
TEST_F(FichaArtigosTest, Screenshot) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    form->resize(1100, 720);
    screenshot(form.get(), QStringLiteral("ficha-artigos"));
    // The name `pagina` in this loop hides the fixture's method, which is why the method is called
    // through `this`.
    for (auto [pagina, nome] : {std::pair{"Logística", "ficha-artigos-logistica"},
                                std::pair{"Campos do Utilizador", "ficha-artigos-utilizador"},
                                std::pair{"FrontOffice POS", "ficha-artigos-pos"}}) {
        form->pcMainIDGeral->setCurrentWidget(this->pagina(pagina));
        screenshot(form.get(), QLatin1String(nome));
    }
    for (auto [pagina, nome] : {std::pair{"Famílias", "ficha-artigos-familias"},
                                std::pair{"Galeria de Fotos", "ficha-artigos-galeria"},
                                std::pair{"Características (HTML)", "ficha-artigos-html"},
                                std::pair{"Anotações", "ficha-artigos-notas"}}) {
        form->pcMainIDGeral->setCurrentWidget(this->pagina(pagina));
        screenshot(form.get(), QLatin1String(nome));
    }
    for (auto [pagina, nome] :
         {std::pair{"Stocks", "ficha-artigos-stocks"}, std::pair{"Controlo", "ficha-artigos-controlo"},
          std::pair{"Lotes", "ficha-artigos-lotes"}, std::pair{"Encomendas", "ficha-artigos-encomendas"}}) {
        form->pcMainID->setCurrentWidget(this->pagina(pagina));
        screenshot(form.get(), QLatin1String(nome));
    }
    form->pcMainID->setCurrentIndex(0);
    // The second tab holds the list of all articles; the three from the script are expected in it.
    form->pcMain->setCurrentIndex(1);
    EXPECT_EQ(rowsOf(form->TodosGrid->view()), 3);
    screenshot(form.get(), QStringLiteral("ficha-artigos-todos"));
    // Rows count from 0, so this is the third article, A3. A double-click has to return to the
    // card's tab and show it there.
    form->TodosGrid->view()->setCurrentIndex(form->TodosGrid->view()->model()->index(2, 1));
    emit form->TodosGrid->view()->doubleClicked(form->TodosGrid->view()->currentIndex());
    EXPECT_EQ(form->pcMain->currentIndex(), 0);
    EXPECT_EQ(codigo(), "A3");
}

} // namespace
