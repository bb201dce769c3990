/*
 * Drives the express article card: a new article with its defaults and generated code, the checks
 * made on saving, steps by code and by name, and the family, brand and search controls. A test
 * opens a company from an SQL script and hands its steps to `runNovo`, which registers them before
 * ExecuteNovo blocks in the modal card. Inside, values are set and states read through the dataset
 * `ibtPrincipal`, while the database is queried directly for what was really stored. Messages
 * gather in `texts`, and questions take their reply from `answer`.
 */
#include "masterdata/articles/windows/FichaArtigosExpressForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/common/engine/Ean.h"
#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "masterdata/articles/engine/Artigos.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;

namespace {

// A01 and A03 share a name, so that stepping by name has a tie to settle. Only A01 has a price
// row.
const char* const kExpressArtigos = "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A01', 'Tubo');"
                                    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A02', 'Caixa');"
                                    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A03', 'Tubo');"
                                    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('A01', 10);";

class FichaArtigos : public CompanyUserFixture {
protected:
    // The rights are granted for the card's own menu key while the company is opened; a test that
    // needs fewer passes them here.
    void open(const QString& script = QString::fromLatin1(kExpressArtigos),
              const QString& rights = kAllRights) {
        openCompany(script, TFichaArtigosExpressForm::kMenuFichaArtigos, rights);
    }

    // Runs the card on a new article; `act` while it is shown, then it is closed.
    void runNovo(TFichaArtigosExpressForm& form, const std::function<void(TFichaArtigosExpressForm*)>& act) {
        // ExecuteNovo returns only once the card is closed, so the handler has to be in place
        // before the call. `ran` catches a card that did not appear: the checks in `act` would
        // then be skipped and the test would pass unnoticed.
        bool ran = false;
        kvtest::onModal<TFichaArtigosExpressForm>([&](TFichaArtigosExpressForm* f) {
            // A failed ASSERT inside `act` returns from that lambda alone, so the card is still
            // closed and the modal call can end.
            act(f);
            ran = true;
            f->close();
        });
        form.ExecuteNovo();
        EXPECT_TRUE(ran);
    }
    static void save(TFichaArtigosExpressForm* f) {
        // Goes through the card's Post action and not the dataset's post(), so the test takes the
        // same path as the user's command.
        f->alPrincipal->action(ui::TDataSetActions::Post)->trigger();
    }
    static QString shownCode(TFichaArtigosExpressForm* f) {
        return f->ibtPrincipal->value("CODIGO").toString();
    }
    static void screenshot(QWidget* w, const QString& name) {
        // Pictures are written only when this variable names a directory; an ordinary run skips
        // the rest.
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        // Handles pending layout and paint events, so that the picture shows the latest state.
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(FichaArtigos, ExecuteNovoNeedsTheCreateRight) {
    // The user may open and change articles but lacks the right to create them.
    open(QString::fromLatin1(kExpressArtigos), QStringLiteral("ACEDE = 1, ALTERA = 1"));
    TFichaArtigosExpressForm form(*dm);
    bool shownModal = false;
    // Never shown: the wait ends with the test.
    kvtest::onModal<TFichaArtigosExpressForm>([&](TFichaArtigosExpressForm* f) {
        shownModal = true;
        f->close();
    });
    form.ExecuteNovo();
    EXPECT_FALSE(shownModal);
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    // The refusal comes before any data is read.
    EXPECT_FALSE(form.ibtPrincipal->active());
}

TEST_F(FichaArtigos, ANewArticleTakesTheDefaultsAndABarcodeAsItsCode) {
    // This script takes the place of kExpressArtigos, so none of its three articles exist here.
    open(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_ARTIGOS = 3, BARCODE_TIPO = 0, BARCODE_PREFIXO = NULL, "
                        "BARCODE_CONTADOR = 42 WHERE FILIAL = '';"));
    TFichaArtigosExpressForm form(*dm);
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        DataSet& ds = *f->ibtPrincipal;
        // ExecuteNovo has already started the insert, and the defaults are there before anything
        // is entered.
        ASSERT_EQ(ds.state(), DataSetState::Insert);
        EXPECT_EQ(ds.value("UNIDADE_ID").toString(), "UN");
        EXPECT_EQ(ds.value("UNIDADE_VENDA_ID").toString(), "UN");
        EXPECT_EQ(ds.value("CLASSE_SAFT").toString(), "P");
        EXPECT_EQ(ds.value("MOVIMENTA_STOCK").toInt(), 1);
        EXPECT_EQ(ds.value("IVA_VENDA_ID"),
                  workValue("SELECT IVA_VENDA_ID FROM TAB_GERAL WHERE FILIAL = ''"));
        f->edtNome->setText("Cimento");
        ds.setValue("NOME", "Cimento");
        ds.setValue("PRECO_VENDA1", 7.5);
        screenshot(f, "ficha-artigos-novo");
        save(f);
        EXPECT_EQ(ds.state(), DataSetState::Browse) << shown();
        const QString code = shownCode(f);
        // The twelve digits end in the counter's 42, and the check digit makes them thirteen.
        EXPECT_EQ(code, AddEANCheckDigit("211111100042"));
        EXPECT_EQ(code.size(), 13);
    });
    // This counter holds the next number to use: the article took 42 and left 43.
    EXPECT_EQ(workValue("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''").toInt(), 43);
    // The join finds a row only if the price was stored under the article's new code. Ten
    // characters, "Cimento/7.", are enough; cutting there keeps the test independent of how many
    // decimals the database writes.
    EXPECT_EQ(workValue("SELECT A.NOME || '/' || P.PRECO_VENDA1 FROM ARTIGOS A JOIN ARTIGOS_PRECOS P "
                        "ON P.CODIGO = A.CODIGO WHERE A.CODIGO = :C",
                        {{"C", AddEANCheckDigit("211111100042")}})
                  .toString()
                  .left(10),
              "Cimento/7.");
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(FichaArtigos, CodesAreUpperCasedAndCheckedBeforeAnythingIsWritten) {
    open();
    TFichaArtigosExpressForm form(*dm);
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        DataSet& ds = *f->ibtPrincipal;
        // The first code meets the A01 of the script only after being put in upper case, so the
        // duplicate check must work on the converted form.
        const struct {
            const char* code;
            const char* message; // empty: saved
        } cases[] = {
            {"a01", "Já existe um registo com mesmo código do que está a inserir!"},
            {"tu'bo", "O campo CÓDIGO não deve conter certos caracteres especiais! ' \" % ? _ "},
            {"", "O campo CÓDIGO deve ter um valor!"},
            {"tubo%2", ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            const int before = workValue("SELECT COUNT(*) FROM ARTIGOS").toInt();
            texts.clear();
            // A refused row is still being inserted, and the next case simply overwrites it. As
            // the one saved case comes last, append would be needed only if another case followed.
            if (!ds.isEditing()) ds.append();
            ds.setValue("CODIGO", QString::fromUtf8(c.code));
            ds.setValue("NOME", "Tubo");
            save(f);
            if (*c.message) {
                EXPECT_EQ(texts, QStringList{QString::fromUtf8(c.message)});
                EXPECT_EQ(ds.state(), DataSetState::Insert);
                // A refusal must come before anything is written, so the number of articles stays
                // the same.
                EXPECT_EQ(workValue("SELECT COUNT(*) FROM ARTIGOS").toInt(), before);
            } else {
                EXPECT_TRUE(texts.isEmpty()) << shown();
                EXPECT_EQ(shownCode(f), QString::fromUtf8(c.code).toUpper());
                EXPECT_EQ(workValue("SELECT COUNT(*) FROM ARTIGOS WHERE CODIGO = 'TUBO%2'").toInt(), 1);
            }
        }
    });
}

TEST_F(FichaArtigos, AFailingPriceRowIsReportedAndLeavesNeitherRow) {
    open();
    TFichaArtigosExpressForm form(*dm);
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        DataSet& ds = *f->ibtPrincipal;
        ds.setValue("CODIGO", "NOVO");
        ds.setValue("NOME", "Novo");
        // A discount this large makes the save fail in the database. The card then stays in
        // insert, so the entry can still be corrected.
        ds.setValue("DESCONTO1", 1e15);
        save(f);
        EXPECT_FALSE(texts.isEmpty());
        EXPECT_EQ(ds.state(), DataSetState::Insert);
    });
    // Both tables are checked, because an article left without its price row would be half a save.
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM ARTIGOS WHERE CODIGO = 'NOVO'").toInt(), 0);
    EXPECT_EQ(workValue("SELECT COUNT(*) FROM ARTIGOS_PRECOS WHERE CODIGO = 'NOVO'").toInt(), 0);
}

TEST_F(FichaArtigos, NavigationByCodeAndByName) {
    open();
    TFichaArtigosExpressForm form(*dm);
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        using N = TFichaArtigosExpressForm::TNavegacao;
        // Leaves the untouched new row without a question: the list of messages checked further
        // down holds only the one about the later change.
        f->Navegar(N::Ultimo);
        EXPECT_EQ(shownCode(f), "A03");
        // At the end the card stays, and a change is dropped.
        f->ibtPrincipal->edit();
        f->ibtPrincipal->setValue("NOME", "Mudado");
        // The question comes even though no article follows A03. With the reply set by default the
        // change is given up, and the name reads Tubo again.
        f->actProximo->trigger();
        EXPECT_EQ(shownCode(f), "A03");
        EXPECT_EQ(f->ibtPrincipal->state(), DataSetState::Browse);
        EXPECT_EQ(f->ibtPrincipal->value("NOME").toString(), "Tubo");
        EXPECT_EQ(texts, QStringList{"A tabela de ARTIGOS está em modo edição, quer cancelar?"});

        // Name order: Caixa, then both articles named Tubo.
        f->SetNavigationOrder(1);
        EXPECT_EQ(f->NavigationOrder(), 1);
        EXPECT_TRUE(f->lblNome->font().bold());
        EXPECT_FALSE(f->lblCodigo->font().bold());
        // The list starts with A02: changing to name order has moved the card from A03 to the
        // first name, Caixa.
        QStringList visited{shownCode(f)};
        // Four steps where two are enough, so the end is passed as well. Only a change of code is
        // noted; a step that stuck on the first Tubo would leave A03 out.
        for (int i = 0; i < 4; ++i) {
            f->actProximo->trigger();
            if (shownCode(f) != visited.last()) visited << shownCode(f);
        }
        EXPECT_EQ(visited, (QStringList{"A02", "A01", "A03"}));
        // Among equal names the code decides, so A01 comes before A03 on the way back too.
        f->actAnterior->trigger();
        EXPECT_EQ(shownCode(f), "A01");
    });
}

TEST_F(FichaArtigos, KeepingTheChangesStaysOnTheArticle) {
    open();
    TFichaArtigosExpressForm form(*dm);
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        f->Navegar(TFichaArtigosExpressForm::TNavegacao::Primeiro);
        f->ibtPrincipal->edit();
        f->ibtPrincipal->setValue("NOME", "Mudado");
        // The question is whether to cancel the edit, so No keeps the edit and gives up the step.
        answer = AnswerNo;
        f->actProximo->trigger();
        EXPECT_EQ(shownCode(f), "A01");
        EXPECT_EQ(f->ibtPrincipal->state(), DataSetState::Edit);
        EXPECT_EQ(f->ibtPrincipal->value("NOME").toString(), "Mudado");
        // Yes drops the new name and lets the step go on to A02; the check after the card shows
        // that A01 was not changed in the database.
        answer = AnswerYes;
        f->actProximo->trigger();
        EXPECT_EQ(shownCode(f), "A02");
    });
    EXPECT_EQ(workValue("SELECT NOME FROM ARTIGOS WHERE CODIGO = 'A01'").toString(), "Tubo");
}

TEST_F(FichaArtigos, UnitsBringTheirFormulaAndMovementUnitsAreWarnedAbout) {
    // UPDATE OR INSERT gives M2 its formula whether or not the company already has that unit.
    open(QStringLiteral(
        "UPDATE OR INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO, FORMULA_ID) VALUES ('M2', 'METRO QUADRADO', 4) "
        "MATCHING (UN_ID);"));
    TFichaArtigosExpressForm form(*dm);
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        DataSet& ds = *f->ibtPrincipal;
        ds.setValue("UNIDADE_ID", "M2");
        EXPECT_EQ(ds.value("FORMULA_ID").toString(), "4");
        // Changing the unit again does not take away the formula that M2 brought.
        ds.setValue("UNIDADE_ID", "UN");
        EXPECT_EQ(ds.value("FORMULA_ID").toString(), "4");
        texts.clear();
        // This is a warning and not a refusal: the unit is reported but stays in the field.
        ds.setValue("UNIDADE2", "UN");
        EXPECT_EQ(texts, QStringList{"As UNIDADES de movimentação, não devem ser iguais à unidade base."});
        EXPECT_EQ(ds.value("UNIDADE2").toString(), "UN");
    });
}

TEST_F(FichaArtigos, FamilyDropDownAndClearButtons) {
    open(QStringLiteral(
        "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO, NIVEL) VALUES ('01', 'Obra', 'Obra', 0);"
        "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO, NIVEL, PARENT_ID) "
        "VALUES ('01.00', 'Betão', 'Obra - Betão', 1, '01');"
        "INSERT INTO TAB_MARCAS (PK, DESIGNACAO) VALUES ('M1', 'MARCA UM');"
        "INSERT INTO ARTIGOS (CODIGO, NOME, FAMILIA_ID, MARCA_PK) VALUES ('A01', 'Tubo', '01', 'M1');"));
    TFichaArtigosExpressForm form(*dm);
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        DataSet& ds = *f->ibtPrincipal;
        f->Navegar(TFichaArtigosExpressForm::TNavegacao::Primeiro);
        // Outside editing "X" leaves the brand alone.
        f->findChild<QToolButton*>("btnLimparMARCA_PK")->click();
        EXPECT_EQ(ds.value("MARCA_PK").toString(), "M1");
        EXPECT_EQ(ds.state(), DataSetState::Browse);

        QTreeWidget* tree = f->FamiliaTree(1);
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());
        // Opening the drop-down puts the tree on the article's own family, 01.
        f->FamiliaDropDownOpened(1);
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(1), "01");
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // Once the popup is hidden, the chosen node is in FAMILIA_ID, and the card has gone from
        // browsing into edit by itself.
        tree->parentWidget()->hide();
        EXPECT_EQ(ds.state(), DataSetState::Edit);
        EXPECT_EQ(ds.value("FAMILIA_ID").toString(), "01.00");
        // The box shows the family's full text, while the dataset keeps its code.
        EXPECT_EQ(f->findChild<QLineEdit*>("edtFAMILIA_ID")->text(), "Obra - Betão");

        // The same button that did nothing before works now, because the card is editing.
        f->findChild<QToolButton*>("btnLimparMARCA_PK")->click();
        EXPECT_TRUE(ds.value("MARCA_PK").isNull());
        screenshot(f, "ficha-artigos-familia");
    });
}

TEST_F(FichaArtigos, SearchAsksBeforeDroppingAnEditAndLoadsThePickedArticle) {
    open();
    TFichaArtigosExpressForm form(*dm);
    int picked = 0;
    // The picker is shared by all cards, so the one found here is put back at the end. The lambda
    // refers to the local `picked`, which must not be used after the test.
    const auto previous = TFichaArtigosExpressForm::SetArtigoPicker([&](TMyDM&) {
        ++picked;
        return QStringLiteral("A02");
    });
    runNovo(form, [&](TFichaArtigosExpressForm* f) {
        // A name is enough for the new row to count as changed, and so for the search to ask
        // first.
        f->ibtPrincipal->setValue("NOME", "Por gravar");
        answer = AnswerNo;
        f->actPesquisar->trigger();
        EXPECT_EQ(picked, 0);
        EXPECT_EQ(f->ibtPrincipal->state(), DataSetState::Insert);
        EXPECT_EQ(f->ibtPrincipal->value("NOME").toString(), "Por gravar");
        EXPECT_EQ(texts, QStringList{"A tabela de ARTIGOS está em modo edição, quer cancelar?"});
        answer = AnswerYes;
        f->actPesquisar->trigger();
        EXPECT_EQ(picked, 1);
        EXPECT_EQ(shownCode(f), "A02");
        EXPECT_EQ(f->ibtPrincipal->state(), DataSetState::Browse);
    });
    TFichaArtigosExpressForm::SetArtigoPicker(previous);
}

} // namespace
