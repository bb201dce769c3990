/*
 * Runs the composite articles window offscreen against a small seeded company and checks both what
 * it shows and what it writes. Execute blocks in a modal loop, so the steps of the first test sit
 * in a handler armed beforehand, which finishes by rejecting the window. Values seen inside are
 * copied to locals and compared after Execute returns, together with the database. The second test
 * needs no handler, because the window is refused before it opens.
 */
#include "masterdata/articles/windows/FichaCompostosForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "masterdata/articles/engine/FichaCompostos.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kv;

namespace {

// AGR and KIT are composites; C1 and C2 have no TIPO_COMPOSTO and serve as components. KIT starts
// with 2 of C2 at 5.5, which is 11. C1 costs 2 per UN and has a box unit CX of 12.
const QString kCompostosArtigos = QStringLiteral(
    "INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('CX', 'Caixa');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('AGR', 'Agregado', 'UN', 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('KIT', 'Kit de parede', 'UN', "
    "1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, CODIGO_BARRAS1, UNIDADE1, UNIDADE1_FACTOR) "
    "VALUES ('C1', 'Tijolo', 'UN', '5601234', 'CX', 12);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('C2', 'Cimento', 'UN');\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('C1', 2);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('C2', 5.5);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, PRECO, TOTAL, "
    "TIPO_PRECO, ORDEM) VALUES ('KIT', 'C2', 'Cimento', 2, 'UN', 1, 5.5, 11, -1, 1);\n");

class FichaCompostosForm : public CompanyUserFixture {
protected:
    void SetUp() override {
        openCompany(kCompostosArtigos, kMenuFichaCompostos,
                    QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
    }

    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

} // namespace

TEST_F(FichaCompostosForm, SelectorStepsThroughTheCompositesAndTheGridEditsTheirComponents) {
    TFichaCompostosForm form(*dm);
    QStringList seen;
    QStringList captions;
    kvtest::onModal<TFichaCompostosForm>([&](TFichaCompostosForm* w) {
        // Nothing has been typed yet, so this records the composite the window starts on.
        seen << w->Selector()->text() + QLatin1Char(' ') + w->NomeLabel()->text();
        w->Selector()->setText(QStringLiteral("KIT"));
        w->SelectorEnter();
        seen << w->Selector()->text() + QLatin1Char(' ') + w->NomeLabel()->text();
        w->Selector()->setText(QStringLiteral("C1")); // not a composite
        w->SelectorEnter();
        // An article that is no composite empties the selector, and the last check of the test
        // shows that it does so without a message.
        seen << w->Selector()->text();
        captions = w->Grid()->columnsInViewOrder().mid(0, 8);
        for (QString& f : captions) f = w->Grid()->columnCaption(f);

        // A bar code typed on a new row.
        ASSERT_TRUE(w->Ficha().LocateComposto(QStringLiteral("KIT")));
        ASSERT_TRUE(w->Accoes()->run(ui::TDataSetActions::Insert));
        FibDataSet& c = w->Ficha().Componentes();
        c.setValue(QStringLiteral("CODIGO"), QStringLiteral("5601234"));
        // Set after CODIGO, since the factor of CX belongs to the article that the bar code finds.
        c.setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("CX"));
        ASSERT_TRUE(w->Accoes()->run(ui::TDataSetActions::Post));
        // The new row was given no quantity and counts as 1: one box of 12 at 2 is 24, and with
        // the 11 of C2 that makes 35.
        EXPECT_EQ(w->Grid()->footerText(QStringLiteral("TOTAL")), QStringLiteral("35,00"));
        screenshot(w, QStringLiteral("ficha-compostos"));
        w->actAplicarPrecoCusto->trigger();
        w->reject();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(seen, (QStringList{"AGR Agregado", "KIT Kit de parede", ""}));
    EXPECT_EQ(captions, (QStringList{"DESCRIÇÃO", "CÓDIGO", "QTD.", "UNIDADE", "INDEXAR?", "PREÇO",
                                     "TIPO PREÇO", "TOTAL"}));
    // The seed gives KIT no cost price, so the 35 can only come from the command run in the
    // window.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = 'KIT'")).toDouble(),
        35.0);
    EXPECT_FALSE(form.Ficha().IsOpen());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(FichaCompostosForm, WithoutAccessToTheArticlesNothingOpens) {
    grant(QStringLiteral("ACEDE = 0"));
    TFichaCompostosForm form(*dm);
    EXPECT_FALSE(form.Execute());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
}
