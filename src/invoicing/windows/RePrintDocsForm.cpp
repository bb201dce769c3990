/*
 * Reprints documents of one type, on paper or as PDF. Execute checks the user's access, loads
 * printers, types and copy names, then shows the window, hosted or modal. EscolherTipo sets
 * printer, forms and document list for the chosen type, and must have run before Imprimir has
 * anything to print. Imprimir turns rows of that list into one request each for DocPrintService.
 * Two datasets carry the state between these steps: ibtTabTipoDoc stands on the chosen type and
 * qQuery holds its documents.
 */
#include "invoicing/windows/RePrintDocsForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Reports.h"
#include "core/companies/windows/DefGeralDlg.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/reports/engine/ReportDefaults.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/windows/FormHoster.h"
#include "documents/engine/DocClass.h"
#include "invoicing/engine/RePrintDocs.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinterInfo>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

namespace {

QString R(const char* s) {
    return QString::fromUtf8(s);
}

// Names under which the constructor registers the month and state lists; the MES and ESTADO
// columns find them again by these names.
const char* const kMesesReimpressao = "REIMPRESSAO_MESES";
const char* const kEstadosReimpressao = "REIMPRESSAO_ESTADOS";

// A row of labelled controls inside a ribbon group.
QWidget* Linha(const QString& legenda, QWidget* controlo) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(2, 0, 2, 0);
    auto* rotulo = new QLabel(legenda);
    rotulo->setMinimumWidth(78);
    l->addWidget(rotulo);
    l->addWidget(controlo, 1);
    return w;
}

} // namespace

// One chooser shared by all windows of this class. The static starts as the real folder dialog and
// is returned by reference, so that SetFolderChooser can replace it.
TRePrintDocsForm::FolderChooser& TRePrintDocsForm::chooser() {
    static FolderChooser c = [](QWidget* parent, const QString& start) {
        TSelectDirForm dialogo(start, parent);
        return dialogo.Execute();
    };
    return c;
}

// Returns the chooser used until now, so that the caller can put it back afterwards.
TRePrintDocsForm::FolderChooser TRePrintDocsForm::SetFolderChooser(FolderChooser c) {
    FolderChooser antes = chooser();
    chooser() = std::move(c);
    return antes;
}

TRePrintDocsForm::TRePrintDocsForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TRePrintDocsForm"));
    setWindowTitle(R("Re-Impressão de Documentos"));
    HelpContext = kMenu;
    // The types are opened in Execute; the documents get their SQL only in EscolherTipo, because
    // it depends on the type.
    ibtTabTipoDoc = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtTabTipoDoc->setSelectSql(InvoicingSql("RePrintDocs.Tipos"));
    ibtTabTipoDoc->setReadOnly(true);
    qQuery = kv::NewFIBDataSet(this, dm.WorkDatabase());
    qQuery->setReadOnly(true);

    // "Principal": the actions and the options.
    kv::ui::TRibbonBar* fita = Ribbon();
    kv::ui::TRibbonGroup* accoes = AddBar(R("Acções"));
    auto* todos = new QAction(QStringLiteral("Imprimir Todos"), this);
    auto* seleccionados = new QAction(QStringLiteral("Imprimir Seleccionados"), this);
    btnImprimirTodos = accoes->addLargeButton(todos);
    btnImprimirSeleccionados = accoes->addLargeButton(seleccionados);
    connect(todos, &QAction::triggered, this, [this] { Imprimir(true); });
    connect(seleccionados, &QAction::triggered, this, [this] { Imprimir(false); });
    kv::ui::TRibbonGroup* opcoes = AddBar(R("Opções"));
    beiDocTipo = new QComboBox;
    beiDocTipo->setObjectName(QStringLiteral("beiDocTipo"));
    beiDocTipo->setMinimumWidth(260);
    cbFormulario = new QComboBox;
    cbFormulario->setObjectName(QStringLiteral("cbFormulario"));
    cbImpressora = new QComboBox;
    cbImpressora->setObjectName(QStringLiteral("cbImpressora"));
    auto* caixaOpcoes = new QWidget;
    auto* lo = new QVBoxLayout(caixaOpcoes);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->setSpacing(2);
    lo->addWidget(Linha(QStringLiteral("Documento:"), beiDocTipo));
    lo->addWidget(Linha(R("Formulário:"), cbFormulario));
    lo->addWidget(Linha(QStringLiteral("Impressora:"), cbImpressora));
    opcoes->addWidget(caixaOpcoes);
    kv::ui::TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    auto* sair = new QAction(QStringLiteral("Sair"), this);
    sistema->addLargeButton(sair);
    connect(sair, &QAction::triggered, this, &QWidget::close);

    fita->setPageCaption(0, QStringLiteral("Principal"));

    // "Impressão": PDF and copies.
    kv::ui::TRibbonPage* impressao = fita->addPage(R("Impressão"));
    kv::ui::TRibbonGroup* pdf = impressao->addGroup(R("Impressão em PDF"));
    cbPrintToPDF = new QCheckBox(QStringLiteral("Imprimir para PDF"));
    bePDFFolder = new QLineEdit;
    bePDFFolder->setObjectName(QStringLiteral("bePDFFolder"));
    bePDFFolder->setToolTip(QStringLiteral("Pasta de destino dos PDFs"));
    bePDFFolder->setMinimumWidth(240);
    btnPasta = new QToolButton;
    btnPasta->setText(QStringLiteral("..."));
    auto* pasta = new QWidget;
    auto* lp = new QHBoxLayout(pasta);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(bePDFFolder, 1);
    lp->addWidget(btnPasta);
    auto* caixaPdf = new QWidget;
    auto* lpdf = new QVBoxLayout(caixaPdf);
    lpdf->setContentsMargins(0, 0, 0, 0);
    lpdf->addWidget(cbPrintToPDF);
    lpdf->addWidget(Linha(QStringLiteral("Pasta:"), pasta));
    pdf->addWidget(caixaPdf);
    kv::ui::TRibbonGroup* copias = impressao->addGroup(R("Cópias"));
    auto* caixaCopias = new QWidget;
    auto* lc = new QGridLayout(caixaCopias);
    lc->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        auto* c = new QCheckBox;
        c->setChecked(true);
        // The order in cbCopias matters: the box at position i gets the caption of copy i + 1 in
        // Execute.
        cbCopias << c;
        // Fills a column of three before starting the next: boxes 0 to 2 go down column 0, box 3
        // to row 0 and box 4 to row 1 of column 1. That leaves row 2 of column 1 for "2ª Via".
        lc->addWidget(c, i % 3, i / 3);
    }
    cbSegundaVia = new QCheckBox(R("2ª Via"));
    lc->addWidget(cbSegundaVia, 2, 1);
    copias->addWidget(caixaCopias);

    auto* aviso = new QLabel(R("ATENÇÃO: Só são apresentados e impressos documentos fechados!"));
    QFont negrito = aviso->font();
    negrito.setBold(true);
    aviso->setFont(negrito);
    aviso->setStyleSheet(QStringLiteral("color: #b00000;"));
    BodyLayout()->addWidget(aviso);
    DocListGrid = new kv::ui::TDBGrid;
    DocListGrid->setObjectName(QStringLiteral("DocListGrid"));
    DocListGrid->setReadOnly(true);
    DocListGrid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows, since Imprimir asks for selectedRows, which leaves out rows that are only partly
    // selected.
    DocListGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    BodyLayout()->addWidget(DocListGrid, 1);

    // The months and the states by name.
    kv::LookupList meses;
    for (int m = 1; m <= 12; ++m) meses.add(m, QLocale(QLocale::Portuguese).standaloneMonthName(m));
    kv::LookupRegistry::instance().set(QLatin1String(kMesesReimpressao), meses);
    kv::LookupList estados;
    for (int e = 0; e <= 3; ++e) estados.add(e, TDocumento::EstadoDocumentoNome(e));
    kv::LookupRegistry::instance().set(QLatin1String(kEstadosReimpressao), estados);

    // activated fires on the user's choice only, so the setCurrentIndex calls in Execute and
    // EscolherTipo do not start another load.
    connect(beiDocTipo, &QComboBox::activated, this,
            [this](int i) { EscolherTipo(beiDocTipo->itemData(i).toString()); });
    connect(cbPrintToPDF, &QCheckBox::toggled, this, [this] { destinoMudou(); });
    connect(btnPasta, &QToolButton::clicked, this, [this] {
        const QString escolhida = chooser()(this, bePDFFolder->text());
        if (!escolhida.isEmpty()) bePDFFolder->setText(escolhida);
    });
    // toggled has not fired yet, so the first state of the printer and folder boxes is set by
    // hand.
    destinoMudou();
    resize(980, 600);
}

void TRePrintDocsForm::destinoMudou() {
    // The printer for paper, the folder for PDF.
    cbImpressora->setEnabled(!cbPrintToPDF->isChecked());
    bePDFFolder->setEnabled(cbPrintToPDF->isChecked());
    btnPasta->setEnabled(cbPrintToPDF->isChecked());
}

// False when access is refused or the types could not be read. It can run again on the same
// window, so the form and type boxes are cleared before they are filled.
bool TRePrintDocsForm::Execute() {
    if (!UserAcessos().Acede(kMenu)) return false;
    TMyDM& dm = DataModule();
    // Read once per window, so that a later Execute keeps the printer the user had chosen.
    if (!m_impressorasLidas) {
        cbImpressora->addItems(QPrinterInfo::availablePrinterNames());
        cbImpressora->setCurrentIndex(cbImpressora->findText(QPrinterInfo::defaultPrinterName()));
        m_impressorasLidas = true;
    }
    cbFormulario->clear();
    const bool aberto = dm.Guard([&] {
        const QVariant pasta = dm.GetTabGeralField(QStringLiteral("PASTA_ARQUIVO_PDF"), false);
        if (!pasta.isNull()) bePDFFolder->setText(pasta.toString());
        // Closed first, so that the rows are read again for the current user.
        ibtTabTipoDoc->close();
        ibtTabTipoDoc->setParam(QStringLiteral("USER_ID"), dm.UserID);
        ibtTabTipoDoc->open();
    });
    if (!aberto) return false;
    // Only the types whose documents can be listed and printed here.
    beiDocTipo->clear();
    for (ibtTabTipoDoc->first(); !ibtTabTipoDoc->eof(); ibtTabTipoDoc->next()) {
        if (kv::ReimpressaoTipoRelatorio(ibtTabTipoDoc->value(QStringLiteral("TIPO_DOC")).toInt()) == 0)
            continue;
        const QString codigo = ibtTabTipoDoc->value(QStringLiteral("CODIGO")).toString().trimmed();
        // CODIGO "FT", DESIGNACAO "Factura" and CLASSE "X" give "FT - Factura (X)". The code alone
        // goes along as item data, which EscolherTipo searches.
        QString texto =
            codigo + QStringLiteral(" - ") + ibtTabTipoDoc->value(QStringLiteral("DESIGNACAO")).toString();
        const QString classe = ibtTabTipoDoc->value(QStringLiteral("CLASSE")).toString().trimmed();
        if (!classe.isEmpty()) texto += QStringLiteral(" (") + classe + QLatin1Char(')');
        beiDocTipo->addItem(texto, codigo);
    }
    // QComboBox selects the first item added to an empty box; without this a type would look
    // chosen before its documents were loaded.
    beiDocTipo->setCurrentIndex(-1);
    // Copy numbers start at 1: boxes 0 to 4 take captions 1 to 5, and caption 6 goes to the
    // separate second-copy box.
    for (int i = 0; i < 5; ++i) cbCopias[i]->setText(ReportCopyCaption(dm, i + 1));
    cbSegundaVia->setText(ReportCopyCaption(dm, 6));
    // A window embedded in another lives on after this call, so its datasets must stay open; only
    // the modal way below closes them.
    if (!isWindow()) {
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            QPointer<QWidget> self(this);
            hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, 3, windowTitle());
        }
        return true;
    }
    ShowModal();
    qQuery->close();
    ibtTabTipoDoc->close();
    return true;
}

// Loads everything that depends on the type. A code that is not in the box changes nothing, so the
// types Execute left out cannot be chosen from code either.
void TRePrintDocsForm::EscolherTipo(const QString& codigo) {
    const int i = beiDocTipo->findData(codigo);
    if (i < 0) return;
    beiDocTipo->setCurrentIndex(i);
    // Printer, category, destination and form are read from the row found here, so the dataset
    // must not move before the end of the method.
    ibtTabTipoDoc->locate(QStringLiteral("CODIGO"), codigo);
    const QString impressora = ibtTabTipoDoc->value(QStringLiteral("IMPRESSORA")).toString().trimmed();
    if (!impressora.isEmpty()) {
        // Compared without regard to case; a printer not in the box leaves the current choice as
        // it is.
        const int p = cbImpressora->findText(impressora, Qt::MatchFixedString);
        if (p >= 0) cbImpressora->setCurrentIndex(p);
    }
    // Forms and list are emptied before the early return below, so that the previous type's
    // documents do not stay behind under the new one.
    cbFormulario->clear();
    qQuery->close();
    m_categoria = ibtTabTipoDoc->value(QStringLiteral("TIPO_DOC")).toInt();
    const int destino = ibtTabTipoDoc->value(QStringLiteral("DESTINO")).toInt();
    // Kept for Imprimir, which prints nothing while it is 0.
    m_tipoRelatorio = kv::ReimpressaoTipoRelatorio(m_categoria);
    const QString lista = kv::ReimpressaoLista(m_categoria, destino);
    if (m_tipoRelatorio == 0 || lista.isEmpty()) return;
    QStringList formularios;
    LoadReportList(DataModule().MainDatabase(), DataModule().UserID, formularios, m_tipoRelatorio);
    cbFormulario->addItems(formularios);
    // Preselects the form named in the type's row; if the user's list lacks it, the index is -1
    // and no form is chosen.
    cbFormulario->setCurrentIndex(cbFormulario->findText(
        ibtTabTipoDoc->value(QStringLiteral("FORMULARIO1")).toString().trimmed(), Qt::MatchFixedString));
    DataModule().Guard([&] {
        // The SQL text varies with category and destination, so it is set at each choice, before
        // its CODIGO parameter is bound.
        qQuery->setSelectSql(lista);
        qQuery->setParam(QStringLiteral("CODIGO"), codigo);
        qQuery->open();
    });
    // TIPO_DOC and SERIE are hidden from the user, but Imprimir needs both fields in qQuery for
    // the document key.
    kv::ui::TGridView vista{.keyField = QStringLiteral("ID"), .filterRow = true};
    vista.columns = {
        {.field = QStringLiteral("ANO"), .caption = QStringLiteral("ANO"), .width = 60},
        {.field = QStringLiteral("MES"),
         .caption = R("MÊS"),
         .lookup = QLatin1String(kMesesReimpressao),
         .width = 90},
        {.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .width = 90},
        {.field = QStringLiteral("NUMERO"), .caption = QStringLiteral("NUMERO"), .width = 80},
        {.field = QStringLiteral("VERSAO"), .caption = R("VERSÃO"), .width = 60},
        {.field = QStringLiteral("TOTAL_BASE"), .caption = QStringLiteral("TOTAL"), .width = 100},
        {.field = QStringLiteral("ENTIDADE_ID"), .caption = QStringLiteral("ENTIDADE"), .width = 80},
        {.field = QStringLiteral("NOME_ENTIDADE"),
         .caption = QStringLiteral("NOME DA ENTIDADE"),
         .width = 260},
        {.field = QStringLiteral("ESTADO"),
         .caption = QStringLiteral("ESTADO"),
         .lookup = QLatin1String(kEstadosReimpressao),
         .width = 90},
        {.field = QStringLiteral("TIPO_DOC"), .caption = QStringLiteral("TIPO_DOC"), .visible = false},
        {.field = QStringLiteral("SERIE"), .caption = R("SÉRIE"), .visible = false}};
    kv::ui::AssignView(*DocListGrid, vista, qQuery);
}

// Returns how many documents were printed, not how many were asked for: of five rows with one not
// found and one failed, it gives 3. It is 0 when no list is open, when PDF is chosen without a
// folder or when no copy is ticked.
int TRePrintDocsForm::Imprimir(bool todos) {
    if (!qQuery->active() || m_tipoRelatorio == 0) return 0;
    const bool paraPdf = cbPrintToPDF->isChecked();
    if (paraPdf && bePDFFolder->text().trimmed().isEmpty()) {
        kv::ReportWarning(R("Indique a pasta onde os PDF são gravados."));
        return 0;
    }
    QVector<bool> marcadas;
    QStringList nomes;
    for (QCheckBox* c : cbCopias) {
        marcadas << c->isChecked();
        nomes << c->text();
    }
    const QStringList copias =
        kv::CopiasReimpressao(nomes, marcadas, cbSegundaVia->isChecked(), cbSegundaVia->text());
    if (copias.isEmpty()) {
        kv::ReportWarning(R("Escolha pelo menos uma cópia a imprimir."));
        return 0;
    }
    // The rows in the grid's order: every one, or the selected ones.
    QVector<int> linhas;
    const int total = qQuery->recordCount();
    if (todos) {
        for (int r = 0; r < total; ++r) linhas << r;
    } else {
        // The view's row numbers are used to read qQuery directly, so both must count the rows
        // alike.
        for (const QModelIndex& i : DocListGrid->view()->selectionModel()->selectedRows()) linhas << i.row();
        // selectedRows promises no order; rows picked as 5, 2, 9 are printed as 2, 5, 9.
        std::sort(linhas.begin(), linhas.end());
    }
    btnImprimirTodos->setEnabled(false);
    // Enables the button again however the method ends, an exception included.
    struct Reactivar {
        QToolButton* b;
        ~Reactivar() { b->setEnabled(true); }
    } reactivar{btnImprimirTodos};
    int feitos = 0;
    // A negative index means the list has no such field; the key's version then stays as
    // TDocReprint sets it up.
    const int campo = qQuery->fieldIndex(QStringLiteral("VERSAO"));
    for (const int r : linhas) {
        TDocReprint pedido;
        // In qQuery TIPO_DOC is read as the type's code in text, unlike in ibtTabTipoDoc, where
        // the field of that name is the category number.
        pedido.key.TipoDoc =
            qQuery->rowValue(r, qQuery->fieldIndex(QStringLiteral("TIPO_DOC"))).toString().trimmed();
        pedido.key.Serie =
            qQuery->rowValue(r, qQuery->fieldIndex(QStringLiteral("SERIE"))).toString().trimmed();
        pedido.key.Numero = qQuery->rowValue(r, qQuery->fieldIndex(QStringLiteral("NUMERO"))).toInt();
        pedido.key.Ano = qQuery->rowValue(r, qQuery->fieldIndex(QStringLiteral("ANO"))).toInt();
        if (campo >= 0) pedido.key.Versao = qQuery->rowValue(r, campo).toString().trimmed();
        pedido.tipoRelatorio = m_tipoRelatorio;
        pedido.formulario = cbFormulario->currentText();
        pedido.copias = copias;
        // Only one target is filled in, the PDF folder or the printer.
        if (paraPdf)
            pedido.pastaPdf = bePDFFolder->text().trimmed();
        else
            pedido.impressora = cbImpressora->currentText();
        // A document that is not found or fails is left out of the count, and the loop goes on
        // with the next row.
        switch (DocPrintService::Reprint(pedido)) {
        case TReprintResult::Ok:
            ++feitos;
            break;
        case TReprintResult::NotFound:
            kv::ReportWarning(R("Documento não encontrado."));
            break;
        case TReprintResult::Failed:
            break;
        }
    }
    return feitos;
}

void RegisterRePrintDocs() {
    // Registered under the class name, the same one Execute gives the host through metaObject().
    RegisterWindow<TRePrintDocsForm>(QStringLiteral("TRePrintDocsForm"), TWindowLifetime::PerCompany, true);
}
