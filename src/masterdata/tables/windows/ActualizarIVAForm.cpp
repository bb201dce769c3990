/*
 * Builds the window that changes VAT rates and runs the change synchronously. Both commands call
 * Actualizar, which checks the authorisation, asks about prices if needed, then hands the two
 * spin-box rates to the TActualizarIVA object. That object reports back through OnLog, and each
 * line lands in the read-only log while the run is still going. A standard exception from these
 * steps ends in ReportActionError.
 */
#include "masterdata/tables/windows/ActualizarIVAForm.h"

#include "masterdata/tables/engine/ActualizarIVA.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>

TActualizarIVAForm::TActualizarIVAForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent), m_actualizacao(new TActualizarIVA(dm)) {
    setObjectName(QStringLiteral("TActualizarIVAForm"));
    setWindowTitle(QStringLiteral("Actualização de Taxas de IVA"));
    HelpContext = kMenuActualizarIVA;

    kv::ui::TRibbonGroup* barTaxas = AddBar(QStringLiteral("Taxas de IVA"));
    auto* taxas = new QWidget;
    auto* grid = new QGridLayout(taxas);
    grid->setContentsMargins(2, 2, 2, 2);
    auto spin = [&](const QString& name, const QString& caption, int row) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(name);
        box->setDecimals(2);
        // The box itself keeps out negative rates and rates of 100 or more.
        box->setRange(0, 99.99);
        box->setSuffix(QStringLiteral(" %"));
        auto* label = new QLabel(caption);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        return box;
    };
    edtIvaAntigo = spin(QStringLiteral("edtIvaAntigo"), QStringLiteral("IVA Antigo"), 0);
    edtIvaNovo = spin(QStringLiteral("edtIvaNovo"), QStringLiteral("IVA Novo"), 1);
    barTaxas->addWidget(taxas);

    kv::ui::TRibbonGroup* barActualizar = AddBar(QStringLiteral("Actualização"));
    actActualizar = new QAction(QStringLiteral("Actualizar IVA"), this);
    actActualizarPrecos = new QAction(QStringLiteral("Actualizar IVA e Preços de Venda"), this);
    for (QAction* a : {actActualizar, actActualizarPrecos}) barActualizar->addLargeButton(a);
    connect(actActualizar, &QAction::triggered, this, [this] { Actualizar(false); });
    connect(actActualizarPrecos, &QAction::triggered, this, [this] { Actualizar(true); });

    kv::ui::TRibbonGroup* barSistema = AddBar(QStringLiteral("Sistema"));
    actSair = new QAction(QStringLiteral("Sair"), this);
    barSistema->addLargeButton(actSair);
    connect(actSair, &QAction::triggered, this, &QDialog::reject);

    mmLog = new QPlainTextEdit;
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    BodyLayout()->addWidget(mmLog, 1);
    // The run blocks the event loop, so events are processed by hand to repaint the log. User
    // input is held back, otherwise a click could start a second run inside the first.
    m_actualizacao->OnLog = [this](const QString& line) {
        mmLog->appendPlainText(line);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    resize(640, 420);
}

TActualizarIVAForm::~TActualizarIVAForm() {
    // Created without a parent in the constructor, so it has to be deleted here.
    delete m_actualizacao;
}

bool TActualizarIVAForm::Execute() {
    return ShowModal() == QDialog::Accepted;
}

// A no to the price question does not cancel: precos turns false and the run goes on without the
// prices.
void TActualizarIVAForm::Actualizar(bool precos) {
    try {
        if (!m_actualizacao->Autorizada()) return;
        // Asked before the run, so that no transaction waits on the user.
        if (precos && !kv::ConfirmBox(QStringLiteral("Quer mesmo alterar os preços de venda dos artigos?")))
            precos = false;
        mmLog->clear();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // cleanText gives the new rate as the box shows it, without the " %" suffix.
        m_actualizacao->Executar(edtIvaAntigo->value(), edtIvaNovo->value(), precos,
                                 edtIvaNovo->cleanText().trimmed());
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        // The exception may come before the wait cursor was set, so it is restored only if one is
        // in place.
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        ReportActionError(e);
    }
}
