// "Artigos (Ficha de Artigos)" offscreen: which article an opening shows, the steps at
// either end and by name, the search while editing, the pages read only when shown, the
// family drop-downs and look-up buttons, and the four places that open the window.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/LookupField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/engine/FichaCompostos.h"
#include "masterdata/articles/engine/GestaoPrecos.h"
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaCompostosForm.h"
#include "masterdata/articles/windows/GestaoPrecosForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/tables/windows/MarcasForm.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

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

struct FichaArtigosTest : CompanyUserFixture {
    std::unique_ptr<TFichaArtigosForm> form;

    void SetUp() override {
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(kArtigos, TFichaArtigosForm::kMenu, kAllRights));
        form = std::make_unique<TFichaArtigosForm>(*dm);
    }
    void TearDown() override {
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    QString codigo() { return p().active() && !p().isEmpty() ? p().value("CODIGO").toString() : QString(); }
    QVariant idDe(const char* codigo) {
        return workValue(QStringLiteral("SELECT ID FROM ARTIGOS WHERE CODIGO = :C"),
                         {{"C", QLatin1String(codigo)}});
    }
    QWidget* pagina(const char* caption) {
        for (QTabWidget* tabs : {form->pcMainID, form->pcMainIDGeral})
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QString::fromUtf8(caption)) return tabs->widget(i);
        return nullptr;
    }
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(FichaArtigosTest, WithNoArticlesTheWindowOpensOnNoRow) {
    exec(dm->WorkDatabase(),
         "DELETE FROM STOCK_MOVIMENTOS; DELETE FROM STOCK_ARMAZENS; DELETE FROM ARTIGOS;");
    ASSERT_TRUE(form->Execute(QString()));
    EXPECT_TRUE(p().active());
    EXPECT_TRUE(p().isEmpty());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// An empty code keeps what is shown, however it was opened; -1 is an empty code; a
// number shows that article even over one opened by number.
TEST_F(FichaArtigosTest, AnOpeningShowsTheArticleAskedForOrKeepsTheOneShown) {
    ASSERT_TRUE(form->ExecuteCodigo(QString()));
    EXPECT_EQ(codigo(), "A1");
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
        EXPECT_TRUE(form->Dados().PorCodigo());
    }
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
    form->SetOrdem(1);
    EXPECT_TRUE(form->lblNome->font().bold());
    EXPECT_FALSE(form->lblCodigo->font().bold());
    QStringList visitados{codigo()};
    for (int i = 0; i < 3; ++i) {
        form->IrProximo();
        visitados << codigo();
    }
    EXPECT_EQ(visitados, (QStringList{"A2", "A1", "A3", "A3"}));
    form->IrAnterior();
    EXPECT_EQ(codigo(), "A1");
    form->SetOrdem(0);
    EXPECT_TRUE(form->lblCodigo->font().bold());
    EXPECT_EQ(codigo(), "A1");
}

TEST_F(FichaArtigosTest, ASearchWhileEditingAnsweredNoLeavesTheEditAndOpensNoPicker) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("NOME", QStringLiteral("Tubo novo"));
    bool picker = false;
    kvtest::onModal<TArtigosSearchForm>([&](TArtigosSearchForm* f) {
        picker = true;
        f->reject();
    });
    answer = kv::AnswerNo;
    form->Pesquisar();
    EXPECT_EQ(texts, QStringList{"A tabela de ARTIGOS está em modo edição, quer cancelar?"});
    EXPECT_FALSE(picker);
    EXPECT_EQ(p().state(), DataSetState::Edit);
    EXPECT_EQ(p().value("NOME").toString(), "Tubo novo");
    kvtest::cancelModalWaits();

    // Yes: the edit goes, the picker comes; its choice is shown.
    answer = kv::AnswerYes;
    kvtest::onModal<TArtigosSearchForm>([&](TArtigosSearchForm* f) {
        picker = true;
        f->TabSet->setCurrentIndex(TTableSearchForm::kTabTodos);
        QAbstractItemView* v = f->SearchGrid->view();
        for (int row = 0; row < v->model()->rowCount(); ++row) {
            v->setCurrentIndex(v->model()->index(row, 0));
            if (f->tqTableQuery->value("CODIGO") == "A3") break;
        }
        if (f->tqTableQuery->value("CODIGO") == "A3")
            f->AcceptSelection();
        else
            f->reject();
    });
    form->Pesquisar();
    EXPECT_TRUE(picker);
    EXPECT_EQ(codigo(), "A3");
    EXPECT_EQ(workValue("SELECT NOME FROM ARTIGOS WHERE CODIGO = 'A1'").toString(), "Tubo");
}

// "Stocks" is read when turned to and follows the article from then on; the other pages
// are not read; after the window closes it is read again only when shown.
TEST_F(FichaArtigosTest, APageIsReadOnlyWhenShownAndThenFollowsTheArticle) {
    int stocks = 0, movimentos = 0, todos = 0;
    form->Dados().Stocks().afterOpen.add([&](DataSet&) { ++stocks; });
    form->Dados().Movimentos().afterOpen.add([&](DataSet&) { ++movimentos; });
    form->Dados().Todos().afterOpen.add([&](DataSet&) { ++todos; });
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    EXPECT_EQ(stocks + movimentos + todos, 0);

    form->pcMainID->setCurrentWidget(pagina("Stocks"));
    EXPECT_EQ(stocks, 1);
    EXPECT_DOUBLE_EQ(form->Dados().Stocks().value("STOCK").toDouble(), 15);
    form->pcMainID->setCurrentIndex(0);
    form->IrProximo();
    EXPECT_EQ(codigo(), "A2");
    EXPECT_DOUBLE_EQ(form->Dados().Stocks().value("STOCK").toDouble(), 2);
    EXPECT_EQ(movimentos + todos, 0);

    form->close();
    EXPECT_FALSE(form->Dados().Stocks().active());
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
}

TEST_F(FichaArtigosTest, TheFamilyDropDownShowsTheNodeAndWritesOnlyWhileEditing) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    TTreePopupField* f = form->Familia(1);
    EXPECT_EQ(f->Box()->text(), "Obras - Tubagens");
    f->Popup();
    ASSERT_NE(f->Tree()->currentItem(), nullptr);
    EXPECT_EQ(f->Tree()->currentItem()->text(1), "01.01");
    QTreeWidgetItem* obras = f->Tree()->topLevelItem(0);
    EXPECT_TRUE(obras->font(0).bold());
    EXPECT_FALSE(obras->child(0)->font(0).bold());
    f->Tree()->setCurrentItem(obras);
    f->ClosePopup();
    EXPECT_EQ(p().state(), DataSetState::Browse);
    EXPECT_EQ(p().value("FAMILIA_ID").toString(), "01.01");

    // "X" outside an edit does nothing.
    TLookupField* campo = form->Campo("FAMILIA_ID");
    campo->Button("X")->click();
    EXPECT_EQ(p().value("FAMILIA_ID").toString(), "01.01");

    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    f->Popup();
    f->Tree()->setCurrentItem(obras);
    f->ClosePopup();
    EXPECT_EQ(p().value("FAMILIA_ID").toString(), "01");
    EXPECT_EQ(f->Box()->text(), "Obras");
    campo->Button("X")->click();
    EXPECT_TRUE(isNullValue(p().value("FAMILIA_ID")));
    form->alPrincipal->run(A::Cancel);
    EXPECT_EQ(form->lblNomeFornecedor->text(), "Ferragens Lda");
}

// "#" of "Marca:" runs the brands' window; what it stores is in the list at once.
TEST_F(FichaArtigosTest, TheBrandTableButtonReadsTheBrandsAgain) {
    grant(kUserId, kMenuTabelas, kAllRights);
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    auto* combo = form->findChild<kv::ui::TLookupComboBox*>(QStringLiteral("lcbMARCA_PK"));
    ASSERT_NE(combo, nullptr);
    const int antes = combo->count();
    bool aberta = false;
    kvtest::onModal<TMarcasForm>([&](TMarcasForm* w) {
        aberta = true;
        FibDataSet& ds = w->Tabela().Dados();
        ds.append();
        ds.setValue("DESIGNACAO", QStringLiteral("Ferrolux"));
        ds.post();
        w->close();
    });
    form->Campo("MARCA_PK")->Button("#")->click();
    EXPECT_TRUE(aberta);
    EXPECT_EQ(combo->count(), antes + 1);
    EXPECT_GE(combo->findText(QStringLiteral("Ferrolux")), 0);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// The main window's command, the picker's record button, the price management's and the
// composites' "Ficha do artigo" all show the article in this window.
TEST_F(FichaArtigosTest, TheWindowOpensFromItsFourPlaces) {
    grant(kUserId, kMenuGestaoPrecos, QStringLiteral("ACEDE = 1"));
    grant(kUserId, kMenuFichaCompostos, QStringLiteral("ACEDE = 1"));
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
    ASSERT_TRUE(main.RunCommand(*command, QString()));
    EXPECT_TRUE(qobject_cast<TFichaArtigosForm*>(RegisteredWindow(QStringLiteral("CreateFichaArtigosForm"))));
    EXPECT_TRUE(mostrada("A1")) << shown();

    // The picker's record button: modal, over the picker.
    bool modal = false;
    kvtest::onModal<TFichaArtigosForm>([&](TFichaArtigosForm* w) {
        modal = w->ibtPrincipal->value("CODIGO") == "A2";
        w->close();
    });
    EXPECT_TRUE(OpenRecord(QStringLiteral("ARTIGOS"), QStringLiteral("A2"), true));
    EXPECT_TRUE(modal);

    TGestaoPrecosForm precos(*dm);
    kvtest::onModal<TGestaoPrecosForm>([&](TGestaoPrecosForm* w) {
        ASSERT_TRUE(w->ibtArtigos->locate(QStringLiteral("CODIGO"), QStringLiteral("A3")));
        w->actFichaArtigo->trigger();
        EXPECT_TRUE(mostrada("A3"));
        w->actSair->trigger();
    });
    precos.Execute();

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

TEST_F(FichaArtigosTest, Screenshot) {
    ASSERT_TRUE(form->ExecuteCodigo("A1"));
    form->resize(1100, 720);
    screenshot(form.get(), QStringLiteral("ficha-artigos"));
    form->pcMain->setCurrentIndex(1);
    EXPECT_EQ(rowsOf(form->TodosGrid->view()), 3);
    screenshot(form.get(), QStringLiteral("ficha-artigos-todos"));
    form->TodosGrid->view()->setCurrentIndex(form->TodosGrid->view()->model()->index(2, 1));
    emit form->TodosGrid->view()->doubleClicked(form->TodosGrid->view()->currentIndex());
    EXPECT_EQ(form->pcMain->currentIndex(), 0);
    EXPECT_EQ(codigo(), "A3");
}

} // namespace
