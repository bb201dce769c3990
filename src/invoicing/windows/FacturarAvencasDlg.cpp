/*
 * Lists the retainers due for invoicing and turns all or the selected ones into documents of the
 * chosen type. Execute loads the destination types and the retainers, then runs the window
 * modally. Facturar maps grid rows back to m_avencas, gives those entries to the TFacturarAvencas
 * engine under a progress dialog, then reloads the list and shows the created documents on the
 * base window's tab. ProcessoActivo is shared with the base and keeps clicks that arrive during
 * the run from starting, printing or closing anything.
 */
#include "invoicing/windows/FacturarAvencasDlg.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTableView>

TFactAvencasForm::TFactAvencasForm(TMyDM& dm, QWidget* parent) : TFacturacaoBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFactAvencasForm"));
    setWindowTitle(QString::fromUtf8("Facturação de Avenças"));
    HelpContext = kMenu;
    DocDestinoListCombo->setToolTip(QStringLiteral("Tipo do Documento de Destino"));
    chkFecharDocumentos = new QCheckBox(QStringLiteral("Fechar Documentos Criados:"));
    // Right-to-left puts the box after its text, which is why the caption ends in a colon.
    chkFecharDocumentos->setLayoutDirection(Qt::RightToLeft);
    auto* destino = new QWidget;
    auto* dl = new QVBoxLayout(destino);
    dl->setContentsMargins(2, 0, 2, 0);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(new QLabel(QStringLiteral("Tipo:")));
    tipo->addWidget(DocDestinoListCombo, 1);
    dl->addLayout(tipo);
    dl->addWidget(chkFecharDocumentos, 0, Qt::AlignLeft);
    AddBar(QStringLiteral("Documento de Destino"))->addWidget(destino);
    FactAllButton = new QAction(QStringLiteral("Facturar Todos"), this);
    FactSelectedButton = new QAction(QStringLiteral("Facturar Seleccionados"), this);
    connect(FactAllButton, &QAction::triggered, this, [this] { Facturar(true); });
    connect(FactSelectedButton, &QAction::triggered, this, [this] { Facturar(false); });
    barAccoes = AddBar(QString::fromUtf8("Acções"));
    barAccoes->addLargeButton(FactAllButton);
    barAccoes->addLargeButton(FactSelectedButton);
    // Comes after the window's own bars so that printing and leaving end up last on the ribbon.
    CriarImpressaoESair();

    lblAtencao = new QLabel(
        QString::fromUtf8("ATENÇÃO: Só são apresentados para facturação avenças activas e não fechadas!"));
    lblAtencao->setStyleSheet(QStringLiteral("font-weight: bold; color: #a00000;"));
    BodyLayout()->addWidget(lblAtencao);
    BodyLayout()->addWidget(Paginas, 1);

    Avencas = new kv::MemTable(this);
    // One list drives both the memory table and the grid: each entry becomes a field, and all but
    // two also a column. CarregarAvencas fills the fields by these names, so a name changed here
    // must change there too.
    const QList<std::tuple<const char*, kv::FieldType, const char*, const char*>> colunas{
        {"CODIGO", kv::FieldType::String, "CÓDIGO", ""},
        {"DESIGNACAO", kv::FieldType::String, "DESIGNAÇÃO", ""},
        {"PERIODO", kv::FieldType::Integer, "PERIODICIDADE", "EditRepository_AvencasPeriodo"},
        {"DIAS", kv::FieldType::Integer, "DIAS", ""},
        {"DATA_INICIAL", kv::FieldType::Date, "DATA INICIAL", ""},
        {"DATA_PROXIMO", kv::FieldType::Date, "DATA PRÓXIMO PROCESSAMENTO", ""},
        {"DATA_FINAL", kv::FieldType::Date, "DATA FINAL", ""},
        {"SEM_VALIDADE", kv::FieldType::Boolean, "SEM VALIDADE?", ""},
        {"DATA_ANTERIOR", kv::FieldType::Date, "DATA PROCESSAMENTO ANTERIOR", ""},
        {"TIPO_DOC_ORIGEM", kv::FieldType::String, "DOC. ORIGEM", ""},
        {"NOME_DOC_ORIGEM", kv::FieldType::String, "NOME DOC. ORIGEM", ""},
        {"NOME_SERIE_ORIGEM", kv::FieldType::String, "NOME da SÉRIE de ORIGEM", ""},
        {"NUMERO_ORIGEM", kv::FieldType::Integer, "NÚMERO DOC. ORIGEM", ""},
        {"ANO_ORIGEM", kv::FieldType::Integer, "ANO DOC. ORIGEM", ""},
        {"OBS", kv::FieldType::String, "OBSERVAÇÃO", ""},
        {"LINHA", kv::FieldType::Integer, "", ""}};
    kv::ui::TGridView v;
    v.previewColumn = QStringLiteral("OBS");
    for (const auto& [f, t, c, l] : colunas) {
        Avencas->addField(QString::fromLatin1(f), t, t == kv::FieldType::String ? 200 : 0);
        // LINHA is the hidden index into m_avencas, and OBS is already set as the view's preview
        // column; neither gets a column of its own.
        if (QLatin1String(f) == QLatin1String("LINHA") || QLatin1String(f) == QLatin1String("OBS")) continue;
        kv::ui::TGridViewColumn col;
        col.field = QString::fromLatin1(f);
        col.caption = QString::fromUtf8(c);
        col.lookup = QString::fromLatin1(l);
        col.checkBox = t == kv::FieldType::Boolean;
        v.add(col);
    }
    Avencas->open();
    AvencasGrid = new kv::ui::TDBGrid;
    AvencasGrid->setObjectName(QStringLiteral("AvencasGrid"));
    AvencasGrid->setReadOnly(true);
    AvencasGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    AvencasGrid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    kv::ui::AssignView(*AvencasGrid, v, Avencas);
    Paginas->addTab(AvencasGrid, QString::fromUtf8("Avenças para Facturar"));
    Paginas->addTab(CriadosGrid, QStringLiteral("Documentos Criados"));
    // Connected once both tabs are in, so adding them does not trigger it. Tab changes during a
    // run are ignored, and Facturar refreshes the bars itself at the end.
    connect(Paginas, &QTabWidget::currentChanged, this, [this] {
        if (!ProcessoActivo) ActualizarBarras();
    });
    connect(DocDestinoListCombo, &QComboBox::currentIndexChanged, this, [this] { ActualizarFormularios(); });
    resize(1100, 560);
}

// Resets what an earlier showing may have left: the run flag, the menu's tag, the closing option
// (ticked again), the lists and the active tab. After the modal loop both tables are emptied, so
// the rows are not held while the window is hidden.
void TFactAvencasForm::Execute() {
    ProcessoActivo = false;
    CallerBarItemTag = 0;
    chkFecharDocumentos->setChecked(true);
    {
        // Without the blocker, clearing, filling and selecting would each be able to rebuild the
        // print menu through ActualizarFormularios; it is called once below instead.
        const QSignalBlocker b(DocDestinoListCombo);
        CarregarTiposDestino("FacturarAvencas.TiposDestino");
        // The first type is preselected. With none available the index is -1, TipoDestino is empty
        // and Facturar returns at once.
        DocDestinoListCombo->setCurrentIndex(DocDestinoListCombo->count() > 0 ? 0 : -1);
    }
    ActualizarFormularios();
    CarregarAvencas();
    Paginas->setCurrentWidget(AvencasGrid);
    MostrarCriados({});
    ActualizarBarras();
    ShowModal();
    Avencas->emptyTable();
    MostrarCriados({});
}

void TFactAvencasForm::CarregarAvencas() {
    TMyDM& dm = DataModule();
    // Emptied before the query, so a load that fails does not leave retainers from the previous
    // one in the list.
    m_avencas.clear();
    dm.Guard([&] { m_avencas = TFacturarAvencas(dm).PorFacturar(QDate::currentDate()); });
    kv::ControlsDisabled parado(*Avencas);
    Avencas->emptyTable();
    // An invalid date becomes a null value, giving an empty field instead of an invalid date; a
    // retainer without a final date is such a case.
    auto data = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    for (int i = 0; i < m_avencas.size(); ++i) {
        const TAvenca& a = m_avencas[i];
        Avencas->append();
        // Ties the row to its entry in m_avencas. It holds until the next load, which rebuilds the
        // vector and the rows together.
        Avencas->setValue(QStringLiteral("LINHA"), i);
        Avencas->setValue(QStringLiteral("CODIGO"), a.codigo);
        Avencas->setValue(QStringLiteral("DESIGNACAO"), a.designacao);
        Avencas->setValue(QStringLiteral("PERIODO"), a.periodo);
        Avencas->setValue(QStringLiteral("DIAS"), a.dias);
        Avencas->setValue(QStringLiteral("DATA_INICIAL"), data(a.dataInicial));
        Avencas->setValue(QStringLiteral("DATA_PROXIMO"), data(a.dataProximo));
        Avencas->setValue(QStringLiteral("DATA_FINAL"), data(a.dataFinal));
        Avencas->setValue(QStringLiteral("SEM_VALIDADE"), a.semValidade);
        Avencas->setValue(QStringLiteral("DATA_ANTERIOR"), data(a.dataAnterior));
        Avencas->setValue(QStringLiteral("TIPO_DOC_ORIGEM"), a.tipoOrigem);
        Avencas->setValue(QStringLiteral("NOME_DOC_ORIGEM"), a.nomeDocOrigem);
        Avencas->setValue(QStringLiteral("NOME_SERIE_ORIGEM"), a.nomeSerieOrigem);
        Avencas->setValue(QStringLiteral("NUMERO_ORIGEM"), a.numeroOrigem);
        Avencas->setValue(QStringLiteral("ANO_ORIGEM"), a.anoOrigem);
        Avencas->setValue(QStringLiteral("OBS"), a.obs);
        Avencas->post();
    }
    Avencas->first();
}

// Nothing is started during another run, without a destination type or without rows. The guards
// come before any control is disabled, so the early returns have nothing to restore.
void TFactAvencasForm::Facturar(bool todos) {
    if (ProcessoActivo) return;
    const QVariantMap tipo = TipoDestino();
    if (tipo.isEmpty()) return;
    QVector<TAvenca> escolhidas;
    const int cLinha = Avencas->fieldIndex(QStringLiteral("LINHA"));
    for (int linha : LinhasEscolhidas(AvencasGrid, todos)) {
        // The entry is found through LINHA and not through the row's position: a row 0 holding
        // LINHA 4 yields m_avencas[4]. Values outside the vector are dropped.
        const int i = Avencas->rowValue(linha, cLinha).toInt();
        if (i >= 0 && i < m_avencas.size()) escolhidas << m_avencas[i];
    }
    if (escolhidas.isEmpty()) return;
    TFacturarAvencasOpcoes o;
    o.tipoDestino = tipo.value(QStringLiteral("CODIGO")).toString();
    o.fechar = chkFecharDocumentos->isChecked();
    // Set before events are pumped below, because a second click on an action could otherwise
    // enter this method again while the first run is still going.
    ProcessoActivo = true;
    DocDestinoListCombo->setEnabled(false);
    chkFecharDocumentos->setEnabled(false);
    QProgressDialog progresso(QString::fromUtf8("A facturar as avenças..."), QStringLiteral("Cancelar"), 0,
                              escolhidas.size(), this);
    progresso.setWindowModality(Qt::WindowModal);
    // Short runs finish without the dialog flashing up: it appears when the work is expected to
    // take longer than 500 ms.
    progresso.setMinimumDuration(500);
    TFacturarResultado r;
    TMyDM& dm = DataModule();
    dm.Guard([&] {
        // Called back by the engine with the number done so far. Pumping events lets the click on
        // "Cancelar" be delivered; from then on the answer is false.
        r = TFacturarAvencas(dm).Facturar(escolhidas, o, [&](int feitos, int) {
            progresso.setValue(feitos);
            QCoreApplication::processEvents();
            return !progresso.wasCanceled();
        });
    });
    // Reaching the maximum makes the dialog reset and hide itself, also when fewer were done than
    // chosen. With 8 chosen and a cancel after 3, it still goes to 8.
    progresso.setValue(escolhidas.size());
    DocDestinoListCombo->setEnabled(true);
    chkFecharDocumentos->setEnabled(true);
    AvencasGrid->view()->clearSelection();
    // Lowered before the lists are refreshed, so that the tab change made by MostrarCriados is no
    // longer ignored by the currentChanged handler.
    ProcessoActivo = false;
    // Read again from the engine, since the run may have changed which retainers are still due;
    // the indexes in LINHA are renewed with it.
    CarregarAvencas();
    MostrarCriados(r.criados);
    ActualizarBarras();
    // The summary is kept after a run without failures too, but a message appears only when
    // something failed.
    UltimoResumo = r.Resumo();
    if (!r.falhas.isEmpty()) kv::ReportWarning(UltimoResumo);
}

void TFactAvencasForm::ActualizarBarras() {
    // The invoicing actions belong to the retainers tab. On the other tab the print bar takes
    // their place, provided there are created documents.
    barAccoes->setVisible(Paginas->currentWidget() == AvencasGrid);
    ActualizarBarraImpressao();
}

TFactAvencasForm* EnsureFactAvencasForm() {
    return EnsureCompanyForm<TFactAvencasForm>();
}

void RegisterFacturarAvencas() {
    // The name is passed as text, so renaming the Ensure function does not change it here.
    RegisterWindow<TFactAvencasForm>(QStringLiteral("EnsureFactAvencasForm"), TWindowLifetime::PerCompany,
                                     false);
}
