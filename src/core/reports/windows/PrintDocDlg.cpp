/*
 * Asks for a printer, a template and a number of copies in a modal dialog and hands the choice
 * back through the caller's own variables. The controls are built once, and each Execute refills
 * them, so one dialog can serve many openings. Printing goes through confirm, which keeps the
 * dialog open until a template is chosen.
 */
#include "core/reports/windows/PrintDocDlg.h"

#include "core/common/engine/Reports.h"
#include "core/forms/windows/WindowRegistry.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ReportPreview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TPrintDocForm::TPrintDocForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintDocForm"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Impressora "), this);
    auto* form = new QFormLayout(group);
    m_printer = new QComboBox(group);
    m_printer->setObjectName(QStringLiteral("Impressora"));
    m_printer->setMinimumWidth(280);
    m_form = new QComboBox(group);
    m_form->setObjectName(QStringLiteral("Formulario"));
    m_copies = new QSpinBox(group);
    m_copies->setObjectName(QStringLiteral("Copias"));
    m_copies->setRange(1, 999);
    form->addRow(QStringLiteral("Impressora"), m_printer);
    form->addRow(QStringLiteral("Formulário"), m_form);
    form->addRow(QStringLiteral("Nº de Cópias"), m_copies);
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects, so the page set-up leaves this dialog open.
    auto* setup = buttons->addButton(QStringLiteral("Configurar"), QDialogButtonBox::ActionRole);
    auto* print = buttons->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    print->setObjectName(QStringLiteral("Imprimir"));
    print->setDefault(true);
    connect(setup, &QPushButton::clicked, this, &TPrintDocForm::configure);
    // Wired to confirm and not to the box's accepted signal, which would let the dialog close
    // without the template check. Enter on the default button takes the same path.
    connect(print, &QPushButton::clicked, this, &TPrintDocForm::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Runs at each Execute, not here, so it reads the data module and user of that moment. Without
    // a data module the list stays empty, and confirm then refuses to print.
    templateSource = [](int tipo) {
        QStringList list;
        if (TMyDM* dm = CurrentDataModule())
            dm->Guard([&] { LoadReportList(dm->MainDatabase(), dm->UserID, list, tipo); });
        return list;
    };
}

// Takes effect at the next Execute. The flag, not the content, marks the list as set: an empty
// list given here offers no printers instead of going back to the system's.
void TPrintDocForm::setPrinters(const QStringList& printers, const QString& current) {
    m_printers = printers;
    m_current = current;
    m_printersSet = true;
}

bool TPrintDocForm::Execute(const QString& docName, QString& printer, QString& form, int& copias,
                            int tipoDoc) {
    setWindowTitle(QStringLiteral("Configuração da Impressão: ") + docName);
    m_printer->clear();
    m_printer->addItems(m_printersSet ? m_printers : QPrinterInfo::availablePrinterNames());
    const QString current = m_printersSet ? m_current : QPrinterInfo::defaultPrinterName();
    // The caller's printer is tried first, then the current one, both without regard to case. When
    // neither is listed, at stays -1 and no printer is selected.
    int at = m_printer->findText(printer, Qt::MatchFixedString);
    if (at < 0) at = m_printer->findText(current, Qt::MatchFixedString);
    m_printer->setCurrentIndex(at);
    m_form->clear();
    m_form->addItems(templateSource ? templateSource(tipoDoc) : QStringList());
    // A template that is not registered for the kind leaves none chosen.
    m_form->setCurrentIndex(m_form->findText(form, Qt::MatchFixedString));
    // A count of -1 or 0 shows as 1, and the spin box's range brings 5000 down to 999.
    m_copies->setValue(std::max(1, copias));
    if (exec() != QDialog::Accepted) return false;
    printer = m_printer->currentText();
    form = m_form->currentText();
    copias = m_copies->value();
    return true;
}

void TPrintDocForm::confirm() {
    // The index is -1 when the caller's template was not found or the list is empty. Returning
    // before accept() keeps exec() running, so the user can still choose or cancel.
    if (m_form->currentIndex() < 0) {
        kv::ReportWarning(QStringLiteral("Escolha o formulário a imprimir."));
        m_form->setFocus();
        return;
    }
    accept();
}

// The set-up is held for the printer, so the print that follows uses it.
void TPrintDocForm::configure() {
    QPageSetupDialog dialog(&kv::ui::PrinterSetup(m_printer->currentText()), this);
    dialog.setWindowTitle(QStringLiteral("Configurar Página"));
    dialog.exec();
}

TPrintDocForm* EnsurePrintDocForm() {
    // With no arguments this picks the KeptWindow overload that needs no data module. The same
    // object comes back each time, so printers given to setPrinters stay in force for later
    // openings.
    return &KeptWindow<TPrintDocForm>();
}
