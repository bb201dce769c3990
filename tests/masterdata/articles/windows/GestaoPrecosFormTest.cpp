#include "masterdata/articles/windows/GestaoPrecosForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "PrecosData.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The articles and VAT rates of PrecosData.h.
struct GestaoPrecosFormTest : CompanyUserFixture {
    void SetUp() override {
        openCompany(QString::fromUtf8(kvtest::kPrecosArtigos), kMenuGestaoPrecos,
                    QStringLiteral("ACEDE = 1, ALTERA = 1, CRIA = 1"));
    }
    double pv1(const char* code) {
        return workValue(QStringLiteral("SELECT PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = '%1'")
                             .arg(QLatin1String(code)))
            .toDouble();
    }
    // Runs the window modally; `act` works on it while it is shown, then it closes.
    void run(TGestaoPrecosForm& f, const std::function<void(TGestaoPrecosForm*)>& act) {
        bool ran = false;
        kvtest::onModal<TGestaoPrecosForm>([&](TGestaoPrecosForm* w) {
            act(w);
            ran = true;
            w->actSair->trigger();
        });
        f.Execute();
        EXPECT_TRUE(ran);
    }
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

} // namespace

TEST_F(GestaoPrecosFormTest, RefusedWithoutAccessRight) {
    grant(QStringLiteral("ALTERA = 1"));
    TGestaoPrecosForm f(*dm);
    f.Execute();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    EXPECT_FALSE(f.ibtArtigos->active());
}

// The filter row on the category, then "Subtrair 10 % of Preço de Custo into Preço de
// Venda 1": only the paint prices change, and the list shows them. The settings start
// on their first items, the VAT selectors empty; the processing commands are off on
// the promotions' tab; the list's layout goes to the user's file.
TEST_F(GestaoPrecosFormTest, ProcessesTheFilteredListAndKeepsTheLayout) {
    TGestaoPrecosForm f(*dm);
    run(f, [&](TGestaoPrecosForm* w) {
        EXPECT_EQ(w->cbAlterar->currentText(), QStringLiteral("Preço de Custo"));
        EXPECT_EQ(w->cbReferencia->currentText(), QStringLiteral("Preço de Custo"));
        EXPECT_EQ(w->cbTipo->currentText(), QStringLiteral("$ Valor"));
        EXPECT_EQ(w->cbIvaCompra->currentIndex(), -1);
        EXPECT_GE(w->cbIvaVenda->count(), 2);
        w->gridPrecos->setFilterText(QStringLiteral("NOME_CATEGORIA"), QStringLiteral("Tintas"));
        w->edtValor->setValue(10);
        w->cbAccao->setCurrentIndex(int(TPrecoAccao::Subtrair));
        w->cbAlterar->setCurrentIndex(int(TPrecoColuna::PrecoVenda1));
        w->cbTipo->setCurrentIndex(int(TPrecoTipo::Percentagem));
        w->gridPrecos->setColumnWidth(QStringLiteral("NOME"), 333);
        w->resize(1200, 700);
        screenshot(w, QStringLiteral("gestao-precos"));
        w->actProcessarPrecos->trigger();
        ASSERT_TRUE(w->ibtArtigos->locate(QStringLiteral("CODIGO"), QStringLiteral("A2")));
        EXPECT_DOUBLE_EQ(w->ibtArtigos->value(QStringLiteral("PRECO_VENDA1")).toDouble(), 18);
        // The VAT selectors: "X" clears one; with both empty nothing is asked.
        w->cbIvaVenda->setCurrentIndex(1);
        w->btnLimparIvaVenda->click();
        EXPECT_EQ(w->cbIvaVenda->currentIndex(), -1);
        const qsizetype asked = texts.size();
        w->actProcessarIvas->trigger();
        EXPECT_EQ(texts.size(), asked);
        w->pcMain->setCurrentIndex(1);
        EXPECT_FALSE(w->actProcessarPrecos->isEnabled());
        EXPECT_FALSE(w->actPesquisarArtigos->isEnabled());
        EXPECT_TRUE(w->actFichaArtigo->isEnabled());
        screenshot(w, QStringLiteral("gestao-precos-promocoes"));
    });
    EXPECT_EQ(texts, QStringList{"Tem a certeza de que quer efectuar esta operação?"}) << shown();
    EXPECT_DOUBLE_EQ(pv1("A1"), 9);
    EXPECT_DOUBLE_EQ(pv1("A2"), 18);
    EXPECT_DOUBLE_EQ(pv1("A3"), 99);
    EXPECT_FALSE(f.ibtArtigos->active());
    const QString file = dm->GetUserDefsPath() + QStringLiteral("_GestaoPrecos.ini");
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    TGestaoPrecosForm again(*dm);
    again.RestoreGridLayouts();
    EXPECT_EQ(again.gridPrecos->columnWidth(QStringLiteral("NOME")), 333);
}

// Without the change right the bulk change is refused and nothing is changed.
TEST_F(GestaoPrecosFormTest, BulkChangeNeedsTheChangeRight) {
    grant(QStringLiteral("ACEDE = 1"));
    TGestaoPrecosForm f(*dm);
    run(f, [&](TGestaoPrecosForm* w) {
        w->cbAlterar->setCurrentIndex(int(TPrecoColuna::PrecoVenda1));
        w->cbAccao->setCurrentIndex(int(TPrecoAccao::Atribuir));
        w->edtValor->setValue(1);
        w->actProcessarPrecos->trigger();
    });
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
    EXPECT_DOUBLE_EQ(pv1("A1"), 50);
}

// The promotions' "X" buttons put the row into editing and clear the column; a new
// promotion needs the create right.
TEST_F(GestaoPrecosFormTest, PromotionButtonsClearTheirColumn) {
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        "INSERT INTO ARTIGOS_PROMOCOES (ID, DESIGNACAO, MARCA_PK, INACTIVO, EXCLUSIVO_POS) "
        "VALUES (1, 'Marca', '7', 0, 0);");
    TGestaoPrecosForm f(*dm);
    run(f, [&](TGestaoPrecosForm* w) {
        w->pcMain->setCurrentIndex(1);
        FibDataSet& p = *w->ibtPromocoes;
        ASSERT_FALSE(p.isEmpty());
        emit w->gridPromocoes->columnButtonClicked(QStringLiteral("MARCA_PK"), 0);
        EXPECT_TRUE(p.isEditing());
        EXPECT_TRUE(p.value(QStringLiteral("MARCA_PK")).isNull());
        p.post();
    });
    EXPECT_TRUE(workValue(QStringLiteral("SELECT MARCA_PK FROM ARTIGOS_PROMOCOES WHERE ID = 1")).isNull());
    grant(QStringLiteral("ACEDE = 1, ALTERA = 1"));
    texts.clear();
    TGestaoPrecosForm g(*dm);
    run(g, [&](TGestaoPrecosForm* w) { EXPECT_THROW(w->ibtPromocoes->append(), Abort); });
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
}
