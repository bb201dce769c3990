/*
 * Builds a dialog around one dataset, with its bars, buttons and binder, and leaves the decision
 * to keep the work to whoever opened it. Reads and writes go through two separate transactions
 * that the dataset is given at creation. The closing actions only set the dialog result; the
 * caller then uses CommitWork or RollbackWork, and the destructor rolls back whatever is still
 * active.
 */
#include "core/windows/ContentFormBaseEmpty.h"

#include "core/rights/Acessos.h"
#include "core/session/MainModule.h"
#include "platform/ui/MessageBoxes.h"
#include "core/common/MyDBUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using kv::DataSet;
using namespace kv::db;

TContentFormBaseEmptyForm::TContentFormBaseEmptyForm(QWidget* parent) : TContentForm(parent) {
    Database& db = MyDM->WorkDatabase();
    // Both transactions are made before the dataset, which is handed raw pointers to them; the
    // form keeps the ownership.
    m_readTr = std::make_unique<Transaction>(db, TransactionOptions::reading());
    m_updateTr = std::make_unique<Transaction>(db, TransactionOptions::writing());
    ibtPrincipal = kv::NewFIBDataSet(this, db, m_readTr.get(), m_updateTr.get());
    ibtPrincipal->setObjectName(QStringLiteral("ibtPrincipal"));
    // The caller decides by the window's result: nothing is committed on its own.
    ibtPrincipal->setAutoCommit(false);
    InstallRecordGuards(ibtPrincipal);
    kmtPrincipal = new kv::MemTable(this);
    kmtPrincipal->setObjectName(QStringLiteral("kmtPrincipal"));

    m_binder = new kv::ui::TDataBinder(this);
    m_binder->setDataSet(ibtPrincipal);
    m_binder->onError = &TContentForm::ReportActionError;
    alPrincipal = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Main);
    alPrincipal->setDataSet(ibtPrincipal);
    alEdicao = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
    WireRecordActions(alPrincipal, m_binder);
    WireRecordActions(alEdicao, m_binder);

    using kv::ui::TDataSetActions;
    barRegisto = AddRegistoBar(alPrincipal);
    barNavegacao = AddNavegacaoBar(alPrincipal);
    barNavegacao->hide();
    barSistema = AddBar(QStringLiteral("Sistema"));
    mnuContexto = new QMenu(QStringLiteral("Contexto"), this);
    barSistema->addMenuButton(QStringLiteral("Contexto"), QIcon(), mnuContexto, true);
    actGuardarSair = new QAction(QStringLiteral("Guardar Dados e &Sair"), this);
    actSairSemGuardar = new QAction(QStringLiteral("Sair sem Guardar"), this);
    // The flush comes before accept, so that what the binder still holds is passed on before the
    // caller sees the result and commits.
    connect(actGuardarSair, &QAction::triggered, this, [this] {
        m_binder->flush();
        accept();
    });
    connect(actSairSemGuardar, &QAction::triggered, this, &QDialog::reject);
    barSistema->addLargeButton(actGuardarSair);
    barSistema->addLargeButton(actSairSemGuardar);
    barEdicao = AddBar(QStringLiteral("Edição"));
    // The cast relies on the kinds being numbered from 0 to KindCount - 1 without gaps.
    for (int k = 0; k < TDataSetActions::KindCount; ++k)
        barEdicao->addSmallButton(alEdicao->action(TDataSetActions::Kind(k)));
    barEdicao->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSair = new QPushButton(QStringLiteral("Sair"));
    connect(btnSair, &QPushButton::clicked, this, [this] {
        m_binder->flush();
        accept();
    });
    buttons->addWidget(btnSair);
    BodyLayout()->addLayout(buttons);
}

TContentFormBaseEmptyForm::~TContentFormBaseEmptyForm() {
    // Work the caller did not commit is not kept.
    try {
        // An exception leaving a destructor would end the program, so a failed rollback is
        // swallowed here.
        RollbackWork();
    } catch (const std::exception&) {
    }
}

// Writes are committed first: if that throws, the read transaction is not touched. An inactive
// transaction is skipped, so a call with no work started does nothing.
void TContentFormBaseEmptyForm::CommitWork() {
    if (m_updateTr->isActive()) m_updateTr->commit();
    if (m_readTr->isActive()) m_readTr->commit();
}

void TContentFormBaseEmptyForm::RollbackWork() {
    if (m_updateTr->isActive()) m_updateTr->rollback();
    if (m_readTr->isActive()) m_readTr->rollback();
}
