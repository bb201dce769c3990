/*
 * Edits the references of one article through a single data set, ibtPrincipal, whose query takes
 * the article code kept in fCodigoArtigo. Execute stores that code before handing the reference to
 * the base form, BeforeOpenData copies it into the query, and SearchByCode replaces it and reopens
 * the data set by itself. The editors are bound to fields by name through the form's binder, so
 * what is typed or generated ends up in the current record. Both bar-code fields lead, by button
 * or F4, to GerarCodigoBarras.
 */
#include "masterdata/articles/windows/FichaReferenciasForm.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "masterdata/articles/engine/GrelhasReferencias.h"
#include "masterdata/tables/windows/TabelaEspecialForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

using kv::ui::TDataSetActions;
using kv::ui::TRecordLayout;

TFichaReferenciasForm::TFichaReferenciasForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaReferenciasForm"));
    setWindowTitle(QStringLiteral("Ficha de Referência (Cores e Tamanhos)"));
    HelpContext = kMenuFichaReferencias;
    SetupFichaReferenciasDataSet(*ibtPrincipal);
    // Execute passes a REFERENCIA value to the base form, so the key named here has to be that
    // same column.
    fPrimaryKeyField = QStringLiteral("REFERENCIA");
    // Only changes: no new records, no deleting, no copies, no search by id.
    alPrincipal->action(TDataSetActions::Insert)->setVisible(false);
    alPrincipal->action(TDataSetActions::Delete)->setVisible(false);
    actDuplicar->setVisible(false);
    edtPesquisaID->hide();
    edtPesquisaCodigo->setPlaceholderText(QStringLiteral("Artigo"));
    HideContextAndFolderButtons(*this);

    auto* page = new QVBoxLayout(tsIdentificacao);
    auto* fields = new QWidget;
    TRecordLayout layout(fields, *Binder(), 2);
    layout.text(QStringLiteral("CODIGO"), QStringLiteral("Código:"))->setReadOnly(true);
    layout.text(QStringLiteral("NOME"), QStringLiteral("Nome:"))->setReadOnly(true);
    // A Qt check box has no read-only mode, so this one is disabled where the text fields around
    // it are set read-only.
    layout.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"))->setEnabled(false);
    layout.newRow();
    layout.text(QStringLiteral("REFERENCIA"), QStringLiteral("Referência:"), true);
    layout.newRow();
    layout.text(QStringLiteral("HOR"), QStringLiteral("Medida Horizontal:"))->setReadOnly(true);
    layout.text(QStringLiteral("NOME_MEDIDA_HOR"), QString())->setReadOnly(true);
    layout.text(QStringLiteral("VER"), QStringLiteral("Medida Vertical:"))->setReadOnly(true);
    layout.text(QStringLiteral("NOME_MEDIDA_VER"), QString())->setReadOnly(true);
    // Builds one bar-code editor with its "..." button and hands the button back through the
    // reference, which is how m_cb1 and m_cb2 get set. Object names come from the field:
    // CODIGO_BARRAS1 gives an edit of that name and a button named btnCODIGO_BARRAS1.
    auto barCode = [&](const QString& field, const QString& caption, QToolButton*& button) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit;
        edit->setObjectName(field);
        Binder()->bind(edit, field);
        button = new QToolButton;
        button->setObjectName(QStringLiteral("btn") + field);
        button->setText(QStringLiteral("..."));
        button->setToolTip(QStringLiteral("Gerar o código de barras (F4)"));
        rowLayout->addWidget(edit, 1);
        rowLayout->addWidget(button);
        auto* f4 = new QAction(edit);
        f4->setShortcut(Qt::Key_F4);
        // F4 answers only while this edit has the focus. Both bar-code edits use the key, and with
        // a wider context Qt would find the shortcut ambiguous and trigger neither.
        f4->setShortcutContext(Qt::WidgetShortcut);
        edit->addAction(f4);
        for (QObject* sender : {static_cast<QObject*>(button), static_cast<QObject*>(f4)}) {
            // The field name is captured by value, because the parameter it comes from is gone by
            // the time the user clicks.
            auto trigger = [this, field] {
                // Qt does not support exceptions leaving a slot, so they are caught and shown
                // here.
                try {
                    GerarCodigoBarras(field);
                } catch (const std::exception& e) {
                    ReportActionError(e);
                }
            };
            if (auto* b = qobject_cast<QToolButton*>(sender))
                connect(b, &QToolButton::clicked, this, trigger);
            else
                connect(static_cast<QAction*>(sender), &QAction::triggered, this, trigger);
        }
        layout.add(row, caption);
    };
    layout.newRow();
    barCode(QStringLiteral("CODIGO_BARRAS1"), QStringLiteral("Código de Barras 1:"), m_cb1);
    barCode(QStringLiteral("CODIGO_BARRAS2"), QStringLiteral("Código de Barras 2:"), m_cb2);
    layout.number(QStringLiteral("ORDEM"), QStringLiteral("Ordem:"));
    layout.newRow();
    layout.memo(QStringLiteral("OBS"), QStringLiteral("Observações:"));
    layout.check(QStringLiteral("ANULADO"), QStringLiteral("Anulado?"));
    layout.date(QStringLiteral("DATA_ANULADO"), QStringLiteral("Data Anulação:"));
    layout.finish();
    page->addWidget(fields, 1);
    resize(720, 420);
}

bool TFichaReferenciasForm::Execute(const QVariant& AReferencia, const QString& AArtigo) {
    // Opened again, perhaps for another article: its references are read anew.
    if (ibtPrincipal->active()) {
        // A pending edit is settled before the data set closes under it.
        ibtPrincipal->checkBrowseMode();
        CloseData();
    }
    // Set before the base Execute runs, since BeforeOpenData reads it for the query.
    fCodigoArtigo = AArtigo;
    return TContentBaseForm::Execute(AReferencia);
}

void TFichaReferenciasForm::BeforeOpenData() {
    ibtPrincipal->setParam(QStringLiteral("CODIGO"), fCodigoArtigo);
}

// Blank text leaves the current article on the card. Otherwise the new code is also kept in
// fCodigoArtigo, so that a later opening through BeforeOpenData stays on the article searched for.
void TFichaReferenciasForm::SearchByCode(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    ibtPrincipal->close();
    fCodigoArtigo = text.trimmed();
    ibtPrincipal->setParam(QStringLiteral("CODIGO"), fCodigoArtigo);
    ibtPrincipal->open();
    // An unknown code leaves the card open but empty; the previous article is not brought back.
    if (ibtPrincipal->isEmpty()) kv::WarningBox(QStringLiteral("Registo não encontrado!"));
}

bool TFichaReferenciasForm::GerarCodigoBarras(const QString& field) {
    // Tested before a code is asked for, so an existing bar code is not replaced and the generator
    // is not called for a field that could not take the result.
    if (!ibtPrincipal->isEditing() || !ibtPrincipal->value(field).toString().isEmpty()) return false;
    QString reason;
    const QString code = GerarCodigoBarrasArtigo(DataModule().WorkDatabase(), DataModule().Filial(), &reason);
    // No code with a reason warns the user; no code without a reason ends quietly. The field stays
    // empty in both cases.
    if (code.isEmpty()) {
        if (!reason.isEmpty()) kv::WarningBox(reason);
        return false;
    }
    // Goes into the record being edited and is not posted here, so the user can still cancel it.
    ibtPrincipal->setValue(field, code);
    return true;
}
