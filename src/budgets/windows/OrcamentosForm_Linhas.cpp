// The budget editor's grids: the lines by chapter with the cost details of the focused
// line under them, the indirect costs and the VAT summary, their recalculation and the
// columns the user chooses.
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/engine/Orcamento.h"
#include "core/common/engine/TableLookups.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using kv::ui::GridSummary;
using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

namespace {

// The three bands that EsconderBandasDeCusto takes off the lines grid. It finds their columns by
// comparing these texts with the band of each column, so VistaLinhas has to use these constants
// and not a copy of the words: a band spelled differently there would keep its costs on view.
const char* const kBandaCusto = "VALORES de CUSTO";
const char* const kBandaSeparacaoCusto = "RESUMO da SEPARAÇÃO do CUSTO";
const char* const kBandaSeparacaoVenda = "RESUMO da SEPARAÇÃO da VENDA";
// The field name stems of the five cost categories, in step with kNomesCategorias: VistaLinhas
// puts a prefix before the stem, so index 0 with "CT_" gives the field CT_MATERIAIS under the
// caption "Materiais To.". The index is also the line type code that LigarGrelhas registers, 0 for
// Materiais up to 4 for Outros. Reordering one array alone gives columns the wrong caption, and
// reordering both changes what a TIPO_CODIGO already entered is shown as.
const char* const kCategorias[] = {"MATERIAIS", "MAO_OBRA", "EQUIPAMENTOS", "SUB_EMPREITADAS", "OUTROS"};
const char* const kNomesCategorias[] = {"Materiais", "Mão de Obra", "Equipamentos", "Sub-Empreitadas",
                                        "Outros"};
// The name under which LigarGrelhas registers the line types and by which the TIPO_CODIGO columns
// of the lines and of the costs look them up.
const char* const kListaTiposLinha = "ORC_TIPOS_LINHA";

// A grid view built column by column under the band being filled.
struct Vista {
    // Set band before the columns that belong to it: col copies its value at the time of the call,
    // so a later change leaves the columns already added where they are.
    TGridView v;
    QString band;
    TGridViewColumn& col(const QString& field, const QString& caption, int width, bool visible = true) {
        TGridViewColumn c;
        c.field = field;
        c.caption = caption;
        c.width = width;
        c.band = band;
        c.visible = visible;
        v.add(c);
        // The reference is to the column inside the list, so that the caller can go on to set
        // buttons, lookup or summary. Finish with it before the next col call, since a growing
        // list may move its elements.
        return v.columns.last();
    }
    // Field names are plain ASCII, while captions carry accents and are read as UTF-8. Read as
    // Latin-1, "Código" would show two wrong characters in place of its accented letter.
    TGridViewColumn& col(const char* field, const char* caption, int width, bool visible = true) {
        return col(QString::fromLatin1(field), QString::fromUtf8(caption), width, visible);
    }
};

// The definition of the lines grid, built afresh on each call. LigarGrelhas assigns it to the
// grid, and EsconderBandasDeCusto builds it again just to learn which fields are in the cost
// bands, so a column added here under one of those bands is hidden with them and needs no second
// list. Columns passed with false start hidden.
TGridView VistaLinhas() {
    Vista x;
    x.v.keyField = QStringLiteral("Linha");
    x.v.others = TGridView::Others::Hidden;
    const QStringList reticencias{QString::fromUtf8("…")};
    x.band = QString::fromUtf8("IDENTIFICAÇÃO");
    x.col("Prefixo_Capitulo", "Prefixo do Capítulo", 60, false);
    x.col("Capitulo", "Capítulo", 80);
    x.col("Capitulo_Cliente", "Capítulo do Cliente", 80, false);
    {
        TGridViewColumn& c = x.col("Codigo", "Código", 120);
        c.buttons = QStringList{QString::fromUtf8("…"), QStringLiteral("#")};
        c.buttonsEditable = true;
    }
    {
        TGridViewColumn& c = x.col("Descricao", "Descrição", 280);
        c.buttons = reticencias;
        c.buttonsEditable = true;
    }
    x.band = QStringLiteral("VALORES de VENDA");
    // The lines may be in different units, so their quantities have no meaningful sum; the footer
    // adds up Total and Custo_Total instead.
    x.col("Qtd", "Quantidade", 70).summary = GridSummary::None;
    x.col("Un", "Unidade", 55).lookup = QString::fromLatin1(kListaUnidadesLinhas);
    x.col("QtdFactor", "Factor Qtd.", 60, false);
    // The first entry names std::pair and the type of the list is deduced from it, which is why
    // the others can be bare braces. These measures are shown and not typed: the columns are
    // read-only as well as hidden at first.
    for (auto [f, c] : {std::pair{"Qtd_A", "Medida A"},
                        {"Qtd_B", "Medida B"},
                        {"Qtd_C", "Medida C"},
                        {"Qtd_ABC", "Medida Total"},
                        {"QtdTotal", "Qtd. Total"}})
        x.col(f, c, 70, false).readOnly = true;
    x.col("ForcarPV", "Forçar Preço", 85).checkBox = true;
    x.col("Preco", "Preço", 80);
    x.col("Preco_Base", "Preço €", 80, false);
    x.col("Desconto_1", "Desc. % 1", 60).buttons = reticencias;
    x.col("Desconto_2", "Desc. % 2", 60).buttons = reticencias;
    x.col("Desconto_3", "Desc. € 3", 60);
    {
        TGridViewColumn& c = x.col("Iva", "IVA", 70);
        c.lookup = QString::fromLatin1(kListaIvasLinhas);
        c.buttons = QStringList{QStringLiteral("*")};
    }
    x.col("Total", "Total", 90).summary = GridSummary::Sum;
    x.col("Total_Base", "Total €", 90, false);
    // The K and Lucro columns sit in this band too, so the margins disappear together with the
    // costs when the band is hidden.
    x.band = QString::fromLatin1(kBandaCusto);
    x.col("Ignora_CI", "Ignora C.I.", 50, false).checkBox = true;
    x.col("Custo_Un", "Custo Un.", 80, false);
    x.col("Custo_Directo", "Custo Directo", 80);
    x.col("CUSTO_EXTRA", "Custo Extra", 80, false);
    x.col("Custo_Indirecto", "Custo Indirecto", 80, false);
    x.col("Custo_Total", "Custo Total", 80).summary = GridSummary::Sum;
    x.col("K_Base", "K Base", 55);
    x.col("K_Extra", "K Extra", 55);
    x.col("Lucro_Valor", "K €", 70);
    x.col("Lucro_Per", "K %", 55);
    x.band = QString::fromUtf8(kBandaSeparacaoCusto);
    // Wide enough for their captions ("Sub-Empreitadas Un.").
    const auto largura = [](const QString& legenda) { return std::max(80, int(legenda.size()) * 7 + 12); };
    // Fifteen read-only columns, the five categories once per prefix: C_MATERIAIS to C_OUTROS,
    // then the CT_ five, then the CP_ five. The width follows the caption: "Sub-Empreitadas Un."
    // has 19 characters and gets 19 * 7 + 12 = 145, while "Outros %" has 8, which makes 68, and is
    // raised to the minimum of 80. The caption is decoded before it is measured, so an accented
    // letter counts once.
    for (auto [prefixo, sufixo] : {std::pair{"C_", " Un."}, {"CT_", " To."}, {"CP_", " %"}})
        for (int i = 0; i < 5; ++i) {
            const QString legenda = QString::fromUtf8(kNomesCategorias[i]) + QString::fromUtf8(sufixo);
            x.col(QString::fromLatin1(prefixo) + QString::fromLatin1(kCategorias[i]), legenda,
                  largura(legenda))
                .readOnly = true;
        }
    x.band = QString::fromUtf8(kBandaSeparacaoVenda);
    // The same scheme for the sale, with two prefixes and so ten columns. They start hidden, and
    // their width is therefore fixed and not fitted to the caption.
    for (auto [prefixo, sufixo] : {std::pair{"V_", " Un."}, {"VT_", " To."}})
        for (int i = 0; i < 5; ++i)
            x.col(QString::fromLatin1(prefixo) + QString::fromLatin1(kCategorias[i]),
                  QString::fromUtf8(kNomesCategorias[i]) + QString::fromUtf8(sufixo), 80, false)
                .readOnly = true;
    x.band = QStringLiteral("DIVERSOS");
    x.col("Linha", "Linha", 45).readOnly = true;
    x.col("TEM_LINHAS", "Tem Linhas", 45, false).checkBox = true;
    x.col("QtdStk", "Stock", 60, false).readOnly = true;
    x.col("Obs", "Observação", 110);
    x.col("TIPO_CODIGO", "Tipo Linha", 80, false).lookup = QString::fromLatin1(kListaTiposLinha);
    x.col("REF_ARTIGO", "Código Artigo", 90, false).buttons =
        QStringList{QString::fromUtf8("…"), QStringLiteral("#")};
    x.band = QStringLiteral("TAXAS");
    for (auto [f, c] : {std::pair{"EcoValor", "EcoValor Un."},
                        {"EcoREEE", "EcoREEE Un."},
                        {"DireitosAutor", "DireitosAutor Un."},
                        {"T_EcoValor", "EcoValor"},
                        {"T_EcoREEE", "EcoREEE"},
                        {"T_DireitosAutor", "DireitosAutor"}})
        x.col(f, c, 70, false);
    return x.v;
}

// The cost rows of a line (the cost details) or of the budget (the indirect costs).
TGridView VistaCustos(bool indirectos) {
    // One definition serves both cost grids. With indirectos false it describes the details of a
    // line: the discounts start hidden, and the columns that tie a row to its line (Indexar_Qtd,
    // Parent_Linha, Ref_linha) are added. With true it describes the indirect costs, which show
    // the discounts and have no such columns.
    Vista x;
    x.v.keyField = QStringLiteral("Linha");
    x.v.others = TGridView::Others::Hidden;
    x.v.previewColumn = QStringLiteral("Obs");
    x.band = QStringLiteral("Artigo");
    {
        TGridViewColumn& c = x.col("Codigo", "Código", 110);
        c.buttons = QStringList{QString::fromUtf8("…"), QStringLiteral("#")};
        c.buttonsEditable = true;
    }
    x.col("Descricao", "Descrição", 240);
    x.band = QString::fromUtf8("Quantidades e Valores Unitários");
    x.col("Qtd", indirectos ? "Qtd." : "Qtd. Un.", 60);
    {
        TGridViewColumn& c = x.col("Un", indirectos ? "Un." : "Unidade", 55);
        c.lookup = QString::fromLatin1(kListaUnidadesLinhas);
        c.freeText = true;
        c.immediatePost = true;
    }
    x.col("QtdTotal", "Qtd. Total", 60, false).readOnly = true;
    x.col("QtdFactor", "Factor Qtd.", 60, false);
    for (auto [f, c] : {std::pair{"Qtd_ABC", "Medida Total"},
                        {"Qtd_A", "Medida A"},
                        {"Qtd_B", "Medida B"},
                        {"Qtd_C", "Medida C"}})
        x.col(f, c, 60, false).readOnly = true;
    x.col("Desconto_1", "Desconto 1 %", 60, indirectos);
    x.col("Desconto_2", "Desconto 2 %", 60, indirectos);
    x.col("Desconto_3", "Desconto 3 €", 60, indirectos);
    x.col("Preco", "Preço", 80).summary = GridSummary::Sum;
    x.col("Iva", "IVA", 70).lookup = QString::fromLatin1(kListaIvasLinhas);
    {
        TGridViewColumn& c = x.col("Total", "Total", 80);
        c.readOnly = true;
        c.summary = GridSummary::Sum;
    }
    x.col("Preco_Base", "Preço Base", 80, false);
    x.col("Total_Base", "Total Base", 80, false);
    x.band = QStringLiteral("Diversos");
    if (!indirectos) x.col("Indexar_Qtd", "Indexar Qtd.?", 50).checkBox = true;
    x.col("TIPO_CODIGO", "Tipo Linha", 90).lookup = QString::fromLatin1(kListaTiposLinha);
    x.col("Obs", "Observação", 110);
    x.band = QStringLiteral("Sistema");
    x.col("Linha", "Linha", 45).readOnly = true;
    x.col("TEM_LINHAS", "Tem Linhas?", 45).readOnly = true;
    if (!indirectos) {
        x.col("Parent_Linha", "Linha Pai", 45).readOnly = true;
        x.col("Ref_linha", "Ref. Linha", 45).readOnly = true;
    }
    return x.v;
}

// A summary to be read: its columns are all read-only.
TGridView VistaIvas() {
    Vista x;
    x.v.others = TGridView::Others::Hidden;
    for (auto [f, c, w] : {std::tuple{"ID", "IVA", 40},
                           {"Designacao", "Designação", 140},
                           {"Taxa", "Taxa", 60},
                           {"Incidencia", "Incidência", 90},
                           {"Valor", "Valor", 90}})
        x.col(f, c, w).readOnly = true;
    // This depends on Valor being the last entry of the list above. A column added after it would
    // take the footer sum, and Valor would lose it.
    x.v.columns.last().summary = GridSummary::Sum;
    return x.v;
}

// Two decimals in the Portuguese format whatever the locale of the machine: 12.5 becomes "12,50".
// The caller adds the sign or unit, as ActualizarMargemPercent does with its percentage.
QString Dinheiro(double v) {
    return QLocale(QLocale::Portuguese, QLocale::Portugal).toString(v, 'f', 2);
}

} // namespace

// ---------------------------------------------------------------- building

void TOrcamentosForm::CriarGrelhas() {
    // The named layout is looked for at any depth under the page; failing that, the page's own
    // layout is used. Widgets go in from top to bottom in the order of the calls that follow:
    // entry bar, view bar, splitter, totals.
    auto* conteudo = tsConteudo->findChild<QVBoxLayout*>(QStringLiteral("ConteudoLayout"));
    if (!conteudo) conteudo = qobject_cast<QVBoxLayout*>(tsConteudo->layout());
    // The lines' own bars: line entry above; import, recalculation, columns, font and view
    // below (one row would not fit a 1366-pixel screen).
    auto* entrada = new QToolBar;
    entrada->setObjectName(QStringLiteral("LinhasBar"));
    entrada->setToolButtonStyle(Qt::ToolButtonTextOnly);
    conteudo->addWidget(entrada);
    auto* barra = new QToolBar;
    barra->setObjectName(QStringLiteral("LinhasVistaBar"));
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    RecalcularSemCIButton = new QAction(QStringLiteral("Recalcular sem Custos Indirectos"), this);
    RecalcularSemCIButton->setObjectName(QStringLiteral("RecalcularSemCIButton"));
    // The state is tested here because RecalcularDocumento does not ask whether the budget is
    // editable or its engine busy. The action with indirect costs needs no test, since its method
    // makes both itself.
    connect(RecalcularSemCIButton, &QAction::triggered, this, [this] {
        if (Editavel() && !Documento->IsWorking()) RecalcularDocumento(true);
    });
    RecalcularComCIButton = new QAction(QStringLiteral("Recalcular com Custos Indirectos"), this);
    RecalcularComCIButton->setObjectName(QStringLiteral("RecalcularComCIButton"));
    connect(RecalcularComCIButton, &QAction::triggered, this, [this] { RecalcularComCustosIndirectos(); });
    RecalcularMenu = new QMenu(this);
    RecalcularMenu->addAction(RecalcularComCIButton);
    btnRecalcular = new QToolButton;
    btnRecalcular->setObjectName(QStringLiteral("btnRecalcular"));
    // A click on the button runs its default action, the recalculation without indirect costs; the
    // arrow beside it opens the menu with the other one.
    btnRecalcular->setDefaultAction(RecalcularSemCIButton);
    btnRecalcular->setMenu(RecalcularMenu);
    btnRecalcular->setPopupMode(QToolButton::MenuButtonPopup);
    barra->addWidget(btnRecalcular);
    barra->addAction(CalculatorButton);
    PersonalizarColunasButton = new QAction(QStringLiteral("Personalizar Colunas"), this);
    PersonalizarColunasButton->setObjectName(QStringLiteral("PersonalizarColunasButton"));
    connect(PersonalizarColunasButton, &QAction::triggered, this, [this] { PersonalizarColunas(); });
    barra->addAction(PersonalizarColunasButton);
    // The base's font choice, then the cost grids follow the lines.
    disconnect(btnTipoLetra, &QAction::triggered, nullptr, nullptr);
    // This has to come after the disconnect, which drops all receivers of the signal and would
    // take this one too. TipoDeLetra calls the font choice itself, so leaving the earlier
    // connection in place would ask for the font twice.
    connect(btnTipoLetra, &QAction::triggered, this, [this] { TipoDeLetra(); });
    barra->addAction(btnTipoLetra);
    conteudo->addWidget(barra);

    CustosSplitter = new QSplitter(Qt::Vertical);
    CustosSplitter->setObjectName(QStringLiteral("CustosSplitter"));
    // The grid already exists when this runs; adding it to the splitter takes it out of its former
    // parent. The order of the two additions also gives the indexes used by the stretch factors: 0
    // for the lines, with three parts of the spare height, and 1 for the details, with one.
    CustosSplitter->addWidget(LinhasGridView);
    CustosLinhasGrid = new kv::ui::TDBGrid;
    CustosLinhasGrid->setObjectName(QStringLiteral("CustosLinhasGrid"));
    CustosLinhasGrid->setSortingAllowed(false);
    CustosLinhasGrid->setFooterVisible(true);
    // The details' own caption over them, so that they are not taken for more lines.
    auto* detalhes = new QWidget;
    detalhes->setObjectName(QStringLiteral("CustosLinhasPanel"));
    auto* detalhesLayout = new QVBoxLayout(detalhes);
    detalhesLayout->setContentsMargins(0, 0, 0, 0);
    detalhesLayout->setSpacing(2);
    auto* titulo = new QLabel(QString::fromUtf8("Detalhes dos Custos Unitários da Linha"));
    titulo->setObjectName(QStringLiteral("lblCustosLinhas"));
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);
    detalhesLayout->addWidget(titulo);
    detalhesLayout->addWidget(CustosLinhasGrid, 1);
    CustosSplitter->addWidget(detalhes);
    CustosSplitter->setStretchFactor(0, 3);
    CustosSplitter->setStretchFactor(1, 1);
    conteudo->addWidget(CustosSplitter, 1);
    // Adding the totals group now puts it under the splitter, as a layout places new widgets last.
    // Without the group the page simply ends with the splitter.
    if (auto* totais = tsConteudo->findChild<QGroupBox*>(QStringLiteral("TotaisPanel")))
        conteudo->addWidget(totais);

    // The layout is installed on the page by its constructor, and a widget takes only one, so the
    // page must come here without a layout and this method must run once.
    auto* indirectos = new QVBoxLayout(tsCustosIndirectos);
    CustosDocGrid = new kv::ui::TDBGrid;
    CustosDocGrid->setObjectName(QStringLiteral("CustosDocGrid"));
    CustosDocGrid->setSortingAllowed(false);
    CustosDocGrid->setFooterVisible(true);
    indirectos->addWidget(CustosDocGrid, 1);
    LinhasGridView->setFooterVisible(true);
}

// Joins the grids to the tables: CriarGrelhas must have made them and Tabelas must be set. The
// lookup lists are registered first, under the names the columns carry; then the views are
// assigned, and only after that can columns be hidden, since this works on the columns the view
// brought. What is connected to the tables leaves its undo in m_desligar.
void TOrcamentosForm::LigarGrelhas() {
    TMyDM& dm = DataModule();
    kv::TTableLookups& listas = kv::TTableLookups::Of(dm);
    listas.Define(QString::fromLatin1(kListaUnidadesLinhas), QStringLiteral("TAB_UNIDADES"),
                  InvoicingSql("DocFact.ListaUnidades"), QStringLiteral("UN_ID"), QStringLiteral("TEXTO"));
    listas.Define(QString::fromLatin1(kListaIvasLinhas), QStringLiteral("TAB_IVAS"),
                  InvoicingSql("DocFact.ListaIvas"), QStringLiteral("ID"), QStringLiteral("DESIGNACAO"));
    kv::LookupList tipos;
    // The key is the position in the array, so a TIPO_CODIGO of 3 reads as "Sub-Empreitadas".
    for (int i = 0; i < 5; ++i) tipos.add(i, QString::fromUtf8(kNomesCategorias[i]));
    kv::LookupRegistry::instance().set(QString::fromLatin1(kListaTiposLinha), tipos);
    kv::ui::AssignView(*LinhasGridView, VistaLinhas(), Tabelas->MemLinhas);
    kv::ui::AssignView(*CustosLinhasGrid, VistaCustos(false), Tabelas->MemCustosLinhas);
    kv::ui::AssignView(*CustosDocGrid, VistaCustos(true), Tabelas->MemCustosDoc);
    kv::ui::AssignView(*IvasGrid, VistaIvas(), Tabelas->MemIvas);
    LigarNotasAnexos();
    if (!ModoClientes) EsconderBandasDeCusto();
    // A budget read in (shown, another version, a new one) shows its lines from their first
    // column, whatever cell the last one was left in.
    const QMetaObject::Connection inicio =
        connect(Tabelas->MemLinhas, &kv::DataSet::dataSetReset, this, [this] {
            // Queued, so that the move to the first column happens once control is back in the
            // event loop, after the other receivers of the reset have run, and not in the middle
            // of it. With the form as context, a call still waiting when the form is destroyed is
            // dropped.
            QMetaObject::invokeMethod(
                this, [this] { LinhasNoInicio(); }, Qt::QueuedConnection);
        });
    m_desligar << [inicio] { QObject::disconnect(inicio); };
    // The totals follow the cost rows as they do the lines.
    for (kv::MemTable* t : {Tabelas->MemCustosLinhas, Tabelas->MemCustosDoc}) {
        // The budget counts as modified just for posts made while it can be edited and the engine
        // is idle. Rows the engine posts while it loads or calculates pass through here too, and
        // must not mark a budget that was merely opened as changed.
        const auto id = t->afterPost.add([this](kv::DataSet&) {
            if (Documento && !Documento->IsWorking() && Editavel()) Documento->SetIsModified(true);
        });
        // The table and the handler's id are captured by value, because both loop variables are
        // gone when the undo runs. The table must still exist at that moment.
        m_desligar << [t, id] { t->afterPost.remove(id); };
    }
}

void TOrcamentosForm::LinhasNoInicio() {
    // An open cell editor means the user is already typing, and moving the focus would take the
    // cell away. The call arrives queued, so this can happen between the reset and now.
    if (!LinhasGridView || LinhasGridView->currentEditor()) return;
    // The order asked for is the one on screen, as the user may have moved or hidden columns: the
    // first visible one there takes the focus. The scroll bar is then set to zero, which also
    // covers a grid with no visible column.
    for (const QString& campo : LinhasGridView->columnsInViewOrder())
        if (LinhasGridView->isColumnVisible(campo)) {
            LinhasGridView->focusField(campo);
            break;
        }
    LinhasGridView->view()->horizontalScrollBar()->setValue(0);
}

// Used when ModoClientes is off. It runs after the view is assigned and again after the column
// chooser, which could have changed what is visible.
void TOrcamentosForm::EsconderBandasDeCusto() {
    const QStringList bandas{QString::fromLatin1(kBandaCusto), QString::fromUtf8(kBandaSeparacaoCusto),
                             QString::fromUtf8(kBandaSeparacaoVenda)};
    const TGridView v = VistaLinhas();
    for (const TGridViewColumn& c : v.columns) {
        if (!bandas.contains(c.band)) continue;
        LinhasGridView->setColumnVisible(c.field, false);
        // Hiding is not enough, since the chooser could bring the column back. This also matters
        // for columns that start hidden, such as V_MATERIAIS, for which the call above changes
        // nothing.
        LinhasGridView->setColumnCustomizable(c.field, false);
    }
}

// ---------------------------------------------------------------- commands

void TOrcamentosForm::RecalcularDocumento(bool ACompleto) {
    // With no lines there is nothing to calculate, and the header is left as it is. Whether the
    // budget may be changed is for the caller to test, as the button and the spreadsheet import
    // do.
    if (!Documento || !Tabelas || Tabelas->MemLinhas->isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    kv::MemTable* l = Tabelas->MemLinhas;
    // The calculation may leave the table on another row, so the current one is remembered and
    // returned to. It is tested first because the bookmark may no longer be valid afterwards.
    const kv::Bookmark atual = l->bookmark();
    for (QWidget* g : {static_cast<QWidget*>(LinhasGridView), static_cast<QWidget*>(CustosLinhasGrid),
                       static_cast<QWidget*>(CustosDocGrid)})
        g->setUpdatesEnabled(false);
    // The result of Guard is not used: the row, the painting and the mouse pointer are put back
    // whether or not the calculation succeeded.
    DataModule().Guard([&] { Documento->CalcularDocLinhas(ACompleto); });
    if (l->bookmarkValid(atual)) l->gotoBookmark(atual);
    // Painting comes back after the cursor does, so the grids show the final row at once and not
    // the rows passed on the way.
    for (QWidget* g : {static_cast<QWidget*>(CustosDocGrid), static_cast<QWidget*>(CustosLinhasGrid),
                       static_cast<QWidget*>(LinhasGridView)})
        g->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    ActualizarCabecalho();
}

void TOrcamentosForm::RecalcularComCustosIndirectos() {
    // The menu action calls this directly, so the tests for an editable budget and an idle engine
    // are made here. Calculation goes through Orcamento and not Documento, but the row and the
    // painting are kept in the same way as in RecalcularDocumento.
    if (!Orcamento || !Editavel() || Documento->IsWorking() || Tabelas->MemLinhas->isEmpty()) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    const kv::Bookmark atual = l->bookmark();
    for (QWidget* g : {static_cast<QWidget*>(LinhasGridView), static_cast<QWidget*>(CustosLinhasGrid),
                       static_cast<QWidget*>(CustosDocGrid)})
        g->setUpdatesEnabled(false);
    DataModule().Guard([&] { Orcamento->CalcularDocLinhasCI(); });
    if (l->bookmarkValid(atual)) l->gotoBookmark(atual);
    for (QWidget* g : {static_cast<QWidget*>(CustosDocGrid), static_cast<QWidget*>(CustosLinhasGrid),
                       static_cast<QWidget*>(LinhasGridView)})
        g->setUpdatesEnabled(true);
    ActualizarCabecalho();
}

void TOrcamentosForm::PersonalizarColunas() {
    kv::ui::GridCustomizeService::Customize(LinhasGridView, this);
    // What the chooser cannot offer stays hidden.
    if (!ModoClientes) EsconderBandasDeCusto();
}

void TOrcamentosForm::TipoDeLetra() {
    EscolherTipoLetra();
    // The font is read back from the lines grid after the choice, so the cost grids match it
    // whatever the outcome: a choice given up just copies the font in use.
    CustosLinhasGrid->setFont(LinhasGridView->font());
    CustosDocGrid->setFont(LinhasGridView->font());
}

// ---------------------------------------------------------------- totals

void TOrcamentosForm::ActualizarTotais() {
    // Not once per row while the engine loads or fills: once, when it is done.
    if (Documento && Documento->IsWorking()) return;
    // The base fills in its totals first, then the margin is added beside them.
    TDocBaseForm::ActualizarTotais();
    ActualizarMargemPercent();
}

void TOrcamentosForm::ActualizarMargemPercent() {
    if (!Documento || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    double percent = 0;
    // Three conditions make a version count as stored: a current row, not being inserted, and no
    // change since. Otherwise the stored totals are missing or out of date, and the percentage
    // comes from the engine's running totals.
    if (m->active() && !m->isEmpty() && !EmInsercao() && !Documento->IsModified()) {
        // A stored version as it was stored.
        const double custo = m->value(QStringLiteral("T_CUSTO")).toDouble();
        // The margin is taken over cost, not over sale: a cost of 800 with a profit of 200 gives
        // 200 / 800 * 100 = 25, shown as "25,00 %". A cost of zero, which a null field also reads
        // as, gives 0 and avoids the division.
        percent = custo == 0 ? 0 : m->value(QStringLiteral("T_LUCRO")).toDouble() / custo * 100;
    } else {
        percent = Documento->TotaisDoc().TLucroPercent;
    }
    lblMargemPercent->setText(Dinheiro(percent) + QStringLiteral(" %"));
}
