/*
 * Runs the modal window that turns source documents into invoices or other destination documents
 * in one batch. Execute fills the combos, restores the user's options, loads the list and, once
 * the window closes, saves the options and empties the lists. The source list lives twice:
 * m_origens holds the engine's records and Origens holds the rows the grid shows, tied together by
 * the ID column, which is the record's position in m_origens. Facturar maps the chosen rows back
 * to records, hands them to TFacturarDocs with the options on screen, then reloads the list and
 * shows what was created. ProcessoActivo is raised during a run and makes the other actions return
 * at once.
 */
#include "invoicing/windows/FacturarDocsDlg.h"

#include "core/common/engine/Codes.h"
#include "core/common/engine/FieldFormats.h"
#include "core/common/engine/Numbers.h"
#include "core/common/engine/Reports.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// The section of the user's ini file for this window, the same number as kMenu but as text.
// Changing it would orphan the options users have already saved.
const QString kSeccao = QStringLiteral("30002");

// Puts a caption and its control side by side, the control taking the spare width. The container
// has no parent yet: the layout or bar that receives it becomes its owner, and it in turn owns the
// label and the control.
QWidget* Campo(const QString& caption, QWidget* w) {
    auto* c = new QWidget;
    auto* l = new QHBoxLayout(c);
    l->setContentsMargins(2, 0, 2, 0);
    l->addWidget(new QLabel(caption));
    l->addWidget(w, 1);
    return c;
}

} // namespace

// Builds the ribbon bars, the in-memory table, both pages and the row menu. Nothing is read from
// the database here: the combos stay empty until Execute, so building the form needs no open
// transaction.
TFactDocsForm::TFactDocsForm(TMyDM& dm, QWidget* parent) : TFacturacaoBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFactDocsForm"));
    setWindowTitle(QString::fromUtf8("Facturação de Documentos"));
    HelpContext = kMenu;

    // "Documentos": what is invoiced into what.
    DocOrigemListCombo = new QComboBox;
    // DocDestinoListCombo, Paginas, CriadosGrid and CriadosMemData are not created here. They are
    // the base form's, and this constructor only places them, so the base constructor must have
    // made them already.
    DocOrigemListCombo->setObjectName(QStringLiteral("DocOrigemListCombo"));
    DocOrigemListCombo->setToolTip(QStringLiteral("Documento de Origem"));
    DocDestinoListCombo->setToolTip(QStringLiteral("Documento de Destino"));
    DocOrigemListCombo->setMinimumWidth(180);
    auto* documentos = new QWidget;
    auto* ld = new QVBoxLayout(documentos);
    ld->setContentsMargins(0, 0, 0, 0);
    ld->addWidget(Campo(QStringLiteral("Origem:"), DocOrigemListCombo));
    ld->addWidget(Campo(QStringLiteral("Destino:"), DocDestinoListCombo));
    AddBar(QStringLiteral("Documentos"))->addWidget(documentos);

    // "Definições".
    MaxDocsSpinEdit = new QSpinBox;
    MaxDocsSpinEdit->setRange(0, 999999); // never negative
    MaxDocsSpinEdit->setToolTip(
        QString::fromUtf8("Indica o nº máximo de documentos de origem em cada documento "
                          "criado. Zero significa todos os documentos."));
    chkFecharDocumentos = new QCheckBox;
    chkAgruparReferencia = new QCheckBox;
    beiDataFactura = new QDateEdit;
    beiDataFactura->setCalendarPopup(true);
    beiDataFactura->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    bcSeries = new QComboBox;
    chkForcarSerie = new QCheckBox;
    auto* definicoes = new QWidget;
    auto* g = new QGridLayout(definicoes);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(Campo(QString::fromUtf8("Nº de Documentos:"), MaxDocsSpinEdit), 0, 0);
    g->addWidget(Campo(QStringLiteral("Fechar Documentos Criados:"), chkFecharDocumentos), 1, 0);
    g->addWidget(Campo(QString::fromUtf8("Agrupar por Referência:"), chkAgruparReferencia), 2, 0);
    g->addWidget(Campo(QStringLiteral("Data:"), beiDataFactura), 0, 1);
    g->addWidget(Campo(QString::fromUtf8("Série:"), bcSeries), 1, 1);
    g->addWidget(Campo(QString::fromUtf8("Forçar Série:"), chkForcarSerie), 2, 1);
    barDefinicoes = AddBar(QString::fromUtf8("Definições"));
    barDefinicoes->addWidget(definicoes);

    // Makes an action owned by the form and runs the given function when it is triggered. With the
    // form as the connection's context, the function cannot run after the form is destroyed.
    auto accao = [this](const QString& t, auto run) {
        auto* a = new QAction(t, this);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    FactAllButton = accao(QStringLiteral("Facturar Todos"), [this] { Facturar(true); });
    FactSelectedButton = accao(QStringLiteral("Facturar Seleccionados"), [this] { Facturar(false); });
    barAccoes = AddBar(QString::fromUtf8("Acções"));
    barAccoes->addLargeButton(FactAllButton);
    barAccoes->addLargeButton(FactSelectedButton);

    // Called after the three bars above have been added.
    CriarImpressaoESair();

    // The two lists.
    lblAtencao =
        new QLabel(QString::fromUtf8("ATENÇÃO: Só são apresentados para facturação documentos fechados!"));
    lblAtencao->setStyleSheet(QStringLiteral("font-weight: bold; color: #a00000;"));
    BodyLayout()->addWidget(lblAtencao);
    BodyLayout()->addWidget(Paginas, 1);

    // ID is the link back to m_origens and has no column in the grid. The other fields are copies
    // for showing, sorting and filtering. String fields get a size of 100, the others 0.
    Origens = new kv::MemTable(this);
    for (const auto& [n, t] :
         QList<QPair<const char*, kv::FieldType>>{{"ID", kv::FieldType::Integer},
                                                  {"ANO", kv::FieldType::Integer},
                                                  {"MES", kv::FieldType::Integer},
                                                  {"DATA", kv::FieldType::Date},
                                                  {"TIPO_DOC", kv::FieldType::String},
                                                  {"NUMERO", kv::FieldType::Integer},
                                                  {"SERIE", kv::FieldType::String},
                                                  {"TOTAL", kv::FieldType::Float},
                                                  {"ENTIDADE_ID", kv::FieldType::Integer},
                                                  {"NOME_ENTIDADE", kv::FieldType::String},
                                                  {"NUMERO_ORIGEM", kv::FieldType::String},
                                                  {"DATA_ORIGEM", kv::FieldType::Date},
                                                  {"OBRA_ID", kv::FieldType::Integer},
                                                  {"REFERENCIA", kv::FieldType::String}})
        Origens->addField(QString::fromLatin1(n), t, t == kv::FieldType::String ? 100 : 0);
    Origens->open();
    DocListGrid = new kv::ui::TDBGrid;
    DocListGrid->setObjectName(QStringLiteral("DocListGrid"));
    DocListGrid->setReadOnly(true);
    DocListGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets the user pick separate rows with Ctrl or a range with Shift, which
    // is what "Facturar Seleccionados" works on.
    DocListGrid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    kv::ui::TGridView vo;
    vo.filterRow = true;
    for (const auto& [f, c] : QList<QPair<const char*, const char*>>{{"ANO", "ANO"},
                                                                     {"MES", "MÊS"},
                                                                     {"DATA", "DATA"},
                                                                     {"TIPO_DOC", "TIPO DOC."},
                                                                     {"NUMERO", "NÚMERO"},
                                                                     {"SERIE", "SÉRIE"},
                                                                     {"TOTAL", "TOTAL"},
                                                                     {"ENTIDADE_ID", "ENTIDADE"},
                                                                     {"NOME_ENTIDADE", "NOME DA ENTIDADE"},
                                                                     {"NUMERO_ORIGEM", "NUMERO de ORIGEM"},
                                                                     {"DATA_ORIGEM", "DATA de ORIGEM"},
                                                                     {"OBRA_ID", "OBRA"},
                                                                     {"REFERENCIA", "REFERÊNCIA"}}) {
        kv::ui::TGridViewColumn col;
        col.field = QString::fromLatin1(f);
        col.caption = QString::fromUtf8(c);
        // Only the client or supplier name and the two origin columns get a width of their own;
        // the rest keep the default of TGridViewColumn.
        if (col.field == QLatin1String("NOME_ENTIDADE")) col.width = 220;
        if (col.field.endsWith(QLatin1String("_ORIGEM"))) col.width = 140;
        vo.add(col);
    }
    kv::SetFieldDecimals(&Origens->fieldByName(QStringLiteral("TOTAL")), 2);
    kv::ui::AssignView(*DocListGrid, vo, Origens);
    // The order of the two tabs matters: Execute and ActualizarBarras take index 0 to be the
    // source list. A tab inserted before it would hide the actions on the wrong page.
    Paginas->addTab(DocListGrid, QStringLiteral("Documentos de Origem"));

    Paginas->addTab(CriadosGrid, QStringLiteral("Documentos Criados"));
    // A page change during a run leaves the bars alone; Facturar refreshes them itself when it
    // ends.
    connect(Paginas, &QTabWidget::currentChanged, this, [this] {
        if (!ProcessoActivo) ActualizarBarras();
    });

    // The source row's menu.
    btnOpenDoc = accao(QStringLiteral("Consultar Documento"), [this] { ConsultarDocumento(); });
    // The key comes straight from the current row, so no look-up in m_origens is needed. An empty
    // table has no current row to read, hence the test before it.
    btnPreviewDoc = accao(QString::fromUtf8("Pré-visualizar Documento"), [this] {
        if (ProcessoActivo || !Origens->active() || Origens->isEmpty()) return;
        DocPrintService::PreviewDoc({Origens->value(QStringLiteral("TIPO_DOC")).toString(),
                                     Origens->value(QStringLiteral("SERIE")).toString(),
                                     Origens->value(QStringLiteral("NUMERO")).toInt(),
                                     Origens->value(QStringLiteral("ANO")).toInt(),
                                     {}},
                                    QString(), 11);
    });
    // With this policy the view's own actions are its context menu, so adding the two actions is
    // enough and no menu has to be built.
    DocListGrid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    DocListGrid->view()->addAction(btnOpenDoc);
    DocListGrid->view()->addAction(btnPreviewDoc);

    // Connected last, when the grid and table used by these handlers exist. A new destination also
    // refreshes the print forms through DestinoEscolhido; a new source category only reloads the
    // list.
    connect(DocDestinoListCombo, &QComboBox::currentIndexChanged, this, [this] { DestinoEscolhido(); });
    connect(DocOrigemListCombo, &QComboBox::currentIndexChanged, this,
            [this] { CarregarDocumentosOrigem(); });
    resize(1100, 600);
}

TFactDocsForm::~TFactDocsForm() = default;

// Prepares the window anew at each opening. The order counts: the combos are filled before
// LerOpcoes looks for the saved choices in them, and the list is loaded only after both choices
// are set.
void TFactDocsForm::Execute() {
    TMyDM& dm = DataModule();
    // Must be off before the list is loaded, since CarregarDocumentosOrigem returns without
    // reading while it is on.
    ProcessoActivo = false;
    CallerBarItemTag = 0;
    Paginas->setCurrentIndex(0);
    // The earliest date offered is 1 January of the current year. Opened on 10 March 2025, the
    // editor starts on that day and goes back no further than 01-01-2025. The limit is set again
    // at each opening, so it follows the year.
    beiDataFactura->setMinimumDate(QDate(QDate::currentDate().year(), 1, 1));
    beiDataFactura->setDate(QDate::currentDate());
    bcSeries->clear();
    bcSeries->addItems(dm.LoadSeries());
    // The first series is the starting choice, or none if the list is empty. LerOpcoes may then
    // replace it with the saved one.
    bcSeries->setCurrentIndex(bcSeries->count() > 0 ? 0 : -1);
    {
        // Clearing and filling a combo changes its current index. Without the blockers each change
        // would reload the list from the database with the other combo still half filled. They end
        // with this block.
        const QSignalBlocker a(DocOrigemListCombo), b(DocDestinoListCombo);
        DocOrigemListCombo->clear();
        dm.Guard([&] {
            kv::db::Transaction tr(dm.WorkDatabase(), kv::db::TransactionOptions::reading());
            // Column 0 of the query becomes the item's data, an integer category that is later
            // given to the engine; column 1 is the text shown.
            kv::db::Query c(tr, InvoicingSql("FacturarDocs.Categorias"));
            c.execute();
            while (c.next()) DocOrigemListCombo->addItem(c.value(1).toString(), c.value(0).toInt());
            tr.commit();
        });
        // Each destination item carries a map. This form reads two entries from it: CODIGO, the
        // document type, and DESTINO, the side, where anything but zero means suppliers.
        CarregarTiposDestino("FacturarDocs.TiposDestino");
    }
    LerOpcoes();
    // The one load of the list at opening, called by hand because the combos were set with their
    // signals blocked.
    DestinoEscolhido();
    ActualizarBarras();
    ShowModal();
    // Runs once the modal window has closed, however it was closed, so options changed without
    // invoicing anything are kept too.
    GuardarOpcoes();
    // The rows and the records behind them are dropped so that the next opening does not start
    // with old documents. m_origens is left as it is, since the next load clears it first.
    Origens->emptyTable();
    CriadosMemData->emptyTable();
    m_criados.clear();
}

// Sets the controls from the user's ini file. A saved choice that is no longer in its list falls
// back to the first item, so a type or category removed since then does not leave the combo blank.
void TFactDocsForm::LerOpcoes() {
    TMyDM& dm = DataModule();
    const kv::TMyIniFile ini(dm.GetUserIniFile(dm.UserID));
    // Gives the position of the first item that passes the test, otherwise 0, or -1 for an empty
    // combo, which is Qt's value for no selection.
    auto indice = [](QComboBox* c, const std::function<bool(int)>& e) {
        for (int i = 0; i < c->count(); ++i)
            if (e(i)) return i;
        return c->count() > 0 ? 0 : -1;
    };
    const QString destino = ini.ReadString(kSeccao, QStringLiteral("TipoDocDestino"));
    // Both combos are set silently; Execute loads the list once afterwards. The blockers last
    // until the end of the method.
    const QSignalBlocker a(DocOrigemListCombo), b(DocDestinoListCombo);
    DocDestinoListCombo->setCurrentIndex(indice(DocDestinoListCombo, [&](int i) {
        return DocDestinoListCombo->itemData(i).toMap().value(QStringLiteral("CODIGO")).toString() == destino;
    }));
    // The category is an integer in the item and text in the file, so both are compared as text: 3
    // matches "3".
    const QString origem = ini.ReadString(kSeccao, QStringLiteral("ClasseDocOrigem"));
    DocOrigemListCombo->setCurrentIndex(indice(
        DocOrigemListCombo, [&](int i) { return DocOrigemListCombo->itemData(i).toString() == origem; }));
    // Text that is not a number reads as 0, and a negative number is raised to 0, which stands for
    // no limit.
    MaxDocsSpinEdit->setValue(
        std::max(0, ini.ReadString(kSeccao, QStringLiteral("MaxDocs"), QStringLiteral("0")).toInt()));
    chkFecharDocumentos->setChecked(
        kv::TextIsTrue(ini.ReadString(kSeccao, QStringLiteral("FechaDocs"), QStringLiteral("Sim"))));
    chkAgruparReferencia->setChecked(kv::TextIsTrue(ini.ReadString(kSeccao, QStringLiteral("AgrupaRefs"))));
    chkForcarSerie->setChecked(kv::TextIsTrue(ini.ReadString(kSeccao, QStringLiteral("ForcarSerie"))));
    // The series is saved as a position in the list, not as a code. With 3 series the valid values
    // are 0 to 2; a saved 5 is ignored and the first series chosen by Execute stays. If the list
    // changes order, the same position selects another series.
    const int serie = ini.ReadString(kSeccao, QStringLiteral("Serie"), QStringLiteral("0")).toInt();
    if (serie >= 0 && serie < bcSeries->count()) bcSeries->setCurrentIndex(serie);
}

// The counterpart of LerOpcoes: the keys and the form of each value must match in both. The
// invoice date is not saved, as Execute sets it to today.
void TFactDocsForm::GuardarOpcoes() {
    TMyDM& dm = DataModule();
    kv::TMyIniFile ini(dm.GetUserIniFile(dm.UserID));
    auto simNao = [](bool v) { return v ? QStringLiteral("Sim") : QString::fromUtf8("Não"); };
    // A combo with nothing selected is not written, so the choice saved earlier survives a session
    // in which the list came up empty.
    if (DocDestinoListCombo->currentIndex() >= 0)
        ini.WriteString(
            kSeccao, QStringLiteral("TipoDocDestino"),
            DocDestinoListCombo->currentData().toMap().value(QStringLiteral("CODIGO")).toString());
    if (DocOrigemListCombo->currentIndex() >= 0)
        ini.WriteString(kSeccao, QStringLiteral("ClasseDocOrigem"),
                        DocOrigemListCombo->currentData().toString());
    ini.WriteString(kSeccao, QStringLiteral("MaxDocs"), QString::number(MaxDocsSpinEdit->value()));
    ini.WriteString(kSeccao, QStringLiteral("FechaDocs"), simNao(chkFecharDocumentos->isChecked()));
    ini.WriteString(kSeccao, QStringLiteral("AgrupaRefs"), simNao(chkAgruparReferencia->isChecked()));
    ini.WriteString(kSeccao, QStringLiteral("ForcarSerie"), simNao(chkForcarSerie->isChecked()));
    if (bcSeries->currentIndex() >= 0)
        ini.WriteString(kSeccao, QStringLiteral("Serie"), QString::number(bcSeries->currentIndex()));
    ini.UpdateFile();
}

void TFactDocsForm::DestinoEscolhido() {
    // Refreshed before the list, because the print forms depend on the destination type.
    ActualizarFormularios();
    // Another destination, of either side, rebuilds the list.
    CarregarDocumentosOrigem();
}

// Reads the list again for the current category and destination. It also runs after each batch, so
// that documents just invoiced leave the list.
void TFactDocsForm::CarregarDocumentosOrigem() {
    if (ProcessoActivo) return;
    // The table and m_origens are emptied together, because an ID left in the table would point
    // into a list that no longer matches. If there is no destination or no category, both stay
    // empty.
    Origens->emptyTable();
    m_origens.clear();
    const QVariantMap tipo = DocDestinoListCombo->currentData().toMap();
    if (tipo.isEmpty() || DocOrigemListCombo->currentIndex() < 0) return;
    const bool fornecedores = tipo.value(QStringLiteral("DESTINO")).toInt() != 0;
    DocListGrid->setColumnVisible(QStringLiteral("OBRA_ID"), true);
    // The supplier's own number and date say which of his documents it is.
    for (const char* c : {"NUMERO_ORIGEM", "DATA_ORIGEM"})
        DocListGrid->setColumnVisible(QString::fromLatin1(c), fornecedores);
    TMyDM& dm = DataModule();
    dm.Guard([&] {
        m_origens = TFacturarDocs(dm).Origens(DocOrigemListCombo->currentData().toInt(),
                                              tipo.value(QStringLiteral("CODIGO")).toString());
    });
    // Holds back the grid while the rows are added, so it is not redrawn for each one; the object
    // releases it at the end of the method.
    kv::ControlsDisabled parado(*Origens);
    for (int i = 0; i < m_origens.size(); ++i) {
        const TFacturarOrigem& o = m_origens[i];
        Origens->append();
        // The position in m_origens, not a database key. The third document gets 2, and keeps it
        // however the user sorts or filters the grid.
        Origens->setValue(QStringLiteral("ID"), i);
        Origens->setValue(QStringLiteral("ANO"), o.ano);
        // The month comes from the document's date while the year is the document's own field. A
        // date of 15-03-2025 gives 3.
        Origens->setValue(QStringLiteral("MES"), o.data.month());
        Origens->setValue(QStringLiteral("DATA"), o.data);
        Origens->setValue(QStringLiteral("TIPO_DOC"), o.tipo);
        Origens->setValue(QStringLiteral("NUMERO"), o.numero);
        Origens->setValue(QStringLiteral("SERIE"), o.serie);
        Origens->setValue(QStringLiteral("TOTAL"), o.total);
        Origens->setValue(QStringLiteral("ENTIDADE_ID"), o.entidade);
        Origens->setValue(QStringLiteral("NOME_ENTIDADE"), o.nomeEntidade);
        Origens->setValue(QStringLiteral("NUMERO_ORIGEM"), o.numeroOrigem);
        // An invalid date is stored as null so that the cell stays blank.
        Origens->setValue(QStringLiteral("DATA_ORIGEM"),
                          o.dataOrigem.isValid() ? QVariant(o.dataOrigem) : QVariant());
        Origens->setValue(QStringLiteral("OBRA_ID"), o.obra);
        Origens->setValue(QStringLiteral("REFERENCIA"), o.referencia);
        Origens->post();
    }
    Origens->first();
}

// Invoices the listed or selected documents in one run. The choices are copied out of the grid and
// the controls before the engine starts, so the run does not depend on what the form shows
// meanwhile.
void TFactDocsForm::Facturar(bool todos) {
    if (ProcessoActivo) return;
    if (todos && !kv::AskConfirm(QStringLiteral("Quer mesmo facturar TODOS os documentos?"))) return;
    const QVariantMap tipo = DocDestinoListCombo->currentData().toMap();
    if (tipo.isEmpty()) return;
    // The rows in the order the grid shows them.
    QVector<TFacturarOrigem> escolhidas;
    const int cId = Origens->fieldIndex(QStringLiteral("ID"));
    // Each grid row gives its ID and the ID gives the record. With the grid sorted so that IDs 4,
    // 0 and 2 are chosen in that order, the engine receives m_origens[4], [0] and [2]. An ID
    // outside the list is skipped.
    for (int linha : LinhasEscolhidas(DocListGrid, todos)) {
        const int i = Origens->rowValue(linha, cId).toInt();
        if (i >= 0 && i < m_origens.size()) escolhidas << m_origens[i];
    }
    if (escolhidas.isEmpty()) return;
    TFacturarOpcoes o;
    o.tipoDestino = tipo.value(QStringLiteral("CODIGO")).toString();
    o.categoriaOrigem = DocOrigemListCombo->currentData().toInt();
    o.maxDocs = MaxDocsSpinEdit->value();
    o.fechar = chkFecharDocumentos->isChecked();
    o.agruparReferencia = chkAgruparReferencia->isChecked();
    o.forcarSerie = chkForcarSerie->isChecked();
    o.serie = kv::GetCodeFromCodeDesc(bcSeries->currentText());
    o.data = beiDataFactura->date();

    // Raised before the dialog exists, because events are processed during the run and a second
    // click on an action would otherwise start another one.
    ProcessoActivo = true;
    for (QWidget* w : QList<QWidget*>{DocOrigemListCombo, DocDestinoListCombo, MaxDocsSpinEdit,
                                      chkFecharDocumentos, chkAgruparReferencia})
        w->setEnabled(false);
    QProgressDialog progresso(QStringLiteral("A facturar os documentos..."), QStringLiteral("Cancelar"), 0,
                              escolhidas.size(), this);
    progresso.setWindowModality(Qt::WindowModal);
    // A run shorter than about half a second shows no dialog. Until it appears it does not block
    // the form, which is why the list's controls are disabled separately.
    progresso.setMinimumDuration(500);
    TFacturarResultado r;
    TMyDM& dm = DataModule();
    dm.Guard([&] {
        // The engine reports its progress here and is told whether to go on: false once the user
        // has pressed Cancel. Without processEvents that click might not be noticed before the
        // end.
        r = TFacturarDocs(dm).Facturar(escolhidas, o, [&](int feitos, int) {
            progresso.setValue(feitos);
            QCoreApplication::processEvents();
            return !progresso.wasCanceled();
        });
    });
    // Reaching the maximum closes the dialog, also when the engine stopped early or failed.
    progresso.setValue(escolhidas.size());
    for (QWidget* w : QList<QWidget*>{DocOrigemListCombo, DocDestinoListCombo, MaxDocsSpinEdit,
                                      chkFecharDocumentos, chkAgruparReferencia})
        w->setEnabled(true);
    DocListGrid->view()->clearSelection();
    // Lowered before the reload, which would otherwise return at once and leave the invoiced
    // documents in the list.
    ProcessoActivo = false;
    CarregarDocumentosOrigem();
    MostrarCriados(r.criados);
    ActualizarBarras();
    // The summary is kept after each run but shown only if something failed or was already
    // invoiced. Ten documents all invoiced give no message; nine and one already invoiced give a
    // warning.
    UltimoResumo = r.Resumo();
    // What did not become a document is said, with why.
    if (!r.falhas.isEmpty() || !r.jaFacturados.isEmpty()) kv::ReportWarning(UltimoResumo);
}

// Opens the current row's document in the editor registered for its category and side. If none is
// registered, nothing happens.
void TFactDocsForm::ConsultarDocumento() {
    if (ProcessoActivo || !Origens->active() || Origens->isEmpty()) return;
    const int i = Origens->value(QStringLiteral("ID")).toInt();
    if (i < 0 || i >= m_origens.size()) return;
    const TFacturarOrigem& o = m_origens[i];
    const int lado = DocDestinoListCombo->currentData().toMap().value(QStringLiteral("DESTINO")).toInt();
    if (const TShowDocFn show =
            TDocEditorRegistry::instance().Find(DocOrigemListCombo->currentData().toInt(), lado))
        show(TDocKey{o.tipo, o.serie, o.numero, o.ano, {}});
}

// The actions and options apply to the source list alone, so on the page of created documents only
// the other bars remain.
void TFactDocsForm::ActualizarBarras() {
    const bool origem = Paginas->currentIndex() == 0;
    barAccoes->setVisible(origem);
    barDefinicoes->setVisible(origem);
    ActualizarBarraImpressao();
}

TFactDocsForm* EnsureFactDocsForm() {
    return EnsureCompanyForm<TFactDocsForm>();
}

void RegisterFacturarDocs() {
    // Registered under the name of the function that opens it, not the class name; whoever looks
    // the window up must use this exact text.
    RegisterWindow<TFactDocsForm>(QStringLiteral("EnsureFactDocsForm"), TWindowLifetime::PerCompany, false);
}
