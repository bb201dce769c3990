// The editor base: the pages of the notes and of the attachments of a stored document.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/Reports.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/TiposDocumento.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/DocBase.h"
#include "invoicing/windows/EditQtdsForm.h"
#include "invoicing/windows/GrelhasEditForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "invoicing/windows/LotesInForm.h"
#include "invoicing/windows/LotesOutForm.h"
#include "invoicing/windows/SearchCodigosForm.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QWidgetAction>
#include <stdexcept>

// Builds the notes page and the attachments page of a document editor, then ties both to the
// tables of the document. The work has two stages: CriarPaginasNotasAnexos makes toolbars and
// grids and touches no data, and LigarNotasAnexos, which needs those grids and Tabelas, gives them
// views, data sets and event handlers. From then on an insert, edit or delete passes a rights
// check before it reaches the table, and a post may give up the document's lock for the length of
// the write. Grid buttons go to the two binding objects, which the form owns.
void TDocBaseForm::CriarPaginasNotasAnexos(QWidget* paginaNotas, QWidget* paginaAnexos) {
    // Both pages get the same layout from this lambda. The action set comes back through the
    // reference parameter, so the call itself fills NotasActions or AnexosActions, while the grid
    // is the return value.
    auto pagina = [this](QWidget* page, const char* nome, kv::ui::TDataSetActions*& accoes) {
        auto* l = new QVBoxLayout(page);
        auto* barra = new QHBoxLayout;
        accoes = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
        using K = kv::ui::TDataSetActions;
        for (K::Kind k : {K::Insert, K::Edit, K::Post, K::Cancel, K::Delete}) {
            auto* t = new QToolButton;
            // The button takes its text, icon and enabled state from the action, so it greys out
            // with the action and needs no code of its own.
            t->setDefaultAction(accoes->action(k));
            barra->addWidget(t);
        }
        barra->addStretch(1);
        l->addLayout(barra);
        auto* g = new kv::ui::TDBGrid;
        g->setObjectName(QString::fromLatin1(nome));
        l->addWidget(g, 1);
        return g;
    };
    m_paginaNotas = paginaNotas;
    m_paginaAnexos = paginaAnexos;
    NotasGrid = pagina(paginaNotas, "NotasGrid", NotasActions);
    AnexosGrid = pagina(paginaAnexos, "AnexosGrid", AnexosActions);
}

// Does nothing without tables or without the grid, and only once per form: m_notasBinding is set
// near the end and marks the work as done. Without that guard a second call would add each handler
// twice, and a delete would ask its question twice.
void TDocBaseForm::LigarNotasAnexos() {
    if (!Tabelas || !NotasGrid || m_notasBinding) return;
    TMyDM& dm = DataModule();
    kv::ui::AssignView(*NotasGrid, GridViewRepositoryNotasBTV(), Tabelas->Notas);
    kv::ui::AssignView(*AnexosGrid, GridViewRepositoryAnexosBTV(), Tabelas->Anexos);
    NotasActions->setDataSet(Tabelas->Notas);
    AnexosActions->setDataSet(Tabelas->Anexos);
    NotasActions->onError =
        AnexosActions->onError = [](const std::exception& e) { kv::ReportError(kv::ui::ErrorText(e)); };
    for (kv::FibDataSet* ds : {Tabelas->Notas, Tabelas->Anexos}) {
        // Adds a handler and stores the closure that removes it again. The closure keeps a
        // reference to the event inside the data set, so m_desligarNotas has to be run while
        // Tabelas->Notas and Tabelas->Anexos still exist.
        auto ligar = [this](auto& evento, auto f) {
            const auto id = evento.add(std::move(f));
            m_desligarNotas << [&evento, id] { evento.remove(id); };
        };
        // The link refuses a document not stored yet ("Guarde o documento primeiro!!").
        ligar(ds->beforeInsert, [this](kv::DataSet&) {
            // Throwing from the before event is what stops the operation; returning normally lets
            // it go on. The rights are those of the editor's own HelpContext, the same for notes
            // and attachments.
            if (!TUserAcessos(DataModule()).Cria(HelpContext, !AvisarDireitosNotas)) throw kv::Abort();
        });
        ligar(ds->beforeEdit, [this](kv::DataSet&) {
            if (!TUserAcessos(DataModule()).Altera(HelpContext, !AvisarDireitosNotas)) throw kv::Abort();
        });
        ligar(ds->beforeDelete, [this](kv::DataSet&) {
            // The right is tested first, so a user who may not delete is never asked to confirm.
            if (!TUserAcessos(DataModule()).Elimina(HelpContext, !AvisarDireitosNotas) ||
                !kv::AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?")))
                throw kv::Abort();
        });
        // A note hangs from the document row this editor holds locked: the lock is given
        // up for the note's own write and taken again after it (or soon after a refusal).
        ligar(ds->beforePost, [this](kv::DataSet&) {
            // Leaves the lock alone when this editor does not need to release it, or when it does
            // not hold it at this moment.
            if (!NotasLargamBloqueio || !DocumentoBloqueado()) return;
            Desbloquear();
            // Queued, so it runs after the post has returned to the event loop. A refused post
            // never reaches afterPost, and this call is then the one that takes the lock back.
            // After a good post both calls run, so RetomarBloqueio must accept a lock that is
            // already held.
            QMetaObject::invokeMethod(
                this, [this] { RetomarBloqueio(); }, Qt::QueuedConnection);
        });
        ligar(ds->afterPost, [this](kv::DataSet&) { RetomarBloqueio(); });
    }
    m_anexosBlob = std::make_unique<kv::AnexoBlobTableOwn>(dm.WorkDatabase(), Tabelas->Kind.Anexos);
    m_notasBinding = std::make_unique<kv::AnexosNotasBinding>(dm.Anexos(), *Tabelas->Notas);
    // The binding gets a plain pointer to the blob table, which m_anexosBlob owns: the blob table
    // has to be created first and must outlive the binding. The notes binding is given none.
    m_anexosBinding =
        std::make_unique<kv::AnexosNotasBinding>(dm.Anexos(), *Tabelas->Anexos, m_anexosBlob.get());
    // The handlers read the binding at the time of the click, so both bindings must stay alive for
    // as long as the grids can be clicked.
    connect(NotasGrid, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString&, int botao) { m_notasBinding->NotasButtonClick(botao); });
    connect(AnexosGrid, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString&, int botao) { m_anexosBinding->ExecuteAnexosTableAction(botao); });
}
