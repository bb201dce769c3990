/*
 * Shows the report types as a tree and, beside it, the template files registered under the focused
 * type, and lets rows be added, removed or kept for one user. Execute opens a single writing
 * transaction, loads the user names and the tree, and then focuses the first type, which makes
 * TipoFocado open that type's rows. Reads and posts go through that same transaction, so pending
 * changes are seen here before they are committed. Guardar commits and keeps the transaction
 * going, while fechar rolls back what is left. The picker dialog supplies the file names for
 * Registar, and the template editor is opened for the focused row or for a new template.
 */
#include "output/reports/windows/ReportsRegForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/windows/FormHoster.h"
#include "output/OutputSql.h"
#include "output/reports/engine/ReportsReg.h"
#include "output/reports/windows/ReportEditorForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString F(const char* s) {
    return QString::fromUtf8(s);
}

// Execute stores the user names in the lookup registry under this key and the grid's USER_ID
// column looks them up by it, so both places must use the same constant.
const char* const kUtilizadoresReports = "REPORTS_UTILIZADORES";

} // namespace

// ---- the picker

TReportsDirForm::TReportsDirForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TReportsDirForm"));
    setWindowTitle(F("Relatório Encontrados"));
    setWindowFlag(Qt::Tool);
    auto* l = new QVBoxLayout(this);
    Lista = new QListWidget;
    Lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lista->setToolTip(F("Use as teclas CTRL e/ou SHIFT para fazer selecção múltipla"));
    l->addWidget(Lista, 1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    b->addWidget(btnAceitar);
    b->addWidget(btnCancelar);
    l->addLayout(b);
    connect(btnAceitar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(Lista, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(360, 420);
}

// On cancel `lista` is left as the caller passed it. On accept the names are appended without
// clearing it first, so a caller that wants just this choice passes an empty list.
bool TReportsDirForm::Execute(const QString& pastaRelatorios, QStringList& lista) {
    Lista->clear();
    Lista->addItems(kv::ModelosDaPasta(pastaRelatorios));
    if (exec() != QDialog::Accepted) return false;
    // Walks the rows from top to bottom instead of asking for the selected items, because a
    // selection comes back in no promised order.
    for (int i = 0; i < Lista->count(); ++i)
        if (Lista->item(i)->isSelected()) lista << Lista->item(i)->text();
    return true;
}

TReportsDirForm* EnsureReportsDirForm() {
    return &KeptWindow<TReportsDirForm>(QApplication::activeWindow());
}

// ---- the register

TReportsRegForm::TReportsRegForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TReportsRegForm"));
    setWindowTitle(F("Registo de Formulários"));
    HelpContext = kMenu;
    ibtReports = kv::NewFIBDataSet(this, dm.MainDatabase());
    ibtReports->setSelectSql(OutputSql("ReportsReg.Reports"));
    ibtReports->setUpdateTableName(QStringLiteral("REPORTS"));
    ibtReports->setKeyFields(QStringLiteral("ID"));
    ibtReports->setKeyGenerator(QStringLiteral("ID"));

    kv::ui::TRibbonGroup* accoes = AddBar(F("Formulários"));
    // Builds a button and its action together. The action is returned so that registering and
    // removing can also be put in the grid's context menu further down.
    const auto accao = [&](const char* texto, auto slot) {
        auto* a = new QAction(F(texto), this);
        connect(a, &QAction::triggered, this, slot);
        accoes->addLargeButton(a);
        return a;
    };
    QAction* registar = accao("Registar Formulário", [this] { Registar(); });
    QAction* remover = accao("Remover Formulário", [this] { Remover(); });
    accao("Novo Formulário", [this] { NovoFormulario(); });
    accao("Editar Formulário", [this] { EditarFormulario(); });
    kv::ui::TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    auto* guardar = new QAction(F("Guardar Alterações"), this);
    connect(guardar, &QAction::triggered, this, [this] { Guardar(); });
    sistema->addLargeButton(guardar);
    auto* sair = new QAction(QStringLiteral("Sair"), this);
    connect(sair, &QAction::triggered, this, &QWidget::close);
    sistema->addLargeButton(sair);

    auto* divisor = new QSplitter;
    Tipos = new QTreeWidget;
    Tipos->setObjectName(QStringLiteral("Tipos"));
    Tipos->setHeaderLabels({QStringLiteral("Categoria")});
    Tipos->setMinimumWidth(240);
    divisor->addWidget(Tipos);
    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setReadOnly(true);
    divisor->addWidget(Grid);
    divisor->setStretchFactor(1, 1);
    BodyLayout()->addWidget(divisor, 1);

    // The grid's menu: register, remove, and who the template is for.
    auto* menu = new QMenu(this);
    menu->addAction(registar);
    menu->addAction(remover);
    menu->addSeparator();
    // A null user id empties USER_ID, which makes the template common again. The submenu below
    // calls the same method with a real id.
    menu->addAction(F("Remover Exclusividade"), this, [this] { Exclusividade(QVariant()); });
    mnuExclusividade = menu->addMenu(F("Atribuir a exclusividade a:"));
    Grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this view, Qt gives the point in viewport coordinates, so the
    // viewport has to do the mapping. Mapping from the view itself would shift the menu by the
    // size of the headers.
    connect(Grid->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->exec(Grid->view()->viewport()->mapToGlobal(p)); });
    connect(Grid->view(), &QTableView::doubleClicked, this, [this] { EditarFormulario(); });
    // This may fire before Execute has started a transaction, which is why TipoFocado begins by
    // testing m_tr.
    connect(Tipos, &QTreeWidget::currentItemChanged, this, [this] { TipoFocado(); });
    resize(900, 560);
}

// The m_tr member is destroyed before QObject deletes its children, ibtReports among them. Closing
// here keeps the data set from outliving the transaction it reads through.
TReportsRegForm::~TReportsRegForm() {
    fechar();
}

// The data set is closed first because it reads through m_tr. Each step tests its own state, so a
// second call, as when closeEvent is followed by the destructor, does nothing.
void TReportsRegForm::fechar() {
    if (ibtReports->active()) ibtReports->close();
    if (m_tr && m_tr->isActive()) m_tr->rollback();
    m_tr.reset();
}

void TReportsRegForm::closeEvent(QCloseEvent* event) {
    // What was not saved with "Guardar Alterações" goes back.
    fechar();
    TContentForm::closeEvent(event);
}

// Answers false when the user lacks the right to the menu or when loading fails. As a window of
// its own it runs modal and then rolls back what is unsaved. Inside a host it returns at once, and
// the transaction stays open until closeEvent or the destructor.
bool TReportsRegForm::Execute() {
    if (!UserAcessos().Acede(kMenu)) return false;
    TMyDM& dm = DataModule();
    const bool lido = dm.Guard([&] {
        m_tr =
            std::make_unique<kv::db::Transaction>(dm.MainDatabase(), kv::db::TransactionOptions::writing());
        m_tr->start();
        // Reading and posting share one transaction, so a row just registered appears in the grid
        // before it is committed, and one rollback undoes the whole session.
        ibtReports->setReadTransaction(m_tr.get());
        ibtReports->postInto(m_tr.get());
        // The users a template may be kept for.
        mnuExclusividade->clear();
        kv::LookupList nomes;
        kv::db::Query q(*m_tr, OutputSql("ReportsReg.Utilizadores"));
        q.execute();
        while (q.next()) {
            // The id is copied into the action's lambda, since the query will have moved on and
            // closed by the time the user picks a name.
            const QVariant id = q.value(0);
            const QString nome = q.value(1).toString().trimmed();
            nomes.add(id, nome);
            mnuExclusividade->addAction(nome, this, [this, id] { Exclusividade(id); });
        }
        kv::LookupRegistry::instance().set(QLatin1String(kUtilizadoresReports), nomes);
        // The type tree: the top level in bold.
        Tipos->clear();
        // Two passes are needed because a type may be listed before its parent. The first makes an
        // item for each type, the second hangs it under its parent. A type whose parent is not
        // found in the hash becomes a top-level item.
        QHash<int, QTreeWidgetItem*> porTipo;
        const QVector<kv::TTipoReport> tipos = kv::TiposReports(dm);
        for (const kv::TTipoReport& t : tipos) {
            auto* item = new QTreeWidgetItem({t.descricao});
            item->setData(0, Qt::UserRole, t.tipo);
            porTipo.insert(t.tipo, item);
        }
        for (const kv::TTipoReport& t : tipos) {
            QTreeWidgetItem* item = porTipo.value(t.tipo);
            if (QTreeWidgetItem* pai = porTipo.value(t.parent)) {
                pai->addChild(item);
            } else {
                QFont negrito = item->font(0);
                negrito.setBold(true);
                item->setFont(0, negrito);
                Tipos->addTopLevelItem(item);
            }
        }
        Tipos->sortItems(0, Qt::AscendingOrder);
        Tipos->expandAll();
    });
    // A load that stops halfway may already have started the transaction, so it is closed here as
    // well.
    if (!lido) {
        fechar();
        return false;
    }
    // Moving the focus fires currentItemChanged, and so TipoFocado loads the first type's rows
    // without a separate call.
    if (Tipos->topLevelItemCount() > 0) Tipos->setCurrentItem(Tipos->topLevelItem(0));
    if (!isWindow()) {
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            QPointer<QWidget> self(this);
            hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, 110,
                            windowTitle());
        }
        return true;
    }
    ShowModal();
    fechar();
    return true;
}

// Answers -1 when no item is focused. Callers take a negative number as "no type", so the type
// codes in the tree must be zero or above.
int TReportsRegForm::TipoActual() const {
    QTreeWidgetItem* item = Tipos->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// The open data set belongs to the type focused before, so it is closed even when no type is
// focused now. The TIPO parameter then takes effect with the new open.
void TReportsRegForm::TipoFocado() {
    if (!m_tr) return;
    ibtReports->close();
    if (TipoActual() < 0) return;
    DataModule().Guard([&] {
        ibtReports->setParam(QStringLiteral("TIPO"), TipoActual());
        ibtReports->open();
        // The update statements are generated after the first open and then kept: later changes of
        // type find updateSql filled and skip this.
        if (ibtReports->updateSql().isEmpty()) ibtReports->generateModifySql();
    });
    if (!ibtReports->active()) return;
    kv::ui::TGridView vista{.keyField = QStringLiteral("ID"), .previewColumn = QStringLiteral("DESCRICAO")};
    vista.columns = {
        {.field = QStringLiteral("FICHEIRO"), .caption = QStringLiteral("FICHEIRO"), .width = 280},
        {.field = QStringLiteral("USER_ID"),
         .caption = QStringLiteral("EXCLUSIVO DE"),
         .lookup = QLatin1String(kUtilizadoresReports),
         .width = 200}};
    kv::ui::AssignView(*Grid, vista, ibtReports);
}

// Answers the number of rows posted, and 0 when the user lacks the right, no type is focused or
// the picker is cancelled. The rows stay pending until Guardar.
int TReportsRegForm::Registar() {
    if (!UserAcessos().Cria(kMenu) || !ibtReports->active() || TipoActual() < 0) return 0;
    QStringList ficheiros;
    if (!EnsureReportsDirForm()->Execute(DataModule().ReportsDir, ficheiros)) return 0;
    int feitos = 0;
    DataModule().Guard([&] {
        for (const QString& f : ficheiros) {
            ibtReports->append();
            ibtReports->setValue(QStringLiteral("TIPO"), TipoActual());
            ibtReports->setValue(QStringLiteral("FICHEIRO"), f);
            ibtReports->post();
            // Counted after the post, so a failure does not count: if the second of three files
            // fails, the answer is 1.
            ++feitos;
        }
    });
    return feitos;
}

bool TReportsRegForm::Remover() {
    if (!UserAcessos().Elimina(kMenu) || !ibtReports->active() || ibtReports->isEmpty()) return false;
    if (!kv::ConfirmBox(F("Quer remover este relatório?"))) return false;
    // The template file stays in the folder.
    return DataModule().Guard([&] { ibtReports->deleteRecord(); });
}

bool TReportsRegForm::Exclusividade(const QVariant& userId) {
    if (!ibtReports->active() || ibtReports->isEmpty()) return false;
    return DataModule().Guard([&] {
        ibtReports->edit();
        ibtReports->setValue(QStringLiteral("USER_ID"), userId);
        ibtReports->post();
    });
}

// The commit keeps the transaction's context, so the window goes on working in it, and the refresh
// then shows the rows as the database holds them.
bool TReportsRegForm::Guardar() {
    if (!m_tr) return false;
    return DataModule().Guard([&] {
        m_tr->commitRetaining();
        ibtReports->refresh();
    });
}

void TReportsRegForm::NovoFormulario() {
    if (!UserAcessos().Cria(kMenu)) return;
    EnsureReportEditorForm(DataModule())->Execute(QString(), TipoActual());
}

void TReportsRegForm::EditarFormulario() {
    if (!UserAcessos().Altera(kMenu) || !ibtReports->active() || ibtReports->isEmpty()) return;
    EnsureReportEditorForm(DataModule())
        ->Execute(ibtReports->value(QStringLiteral("FICHEIRO")).toString().trimmed(), TipoActual());
}

void RegisterReportsReg() {
    RegisterWindow<TReportsRegForm>(QStringLiteral("AddReportsRegForm"), TWindowLifetime::PerCompany, true);
}
