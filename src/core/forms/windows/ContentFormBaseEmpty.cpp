/*
 * Builds a modal editing window whose buttons only end the dialog with a result and leave the fate
 * of the data to the caller. The data set, its transactions, the binder and both action sets come
 * from one shared setup object, so the bars and the editors work on the same record. After the
 * dialog returns, the caller settles the work through CommitWork or RollbackWork, and the
 * destructor rolls back what is left.
 */
#include "core/forms/windows/ContentFormBaseEmpty.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using kv::DataSet;
using namespace kv::db;

TContentFormBaseEmptyForm::TContentFormBaseEmptyForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    m_setup = std::make_unique<TRecordWindowSetup>(*this, kv::ui::TDataSetActions::Captions::Detail);
    ibtPrincipal = m_setup->dataSet;
    // The caller decides by the window's result: nothing is committed on its own.
    ibtPrincipal->setAutoCommit(false);
    kmtPrincipal = new kv::MemTable(this);
    kmtPrincipal->setObjectName(QStringLiteral("kmtPrincipal"));

    alPrincipal = m_setup->mainActions;
    alEdicao = m_setup->secondActions;

    using kv::ui::TDataSetActions;
    barRegisto = AddRegistoBar(alPrincipal);
    barNavegacao = AddNavegacaoBar(alPrincipal);
    barNavegacao->hide();
    barSistema = AddBar(QStringLiteral("Sistema"));
    mnuContexto = new QMenu(QStringLiteral("Contexto"), this);
    barSistema->addMenuButton(QStringLiteral("Contexto"), QIcon(), mnuContexto, true);
    actGuardarSair = new QAction(QStringLiteral("Guardar Dados e &Sair"), this);
    actSairSemGuardar = new QAction(QStringLiteral("Sair sem Guardar"), this);
    // The flush must come before accept(): that call ends the modal loop, and the caller may
    // commit as soon as it has the result.
    connect(actGuardarSair, &QAction::triggered, this, [this] {
        m_setup->binder->flush();
        accept();
    });
    connect(actSairSemGuardar, &QAction::triggered, this, &QDialog::reject);
    barSistema->addLargeButton(actGuardarSair);
    barSistema->addLargeButton(actSairSemGuardar);
    barEdicao = AddBar(QStringLiteral("Edição"));
    // One button per action kind: k is cast straight to Kind, so the enumerators must run without
    // gaps from 0 to KindCount - 1.
    for (int k = 0; k < TDataSetActions::KindCount; ++k)
        barEdicao->addSmallButton(alEdicao->action(TDataSetActions::Kind(k)));
    barEdicao->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSair = new QPushButton(QStringLiteral("Sair"));
    connect(btnSair, &QPushButton::clicked, this, [this] {
        m_setup->binder->flush();
        accept();
    });
    buttons->addWidget(btnSair);
    BodyLayout()->addLayout(buttons);
}

TContentFormBaseEmptyForm::~TContentFormBaseEmptyForm() {
    // Work the caller did not commit is not kept.
    try {
        // m_setup is still alive here, since members are destroyed after the destructor's body. An
        // exception leaving a destructor would end the program, so a failing rollback is
        // swallowed.
        RollbackWork();
    } catch (const std::exception&) {
    }
}

void TContentFormBaseEmptyForm::CommitWork() {
    m_setup->Commit();
}

void TContentFormBaseEmptyForm::RollbackWork() {
    m_setup->Rollback();
}
