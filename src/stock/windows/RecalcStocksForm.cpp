/*
 * Lets the user start a stock recalculation from a modal window and follow it there. The
 * registered command fetches the form and runs Execute; the action on the ribbon then calls
 * IniciarRecalculoSimples, which sets up a TRecalculoStocks and waits for its result. Two
 * callbacks link the run to the window: one appends log lines to mmStatus, the other moves the
 * progress dialog and tells the run whether to go on.
 */
#include "stock/windows/RecalcStocksForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProgressDialog>

namespace recalc_form_int {

// Serves as the form's HelpContext, which is also the key of the rights check, so changing it
// changes the right that governs the run.
constexpr int kMenuRecalculo = 90102;

// The icon is built from the first letter of the text ("Sair" gives "S") and a colour taken from
// the object name, so the name must be set before the icon. The parent owns the action.
QAction* Accao(QObject* parent, const char* name, const char* text) {
    auto* a = new QAction(QString::fromUtf8(text), parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setIcon(
        kv::ui::ImageList::glyphIcon(a->text().left(1), kv::ui::ImageList::colourFor(a->objectName()), 32));
    return a;
}

} // namespace recalc_form_int

using namespace recalc_form_int;

TRecalcStocksForm::TRecalcStocksForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TRecalcStocksForm"));
    setWindowTitle(QStringLiteral("Recálculo de Stocks"));
    HelpContext = kMenuRecalculo;
    actRecalculoSimples = Accao(this, "actRecalculoSimples", "Iniciar Recálculo Simples");
    actRecalculoCompleto = Accao(this, "actRecalculoCompleto", "Iniciar Recálculo Completo");
    actRecalculoCompleto->setEnabled(false);
    actSair = Accao(this, "actSair", "Sair");
    kv::ui::TRibbonGroup* accoes = AddBar(QStringLiteral("Acções"));
    accoes->addLargeButton(actRecalculoSimples);
    accoes->addLargeButton(actRecalculoCompleto);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);

    // Read-only blocks typing, while the run's log callback can still append lines.
    mmStatus = new QPlainTextEdit;
    mmStatus->setObjectName(QStringLiteral("mmStatus"));
    mmStatus->setReadOnly(true);
    mmStatus->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    BodyLayout()->addWidget(mmStatus, 1);

    connect(actRecalculoSimples, &QAction::triggered, this, [this] { IniciarRecalculoSimples(); });
    connect(actSair, &QAction::triggered, this, &QDialog::reject);
    resize(760, 520);
}

bool TRecalcStocksForm::Execute() {
    return ShowModal() == QDialog::Accepted;
}

// The right is checked before the question, so a user without it is never asked to confirm. Both
// early exits leave the previous log in place.
std::optional<TRecalculoStocks::Resultado> TRecalcStocksForm::IniciarRecalculoSimples() {
    if (!UserAcessos().Altera(HelpContext)) return std::nullopt;
    if (!kv::ConfirmBox(QStringLiteral(
            "O recálculo reconstrói todos os stocks a partir dos documentos lançados. Enquanto decorre, os "
            "outros utilizadores não conseguem lançar documentos em stock.\n\nQuer iniciar o recálculo?")))
        return std::nullopt;

    TMyDM& dm = DataModule();
    mmStatus->clear();
    TRecalculoStocks recalculo(dm.WorkDatabase(), dm.UserName);
    recalculo.ArtigosPorLote = ArtigosPorLote;
    recalculo.OnLinha = [this](const QString& l) { mmStatus->appendPlainText(l); };

    // The run's only window input is the progress dialog's "Cancelar": it is modal, so
    // nothing else of the program can be used while the transaction is open.
    QProgressDialog progresso(QStringLiteral("A recalcular os stocks…"), QStringLiteral("Cancelar"), 0, 100,
                              this);
    progresso.setObjectName(QStringLiteral("dlgProgresso"));
    progresso.setWindowTitle(QStringLiteral("Recálculo de Stocks"));
    progresso.setWindowModality(Qt::ApplicationModal);
    // Zero shows the dialog at once instead of after Qt's default delay. With auto-close and
    // auto-reset off, reaching the maximum neither hides nor resets it; it stays until the close()
    // after the run.
    progresso.setMinimumDuration(0);
    progresso.setAutoClose(false);
    progresso.setAutoReset(false);
    progresso.setValue(0);
    recalculo.OnProgresso = [&progresso](int feitos, int total) {
        // A total of 0 becomes a maximum of 1, because Qt shows a 0 to 0 range as a busy bar
        // without progress. With 50 of 250 done the bar stands at 20%. The cancel flag is read
        // after setValue, so a click handled there already counts in this call.
        progresso.setMaximum(std::max(1, total));
        progresso.setValue(feitos); // a modal dialog takes its events here
        return !progresso.wasCanceled();
    };
    // Events are processed during the run, so the action stays disabled to keep a second
    // recalculation from starting inside the first.
    actRecalculoSimples->setEnabled(false);
    TRecalculoStocks::Resultado r;
    {
        // The inner block ends the wait cursor object's life before a message box can open.
        kv::ui::WaitCursor ampulheta;
        r = recalculo.Executar();
    }
    progresso.close();
    actRecalculoSimples->setEnabled(true);
    // Failed documents are reported only for a run that finished; other outcomes show no box here
    // and reach the caller through the return value.
    if (r == TRecalculoStocks::Resultado::Erro)
        kv::ErrorBox(recalculo.Erro());
    else if (r == TRecalculoStocks::Resultado::Concluido && !recalculo.Falhas().isEmpty())
        kv::WarningBox(QStringLiteral("O recálculo terminou, mas %1 documento(s) ou encomenda(s) não foram "
                                      "aplicados: ficam por lançar e estão listados no fim do registo.")
                           .arg(recalculo.Falhas().size()));
    return r;
}

TRecalcStocksForm* EnsureRecalcStocksForm() {
    return EnsureCompanyForm<TRecalcStocksForm>();
}

void RegisterRecalcStocks() {
    kv::CommandRegistry::instance().registerOpener(QStringLiteral("EnsureRecalcStocksForm"),
                                                   kv::CommandRegistry::SimpleOpener([](const kv::TCommand&) {
                                                       // The form is fetched when the command runs, not at
                                                       // registration; a null form makes the command do
                                                       // nothing.
                                                       if (TRecalcStocksForm* f = EnsureRecalcStocksForm())
                                                           f->Execute();
                                                   }));
}
