/*
 * Builds the main window, with a tab area that opens on a start page and a status bar for user,
 * date and company. The labels are filled from the data module only when UpDateViews runs, so a
 * change of user or company shows after the next call. Closing asks for confirmation while
 * confirmClose is set.
 */
#include "MainDlg.h"

#include "MainModule.h"
#include "MessageBoxes.h"

#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTabWidget>

TMainForm::TMainForm(TMyDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("Kelvamar v10 Obras - Gestão Comercial Integrada"));
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    auto* home = new QLabel(QStringLiteral("<h1>Kelvamar v10 OBRAS</h1>"));
    home->setAlignment(Qt::AlignCenter);
    m_tabs->addTab(home, QStringLiteral("Início"));
    setCentralWidget(m_tabs);
    m_userLabel = new QLabel;
    m_dateLabel = new QLabel;
    m_companyLabel = new QLabel;
    statusBar()->addWidget(m_userLabel);
    statusBar()->addWidget(m_dateLabel);
    statusBar()->addPermanentWidget(m_companyLabel);
    resize(1100, 720);
    UpDateViews();
}

QString TMainForm::CompanyStatusText() const {
    const QString where = m_dm.ServerName.isEmpty() ? m_dm.DBFileName : m_dm.ServerName + QLatin1Char(':') + m_dm.DBFileName;
    return m_dm.NomeEmpresa + QStringLiteral(" @ ") + where;
}

void TMainForm::UpDateViews() {
    m_userLabel->setText(m_dm.UserName);
    m_dateLabel->setText(QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    m_companyLabel->setText(CompanyStatusText());
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (confirmClose && !kv::ConfirmBox(QStringLiteral("Quer encerrar a aplicação?"))) {
        // A close event is accepted by default, so returning without ignore() would still close
        // the window.
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}
