// The article card: the prices page, its currency and who sees costs and margins.
#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaArtigosForm_Int.h"

#include "core/common/engine/Urls.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/HtmlEditing.h"
#include "documents/windows/GrelhasBandedView.h"
#include "masterdata/articles/engine/FichaArtigos.h"
#include "masterdata/articles/windows/CriaGrelha2Form.h"
#include "masterdata/articles/windows/CriaGrelhaInfoForm.h"
#include "masterdata/articles/windows/CriarGrelhaForm.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/articles/windows/StockGridViews.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>

using ficha_artigos_int::Utf8;
using kv::DataSet;

// Builds the prices page as a grid of four boxes: costs and sale prices on the first row, fees and
// the prices in a chosen currency on the second. The first three bind their editors to the record
// through the form's binder; the fourth only shows texts filled in by ActualizarPVPMoeda.
// AplicarPermissoesPrecos later reaches these controls by field name, object name and the members
// set here, so it needs this method to have run first.
void TFichaArtigosForm::buildPrecos(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* grid = new QGridLayout(page);
    // Makes the action and button for one of the engine's calculations, given as a pointer to a
    // member function without arguments. A kv::Abort ends the calculation quietly, while other
    // standard exceptions are reported; neither leaves the slot, because Qt does not support
    // exceptions thrown through its signal delivery.
    auto botao = [this](const char* caption, const char* name, void (kv::TFichaArtigos::*calc)()) {
        auto* a = new QAction(Utf8(caption), this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, calc] {
            try {
                // The binder is flushed before the calculation, so that the engine works on what
                // the editors hold. It stands inside the try block because writing the fields can
                // fail as well.
                Binder()->flush();
                (m_dados->*calc)();
            } catch (const kv::Abort&) {
            } catch (const std::exception& e) {
                ReportActionError(e);
            }
            // Placed after the handlers, so the prices in the chosen currency are refreshed even
            // when the calculation was cancelled or failed halfway.
            ActualizarPVPMoeda();
        });
        auto* t = new QToolButton;
        t->setDefaultAction(a);
        t->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The caller needs both halves: the action is stored in a member so that its visibility
        // can follow the user's rights, and the button goes into the layout.
        return std::pair{a, t};
    };

    auto* custos = new QGroupBox(QStringLiteral(" Custos e Compra "));
    gbCustos = custos;
    auto* cw = new QWidget;
    kv::ui::TRecordLayout c(cw, b, 2);
    c.number(QStringLiteral("PRECO_CUSTO"), Utf8("Preço de Custo:"));
    c.date(QStringLiteral("DATA_PRECO_CUSTO"), QStringLiteral("Data:"))
        ->setToolTip(Utf8("Data do Preço Médio de Custo"));
    c.number(QStringLiteral("PRECO_COMPRA"), Utf8("Preço Compra:"));
    c.date(QStringLiteral("DATA_PRECO_COMPRA"), QStringLiteral("Data do P. Compra:"));
    c.number(QStringLiteral("DESCONTO1"), QStringLiteral("Desconto 1 (%):"));
    c.number(QStringLiteral("DESCONTO2"), QStringLiteral("Desconto 2 (%):"));
    // The third discount is captioned as an amount, unlike the two percentages above it, so the
    // three fields cannot be treated alike.
    c.number(QStringLiteral("DESCONTO3"), QStringLiteral("Desconto 3 ($):"));
    // Read-only for the user; the calculation button under these fields is the way to ask the
    // engine for the net price.
    c.number(QStringLiteral("PRECO_COMPRA_LIQUIDO"), Utf8("P. Compra Líquido:"))->setReadOnly(true);
    // These costs are for reading, so the editors are bound but locked. The pairs hold the field
    // name first and the caption second.
    for (auto [campo, caption] : {std::pair{"PC_ULTIMO", "Preço de custo último:"},
                                  std::pair{"PC_MAIS_ALTO", "Preço de custo mais alto:"},
                                  std::pair{"PC_MAIS_BAIXO", "Preço de custo mais baixo:"}})
        c.number(QLatin1String(campo), Utf8(caption))->setReadOnly(true);
    QLineEdit* medio = c.number(QStringLiteral("PRECO_CUSTO_MEDIO"), Utf8("Preço de custo médio:"));
    medio->setReadOnly(true);
    medio->setToolTip(Utf8("Preço Médio de Custo"));
    c.finish();
    auto* cv = new QVBoxLayout(custos);
    cv->addWidget(cw);
    auto [pcl, pclBotao] =
        botao("Calcular Preço de Compra Líquido", "actCalcPCLiquido", &kv::TFichaArtigos::CalcularPCLiquido);
    actCalcPCLiquido = pcl;
    cv->addWidget(pclBotao, 0, Qt::AlignLeft);
    grid->addWidget(custos, 0, 0);

    auto* vendas = new QGroupBox(QStringLiteral(" Preços de Venda e Margens "));
    gbVendas = vendas;
    auto* vw = new QWidget;
    kv::ui::TRecordLayout v(vw, b, 2);
    // One sale price and its margin per pass, so n = 1 adds PRECO_VENDA1 and MARGEM_LUCRO1.
    // AplicarPermissoesPrecos builds the same names with the same range to hide them, so a sixth
    // price would have to be added in both loops.
    for (int n = 1; n <= 5; ++n) {
        v.number(QStringLiteral("PRECO_VENDA%1").arg(n), Utf8("Preço de Venda %1:").arg(n));
        v.number(QStringLiteral("MARGEM_LUCRO%1").arg(n), QStringLiteral("Margem %1:").arg(n));
    }
    v.number(QStringLiteral("DESCONTO_MAXIMO"), Utf8("Desconto Máximo:"));
    v.check(QStringLiteral("CUSTO_NUMSERIES"), Utf8("Custo pelo Número de Série?"));
    v.finish();
    auto* vv = new QVBoxLayout(vendas);
    vv->addWidget(vw);
    auto* botoes = new QHBoxLayout;
    auto [cm, cmBotao] =
        botao("Calcular Margens de Lucro", "actCalcMargens", &kv::TFichaArtigos::CalcularMargens);
    auto [cp, cpBotao] =
        botao("Calcular Preços de Venda", "actCalcPrecos", &kv::TFichaArtigos::CalcularPrecos);
    actCalcMargens = cm;
    actCalcPrecos = cp;
    botoes->addWidget(cmBotao);
    botoes->addWidget(cpBotao);
    botoes->addStretch(1);
    vv->addLayout(botoes);
    grid->addWidget(vendas, 0, 1);

    auto* taxas = new QGroupBox(QStringLiteral(" Taxas "));
    kv::ui::TRecordLayout t(taxas, b, 2);
    // Each tuple describes one fee: the field with the chosen table entry, the field with its
    // amount, the lookup list and the caption. The amount has its own editor next to the lookup,
    // since it is a separate field of the record.
    for (auto [id, valor, lista, caption] :
         {std::tuple{"ECO_VALOR_ID", "ECO_VALOR", "ART_ECOVALOR", "EcoValor:"},
          std::tuple{"ECO_REEE_ID", "ECO_REEE", "ART_ECOREEE", "EcoREEE:"},
          std::tuple{"DIREITOS_AUTOR_ID", "DIREITOS_AUTOR", "ART_DIREITOS_AUTOR", "Direitos de Autor:"}}) {
        t.lookup(QLatin1String(id), Utf8(caption), QLatin1String(lista));
        t.number(QLatin1String(valor), QStringLiteral("Valor:"));
    }
    t.finish();
    grid->addWidget(taxas, 1, 0);

    auto* vista = new QGroupBox(Utf8(" Visualização de Preços "));
    // AplicarPermissoesPrecos finds this box by its object name and not through a member, so the
    // two strings must stay equal.
    vista->setObjectName(QStringLiteral("gbVisualizacao"));
    auto* vg = new QGridLayout(vista);
    vg->addWidget(new QLabel(QStringLiteral("Ver preços na seguinte moeda:")), 0, 0, 1, 2);
    // This combo belongs to the page and not to the record: it is not bound through the binder,
    // and choosing a currency only recalculates the ten texts below it.
    PVPMoedaLookupCombo = new kv::ui::TLookupComboBox(QStringLiteral("ENT_MOEDAS"));
    PVPMoedaLookupCombo->setObjectName(QStringLiteral("PVPMoedaLookupCombo"));
    vg->addWidget(PVPMoedaLookupCombo, 0, 2);
    connect(PVPMoedaLookupCombo, &QComboBox::currentIndexChanged, this, [this] { ActualizarPVPMoeda(); });
    vg->addWidget(new QLabel(QStringLiteral("Preços de Venda com Iva")), 1, 1);
    vg->addWidget(new QLabel(QStringLiteral("Preços de Venda sem Iva")), 1, 2);
    for (int n = 0; n < 5; ++n) {
        vg->addWidget(new QLabel(QStringLiteral("PV %1:").arg(n + 1)), n + 2, 0);
        for (int k = 0; k < 2; ++k) {
            // The ten boxes share one array: indexes 0 to 4 hold the prices with VAT and 5 to 9
            // those without. For n = 2 and k = 1 the index is 2 + 5 * 1 = 7, the third price
            // without VAT, named lblPVP3SemIva and placed in row 4, column 2. PrecosNaMoeda has to
            // return its texts in this same order.
            QLineEdit*& e = lblPVP[n + 5 * k];
            e = new QLineEdit;
            e->setReadOnly(true);
            e->setAlignment(Qt::AlignRight);
            e->setObjectName(QStringLiteral("lblPVP%1%2")
                                 .arg(n + 1)
                                 .arg(k == 0 ? QStringLiteral("ComIva") : QStringLiteral("SemIva")));
            vg->addWidget(e, n + 2, k + 1);
        }
    }
    grid->addWidget(vista, 1, 1);
    // The spare height goes to an empty third row, which keeps the boxes at the top when the
    // window grows.
    grid->setRowStretch(2, 1);
}

// --- prices ------------------------------------------------------------------------------------

void TFichaArtigosForm::ActualizarPVPMoeda() {
    // Starts with ten empty texts. If the conversion throws, the assignment below never happens
    // and the boxes are blanked instead of keeping prices from the previous currency.
    QStringList textos(10);
    try {
        textos = m_dados->PrecosNaMoeda(PVPMoedaLookupCombo->value());
    } catch (const std::exception&) {
        // The prices stay empty.
    }
    // QStringList::value gives an empty text for an index past the end, so a shorter list from the
    // engine blanks the remaining boxes instead of failing.
    for (int i = 0; i < 10; ++i) lblPVP[i]->setText(textos.value(i));
}

// Sets the visibility of the prices from the engine's three flags for cost, sale and profit. It
// sets both states and not just the hidden one, so it can run again when the rights change. With
// sale but not cost, the page stays, the cost box, the margins and both calculations go, and the
// sale prices remain.
void TFichaArtigosForm::AplicarPermissoesPrecos() {
    const kv::TFichaArtigos::TVistaPrecos& v = m_dados->VistaPrecos();
    // An editor and its caption.
    auto mostrar = [this](const QString& field, bool visivel) {
        QWidget* e = Binder()->editorOf(field);
        // A field without an editor on this form is skipped.
        if (!e) return;
        e->setVisible(visivel);
        // The caption is reached through a property on the editor. If the property is missing or
        // holds no widget, the cast gives null and only the editor changes.
        if (auto* c = qobject_cast<QWidget*>(e->property("captionLabel").value<QObject*>()))
            c->setVisible(visivel);
    };
    // Either flag is enough to keep the page, since the boxes are then shown or hidden one by one.
    pcMainIDGeral->setTabVisible(pcMainIDGeral->indexOf(tsPrecos), v.custo || v.venda);
    gbCustos->setVisible(v.custo);
    for (int n = 1; n <= 5; ++n) {
        // The margin follows the cost flag and not the sale flag, because a sale price shown with
        // its margin would let the reader work out the cost.
        mostrar(QStringLiteral("MARGEM_LUCRO%1").arg(n), v.custo);
        mostrar(QStringLiteral("PRECO_VENDA%1").arg(n), v.venda);
    }
    mostrar(QStringLiteral("DESCONTO_MAXIMO"), v.venda);
    // Both calculations need the two flags together, so having just one of them hides both
    // actions.
    actCalcMargens->setVisible(v.custo && v.venda);
    actCalcPrecos->setVisible(v.custo && v.venda);
    findChild<QWidget*>(QStringLiteral("gbVisualizacao"))->setVisible(v.venda);
    ocultarColunasPrecos();
    // The captions of the user fields follow the company's settings.
    for (const QString& campo : m_camposUtilizador) {
        // The caption for a field comes from the column of the same name with A_ in front, so a
        // field X reads A_X. A settings table that is closed, empty or lacks the column gives an
        // empty name, which is still passed on, so that a caption set earlier does not linger.
        const QString nome =
            m_dados->TabGeral().active() && !m_dados->TabGeral().isEmpty() &&
                    m_dados->TabGeral().findField(QStringLiteral("A_") + campo)
                ? m_dados->TabGeral().value(QStringLiteral("A_") + campo).toString().trimmed()
                : QString();
        SetUserFieldCaption(campo, nome);
    }
}

// Hides price columns in the stock, movement and invoicing grids. m_colunasOcultas remembers which
// columns were hidden here for lack of rights, as opposed to those the user chose to hide.
void TFichaArtigosForm::ocultarColunasPrecos() {
    const kv::TFichaArtigos::TVistaPrecos& v = m_dados->VistaPrecos();
    // Neither shown nor offered in the column chooser.
    auto ocultar = [this](kv::ui::TDBGrid* grid, std::initializer_list<const char*> campos, bool pode) {
        // A grid without a dataset is left alone and nothing is remembered for it, so this method
        // has to run again once the grid has its data.
        if (!grid->dataSet()) return;
        // Without the right, the key is stored and the column hidden. When the right comes back,
        // remove finds the key once and the column returns; on the next call remove finds nothing
        // and the column is skipped, so a column the user has since hidden stays hidden.
        for (const char* c : campos) {
            // The grid's name is part of the key because column names repeat: PRECO exists in both
            // the movements and the invoicing grid and must be remembered separately.
            const QString chave = grid->objectName() + QLatin1Char('.') + QLatin1String(c);
            // Back for a user who may see it, if it was hidden for another.
            if (pode && !m_colunasOcultas.remove(chave)) continue;
            if (!pode) m_colunasOcultas.insert(chave);
            grid->setColumnVisible(QLatin1String(c), pode);
            grid->setColumnCustomizable(QLatin1String(c), pode);
        }
    };
    // Within one grid a column may stand in just one of these lists. In two lists with different
    // flags, the calls would share a key and undo each other's work.
    ocultar(StocksGrid, {"PRECO_CUSTO", "TE_VALOR", "PE_VALOR", "UE_VALOR"}, v.custo);
    ocultar(StocksGrid, {"TS_VALOR", "PS_VALOR", "US_VALOR"}, v.venda);
    // These columns need both flags, so a user with the cost or the sale right alone sees none of
    // them.
    ocultar(MovimentosGrid, {"PRECO", "DESCONTO_1", "DESCONTO_2", "DESCONTO_3", "PRECO_LIQUIDO"},
            v.custo && v.venda);
    ocultar(FacturacaoGrid, {"CUSTO_UN", "CUSTO_UN_BASE", "CUSTO_TOTAL", "CUSTO_TOTAL_BASE"}, v.custo);
    ocultar(FacturacaoGrid,
            {"PRECO", "DESCONTO_1", "DESCONTO_2", "DESCONTO_3", "DESCONTO_FINAL", "VALOR_DESCO",
             "VALOR_DESCO_FINAL", "ILIQUIDO", "VALOR_IVA", "TOTAL", "INCIDENCIA", "PRECO_BASE",
             "VALOR_DESCO_BASE", "VALOR_DESCO_FINAL_BASE", "VALOR_IVA_BASE", "INCIDENCIA_BASE", "TOTAL_BASE"},
            v.custo && v.venda);
    // Profit has a flag of its own, so it can be withheld from a user who sees both costs and
    // prices.
    ocultar(FacturacaoGrid, {"LUCRO_VALOR", "LUCRO_VALOR_BASE", "LUCRO_PERCENT"}, v.lucro);
}
