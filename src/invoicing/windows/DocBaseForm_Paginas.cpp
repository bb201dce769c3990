// The editor base: the pages of an editor ("pcMain") and what follows them being shown.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/MasterDetail.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/RibbonBar.h"
#include "documents/windows/DocGridViews.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

// Lays out a document editor as a set of tabs and builds the pieces that go on them: user fields,
// observations, the entity box and the warehouse choice. CriarPaginasDocumento comes first, as it
// creates pcMain and the pages; LigarPaginasDocumento then fills the notes and attachments pages
// and reacts to tab changes, loading their data only when needed. The field builders bind their
// editors to the header through MasterBinder, and TitulosCamposUtilizador later renames the user
// field boxes from the configuration. The remaining methods adapt the ribbon and the header strip
// for editors that post to stocks only.
void TDocBaseForm::CriarPaginasDocumento(TTotaisLinhas ATotais) {
    auto* totais = findChild<QGroupBox*>(QStringLiteral("TotaisPanel"));
    // The grid and the totals already sit in the body layout. Taking them out neither deletes nor
    // hides them; they keep their parent until the layout of the lines page adopts them.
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
            // Hidden but not deleted: the panel stays a child of the form, so the labels in it
            // remain valid for code that still writes to them.
            totais->hide();
        } else {
            m_soTotal = ATotais == TTotaisLinhas::SoTotal;
            if (m_soTotal) {
                // Nothing of VAT or discounts: the document's total alone.
                for (QLabel* l : {lblIliquido, lblDescontos, lblIva}) l->setVisible(false);
                // The captions are found by their exact text. If one is reworded where the panel
                // is built, it must be changed here too, or it stays visible beside a hidden
                // value.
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

// Needs the pages made by CriarPaginasDocumento. APaginaLinhas is passed in because the page that
// holds the lines need not be tsLinhas.
void TDocBaseForm::LigarPaginasDocumento(QWidget* APaginaLinhas) {
    CriarPaginasNotasAnexos(tsAnotacoes, tsAnexos);
    // The notes and attachments are read when their page is first shown; the lines' page
    // gives the keyboard to the grid.
    connect(pcMain, &QTabWidget::currentChanged, this, [this, APaginaLinhas] {
        if (!Tabelas) return;
        QWidget* w = pcMain->currentWidget();
        // IsActive keeps the link from being activated again each time the user returns to the
        // page.
        if (w == tsAnotacoes && !Tabelas->LigacaoNotas->IsActive()) Tabelas->LigacaoNotas->SetActive(true);
        if (w == tsAnexos && !Tabelas->LigacaoAnexos->IsActive()) Tabelas->LigacaoAnexos->SetActive(true);
        // The visibility test keeps the grid from being given the focus while the form is still
        // being built, as happens with the setCurrentWidget call below.
        if (w == APaginaLinhas && isVisible()) LinhasGridView->setFocus();
    });
    // Done after the connect, so this first switch already passes through the handler when it
    // changes the current page.
    pcMain->setCurrentWidget(APaginaLinhas);
}

// ---------------------------------------------------------------- the header's own pages

void TDocBaseForm::CriarCamposUtilizador(QTabWidget* ATabs, const QString& ATitulo) {
    // MasterBinder must exist before this is called, since each box binds its field through it.
    auto* p = new QWidget;
    ATabs->addTab(p, ATitulo);
    auto* grelha = new QGridLayout(p);
    int n = 0;
    for (const char* c : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1N", "USER2N", "USER3N",
                          "USER1D", "USER2D", "USER3D"}) {
        const QString campo = QString::fromLatin1(c);
        auto* caixa = new QGroupBox(campo);
        caixa->setObjectName(QStringLiteral("gb") + campo);
        kv::ui::TRecordLayout u(caixa, *MasterBinder, 1);
        // The last letter of the field name picks the editor: USER1D gets a date, USER1N a number,
        // and USER1C falls through to text. The caption is left empty because the group box
        // already carries the title.
        if (campo.endsWith(QLatin1Char('D')))
            u.date(campo, QString());
        else if (campo.endsWith(QLatin1Char('N')))
            u.number(campo, QString());
        else
            u.text(campo, QString());
        u.finish();
        // Kept by field name so that TitulosCamposUtilizador can find the box and build the
        // configuration column from the same key.
        m_camposUtilizador.insert(campo, caixa);
        // Three boxes to a row: USER1C (n = 0) goes to row 0, column 0; USER1N (n = 6) to row 2,
        // column 0; USER3D (n = 11) to row 3, column 2.
        grelha->addWidget(caixa, n / 3, n % 3);
        ++n;
    }
    // With twelve boxes n / 3 + 1 is 5, a row with nothing in it. It takes the spare height, so
    // the boxes stay together at the top.
    grelha->setRowStretch(n / 3 + 1, 1);
}

void TDocBaseForm::CriarObservacoes(QTabWidget* ATabs) {
    for (auto [campo, titulo] : {std::pair{"OBS1", "Observação 1"}, {"OBS2", "Observação 2"}}) {
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("me") + QString::fromLatin1(campo));
        MasterBinder->bind(memo, QString::fromLatin1(campo));
        ATabs->addTab(memo, QString::fromUtf8(titulo));
    }
}

void TDocBaseForm::TitulosCamposUtilizador(const QString& APrefixoCabecalho, const QString& APrefixoLinhas) {
    kv::DataSet* cfg = Tabelas ? Tabelas->CfgGeral : nullptr;
    auto titulo = [cfg](const QString& coluna) {
        // Gives an empty string when there is no configuration, when it is not open, when it lacks
        // the column or when the value is blank, so callers have a single case to handle.
        return cfg && cfg->active() && cfg->findField(coluna) ? cfg->value(coluna).toString().trimmed() : QString();
    };
    for (auto it = m_camposUtilizador.cbegin(); it != m_camposUtilizador.cend(); ++it) {
        const QString t = titulo(APrefixoCabecalho + it.key());
        // A box without a configured title goes back to its field name, so calling this again
        // after a change leaves no old title behind.
        it.value()->setTitle(t.isEmpty() ? it.key() : t);
        if (APrefixoLinhas.isEmpty()) continue;
        const QString coluna = titulo(APrefixoLinhas + it.key());
        // Unlike the boxes, a grid column without a configured title keeps the caption it already
        // has. An empty APrefixoLinhas leaves the grid alone altogether.
        if (!coluna.isEmpty()) LinhasGridView->setColumnCaption(it.key(), coluna);
    }
}

// The box is returned without a parent: the caller has to put it into a layout, which then takes
// it over.
QGroupBox* TDocBaseForm::CriarQuadroEntidade(const QString& ATitulo) {
    auto* entidade = new QGroupBox(ATitulo);
    entidade->setObjectName(QStringLiteral("gbEntidade"));
    auto* ent = new QVBoxLayout(entidade);
    auto* moradas = new QTabWidget;
    moradas->setObjectName(QStringLiteral("pcMoradas"));
    meDadosEntidade = new QPlainTextEdit;
    meDadosEntidade->setObjectName(QStringLiteral("meDadosEntidade"));
    meDadosEntidade->setReadOnly(true);
    moradas->addTab(meDadosEntidade, QString::fromUtf8("Morada Facturação"));
    // The delivery address: free text (stored by the save), or one of the entity's.
    auto* entrega = new QWidget;
    auto* el = new QVBoxLayout(entrega);
    auto* escolha = new QHBoxLayout;
    lcbMoradasEntrega = new kv::ui::TLookupComboBox(QString::fromLatin1(kListaMoradas));
    lcbMoradasEntrega->setObjectName(QStringLiteral("lcbMoradasEntrega"));
    // The activated signal comes only from a choice by the user. Setting the box from code while a
    // document loads does not raise it, so a stored delivery address is not replaced then.
    connect(lcbMoradasEntrega, QOverload<int>::of(&QComboBox::activated), this, [this] {
        if (Documento && !Documento->IsDocEstadoLocked() && LinhasEditaveis()) MoradaEntregaChanged();
    });
    btnLimparMorada = new QToolButton;
    btnLimparMorada->setObjectName(QStringLiteral("btnLimparMorada"));
    btnLimparMorada->setText(QStringLiteral("X"));
    connect(btnLimparMorada, &QToolButton::clicked, this, [this] { LimparMoradaEntrega(); });
    escolha->addWidget(lcbMoradasEntrega, 1);
    escolha->addWidget(btnLimparMorada);
    el->addLayout(escolha);
    meMoradaEntrega = new QPlainTextEdit;
    meMoradaEntrega->setObjectName(QStringLiteral("meMoradaEntrega"));
    el->addWidget(meMoradaEntrega, 1);
    moradas->addTab(entrega, QStringLiteral("Morada Entrega"));
    ent->addWidget(moradas, 1);
    entidade->setMinimumWidth(300);
    return entidade;
}

// ---------------------------------------------------------------- the stock families' ribbon and strip

void TDocBaseForm::SoLancamentoEmStocks(const QString& ADocumento) {
    for (QAction* a : {btnSaveToCC, btnSaveToObras, btnSaveToBancos}) {
        a->setVisible(false);
        // Hidden and also disabled, so the user cannot switch on a posting that these documents do
        // not make.
        a->setEnabled(false);
    }
    btnSaveToStocks->setVisible(true);
    // Shown but disabled: the user sees that stocks are involved and cannot change it from the
    // ribbon.
    btnSaveToStocks->setEnabled(false);
    // ADocumento goes into the middle of the sentence, so it needs its article: "a guia" gives
    // "Guarda a guia sem fechar (não lança em stocks)".
    SaveButton->setToolTip(QString::fromUtf8("Guarda %1 sem fechar (não lança em stocks)").arg(ADocumento));
    CloseButton->setToolTip(QString::fromUtf8("Guarda e fecha %1 (lança em stocks)").arg(ADocumento));
}

void TDocBaseForm::SemEntidadeNemObra() {
    // The widgets are looked up by object name and a missing one is skipped, so this works on a
    // form that has only some of them. They are hidden, not deleted, and pointers to them stay
    // valid.
    for (const char* nome : {"lblTituloEntidade", "EntidadeField", "lblEntidadeNome", "lblTituloObra", "ObraField",
                             "lblObraNome"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(nome))) w->hide();
}

void TDocBaseForm::CriarEscolhaArmazemLinhas(std::function<void(const QVariant&)> AEscolhido) {
    // The caption over the box, in a column of small buttons: the ribbon stays within a
    // 1366-pixel screen.
    auto* caixa = new QWidget;
    auto* l = new QVBoxLayout(caixa);
    l->setContentsMargins(4, 0, 4, 0);
    l->setSpacing(0);
    l->addWidget(new QLabel(QString::fromUtf8("Armazém:")));
    cbArmazemLinhas = new kv::ui::TLookupComboBox(QString::fromLatin1(kListaArmazensLinhas));
    cbArmazemLinhas->setObjectName(QStringLiteral("cbArmazemLinhas"));
    cbArmazemLinhas->setMinimumWidth(150);
    // A combo box normally changes its value when the wheel turns over it; here that would set off
    // a warehouse choice by accident.
    DisableMouseWheel(cbArmazemLinhas);
    l->addWidget(cbArmazemLinhas);
    DiversosBar->addSmallWidget(caixa, 2);
    // The callback is moved into the connection and gets the chosen value. The form is the context
    // object, so the connection ends when the form is destroyed.
    connect(cbArmazemLinhas, &kv::ui::TLookupComboBox::valueChosen, this, std::move(AEscolhido));
}
