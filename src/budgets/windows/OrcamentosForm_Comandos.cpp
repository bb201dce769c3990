// The budget editor's commands over all the lines at once: copying another budget into
// this one, deleting every line, the bulk margins and cost prices, and the lines' view
// (full screen, cell selection while the lines grid has the focus).
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/engine/OrcCopiar.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/OrcDialogos.h"
#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QToolBar>

// ---------------------------------------------------------------- building

void TOrcamentosForm::CriarComandosLinhas(QToolBar* barra, QAction* aposLinhas, QAction* aposArtigos,
                                          QToolBar* vista) {
    // Each action gets the form as parent and as connection context. A handler may take the
    // checked state that triggered carries, as the full screen one does, or take nothing.
    const auto accao = [this](const QString& texto, const char* nome, auto f) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    EliminarTodasLinhasButton = accao(QStringLiteral("Eliminar Todas as Linhas"), "EliminarTodasLinhasButton",
                                      [this] { EliminarTodasLinhas(); });
    PercentagensButton = accao(QStringLiteral("%"), "PercentagensButton", [this] { AlterarMargensLinhas(); });
    PercentagensButton->setToolTip(QStringLiteral("Alteração de Margens K"));
    ValoresButton = accao(QStringLiteral("$"), "ValoresButton", [this] { AlterarValoresCustos(); });
    ValoresButton->setToolTip(QStringLiteral("Alteração de Valores de Custos"));
    EcraInteiroButton = accao(QStringLiteral("Visualizar em Ecrã Inteiro"), "EcraInteiroButton",
                              [this](bool on) { EcraInteiro(on); });
    EcraInteiroButton->setCheckable(true);
    // QToolBar::insertAction puts the new action in front of the one passed. Inserting % and then
    // $ before the same action therefore leaves them in that order.
    barra->insertAction(aposLinhas, EliminarTodasLinhasButton);
    barra->insertAction(aposArtigos, PercentagensButton);
    barra->insertAction(aposArtigos, ValoresButton);
    vista->addSeparator();
    vista->addAction(EcraInteiroButton);
    // A supplier's budget has no cost rows of ours to price.
    if (!ModoClientes) ValoresButton->setVisible(false);
    // The lines grid selects cells while it has the focus (and takes changes); rows when
    // the focus goes elsewhere, the cost-detail grid included.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        if (!LinhasGridView) return;
        // A cell's editor is a descendant of the grid, so typing in a cell still counts as focus
        // in the lines.
        const bool nasLinhas = agora && (agora == LinhasGridView || LinhasGridView->isAncestorOf(agora));
        LinhasGridView->view()->setSelectionBehavior(nasLinhas && !LinhasGridView->readOnly()
                                                         ? QAbstractItemView::SelectItems
                                                         : QAbstractItemView::SelectRows);
    });
}

void TOrcamentosForm::ActualizarComandosLinhas() {
    // This first action stands for the ones created with it. ImportarExcelButton is not created
    // there, hence the separate null test in the loop.
    if (!EliminarTodasLinhasButton) return;
    const bool editavel = Editavel();
    for (QAction* a : {EliminarTodasLinhasButton, PercentagensButton, ImportarExcelButton})
        if (a) a->setEnabled(editavel);
    ValoresButton->setEnabled(editavel && ModoClientes);
}

bool TOrcamentosForm::CelulasSeleccionaveis() const {
    // The view's own selection behaviour is the only record of the mode, so this follows whatever
    // the focus handler last set.
    return LinhasGridView && LinhasGridView->view()->selectionBehavior() == QAbstractItemView::SelectItems;
}

// ---------------------------------------------------------------- the commands

void TOrcamentosForm::EliminarTodasLinhas() {
    // Checked before asking: nothing may be deleted during a save, while the document is working,
    // or when it isn't editable.
    if (_SaveDocActive || !Documento || !Tabelas || !Editavel() || Documento->IsWorking()) return;
    if (!kv::AskConfirm(QStringLiteral("Quer eliminar todas as linhas do documento?"))) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    try {
        // A row still being typed is dropped first, so that clearing starts with no edit pending
        // on the lines.
        if (l->isEditing()) l->cancel();
        Documento->LimparTblMemDocLinhas();
        Documento->LimparTblMemCustosLinhas();
        RecalcularDocumento(false);
        // One empty line to type into.
        l->append();
        l->post();
        Documento->SetIsModified(true);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // Runs after a failure too, so the header reflects whatever the steps above managed to do.
    ActualizarCabecalho();
}

void TOrcamentosForm::AlterarMargensLinhas() {
    if (_SaveDocActive || !Documento || !Tabelas || !Editavel() || Documento->IsWorking()) return;
    TOrcaPercentagensForm* d = EnsureOrcaPercentagensForm();
    if (!d) return;
    bool aplicado = false;
    // The lambda writes to a local by reference, so the connection must be cut before this method
    // returns. Left in place, a later click would write to a variable that no longer exists. The
    // flag is set only by btnAvancar, so closing the dialog any other way skips the recalculation.
    const QMetaObject::Connection c = connect(d->btnAvancar, &QPushButton::clicked, this, [&] { aplicado = true; });
    d->Execute(Tabelas->MemLinhas);
    disconnect(c);
    // The margins changed line by line; chapters, costs and totals follow at once.
    if (aplicado) RecalcularDocumento(true);
}

void TOrcamentosForm::AlterarValoresCustos() {
    if (!ModoClientes || _SaveDocActive || !Orcamento || !Tabelas || !Editavel() || Documento->IsWorking())
        return;
    TOrcaValoresForm* d = EnsureOrcaValoresForm();
    if (!d) return;
    bool aplicado = false;
    // Same arrangement as in AlterarMargensLinhas: the flag is a local, and the connection lasts
    // only as long as Execute.
    const QMetaObject::Connection c = connect(d->btnAvancar, &QPushButton::clicked, this, [&] { aplicado = true; });
    d->Execute(Orcamento);
    disconnect(c);
    if (aplicado) RecalcularDocumento(true);
}

void TOrcamentosForm::CopiarDocumento() {
    if (_SaveDocActive || !Orcamento || !Tabelas || SoConsulta()) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->isEditing() || Documento->IsDocEstadoLocked()) return;
    TLoadOrcForm* dialogo = EnsureLoadOrcForm();
    if (!dialogo) return;
    // Starting values for the dialog: this budget's number, series, version and type, but today's
    // year. An empty series falls back to the document's.
    int numero = m->value(QStringLiteral("NUMERO")).toInt();
    int ano = QDate::currentDate().year();
    QString serie = m->value(QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) serie = Documento->Serie();
    QString versao = m->value(QStringLiteral("VERSAO")).toString();
    QString tipo = Documento->TipoDoc();
    // The same variables are read again from here on as the source budget, so a number of zero or
    // less ends the command even when the dialog was accepted.
    if (!dialogo->ExecCopy(numero, ano, serie, versao, tipo, _TabTipoDocSQL) || numero <= 0) return;
    // The edit state is tested again because it was last checked before the dialog; a master no
    // longer in edit gets a new document to copy into.
    if (!m->isEditing()) InicializarNovoDocumento(true);
    // A negative result means no source to copy, and CopiarOrcamento isn't reached. Mind the
    // argument order: version comes before series here, while the key given to CopiarOrcamento
    // starts with type and series.
    if (versao.isEmpty() || LocalizarOrcamento(numero, ano, versao, serie, tipo) < 0) return;
    TCopiaOrcamento r;
    {
        kv::ui::WaitCursor ampulheta;
        kv::ControlsDisabled semControlos(*m);
        // The three guards end with this block, in reverse order, so the header refresh and
        // recalculation below run with controls and reactions restored.
        const QScopedValueRollback<bool> semReaccoes(m_reagindo, true);
        r = CopiarOrcamento(DataModule(), *Orcamento, *Tabelas, {tipo, serie, numero, ano, versao}, ModoClientes);
    }
    // A failed copy shows its error and refreshes the header, without recalculating or marking the
    // document modified. Results other than Falhou and Copiado end silently at the next test.
    if (r.resultado == TCopiaOrcamento::Resultado::Falhou) {
        kv::ReportError(r.erro);
        MostrarCabecalho();
        ActualizarCabecalho();
        return;
    }
    if (r.resultado != TCopiaOrcamento::Resultado::Copiado) return;
    MostrarCabecalho();
    RecalcularDocumento(true);
    Documento->SetIsModified(true);
}

// ---------------------------------------------------------------- the view

void TOrcamentosForm::EcraInteiro(bool on) {
    // A repeated call must not reach the line that saves the window state. Entering from a normal
    // window saves false; a second entry would save true, and leaving would then keep the window
    // maximized.
    if (on == m_ecraInteiro) return;
    m_ecraInteiro = on;
    // The header panel above the tabs: the lines take its room.
    if (QWidget* cabecalho = findChild<QWidget*>(QStringLiteral("CabecalhoPanel"))) cabecalho->setVisible(!on);
    if (kv::ui::TRibbonBar* r = Ribbon()) r->setMinimized(on);
    QWidget* w = window();
    if (on) {
        // Read before showMaximized, which would otherwise make it true every time.
        m_estavaMaximizada = w->isMaximized();
        w->showMaximized();
    } else if (!m_estavaMaximizada) {
        w->showNormal();
    }
    // Keeps the button in step when the call didn't come from it. setChecked emits toggled and not
    // triggered, so the handler doesn't run again.
    if (EcraInteiroButton && EcraInteiroButton->isChecked() != on) EcraInteiroButton->setChecked(on);
}
