// The record windows' spreadsheet page: the sheet is made when its page is first about
// to show, follows the main data set's record and is written by its posts.
#include "core/forms/windows/ContentFormBase.h"

#include "core/forms/windows/EmbeddedSheet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"

#include <QTabWidget>
#include <QVBoxLayout>

using kv::DataSet;

namespace content_folha_int {
const QString kCampo = QStringLiteral("FOLHA_CALCULO");
} // namespace content_folha_int

QWidget* TContentBaseForm::AddFolhaCalculoPage(QTabWidget* tabs, const QString& caption) {
    m_folhaTabs = tabs ? tabs : pcMain;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsFolhaCalculo"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_folhaPage = page;
    m_folhaTabAnterior = m_folhaTabs->currentIndex();
    m_folhaTabs->addTab(page, caption);
    connect(m_folhaTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_folhaTabs->widget(index) != m_folhaPage) m_folhaTabAnterior = index;
    });
    WhenPageShown(page, [this] { folhaPageShown(); });
    return page;
}

TEmbeddedSheet* TContentBaseForm::FolhaCalculo() const {
    return EmbeddedSheetOf(EmbeddedFolhaCalculoForm.data());
}

void TContentBaseForm::folhaPageShown() {
    if (!EmbeddedFolhaCalculoForm) {
        if (!CreateEmbeddedFolhaCalculoForm(EmbeddedFolhaCalculoForm, m_folhaPage)) {
            // Without the sheet the page does not show.
            m_folhaTabs->setCurrentIndex(m_folhaTabAnterior);
            return;
        }
        // A record being inserted or no data: nothing to load yet.
        const kv::DataSetState s = ibtPrincipal->state();
        if (s != kv::DataSetState::Browse && s != kv::DataSetState::Edit) return;
        runAction([this] { FolhaCalculo()->LoadFromDataSet(ibtPrincipal->findField(content_folha_int::kCampo)); });
    }
}

void TContentBaseForm::carregarFolha() {
    TEmbeddedSheet* folha = FolhaCalculo();
    if (!folha || ibtPrincipal->controlsDisabled()) return;
    // A blob that is no workbook is said; the record shows all the same.
    runAction([&] { folha->LoadFromDataSet(ibtPrincipal->findField(content_folha_int::kCampo)); });
}

void TContentBaseForm::gravarFolha(DataSet& ds) {
    TEmbeddedSheet* folha = FolhaCalculo();
    if (!folha || &ds != ibtPrincipal || ds.controlsDisabled()) return;
    folha->SaveToDataSet(ds.findField(content_folha_int::kCampo));
}

bool TContentBaseForm::perguntarFolha() {
    TEmbeddedSheet* folha = FolhaCalculo();
    if (!folha || m_folhaPerguntando || !folha->ChangedSinceLoaded()) return true;
    if (m_folhaFica) return false;
    DataSet& ds = *ibtPrincipal;
    // A record in edit takes the sheet with its own post.
    if (!ds.active() || ds.isEditing() || ds.isEmpty() || ds.controlsDisabled()) return true;
    m_folhaPerguntando = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{m_folhaPerguntando};
    const int resposta = kv::AskConfirmCancel(
        QString::fromUtf8("Quer guardar as alterações que fez a \"Folha de Cálculo\"?"));
    if (resposta == kv::AnswerCancel) {
        // An opening closes the data again after a refusal: it is not asked twice.
        if (m_folhaAbrindo) m_folhaFica = true;
        return false;
    }
    if (resposta == kv::AnswerYes) {
        ds.edit();
        ds.post();
        return true;
    }
    // No: what the record holds comes back.
    runAction([&] { folha->LoadFromDataSet(ds.findField(content_folha_int::kCampo)); });
    return true;
}

void TContentBaseForm::hookFolhaCalculo(DataSet& ds) {
    auto deste = [this, &ds] { return &ds == ibtPrincipal; };
    // A record that goes is not asked about.
    ds.beforeDelete.add([this, deste](DataSet&) {
        if (deste()) m_folhaEliminando = true;
    });
    ds.afterDelete.add([this](DataSet&) { m_folhaEliminando = false; });
    auto antesDeSair = [this, deste](DataSet&) {
        if (!deste()) return;
        if (m_folhaEliminando) {
            m_folhaEliminando = false;
            return;
        }
        if (!perguntarFolha()) throw kv::Abort();
    };
    ds.beforeScroll.add(antesDeSair);
    ds.beforeClose.add(antesDeSair);
    auto depois = [this, deste](DataSet&) {
        if (deste()) carregarFolha();
    };
    // An opening scrolls too.
    ds.afterScroll.add(depois);
}

bool TContentBaseForm::HasUnsavedChanges() {
    TEmbeddedSheet* folha = FolhaCalculo();
    return (folha && folha->ChangedSinceLoaded()) || TContentForm::HasUnsavedChanges();
}

bool TContentBaseForm::AskBeforeClose() {
    TEmbeddedSheet* folha = FolhaCalculo();
    if (!folha || !folha->ChangedSinceLoaded() || ibtPrincipal->isEditing()) return TContentForm::AskBeforeClose();
    bool fica = false;
    runAction([&] { fica = !perguntarFolha(); });
    // A post that failed was said and leaves the record in edit: the window stays.
    if (fica || ibtPrincipal->isEditing() || folha->ChangedSinceLoaded()) return false;
    return !TContentForm::HasUnsavedChanges() || TContentForm::AskBeforeClose();
}

void TContentBaseForm::DiscardChanges() {
    TContentForm::DiscardChanges();
    // The sheet shows the record again, without what was dropped.
    if (TEmbeddedSheet* folha = FolhaCalculo(); folha && folha->ChangedSinceLoaded() && ibtPrincipal->active())
        runAction([&] { folha->LoadFromDataSet(ibtPrincipal->findField(content_folha_int::kCampo)); });
}
