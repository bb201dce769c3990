/*
 * Offers companies in a single grid for two purposes. One path lists the companies found for the
 * current user and opens the chosen one through the data module; the other lists them without that
 * restriction and only returns a number. Each path sets the heading and refills the grid before
 * showing the dialog, so one object can be used repeatedly and for either purpose.
 */
#include "core/session/windows/SelectEmpresaDlg.h"

#include "core/CoreSql.h"

#include "core/session/engine/MainModule.h"
#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace kv::db;

TSelectEmpresaForm::TSelectEmpresaForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("Selecção de Empresa"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    m_heading = new QLabel(QStringLiteral("User Name"));
    QFont f = m_heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    m_heading->setFont(f);
    m_grid = new QTableWidget(0, 3);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Nome da Empresa"), QStringLiteral("Zona"), QString()});
    m_grid->setColumnHidden(1, true);
    // Hidden columns are still filled: Select reads the company's number from column 2.
    m_grid->setColumnHidden(2, true);
    kv::SetupPickList(m_grid);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    m_grid->setMinimumSize(360, 240);
    // A click (single or double) or Enter on a company chooses it.
    connect(m_grid, &QTableWidget::cellClicked, this, &QDialog::accept);
    connect(m_grid, &QTableWidget::cellActivated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_grid);
    m_buttons = kv::OkCancelButtons(this);
    layout->addWidget(m_buttons);
}

void TSelectEmpresaForm::fill(bool allowedOnly) {
    m_grid->setRowCount(0);
    // The transaction ends when fill returns, before either caller shows the dialog.
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    Query q(tr, allowedOnly ? CoreSql("SelectEmpresaDlg.SelectUserEmpresas")
                            : CoreSql("SelectEmpresaDlg.SelectEmpresas"));
    // Only the query for a single user is given this parameter.
    if (allowedOnly) q.setParam(QStringLiteral("USER_ID"), m_dm.UserID);
    q.execute();
    while (q.next()) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        for (int c = 0; c < 3; ++c) m_grid->setItem(row, c, new QTableWidgetItem(q.value(c).toString()));
    }
    // A row is current from the start, so OK works without a prior click.
    if (m_grid->rowCount() > 0) m_grid->selectRow(0);
}

bool TSelectEmpresaForm::Execute() {
    m_heading->setVisible(true);
    m_heading->setText(m_dm.UserName);
    fill(true);
    if (exec() != QDialog::Accepted || m_grid->currentRow() < 0) return false;
    // The company is opened by the name in column 0, not by its number. False can therefore mean a
    // cancelled choice or an InitEmpresa that did not succeed.
    return m_dm.InitEmpresa(m_grid->item(m_grid->currentRow(), 0)->text());
}

int TSelectEmpresaForm::Select() {
    m_heading->setVisible(false);
    fill(false);
    // Accepting an empty list leaves no current row and gives -1, just like Cancel.
    if (exec() != QDialog::Accepted || m_grid->currentRow() < 0) return -1;
    return m_grid->item(m_grid->currentRow(), 2)->text().toInt();
}
