/*
 * Lists and edits the movements of one bank account at a time, with a panel of balances under the
 * grid. Execute checks the right, restores the user's grid layout and calls AbrirDados, which
 * rebuilds the account menus and shows the first account. Choosing an account, moving, duplicating
 * and recalculating are passed to kv::TBankMovs inside a guard, and ActualizarCabecalho copies its
 * current account into the title and labels. One destination menu serves both moving and
 * duplicating, told apart by m_callerTag. The layout is saved when the window closes or the user
 * changes.
 */
#include "invoicing/windows/BankMovsForm.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/Reports.h"
#include "core/forms/windows/FreeReports.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/Bancos.h"
#include "invoicing/engine/BankMovs.h"
#include "invoicing/windows/BankContasForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace {

constexpr int kMenu = kv::TBankMovs::kMenu;
constexpr int kTipoRelatorio = 71101;

// Portuguese format whatever the system's locale: 12.5 gives "12,50". The locale is built once and
// kept for later calls.
QString Valor(double v) {
    static const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    return pt.toString(v, 'f', 2);
}

// The object name must be set before the icon, whose colour is worked out from it; the letter on
// the icon is the first of the text.
QAction* Accao(QObject* parent, const char* name, const char* text, bool checkable = false) {
    auto* a = new QAction(QString::fromUtf8(text), parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    a->setIcon(
        kv::ui::ImageList::glyphIcon(a->text().left(1), kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

} // namespace

// Builds the grid, the panel and the ribbon, and connects them. No account is loaded here; that
// waits for Execute.
TBankMovsForm::TBankMovsForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TBankMovsForm"));
    m_formCaption = QString::fromUtf8("Registo de Movimentos Bancários");
    setWindowTitle(m_formCaption);
    HelpContext = kMenu;
    kv::DefinirListasBancos(dm);
    m_dados = new kv::TBankMovs(dm, this);
    // The slot writes to the panel's labels when an account is loaded, and those are created
    // further down, so no account may be loaded before the panel is built.
    connect(m_dados, &kv::TBankMovs::contaActualizada, this, &TBankMovsForm::ActualizarCabecalho);

    // ---- the grid
    lblConta = new QLabel;
    lblConta->setObjectName(QStringLiteral("lblConta"));
    QFont negrito = lblConta->font();
    negrito.setBold(true);
    lblConta->setFont(negrito);
    BodyLayout()->addWidget(lblConta);
    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("cxGridMovs"));
    Grid->setFilterRowVisible(true);
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    BodyLayout()->addWidget(Grid, 1);
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.add({.field = QStringLiteral("DATA_DOC"), .caption = QStringLiteral("Data Doc."), .width = 90});
    v.add({.field = QStringLiteral("DATA_MOV"),
           .caption = QStringLiteral("Data Mov."),
           .visible = false,
           .width = 90});
    v.add({.field = QStringLiteral("DOCUMENTO"), .caption = QStringLiteral("Documento"), .width = 100});
    v.add({.field = QStringLiteral("DESCRICAO"), .caption = QString::fromUtf8("Descrição"), .width = 260});
    v.add({.field = QStringLiteral("RUBRICA_CODIGO"),
           .caption = QString::fromUtf8("Rúbrica ID"),
           .readOnly = true,
           .width = 80});
    // The cell edits the heading by name from the lookup list, while the code in the column before
    // it is read-only. The "X" button clears the heading through the handler connected below.
    v.add({.field = QStringLiteral("RUBRICA_ID"),
           .caption = QString::fromUtf8("Rúbrica Nome"),
           .lookup = QStringLiteral("BK_RUBRICAS"),
           .buttons = {QStringLiteral("X")},
           .buttonsEditable = true,
           .width = 180});
    // Debits and credits carry a column sum; the balance columns have none.
    v.add({.field = QStringLiteral("DEBITO"),
           .caption = QString::fromUtf8("Débito"),
           .width = 100,
           .summary = kv::ui::GridSummary::Sum});
    v.add({.field = QStringLiteral("CREDITO"),
           .caption = QString::fromUtf8("Crédito"),
           .width = 100,
           .summary = kv::ui::GridSummary::Sum});
    v.add({.field = QStringLiteral("SALDO"),
           .caption = QStringLiteral("Saldo"),
           .readOnly = true,
           .width = 110});
    v.add({.field = QStringLiteral("VISTO"), .caption = QStringLiteral("C"), .width = 30, .checkBox = true});
    v.add({.field = QStringLiteral("TRANSFERENCIA"),
           .caption = QStringLiteral("T"),
           .visible = false,
           .width = 30,
           .checkBox = true});
    v.add({.field = QStringLiteral("OBS"), .caption = QString::fromUtf8("Observação"), .width = 200});
    v.add({.field = QStringLiteral("SALDO_REAL"),
           .caption = QStringLiteral("Saldo Real"),
           .visible = false,
           .readOnly = true,
           .width = 110});
    // The movements dataset is prepared before the grid is tied to it.
    DataModule().Guard([&] { m_dados->Preparar(); });
    kv::ui::AssignView(*Grid, v, &m_dados->Movimentos());
    // The headings' tree: a code's parent is the code less its last three characters.
    Grid->setColumnTreeLookup(
        QStringLiteral("RUBRICA_ID"), QStringLiteral("BK_RUBRICAS"),
        [](const QString& codigo) { return codigo.size() > 3 ? codigo.left(codigo.size() - 3) : QString(); });
    // Rows after today in the read-only style; negative balances in the data module's style.
    Grid->styleModel()->cellStyle = [this](int row, const QString& field) -> QString {
        kv::FibDataSet& m = m_dados->Movimentos();
        // The grid may ask about a row that the dataset does not display. Such a row gets the
        // default style, and the values below are not read for it.
        if (row < 0 || row >= m.displayRowCount()) return {};
        const int data = m.fieldByName(QStringLiteral("DATA_DOC")).index();
        // The future test comes first, so a row dated after today with a balance of -50 takes the
        // read-only style in its SALDO cell too, not the negative one.
        if (kv::TBankMovs::Futuro(m.rowValue(row, data).toDate())) return QStringLiteral("cxStyleReadOnly");
        if (field == QLatin1String("SALDO") &&
            m.rowValue(row, m.fieldByName(QStringLiteral("SALDO")).index()).toDouble() < 0)
            return QStringLiteral("cxStyleSaldoNegativo");
        return {};
    };
    // Clears the heading of the current row and opens it for editing if need be. The row is left
    // in edit mode, so the change still has to be posted. If the dataset refuses with Abort, the
    // clearing ends quietly.
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int) {
        kv::FibDataSet& m = m_dados->Movimentos();
        if (field != QLatin1String("RUBRICA_ID") || !m.active() || m.isEmpty()) return;
        try {
            if (!m.isEditing()) m.edit();
            m.setValue(QStringLiteral("RUBRICA_ID"), QVariant());
        } catch (const kv::Abort&) {
        }
    });

    // ---- the status panel
    auto* painel = new QWidget;
    painel->setObjectName(QStringLiteral("Painel"));
    auto* g = new QGridLayout(painel);
    g->setContentsMargins(2, 2, 2, 2);
    int coluna = 0;
    // Adds one caption with its value label beneath it and moves on one column. The label goes in
    // as a reference to the pointer, so the member itself is set.
    const auto campo = [&](const char* legenda, QLabel*& valor, const char* nome) {
        g->addWidget(new QLabel(QString::fromUtf8(legenda)), 0, coluna);
        valor = new QLabel;
        valor->setObjectName(QString::fromLatin1(nome));
        valor->setFrameShape(QFrame::StyledPanel);
        valor->setMinimumWidth(90);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(valor, 1, coluna++);
    };
    campo("Moeda", lblMoeda, "lblMoeda");
    campo("Saldo Inicial", lblSaldoInicial, "lblSaldoInicial");
    campo("Débitos", lblDebitos, "lblDebitos");
    campo("Créditos", lblCreditos, "lblCreditos");
    campo("Saldo Final", lblSaldoFinal, "lblSaldoFinal");
    campo("Câmbio", lblCambio, "lblCambio");
    campo("Data de Câmbio", lblDataCambio, "lblDataCambio");
    campo("Saldo Real", lblSaldoReal, "lblSaldoReal");
    campo("Saldo Hoje", lblSaldoHoje, "lblSaldoHoje");
    lblMoeda->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // After the nine fields coluna is 9, an empty column that takes the spare width and keeps the
    // fields together on the left.
    g->setColumnStretch(coluna, 1);
    BodyLayout()->addWidget(painel);

    // ---- the ribbon
    Accoes = new TDataSetActions(this);
    // The ribbon's insert, edit, post, cancel, delete and navigation buttons act on the movements
    // through this object, so it needs the dataset from the start.
    Accoes->setDataSet(&m_dados->Movimentos());
    WireRecordActions(Accoes, nullptr);
    actActualizar = Accao(this, "actActualizar", "Actualizar Dados");
    actMover = Accao(this, "actMover", "Mover Movimento");
    actDuplicar = Accao(this, "actDuplicar", "Duplicar Movimento");
    actRecalcular = Accao(this, "actRecalcular", "Recalcular Movimentos");
    actVerFicha = Accao(this, "actVerFicha", "Ver Ficha da Conta");
    actPersonalizar = Accao(this, "actPersonalizar", "Personalizar Grelha");
    actFiltro = Accao(this, "actFiltro", "Filtro de Dados");
    actUmaLinha = Accao(this, "actUmaLinha", "Ver só uma Linha", true);
    actConferencia = Accao(this, "actConferencia", "Modo Conferência", true);
    actPreVisualizar = Accao(this, "actPreVisualizar", "Pré-visualizar");
    actSair = Accao(this, "actSair", "Sair");
    ContasMenu = new QMenu(QString::fromUtf8("Conta Bancária"), this);
    ContasMenu->setObjectName(QStringLiteral("ContasMenu"));
    DestinoMenu = new QMenu(QStringLiteral("Seleccione a Conta de destino:"), this);
    DestinoMenu->setObjectName(QStringLiteral("DestinoMenu"));
    Relatorios = new QMenu(QString::fromUtf8("Relatórios"), this);
    Relatorios->setObjectName(QStringLiteral("Relatorios"));
    // TXT, HTML, XLS and XML: the simple XML is not offered here.
    ExportarMenu = new QMenu(QStringLiteral("Exportar"), this);
    ExportarMenu->setObjectName(QStringLiteral("ExportarMenu"));
    // The same number picks the caption here and the format in Exportar. It is captured by value,
    // so each entry keeps its own from 0 to 3.
    for (int kind = 0; kind < 4; ++kind)
        connect(ExportarMenu->addAction(kv::ui::GridExportCaption(kind)), &QAction::triggered, this,
                [this, kind] { Exportar(kind); });

    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Movimentos"));
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Edit, TDataSetActions::Post,
                   TDataSetActions::Cancel, TDataSetActions::Delete})
        bar->addLargeButton(Accoes->action(k));
    bar->addLargeButton(actActualizar);
    for (auto k :
         {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        bar->addSmallButton(Accoes->action(k));
    bar->addSmallButton(actMover, DestinoMenu);
    bar->addSmallButton(actDuplicar, DestinoMenu);
    bar = AddBar(QString::fromUtf8("Conta Bancária"));
    bar->addMenuButton(ContasMenu->title(),
                       kv::ui::ImageList::glyphIcon(QStringLiteral("C"), Qt::darkCyan, 32), ContasMenu, true);
    bar->addLargeButton(actVerFicha);
    bar->addLargeButton(actRecalcular);
    bar = AddBar(QStringLiteral("Vistas"));
    for (QAction* a : {actPersonalizar, actFiltro, actUmaLinha, actConferencia}) bar->addSmallButton(a);
    bar = AddBar(QStringLiteral("Diversos"));
    bar->addLargeButton(actPreVisualizar);
    bar->addMenuButton(Relatorios->title(),
                       kv::ui::ImageList::glyphIcon(QStringLiteral("R"), Qt::darkMagenta, 32), Relatorios,
                       true);
    bar->addMenuButton(ExportarMenu->title(),
                       kv::ui::ImageList::glyphIcon(QStringLiteral("E"), Qt::darkBlue, 32), ExportarMenu,
                       true);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);

    // The header is refreshed even if rereading fails, and then shows whatever account the engine
    // still holds.
    connect(actActualizar, &QAction::triggered, this, [this] {
        DataModule().Guard([&] { m_dados->Reler(); });
        ActualizarCabecalho();
    });
    // The tools open the account menu; which one opened it says what a choice does.
    connect(actMover, &QAction::triggered, this, [this] {
        // The tag is set before the menu opens because the destination entries read it when
        // chosen: 1 moves the movement, 2 duplicates it.
        m_callerTag = 1;
        DestinoMenu->popup(QCursor::pos());
    });
    connect(actDuplicar, &QAction::triggered, this, [this] {
        m_callerTag = 2;
        DestinoMenu->popup(QCursor::pos());
    });
    connect(actRecalcular, &QAction::triggered, this, &TBankMovsForm::RecalcularMovimentos);
    connect(actVerFicha, &QAction::triggered, this, &TBankMovsForm::VerFichaDaConta);
    connect(actPersonalizar, &QAction::triggered, this,
            [this] { kv::ui::GridCustomizeService::Customize(Grid, this); });
    connect(actFiltro, &QAction::triggered, this, [this] {
        TPreFiltrosForm f(DataModule(), this);
        f.Execute(Grid, kMenu);
    });
    // "One line" mode works by hiding the notes column; switching it off brings the column back.
    connect(actUmaLinha, &QAction::toggled, this,
            [this](bool on) { Grid->setColumnVisible(QStringLiteral("OBS"), !on); });
    connect(actConferencia, &QAction::toggled, this, [this](bool on) {
        DataModule().Guard([&] { m_dados->SetConferencia(on); });
        Grid->setColumnVisible(QStringLiteral("SALDO_REAL"), true);
        // Ticking off goes through "Alterar": typing in a cell does not start editing.
        Grid->setReadOnly(on && !m_dados->Movimentos().isEditing());
    });
    // Keeps the checking mode's lock in step with the dataset: editing unlocks the grid, and
    // posting or cancelling locks it again. Outside that mode this handler leaves the grid alone.
    connect(&m_dados->Movimentos(), &kv::DataSet::stateChanged, this, [this] {
        if (actConferencia->isChecked()) Grid->setReadOnly(!m_dados->Movimentos().isEditing());
    });
    connect(actPreVisualizar, &QAction::triggered, this, &TBankMovsForm::PreVisualizar);
    // The report list is read the first time the menu opens and then reused. If the load fails or
    // finds nothing, the menu stays empty and the next opening tries again.
    connect(Relatorios, &QMenu::aboutToShow, this, [this] {
        if (!Relatorios->isEmpty()) return;
        DataModule().Guard([&] { LoadReportList(m_relatorios, kTipoRelatorio); });
        for (const QString& r : std::as_const(m_relatorios))
            connect(Relatorios->addAction(r), &QAction::triggered, this, [this, r] { ImprimirRelatorio(r); });
    });
    // A modal window has to end its dialog loop with accept. A window shown beside others is
    // closed instead, which takes it through closeEvent and its question about unsaved typing.
    connect(actSair, &QAction::triggered, this, [this] {
        if (IsShownModal())
            accept();
        else
            close();
    });
    resize(1100, 640);
}

TBankMovsForm::~TBankMovsForm() = default;

// The suffix is joined directly to what GetUserDefsPath returns, giving a separate layout file for
// each user.
QString TBankMovsForm::IniFile(int userId) const {
    return DataModule().GetUserDefsPath(userId) + QStringLiteral("_bk_movsdlg.ini");
}

void TBankMovsForm::guardarLayout() {
    // A negative user means that no user's layout is on the grid yet, so there is nothing to save.
    if (m_lastUser < 0) return;
    kv::ui::SaveTableViewToIni(Grid, IniFile(m_lastUser));
}

// Returns true once the window has been opened, not when something was accepted in it. It returns
// false when the right is missing or the data cannot be loaded.
bool TBankMovsForm::Execute() {
    if (!UserAcessos().Acede(kMenu)) return false;
    // Each user finds the grid as he left it.
    if (DataModule().UserID != m_lastUser) {
        // The previous user's layout is saved while m_lastUser still names him. Done after the
        // next line, it would overwrite the new user's file.
        guardarLayout();
        m_lastUser = DataModule().UserID;
        if (QFileInfo::exists(IniFile(m_lastUser))) kv::ui::LoadTableViewFromIni(Grid, IniFile(m_lastUser));
    }
    bool ok = false;
    DataModule().Guard([&] {
        AbrirDados();
        // Reached only if AbrirDados got through without an error. A failure midway leaves ok
        // false, and the movements are closed again below.
        ok = true;
    });
    if (!ok) {
        m_dados->Movimentos().close();
        return false;
    }
    // With a parent, the window is shown and Execute returns at once, so saving the layout is left
    // to closeEvent. Without one, ShowModal returns after the user has finished and the layout is
    // saved here.
    if (parentWidget()) {
        show();
    } else {
        ShowModal();
        guardarLayout();
    }
    return true;
}

// Starts from a clean state: the movements are closed and both menus emptied before being filled
// from the accounts as stored now. Errors go up to the guard in Execute.
void TBankMovsForm::AbrirDados() {
    m_dados->Movimentos().close();
    ContasMenu->clear();
    DestinoMenu->clear();
    const QVector<kv::TContaBancaria> contas = m_dados->Contas();
    for (const kv::TContaBancaria& c : contas) {
        // The number follows the name in brackets, as in "Conta A  (123)". An account without a
        // number shows the name alone.
        QAction* mostrar = ContasMenu->addAction(
            c.designacao +
            (c.numero.isEmpty() ? QString() : QStringLiteral("  (") + c.numero + QLatin1Char(')')));
        mostrar->setData(c.pk);
        // The key is copied into the action because the list of accounts is local and gone by the
        // time the entry is chosen.
        connect(mostrar, &QAction::triggered, this, [this, pk = c.pk] { MostrarConta(pk); });
        // In a menu, Qt sets the text after a tab apart in the shortcut column, so the key and the
        // name line up as two columns.
        QAction* destino = DestinoMenu->addAction(c.pk + QLatin1Char('\t') + c.designacao);
        destino->setData(c.id);
        // The tag is read when the entry is chosen, not when it is built, which is what lets one
        // menu serve both tools. Any value other than 1 or 2 does nothing.
        connect(destino, &QAction::triggered, this, [this, pk = c.pk] {
            if (m_callerTag == 1)
                MoverPara(pk);
            else if (m_callerTag == 2)
                DuplicarPara(pk);
        });
    }
    // The first account is shown on opening. With no accounts the movements stay closed, and the
    // header falls back to the bare caption.
    if (!contas.isEmpty()) m_dados->MostrarConta(contas.front().pk);
    ActualizarCabecalho();
}

// The header is refreshed after an error as well, so it follows the account the engine holds, not
// the one that was asked for.
void TBankMovsForm::MostrarConta(const QString& pk) {
    DataModule().Guard([&] { m_dados->MostrarConta(pk); });
    ActualizarCabecalho();
}

// Runs after an account is chosen or the data reread, and whenever the engine signals that the
// account changed. It reads the engine's current account and takes no argument, so it can be
// called at any time after construction.
void TBankMovsForm::ActualizarCabecalho() {
    const kv::TContaBancaria& c = m_dados->Conta();
    // With no account or closed movements there is nothing to name, so the title returns to the
    // plain caption and the balances are not read.
    if (c.pk.isEmpty() || !m_dados->Movimentos().active()) {
        setWindowTitle(m_formCaption);
        lblConta->clear();
        return;
    }
    setWindowTitle(m_formCaption + QStringLiteral(": ") + c.designacao);
    lblConta->setText(c.pk + QStringLiteral("  |  ") + c.designacao + QStringLiteral("  [ ") + c.numero +
                      QStringLiteral(" ]"));
    // Shows the currency's name, or its code when the name is empty.
    lblMoeda->setText(m_dados->NomeMoeda().isEmpty() ? m_dados->Moeda() : m_dados->NomeMoeda());
    lblSaldoInicial->setText(Valor(c.saldoInicial));
    lblDebitos->setText(Valor(c.debitos));
    lblCreditos->setText(Valor(c.creditos));
    lblSaldoFinal->setText(Valor(c.saldo));
    lblSaldoReal->setText(Valor(c.saldoReal));
    // The exchange rate needs more places than an amount: 1.08345 is shown as "1,083450", where
    // Valor would give "1,08".
    lblCambio->setText(QLocale(QLocale::Portuguese, QLocale::Portugal).toString(m_dados->Cambio(), 'f', 6));
    lblDataCambio->setText(m_dados->DataCambio().toString(QStringLiteral("yyyy-MM-dd")));
    // Today's balance is asked for separately and may be missing. If the query fails or gives no
    // value, the label is left blank, so that it is not mistaken for a balance of 0,00.
    std::optional<double> hoje;
    DataModule().Guard([&] { hoje = m_dados->SaldoHoje(); });
    lblSaldoHoje->setText(hoje ? Valor(*hoje) : QString());
}

// Reached from the destination menu with tag 1. The header is not refreshed here; it follows the
// engine's contaActualizada signal. DuplicarPara and RecalcularMovimentos work the same way.
void TBankMovsForm::MoverPara(const QString& pk) {
    DataModule().Guard([&] { m_dados->MoverMovimento(pk); });
}

void TBankMovsForm::DuplicarPara(const QString& pk) {
    DataModule().Guard([&] { m_dados->DuplicarMovimento(pk); });
}

void TBankMovsForm::RecalcularMovimentos() {
    DataModule().Guard([&] { m_dados->RecalcularMovimentos(); });
}

void TBankMovsForm::VerFichaDaConta() {
    // The account card is checked against the right 60650. With no account shown there is no key
    // to open it with.
    if (!UserAcessos().Acede(60650) || m_dados->Conta().pk.isEmpty()) return;
    // The name must match the one given in RegisterBankContas. If the window returned is of
    // another type, the cast gives null and nothing opens.
    if (auto* w =
            qobject_cast<TBankContasForm*>(EnsureRegisteredWindow(QStringLiteral("EnsureBankContasForm"))))
        w->Execute(QVariant(m_dados->Conta().pk));
}

void TBankMovsForm::PreVisualizar() {
    // Printing has its own right, checked apart from the access that opened the window; the
    // reports below ask for it too.
    if (!UserAcessos().Imprime(kMenu)) return;
    kv::ui::PreviewGrid(*Grid, QString::fromUtf8("MOVIMENTOS BANCÁRIOS"), m_dados->Conta().designacao);
}

// Runs the stored ANALISE_BANCOS query for the current account and previews it on the chosen
// template. The steps depend on one another: fetch the text, add the account filter, open,
// preview, close.
void TBankMovsForm::ImprimirRelatorio(const QString& relatorio) {
    if (!UserAcessos().Imprime(kMenu) || relatorio.isEmpty()) return;
    QString sql;
    DataModule().Guard([&] { sql = DataModule().GetQuery(QStringLiteral("ANALISE_BANCOS")); });
    // Covers both a query that is not defined and a failed read, since an error in the guard
    // leaves the text empty.
    if (sql.trimmed().isEmpty()) return;
    kv::FibDataSet lista(DataModule().WorkDatabase());
    lista.setSelectSql(sql);
    // The account goes in as a value, never into the text.
    DataModule().Guard([&] {
        // The filter must be in place before the dataset is opened, or the rows would not be
        // limited to this account.
        kv::ApplySetFilter(&lista, QStringLiteral("M.CONTA_PK = :CONTA_PK"),
                           {{QStringLiteral("CONTA_PK"), m_dados->Conta().pk}});
        lista.open();
    });
    // An error while filtering or opening leaves the dataset closed, and then there is nothing to
    // preview.
    if (!lista.active()) return;
    // The report also gets the filter as text to show, such as "CONTA=001"; this does not select
    // any rows. The dataset is local, so it is closed only after this call returns.
    PreviewListReport(DataModule(), relatorio, &lista,
                      {{QStringLiteral("Filtro"), QStringLiteral("CONTA=") + m_dados->Conta().pk}}, this);
    lista.close();
}

void TBankMovsForm::Exportar(int kind) {
    // Exporting asks for a third right, separate from access and printing.
    if (!UserAcessos().Exporta(kMenu)) return;
    kv::ui::TGridExportRequest r;
    r.grid = Grid;
    r.kind = kind;
    r.title = QString::fromUtf8("MOVIMENTOS BANCÁRIOS");
    r.parent = this;
    kv::ui::GridExportService::Export(r);
}

// The base class decides whether the window may close; the clean-up below depends on its answer.
void TBankMovsForm::closeEvent(QCloseEvent* e) {
    // A movement being typed is not dropped without the kit's question.
    TContentForm::closeEvent(e);
    // A window still visible means that the close was refused, so the movement being typed and the
    // open data must stay as they are.
    if (!isHidden()) return;
    guardarLayout();
    // Once the close has gone ahead, whatever is still being edited is dropped so that the dataset
    // is not closed in the middle of an edit.
    if (m_dados->Movimentos().isEditing()) m_dados->Movimentos().cancel();
    m_dados->Movimentos().close();
}

// Registered with one lifetime per company, so m_lastUser and the grid can outlast a change of
// user; Execute deals with that by swapping the layouts.
void RegisterBankMovs() {
    RegisterWindow<TBankMovsForm>(QStringLiteral("CreateBankMovsForm"), TWindowLifetime::PerCompany, true);
}
