#include "works/common/windows/LoteLinhasForm.h"

#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/engine/LoteLinhas.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace lote_linhas_form_int {

QAction* AccaoGrande(QObject* parent, const char* name, const QString& text) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(kv::ui::ImageList::glyphIcon(text.left(1), kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

} // namespace lote_linhas_form_int

TLoteLinhasForm::TLoteLinhasForm(TMyDM& dm, kv::TLoteLinhas& lote, const TTextos& textos, QWidget* parent)
    : TContentForm(dm, parent), m_lote(lote) {
    using lote_linhas_form_int::AccaoGrande;
    actGuardar = AccaoGrande(this, "actGuardar", textos.guardar);
    actCancelar = AccaoGrande(this, "actCancelar", textos.cancelar);
    actSair = AccaoGrande(this, "actSair", textos.sair);
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Linhas"));
    for (QAction* a : {actGuardar, actCancelar, actSair}) bar->addLargeButton(a);

    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&lote.Linhas());
    WireRecordActions(Accoes, nullptr);
    const struct {
        TDataSetActions::Kind kind;
        Qt::Key tecla;
    } accoes[] = {{TDataSetActions::Insert, Qt::Key_I},
                  {TDataSetActions::Post, Qt::Key_G},
                  {TDataSetActions::Edit, Qt::Key_A},
                  {TDataSetActions::Cancel, Qt::Key_C},
                  {TDataSetActions::Delete, Qt::Key_E}};
    bar = AddBar(QStringLiteral("Edição"));
    for (const auto& a : accoes) {
        QAction* q = Accoes->action(a.kind);
        q->setShortcut(QKeySequence(textos.teclas | a.tecla));
        q->setShortcutContext(Qt::WindowShortcut);
        addAction(q);
        bar->addSmallButton(q);
    }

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
    m_lote.Fechar();
    Fechado();
}

bool TLoteLinhasForm::HasUnsavedChanges() {
    return m_lote.TemLinhas() || TContentForm::HasUnsavedChanges();
}

QString TLoteLinhasForm::DiscardQuestion() const {
    return QStringLiteral("Existem registos por guardar. Pretende sair?");
}

void TLoteLinhasForm::closeEvent(QCloseEvent* e) {
    const bool visivel = !isHidden();
    const QPointer<TLoteLinhasForm> self(this);
    TContentForm::closeEvent(e);
    if (!self || !visivel || !e->isAccepted() || !isHidden()) return;
    // Lines not saved are dropped with the window (the user said so).
    m_lote.Fechar();
    Fechado();
}
