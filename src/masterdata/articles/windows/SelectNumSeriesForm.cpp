/*
 * Lets the user pick serial numbers in a modal window, with m_sel holding the selection and the
 * controls only showing it. Execute and ExecuteContagem both go through escolher, which prepares
 * m_sel, sets up the controls, shows the window, writes back on acceptance and ends the selection.
 * Mostrar takes a shorter path that never writes. User commands pass through run, which reports
 * errors and redraws from m_sel. The same window can serve one call after another, so each path
 * sets again the visibility it depends on.
 */
#include "masterdata/articles/windows/SelectNumSeriesForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/articles/engine/NumSeries.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableView>

TSelectNumSeriesForm::TSelectNumSeriesForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setWindowTitle(QStringLiteral("Números de Série"));
    setObjectName(QStringLiteral("TSelectNumSeriesForm"));
    // Created before the controls, because the free list's grid is bound to m_sel->Livres()
    // further down.
    m_sel = new TNumSeriesSelecao(dm.WorkDatabase(), this);

    barEdicao = AddBar(QStringLiteral("Números de Série"));
    actGerar = new QAction(QStringLiteral("Gerar Número de Série"), this);
    actGerar->setShortcut(Qt::Key_F4);
    actAdicionar = new QAction(QStringLiteral("Adicionar Nºs Seleccionados"), this);
    actRemover = new QAction(QStringLiteral("Remover Nºs Seleccionados"), this);
    for (QAction* a : {actGerar, actAdicionar, actRemover}) {
        barEdicao->addLargeButton(a);
        // Added to the window as well as to the ribbon, so that F4 does not depend on which
        // control has the focus.
        addAction(a);
    }
    kv::ui::TRibbonGroup* barFecho = AddBar(QStringLiteral("Janela"));
    actAceitar = new QAction(QStringLiteral("Aceitar"), this);
    actCancelar = new QAction(QStringLiteral("Cancelar"), this);
    barFecho->addLargeButton(actAceitar);
    barFecho->addLargeButton(actCancelar);
    connect(actGerar, &QAction::triggered, this, [this] { run([this] { GerarNumeros(); }); });
    connect(actAdicionar, &QAction::triggered, this, [this] { run([this] { AdicionarSeleccionados(); }); });
    connect(actRemover, &QAction::triggered, this, [this] { run([this] { RemoverSeleccionados(); }); });
    // Accept and cancel skip run(): both end in done(), where m_sel decides whether the window may
    // close.
    connect(actAceitar, &QAction::triggered, this, &QDialog::accept);
    connect(actCancelar, &QAction::triggered, this, &QDialog::reject);

    lblDescricao = new QLabel;
    lblDescricao->setObjectName(QStringLiteral("lblDescricao"));
    QFont bold = lblDescricao->font();
    bold.setBold(true);
    lblDescricao->setFont(bold);
    lblFaltam = new QLabel;
    lblFaltam->setObjectName(QStringLiteral("lblFaltam"));
    BodyLayout()->addWidget(lblDescricao);
    BodyLayout()->addWidget(lblFaltam);

    m_pnlNumero = new QWidget;
    auto* numero = new QHBoxLayout(m_pnlNumero);
    numero->setContentsMargins(0, 0, 0, 0);
    numero->addWidget(new QLabel(QStringLiteral("Nº de Série:")));
    edtNumSerie = new QLineEdit;
    edtNumSerie->setObjectName(QStringLiteral("edtNumSerie"));
    edtNumSerie->setMaxLength(40);
    numero->addWidget(edtNumSerie, 1);
    BodyLayout()->addWidget(m_pnlNumero);
    connect(edtNumSerie, &QLineEdit::returnPressed, this, [this] { run([this] { NumeroDigitado(); }); });

    auto* corpo = new QHBoxLayout;
    grdLivres = new kv::ui::TDBGrid;
    grdLivres->setObjectName(QStringLiteral("grdLivres"));
    grdLivres->setReadOnly(true);
    grdLivres->setDataSet(&m_sel->Livres());
    grdLivres->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows are selected because LivresSeleccionados() asks for selectedRows(), which leaves
    // out rows that are only partly selected.
    grdLivres->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grdLivres->view(), &QTableView::doubleClicked, this,
            [this] { run([this] { AdicionarSeleccionados(); }); });
    corpo->addWidget(grdLivres, 3);

    gbIndicados = new QGroupBox;
    gbIndicados->setObjectName(QStringLiteral("gbIndicados"));
    auto* indicados = new QVBoxLayout(gbIndicados);
    lbSeries = new QListWidget;
    lbSeries->setObjectName(QStringLiteral("lbSeries"));
    lbSeries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbSeries->setContextMenuPolicy(Qt::CustomContextMenu);
    indicados->addWidget(lbSeries);
    corpo->addWidget(gbIndicados, 2);
    BodyLayout()->addLayout(corpo, 1);

    auto* actDelete = new QAction(this);
    actDelete->setShortcut(Qt::Key_Delete);
    // Limited to the list itself, so Delete pressed in the number field edits the text there
    // instead of removing chosen numbers.
    actDelete->setShortcutContext(Qt::WidgetShortcut);
    lbSeries->addAction(actDelete);
    connect(actDelete, &QAction::triggered, this, [this] { run([this] { RemoverSeleccionados(); }); });

    mnuLista = new QMenu(this);
    actAbrirFicha = mnuLista->addAction(QStringLiteral("Abrir ficha do Nº de Série"));
    actCopiarSeleccionado = mnuLista->addAction(QStringLiteral("Copiar Seleccionado"));
    actCopiarTodos = mnuLista->addAction(QStringLiteral("Copiar Todos"));
    connect(actAbrirFicha, &QAction::triggered, this, [this] { run([this] { AbrirFicha(); }); });
    connect(actCopiarSeleccionado, &QAction::triggered, this, [this] { CopiarSeleccionado(); });
    connect(actCopiarTodos, &QAction::triggered, this, [this] { CopiarTodos(); });
    // The state is worked out each time the menu opens: opening and copying one number need a
    // current item, copying all needs a list that is not empty.
    connect(mnuLista, &QMenu::aboutToShow, this, [this] {
        const bool selected = lbSeries->currentItem() != nullptr;
        actAbrirFicha->setEnabled(selected);
        actCopiarSeleccionado->setEnabled(selected);
        actCopiarTodos->setEnabled(lbSeries->count() > 0);
    });
    // The list reports the point in its viewport's coordinates, so the viewport, not the list
    // widget, must map it to the screen.
    connect(lbSeries, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { mnuLista->popup(lbSeries->viewport()->mapToGlobal(p)); });
    resize(760, 480);
}

TSelectNumSeriesForm::~TSelectNumSeriesForm() = default;

double TSelectNumSeriesForm::CustoMedio() const {
    return m_sel->CustoMedio;
}

// Runs a user command and keeps its exceptions from reaching Qt's event loop. The redraw comes
// after the catch, so the window matches m_sel even when a command failed halfway. It also runs
// when the command has just accepted the window, which is still before escolher gets control back
// and ends the selection.
void TSelectNumSeriesForm::run(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    actualizar();
}

void TSelectNumSeriesForm::mostrarLista(int colunas) {
    if (colunas > 1) {
        lbSeries->setFlow(QListView::LeftToRight);
        lbSeries->setWrapping(true);
        lbSeries->setResizeMode(QListView::Adjust);
        // Cell width for the wanted number of columns, at least 80 pixels. With 3 columns a
        // viewport of 304 gives (304 - 4) / 3 = 100; one of 200 would give 65, is raised to 80,
        // and then only two fit in a row. The width is worked out once here, so a later resize
        // reflows the cells without changing their size.
        lbSeries->setGridSize(QSize(qMax(80, (lbSeries->viewport()->width() - 4) / colunas), 20));
    } else {
        lbSeries->setFlow(QListView::TopToBottom);
        lbSeries->setWrapping(false);
        // An empty size turns the fixed grid off, which an earlier call with several columns may
        // have left on.
        lbSeries->setGridSize(QSize());
    }
}

// Brings the list, both labels and the group title in line with m_sel; callers use it after every
// change to the selection.
void TSelectNumSeriesForm::actualizar() {
    const QStringList numeros = m_sel->Numeros();
    QStringList shown;
    for (int i = 0; i < lbSeries->count(); ++i) shown << lbSeries->item(i)->text();
    // Refilled only when the numbers or their order differ, because clearing the list would lose
    // the user's selection and current item.
    if (shown != numeros) {
        lbSeries->clear();
        lbSeries->addItems(numeros);
    }
    lblDescricao->setText(m_sel->Descricao);
    lblFaltam->setText(m_sel->TextoFaltam());
    gbIndicados->setTitle(m_sel->TextoIndicados());
}

bool TSelectNumSeriesForm::Execute(kv::DataSet* tblLinhas, kv::DataSet* tblNumSeries, bool DocIn,
                                   bool ShowDlg, const QVariant& ArmazemToShow) {
    if (!tblLinhas || !tblNumSeries) return false;
    // The preparation is handed over as a function so that escolher's catch also covers it. Its
    // captures by reference hold because escolher calls it before returning.
    return escolher(
        DocIn, [&] { return m_sel->Preparar(*tblLinhas, *tblNumSeries, DocIn, ShowDlg, ArmazemToShow); });
}

bool TSelectNumSeriesForm::ExecuteContagem(kv::DataSet* tblLinhas, kv::DataSet* tblNumSeries, bool ShowDlg,
                                           const QVariant& ArmazemToShow) {
    if (!tblLinhas || !tblNumSeries) return false;
    // A count is shown like an outgoing line: the free list is offered and numbers cannot be
    // generated.
    return escolher(
        false, [&] { return m_sel->PrepararContagem(*tblLinhas, *tblNumSeries, ShowDlg, ArmazemToShow); });
}

// Common course of Execute and ExecuteContagem. It returns true only when the window was shown,
// accepted and Gravar() succeeded; cancelling or an exception gives false.
bool TSelectNumSeriesForm::escolher(bool DocIn, const std::function<TNumSeriesSelecao::TInicio()>& preparar) {
    bool ok = false;
    try {
        if (preparar() != TNumSeriesSelecao::TInicio::Mostrar) return false;
        // An incoming line generates or types numbers, while an outgoing one picks from the free
        // list. The parts Mostrar hides are switched on again here, since the window may last have
        // been used for viewing.
        actGerar->setVisible(DocIn);
        actGerar->setEnabled(DocIn);
        grdLivres->setVisible(!DocIn);
        actAdicionar->setVisible(!DocIn);
        actRemover->setVisible(true);
        m_pnlNumero->setVisible(true);
        barEdicao->setVisible(true);
        kv::ui::TGridView livres{.autoWidth = true};
        livres.columns = {
            {.field = "NUMSERIE", .caption = "Número de Série"},
            {.field = "STOCK", .caption = "Em Stock?"},
            {.field = "PE_DATA", .caption = "Data"},
            {.field = "NOME_ESTADO", .caption = "Estado"},
        };
        kv::ui::AssignView(*grdLivres, livres);
        // Without the free list beside it, the list of chosen numbers has room for three columns.
        mostrarLista(DocIn ? 3 : 1);
        actualizar();
        edtNumSerie->clear();
        edtNumSerie->setFocus();
        // Modal, so Gravar() runs only after the window has closed as accepted; a cancelled window
        // never reaches it.
        if (ShowModal() == QDialog::Accepted) ok = m_sel->Gravar();
    } catch (const std::exception& e) {
        ReportActionError(e);
        ok = false;
    }
    // Reached after acceptance, cancelling and a caught exception alike, and after Gravar(), which
    // still needs the selection.
    m_sel->Terminar();
    return ok;
}

// Shows the numbers with the entry field, the free list and the editing bar hidden. The dialog's
// result is ignored and Gravar() is not called.
void TSelectNumSeriesForm::Mostrar(kv::DataSet* tblLinhas, kv::DataSet* tblNumSeries) {
    if (!tblLinhas || !tblNumSeries) return;
    try {
        if (m_sel->PrepararMostrar(*tblLinhas, *tblNumSeries)) {
            mostrarLista(3);
            m_pnlNumero->setVisible(false);
            grdLivres->setVisible(false);
            actRemover->setVisible(false);
            barEdicao->setVisible(false);
            actualizar();
            ShowModal();
        }
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    m_sel->Terminar();
}

void TSelectNumSeriesForm::done(int result) {
    // QDialog sends accept, reject and the window's close button through here, so a refusal by
    // m_sel leaves the window open in all three cases.
    if (!m_sel->PodeFechar(result == QDialog::Accepted)) return;
    TContentForm::done(result);
}

void TSelectNumSeriesForm::NumeroDigitado() {
    const QString numero = edtNumSerie->text();
    // If this throws, the lines below are skipped and the typed text stays in the field for
    // correction; otherwise the field is emptied for the next number, added or not.
    const bool added = m_sel->Digitar(numero);
    edtNumSerie->clear();
    edtNumSerie->setFocus();
    actualizar();
    // A number that was not added must not close the window, even when the line is already
    // complete.
    if (added) aceitarSeCompleto();
}

// The number that completes the line closes the window as accepted.
void TSelectNumSeriesForm::aceitarSeCompleto() {
    // With MaxQtd 3, the window stays open after the second number and closes on the third. It is
    // called only after an addition, so a line that opens complete stays on screen. accept() still
    // passes through done(), which can refuse.
    if (m_sel->Count() == m_sel->MaxQtd) accept();
}

QStringList TSelectNumSeriesForm::LivresSeleccionados() const {
    QStringList out;
    kv::DataSet& livres = m_sel->Livres();
    if (!livres.active() || !grdLivres->view()->selectionModel()) return out;
    const int f = livres.fieldIndex(QStringLiteral("NUMSERIE"));
    // Rows are read by their position on display, and a selected row beyond the current row count
    // is passed over.
    for (const QModelIndex& i : grdLivres->view()->selectionModel()->selectedRows())
        if (i.row() < livres.displayRowCount()) out << livres.displayValue(i.row(), f).toString();
    return out;
}

QStringList TSelectNumSeriesForm::ListaSeleccionados() const {
    QStringList out;
    for (QListWidgetItem* item : lbSeries->selectedItems()) out << item->text();
    // With nothing selected, the current item stands in, so removing still works on the item that
    // has the focus.
    if (out.isEmpty() && lbSeries->currentItem()) out << lbSeries->currentItem()->text();
    return out;
}

void TSelectNumSeriesForm::AdicionarSeleccionados() {
    // The free list is not used for incoming lines, so nothing can be added from it.
    if (m_sel->Entrada) return;
    const int added = m_sel->AdicionarSeleccionados(LivresSeleccionados());
    actualizar();
    if (added > 0) aceitarSeCompleto();
}

void TSelectNumSeriesForm::GerarNumeros() {
    const int added = m_sel->Gerar(DataModule().Filial());
    actualizar();
    if (added > 0) aceitarSeCompleto();
}

void TSelectNumSeriesForm::RemoverSeleccionados() {
    m_sel->Remover(ListaSeleccionados());
    actualizar();
}

void TSelectNumSeriesForm::AbrirFicha() {
    QListWidgetItem* item = lbSeries->currentItem();
    if (!item) return;
    // The number is opened together with its product, and nothing happens when no record window is
    // available.
    if (TFichaNumSeriesForm* ficha = EnsureFichaNumSeriesForm()) ficha->Execute(item->text(), m_sel->Produto);
}

void TSelectNumSeriesForm::CopiarSeleccionado() {
    QListWidgetItem* item = lbSeries->currentItem();
    if (!item) return;
    const QStringList one{item->text()};
    kv::CopyToClipboard(&one, 0);
}

void TSelectNumSeriesForm::CopiarTodos() {
    // Taken from m_sel rather than from the list widget; an empty selection leaves the clipboard
    // as it was.
    const QStringList all = m_sel->Numeros();
    if (!all.isEmpty()) kv::CopyToClipboard(&all, -1);
}

TSelectNumSeriesForm* EnsureSelectNumSeriesForm() {
    return EnsureCompanyForm<TSelectNumSeriesForm>();
}
