/*
 * Shows and edits insurance policies, where the type of the insured object decides which search
 * window supplies it. The constructor registers the fixed lists, binds the fields, adds the extra
 * pages and connects the row signals; OpenData then opens the record and defines the list of
 * branches. EscolherObjecto and EscolherSeguradora change the row only while it is being edited.
 * The record stores the insurer's number, so MostrarSeguradora looks up the name for the label
 * whenever the row, the dataset or that number changes.
 */
#include "masterdata/entities/windows/FichaSegurosForm.h"

#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/FichaSeguros.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "masterdata/pickers/windows/TableSearch_Seguros.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These names are used twice each, where the list is defined and where a field asks for it. The
// first two lists are fixed and set in the constructor; the branches come from a table and are
// defined in OpenData.
const char* const kListaTipos = "SEG_TIPOS_OBJECTO";
const char* const kListaPeriodicidades = "SEG_PERIODICIDADES";
const char* const kListaRamos = "SEG_RAMOS";

// An edit bound to a field with a "…" beside it.
QWidget* ComBotao(kv::ui::TDataBinder& b, const QString& field, QToolButton*& botao, QLineEdit*& edit) {
    // The widget has no parent yet; the caller places it in a layout. The button and the edit go
    // back through the reference parameters so that the caller can connect them. Their object
    // names are built from the field: OBJECTO gives "edOBJECTO" and "btnOBJECTO".
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("ed") + field);
    b.bind(edit, field);
    botao = new QToolButton;
    botao->setText(QString::fromUtf8("…"));
    botao->setObjectName(QStringLiteral("btn") + field);
    h->addWidget(edit, 1);
    h->addWidget(botao);
    return w;
}
} // namespace

// The lists come before the lookup fields that name them, and lblSeguradora is created before the
// signals that lead to MostrarSeguradora are connected, since that method uses the label without
// testing it.
TFichaSegurosForm::TFichaSegurosForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaSegurosForm"));
    setWindowTitle(QStringLiteral("Ficha de Seguros"));
    HelpContext = kv::TFichaSeguros::kMenu;
    m_dados = new kv::TFichaSeguros(dm, this);
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();
    kv::LookupRegistry& r = kv::LookupRegistry::instance();
    // EscolherObjecto switches on the stored key, so these numbers and the enumerators of
    // TFichaSeguros have to agree.
    r.set(QString::fromLatin1(kListaTipos), {{0, QStringLiteral("Obra")},
                                             {1, QStringLiteral("Equipamento")},
                                             {2, QStringLiteral("Pessoa")},
                                             {3, QStringLiteral("Outro")}});
    // The keys are codes and not months: 2 means quarterly and 4 yearly.
    r.set(QString::fromLatin1(kListaPeriodicidades), {{0, QStringLiteral("Nenhum")},
                                                      {1, QStringLiteral("Mensal")},
                                                      {2, QStringLiteral("Trimestral")},
                                                      {3, QStringLiteral("Semestral")},
                                                      {4, QStringLiteral("Anual")}});

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 2);
    id.text(QStringLiteral("ID"), QString::fromUtf8("Código:"))->setReadOnly(true);
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"));
    id.lookup(QStringLiteral("OBJECTO_TIPO"), QStringLiteral("Tipo de Objecto Seguro:"),
              QString::fromLatin1(kListaTipos));
    // Needed only to receive the edit from ComBotao, which binds it; nothing more is done with it
    // here.
    QLineEdit* objecto = nullptr;
    id.add(ComBotao(b, QStringLiteral("OBJECTO"), btnObjecto, objecto),
           QStringLiteral("Designação do Objecto Seguro:"));
    connect(btnObjecto, &QToolButton::clicked, this, [this] { EscolherObjecto(); });
    id.finish();
    raiz->addWidget(topo);

    auto* paginas = new QTabWidget;
    paginas->setObjectName(QStringLiteral("pcRegisto"));
    raiz->addWidget(paginas, 1);
    auto* geral = new QWidget;
    paginas->addTab(geral, QStringLiteral("Geral"));
    auto* gl = new QVBoxLayout(geral);
    auto* apolice = new QWidget;
    kv::ui::TRecordLayout g(apolice, b, 2);
    g.text(QStringLiteral("APOLICE"), QString::fromUtf8("Numero de Apólice:"));
    {
        QLineEdit* seguradora = nullptr;
        QWidget* w = ComBotao(b, QStringLiteral("SEGURADORA_ID"), btnSeguradora, seguradora);
        seguradora->setMaximumWidth(90);
        lblSeguradora = new QLabel;
        lblSeguradora->setObjectName(QStringLiteral("lblSeguradora"));
        // The cast holds because ComBotao gives its widget a QHBoxLayout; it has to change if that
        // layout does. The name takes the larger share of the row, as the edit for the number is
        // limited to 90 pixels.
        static_cast<QHBoxLayout*>(w->layout())->addWidget(lblSeguradora, 2);
        connect(btnSeguradora, &QToolButton::clicked, this, [this] { EscolherSeguradora(); });
        // Fires on Enter or when the edit loses focus, so the name is looked up once per entry and
        // not at each key.
        connect(seguradora, &QLineEdit::editingFinished, this, [this] { MostrarSeguradora(); });
        g.add(w, QStringLiteral("Companhia:"));
    }
    g.lookup(QStringLiteral("RAMO_ID"), QStringLiteral("Ramo:"), QString::fromLatin1(kListaRamos));
    g.lookup(QStringLiteral("PERIODICIDADE"), QStringLiteral("Periodicidade:"),
             QString::fromLatin1(kListaPeriodicidades));
    g.number(QStringLiteral("PREMIO"), QString::fromUtf8("Prémio do Seguro:"));
    g.number(QStringLiteral("CAPITAL"), QStringLiteral("Capital Seguro:"));
    g.date(QStringLiteral("DATA_INICIO"), QStringLiteral("Data de Inicio:"));
    g.date(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Data de Vencimento:"));
    g.finish();
    gl->addWidget(apolice);
    auto* alarme = new QGroupBox(QStringLiteral("Alarme"));
    kv::ui::TRecordLayout a(alarme, b, 2);
    a.check(QStringLiteral("ALARME"), QStringLiteral("Alarme?"));
    a.date(QStringLiteral("ALARME_DATA"), QStringLiteral("Data do Alarme:"));
    a.finish();
    gl->addWidget(alarme);
    auto* mais = new QTabWidget;
    auto* obs = new QPlainTextEdit;
    obs->setObjectName(QStringLiteral("meOBS"));
    b.bind(obs, QStringLiteral("OBS"));
    mais->addTab(obs, QString::fromUtf8("Observações"));
    // Builds twelve field names: USER1C to USER6C, then USER1N to USER3N, then USER1D to USER3D.
    // They have to match the record's fields exactly.
    QStringList campos;
    for (int n = 1; n <= 6; ++n) campos << QStringLiteral("USER%1C").arg(n);
    for (int n = 1; n <= 3; ++n) campos << QStringLiteral("USER%1N").arg(n);
    for (int n = 1; n <= 3; ++n) campos << QStringLiteral("USER%1D").arg(n);
    AddUserFieldsPage(mais, campos);
    gl->addWidget(mais, 1);

    AddFolhaCalculoPage();
    NotasGrid = AddSatellitePage(QStringLiteral("Notas"), QString::fromUtf8("Anotações"),
                                 GridViewRepositoryNotasBTV());
    AnexosGrid =
        AddSatellitePage(QStringLiteral("Anexos"), QStringLiteral("Anexos"), GridViewRepositoryAnexosBTV());
    TodosGrid = AddListPage(
        QStringLiteral("Todos"), QStringLiteral("Todos os Seguros"),
        {.columns = {{.field = QStringLiteral("ID"), .caption = QString::fromUtf8("Código"), .width = 70},
                     {.field = QStringLiteral("OBJECTO"), .caption = QStringLiteral("Objecto")},
                     {.field = QStringLiteral("APOLICE"), .caption = QString::fromUtf8("Apólice")}}});

    edtPesquisaCodigo->hide();
    mnuContexto->setEnabled(false);
    // Returns the chosen ID only if the search was accepted and a row was set. linha starts at -1,
    // so an accepted search without a row also yields a null value, as a cancelled one does.
    AddSearchCommand(QStringLiteral("SEGUROS"), QStringLiteral("ID"), [this] {
        QVariant id;
        qint64 linha = -1;
        return EnsureSegurosSearchForm(DataModule()).Execute(id, linha, true) && linha >= 0 ? id : QVariant();
    });
    // The insurer's name follows the row.
    connect(ibtPrincipal, &kv::DataSet::currentRowChanged, this, [this] { MostrarSeguradora(); });
    // Connected besides the row change so that the label is also looked up again after the dataset
    // has been reset.
    connect(ibtPrincipal, &kv::DataSet::dataSetReset, this, [this] { MostrarSeguradora(); });
    resize(900, 600);
}

// The base class goes first, and if it fails neither the list nor the label is touched. The
// IsDefined test avoids defining the branches again when the data module's lookups already have
// them.
bool TFichaSegurosForm::OpenData() {
    if (!TContentBaseForm::OpenData()) return false;
    kv::TTableLookups& listas = kv::TTableLookups::Of(DataModule());
    if (!listas.IsDefined(QString::fromLatin1(kListaRamos)))
        listas.Define(QString::fromLatin1(kListaRamos), QStringLiteral("TAB_SEGUROS"),
                      MasterdataSql("FichaSeguros.ListaRamos"), QStringLiteral("ID"),
                      QStringLiteral("TEXTO"));
    // Shows the insurer of the row the window opens on, without relying on a row signal having
    // been sent.
    MostrarSeguradora();
    return true;
}

// A window already on screen is not started a second time: it moves to the requested record, comes
// to the front and returns true at once. With a null id it stays on its current row.
bool TFichaSegurosForm::ExecuteModal(const QVariant& id) {
    if (isVisible()) {
        if (!id.isNull()) LocateRecord(QStringLiteral("ID"), id);
        raise();
        activateWindow();
        return true;
    }
    return TContentBaseForm::ExecuteModal(id);
}

void TFichaSegurosForm::SearchByID(const QVariant& id) {
    if (!LocateRecord(QStringLiteral("ID"), id)) kv::WarningBox(QStringLiteral("Seguro não encontrado!"));
}

// Lets the user pick the insured object in the search window for its type. The record changes only
// at the end, so leaving early at any point keeps the old object.
void TFichaSegurosForm::EscolherObjecto() {
    if (!ibtPrincipal->isEditing()) return;
    TMyDM& dm = DataModule();
    QVariant id;
    qint64 linha = -1;
    QString nome;
    // A null type converts to 0, the key that the type list shows as "Obra".
    switch (ibtPrincipal->value(QStringLiteral("OBJECTO_TIPO")).toInt()) {
    case kv::TFichaSeguros::Obra: {
        TObrasSearchForm& f = EnsureObrasSearchForm(dm);
        // Cancelling, or accepting without a row, leaves the record as it was. The name is read
        // from the search form after Execute, when the choice has been made.
        if (!f.Execute(id, linha, true) || linha < 0) return;
        nome = f.SelectedNome;
        break;
    }
    case kv::TFichaSeguros::Equipamento: {
        TEquipamentosSearchForm& f = EnsureEquipamentosSearchForm(dm);
        if (!f.Execute(id, linha, true) || linha < 0) return;
        nome = f.SelectedNome;
        break;
    }
    case kv::TFichaSeguros::Pessoa: {
        TPessoalSearchForm& f = EnsurePessoalSearchForm(dm);
        if (!f.Execute(id, linha, true) || linha < 0) return;
        nome = f.SelectedNome;
        break;
    }
    // Other types have no search window, so the button does nothing and the designation is typed
    // into the edit.
    default:
        return;
    }
    // The identifier and the name are handed over together, so that the record can keep them in
    // step; the refresh then shows the result in the bound edit.
    m_dados->DefinirObjecto(id, nome);
    Binder()->refresh();
}

void TFichaSegurosForm::EscolherSeguradora() {
    if (!ibtPrincipal->isEditing()) return;
    QVariant id;
    qint64 linha = -1;
    if (!EnsureForSearchForm(DataModule()).Execute(id, linha, true) || linha < 0) return;
    // Only the number is stored. The value is set from code, so the edit's editingFinished is not
    // there to update the label, and MostrarSeguradora is called directly.
    ibtPrincipal->setValue(QStringLiteral("SEGURADORA_ID"), id);
    Binder()->refresh();
    MostrarSeguradora();
}

// Reads the insurer from the dataset and not from the edit, so it serves row changes, typed
// numbers and picked ones alike.
void TFichaSegurosForm::MostrarSeguradora() {
    // The value is read only when there is an open dataset with a row; otherwise the id is null,
    // which clears the label as a row without an insurer does.
    const QVariant id = ibtPrincipal->active() && !ibtPrincipal->isEmpty()
                            ? ibtPrincipal->value(QStringLiteral("SEGURADORA_ID"))
                            : QVariant();
    if (id.isNull()) {
        lblSeguradora->clear();
        return;
    }
    QString nome;
    try {
        // Each lookup uses a read transaction of its own on the work database, apart from the
        // editing of the record.
        kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, MasterdataSql("FichaSeguros.NomeFornecedor"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        if (q.next()) nome = q.value(0).toString();
        tr.commit();
    } catch (const std::exception&) {
        // The label says what it can.
    }
    // An unknown number, an insurer with an empty name and a failed query all leave nome empty and
    // show the same text.
    lblSeguradora->setText(nome.isEmpty() ? QStringLiteral("Não encontrado!") : nome);
}

// The window is registered twice: under an opener name, and as the record window for "SEGUROS",
// the name its own search command uses.
void RegisterFichaSeguros() {
    RegisterWindow<TFichaSegurosForm>(QStringLiteral("CreateFichaSegurosForm"), TWindowLifetime::PerCompany,
                                      false);
    RegisterRecordWindow<TFichaSegurosForm>(QStringLiteral("SEGUROS"));
}
