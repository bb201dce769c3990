/*
 * Lists documents in a grid, either as a browsing window that opens, previews, prints, exports or
 * emails the focused document, or as a modal picker that returns the chosen ones. After
 * construction, FormCreate sets the SQL and the columns, and FormCreatePicker turns the form into
 * a picker. Execute then serves browsing and SelectDocs serves picking; both use the same
 * switchable condition, and showing the form rereads the rows. The document actions go through
 * comTipo, which first reads the focused document's key and type. Pickers come from factories
 * registered by category and are kept for reuse.
 */
#include "documents/windows/FastListDocsBaseForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/FieldFormats.h"
#include "core/forms/windows/GridUtils.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/EmailComposer.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/FastListDocs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace {

// Names the one condition of the list's query that this form switches: FormCreate adds it empty
// and disabled, Execute turns it off and SelectDocs fills it with the picker's filter.
const QString kCondicaoSelect = QStringLiteral("SELECT");
const char* const kListaEstados = "LISTA_DOCS_ESTADOS";
const char* const kListaMeses = "LISTA_DOCS_MESES";

// The lists go into a registry shared by the whole program, so the static initialiser fills them
// once, when the first form is built, and later forms find them there.
void RegistarListas() {
    static const bool feito = [] {
        kv::LookupList estados;
        // With five names the loop makes the keys 0 to 3, taken from positions 1 to 4. With one
        // name or none the list stays empty.
        const QStringList& nomes = TDocumento::EstadosDocumento();
        // Indexed by ESTADO + 1: "NOVO" is never stored.
        for (int e = 0; e + 1 < nomes.size(); ++e) estados.add(e, nomes.at(e + 1));
        kv::LookupRegistry::instance().set(QString::fromLatin1(kListaEstados), estados);
        kv::LookupList meses;
        const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
        // The keys are the month numbers 1 to 12, so a MES of 3 is shown as the Portuguese name
        // for March whatever the language of the system.
        for (int m = 1; m <= 12; ++m) meses.add(m, pt.standaloneMonthName(m));
        kv::LookupRegistry::instance().set(QString::fromLatin1(kListaMeses), meses);
        return true;
    }();
    Q_UNUSED(feito);
}

// Being local to a function, the table is created on first use, so a factory can be registered at
// any moment of the program's start.
QHash<int, TSelectDocsFactory>& Seletores() {
    static QHash<int, TSelectDocsFactory> s;
    return s;
}

// Holds the pickers already built, by the same key as the factories. The pointers do not own the
// forms; GetSelectDocsForm takes an entry out when its form is destroyed.
QHash<int, TFastListDocsBaseForm*>& SeletoresFeitos() {
    static QHash<int, TFastListDocsBaseForm*> s;
    return s;
}

// Packs the three values into one number: the lowest bit is adjudicados, the next is fornecedores
// and the rest is the category. Category 3 with fornecedores alone gives (3 * 2 + 1) * 2 = 14, and
// with adjudicados alone 13, so combinations do not collide.
int ChaveSeletor(int categoria, bool fornecedores, bool adjudicados) {
    return (categoria * 2 + (fornecedores ? 1 : 0)) * 2 + (adjudicados ? 1 : 0);
}

} // namespace

TFastListDocsBaseForm::TFastListDocsBaseForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    RegistarListas();
    ibtDocList = kv::NewFIBDataSet(this, dm.WorkDatabase(), &dm.WorkReadTransaction());
    ibtDocList->setObjectName(QStringLiteral("ibtDocList"));

    DocListGrid = new kv::ui::TDBGrid;
    DocListGrid->setObjectName(QStringLiteral("DocListGrid"));
    DocListGrid->setReadOnly(true);
    DocListGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    DocListGrid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // The form sees the grid's keys before the view does, which lets eventFilter treat Enter like
    // a double click.
    DocListGrid->view()->installEventFilter(this);
    // With this policy Qt emits customContextMenuRequested, the signal that buildRibbon connects
    // to the row menu.
    DocListGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    BodyLayout()->addWidget(DocListGrid, 1);
    connect(DocListGrid->view(), &QAbstractItemView::doubleClicked, this, [this] { DoGridDoubleClick(); });

    // Has to come after the grid is created, because the ribbon's code connects to the grid's
    // view.
    buildRibbon();

    SelectDocsBar = new QWidget;
    SelectDocsBar->setObjectName(QStringLiteral("SelectDocs"));
    auto* barra = new QHBoxLayout(SelectDocsBar);
    barra->setContentsMargins(6, 4, 6, 4);
    SelectAllBtn = new QPushButton(QStringLiteral("Seleccionar Todos"));
    AcceptBtn = new QPushButton(QString::fromUtf8("Aceitar Selecção"));
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"));
    barra->addWidget(SelectAllBtn);
    barra->addStretch(1);
    barra->addWidget(AcceptBtn);
    barra->addWidget(CancelBtn);
    BodyLayout()->addWidget(SelectDocsBar);
    // The bar stays hidden in a browsing window; FormCreatePicker is what shows it.
    SelectDocsBar->hide();
    connect(SelectAllBtn, &QPushButton::clicked, this, [this] {
        // Every row, read to the end.
        ibtDocList->fetchAll();
        DocListGrid->view()->selectAll();
    });
    connect(AcceptBtn, &QPushButton::clicked, this, [this] { AcceptSelection(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    resize(1000, 600);
}

TFastListDocsBaseForm::~TFastListDocsBaseForm() = default;

void TFastListDocsBaseForm::buildRibbon() {
    auto icone = [](const char* glyph, const QString& text) {
        return kv::ui::ImageList::glyphIcon(QString::fromUtf8(glyph), kv::ui::ImageList::colourFor(text), 32);
    };
    // Makes an action from its text, its glyph and the function to run. Exceptions derived from
    // std::exception are caught and reported here, since an exception must not travel out of a
    // slot into Qt's event loop.
    auto accao = [this, icone](const QString& text, const char* glyph, auto run) {
        auto* a = new QAction(icone(glyph, text), text, this);
        connect(a, &QAction::triggered, this, [run] {
            try {
                run();
            } catch (const std::exception& e) {
                kv::ReportError(QString::fromUtf8(e.what()));
            }
        });
        return a;
    };
    NewDocBtn = accao(QStringLiteral("Emitir novo documento"), "✚", [this] { NewDoc(); });
    OpenDocBtn = accao(QStringLiteral("Consultar documento"), "☰", [this] { OpenFocusedDoc(); });
    PreviewDocBtn =
        accao(QString::fromUtf8("Pré-visualizar documento"), "◉", [this] { PreviewFocusedDoc(); });
    PrintDocBtn = accao(QStringLiteral("Imprimir documento"), "▦", [this] { PrintFocusedDoc(); });
    // The file name that the export gives back is not used here; the variable exists because the
    // method returns it through a reference.
    PdfDocBtn = accao(QStringLiteral("Exportar documento para PDF"), "P", [this] {
        QString ficheiro;
        ExportFocusedDocToPDF(ficheiro);
    });
    EmailDocBtn = accao(QStringLiteral("Enviar documento por Email"), "✉", [this] { EmailFocusedDoc(); });
    PreviewListBtn = accao(QString::fromUtf8("Pré-Visualizar Lista"), "◎", [this] { PreviewList(); });
    CloseBtn = accao(QStringLiteral("Fechar"), "✖", [this] { close(); });

    ExportListMenu = new QMenu(this);
    const char* const exportar[] = {"Exportar para Txt", "Exportar para Html", "Exportar para Xls",
                                    "Exportar para Xml"};
    const char* const descricoes[] = {"Exporta os dados da grelha para um ficheiro de texto.",
                                      "Exporta os dados da grelha para um ficheiro de internet HTML.",
                                      "Exporta os dados da grelha para um ficheiro de folha de cálculo.",
                                      "Exporta os dados da grelha para um ficheiro de internet XML."};
    // The position in the two arrays is also the kind given to ExportList: 0 is text, 1 HTML, 2
    // the spreadsheet and 3 XML. Reordering the entries would change the format that each one
    // exports.
    for (int kind = 0; kind < 4; ++kind) {
        QAction* a = ExportListMenu->addAction(QString::fromUtf8(exportar[kind]));
        a->setToolTip(QString::fromUtf8(descricoes[kind]));
        a->setStatusTip(a->toolTip());
        connect(a, &QAction::triggered, this, [this, kind] { ExportList(kind); });
    }

    kv::ui::TRibbonGroup* controlo = AddBar(QStringLiteral("Controlo"));
    controlo->addLargeButton(NewDocBtn);
    controlo->addLargeButton(OpenDocBtn);
    kv::ui::TRibbonGroup* accoes = AddBar(QString::fromUtf8("Acções"));
    for (QAction* a : {PreviewDocBtn, PrintDocBtn, PdfDocBtn, EmailDocBtn}) accoes->addLargeButton(a);
    kv::ui::TRibbonGroup* visualizacao = AddBar(QString::fromUtf8("Visualização"));
    visualizacao->addLargeButton(PreviewListBtn);
    visualizacao->addMenuButton(QStringLiteral("Exportar Lista"),
                                icone("⇪", QStringLiteral("Exportar Lista")), ExportListMenu, true);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(CloseBtn);

    RowMenu = new QMenu(this);
    // The menu holds the same action objects as the ribbon, so disabling or renaming one shows in
    // both places.
    RowMenu->addAction(OpenDocBtn);
    RowMenu->addSeparator();
    for (QAction* a : {PreviewDocBtn, PrintDocBtn, PdfDocBtn, EmailDocBtn}) RowMenu->addAction(a);
    connect(DocListGrid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // A picker gets no row menu, since its rows are there to be chosen, not opened or printed.
        if (!m_picker) RowMenu->popup(DocListGrid->view()->viewport()->mapToGlobal(p));
    });
}

// Finishes the form once it is constructed. The order matters: the mode comes before the title and
// the SQL, the SQL before the fields, and the complete column list before the view is assigned to
// the grid.
void TFastListDocsBaseForm::FormCreate() {
    InitListMode();
    // Read after InitListMode, so that a window title set there also heads the list's preview and
    // exports.
    PrintTitle = windowTitle();
    SetListSQL();
    // The fields with their origins, so that sorting reaches the server.
    DataModule().Guard([this] { ibtDocList->prepareFields(); });
    DocListGrid->setDataSet(ibtDocList);
    using kv::ui::TGridViewColumn;
    kv::ui::TGridView& v = VistaLista;
    v = kv::ui::TGridView();
    // The row key joins several fields, because a number alone can repeat across document types,
    // years and series.
    v.keyField = QStringLiteral("NUMERO;TIPO_DOC;ANO;SERIE;ID");
    v.filterRow = true;
    v.filterCaseInsensitive = true;
    v.previewColumn = QStringLiteral("OBS1");
    const QString documento = QStringLiteral("DOCUMENTO"), diversos = QStringLiteral("DIVERSOS"),
                  valores = QStringLiteral("VALORES"), sistema = QStringLiteral("SISTEMA");
    // Adds one column to VistaLista. An empty look-up name, the default, is for columns that show
    // the value itself; MES and ESTADO name the lists filled by RegistarListas.
    auto col = [&](const char* field, const char* caption, const QString& band, bool visible,
                   bool customizable = true, const char* lookup = "") {
        TGridViewColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.band = band;
        c.visible = visible;
        c.customizable = customizable;
        c.lookup = QString::fromLatin1(lookup);
        v.add(c);
    };
    col("SERIE", "SÉRIE", documento, false);
    col("NOME_SERIE", "NOME DA SÉRIE", documento, false);
    col("TIPO_DOC", "TIPO DOC.", documento, true);
    col("NOME_DOCUMENTO", "NOME DO DOCUMENTO", documento, false);
    col("NUMERO", "NUMERO", documento, true);
    col("NUMERO_ORIGEM", "NUMERO DE ORIGEM", documento, false, false);
    col("VERSAO", "VERSÃO", documento, false, false);
    col("DATA", "DATA", documento, true);
    col("DATA_ORIGEM", "DATA DE ORIGEM", documento, false, false);
    col("ANO", "ANO", documento, false);
    col("MES", "MÊS", documento, false, true, kListaMeses);
    col("ESTADO", "ESTADO", documento, true, true, kListaEstados);
    col("TOTAL", "TOTAL", documento, true);
    col("ENTIDADE_ID", "ENTIDADE", diversos, true);
    col("NOME_ENTIDADE", "NOME DA ENTIDADE", diversos, true);
    col("NIF", "NIF", diversos, false);
    col("OBRA_ID", "OBRA", diversos, false);
    col("NOME_OBRA", "NOME DA OBRA", diversos, false);
    col("OBS1", "OBSERVAÇÃO", diversos, true);
    col("BARCODE", "CÓD. BARRAS", diversos, false);
    col("T_ILIQUIDO", "ILÍQUIDO", valores, true);
    col("T_DESCONTO", "DESCONTO LINHAS", valores, true);
    col("T_DESCONTO_FINAL", "DESCONTO FINAL", valores, true);
    col("T_LIQUIDO", "LÍQUIDO", valores, true);
    col("T_IVA", "IVA", valores, true);
    col("ID", "ID", sistema, false);
    // Amounts with two decimals and thousands.
    for (const char* f : {"TOTAL", "T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA",
                          "VALOR_TOTAL", "VALOR_SATISFEITO", "VALOR_PENDENTE"})
        if (kv::Field* campo = ibtDocList->findField(QString::fromLatin1(f))) kv::SetFieldDecimals(campo, 2);
    // Runs after the common columns are in VistaLista and before AssignView, so columns added or
    // changed there reach the grid. A change to VistaLista after the assignment would need another
    // one.
    SetupListColumns();
    kv::ui::AssignView(*DocListGrid, v);
    ibtDocList->setCondition(kCondicaoSelect, QString(), false);
    // A filter typed in the grid can be invalid; the message is reported only when the grid holds
    // an error, as the signal comes for good filters as well.
    connect(DocListGrid, &kv::ui::TDBGrid::filterChanged, this, [this] {
        if (!DocListGrid->filterError().isEmpty()) kv::ReportWarning(DocListGrid->filterError());
    });
}

// Sets the flag that the rest of the form consults: with it, Execute does nothing but clear the
// selection, Enter and double click accept the rows, and Escape rejects.
void TFastListDocsBaseForm::FormCreatePicker(const QString& caption) {
    m_picker = true;
    setWindowTitle(caption);
    Ribbon()->hide();
    SelectDocsBar->show();
}

// ---------------------------------------------------------------- showing

void TFastListDocsBaseForm::PrepareListView() {
    const int user = DataModule().UserID;
    // The layout is loaded only when the user differs from the one of the previous showing; -1
    // stands for no user so far, in which case there is no layout to store first. The company's
    // filter settings are applied on every call.
    if (_LastUser != user) {
        if (_LastUser != -1) StoreGridLayout(_LastUser);
        _LastUser = user;
        RestoreGridLayout(user);
    }
    kv::ApplyCompanyFilterSettings(DataModule(), *DocListGrid);
}

void TFastListDocsBaseForm::StoreGridLayout(int) {
    SaveGridLayouts();
}

void TFastListDocsBaseForm::RestoreGridLayout(int) {
    RestoreGridLayouts();
}

// Opens the browsing window on the full list, with the picker condition off. Normally show() leads
// to showEvent, which reads the rows; the check at the end covers the case where no show event has
// come.
void TFastListDocsBaseForm::Execute() {
    fSelectedDocs.clear();
    if (m_picker) return;
    ibtDocList->setConditionEnabled(kCondicaoSelect, false);
    ibtDocList->applyConditions();
    PrepareListView();
    show();
    // Hosted in a tab not on screen yet, it is not shown: the list is read all the same.
    if (!ibtDocList->active()) Refrescar();
}

// Runs the picker and tells whether the selection was accepted. The chosen documents are then in
// fSelectedDocs, which is emptied at the start, so a cancelled picker leaves none from an earlier
// use.
bool TFastListDocsBaseForm::SelectDocs(const QVariant& AEntidade, const QVariant& AObra,
                                       const QString& ASerie, bool AMultiSelect, bool AAutoFilter) {
    fSelectedDocs.clear();
    PrepareListView();
    DocListGrid->view()->setSelectionMode(AMultiSelect ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
    // The forms are reused, so the previous caller's filter is emptied and disabled first. If the
    // new filter turns out empty, the condition stays off and does not restrict the list.
    ibtDocList->setConditionText(kCondicaoSelect, QString());
    ibtDocList->setConditionEnabled(kCondicaoSelect, false);
    AutoFilter = AAutoFilter;
    const kv::SqlCondition filtro = BuildDocListFilter(AEntidade, AAutoFilter, ASerie, AObra);
    if (AutoFilter) ApplyExtraAutoFilter();
    if (!filtro.sql.isEmpty()) {
        ibtDocList->setConditionText(kCondicaoSelect, filtro.sql, filtro.params);
        ibtDocList->setConditionEnabled(kCondicaoSelect, true);
    }
    ibtDocList->applyConditions();
    // Closing drops the rows read under the former filter; showEvent opens the dataset again with
    // the new conditions.
    if (ibtDocList->active()) ibtDocList->close();
    return ShowModal() == QDialog::Accepted;
}

// Passes an empty automatic filter when it is not wanted, so GetAutoFilter is called only if
// AAutoFilter is true.
kv::SqlCondition TFastListDocsBaseForm::BuildDocListFilter(const QVariant& AEntidade, bool AAutoFilter,
                                                           const QString& ASerie, const QVariant& AObra) {
    return FiltroListaDocs(AEntidade, AObra, ASerie, AAutoFilter ? GetAutoFilter() : QString());
}

// Closing before opening makes the dataset run its query again, so changes made elsewhere appear.
// Both steps run inside Guard.
void TFastListDocsBaseForm::Refrescar() {
    DataModule().Guard([this] {
        if (ibtDocList->active()) ibtDocList->close();
        ibtDocList->open();
    });
}

void TFastListDocsBaseForm::AjustarColunas() {
    // Every caption readable; the columns fill the view when they fit in it.
    const QFontMetrics fm(DocListGrid->view()->horizontalHeader()->font());
    for (const QString& f : DocListGrid->columnsInViewOrder()) {
        // The width allows for the caption, a short suffix with an arrow and 12 pixels more. If
        // that comes to 82, a column of 60 is widened to 82 and one of 90 keeps its width.
        const int precisa =
            fm.horizontalAdvance(DocListGrid->columnCaption(f) + QStringLiteral(" 9: \u25BC")) + 12;
        if (DocListGrid->columnWidth(f) < precisa) DocListGrid->setColumnWidth(f, precisa);
    }
    // Stretching is on only while the natural widths fit in the grid. Otherwise it is off, and the
    // columns keep the widths ensured above.
    DocListGrid->setColumnAutoWidth(DocListGrid->columnsNaturalWidth() <= DocListGrid->clientWidth());
}

void TFastListDocsBaseForm::showEvent(QShowEvent* e) {
    TContentForm::showEvent(e);
    // The rows are reread each time the form is shown, and the column widths are settled
    // afterwards.
    Refrescar();
    AjustarColunas();
}

void TFastListDocsBaseForm::closeEvent(QCloseEvent* e) {
    TContentForm::closeEvent(e);
    // The base class may refuse the close. The dataset must then stay open, since the window
    // remains in use.
    if (!e->isAccepted()) return;
    ibtDocList->close();
    if (_LastUser != -1) StoreGridLayout(_LastUser);
}

void TFastListDocsBaseForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // Rejecting a picker makes SelectDocs return false, while a browsing window goes through
        // closeEvent, which closes the dataset and stores the layout.
        if (m_picker)
            reject();
        else
            close();
        return;
    }
    TContentForm::keyPressEvent(e);
}

bool TFastListDocsBaseForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DocListGrid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DoGridDoubleClick();
            // Returning true consumes the key, so the view does not also act on the Enter that has
            // opened or accepted a document.
            return true;
        }
    }
    return TContentForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- selection

void TFastListDocsBaseForm::DoGridDoubleClick() {
    if (m_picker)
        AcceptSelection();
    else
        OpenFocusedDoc();
}

// The rows must be collected before accept(), because SelectDocs returns to its caller as soon as
// the modal form ends.
void TFastListDocsBaseForm::AcceptSelection() {
    CollectSelectedDocs();
    accept();
}

// Copies the selected rows into fSelectedDocs as plain items, which stay usable after the dataset
// is closed. Without a selection model or an open dataset the result is empty.
void TFastListDocsBaseForm::CollectSelectedDocs() {
    fSelectedDocs.clear();
    QItemSelectionModel* s = DocListGrid->view()->selectionModel();
    if (!s || !ibtDocList->active()) return;
    auto col = [this](const char* f) { return ibtDocList->fieldIndex(QString::fromLatin1(f)); };
    const int cID = col("ID"), cTipo = col("TIPO_DOC"), cAno = col("ANO"), cData = col("DATA"),
              cSerie = col("SERIE"), cEntidade = col("ENTIDADE_ID"), cObra = col("OBRA_ID"),
              cNumero = col("NUMERO"), cVersao = col("VERSAO"), cFilial = col("FILIAL");
    // A field that the query lacks has a negative index and gives an invalid value, which becomes
    // 0 or an empty text below. Lists with different SQL can therefore share this code.
    auto valor = [this](int row, int c) { return c < 0 ? QVariant() : ibtDocList->rowValue(row, c); };
    // In the order the rows were selected.
    for (const QModelIndex& i : s->selectedRows()) {
        const int r = i.row();
        TDocItem d;
        d.ID = valor(r, cID).toInt();
        d.Tipo = valor(r, cTipo).toString();
        d.Ano = valor(r, cAno).toInt();
        d.Data = valor(r, cData).toDateTime();
        d.Serie = valor(r, cSerie).toString();
        d.Entidade = valor(r, cEntidade);
        d.Obra = valor(r, cObra);
        d.Numero = valor(r, cNumero).toInt();
        d.Versao = valor(r, cVersao).isNull() ? QString() : valor(r, cVersao).toString();
        // The value is taken only if the grid itself has a FILIAL column and the row's value is
        // not null; otherwise the text stays empty.
        d.Filial = DocListGrid->columnOf(QStringLiteral("FILIAL")) >= 0 && !valor(r, cFilial).isNull()
                       ? valor(r, cFilial).toString()
                       : QString();
        fSelectedDocs << d;
    }
}

// ---------------------------------------------------------------- the focused document

bool TFastListDocsBaseForm::GetFocusedDocKey(int& ANumero, int& AAno, int& ATipoRelatorio, QString& AVersao,
                                             QString& ASerie, QString& ATipoDoc) {
    TipoDocFocado.clear();
    if (!ibtDocList->active() || ibtDocList->isEmpty() || !DocListGrid->view()->currentIndex().isValid())
        return false;
    ATipoDoc = ibtDocList->value(QStringLiteral("TIPO_DOC")).toString();
    ANumero = ibtDocList->value(QStringLiteral("NUMERO")).toInt();
    AAno = ibtDocList->value(QStringLiteral("ANO")).toInt();
    ASerie = ibtDocList->value(QStringLiteral("SERIE")).toString();
    AVersao = QStringLiteral("0");
    bool lido = false;
    const bool ok = DataModule().Guard([&] {
        kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, DocumentsSql("FastListDocs.TipoDoc"));
        q.setParam(QStringLiteral("CODIGO"), ATipoDoc);
        q.execute();
        // Every column of the type's row is kept under its name, so the actions can read
        // FORMULARIO1, DESTINO or DESIGNACAO without another query.
        if (q.next()) {
            lido = true;
            for (int c = 0; c < q.columnCount(); ++c) TipoDocFocado.insert(q.column(c).name, q.value(c));
        }
        tr.commit();
    });
    if (!ok) return false;
    if (!lido) {
        kv::ReportWarning(QString::fromUtf8("Tipo de Documento não encontrado."));
        return false;
    }
    // The same name has two meanings: in the list TIPO_DOC is the code of the document type, while
    // in the type's own row it is the number of the category.
    const int categoria = TipoDocFocado.value(QStringLiteral("TIPO_DOC")).toInt();
    const std::optional<int> tipo = TipoRelatorioListaDocs(categoria);
    if (!tipo) return false;
    ATipoRelatorio = *tipo;
    // Only category 1 takes a version from the list, and only if the query brings the field. In
    // other cases AVersao stays "0".
    if (categoria == 1 && ibtDocList->findField(QStringLiteral("VERSAO")))
        AVersao = ibtDocList->value(QStringLiteral("VERSAO")).toString();
    // Remembered only after every check has passed, so a failed attempt leaves the values of the
    // last document found.
    _DocTipoDoc = ATipoDoc;
    _DocSerie = ASerie;
    _DocAno = AAno;
    _DocNumero = ANumero;
    _DocVersao = AVersao;
    _DocReportTipo = ATipoRelatorio;
    return true;
}

// Runs f for the focused document, with its key and report type, and does nothing if there is
// none. TipoDocFocado is filled only while f runs, so code that needs the type's row belongs
// inside f.
template <typename F> void TFastListDocsBaseForm::comTipo(F&& f) {
    int numero = 0, ano = 0, tipoRelatorio = 0;
    QString versao, serie, tipo;
    if (!GetFocusedDocKey(numero, ano, tipoRelatorio, versao, serie, tipo)) {
        TipoDocFocado.clear();
        return;
    }
    // The destructor empties the type's row on leaving, even when f throws, so one action does not
    // see the type left by another.
    struct Fim {
        QVariantMap& m;
        ~Fim() { m.clear(); }
    } fim{TipoDocFocado};
    // Version "0" means no version and becomes an empty text in the key, while "2" goes through
    // unchanged. _DocVersao keeps the "0", and that is the form CanPrintDoc receives.
    f(TDocKey{tipo, serie, numero, ano, versao == QLatin1String("0") ? QString() : versao}, tipoRelatorio);
}

void TFastListDocsBaseForm::OpenFocusedDoc() {
    comTipo([this](const TDocKey& k, int) {
        const int categoria = TipoDocFocado.value(QStringLiteral("TIPO_DOC")).toInt();
        // An editor still to come: nothing.
        const TShowDocFn show = TDocEditorRegistry::instance().Find(categoria, ModoClientes ? 0 : 1);
        if (show) show(k);
    });
}

// Allows every document. Printing, PDF export and email stop when the answer is false, whereas the
// preview still opens and passes the refusal on.
bool TFastListDocsBaseForm::CanPrintDoc(int, int, const QString&, const QString&, const QString&) {
    return true;
}

void TFastListDocsBaseForm::PreviewFocusedDoc() {
    comTipo([this](const TDocKey& k, int tipoRelatorio) {
        const bool pode = CanPrintDoc(k.Numero, k.Ano, k.TipoDoc, k.Serie, _DocVersao);
        DocPrintService::PreviewDoc(
            k, TipoDocFocado.value(QStringLiteral("FORMULARIO1")).toString().trimmed(), tipoRelatorio,
            TipoDocFocado.value(QStringLiteral("DESTINO")).toInt(), !pode);
    });
}

void TFastListDocsBaseForm::PrintFocusedDoc() {
    comTipo([this](const TDocKey& k, int tipoRelatorio) {
        if (!CanPrintDoc(k.Numero, k.Ano, k.TipoDoc, k.Serie, _DocVersao)) {
            kv::ReportWarning(QString::fromUtf8("Este documento esta ABERTO e não pode ser impresso!"));
            return;
        }
        DocPrintService::PrintDoc(k, QString(), -1, tipoRelatorio, false);
    });
}

// The name is emptied first, so it remains empty when no document is focused or the export is
// refused.
void TFastListDocsBaseForm::ExportFocusedDocToPDF(QString& AFileName) {
    AFileName.clear();
    comTipo([&](const TDocKey& k, int tipoRelatorio) {
        if (!CanPrintDoc(k.Numero, k.Ano, k.TipoDoc, k.Serie, _DocVersao)) {
            kv::ReportWarning(QString::fromUtf8("Este documento esta ABERTO e não pode ser impresso!"));
            return;
        }
        AFileName = DocPrintService::PrintDocToPDF(k, QString(), -1, tipoRelatorio, false);
    });
}

void TFastListDocsBaseForm::EmailFocusedDoc() {
    comTipo([this](const TDocKey& k, int tipoRelatorio) {
        if (!CanPrintDoc(k.Numero, k.Ano, k.TipoDoc, k.Serie, _DocVersao)) {
            kv::ReportWarning(
                QString::fromUtf8("Este documento esta ABERTO e não pode ser enviado por email!"));
            return;
        }
        // The PDF must exist before the message is composed; an empty name means it was not
        // produced, and the action ends with a warning.
        const QString pdf = DocPrintService::PrintDocToPDF(k, QString(), -1, tipoRelatorio, true);
        if (pdf.isEmpty()) {
            kv::ReportWarning(
                QString::fromUtf8("O ficheiro PDF não foi gerado. Verifique as configurações do documento."));
            return;
        }
        TEmailRequest pedido;
        pedido.subject = QStringLiteral("Envio de documento ") +
                         TipoDocFocado.value(QStringLiteral("DESIGNACAO")).toString().trimmed();
        pedido.files = pdf;
        ComposeEmail(pedido);
    });
}

// ---------------------------------------------------------------- the list itself

void TFastListDocsBaseForm::PreviewList() {
    // The right is looked up by the form's HelpContext, and without it no preview opens.
    // ExportList does the same with the right to export.
    if (!TUserAcessos(DataModule()).Imprime(HelpContext)) return;
    kv::ui::PreviewGrid(*DocListGrid, PrintTitle, QString(), QString(), this);
}

void TFastListDocsBaseForm::ExportList(int kind) {
    if (!TUserAcessos(DataModule()).Exporta(HelpContext)) return;
    kv::ui::TGridExportRequest pedido;
    pedido.grid = DocListGrid;
    pedido.kind = kind;
    pedido.title = PrintTitle;
    pedido.parent = this;
    kv::ui::GridExportService::Export(pedido);
}

// ---------------------------------------------------------------- pickers by category

void RegisterSelectDocsForm(int categoria, bool fornecedores, TSelectDocsFactory factory, bool adjudicados) {
    // Registering the same combination again replaces the factory, but a picker already built from
    // the former one stays in use until it is destroyed.
    Seletores().insert(ChaveSeletor(categoria, fornecedores, adjudicados), std::move(factory));
}

// Gives the picker of a category, building it on the first request and returning the same form
// afterwards. The result is null when no factory is registered or the factory gives none; that
// outcome is not stored, so a later call tries again.
TFastListDocsBaseForm* GetSelectDocsForm(int categoria, bool fornecedores, bool adjudicados) {
    const int chave = ChaveSeletor(categoria, fornecedores, adjudicados);
    if (TFastListDocsBaseForm* f = SeletoresFeitos().value(chave)) return f;
    const TSelectDocsFactory factory = Seletores().value(chave);
    if (!factory) return nullptr;
    TFastListDocsBaseForm* f = factory();
    if (f) {
        SeletoresFeitos().insert(chave, f);
        // Without this the table would keep a dangling pointer after the form is deleted. The
        // lambda holds only the key, so it does not touch the form being destroyed.
        QObject::connect(f, &QObject::destroyed, [chave] { SeletoresFeitos().remove(chave); });
    }
    return f;
}
