// The line grid of the document editors with article lines: its cells, keys and buttons,
// the line commands and the pop-ups of the line's article. The rules of the line table
// itself (what may be inserted, changed or deleted, what a post does) are TRegrasLinhas',
// within the reach the family gives them.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/RegrasLinhas.h"
#include "invoicing/windows/DescontosExtraForm.h"
#include "invoicing/windows/DocEquivalenciasForm.h"
#include "masterdata/articles/windows/FichaArtigosExpressForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QWidgetAction>
#include <stdexcept>

using kv::camposlinha::Num;
using kv::camposlinha::Txt;

namespace docbase_linhas_int {

// Runs the line grid of a document editor. CriarLinhas builds the actions, buttons and pop-ups;
// LigarLinhas then ties them to the line table and collects in m_desligarLinhas the calls that
// untie them. Keys and cell buttons share a few steps: a cell is written to MemLinhas, an article
// code goes through ProdutoChanged, and GravarLinha posts the line. LinhasEditaveis and the edit
// state of MemLinhas decide what a command may do. A new line opened from a key or a move of focus
// is queued, since the grid is still busy with the old cell.
kv::ui::TGridView VistaStocks() {
    kv::ui::TGridView v;
    v.others = kv::ui::TGridView::Others::Hidden;
    auto col = [&](const char* f, const char* c, int w) {
        kv::ui::TGridViewColumn x;
        x.field = QString::fromLatin1(f);
        x.caption = QString::fromUtf8(c);
        x.width = w;
        v.add(x);
    };
    col("ARMAZEM_ID", "Nº", 40);
    col("ARMAZEM", "Armazém", 150);
    col("STOCK", "STOCK", 80);
    col("QTD_RESERVADA", "QTD. RESERVADA", 110);
    col("QTD_DISPONIVEL", "QTD. DISPONÍVEL", 110);
    col("QTD_ENC_CLI", "QTD. ENC. CLI.", 100);
    col("QTD_ENC_FOR", "QTD. ENC. FOR.", 100);
    col("QTD_PREVISTA", "QTD. PREVISTA", 100);
    return v;
}

// The field names here must match the columns of DocFact.UltimosMovimentos. The widths are only a
// start for the layout, while the decimals of quantities, prices and totals are set at each
// opening by bsiUltimosMovimentosPopup.
kv::ui::TGridView VistaUltimosMovimentos() {
    kv::ui::TGridView v;
    v.others = kv::ui::TGridView::Others::Hidden;
    auto col = [&](const char* f, const char* c, int w) {
        kv::ui::TGridViewColumn x;
        x.field = QString::fromLatin1(f);
        x.caption = QString::fromUtf8(c);
        x.width = w;
        v.add(x);
    };
    col("DATA", "Data", 80);
    col("QTD", "Qtd.", 65);
    col("UNIDADE", "Un.", 40);
    col("PRECO", "Preço", 75);
    col("DESCONTO_1", "Desc. 1", 55);
    col("DESCONTO_2", "Desc. 2", 55);
    col("DESCONTO_3", "Desc. 3", 55);
    col("TOTAL", "Total", 80);
    col("NUMERO", "Número", 60);
    col("TIPO_DOC", "Tipo", 45);
    col("SERIE", "Série", 40);
    col("ARMAZEM_ID", "Armazém", 60);
    col("MOEDA_ID", "Moeda", 50);
    col("CAMBIO", "Câmbio", 55);
    col("PRECO_BASE", "Preço Base", 75);
    col("TOTAL_BASE", "Total Base", 80);
    col("IVA_ID", "IVA", 40);
    col("IVA_TAXA", "Taxa IVA", 60);
    col("ENTIDADE_ID", "Entidade", 60);
    return v;
}

// A list shown under a ribbon button: the menu holds the widget.
QMenu* MenuCom(QWidget* conteudo, QWidget* parent) {
    auto* menu = new QMenu(parent);
    auto* accao = new QWidgetAction(menu);
    // The QWidgetAction takes ownership of the widget, so a grid created without a parent is
    // destroyed together with its menu.
    accao->setDefaultWidget(conteudo);
    menu->addAction(accao);
    return menu;
}

} // namespace docbase_linhas_int

using namespace docbase_linhas_int;

// ---------------------------------------------------------------- building

void TDocBaseForm::CriarLinhas(const TOpcoesLinhas& opcoes) {
    // Kept because LigarLinhas and VerEquivalencias read the options after this method has ended.
    m_opcoesLinhas = opcoes;
    LinhasActions = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
    using K = kv::ui::TDataSetActions;
    DataSetInsert1 = LinhasActions->action(K::Insert);
    DataSetPost1 = LinhasActions->action(K::Post);
    DataSetCancel1 = LinhasActions->action(K::Cancel);
    DataSetEdit1 = LinhasActions->action(K::Edit);
    DataSetDelete1 = LinhasActions->action(K::Delete);
    DataSetInsert1->setText(QStringLiteral("Inserir Linha"));
    DataSetPost1->setText(QStringLiteral("Guardar Linha"));
    DataSetCancel1->setText(QString::fromUtf8("Cancelar alterações à linha"));
    DataSetEdit1->setText(QStringLiteral("Editar Linha"));
    DataSetDelete1->setText(QStringLiteral("Eliminar Linha"));
    // Lines change only while the document does; deleting needs a line.
    LinhasActions->allow = [this](K::Kind k) {
        // Post and Cancel fall to the default and stay allowed, so a line already being edited can
        // still be finished or dropped when the document itself no longer takes changes.
        switch (k) {
        case K::Insert:
        case K::Edit:
        case K::Delete:
            return LinhasEditaveis();
        default:
            return true;
        }
    };
    LinhasActions->onError = [](const std::exception& e) { kv::ReportError(kv::ui::ErrorText(e)); };
    // What is being typed (in the header or in the line's cell) is written before a line
    // command acts: "Guardar Linha" keeps the cell being typed, "Inserir Linha" appends while
    // a header's value is being typed.
    LinhasActions->beforeAction = [this] {
        MasterBinder->flush();
        if (LinhasGridView->currentEditor()) LinhasGridView->commitEditor();
    };
    EliminarTodasLinhasButton = new QAction(QStringLiteral("Eliminar Todas as Linhas"), this);
    connect(EliminarTodasLinhasButton, &QAction::triggered, this, [this] { EliminarTodasLinhas(); });

    auto accao = [this](const QString& texto, auto&& f) {
        auto* a = new QAction(texto, this);
        connect(a, &QAction::triggered, this, std::forward<decltype(f)>(f));
        return a;
    };
    CustomizeGridButton = accao(QStringLiteral("&Personalizar Colunas"), [this] { PersonalizarColunas(); });
    PesquisarArtigosButton = accao(QStringLiteral("Procurar Artigos"), [this] { PesquisarArtigos(); });
    VerFichaProdutoButton = accao(QStringLiteral("&Ver Ficha do Produto"), [this] { VerFichaProduto(); });
    VerNsSerieButton = accao(QString::fromUtf8("Ver Nºs de Série desta linha"), [this] { VerNumSeries(); });
    VerGrelhaButton = accao(QStringLiteral("Ver Grelhas desta linha"), [this] { VerGrelhaLinha(); });
    FormulaButton = accao(QStringLiteral("Formula"), [this] { FormulaLinha(); });
    DocRecalcButton = accao(QStringLiteral("Recalcular linhas"), [this] { DocRecalc(); });
    btnVerEquivalencias = accao(QString::fromUtf8("Equivalências"), [this] { VerEquivalencias(); });
    DiversosBar->addSmallButton(btnVerEquivalencias);

    // The pop-ups of the line's article: its prices, its stock per warehouse, its last
    // movements.
    ibtStocksArtigo = kv::NewFIBDataSet(this, DataModule().WorkDatabase());
    // Only the fields are prepared here, enough to build the grid's columns. The rows are fetched
    // when the pop-up opens, with the code of the line current at that moment.
    ibtStocksArtigo->setSelectSql(InvoicingSql("DocFact.StocksArtigo"));
    ibtStocksArtigo->prepareFields();
    ibtUltimosMovimentos = kv::NewFIBDataSet(this, DataModule().WorkDatabase());
    ibtUltimosMovimentos->setSelectSql(InvoicingSql("DocFact.UltimosMovimentos"));
    ibtUltimosMovimentos->prepareFields();
    // Both lists only show data: they are read-only, and sorting is off, so the rows keep the
    // order of the query.
    auto lista = [](const char* nome, const kv::ui::TGridView& vista, kv::DataSet* ds, QSize tamanho) {
        auto* g = new kv::ui::TDBGrid;
        g->setObjectName(QString::fromLatin1(nome));
        g->setReadOnly(true);
        g->setSortingAllowed(false);
        kv::ui::AssignView(*g, vista, ds);
        g->setMinimumSize(tamanho);
        return g;
    };
    StocksArtigoGrid = lista("StocksArtigoGrid", VistaStocks(), ibtStocksArtigo, QSize(840, 160));
    UltimosMovimentosGrid =
        lista("UltimosMovimentosGrid", VistaUltimosMovimentos(), ibtUltimosMovimentos, QSize(900, 260));
    PVPArtigoMenu = MenuCom(gbPVPArtigo, this);
    // Qt hides a widget when its parent changes, so the price box has to be shown again once it
    // has been handed to its menu.
    gbPVPArtigo->show();
    StocksArtigoMenu = MenuCom(StocksArtigoGrid, this);
    UltimosMovimentosMenu = MenuCom(UltimosMovimentosGrid, this);
    // The query is closed whenever the menu goes away, whether by a choice, by Escape or by a
    // click elsewhere.
    connect(StocksArtigoMenu, &QMenu::aboutToHide, this, [this] { bsiStocksArtigoCloseUp(); });
    connect(UltimosMovimentosMenu, &QMenu::aboutToHide, this, [this] { bsiUltimosMovimentosCloseUp(); });
    // The member function given as abrir runs before the menu appears: it fills the list and
    // answers whether there is anything to show. On false the click does nothing. The menu opens
    // at the lower left corner of the button.
    auto botaoMenu = [this](const char* nome, const QString& texto, QMenu* menu, auto abrir) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(texto);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, b, menu, abrir] {
            if ((this->*abrir)()) menu->popup(b->mapToGlobal(QPoint(0, b->height())));
        });
        return b;
    };
    bsiPVPArtigo = botaoMenu("bsiPVPArtigo", QString::fromUtf8("Preços do Artigo ▾"), PVPArtigoMenu,
                             &TDocBaseForm::bsiPVPArtigoPopup);
    bsiStocksArtigo = botaoMenu("bsiStocksArtigo", QStringLiteral("Stocks [0]"), StocksArtigoMenu,
                                &TDocBaseForm::bsiStocksArtigoPopup);
    bsiUltimosMovimentos = botaoMenu("bsiUltimosMovimentos", QString::fromUtf8("Últimos Movimentos ▾"),
                                     UltimosMovimentosMenu, &TDocBaseForm::bsiUltimosMovimentosPopup);

    // The "Linhas" bar, on a page of its own.
    kv::ui::TRibbonPage* pagina = Ribbon()->addPage(QStringLiteral("Linhas"));
    kv::ui::TRibbonGroup* barra = pagina->addGroup(QStringLiteral("Linhas"));
    barra->setObjectName(QStringLiteral("barDocumentoLinhas"));
    for (QAction* a : {DataSetInsert1, DataSetPost1, DataSetCancel1, DataSetEdit1, DataSetDelete1,
                       EliminarTodasLinhasButton})
        barra->addSmallButton(a);
    kv::ui::TRibbonGroup* artigo = pagina->addGroup(QStringLiteral("Artigo"));
    // The serial number action exists in every editor that calls this method, but it gets a button
    // only with the numSeries option.
    for (QAction* a : {PesquisarArtigosButton, VerFichaProdutoButton, VerNsSerieButton, VerGrelhaButton,
                       FormulaButton, DocRecalcButton})
        if (a != VerNsSerieButton || opcoes.numSeries) artigo->addSmallButton(a);
    kv::ui::TRibbonGroup* vista = pagina->addGroup(QStringLiteral("Vista"));
    vista->addSmallButton(CustomizeGridButton);
    vista->addSmallButton(btnSortLinhas);
    vista->addSmallButton(btnTipoLetra);
    kv::ui::TRibbonGroup* info = pagina->addGroup(QStringLiteral("Informação"));
    // Without this option the button is still created, only hidden, so bsiPVPArtigo is a valid
    // pointer either way.
    if (opcoes.precosArtigo)
        info->addWidget(bsiPVPArtigo);
    else
        bsiPVPArtigo->hide();
    for (QToolButton* b : {bsiStocksArtigo, bsiUltimosMovimentos}) info->addWidget(b);
}

void TDocBaseForm::LigarLinhas() {
    // The lines' look-up lists are the base's (OpenFiles).
    kv::MemTable* l = Tabelas->MemLinhas;
    // With regrasProprias no rules are made here, so Regras may be null; FormulaLinha tests for
    // that.
    if (!m_opcoesLinhas.regrasProprias) {
        Regras = std::make_unique<TRegrasLinhas>(*Documento, *Entrada, AlcanceRegrasLinhas());
        Regras->ModoClientes = ModoClientes;
        Regras->User_MSN = _User_MSN;
        Regras->User_VAC = _User_VAC;
    }
    kv::ui::TDBGrid* g = LinhasGridView;
    g->setRowEditing(true);
    g->setAppendAllowed(true);
    // The second handler is asked only about keys the first one left alone. A true result means
    // the key has been used and the cell's editor must not get it.
    g->editKeyDown = [this](const QString& campo, QKeyEvent* e) {
        return LinhasGridDBTV1EditKeyDown(campo, e) || LinhasGridDBTV1EditKeyPress(campo, e);
    };
    connect(g, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString& campo, int botao) { LinhasGridDBTV1ButtonClick(campo, botao); });
    connect(g, &kv::ui::TDBGrid::focusedFieldChanged, this,
            [this](const QString& a, const QString& b) { LinhasGridDBTV1FocusedItemChanged(a, b); });
    LinhasActions->setDataSet(l);
    // Adds a handler to a table event and stores the call that removes it. The event is captured
    // by reference, so the stored calls must run while the line table still exists.
    auto ligar = [this](auto& evento, auto f) {
        const auto id = evento.add(std::move(f));
        m_desligarLinhas << [&evento, id] { evento.remove(id); };
    };
    // During the engine's work, or with the controls disabled, the cursor runs over lines the user
    // did not choose; reacting then would change the caption, the edit state and _CurRecID for
    // each of them.
    ligar(l->afterScroll, [this](kv::DataSet&) {
        if (Documento->IsWorking() || Tabelas->MemLinhas->controlsDisabled()) return;
        UpdateStocksCaption();
        LinhasGridDBTV1FocusedRecordChanged();
    });
    // The margin depends on the stored lines, so it is brought up to date after a post and after a
    // delete, not while a cell is being typed.
    ligar(l->afterPost, [this](kv::DataSet&) { ActualizarMargemPercent(); });
    ligar(l->afterDelete, [this](kv::DataSet&) { ActualizarMargemPercent(); });
    // Starting or ending the edit of the header changes whether lines may be edited, so the grid
    // follows the header's state too.
    const QMetaObject::Connection c =
        connect(Tabelas->Master, &kv::DataSet::stateChanged, this, [this] { ActualizarEdicaoLinhas(); });
    m_desligarLinhas << [c] { QObject::disconnect(c); };
    Documento->LinhaCodigoChanged = [this](const QString& codigo) { ProdutoEditValueChanged(codigo); };
    // Documento is tested because it may already be gone when the stored calls run. The callback
    // must be cleared, as it holds this window.
    m_desligarLinhas << [this] {
        if (Documento) Documento->LinhaCodigoChanged = nullptr;
    };
}

// ---------------------------------------------------------------- state

void TDocBaseForm::UpdateStocksCaption() {
    // The line grid's "Stocks" pop-up (CriarLinhas) shows the line's stock.
    if (!bsiStocksArtigo) throw std::logic_error("document editor without UpdateStocksCaption");
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    // A missing or closed table, or one without QtdStk, gives an invalid value, which becomes 0
    // below. A line with QtdStk 12 shows "Stocks [12]", and one without stock shows "Stocks [0]".
    QVariant q = l && l->active() && l->findField(QStringLiteral("QtdStk")) ? l->value(QStringLiteral("QtdStk"))
                                                                          : QVariant();
    // A line read back from a stored order has no stock of its own yet.
    if (q.isNull()) q = 0;
    bsiStocksArtigo->setText(QStringLiteral("Stocks [%1]").arg(q.toString()));
}


// Sets whether the grid accepts typing and refreshes the line actions. It runs when the header
// changes state and when another line gets the focus, as either can change the answer.
void TDocBaseForm::ActualizarEdicaoLinhas() {
    if (!LinhasGridView) return;
    bool editavel = LinhasEditaveis();
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    // A line marked ReadOnly locks the grid while it is the current one, even in an editable
    // document. An empty table has no such mark and stays editable, so a first line can be
    // entered.
    if (editavel && l && l->active() && !l->isEmpty() && l->findField(QStringLiteral("ReadOnly")))
        editavel = !l->value(QStringLiteral("ReadOnly")).toBool();
    LinhasGridView->setReadOnly(!editavel);
    if (LinhasActions) LinhasActions->updateStates();
}

// ---------------------------------------------------------------- keys

bool TDocBaseForm::LinhasGridDBTV1EditKeyDown(const QString& campo, QKeyEvent* e) {
    // Enter, Tab and Down are tried first because they act in every column; the tests that follow
    // only deal with the function keys of single columns.
    if (EntradaPorTeclado(campo, e)) return true;
    if (campo.compare(QLatin1String("Preco"), Qt::CaseInsensitive) == 0) return LinhaPrecoKeyDown(e);
    if (campo.compare(QLatin1String("Codigo"), Qt::CaseInsensitive) == 0) return LinhaCodigoKeyDown(e);
    if ((campo.compare(QLatin1String("Desconto_1"), Qt::CaseInsensitive) == 0 ||
         campo.compare(QLatin1String("Desconto_2"), Qt::CaseInsensitive) == 0) &&
        e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) {
        DescontoButtonClick(campo);
        return true;
    }
    return false;
}

// Handles Enter, Tab and Down; true means the key is used up, false leaves it to the grid. The
// cases are tried in order: the code, a stored line being changed, then the last line. With three
// lines, Enter in Qtd on the third posts it and opens a fourth, while on the second, with its
// editor open, it posts the line and goes to the next cell.
bool TDocBaseForm::EntradaPorTeclado(const QString& campo, QKeyEvent* e) {
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    const int k = e->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (!enter && k != Qt::Key_Tab && k != Qt::Key_Down) return false;
    // While an article is being searched for or resolved, the key is left to the grid, so that the
    // same code is not resolved a second time from within the first.
    if (!Tabelas || !LinhasEditaveis() || _ProdutoChangedActive || _SearchProdutosActive) return false;
    kv::MemTable* l = Tabelas->MemLinhas;
    QTableView* v = LinhasGridView->view();
    // Rows count from 0, so with three rows the last one is row 2. Without a current cell this is
    // false, and the cases for the last line do not apply.
    const bool ultima = v->currentIndex().isValid() && v->currentIndex().row() == v->model()->rowCount() - 1;
    auto e_ = [&](const char* c) { return campo.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };

    if ((enter || k == Qt::Key_Tab) && e_("Codigo")) {
        // An empty code is a line of text: on to its description, as any cell.
        if (!LinhasGridView->currentEditor() || LinhasGridView->editingText().trimmed().isEmpty())
            return false;
        if (!EscreverCelula(campo)) return true; // the code is resolved here
        // When the code led to no article, or the line is no longer in edit, the key is still used
        // up, and the focus does not move to the quantity.
        if (!l->isEditing() || Txt(l, "REF_ARTIGO").isEmpty()) return true;
        // A grid article takes its quantities in the grid dialog: no quantity to type.
        if (l->value(QStringLiteral("TEM_GRELHAS")).toBool()) return true;
        // Queued so that the focus moves after the grid has finished with this key. The grid is
        // tested again inside, as the call runs later.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!LinhasGridView) return;
                LinhasGridView->focusField(QStringLiteral("Qtd"));
                QTableView* vista = LinhasGridView->view();
                // Opens the editor at once, so the quantity can be typed without another key.
                if (vista->currentIndex().isValid()) vista->edit(vista->currentIndex());
            },
            Qt::QueuedConnection);
        return true;
    }
    // A line already entered, changed and left with Enter: the value written and the line
    // posted, so that the totals follow it; then on to the next cell, the keyboard in the
    // grid (the last line's quantity still opens a new line).
    if (enter && l->state() != kv::DataSetState::Insert && LinhasGridView->currentEditor() &&
        !(ultima && e_("Qtd"))) {
        // If either step is refused, the focus stays on the line so the value can be corrected;
        // the key counts as used all the same.
        if (EscreverCelula(campo) && GravarLinha()) {
            LinhasGridView->view()->setFocus();
            LinhasGridView->moveToNextCell();
        }
        return true;
    }
    // From here on the current line is the last one. On any other line Down is left to the grid as
    // a plain move.
    if (!ultima) return false;
    if (enter && e_("Qtd")) {
        // A refused value opens no new line; the user stays on the quantity.
        if (EscreverCelula(campo)) GravarLinhaEAbrirNova();
        return true;
    }
    if (k == Qt::Key_Down) {
        // A new line not yet typed in is the new line already.
        if (l->state() == kv::DataSetState::Insert && !l->modified() && !LinhasGridView->currentEditor())
            return false;
        if (!EscreverCelula(campo)) return true;
        // Tested again after the cell has been written: leaving an empty cell does not make the
        // new line a changed one, and posting it would add a blank line for each press of Down.
        if (l->state() == kv::DataSetState::Insert && !l->modified()) return true;
        GravarLinhaEAbrirNova();
        return true;
    }
    return false;
}

// Writes the text being typed into the line and returns whether the caller may go on. With no
// editor open there is nothing to write, and that counts as success. On false the editor is
// already closed and the typed text has not been accepted.
bool TDocBaseForm::EscreverCelula(const QString& campo) {
    if (!LinhasGridView->currentEditor()) return true;
    // The editor goes first and the value after: the view keeps its current cell while the
    // line is filled and recalculated (a view that gets its focus back after a reset would
    // move to its first row, and the line with it).
    const QString texto = LinhasGridView->editingText();
    LinhasGridView->cancelEditor();
    kv::MemTable* l = Tabelas->MemLinhas;
    try {
        if (!l->isEditing()) l->edit();
        const kv::Field* f = l->findField(campo);
        QVariant valor = texto;
        // The user's locale is tried first and the C locale second: where the comma is the decimal
        // sign, "1,5" is read as 1.5 by the first, and a text it rejects gets a second chance with
        // the point. An empty cell becomes null, not 0. Text that neither can read is passed on as
        // typed, leaving the table to accept or refuse it.
        if (f && kv::isFloatType(f->type())) {
            bool ok = false;
            double d = QLocale().toDouble(texto.trimmed(), &ok);
            if (!ok) d = QLocale::c().toDouble(texto.trimmed(), &ok);
            valor = texto.trimmed().isEmpty() ? QVariant() : ok ? QVariant(d) : QVariant(texto);
        }
        l->setValue(campo, valor);
    } catch (const kv::Abort&) {
        // An Abort ends the step without a message here, while any other exception is shown to the
        // user. The other line commands follow the same rule.
        return false;
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
        return false;
    }
    return true;
}

// Posts the line if it is being edited or inserted. A line already stored counts as success, so
// callers need not test the state first.
bool TDocBaseForm::GravarLinha() {
    kv::MemTable* l = Tabelas->MemLinhas;
    try {
        if (l->isEditing()) l->post();
    } catch (const kv::Abort&) {
        return false;
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
        return false;
    }
    return true;
}

void TDocBaseForm::GravarLinhaEAbrirNova() {
    if (!GravarLinha()) return;
    // Queued: the grid is still closing the cell's editor.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested again because the call runs later, when the document may have been closed or
            // locked.
            if (!Tabelas || !LinhasEditaveis()) return;
            kv::MemTable* t = Tabelas->MemLinhas;
            try {
                // If a new line is already open by now, it is used as it is and only the focus
                // moves; a second append would leave an extra line.
                if (t->state() != kv::DataSetState::Insert) t->append();
            } catch (const kv::Abort&) {
                return;
            } catch (const std::exception& e) {
                kv::ReportError(kv::ui::ErrorText(e));
                return;
            }
            LinhasGridView->focusField(QStringLiteral("Codigo"));
        },
        Qt::QueuedConnection);
}

// Opens an empty first line in a new document, if nothing stands in the way. The pending mark is
// cleared before the tests, so it does not survive an attempt that is turned down.
void TDocBaseForm::GarantirPrimeiraLinha() {
    m_primeiraLinhaPendente = false;
    if (!Documento || !Tabelas || !FilesOpened || _SaveDocActive || _SkipDocActive || Documento->IsWorking() ||
        !EmInsercao() || !LinhasEditaveis())
        return;
    kv::MemTable* l = Tabelas->MemLinhas;
    // Only an empty table at rest gets the line: a line already being typed, or a table whose
    // controls are disabled, is left alone.
    if (!l->active() || !l->isEmpty() || l->isEditing() || l->readOnly() || l->controlsDisabled()) return;
    // As the new document itself: a type whose lines come from a delivery note or an order
    // starts with none.
    kv::DataSet* t = Tabelas->TiposDoc;
    // Each field is looked up before it is read, so a type without it counts as not requiring the
    // source document.
    for (const char* c : {"OBRIGA_GUIA_REMESSA", "OBRIGA_ENCOMENDA"})
        if (t->findField(QString::fromLatin1(c)) && t->value(QString::fromLatin1(c)).toBool()) return;
    try {
        l->append();
    } catch (const std::exception&) {
        // No line to offer: the grid's Down and "Inserir Linha" still open one.
    }
}

// Converts the price by the unit's factor: F3 multiplies and F4 divides. With QtdFactor 12, a
// price of 2 becomes 24 with F3, and 24 becomes 2 again with F4. The typed price is committed
// first, so the conversion uses what is in the cell. F3 and F4 are used up even when nothing
// changes.
bool TDocBaseForm::LinhaPrecoKeyDown(QKeyEvent* e) {
    if (e->key() != Qt::Key_F3 && e->key() != Qt::Key_F4) return false;
    LinhasGridView->commitEditor();
    kv::MemTable* l = Tabelas->MemLinhas;
    // The conversion never puts a line into edit by itself; it only acts on one that is being
    // edited after the commit.
    if (!l->isEditing()) return true;
    const double factor = Num(l, "QtdFactor");
    const double preco = Num(l, "Preco");
    // A unit without factor leaves the price as it is, either way.
    if (factor == 0) return true;
    l->setValue(QStringLiteral("Preco"), e->key() == Qt::Key_F3 ? preco * factor : preco / factor);
    return true;
}

// Opens the article search from the code cell, F4 through Execute and F5 through Execute2,
// starting from the text typed so far. Other keys, and these two with Shift, Ctrl or Alt, are left
// to the caller.
bool TDocBaseForm::LinhaCodigoKeyDown(QKeyEvent* e) {
    if (e->key() != Qt::Key_F4 && e->key() != Qt::Key_F5) return false;
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    if (!LinhasEditaveis()) return true;
    kv::MemTable* l = Tabelas->MemLinhas;
    // Read before the editor is cancelled, since cancelling throws the typed text away. Without an
    // editor the stored code is used.
    const QString texto =
        (LinhasGridView->currentEditor() ? LinhasGridView->editingText() : Txt(l, "Codigo")).trimmed();
    LinhasGridView->cancelEditor();
    try {
        if (!l->isEditing()) l->edit();
    } catch (const kv::Abort&) {
        return true;
    }
    // An empty cell may be searched without an entity. With a text, the check for the entity comes
    // first, and if it fails the code is cleared.
    if (texto.isEmpty() || CheckEntidadeIndicada(true)) {
        if (!EnsureArtigosSearchForm()) return true;
        QVariant id;
        qint64 linha = -1;
        const QVariant armazem = l->value(QStringLiteral("Armazem"));
        if (e->key() == Qt::Key_F4)
            fArtigosSearchForm->Execute(texto, id, linha, true, armazem);
        else
            fArtigosSearchForm->Execute2(texto, id, linha, true, armazem);
        // The line number starts at -1, so if the search leaves it untouched no article is taken
        // and the line's code stays as it was.
        if (linha >= 0) ProdutoChanged(fArtigosSearchForm->SelectedCodigo, true);
    } else {
        l->setValue(QStringLiteral("Codigo"), QString());
    }
    return true;
}

// Deals with the comma and the point, whichever the keyboard gives. Where the column takes no
// decimals, true swallows the key.
bool TDocBaseForm::LinhasGridDBTV1EditKeyPress(const QString& campo, QKeyEvent* e) {
    const QString t = e->text();
    if (t != QLatin1String(",") && t != QLatin1String(".")) return false;
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    if (!l || !Documento) return false;
    auto e_ = [&](const char* c) { return campo.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
    // Either condition is enough: a type_qtd of 0 in the line forbids decimals even if the
    // document type has them, and a type with 0 quantity decimals forbids them for its lines.
    if (e_("Qtd"))
        return l->value(QStringLiteral("tipo_qtd")).toInt() == 0 || Documento->Doc_QDecimais() == 0;
    if (e_("Preco")) return Documento->Doc_PDecimais() == 0;
    if (e_("Desconto_1") || e_("Desconto_2")) {
        // Either key types the decimal separator the number is read with.
        const QString separador = QLocale().decimalPoint();
        // The right separator needs no help and goes to the editor as usual. Where the decimal
        // sign is a comma, typing a point inserts a comma instead, and the point itself is
        // swallowed.
        if (t == separador) return false;
        QWidget* editor = LinhasGridView->currentEditor();
        // The cell's editor may be the line edit itself or a widget that contains one, as with
        // cells that have buttons.
        QLineEdit* linha = editor ? (qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)
                                                                      : editor->findChild<QLineEdit*>())
                                  : nullptr;
        if (linha) linha->insert(separador);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- buttons

void TDocBaseForm::LinhasGridDBTV1ButtonClick(const QString& campo, int botao) {
    // Sends a click on a cell's button to the action for its column. Field names are compared
    // without regard to case, and columns not named here are ignored.
    auto e_ = [&](const char* c) { return campo.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
    if (e_("Codigo")) {
        ProdutoButtonClick(botao);
        return;
    }
    if (e_("Desconto_1") || e_("Desconto_2")) {
        DescontoButtonClick(campo);
        return;
    }
    if (e_("LOTE")) {
        CheckForLotes(true);
        return;
    }
    if (e_("Iva")) {
        // "*": the line's exemption reason, edited in the line.
        if (!LinhasEditaveis() || Documento->IsDocEstadoLocked()) return;
        // The typed value is committed before the line is put into edit, so the reason is edited
        // on the line as it appears on screen.
        LinhasGridView->commitEditor();
        try {
            if (!Tabelas->MemLinhas->isEditing()) Tabelas->MemLinhas->edit();
        } catch (const kv::Abort&) {
            return;
        }
        EditarMotivoIsencaoIVA(1);
        return;
    }
    if (!e_("Descricao") && !e_("OBS")) return;
    if (!LinhasEditaveis() || Documento->IsDocEstadoLocked()) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    LinhasGridView->commitEditor();
    try {
        if (!l->isEditing()) l->edit();
        // Button 1 of the notes empties them straight away; any other button opens the text for
        // editing. For the description, each button opens the text.
        if (e_("OBS") && botao == 1) {
            l->setValue(QStringLiteral("OBS"), QVariant());
            return;
        }
    } catch (const kv::Abort&) {
        return;
    }
    // The text editor is a callback that may not be set; the line then stays in edit with nothing
    // else done.
    if (Entrada && Entrada->EditarTexto)
        Entrada->EditarTexto(e_("OBS") ? QStringLiteral("OBS") : QStringLiteral("Descricao"),
                             e_("OBS") ? QString::fromUtf8("Observação") : QString::fromUtf8("Descrição"));
}

void TDocBaseForm::ProdutoButtonClick(int botao) {
    // Button 1 opens a card for a new article. It comes before the test for editable lines, so it
    // also works in a document that cannot be changed.
    if (botao == 1) {
        TFichaArtigosExpressForm card(DataModule(), this);
        card.ExecuteNovo();
        return;
    }
    if (!LinhasEditaveis()) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    const QString texto =
        (LinhasGridView->currentEditor() ? LinhasGridView->editingText() : Txt(l, "Codigo")).trimmed();
    LinhasGridView->cancelEditor();
    try {
        if (!l->isEditing()) l->edit();
    } catch (const kv::Abort&) {
        return;
    }
    // As with F4 in the code cell, a typed text needs an entity, while an empty cell goes straight
    // to the search.
    if (!texto.isEmpty() && !CheckEntidadeIndicada(false)) {
        l->setValue(QStringLiteral("Codigo"), QString());
        return;
    }
    QString codigo;
    SearchProdutos(texto, l->value(QStringLiteral("Armazem")), codigo);
    // The code is still empty if the search chose nothing. The text is put back only while the
    // line is in edit, as a line out of edit takes no value.
    if (!ProdutoChanged(codigo, true) && l->isEditing()) {
        // The typed text comes back without being resolved again.
        const bool antes = _ProdutoChangedActive;
        // While this is set, ProdutoEditValueChanged returns at once. The former value is put back
        // rather than false, so a caller that had already set it keeps its protection.
        _ProdutoChangedActive = true;
        l->setValue(QStringLiteral("Codigo"), texto);
        _ProdutoChangedActive = antes;
    }
}

void TDocBaseForm::DescontoButtonClick(const QString& campo) {
    if (!LinhasEditaveis()) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    LinhasGridView->commitEditor();
    double d = l->value(campo).toDouble();
    TDescontosExtraForm* f = EnsureDescontosExtraForm();
    // The dialog starts from the line's present discount and changes d. If it is cancelled the
    // method ends before the line is put into edit, so nothing is marked as changed.
    if (!f || !f->Execute(d)) return;
    try {
        if (!l->isEditing()) l->edit();
        // The line recalculates as for a discount typed in.
        l->setValue(campo, d);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

// Called through Documento->LinhaCodigoChanged when a line gets another code. It does nothing for
// a blank code, with the controls disabled, or while a search or another change of article is
// under way, since those write the code themselves.
void TDocBaseForm::ProdutoEditValueChanged(const QString& codigo) {
    kv::MemTable* l = Tabelas->MemLinhas;
    if (codigo.trimmed().isEmpty() || l->controlsDisabled() || _SearchProdutosActive || _ProdutoChangedActive)
        return;
    // Without an entity the code is cleared. Should that clearing lead back here, the test for a
    // blank code ends it.
    if (CheckEntidadeIndicada(true))
        ProdutoChanged(codigo, true);
    else
        l->setValue(QStringLiteral("Codigo"), QString());
}

// ---------------------------------------------------------------- focus

void TDocBaseForm::LinhasGridDBTV1FocusedItemChanged(const QString& anterior, const QString& actual) {
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    // Only the step from the code to the description counts; a move between any other two columns
    // leaves the line alone.
    if (!l || anterior.compare(QLatin1String("Codigo"), Qt::CaseInsensitive) != 0 ||
        actual.compare(QLatin1String("Descricao"), Qt::CaseInsensitive) != 0)
        return;
    // The line must be in edit, changed and marked IS_REFERENCIA. Passing through a stored line
    // therefore never opens a new one.
    if (!l->isEditing() || !l->modified() || !l->value(QStringLiteral("IS_REFERENCIA")).toBool()) return;
    // The grid's quantities were typed in its dialog: on to a new line. Queued, as the
    // grid is still moving its current cell.
    QMetaObject::invokeMethod(
        this,
        [this] {
            kv::MemTable* t = Tabelas->MemLinhas;
            try {
                t->append();
            } catch (const kv::Abort&) {
                return;
            } catch (const std::exception& e) {
                kv::ReportError(kv::ui::ErrorText(e));
                return;
            }
            LinhasGridView->focusField(QStringLiteral("Codigo"));
        },
        Qt::QueuedConnection);
}

void TDocBaseForm::LinhasGridDBTV1FocusedRecordChanged() {
    kv::MemTable* l = Tabelas->MemLinhas;
    // In a locked or empty document _CurRecID keeps its earlier value, while the edit state below
    // is brought up to date in every case.
    if (LinhasEditaveis() && !Documento->IsDocEstadoLocked() && l->active() && !l->isEmpty())
        _CurRecID = l->value(QStringLiteral("Linha")).toInt();
    ActualizarEdicaoLinhas();
}

// ---------------------------------------------------------------- line commands

void TDocBaseForm::EliminarTodasLinhas() {
    // The header must be in edit as well, since clearing the lines changes the document's totals.
    // The question comes only after these tests, so nobody confirms something that cannot be done.
    if (_SaveDocActive || !Tabelas || !Tabelas->Master->isEditing() || !LinhasEditaveis()) return;
    if (!kv::AskConfirm(QStringLiteral("Quer eliminar todas as linhas do documento?"))) return;
    Documento->LimparTblMemDocLinhas();
    // The order matters: the document is recalculated with its lines cleared, then an empty line
    // is offered for typing, and the totals are shown last.
    Documento->CalcularDocLinhas(false);
    Tabelas->MemLinhas->append();
    ActualizarTotais();
}

// Shows that a function is not available. The text given is the subject of the sentence, and any
// "&" that marks a shortcut key in a caption is taken out.
void TDocBaseForm::NaoDisponivel(const QString& o) {
    kv::ReportInfo(QString::fromUtf8("%1 ainda não está disponível nesta versão do programa.")
                       .arg(QString(o).remove('&')));
}

void TDocBaseForm::PesquisarArtigos() {
    if (!LinhasEditaveis() || !CheckEntidadeIndicada(true)) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    LinhasGridView->cancelEditor();
    QString codigo;
    SearchProdutos(QString(), l->value(QStringLiteral("Armazem")), codigo);
    // The line is put into edit only once an article has been chosen, so leaving the search
    // without one does not mark it as changed.
    if (codigo.isEmpty()) return;
    try {
        if (!l->isEditing()) l->edit();
    } catch (const kv::Abort&) {
        return;
    }
    ProdutoChanged(codigo, true);
}

void TDocBaseForm::VerFichaProduto() {
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    if (!l || !l->active() || l->isEmpty()) return;
    // The article reference comes first, as the typed code may differ from it; the code serves
    // only when the reference is empty.
    QString codigo = Txt(l, "REF_ARTIGO");
    if (codigo.isEmpty()) codigo = Txt(l, "Codigo");
    if (codigo.isEmpty()) return;
    if (!OpenRecord(QStringLiteral("ARTIGOS"), codigo)) NaoDisponivel(QStringLiteral("A ficha do artigo"));
}

void TDocBaseForm::VerGrelhaLinha() {
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    // A line still being edited is left alone; its grid can be viewed once it has been posted or
    // cancelled.
    if (!l || l->isEditing()) return;
    CheckForGrelhas();
}

void TDocBaseForm::FormulaLinha() {
    if (!LinhasEditaveis() || !Regras) return;
    // The cell is committed first, so the formula starts from the values on screen.
    LinhasGridView->commitEditor();
    Regras->Formula();
}

void TDocBaseForm::DocRecalc() {
    // A recalculation already running must not be started again from inside itself.
    if (!LinhasEditaveis() || Documento->IsWorking()) return;
    LinhasGridView->commitEditor();
    RecalcularLinhas(true);
}

void TDocBaseForm::VerEquivalencias() {
    if (!Tabelas) return;
    if (TDocEquivalenciasForm* f = EnsureDocEquivalenciasForm()) {
        // Set before each Execute, so the form follows the options of this editor whatever it held
        // before.
        f->AmbosSentidos = m_opcoesLinhas.equivalenciasAmbos;
        f->Execute(Tabelas->MemLinhas);
    }
}

void TDocBaseForm::PersonalizarColunas() {
    if (!kv::ui::GridCustomizeService::Customize(LinhasGridView, this))
        NaoDisponivel(QString::fromUtf8("A personalização de colunas"));
}

// ---------------------------------------------------------------- pop-ups

bool TDocBaseForm::bsiPVPArtigoPopup() {
    // The prices are shown only for a line with an article, and only to a user whose
    // STK_PRECO_VENDA is on. Otherwise false is returned and the menu does not open.
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    if (!l || !l->active() || l->isEmpty()) return false;
    const QString artigo = Txt(l, "REF_ARTIGO");
    TMyDM& dm = DataModule();
    if (artigo.isEmpty() || !dm.GetUserField(dm.UserID, QStringLiteral("STK_PRECO_VENDA")).toBool())
        return false;
    MostrarPrecosArtigo(artigo);
    return true;
}

bool TDocBaseForm::bsiStocksArtigoPopup() {
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    // A missing table, an empty one and a line without a code all give an empty string, which
    // closes the query; the menu then opens with an empty list.
    const QString codigo = l && l->active() && !l->isEmpty() ? Txt(l, "Codigo") : QString();
    try {
        if (codigo.isEmpty()) {
            ibtStocksArtigo->close();
        } else if (ibtStocksArtigo->active() && ibtStocksArtigo->param(QStringLiteral("CODIGO")) == codigo) {
            // With the same code as before, the open query is only refreshed; another code needs
            // it closed, so that the new parameter is in place when it opens.
            ibtStocksArtigo->refresh();
        } else {
            ibtStocksArtigo->close();
            ibtStocksArtigo->setParam(QStringLiteral("CODIGO"), codigo);
            ibtStocksArtigo->open();
        }
    } catch (const std::exception&) {
        // A failed query leaves the list empty without a message. The result is true all the same,
        // so the click still opens the menu.
        ibtStocksArtigo->close();
    }
    return true;
}

void TDocBaseForm::bsiStocksArtigoCloseUp() {
    ibtStocksArtigo->close();
}

bool TDocBaseForm::bsiUltimosMovimentosPopup() {
    kv::FibDataSet* ds = ibtUltimosMovimentos;
    // Closed before anything else, so the conditions and the parameter are changed on a query at
    // rest, and a line without a code shows no rows from the line before.
    ds->close();
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    const QString codigo = l && l->active() && !l->isEmpty() ? Txt(l, "Codigo") : QString();
    if (codigo.isEmpty()) return true;
    try {
        // The entity's lines of this side only: customer 12 is not supplier 12.
        const QVariant entidade = Tabelas->Master->value(QStringLiteral("ENTIDADE_ID"));
        // The condition is added once, empty and disabled; later openings find it by name and only
        // change its text or switch it on and off.
        if (!ds->hasCondition(QStringLiteral("ENTIDADE")))
            ds->setCondition(QStringLiteral("ENTIDADE"), QString(), false);
        // Without an entity in the header the condition is switched off, not compared with null,
        // so the article's movements with all entities are listed.
        if (!entidade.isNull() && entidade.toString() != QLatin1String("")) {
            // DESTINO is 0 in ModoClientes and 1 otherwise. For customer 12 the filter is entity
            // 12 with DESTINO 0, and for supplier 12 it is entity 12 with DESTINO 1.
            ds->setConditionText(
                QStringLiteral("ENTIDADE"),
                QStringLiteral("DL.ENTIDADE_ID = :ENTIDADE AND DL.DESTINO = :DESTINO"),
                {{QStringLiteral("ENTIDADE"), entidade}, {QStringLiteral("DESTINO"), ModoClientes ? 0 : 1}});
            ds->setConditionEnabled(QStringLiteral("ENTIDADE"), true);
        } else {
            ds->setConditionEnabled(QStringLiteral("ENTIDADE"), false);
        }
        ds->setParam(QStringLiteral("CODIGO"), codigo);
        ds->applyConditions();
        // Figures with the type's decimals, as its lines show them.
        if (Documento) {
            const QString qtd = Documento->Doc_QDisplayFormat(), preco = Documento->Doc_PDisplayFormat(),
                          total = Documento->Doc_TDisplayFormat();
            // Base prices and base totals take the same mask as the price and the total. A column
            // the query does not have is skipped.
            const std::pair<const char*, const QString*> mascaras[] = {{"QTD", &qtd},
                                                                       {"PRECO", &preco},
                                                                       {"PRECO_BASE", &preco},
                                                                       {"TOTAL", &total},
                                                                       {"TOTAL_BASE", &total}};
            for (const auto& [campo, mascara] : mascaras)
                if (kv::Field* c = ds->findField(QString::fromLatin1(campo))) c->setDisplayFormat(*mascara);
        }
        ds->open();
    } catch (const std::exception&) {
        ds->close();
    }
    return true;
}

void TDocBaseForm::bsiUltimosMovimentosCloseUp() {
    // The next opening reads the movements afresh, so it also shows what has been posted in the
    // meantime.
    ibtUltimosMovimentos->close();
}
