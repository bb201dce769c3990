/*
 * Builds and drives the editing window of a retainer record: a page of bound fields, a satellite
 * page of the clients who receive it and a list page of all retainers. The constructor attaches
 * the engine record first and then binds controls and signals to it. Row, state and periodicity
 * changes all lead to ActualizarControlos, which alone decides what is locked or enabled. The
 * document and client choices run a picker, check its answer and only then write to the data sets.
 * Both do nothing unless their data set is already being edited.
 */
#include "invoicing/windows/FichaAvencasDlg.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/FichaAvencas.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TFichaAvencasForm::TFichaAvencasForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaAvencasForm"));
    setWindowTitle(QString::fromUtf8("Ficha de Avenças"));
    HelpContext = kv::TFichaAvencas::kMenu;
    fPrimaryKeyField = QStringLiteral("CODIGO");
    m_dados = new kv::TFichaAvencas(dm, this);
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 2);
    id.text(QStringLiteral("CODIGO"), QString::fromUtf8("Código"), true);
    id.text(QStringLiteral("DESIGNACAO"), QString::fromUtf8("Designação"));
    id.lookup(QStringLiteral("PERIODO"), QStringLiteral("Periodicidade da Avença:"),
              QStringLiteral("EditRepository_AvencasPeriodo"));
    // Kept as a member because its enabled state follows PERIODO in ActualizarControlos.
    edDias = id.number(QStringLiteral("DIAS"), QString::fromUtf8("Número de dias:"));
    id.date(QStringLiteral("DATA_INICIAL"), QStringLiteral("Data do Primeiro Processamento:"));
    id.date(QStringLiteral("DATA_FINAL"), QString::fromUtf8("Data de Validade da Avença:"));
    cbSemValidade = id.check(QStringLiteral("SEM_VALIDADE"), QStringLiteral("Sem Validade"));
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactiva?"));
    // Both processing dates are bound but read-only, so this page shows them without letting them
    // be typed.
    id.date(QStringLiteral("DATA_PROXIMO"), QString::fromUtf8("Data do Próximo Processamento:"))
        ->setReadOnly(true);
    id.date(QStringLiteral("DATA_ANTERIOR"), QStringLiteral("Data do Processamento Anterior:"))
        ->setReadOnly(true);
    cbFechado = id.check(QStringLiteral("FECHADO"), QString::fromUtf8("Avença Fechada?"));
    id.finish();
    raiz->addWidget(topo);
    auto* origem = new QGroupBox(QStringLiteral("Documento de Origem:"));
    kv::ui::TRecordLayout o(origem, b, 4);
    // The four origin fields identify one document together, so none can be typed alone.
    // SeleccionarDocumento sets them in a single DefinirOrigem call.
    o.text(QStringLiteral("TIPO_DOC_ORIGEM"), QStringLiteral("Tipo Doc."))->setReadOnly(true);
    o.text(QStringLiteral("SERIE_ORIGEM"), QString::fromUtf8("Série"))->setReadOnly(true);
    o.text(QStringLiteral("NUMERO_ORIGEM"), QStringLiteral("Numero"))->setReadOnly(true);
    o.text(QStringLiteral("ANO_ORIGEM"), QStringLiteral("Ano"))->setReadOnly(true);
    o.finish();
    raiz->addWidget(origem);
    auto* obs = new QWidget;
    kv::ui::TRecordLayout ob(obs, b, 1);
    ob.memo(QStringLiteral("OBS"), QString::fromUtf8("Observação:"));
    ob.finish();
    raiz->addWidget(obs, 1);

    btnSelectDocs = new QAction(QStringLiteral("Seleccionar Documento"), this);
    connect(btnSelectDocs, &QAction::triggered, this, [this] { SeleccionarDocumento(); });
    AddBar(QStringLiteral("Documento"))->addLargeButton(btnSelectDocs);

    // Only the client's key takes input in this grid, through its button as well. The name and ID
    // are read-only, and EscolherCliente fills the name along with the key.
    kv::ui::TGridView clientes;
    clientes.add({.field = QStringLiteral("CLIENTE_PK"),
                  .caption = QStringLiteral("ID do CLIENTE"),
                  .buttons = {QString::fromUtf8("…")},
                  .buttonsEditable = true,
                  .width = 120});
    clientes.add({.field = QStringLiteral("NOME"),
                  .caption = QStringLiteral("NOME do CLIENTE"),
                  .readOnly = true,
                  .width = 320});
    clientes.add(
        {.field = QStringLiteral("ID"), .caption = QStringLiteral("ID"), .readOnly = true, .width = 70});
    ClientesGrid = AddSatellitePage(QStringLiteral("Clientes"), QStringLiteral("Clientes Destino"), clientes);
    connect(ClientesGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this] { EscolherCliente(); });
    TodosGrid = AddListPage(
        QStringLiteral("Todos"), QString::fromUtf8("Todas as Avenças"),
        {.columns = {
             {.field = QStringLiteral("CODIGO"), .caption = QString::fromUtf8("Código"), .width = 110},
             {.field = QStringLiteral("DESIGNACAO"),
              .caption = QString::fromUtf8("Designação"),
              .width = 280},
             {.field = QStringLiteral("PERIODO"),
              .caption = QStringLiteral("Periodicidade"),
              .lookup = QStringLiteral("EditRepository_AvencasPeriodo")},
             {.field = QStringLiteral("DATA_PROXIMO"), .caption = QString::fromUtf8("Próximo Processamento")},
             {.field = QStringLiteral("FECHADO"), .caption = QStringLiteral("Fechada?"), .checkBox = true}}});

    // Three signals are needed because the locks depend on different things: which row is current,
    // whether the data set was reloaded, and whether it is being browsed, edited or inserted.
    connect(ibtPrincipal, &kv::DataSet::currentRowChanged, this, [this] { ActualizarControlos(); });
    connect(ibtPrincipal, &kv::DataSet::dataSetReset, this, [this] { ActualizarControlos(); });
    connect(ibtPrincipal, &kv::DataSet::stateChanged, this, [this] { ActualizarControlos(); });
    // Changing the periodicity moves neither the row nor the state, so it is watched separately.
    // Without this the days field would keep its old enabled state until the next row or state
    // change.
    ibtPrincipal->onFieldChange.add([this](kv::Field& f) {
        if (f.name() == QLatin1String("PERIODO")) ActualizarControlos();
    });
    resize(900, 600);
}

// Recomputes every lock from the current row instead of tracking changes, so it can be called at
// any time and in any order.
void TFichaAvencasForm::ActualizarControlos() {
    // A row being edited counts even when the data set reports itself empty, which covers the
    // first record while it is being inserted.
    const bool linha = ibtPrincipal->active() && (!ibtPrincipal->isEmpty() || ibtPrincipal->isEditing());
    // A closed retainer may be opened again; none is closed by hand.
    const bool fechado = linha && ibtPrincipal->state() != kv::DataSetState::Insert &&
                         ibtPrincipal->value(QStringLiteral("FECHADO")).toBool();
    // The check box is unlocked only for an existing row whose FECHADO is set. With FECHADO 1
    // while browsing or editing, fechado is true and the lock is off; with 0, during an insert or
    // without a row, it is on.
    Binder()->setLocked(cbFechado, !fechado);
    const bool dias =
        linha && ibtPrincipal->value(QStringLiteral("PERIODO")).toInt() == kv::TFichaAvencas::PeriodoDias;
    // The number of days applies only to the periodicity counted in days. For other periodicities
    // the field is disabled, but the DIAS value is not cleared here.
    edDias->setEnabled(dias);
    // Matches the guard at the start of SeleccionarDocumento, so the button is not offered when it
    // would do nothing.
    btnSelectDocs->setEnabled(ibtPrincipal->isEditing());
}

// Needs a current row, the right to create in this window and the user's confirmation, checked in
// that order, so a user without the right is never asked.
void TFichaAvencasForm::DuplicateRecord() {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    if (!UserAcessos().Cria(HelpContext)) return;
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo duplicar este registo?"))) return;
    // The listed fields are left out of the copy because they belong to one retainer: its
    // identity, its closed state and its processing dates. Periodicity, first date and validity
    // are not listed, so they carry over.
    kv::AppendCopyOfCurrent(*ibtPrincipal,
                            {QStringLiteral("ID"), QStringLiteral("CODIGO"), QStringLiteral("FECHADO"),
                             QStringLiteral("DATA_ANTERIOR"), QStringLiteral("DATA_PROXIMO")});
    // FECHADO was left out of the copy, so it gets an explicit 0: the duplicate of a closed
    // retainer starts open.
    ibtPrincipal->setValue(QStringLiteral("FECHADO"), 0);
    Binder()->refresh();
    ActualizarControlos();
}

void TFichaAvencasForm::SeleccionarDocumento() {
    if (!ibtPrincipal->isEditing()) return;
    TFastListDocsBaseForm* picker = GetSelectDocsForm(3, false);
    // The checks run from left to right: a missing picker, a cancelled selection and an empty
    // result all leave the origin as it was. The last one also makes the call to first() below
    // valid.
    if (!picker || !picker->SelectDocs(QVariant(), QVariant(), QString(), false, true) ||
        picker->fSelectedDocs.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only the first selected document is used, since a retainer has a single origin.
    const TDocItem& d = picker->fSelectedDocs.first();
    m_dados->DefinirOrigem(d.Tipo, d.Serie, d.Numero, d.Ano);
    // DefinirOrigem changes the record from code, so the bound controls are refreshed to show the
    // new origin.
    Binder()->refresh();
    QApplication::restoreOverrideCursor();
}

void TFichaAvencasForm::EscolherCliente() {
    kv::FibDataSet& c = m_dados->Clientes();
    if (!c.isEditing()) return;
    QString pk;
    // Starts at -1 so that a picker which sets no row is treated as no choice.
    qint64 linha = -1;
    if (!EnsureCliSearchForm(DataModule()).Execute(pk, linha, true) || linha < 0 || pk.isEmpty()) return;
    QString nome;
    // One call gives both the client's state and the name, so the name written below belongs to
    // the key that was checked.
    const kv::TFichaAvencas::TCliente estado = m_dados->VerificarCliente(pk, &nome);
    if (estado == kv::TFichaAvencas::TCliente::Inactivo) {
        kv::ReportWarning(QString::fromUtf8("O Cliente indicado está inactivo!"));
        return;
    }
    // Only the inactive state has a message. Any other state that is not active ends here
    // silently, with the row unchanged.
    if (estado != kv::TFichaAvencas::TCliente::Activo) return;
    // Key and name are written together, after every check has passed, so a refused client never
    // leaves a half-changed row.
    c.setValue(QStringLiteral("CLIENTE_PK"), pk);
    c.setValue(QStringLiteral("NOME"), nome);
}

TFichaAvencasForm* EnsureFichaAvencasForm() {
    return EnsureCompanyForm<TFichaAvencasForm>();
}

void RegisterFichaAvencas() {
    // The opener is registered as text, so renaming the function does not change the name under
    // which the window is found.
    RegisterWindow<TFichaAvencasForm>(QStringLiteral("EnsureFichaAvencasForm"), TWindowLifetime::PerCompany,
                                      false);
}
