// The article card: colours and sizes ("Cores e Tamanhos").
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

// --- "Cores e Tamanhos" ----------------------------------------------------------------------

void TFichaArtigosForm::buildGrelhas() {
    // Kept as a member because the loading code asks IsPageShown(tsGrelhas) before it reads
    // anything.
    tsGrelhas = new QWidget;
    tsGrelhas->setObjectName(QStringLiteral("tsGrelhas"));
    pcMainID->addTab(tsGrelhas, QStringLiteral("Cores e Tamanhos"));
    auto* raiz = new QVBoxLayout(tsGrelhas);
    // The page's own bar: its commands act on the grid shown here.
    QToolBar* bar = AddPageBar(raiz, QStringLiteral("Grelhas"), QStringLiteral("Grelhas"));
    auto* armazem = new QHBoxLayout;
    armazem->addWidget(new QLabel(Utf8("Selecção de Armazém:")));
    lcbArmazemGrelhas = new kv::ui::TLookupComboBox(QStringLiteral("ART_ARMAZENS"));
    lcbArmazemGrelhas->setObjectName(QStringLiteral("lcbArmazemGrelhas"));
    lcbArmazemGrelhas->setMinimumWidth(220);
    armazem->addWidget(lcbArmazemGrelhas);
    armazem->addStretch(1);
    raiz->addLayout(armazem);
    // The grid and the list both depend on the chosen warehouse, so a new choice goes through one
    // method that updates them in a fixed order.
    connect(lcbArmazemGrelhas, &kv::ui::TLookupComboBox::valueChosen, this,
            [this] { ArmazemGrelhasAlterado(); });

    pcGrelhas = new QTabWidget;
    pcGrelhas->setObjectName(QStringLiteral("pcGrelhas"));
    raiz->addWidget(pcGrelhas, 1);
    auto* grelha = new QWidget;
    auto* gl = new QVBoxLayout(grelha);
    GrelhasGrid = new kv::ui::TDBGrid;
    GrelhasGrid->setObjectName(QStringLiteral("GrelhasGrid"));
    gl->addWidget(GrelhasGrid);
    pcGrelhas->addTab(grelha, QStringLiteral("Grelha"));
    GrelhasBandedView = new TGrelhasBandedView(DataModule(), GrelhasGrid, this);
    GrelhasBandedView->SetTables(nullptr, ibtPrincipal, &m_dados->TabGrelhasLinhas(), nullptr);
    // The reference is put together from the article code, the row caption and the cell caption,
    // in that order and without separators: code "A1", row "AZUL" and cell "M" give "A1AZULM". The
    // "Lista" tab needs no such step, since its rows carry REFERENCIA.
    GrelhasBandedView->NotifyEvent = [this](TGrelhasBandedView& v) {
        AbrirReferenciaGrelha(ibtPrincipal->value(QStringLiteral("CODIGO")).toString() +
                              v.FocusedRowCaption() + v.FocusedCellCaption());
    };
    // Works with the article's own read and update transactions instead of opening others.
    // RemoverMedida and EliminarGrelha do their deletions through this object.
    Grelha = new TGrelhas(DataModule(), &ibtPrincipal->readTransaction(), &ibtPrincipal->updateTransaction(),
                          this);

    auto* lista = new QWidget;
    auto* ll = new QVBoxLayout(lista);
    using C = kv::ui::TGridViewColumn;
    // HOR is the colour and VER the size, the same pairing that AdicionarMedida uses for the
    // GRELHAS_MEDIDA fields. Colour, size and stock are read-only; the other columns can be edited
    // in place.
    kv::ui::TGridView colunas{
        .columns = {C{.field = "HOR", .caption = QStringLiteral("COR"), .readOnly = true, .width = 70},
                    C{.field = "VER", .caption = QStringLiteral("TAMANHO"), .readOnly = true, .width = 80},
                    C{.field = "REFERENCIA", .caption = Utf8("REFERÊNCIA"), .width = 150},
                    C{.field = "CODIGO_BARRAS1", .caption = Utf8("CÓDIGO BARRAS 1"), .width = 140},
                    C{.field = "CODIGO_BARRAS2", .caption = Utf8("CÓDIGO BARRAS 2"), .width = 140},
                    C{.field = "CODIGO_BARRAS3", .caption = Utf8("CÓDIGO BARRAS 3"), .width = 140},
                    C{.field = "ORDEM", .caption = QStringLiteral("ORDEM"), .width = 70},
                    C{.field = "OBS", .caption = Utf8("OBSERVAÇÕES"), .width = 200},
                    C{.field = "STOCK", .caption = QStringLiteral("STOCK"), .readOnly = true, .width = 80}}};
    StkGrelhasListDBGrid =
        AddSatelliteGrid(QStringLiteral("Grelhas"), Utf8("Referências"), colunas, ll, true);
    StkGrelhasListDBGrid->setObjectName(QStringLiteral("StkGrelhasListDBGrid"));
    // A double-click opens the reference's card; typing edits the cell.
    StkGrelhasListDBGrid->view()->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                                  QAbstractItemView::AnyKeyPressed);
    // Checked at the time of the click, because the list may be closed or have no row to take a
    // reference from.
    connect(StkGrelhasListDBGrid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        kv::FibDataSet& g = m_dados->Grelhas();
        if (g.active() && !g.isEmpty())
            AbrirReferenciaGrelha(g.value(QStringLiteral("REFERENCIA")).toString());
    });
    pcGrelhas->addTab(lista, QStringLiteral("Lista"));

    ActivateWhenShown(tsGrelhas, QStringLiteral("Grelhas"));
    // The list is activated through its satellite name, but the banded grid is loaded by hand, so
    // it needs its own hook for the moment the page appears.
    WhenPageShown(tsGrelhas, [this] { CarregarGrelha(); });
    // Opening, moving, saving and cancelling can each change the current article or its
    // TEM_GRELHAS, so all four lead to a reload. While controls are disabled or the page is hidden
    // nothing is read; the page hook above catches up later. CarregarGrelha itself drops calls
    // that would load the same thing twice.
    for (DataSet::Handler* h : {&ibtPrincipal->afterOpen, &ibtPrincipal->afterScroll,
                                &ibtPrincipal->afterPost, &ibtPrincipal->afterCancel})
        h->add([this](DataSet& ds) {
            if (!ds.controlsDisabled() && IsPageShown(tsGrelhas)) CarregarGrelha();
        });

    // Creates one command, stores it in the given member and adds it to the page's bar. The
    // handler keeps its own copy of run, since the parameter ends with this call. Catching here is
    // what lets AdicionarMedida, RemoverMedida, EliminarGrelha and CriarCodBarrasGrelhas throw
    // freely: an Abort ends the command in silence and other exceptions are reported.
    auto accao = [this, bar](QAction*& a, const char* nome, const char* texto, std::function<void()> run) {
        a = new QAction(Utf8(texto), this);
        a->setObjectName(QLatin1String(nome));
        connect(a, &QAction::triggered, this, [this, run] {
            try {
                run();
            } catch (const kv::Abort&) {
            } catch (const std::exception& e) {
                ReportActionError(e);
            }
        });
        bar->addAction(a);
    };
    accao(actAdicionarCor, "actAdicionarCor", "Adicionar Cor", [this] { AdicionarMedida(tmCor); });
    accao(actAdicionarTamanho, "actAdicionarTamanho", "Adicionar Tamanho",
          [this] { AdicionarMedida(tmTamanho); });
    accao(actRemoverCor, "actRemoverCor", "Remover Cor", [this] { RemoverMedida(tmCor); });
    accao(actRemoverTamanho, "actRemoverTamanho", "Remover Tamanho", [this] { RemoverMedida(tmTamanho); });
    accao(actEliminarGrelha, "actEliminarGrelha", "Eliminar Grelha", [this] { EliminarGrelha(); });
    accao(actCriarCodBarras, "actCriarCodBarras", "Criar C. Barras", [this] { CriarCodBarrasGrelhas(); });
    actCriarCodBarras->setToolTip(
        Utf8("Cria códigos de barra para todas as referências que ainda não tenham."));
}

// Shows the grid of the current article, and offers to create one when the article is marked as
// having grids but none is found. It is called from many events, so it first rules out the cases
// with nothing to do.
void TFichaArtigosForm::CarregarGrelha() {
    if (!ibtPrincipal->active()) return;
    // Only the value 1 counts; a null reads as 0 and hides the grid.
    const bool tem =
        !ibtPrincipal->isEmpty() && ibtPrincipal->value(QStringLiteral("TEM_GRELHAS")).toInt() == 1;
    // Set before the repeat check below. Going from article A to one without grids and back to A
    // hides the grid and then shows it again, although the check finds A already loaded and skips
    // the read.
    GrelhasGrid->setVisible(tem);
    if (!tem) return;
    const int armazem = lcbArmazemGrelhas->value().toInt();
    const QString codigo = ibtPrincipal->value(QStringLiteral("CODIGO")).toString();
    // Skips the load when neither code nor warehouse has changed. With "A1" and warehouse 1
    // remembered, another call for "A1" and 1 stops here, while "A1" and 2 goes on. grelhaAlterada
    // clears the remembered code to get past this test.
    if ((codigo == m_lastGrelhasCodigo && armazem == m_lastGrelhasArmazem) || !IsPageShown(tsGrelhas)) return;
    try {
        GrelhasBandedView->Load(codigo, -1, armazem, true);
        if (!GrelhasBandedView->TemGrelhas()) {
            // Each path that creates a grid breaks out to the second load below. A refusal returns
            // before the code is remembered, so the offer comes up again on the next call.
            switch (ShowCriaGrelhaInfo()) {
            case TCriaGrelhaInfoForm::kAutomatica:
                m_dados->CriarGrelhaAutomatica();
                break;
            case TCriaGrelhaInfoForm::kPersonalizada: {
                // Either no window or an unsuccessful Execute means there is no new grid to show.
                TCriarGrelhaForm* f = EnsureCriarGrelhaForm();
                if (!f || !f->Execute(codigo, ibtPrincipal, &m_dados->ArtigosGrelhas(),
                                      &ibtPrincipal->updateTransaction(), 0))
                    return;
                break;
            }
            default:
                return;
            }
            // The first load found nothing, so the view has to be read again to show what was just
            // created. The list is refreshed only if active; otherwise it has no rows on screen to
            // bring up to date.
            GrelhasBandedView->Load(codigo, -1, armazem, true);
            kv::TMasterDetailLink& lista = m_dados->Ligacao(QStringLiteral("Grelhas"));
            if (lista.IsActive()) lista.Refresh();
        }
        // Remembered only after a load that went through. The warehouse is not recorded here but
        // in ArmazemGrelhasAlterado.
        m_lastGrelhasCodigo = codigo;
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// To be called after a colour, a size or the whole grid has been added or removed. Code and
// warehouse are still the same at that point, so without clearing the remembered code
// CarregarGrelha would take the old grid for current. If the reload finds no grid while
// TEM_GRELHAS is still 1, the user is offered a new one.
void TFichaArtigosForm::grelhaAlterada() {
    kv::TMasterDetailLink& lista = m_dados->Ligacao(QStringLiteral("Grelhas"));
    if (lista.IsActive()) lista.Refresh();
    m_lastGrelhasCodigo.clear();
    CarregarGrelha();
}

// The rights come before the question, so a user who may not create is not asked. The measure
// passed on is GRELHAS_MEDIDA_HOR for a colour and GRELHAS_MEDIDA_VER for a size. Both views are
// read again once Execute returns.
void TFichaArtigosForm::AdicionarMedida(TGrelhasTipoMedida tipo) {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    if (!UserAcessos().Cria(kMenu)) return;
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo adicionar uma medida?"))) return;
    TCriaGrelha2Form* f = EnsureCriaGrelha2Form();
    if (!f) return;
    f->Execute(ibtPrincipal->value(QStringLiteral("CODIGO")).toString(),
               ibtPrincipal
                   ->value(tipo == tmCor ? QStringLiteral("GRELHAS_MEDIDA_HOR")
                                         : QStringLiteral("GRELHAS_MEDIDA_VER"))
                   .toString(),
               ibtPrincipal->value(QStringLiteral("NOME")).toString(), tipo,
               ibtPrincipal->updateTransaction());
    grelhaAlterada();
}

void TFichaArtigosForm::RemoverMedida(TGrelhasTipoMedida tipo) {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    // Taken from the focus in the banded grid, not from the row selected in "Lista": the row
    // caption names the colour, the cell caption the size. An empty caption means there is nothing
    // to remove.
    const QString medida =
        tipo == tmCor ? GrelhasBandedView->FocusedRowCaption() : GrelhasBandedView->FocusedCellCaption();
    if (medida.isEmpty()) return;
    if (!UserAcessos().Elimina(kMenu)) return;
    if (!kv::ConfirmBox(tipo == tmCor ? QStringLiteral("Quer mesmo eliminar esta cor?")
                                      : QStringLiteral("Quer mesmo eliminar este tamanho?")))
        return;
    // Removes the measure by article code and caption, so it concerns the whole colour or size and
    // not just the focused cell.
    Grelha->DelMedida(tipo, ibtPrincipal->value(QStringLiteral("CODIGO")).toString(), medida);
    grelhaAlterada();
}

void TFichaArtigosForm::EliminarGrelha() {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    if (!UserAcessos().Elimina(kMenu)) return;
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo eliminar a grelha?"))) return;
    Grelha->DelGrelha(ibtPrincipal->value(QStringLiteral("CODIGO")).toString());
    grelhaAlterada();
}

void TFichaArtigosForm::CriarCodBarrasGrelhas() {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    if (!UserAcessos().Cria(kMenu)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on leaving the method, also when the call below throws. The wait cursor
    // is therefore gone before the command's handler reports the error.
    struct Restaurar {
        ~Restaurar() { QApplication::restoreOverrideCursor(); }
    } restaurar;
    m_dados->CriarCodBarrasGrelhas();
}

// The order matters. CarregarGrelha compares the new choice with m_lastGrelhasArmazem, so that
// field is updated last: going from 1 to 2, an earlier update would make it compare 2 with 2 and
// skip the load.
void TFichaArtigosForm::ArmazemGrelhasAlterado() {
    CarregarGrelha();
    kv::TMasterDetailLink& lista = m_dados->Ligacao(QStringLiteral("Grelhas"));
    const int armazem = lcbArmazemGrelhas->value().toInt();
    // Passed on before the list can be activated, so that a list first opened here already has its
    // warehouse.
    m_dados->SetArmazemGrelhas(armazem);
    if (!lista.IsActive() && IsPageShown(tsGrelhas)) lista.SetActive(true);
    m_lastGrelhasArmazem = armazem;
}

// Both the banded grid and the list end here with a finished reference; the article code is added
// from the current record.
void TFichaArtigosForm::AbrirReferenciaGrelha(const QString& referencia) {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    // The card the command opens: one window for both.
    if (auto* ficha = qobject_cast<TFichaReferenciasForm*>(
            EnsureRegisteredWindow(QStringLiteral("EnsureFichaReferenciasForm"))))
        ficha->Execute(referencia, ibtPrincipal->value(QStringLiteral("CODIGO")).toString());
}
