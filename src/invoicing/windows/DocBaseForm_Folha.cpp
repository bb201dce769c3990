// The editors' spreadsheet page: made when first about to show, loaded with every
// document shown, written into the header right before the document is saved.
#include "invoicing/windows/DocBaseForm.h"

#include "core/forms/windows/EmbeddedSheet.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"

#include <QLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace doc_folha_int {
// Shows the spreadsheet kept in the header field FOLHA_CALCULO on a tab page of the editor. The
// sheet is created when its tab is first selected; until then EmbeddedSheetOf gives nothing, and
// loading, saving and the test for changes have no effect. The read-only choice is remembered in
// m_folhaSoLeitura, so a sheet created later starts with it.
const QString kCampo = QStringLiteral("FOLHA_CALCULO");
} // namespace doc_folha_int

void TDocBaseForm::UsarFolhaCalculo(QTabWidget* tabs, QWidget* page) {
    if (!page->layout()) new QVBoxLayout(page);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    // The index is held by a shared pointer because the handler outlives this call and must write
    // to it from a lambda that is not mutable.
    auto anterior = std::make_shared<int>(tabs->currentWidget() == page ? 0 : tabs->currentIndex());
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, page, anterior](int index) {
        if (tabs->widget(index) != page) {
            *anterior = index;
            return;
        }
        if (EmbeddedFolhaCalculoForm) return;
        // What the page said before there was a sheet goes.
        const QList<QWidget*> antes = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // The old children were listed before this call, so the new sheet is not among the widgets
        // hidden below. On failure the editor goes back to the last other tab.
        if (!CreateEmbeddedFolhaCalculoForm(EmbeddedFolhaCalculoForm, page)) {
            tabs->setCurrentIndex(*anterior);
            return;
        }
        for (QWidget* w : antes) w->hide();
        FolhaSoLeitura(m_folhaSoLeitura);
        if (!Tabelas || !Tabelas->Master->active()) return;
        // In Insert nothing is loaded here.
        const kv::DataSetState s = Tabelas->Master->state();
        if (s == kv::DataSetState::Browse || s == kv::DataSetState::Edit) CarregarFolhaCalculo();
    });
}

void TDocBaseForm::CarregarFolhaCalculo() {
    TEmbeddedSheet* folha = EmbeddedSheetOf(EmbeddedFolhaCalculoForm.data());
    if (!folha || !Tabelas) return;
    try {
        folha->LoadFromDataSet(Tabelas->Master->findField(doc_folha_int::kCampo));
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
}

void TDocBaseForm::GravarFolhaCalculo() {
    TEmbeddedSheet* folha = EmbeddedSheetOf(EmbeddedFolhaCalculoForm.data());
    if (!folha || !Tabelas) return;
    // Unlike in loading, an exception is not caught here: it reaches the caller, so a save does
    // not go on without its sheet.
    folha->SaveToDataSet(Tabelas->Master->findField(doc_folha_int::kCampo));
}

bool TDocBaseForm::FolhaCalculoAlterada() const {
    TEmbeddedSheet* folha = EmbeddedSheetOf(EmbeddedFolhaCalculoForm.data());
    return folha && folha->ChangedSinceLoaded();
}

void TDocBaseForm::FolhaSoLeitura(bool soLeitura) {
    m_folhaSoLeitura = soLeitura;
    if (TEmbeddedSheet* folha = EmbeddedSheetOf(EmbeddedFolhaCalculoForm.data())) folha->SetReadOnly(soLeitura);
}

bool TDocBaseForm::DocEditavel(int AEstado) {
    const bool editavel = (AEstado == -1 || AEstado == 0) && !m_emUso;
    DefinirEditavel(editavel);
    return editavel;
}
