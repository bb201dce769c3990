// The editor base: the pages of an editor ("pcMain") and what follows them being shown.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/MasterDetail.h"
#include "documents/engine/DocKind.h"
#include "platform/ui/DBGrid.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

void TDocBaseForm::CriarPaginasDocumento(TTotaisLinhas ATotais) {
    auto* totais = findChild<QGroupBox*>(QStringLiteral("TotaisPanel"));
    BodyLayout()->removeWidget(LinhasGridView);
    if (totais) BodyLayout()->removeWidget(totais);
    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsCabecalho = new QWidget;
    tsLinhas = new QWidget;
    tsFolhaCalculo = new QWidget;
    tsAnotacoes = new QWidget;
    tsAnexos = new QWidget;
    pcMain->addTab(tsCabecalho, QString::fromUtf8("Cabeçalho do Documento"));
    pcMain->addTab(tsLinhas, QStringLiteral("Conteúdo do Documento"));
    pcMain->addTab(tsFolhaCalculo, QString::fromUtf8("Folha de Cálculo"));
    pcMain->addTab(tsAnotacoes, QString::fromUtf8("Anotações"));
    pcMain->addTab(tsAnexos, QStringLiteral("Anexos"));
    // The lines and their totals go into their own page.
    auto* linhas = new QVBoxLayout(tsLinhas);
    linhas->setContentsMargins(0, 4, 0, 0);
    linhas->addWidget(LinhasGridView, 1);
    if (totais) {
        if (ATotais == TTotaisLinhas::Escondidos) {
            totais->hide();
        } else {
            if (ATotais == TTotaisLinhas::SoTotal) {
                // Nothing of VAT or discounts: the document's total alone.
                for (QLabel* l : {lblIliquido, lblDescontos, lblIva}) l->setVisible(false);
                for (QLabel* l : totais->findChildren<QLabel*>())
                    if (l->text() == QString::fromUtf8("Ilíquido:") || l->text() == QStringLiteral("Descontos:") ||
                        l->text() == QStringLiteral("IVA:"))
                        l->setVisible(false);
            }
            linhas->addWidget(totais);
        }
    }
    BodyLayout()->addWidget(pcMain, 1);
    UsarFolhaCalculo(pcMain, tsFolhaCalculo);
    PaginaLinhas = tsLinhas;
}

void TDocBaseForm::LigarPaginasDocumento(QWidget* APaginaLinhas) {
    CriarPaginasNotasAnexos(tsAnotacoes, tsAnexos);
    // The notes and attachments are read when their page is first shown; the lines' page
    // gives the keyboard to the grid.
    connect(pcMain, &QTabWidget::currentChanged, this, [this, APaginaLinhas] {
        if (!Tabelas) return;
        QWidget* w = pcMain->currentWidget();
        if (w == tsAnotacoes && !Tabelas->LigacaoNotas->IsActive()) Tabelas->LigacaoNotas->SetActive(true);
        if (w == tsAnexos && !Tabelas->LigacaoAnexos->IsActive()) Tabelas->LigacaoAnexos->SetActive(true);
        if (w == APaginaLinhas && isVisible()) LinhasGridView->setFocus();
    });
    pcMain->setCurrentWidget(APaginaLinhas);
}
