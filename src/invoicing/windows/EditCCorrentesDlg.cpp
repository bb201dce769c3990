/*
 * Edits one current-account entry of a client or a supplier in a modal dialog. The four public
 * openings choose the side and pass correr a step that starts a new entry or opens a stored one;
 * correr then binds the editors to that entry, locks what may not change and shows the dialog. The
 * entry object m_entrada holds the record and its rules, and exists only around an opening, so the
 * handlers test it first. User changes are flushed to the record, passed to the entry's rules and
 * read back by mostrar. Saving validates before it stores, and only a successful store closes the
 * dialog as accepted.
 */
#include "invoicing/windows/EditCCorrentesDlg.h"

#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/InvoicingSql.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A heading's parent: its code without the last three characters.
QString PaiDaRubricaCC(const QString& codigo) {
    // Each level adds three characters: "001002" has the parent "001", while "001" gives an empty
    // string and so sits at the top of the tree.
    return codigo.size() > 3 ? codigo.left(codigo.size() - 3) : QString();
}

// The lists the dialog shows, read once for the company.
void DefinirListasCC(TMyDM& dm) {
    // The two lists are registered under the names the series and heading editors ask for; the
    // IsDefined tests keep a second form from defining them again.
    kv::TTableLookups& listas = kv::TTableLookups::Of(dm);
    if (!listas.IsDefined(QStringLiteral("CC_RUBRICAS")))
        listas.Define(QStringLiteral("CC_RUBRICAS"), QStringLiteral("TAB_RUBRICAS"),
                      InvoicingSql("CCorrentes.ListaRubricas"), QStringLiteral("ID"),
                      QStringLiteral("TEXTO"));
    if (!listas.IsDefined(QStringLiteral("CC_SERIES")))
        listas.Define(QStringLiteral("CC_SERIES"), QStringLiteral("TAB_SERIES"),
                      InvoicingSql("CCorrentes.ListaSeries"), QStringLiteral("ID"), QStringLiteral("TEXTO"));
    kv::LerListaMoedas(dm);
}

} // namespace

// Builds the editors and connects them once, with no entry present. What depends on the entry,
// such as the type list, the locks and the approval box, is left to correr.
TEditCCorrentesForm::TEditCCorrentesForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TEditCCorrentesForm"));
    setWindowTitle(QStringLiteral("Registo de Conta Corrente"));
    DefinirListasCC(dm);
    Binder = new kv::ui::TDataBinder(this);
    const auto grupo = [this](const char* titulo) {
        auto* g = new QGroupBox(QString::fromUtf8(titulo));
        BodyLayout()->addWidget(g);
        return g;
    };
    // "DATAS": the date and its due date side by side.
    {
        kv::ui::TRecordLayout l(grupo("DATAS"), *Binder, 2);
        deData = l.date(QStringLiteral("DATA"), QStringLiteral("DATA"));
        deVencimento = l.date(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"));
    }
    {
        kv::ui::TRecordLayout l(grupo("DOCUMENTO"), *Binder, 2);
        edDocumento = l.text(QStringLiteral("DOCUMENTO"), QString::fromUtf8("NÚMERO"), true);
        // No fixed list here: correr loads the types from the entry at each opening, as they
        // differ by side and between a new entry and a change.
        cbTipo = l.lookup(QStringLiteral("TIPO_DOC"), QStringLiteral("TIPO"), QString());
        cbSerie = l.lookup(QStringLiteral("SERIE"), QString::fromUtf8("SÉRIE"), QStringLiteral("CC_SERIES"));
        l.newRow();
        meDesignacao = l.memo(QStringLiteral("DESIGNACAO"), QString::fromUtf8("DESIGNAÇÃO"));
        meDesignacao->setMaximumHeight(48);
    }
    {
        kv::ui::TRecordLayout l(grupo("VALORES"), *Binder, 2);
        cbMoeda = l.lookup(QStringLiteral("MOEDA"), QStringLiteral("MOEDA"), QStringLiteral("ENT_MOEDAS"));
        edTotal = l.number(QStringLiteral("TOTAL_MOEDA"), QStringLiteral("TOTAL"));
        cbTipoValor = l.lookup(QStringLiteral("TIPOVALOR"), QStringLiteral("TIPO VALOR"),
                               QStringLiteral("EditRepository_TipoCC"));
        edImposto = l.number(QStringLiteral("IMPOSTO_MOEDA"), QStringLiteral("IMPOSTO"));
    }
    {
        QGroupBox* g = grupo("DIVERSOS");
        kv::ui::TRecordLayout l(g, *Binder, 1);
        edEntidade =
            l.textWithButton(QStringLiteral("ENTIDADE_ID"), QStringLiteral("ENTIDADE"), QStringLiteral("..."),
                             QStringLiteral("btnEntidade"), [this] { escolherEntidade(); });
        lblEntidade = new QLabel;
        lblEntidade->setObjectName(QStringLiteral("lblEntidade"));
        l.add(lblEntidade, QString());
        edObra = l.textWithButton(QStringLiteral("OBRA_ID"), QStringLiteral("OBRA"), QStringLiteral("..."),
                                  QStringLiteral("btnObra"), [this] { escolherObra(); });
        lblObra = new QLabel;
        lblObra->setObjectName(QStringLiteral("lblObra"));
        l.add(lblObra, QString());
        edReferencia = l.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("REFERÊNCIA"), true);
        // This editor is not created through the binder's layout, so its value is moved by hand:
        // mostrar reads RUBRICA_ID into it and the closed handler writes the choice back.
        edRubrica = new kv::ui::TTreeLookupEditor(QStringLiteral("CC_RUBRICAS"), &PaiDaRubricaCC);
        edRubrica->setObjectName(QStringLiteral("edRubrica"));
        l.add(edRubrica, QString::fromUtf8("RÚBRICA"));
        meObs = l.memo(QStringLiteral("OBS"), QString::fromUtf8("OBSERVAÇÃO"));
        meObs->setMaximumHeight(60);
        cbAprovado = l.check(QStringLiteral("APROVADO_PAGAR"), QStringLiteral("APROVADO PAGAR?"));
        lblAprovado = l.captionOf(cbAprovado);
    }
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("Guardar"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("Cancelar"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSair = new QPushButton(QStringLiteral("Sair"));
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton* b : {btnSave, btnCancel, btnSair}) botoes->addWidget(b);
    BodyLayout()->addLayout(botoes);
    connect(btnSave, &QPushButton::clicked, this, &TEditCCorrentesForm::guardar);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);

    // The type brings its kind of amount; the date and the entity the due date.
    connect(cbTipo, &kv::ui::TLookupComboBox::valueChosen, this, [this](const QVariant& v) {
        if (!m_entrada) return;
        // Pending edits go to the record first. The rule then works on current values, and
        // mostrar, which reloads the editors from the record, does not wipe out what was just
        // typed.
        Binder->flush();
        m_entrada->TipoEscolhido(v.toString());
        mostrar();
    });
    connect(deData, &QDateEdit::editingFinished, this, [this] {
        if (!m_entrada) return;
        Binder->flush();
        m_entrada->DataOuEntidadeMudou();
        mostrar();
    });
    connect(edEntidade, &QLineEdit::editingFinished, this, [this] {
        // Qt sends editingFinished on leaving the field even if nothing was typed. Without the
        // modified test, merely passing through would run SetEntidade again; the flag is cleared
        // next so that one edit counts once.
        if (!m_entrada || !edEntidade->isModified()) return;
        edEntidade->setModified(false);
        Binder->flush();
        // An emptied field is passed as a null value, not as entity 0; "42" is passed as the
        // number 42.
        m_entrada->SetEntidade(
            edEntidade->text().trimmed().isEmpty() ? QVariant() : QVariant(edEntidade->text().toLongLong()));
        mostrar();
    });
    connect(edObra, &QLineEdit::editingFinished, this, [this] {
        if (!m_entrada || !edObra->isModified()) return;
        edObra->setModified(false);
        Binder->flush();
        m_entrada->SetObra(edObra->text().trimmed().isEmpty() ? QVariant()
                                                              : QVariant(edObra->text().toLongLong()));
        mostrar();
    });
    connect(edRubrica, &kv::ui::TTreeLookupEditor::closed, this, [this](bool escolhido) {
        // Closing the tree without a choice leaves the record alone, and the lock on RUBRICA_ID is
        // tested here again before writing.
        if (!escolhido || !m_entrada || !m_entrada->Editavel(QStringLiteral("RUBRICA_ID"))) return;
        m_entrada->Entrada()->setValue(QStringLiteral("RUBRICA_ID"), edRubrica->value());
    });
    resize(560, 620);
}

TEditCCorrentesForm::~TEditCCorrentesForm() = default;

// Needs m_entrada set. The names of the entity and the work are not bound fields, so they are
// fetched from the entry at each refresh.
void TEditCCorrentesForm::mostrar() {
    Binder->refresh();
    lblEntidade->setText(m_entrada->NomeEntidade());
    lblObra->setText(m_entrada->NomeObra());
    edRubrica->setValue(m_entrada->Entrada()->value(QStringLiteral("RUBRICA_ID")));
}

// Runs one whole opening and returns true only if the dialog was accepted. The abrir step is
// called before this returns, which is why the callers' lambdas may capture their arguments by
// reference.
bool TEditCCorrentesForm::correr(bool clientes, const std::function<bool()>& abrir) {
    // Created before abrir runs, because the callers' lambdas work on m_entrada.
    m_entrada = std::make_unique<TEntradaContaCorrente>(DataModule(), clientes);
    bool aberta = false;
    // Two failures are told apart: a false from Guard ends the opening without a further message
    // here, while abrir answering false means the entry was not found and brings the warning.
    if (!DataModule().Guard([&] { aberta = abrir(); })) return false;
    if (!aberta) {
        kv::ReportWarning(QString::fromUtf8("Movimento não encontrado!"));
        m_entrada.reset();
        return false;
    }
    // The types of the side: those that post for a new entry, all for a change.
    kv::LookupList tipos;
    kv::FibDataSet* t = m_entrada->Tipos();
    for (t->first(); !t->eof(); t->next())
        tipos.add(t->value(QStringLiteral("CODIGO")).toString(),
                  t->value(QStringLiteral("CODIGO")).toString() + QStringLiteral(" - ") +
                      t->value(QStringLiteral("DESIGNACAO")).toString());
    cbTipo->setList(tipos);
    // Approval for payment is shown on the supplier side only. It is set at each opening, so the
    // form can go from one side to the other.
    cbAprovado->setVisible(!clientes);
    if (lblAprovado) lblAprovado->setVisible(!clientes);
    Binder->setDataSet(m_entrada->Entrada());
    // Locks follow the entry just opened and are set in both directions, so one left by an earlier
    // opening is lifted. Fields without an editor are skipped.
    for (const char* f :
         {"DATA", "DATA_VENCIMENTO", "DOCUMENTO", "TIPO_DOC", "SERIE", "DESIGNACAO", "MOEDA", "TOTAL_MOEDA",
          "TIPOVALOR", "IMPOSTO_MOEDA", "ENTIDADE_ID", "OBRA_ID", "REFERENCIA", "OBS", "APROVADO_PAGAR"})
        if (QWidget* w = Binder->editorOf(QString::fromLatin1(f)))
            Binder->setLocked(w, !m_entrada->Editavel(QString::fromLatin1(f)));
    // Not among the binder's editors, so its lock is applied separately.
    edRubrica->setEnabled(m_entrada->Editavel(QStringLiteral("RUBRICA_ID")));
    mostrar();
    const bool ok = ShowModal() == QDialog::Accepted;
    // Runs after a save as well as after a cancel; by then guardar has already stored an accepted
    // entry.
    m_entrada->Cancelar();
    // The binder must let go of the dataset before the reset below destroys the entry it was taken
    // from.
    Binder->setDataSet(nullptr);
    m_entrada.reset();
    return ok;
}

// Nova gives no found or not-found answer, so the step returns true and the "not found" warning
// cannot come up for a new entry.
bool TEditCCorrentesForm::ExecuteCli(qint64 AEntidade) {
    setWindowTitle(QStringLiteral("INSERIR REGISTO EM CONTA CORRENTE DE CLIENTE"));
    return correr(true, [&] {
        m_entrada->Nova(AEntidade);
        return true;
    });
}

bool TEditCCorrentesForm::ExecuteFor(qint64 AEntidade) {
    setWindowTitle(QStringLiteral("INSERIR REGISTO EM CONTA CORRENTE DE FORNECEDOR"));
    return correr(false, [&] {
        m_entrada->Nova(AEntidade);
        return true;
    });
}

// Here the answer of Abrir counts: false makes correr warn and return without showing the dialog.
bool TEditCCorrentesForm::EditCliRecord(const QString& AGuid) {
    setWindowTitle(QStringLiteral("Registo de Conta Corrente"));
    return correr(true, [&] { return m_entrada->Abrir(AGuid); });
}

bool TEditCCorrentesForm::EditForRecord(const QString& AGuid) {
    setWindowTitle(QStringLiteral("Registo de Conta Corrente"));
    return correr(false, [&] { return m_entrada->Abrir(AGuid); });
}

// Repeats the lock test that correr applied to the editor, so the search cannot change an entity
// that is not editable.
void TEditCCorrentesForm::escolherEntidade() {
    if (!m_entrada || !m_entrada->Editavel(QStringLiteral("ENTIDADE_ID"))) return;
    QVariant id;
    qint64 linha = -1;
    const bool escolhida = m_entrada->Clientes() ? EnsureCliSearchForm(DataModule()).Execute(id, linha, true)
                                                 : EnsureForSearchForm(DataModule()).Execute(id, linha, true);
    // linha starts at -1, so a choice counts only if the search confirms it, sets a row and gives
    // an id. Otherwise the entry is left untouched.
    if (!escolhida || linha < 0 || id.isNull()) return;
    Binder->flush();
    m_entrada->SetEntidade(id);
    mostrar();
}

void TEditCCorrentesForm::escolherObra() {
    if (!m_entrada || !m_entrada->Editavel(QStringLiteral("OBRA_ID"))) return;
    QVariant id;
    qint64 linha = -1;
    // The search is not opened for a locked field, and the same three conditions as for the entity
    // must hold before the work is changed.
    if (!EnsureObrasSearchForm(DataModule()).Execute(id, linha, true) || linha < 0 || id.isNull()) return;
    Binder->flush();
    m_entrada->SetObra(id);
    mostrar();
}

// The order matters: the editors are flushed first, so Validar and Guardar see what is on screen,
// and a flush that fails stops the save.
void TEditCCorrentesForm::guardar() {
    if (!m_entrada || !Binder->flush()) return;
    const QString recusa = m_entrada->Validar();
    // Validar returns the text of the refusal, and an empty text means accepted. After a refusal
    // the editors are reloaded from the record and the dialog stays open for correction.
    if (!recusa.isEmpty()) {
        kv::ReportWarning(recusa);
        Binder->refresh();
        return;
    }
    // If storing returns false the dialog stays open with the entry still in place, so the user
    // can try again or cancel. Accepting is what makes correr, and with it the public opening,
    // return true.
    if (m_entrada->Guardar()) accept();
}

// The same form can serve many openings, since correr makes a new entry each time and sets the
// types, locks and visibility again.
TEditCCorrentesForm* EnsureEditCCorrentesForm() {
    return EnsureCompanyForm<TEditCCorrentesForm>();
}
