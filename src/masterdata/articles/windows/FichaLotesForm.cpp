/*
 * Shows and edits a lot, with its article, dates, notes, stock per warehouse and movements. The
 * lot and article searched for are kept in two members and turned into a filter on the engine
 * object before the data opens. The start-up path goes from Execute through BeforeOpenData, while
 * later searches go through PesquisarLote or LocateRecord, which filter and open the dataset
 * themselves. The card edits existing lots only, so adding, deleting and duplicating are hidden.
 */
#include "masterdata/articles/windows/FichaLotesForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "masterdata/articles/engine/FichaLotes.h"
#include "masterdata/articles/windows/StockGridViews.h"
#include "masterdata/tables/windows/TabelaEspecialForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

TFichaLotesForm::TFichaLotesForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaLotesForm"));
    setWindowTitle(QStringLiteral("Ficha de Lotes"));
    HelpContext = kv::TFichaLotes::kMenu;
    m_dados = new kv::TFichaLotes(dm, this);
    UseRecord(*m_dados);
    // LocateRecord falls back on this field when its caller names none.
    fPrimaryKeyField = QStringLiteral("LOTE");
    kv::ui::TDataBinder& b = *Binder();

    // Changes only: lots are made by stock postings.
    using A = kv::ui::TDataSetActions;
    for (A::Kind k : {A::Insert, A::Delete}) alPrincipal->action(k)->setVisible(false);
    actDuplicar->setVisible(false);
    HideContextAndFolderButtons(*this);
    edtPesquisaID->hide();
    // The base form's label has no member to reach it by, so it is found by its exact text. If
    // that text changes in the base, the caption here simply stays as it was.
    for (QLabel* l : barPesquisa->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Pesquisar por Código:"))
            l->setText(QString::fromUtf8("Pesquisar por Código do Lote:"));
    // This is the base form's own code box under a second name and not a new widget. Its object
    // name changes too, so a lookup by the former name no longer finds it.
    edtPesquisaLote = edtPesquisaCodigo;
    edtPesquisaLote->setObjectName(QStringLiteral("edtPesquisaLote"));
    kv::ui::TRibbonGroup* artigoBar = AddBar(QStringLiteral("Artigo"));
    auto* pesquisar = new QAction(QStringLiteral("Pesquisar"), this);
    pesquisar->setObjectName(QStringLiteral("actPesquisar"));
    artigoBar->addLargeButton(pesquisar);
    auto* caixa = new QWidget;
    auto* cl = new QVBoxLayout(caixa);
    cl->setContentsMargins(2, 0, 2, 0);
    cl->addWidget(new QLabel(QString::fromUtf8("Pesquisar por Código do Artigo:")));
    edtPesquisaArtigo = new QLineEdit;
    edtPesquisaArtigo->setObjectName(QStringLiteral("edtPesquisaArtigo"));
    cl->addWidget(edtPesquisaArtigo);
    artigoBar->addWidget(caixa);
    // One search serves the button and both boxes, so Enter in either of them uses the lot and the
    // article together. It captures just this, and each connection holds its own copy.
    auto pesquisa = [this] {
        try {
            PesquisarLote(edtPesquisaLote->text(), edtPesquisaArtigo->text());
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
    };
    connect(pesquisar, &QAction::triggered, this, pesquisa);
    connect(edtPesquisaArtigo, &QLineEdit::returnPressed, this, pesquisa);
    // The base's code box searches the lot with the article typed beside it.
    disconnect(edtPesquisaLote, &QLineEdit::returnPressed, nullptr, nullptr);
    connect(edtPesquisaLote, &QLineEdit::returnPressed, this, pesquisa);

    auto* page = new QVBoxLayout(tsIdentificacao);
    auto* artigo = new QGroupBox(QStringLiteral("Artigo "));
    kv::ui::TRecordLayout a(artigo, b, 3);
    a.text(QStringLiteral("CODIGO"), QString::fromUtf8("Código:"))->setReadOnly(true);
    a.text(QStringLiteral("NOME"), QStringLiteral("Nome:"))->setReadOnly(true);
    // A check box has no read-only mode as a text box has, so it is disabled instead.
    a.check(QStringLiteral("ARTIGO_INACTIVO"), QStringLiteral("Inactivo?"))->setEnabled(false);
    a.finish();
    page->addWidget(artigo);
    auto* lote = new QGroupBox(QStringLiteral("Lote"));
    kv::ui::TRecordLayout l(lote, b, 2);
    l.text(QStringLiteral("LOTE"), QString::fromUtf8("Número do Lote:"))->setReadOnly(true);
    l.text(QStringLiteral("LOTE_ORIGEM"), QString::fromUtf8("Número do Lote de Origem:"))->setReadOnly(true);
    l.memo(QStringLiteral("OBS"), QString::fromUtf8("Observações:"));
    l.finish();
    page->addWidget(lote, 1);
    auto* datas = new QGroupBox(QStringLiteral("Datas"));
    kv::ui::TRecordLayout d(datas, b, 2);
    d.date(QStringLiteral("DATA_FABRICO"), QStringLiteral("Data de Fabrico:"));
    d.date(QStringLiteral("DATA_VALIDADE"), QStringLiteral("Data de Validade:"));
    d.finish();
    page->addWidget(datas);

    // Both grids take their columns from views shared with the serial number card, so a change to
    // those views shows in both windows.
    StocksGrid = AddAnalysisPage(QStringLiteral("Stocks"), QStringLiteral("Stocks"), VistaStocksArmazens());
    MovimentosGrid = AddAnalysisPage(QStringLiteral("Movimentos"), QStringLiteral("Movimentos de Stock"),
                                     VistaMovimentosStock());
    resize(900, 580);
}

void TFichaLotesForm::BeforeOpenData() {
    // The filter must be in place before the dataset opens, so Execute stores both values before
    // it starts the window.
    m_dados->Filtrar(m_lote, m_artigo);
}

bool TFichaLotesForm::LocateRecord(const QVariant& keyField, const QVariant& value) {
    // A null key field means the lot field.
    const QString field = kv::isNullValue(keyField) ? fPrimaryKeyField : keyField.toString();
    // Searches on other fields go to the base class.
    if (field.compare(QLatin1String("LOTE"), Qt::CaseInsensitive) != 0)
        return TContentBaseForm::LocateRecord(keyField, value);
    // The dataset holds just the rows that pass the filter, so another lot is found by filtering
    // again and not by moving among the rows. The article from the last search still applies, so a
    // lot that exists only under another article gives false.
    m_dados->Filtrar(value.toString(), m_artigo);
    ibtPrincipal->open();
    return !ibtPrincipal->isEmpty();
}

bool TFichaLotesForm::Execute(const QString& lote, const QString& artigo) {
    // The members are set before ExecuteModal because BeforeOpenData reads them while the window
    // opens its data.
    m_lote = lote;
    m_artigo = artigo;
    // Filling the boxes does not start a search, since setText does not emit returnPressed.
    edtPesquisaLote->setText(lote);
    edtPesquisaArtigo->setText(artigo);
    return ExecuteModal(lote);
}

void TFichaLotesForm::PesquisarLote(const QString& lote, const QString& artigo) {
    // The values are remembered so that a later opening through BeforeOpenData repeats this search
    // and not the one the window started with.
    m_lote = lote;
    m_artigo = artigo;
    m_dados->Filtrar(lote, artigo);
    ibtPrincipal->open();
    // The empty result stays on screen after the warning; the previous lot is not brought back.
    if (ibtPrincipal->isEmpty()) kv::WarningBox(QStringLiteral("Registo não encontrado!"));
}

void RegisterFichaLotes() {
    // Modal on the lot search: from its command with no lot.
    kv::CommandRegistry::instance().registerOpener(
        QStringLiteral("EnsureFichaLotesForm"), kv::CommandRegistry::SimpleOpener([](const kv::TCommand&) {
            // With no data module at hand the command does nothing.
            if (TMyDM* dm = CurrentDataModule()) {
                // The form can live on the stack because Execute is modal: it returns after the
                // window has closed, and the form is then destroyed with its data.
                TFichaLotesForm ficha(*dm, QApplication::activeWindow());
                ficha.Execute();
            }
        }));
}
