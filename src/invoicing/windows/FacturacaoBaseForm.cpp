/*
 * Holds the part common to windows that create documents in a run: the choice of destination type,
 * the grid of created documents, and their printing, preview and PDF output. The derived window
 * places the widgets, calls CriarImpressaoESair after adding its own bars, and passes a run's
 * documents to MostrarCriados. That method keeps them in m_criados and copies them to the memory
 * table behind the grid. Imprimir then goes back from grid rows to m_criados to build the document
 * keys. ProcessoActivo, set by the derived window during a run, blocks printing and leaving.
 */
#include "invoicing/windows/FacturacaoBaseForm.h"

#include "core/common/engine/FieldFormats.h"
#include "core/common/engine/Reports.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

// Creates the widgets and actions without laying them out: the derived window adds CriadosGrid to
// Paginas and Paginas to its body. The ribbon buttons come later, in CriarImpressaoESair, so
// barImpressao stays null until then.
TFacturacaoBaseForm::TFacturacaoBaseForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    DocDestinoListCombo = new QComboBox;
    DocDestinoListCombo->setObjectName(QStringLiteral("DocDestinoListCombo"));
    DocDestinoListCombo->setMinimumWidth(220);
    Paginas = new QTabWidget;

    CriadosMemData = new kv::MemTable(this);
    // Field names here must match those in the column list below and in MostrarCriados, which
    // address the table by name. Strings get a size of 200, the other types 0.
    for (const auto& [n, t] :
         QList<QPair<const char*, kv::FieldType>>{{"TIPO_DOC", kv::FieldType::String},
                                                  {"NUMERO", kv::FieldType::Integer},
                                                  {"SERIE", kv::FieldType::String},
                                                  {"DATA", kv::FieldType::Date},
                                                  {"TOTAL", kv::FieldType::Float},
                                                  {"ENTIDADE_ID", kv::FieldType::Integer},
                                                  {"NOME", kv::FieldType::String},
                                                  {"ESTADO", kv::FieldType::Integer}})
        CriadosMemData->addField(QString::fromLatin1(n), t, t == kv::FieldType::String ? 200 : 0);
    CriadosMemData->open();
    CriadosGrid = new kv::ui::TDBGrid;
    CriadosGrid->setObjectName(QStringLiteral("DocListGridBTV2"));
    CriadosGrid->setReadOnly(true);
    CriadosGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    CriadosGrid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    kv::ui::TGridView vc;
    for (const auto& [f, c, l] : QList<std::tuple<const char*, const char*, const char*>>{
             {"TIPO_DOC", "TIPO DOC.", ""},
             {"NUMERO", "NÚMERO", ""},
             {"SERIE", "SÉRIE", ""},
             {"DATA", "DATA", ""},
             {"TOTAL", "TOTAL", ""},
             {"ENTIDADE_ID", "ENTIDADE", ""},
             {"NOME", "NOME", ""},
             {"ESTADO", "ESTADO", "EditRepository_EstadoDocumento"}}) {
        kv::ui::TGridViewColumn col;
        col.field = QString::fromLatin1(f);
        col.caption = QString::fromUtf8(c);
        col.lookup = QString::fromLatin1(l);
        if (col.field == QLatin1String("NOME")) col.width = 220;
        vc.add(col);
    }
    kv::SetFieldDecimals(&CriadosMemData->fieldByName(QStringLiteral("TOTAL")), 2);
    kv::ui::AssignView(*CriadosGrid, vc, CriadosMemData);

    VerPopupMenu = new QMenu(this);
    btnFormulario1 = VerPopupMenu->addAction(QString());
    btnFormulario2 = VerPopupMenu->addAction(QString());
    btnFormulario3 = VerPopupMenu->addAction(QString());
    OutrosFormulariosMenu = VerPopupMenu->addMenu(QStringLiteral("Outros Formulários"));
    const QList<QPair<QAction*, int>> formularios{
        {btnFormulario1, 1}, {btnFormulario2, 2}, {btnFormulario3, 3}};
    // The report name is looked up when the action fires, not here, so it follows the destination
    // type chosen at that moment. The init capture n = n gives the lambda its own copy of the
    // structured binding.
    for (const auto& [a, n] : formularios)
        connect(a, &QAction::triggered, this, [this, n = n] {
            Imprimir(CallerBarItemTag, TipoDestino().value(QStringLiteral("FORMULARIO%1").arg(n)).toString());
        });
    auto accao = [this](const QString& t, auto run) {
        auto* a = new QAction(t, this);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    // These direct clicks pass no report name. Printing and PDF hand the empty name on to the
    // print service, while the preview replaces it with FORMULARIO1 of the chosen type.
    btnImprimirTodos = accao(QStringLiteral("Imprimir Todos"), [this] { Imprimir(11); });
    btnImprimirSeleccionados = accao(QStringLiteral("Imprimir Seleccionados"), [this] { Imprimir(12); });
    btnPreVisualizar = accao(QString::fromUtf8("Pré-visualizar"), [this] { Imprimir(21); });
    btnPDFTodos = accao(QStringLiteral("Gerar PDF Todos"), [this] { Imprimir(31); });
    btnPDFSeleccionados = accao(QStringLiteral("Gerar PDF Seleccionados"), [this] { Imprimir(32); });
    SairButton = accao(QStringLiteral("Sair"), [this] {
        // A run may let events through, so this click can arrive in the middle of one; closing is
        // then ignored.
        if (!ProcessoActivo) close();
    });
}

TFacturacaoBaseForm::~TFacturacaoBaseForm() = default;

void TFacturacaoBaseForm::CriarImpressaoESair() {
    barImpressao = AddBar(QString::fromUtf8("Impressão"));
    for (const auto& [a, tag] : QList<QPair<QAction*, int>>{{btnImprimirTodos, 11},
                                                            {btnImprimirSeleccionados, 12},
                                                            {btnPreVisualizar, 21},
                                                            {btnPDFTodos, 31},
                                                            {btnPDFSeleccionados, 32}}) {
        QToolButton* b = barImpressao->addLargeButton(a, VerPopupMenu);
        // The tag is the one Imprimir takes. It is stored on the button so that the shared menu
        // can find out which operation it was dropped for.
        b->setProperty("tag", tag);
    }
    // The menu acts for the button that dropped it.
    connect(VerPopupMenu, &QMenu::aboutToShow, this, [this] {
        CallerBarItemTag = 0;
        for (QToolButton* b : barImpressao->buttons())
            if (b->isDown()) CallerBarItemTag = b->property("tag").toInt();
    });
    AddBar(QStringLiteral("Sair"))->addLargeButton(SairButton);
}

// The map holds the row's columns by name. Callers use the empty map as the sign that nothing is
// chosen; looking up a column in it gives an empty text or 0.
QVariantMap TFacturacaoBaseForm::TipoDestino() const {
    return DocDestinoListCombo->currentIndex() >= 0 ? DocDestinoListCombo->currentData().toMap()
                                                    : QVariantMap();
}

// Refilling the combo can emit currentIndexChanged, on the clear and on the first item added; a
// caller that listens to it should block signals and refresh once afterwards.
void TFacturacaoBaseForm::CarregarTiposDestino(const char* statement) {
    TMyDM& dm = DataModule();
    DocDestinoListCombo->clear();
    dm.Guard([&] {
        kv::db::Transaction tr(dm.WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, InvoicingSql(statement));
        q.setParam(QStringLiteral("USER_ID"), dm.UserID);
        q.execute();
        while (q.next()) {
            QVariantMap tipo;
            // The whole row goes into the item's data, so TipoDestino can later answer
            // FORMULARIO1, DESTINO or CODIGO without another query. A code "A1" with designation
            // "Venda" is listed as "A1 - Venda".
            for (int i = 0; i < q.columnCount(); ++i) tipo.insert(q.column(i).name, q.value(i));
            DocDestinoListCombo->addItem(tipo.value(QStringLiteral("CODIGO")).toString() +
                                             QStringLiteral(" - ") +
                                             tipo.value(QStringLiteral("DESIGNACAO")).toString(),
                                         tipo);
        }
        tr.commit();
    });
}

// Has to run again after the chosen type changes, since the captions and the enabled state are
// fixed here. A type without a report under FORMULARIO2, say, leaves the second action disabled
// with nothing after its colon.
void TFacturacaoBaseForm::ActualizarFormularios() {
    const QVariantMap tipo = TipoDestino();
    const QList<QAction*> forms{btnFormulario1, btnFormulario2, btnFormulario3};
    for (int n = 1; n <= 3; ++n) {
        const QString relatorio = tipo.value(QStringLiteral("FORMULARIO%1").arg(n)).toString().trimmed();
        forms[n - 1]->setText(QString::fromUtf8("Formulário %1: ").arg(n) + relatorio);
        forms[n - 1]->setEnabled(!relatorio.isEmpty());
    }
    // Clearing deletes the actions the submenu owns, and their connections with them, so repeated
    // calls do not pile up entries.
    OutrosFormulariosMenu->clear();
    QStringList ficheiros;
    TMyDM& dm = DataModule();
    dm.Guard([&] { LoadReportList(dm.MainDatabase(), dm.UserID, ficheiros, 11); });
    for (const QString& f : std::as_const(ficheiros))
        connect(OutrosFormulariosMenu->addAction(f), &QAction::triggered, this,
                [this, f] { Imprimir(CallerBarItemTag, f); });
}

// Replaces the earlier documents, it does not add to them; an empty list clears the tab. Rows are
// appended in the order of the vector, so table row 3 stands for m_criados[3], and Imprimir relies
// on that.
void TFacturacaoBaseForm::MostrarCriados(const QVector<TFacturarCriado>& criados) {
    m_criados = criados;
    {
        // The bound controls stay disabled while the rows are rebuilt. The inner block ends this
        // before the tab is switched, so the grid is live again when it comes to the front.
        kv::ControlsDisabled parado(*CriadosMemData);
        CriadosMemData->emptyTable();
        for (const TFacturarCriado& c : m_criados) {
            CriadosMemData->append();
            CriadosMemData->setValue(QStringLiteral("TIPO_DOC"), c.tipo);
            CriadosMemData->setValue(QStringLiteral("NUMERO"), c.numero);
            CriadosMemData->setValue(QStringLiteral("SERIE"), c.serie);
            CriadosMemData->setValue(QStringLiteral("DATA"), c.data);
            CriadosMemData->setValue(QStringLiteral("TOTAL"), c.total);
            CriadosMemData->setValue(QStringLiteral("ENTIDADE_ID"), c.entidade);
            CriadosMemData->setValue(QStringLiteral("NOME"), c.nome);
            CriadosMemData->setValue(QStringLiteral("ESTADO"), c.estado);
            CriadosMemData->post();
        }
        CriadosMemData->first();
    }
    if (!m_criados.isEmpty()) Paginas->setCurrentWidget(CriadosGrid);
    // Called explicitly because switching to a tab that is already current emits no signal, yet
    // the number of documents may have changed.
    ActualizarBarraImpressao();
}

QVector<int> TFacturacaoBaseForm::LinhasEscolhidas(kv::ui::TDBGrid* grid, bool todas) const {
    QVector<int> linhas;
    const int n = grid->view()->model()->rowCount();
    if (todas) {
        for (int i = 0; i < n; ++i) linhas << i;
        return linhas;
    }
    for (const QModelIndex& i : grid->view()->selectionModel()->selectedRows()) linhas << i.row();
    // Qt does not promise an order for selectedRows, so rows clicked as 5, 2, 3 are put back to 2,
    // 3, 5 and handled as the grid shows them.
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

void TFacturacaoBaseForm::ActualizarBarraImpressao() {
    // The null test covers calls made before CriarImpressaoESair has built the bar.
    if (barImpressao)
        barImpressao->setVisible(Paginas->currentWidget() == CriadosGrid && !m_criados.isEmpty());
}

// The tens of the tag choose the operation (1 print, 2 preview, 3 PDF); for print and PDF the
// units choose the rows (1 all, 2 selected). During a run, or with no documents, nothing happens.
void TFacturacaoBaseForm::Imprimir(int tag, const QString& formulario) {
    if (ProcessoActivo || m_criados.isEmpty()) return;
    auto chave = [this](int linha) {
        const TFacturarCriado& c = m_criados[linha];
        return TDocKey{c.tipo, c.serie, c.numero, c.ano, {}};
    };
    if (tag == 21) {
        // The preview takes the focused row, not the selection, and does not require the document
        // to be closed as printing does. With no row focused the index is -1 and it returns.
        const int linha = CriadosGrid->view()->currentIndex().row();
        if (linha < 0 || linha >= m_criados.size()) return;
        const QVariantMap tipo = TipoDestino();
        const QString f =
            formulario.isEmpty() ? tipo.value(QStringLiteral("FORMULARIO1")).toString() : formulario;
        DocPrintService::PreviewDoc(chave(linha), f, 11, tipo.value(QStringLiteral("DESTINO")).toInt(),
                                    m_criados[linha].estado == 0);
        return;
    }
    // Stops tags with no operation, above all the 0 that CallerBarItemTag holds when no button
    // dropped the menu.
    if (tag != 11 && tag != 12 && tag != 31 && tag != 32) return;
    for (int linha : LinhasEscolhidas(CriadosGrid, tag == 11 || tag == 31)) {
        if (linha >= m_criados.size()) continue;
        // Estado 1 is the closed state required here. A document in another state is reported and
        // skipped without ending the batch: with states 1, 0, 1 the first and third go out and one
        // warning appears.
        if (m_criados[linha].estado != 1) {
            kv::ReportWarning(
                QString::fromUtf8("O documento não pode ser impresso porque não está FECHADO!"));
            continue;
        }
        if (tag == 11 || tag == 12)
            DocPrintService::PrintDoc(chave(linha), formulario, -1, 11, false);
        else
            DocPrintService::PrintDocToPDF(chave(linha), formulario, -1, 11, false);
    }
    CriadosGrid->view()->clearSelection();
}
