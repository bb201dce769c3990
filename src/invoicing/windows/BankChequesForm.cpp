/*
 * Lets the user type a batch of cheques, print it on a template and post it to a bank account.
 * Execute loads the payees, templates and accounts, opens the cheque table and runs the window
 * modally; done cleans up on the way out. Printing goes through Imprimir in a fixed order: save
 * the batch, run the report, then post, with a preview stopping before the posting. The table, the
 * payee list and the posting belong to kv::TBankCheques, while the form holds the chosen account,
 * heading and template names.
 */
#include "invoicing/windows/BankChequesForm.h"

#include "core/common/engine/Reports.h"
#include "core/forms/windows/FreeReports.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/Bancos.h"
#include "invoicing/engine/BankCheques.h"
#include "invoicing/InvoicingSql.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr int kMenuCheques = kv::TBankCheques::kMenu;

// A heading's parent is its code without the last three characters: "001002003" gives "001002". A
// code of three characters or fewer gives an empty string, which marks a root of the tree.
QString PaiDaRubrica(const QString& codigo) {
    return codigo.size() > 3 ? codigo.left(codigo.size() - 3) : QString();
}

} // namespace

TBankChequesForm::TBankChequesForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TBankChequesForm"));
    setWindowTitle(QString::fromUtf8("EMISSÃO DE CHEQUES"));
    HelpContext = kMenuCheques;
    // Runs before edRubrica is built over the BK_RUBRICAS list.
    kv::DefinirListasBancos(dm);
    m_dados = new kv::TBankCheques(dm, this);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("ChequesGrid"));
    Grid->setRowEditing(true);
    Grid->setAppendAllowed(true);
    // Without sorting, the rows keep the order of the table itself.
    Grid->setSortingAllowed(false);
    BodyLayout()->addWidget(Grid, 1);
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .width = 100});
    v.add({.field = QStringLiteral("DOCUMENTO"), .caption = QStringLiteral("DOCUMENTO"), .width = 110});
    // This column holds the payee. Execute gives it completions from the known payees, and its
    // button opens the supplier picker instead.
    v.add({.field = QStringLiteral("DESCRICAO"),
           .caption = QString::fromUtf8("DESCRIÇÃO"),
           .buttons = {QString::fromUtf8("…")},
           .buttonsEditable = true,
           .width = 320});
    v.add({.field = QStringLiteral("VALOR"), .caption = QStringLiteral("VALOR"), .width = 110});
    v.add({.field = QStringLiteral("OBS"), .caption = QString::fromUtf8("OBSERVAÇÃO"), .width = 260});
    kv::ui::AssignView(*Grid, v, &m_dados->Cheques());
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int) {
        if (field == QLatin1String("DESCRICAO")) EscolherFornecedor();
    });

    // ---- the ribbon
    cbConta = new QComboBox;
    cbConta->setObjectName(QStringLiteral("cbConta"));
    cbConta->setMinimumWidth(220);
    edRubrica = new kv::ui::TTreeLookupEditor(QStringLiteral("BK_RUBRICAS"), &PaiDaRubrica);
    edRubrica->setObjectName(QStringLiteral("edRubrica"));
    edRubrica->setMinimumWidth(220);
    edRubrica->setToolTip(
        QStringLiteral("Use as teclas F4 ou ENTER ou o duplo clique do rato para escolher."));
    // Moves on to the account once a heading is chosen. Closing the tree without a choice leaves
    // the focus alone.
    connect(edRubrica, &kv::ui::TTreeLookupEditor::closed, this, [this](bool escolhida) {
        if (escolhida) cbConta->setFocus();
    });
    auto* definicoes = new QWidget;
    auto* grelha = new QGridLayout(definicoes);
    grelha->setContentsMargins(2, 2, 2, 2);
    grelha->addWidget(new QLabel(QStringLiteral("Conta:")), 0, 0);
    grelha->addWidget(cbConta, 0, 1);
    grelha->addWidget(new QLabel(QString::fromUtf8("Rúbrica:")), 1, 0);
    grelha->addWidget(edRubrica, 1, 1);
    AddBar(QString::fromUtf8("Definições"))->addWidget(definicoes);

    // The icon is drawn from the first letter of the text, in a colour worked out from the object
    // name, so the name must be set before the icon.
    const auto accao = [this](const char* nome, const char* texto) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nome));
        a->setIcon(kv::ui::ImageList::glyphIcon(a->text().left(1),
                                                kv::ui::ImageList::colourFor(a->objectName()), 32));
        return a;
    };
    actImprimir = accao("actImprimir", "Imprimir");
    actImprimir->setToolTip(QStringLiteral("Processa e Imprime"));
    actPreVisualizar = accao("actPreVisualizar", "Pré-Visualizar");
    actSair = accao("actSair", "Sair");
    ImprimirMenu = new QMenu(this);
    ImprimirMenu->setObjectName(QStringLiteral("ImprimirMenu"));
    PreVisualizarMenu = new QMenu(this);
    PreVisualizarMenu->setObjectName(QStringLiteral("PreVisualizarMenu"));
    kv::ui::TRibbonGroup* principal = AddBar(QStringLiteral("Principal"));
    // The button itself prints on the first template; its menu, filled by Execute, offers the
    // templates by name. The same holds for the preview button.
    principal->addLargeButton(actImprimir, ImprimirMenu);
    principal->addLargeButton(actPreVisualizar, PreVisualizarMenu);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actImprimir, &QAction::triggered, this, [this] { Imprimir(false); });
    connect(actPreVisualizar, &QAction::triggered, this, [this] { Imprimir(true); });
    // Leaving by this button counts as accepted, so Execute returns true even when nothing was
    // printed.
    connect(actSair, &QAction::triggered, this, [this] { accept(); });
    resize(960, 560);
}

// Refused without the access right. The menus, templates and accounts are rebuilt on each opening,
// since the window outlives a single use. The answer is false when loading fails or the window is
// dismissed in another way than "Sair".
bool TBankChequesForm::Execute() {
    if (!UserAcessos().Acede(kMenuCheques)) return false;
    m_dados->LerPayees();
    Grid->setColumnCompletions(QStringLiteral("DESCRICAO"), m_dados->Payees());
    Modelos.clear();
    ImprimirMenu->clear();
    PreVisualizarMenu->clear();
    // The loading steps share one guard, so a database error in any of them gives false here and
    // the window is not shown.
    bool ok = DataModule().Guard([&] {
        LoadReportList(Modelos, kv::TBankCheques::kTipoRelatorio);
        cbConta->clear();
        kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, InvoicingSql("BankCheques.Contas"));
        q.execute();
        // The item shows the code and the name, but its data is the code alone, which Imprimir
        // later passes on as the account to post to.
        while (q.next())
            cbConta->addItem(q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString(),
                             q.value(0));
        tr.commit();
        m_dados->Abrir();
    });
    if (!ok) {
        // The failure may have come at any step, so the cheque table is closed before giving up.
        m_dados->Cheques().close();
        return false;
    }
    // A combo box selects its first item when it is filled from empty. Resetting it to -1 forces a
    // deliberate choice of account, and Imprimir refuses to print without one.
    cbConta->setCurrentIndex(-1);
    edRubrica->setValue(QVariant());
    for (const QString& m : std::as_const(Modelos)) {
        // The action keeps its own copy of the template name, so it does not depend on Modelos
        // later. Clearing the menus at the next opening removes these actions.
        connect(ImprimirMenu->addAction(m), &QAction::triggered, this, [this, m] { Imprimir(false, m); });
        connect(PreVisualizarMenu->addAction(m), &QAction::triggered, this, [this, m] { Imprimir(true, m); });
    }
    return ShowModal() == QDialog::Accepted;
}

// Accepting and rejecting both end here. A row still being typed is dropped first, then the payees
// are kept, and the table is closed before the base class ends the dialog.
void TBankChequesForm::done(int result) {
    if (m_dados->Cheques().isEditing()) m_dados->Cheques().cancel();
    m_dados->GuardarPayees();
    m_dados->Cheques().close();
    TContentForm::done(result);
}

void TBankChequesForm::Imprimir(bool preview, const QString& modelo) {
    if (!UserAcessos().Imprime(kMenuCheques)) return;
    // An empty name means the first template. With no templates, value(0) gives an empty string
    // and nothing is printed.
    const QString ficheiro = modelo.isEmpty() ? Modelos.value(0) : modelo;
    if (ficheiro.isEmpty()) return;
    const QString conta = cbConta->currentData().toString();
    // A preview posts nothing, so it needs no account. With the combo box at -1, the current data
    // is empty and printing stops here.
    if (!preview && conta.isEmpty()) {
        kv::ErrorBox(QStringLiteral("É necessário que indique uma conta bancária!"));
        return;
    }
    kv::MemTable& cheques = m_dados->Cheques();
    // The batch is saved before the report reads the table; if saving fails, nothing is printed or
    // posted.
    if (!m_dados->Gravar()) return;
    // A preview, or a print the report engine says was not printed, posts nothing.
    if (!RunListReport(DataModule(), ficheiro, &cheques, {}, preview, this) || preview) return;
    QString erro;
    // By now the cheques are on paper, so a failed posting cannot undo them. The message says they
    // were printed but not posted and gives the reason.
    if (!m_dados->Lancar(conta, edRubrica->value(), &erro))
        kv::ErrorBox(QString::fromUtf8("Os cheques foram impressos mas não foram lançados na conta: ") +
                     erro);
    // Offers the current payees for completion, whether or not the posting succeeded.
    Grid->setColumnCompletions(QStringLiteral("DESCRICAO"), m_dados->Payees());
}

// Works on the row being typed and does nothing when the table is not in edit mode.
void TBankChequesForm::EscolherFornecedor() {
    kv::MemTable& cheques = m_dados->Cheques();
    if (!cheques.isEditing()) return;
    QVariant id;
    qint64 linha = -1;
    // The picker must both report success and set a row: linha starts at -1, so a choice that
    // leaves it negative counts as none.
    if (!EnsureForSearchForm(DataModule()).Execute(id, linha, true) || linha < 0) return;
    DataModule().Guard([&] { m_dados->PayeeDoFornecedor(id); });
}

// Registered under a name with one lifetime per company.
void RegisterBankCheques() {
    RegisterWindow<TBankChequesForm>(QStringLiteral("EnsureBankChequesForm"), TWindowLifetime::PerCompany,
                                     false);
}
