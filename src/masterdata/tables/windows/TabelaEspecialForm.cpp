/*
 * Gives the special reference tables one common modal window. The constructor ties the editors,
 * the record actions and the list to a single dataset, that of the table object, so they all move
 * on the same row. Execute checks the right, opens the table, lets the derived class finish the
 * list through Opened, shows the window and closes the table again. The layout is chosen once, by
 * whether a list caption is given.
 */
#include "masterdata/tables/windows/TabelaEspecialForm.h"

#include "core/forms/windows/ContentFormBase.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

TTabelaEspecialForm::TTabelaEspecialForm(TMyDM& dm, kv::TRegistoDados* tabela, const QString& caption,
                                         const QString& recordPage, const QString& listPage, QWidget* parent)
    : TContentForm(dm, parent), m_tabela(tabela) {
    // The window becomes the parent and so the owner, though the destructor deletes the table
    // earlier than Qt would.
    m_tabela->setParent(this);
    setWindowTitle(caption);
    HelpContext = m_tabela->MenuId();
    kv::FibDataSet& ds = m_tabela->Dados();

    m_binder = new kv::ui::TDataBinder(this);
    m_binder->setDataSet(&ds);
    m_binder->onError = [this](const std::exception& e) { ReportActionError(e); };
    m_actions = new kv::ui::TDataSetActions(this);
    m_actions->setDataSet(&ds);
    WireRecordActions(m_actions, m_binder);
    AddRegistoBar(m_actions);
    AddNavegacaoBar(m_actions);
    auto* sair = new QAction(QStringLiteral("&Sair"), this);
    sair->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    // Closing ends the modal loop, after which Execute closes the table.
    connect(sair, &QAction::triggered, this, &QWidget::close);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(sair);

    m_recordPage = new QWidget;
    m_recordPage->setObjectName(QStringLiteral("tsRegisto"));
    m_list = new kv::ui::TDBGrid;
    m_list->setObjectName(QStringLiteral("cxGridTodas"));
    m_list->setDataSet(&ds);
    m_list->setColumnAutoWidth(true);
    // In this layout m_pages stays null, so the page switching set up further down is left out and
    // Execute tests the pointer.
    if (listPage.isEmpty()) {
        // The editors over the grid, which edits too.
        BodyLayout()->addWidget(m_recordPage);
        BodyLayout()->addWidget(m_list, 1);
        return;
    }
    m_list->setReadOnly(true);
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("pcMain"));
    m_pages->addTab(m_recordPage, recordPage);
    m_pages->addTab(m_list, listPage);
    connect(m_list->view(), &QTableView::doubleClicked, this, [this] { m_pages->setCurrentIndex(0); });
    BodyLayout()->addWidget(m_pages, 1);
    // The list is read-only here, so a new row brings the record page forward, where it can be
    // filled in.
    ds.afterInsert.add([this](kv::DataSet&) { m_pages->setCurrentIndex(0); });
}

TTabelaEspecialForm::~TTabelaEspecialForm() {
    // The table goes while the editors it tells about its state are still there: the
    // window's body, made before it, would otherwise be gone when its data closes.
    delete m_tabela;
    m_tabela = nullptr;
}

bool TTabelaEspecialForm::Execute() {
    if (!TUserAcessos(DataModule()).Acede(m_tabela->MenuId())) return false;
    try {
        m_tabela->Open();
        Opened();
        if (m_pages) m_pages->setCurrentIndex(0);
    } catch (const std::exception& e) {
        ReportActionError(e);
        // Opening may have failed half way, so a close is still tried. A second failure is
        // dropped, since the first one has already been reported.
        try {
            m_tabela->Close();
        } catch (const std::exception&) {
        }
        return false;
    }
    ShowModal();
    try {
        m_tabela->Close();
    } catch (const std::exception& e) {
        // A failed close is reported but the result stays true, because the window was shown.
        ReportActionError(e);
    }
    return true;
}

void HideContextAndFolderButtons(TContentBaseForm& form) {
    for (QMenu* menu : {form.mnuContexto, form.mnuPastaExterna}) {
        menu->setEnabled(false);
        // Buttons are matched by the menu they carry, not by caption; disabling the menu alone
        // would leave them on the bar.
        for (QToolButton* button : form.barSistema->buttons())
            if (button->menu() == menu) button->hide();
    }
}
