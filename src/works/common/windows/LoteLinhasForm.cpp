/*
 * Shows a batch's lines in an editable grid and passes saving, cancelling and deleting on to the
 * batch object, which the window holds by reference and which must outlive it. Mostrar opens the
 * window as a tab or modally. The batch is closed, and Fechado called, after the modal loop ends
 * or from closeEvent when the window is hidden by its close.
 */
#include "works/common/windows/LoteLinhasForm.h"

#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/common/windows/AccoesObras.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

TLoteLinhasForm::TLoteLinhasForm(TMyDM& dm, kv::TLoteLinhas& lote, const TTextos& textos, QWidget* parent)
    : TContentForm(dm, parent), m_lote(lote) {
    actGuardar = AccaoObras(this, "actGuardar", textos.guardar);
    actCancelar = AccaoObras(this, "actCancelar", textos.cancelar);
    actSair = AccaoObras(this, "actSair", textos.sair);
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Linhas"));
    for (QAction* a : {actGuardar, actCancelar, actSair}) bar->addLargeButton(a);

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&lote.Linhas());
    WireRecordActions(Accoes, nullptr);
    AccoesEdicao(*this, *Accoes, textos.teclas, *AddBar(QStringLiteral("Edição")), false);

    Cabecalho = new QHBoxLayout;
    Cabecalho->setContentsMargins(4, 4, 4, 4);
    BodyLayout()->addLayout(Cabecalho);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridLinhas"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    Grid->setSortingAllowed(false);
    BodyLayout()->addWidget(Grid, 1);

    auto* rodape = new QHBoxLayout;
    btnEliminarTodas = new QPushButton(QStringLiteral("Eliminar todas as linhas"));
    btnEliminarTodas->setObjectName(QStringLiteral("btnEliminarTodas"));
    rodape->addWidget(btnEliminarTodas);
    rodape->addStretch(1);
    BodyLayout()->addLayout(rodape);

    connect(actGuardar, &QAction::triggered, this, [this] {
        // The cell being typed is committed first so that the save includes it. The result of
        // Guardar is not used: the window stays open either way, and the row actions are refreshed
        // to match the lines.
        Grid->commitEditor();
        Guardar();
        Accoes->updateStates();
    });
    connect(actCancelar, &QAction::triggered, this, [this] {
        Grid->commitEditor();
        m_lote.AnularLinhas(true);
    });
    connect(btnEliminarTodas, &QPushButton::clicked, this, [this] { m_lote.EliminarTodas(); });
    // Leaving is never a save: the question comes first whichever way.
    connect(actSair, &QAction::triggered, this, [this] {
        // A modal window must end its dialog loop through reject(), while a tab goes through
        // close() and so reaches closeEvent.
        if (IsShownModal())
            reject();
        else
            close();
    });
}

TLoteLinhasForm::~TLoteLinhasForm() = default;

bool TLoteLinhasForm::Guardar() {
    return m_lote.Guardar();
}

void TLoteLinhasForm::Mostrar() {
    Accoes->updateStates();
    // Inside another window (a tab) it is shown there; on its own it is modal.
    if (!isWindow()) {
        show();
        return;
    }
    ShowModal();
    // Reached only when the modal loop is over. A tab returned above while still open, and its
    // closing is done in closeEvent.
    m_lote.Fechar();
    Fechado();
}

bool TLoteLinhasForm::HasUnsavedChanges() {
    // The batch is asked first, and the base form's own check counts only when the batch has no
    // lines.
    return m_lote.TemLinhas() || TContentForm::HasUnsavedChanges();
}

QString TLoteLinhasForm::DiscardQuestion() const {
    return QStringLiteral("Existem registos por guardar. Pretende sair?");
}

void TLoteLinhasForm::closeEvent(QCloseEvent* e) {
    // Taken before the base handler runs, because afterwards it could not be told whether this
    // close was what hid the window.
    const bool visivel = !isHidden();
    const QPointer<TLoteLinhasForm> self(this);
    TContentForm::closeEvent(e);
    // The base handler may destroy the window, so `self` is tested before any member is used. A
    // refused close, or one that leaves the window showing, keeps the lines.
    if (!self || !visivel || !e->isAccepted() || !isHidden()) return;
    // Lines not saved are dropped with the window (the user said so).
    m_lote.Fechar();
    // A modal window closed from its frame may pass here and again after ShowModal in Mostrar, so
    // an override of Fechado must bear a second call.
    Fechado();
}
