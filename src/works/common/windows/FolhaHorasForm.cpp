/*
 * Runs a sheet whose rows are edited in place under a box that steps through the records. Montar
 * builds the window around the sheet object and must come before Execute, which opens the files,
 * gives the grid its view and shows the window. A change of record goes through GravarLinha first
 * and then reopens the rows. m_concluido tells whether the sheet's work has ended, and done() uses
 * it to conclude just once before the files are closed.
 */
#include "works/common/windows/FolhaHorasForm.h"

#include "core/forms/windows/MemoEditForm.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"
#include "works/common/engine/FolhaHoras.h"
#include "works/common/windows/AccoesObras.h"
#include "works/common/windows/ObraKeyBox.h"

#include <QAction>
#include <QLayout>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

TFolhaHorasForm::~TFolhaHorasForm() = default;

void TFolhaHorasForm::Montar(kv::TFolhaHoras* folha, int menu, TObraKeyBox* chave, QLayout* cabecalho) {
    m_folha = folha;
    m_menu = menu;
    m_chave = chave;
    HelpContext = menu;

    actGuardarSair = AccaoObras(this, "actGuardarSair", QStringLiteral("Guardar e Sair"));
    actCancelarSair = AccaoObras(this, "actCancelarSair", QStringLiteral("Cancelar e Sair"));
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Registo"));
    for (QAction* a : {actGuardarSair, actCancelarSair}) bar->addLargeButton(a);
    Accoes = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    Accoes->setDataSet(&folha->Horas());
    WireRecordActions(Accoes, nullptr);
    AccoesEdicao(*this, *Accoes, Qt::AltModifier, *AddBar(QStringLiteral("Edição")), false);

    chave->setLista(&folha->Chaves());
    // The box asks this before each move, so a row that cannot be posted keeps the sheet on its
    // record.
    chave->podeMudar = [this] { return GravarLinha(); };
    connect(chave, &TObraKeyBox::obraMudou, this, [this] {
        // The rows of the new record are opened first, since the states of the row actions depend
        // on them.
        DataModule().Guard([&] { m_folha->AbrirHoras(); });
        Accoes->updateStates();
    });
    BodyLayout()->addWidget(chave);
    if (cabecalho) BodyLayout()->addLayout(cabecalho);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridHoras"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TFolhaHorasForm::BotaoColuna);
    BodyLayout()->addWidget(Grid, 1);

    connect(actGuardarSair, &QAction::triggered, this, [this] {
        // The text still in the cell's editor must reach the row before the sheet is concluded, or
        // it would be left out. If Concluir refuses, the window stays open.
        Grid->commitEditor();
        if (!m_folha->Concluir()) return;
        // Set before accept(), so that done() does not conclude the sheet a second time.
        m_concluido = true;
        accept();
    });
    connect(actCancelarSair, &QAction::triggered, this, [this] {
        Grid->cancelEditor();
        // When there is nothing to cancel or the user answers no, m_concluido stays false and
        // reject() takes the ordinary way out through done(), with its close check and Concluir.
        if (m_folha->TemAlteracoes() &&
            kv::AskConfirm(QStringLiteral("Tem a certeza que quer cancelar todas as alterações que fez?"))) {
            m_folha->Anular();
            m_concluido = true;
        }
        reject();
    });
    resize(1100, 640);
}

bool TFolhaHorasForm::GravarLinha() {
    Grid->commitEditor();
    return m_folha->Gravar();
}

bool TFolhaHorasForm::HasUnsavedChanges() {
    // m_concluido starts true, so before the first Execute the answer is false and m_folha is not
    // touched.
    return !m_concluido && m_folha->TemAlteracoes();
}

bool TFolhaHorasForm::Execute() {
    // The access right comes before any file is opened, so a refusal leaves nothing to close.
    if (!UserAcessos().Acede(m_menu)) return false;
    m_folha->OpenFiles();
    m_concluido = false;
    // The view needs the rows' fields, known once they are open.
    const bool vistaNova = !m_vista && m_folha->Horas().active();
    if (vistaNova) {
        kv::ui::AssignView(*Grid, Vista(), &m_folha->Horas());
        m_vista = true;
    }
    Preparar(vistaNova);
    m_chave->Actualizar();
    Accoes->updateStates();
    // Inside another window (a tab) it is shown there; on its own it is modal.
    if (!isWindow())
        show();
    else
        ShowModal();
    return true;
}

// Ends the sheet whichever way it is left. A refusal by CanClose or by Concluir returns early,
// with the window and its files still open. Once m_concluido is true the block is skipped, so a
// second call cannot commit again.
void TFolhaHorasForm::done(int result) {
    if (!m_concluido) {
        // Every way out but a confirmed cancel commits what the sheet wrote.
        if (result != QDialog::Accepted) {
            // A window already hidden is not asked about, as there is nothing on screen to go back
            // to.
            if (!isHidden() && !CanClose()) return;
            DiscardChanges();
        }
        if (!m_folha->Concluir()) return;
        m_concluido = true;
    }
    TContentForm::done(result);
    m_folha->CloseFiles();
}

void TFolhaHorasForm::BotaoColuna(const QString& field, int) {
    kv::DataSet& h = m_folha->Horas();
    if (!h.active()) return;
    // Ends the cell's editor first, so that its old text is not written over the value the button
    // sets.
    Grid->commitEditor();
    try {
        // An Abort ends the action silently, while other standard exceptions are reported to the
        // user.
        BotaoHoras(DataModule(), h, field);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

bool BotaoHoras(TMyDM& dm, kv::DataSet& h, const QString& field) {
    if (field == QLatin1String("RUBRICA_ID")) {
        // With no row there is nothing to clear, yet the button counts as handled.
        if (h.isEmpty() && !h.isEditing()) return true;
        // A row only being looked at is put in edit before its field is set to null. It is not
        // posted here, so the change can still be cancelled.
        if (!h.isEditing()) h.edit();
        h.setValue(field, QVariant());
        return true;
    }
    const bool obra = field == QLatin1String("OBRA_ID");
    // False tells the caller that the column is not one of these, so it may handle the button
    // itself.
    if (field != QLatin1String("OBS") && !obra && field != QLatin1String("PESSOAL_ID")) return false;
    // The note and the pickers act on a row being typed.
    if (!h.isEditing()) return true;
    if (field == QLatin1String("OBS")) {
        if (TMemoEditForm* f = EnsureMemoEditForm())
            f->Execute(&h.fieldByName(field), QStringLiteral("Observação"));
        return true;
    }
    QVariant id;
    qint64 linha = -1;
    const bool escolheu = obra ? EnsureObrasSearchForm(dm).Execute(id, linha, true)
                               : EnsurePessoalSearchForm(dm).Execute(id, linha, true);
    // A picker closed without a choice, or one that gives a null id, leaves the field as it was.
    if (escolheu && !id.isNull()) h.setValue(field, id);
    return true;
}
