/*
 * Asks for a name, description and privacy and stores a filter or a view under them. The base form
 * owns the dialog, the name check and the retry loop; each derived form prepares its content and
 * passes Correr a function that does the saving. The save button calls that function under Guard,
 * and its answer decides whether the dialog closes: an empty text accepts, another is shown and
 * the user can try again. SavedId is reset at the start of a run and filled by the store.
 */
#include "core/forms/windows/GuardarFiltroForm.h"

#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

// Builds the part common to both dialogs. The form layout of m_pagina is left open at the end so
// that a derived constructor can add its own rows.
TGuardarBaseForm::TGuardarBaseForm(TMyDM& dm, QWidget* parent, bool filtro)
    : TContentForm(dm, parent), m_filtro(filtro) {
    setWindowTitle(filtro ? QStringLiteral("Guardar Filtro") : QStringLiteral("Guardar Vista"));
    Pagina = new QTabWidget;
    m_pagina = new QWidget;
    Pagina->addTab(m_pagina, filtro ? QStringLiteral("Filtro") : QStringLiteral("Vista"));
    auto* form = new QFormLayout(m_pagina);
    cbNome = new QComboBox;
    cbNome->setObjectName(QStringLiteral("cbNome"));
    cbNome->setEditable(true);
    // Enter in the name box must not add the typed text to the list of names already in use.
    cbNome->setInsertPolicy(QComboBox::NoInsert);
    // Names are kept in capitals: typing shows them so.
    connect(cbNome->lineEdit(), &QLineEdit::textEdited, cbNome, [this](const QString& t) {
        // setText moves the cursor to the end, so the position is put back; otherwise typing in
        // the middle of a name would jump. It does not emit textEdited, so there is no recursion.
        const int pos = cbNome->lineEdit()->cursorPosition();
        cbNome->lineEdit()->setText(t.toUpper());
        cbNome->lineEdit()->setCursorPosition(pos);
    });
    meDescricao = new QPlainTextEdit;
    meDescricao->setObjectName(QStringLiteral("meDescricao"));
    meDescricao->setMaximumHeight(70);
    cbPrivado = new QCheckBox(filtro ? QString::fromUtf8("Este filtro é privado.")
                                     : QString::fromUtf8("Esta vista é privada."));
    form->addRow(QStringLiteral("Nome"), cbNome);
    form->addRow(QString::fromUtf8("Descrição"), meDescricao);
    BodyLayout()->addWidget(Pagina, 1);
    BodyLayout()->addWidget(cbPrivado);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnGuardar = new QPushButton(QStringLiteral("Guardar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(btnGuardar);
    botoes->addWidget(btnCancelar);
    BodyLayout()->addLayout(botoes);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog stays open on an empty name, a failure caught by Guard or a refusal, with what
    // was typed still in place. The name is trimmed and capitalised again here, as it may also
    // come from the list: " abc " is saved as "ABC".
    connect(btnGuardar, &QPushButton::clicked, this, [this] {
        const QString nome = cbNome->currentText().trimmed().toUpper();
        if (nome.isEmpty()) {
            kv::ReportWarning(QStringLiteral("O campo NOME não pode estar vazio!"));
            return;
        }
        QString recusa;
        if (!DataModule().Guard([&] { recusa = m_guardar(nome); })) return;
        if (!recusa.isEmpty()) {
            kv::ReportWarning(recusa);
            return;
        }
        accept();
    });
    resize(480, 360);
}

// Resets the shared fields, loads the known names and runs the dialog. If the names cannot be read
// it returns false without showing anything.
bool TGuardarBaseForm::Correr(int categoria, const std::function<QString(const QString&)>& guardar) {
    SavedId = 0;
    TMyDM& dm = DataModule();
    QStringList nomes;
    if (!dm.Guard([&] {
            nomes = kv::TSavedStore(dm.MainDatabase(),
                                    m_filtro ? kv::TSavedStore::Filtros : kv::TSavedStore::Vistas, categoria,
                                    dm.UserID, dm.UserAcessoTotal)
                        .names();
        }))
        return false;
    cbNome->clear();
    cbNome->addItems(nomes);
    // Filling an empty combo box selects its first entry, so the selection and the text are
    // cleared; the user would otherwise start on an existing name.
    cbNome->setCurrentIndex(-1);
    cbNome->setEditText(QString());
    meDescricao->clear();
    cbPrivado->setChecked(false);
    m_guardar = guardar;
    const bool ok = ShowModal() == QDialog::Accepted;
    // The function refers to local variables of the caller, so it must not be kept after the
    // dialog closes.
    m_guardar = nullptr;
    return ok;
}

// ---------------------------------------------------------------- filters

TGuardarFiltroForm::TGuardarFiltroForm(TMyDM& dm, QWidget* parent) : TGuardarBaseForm(dm, parent, true) {
    setObjectName(QStringLiteral("TGuardarFiltroForm"));
    gbConteudo = new QGroupBox(QString::fromUtf8(" Conteúdo do Filtro "));
    meFiltro = new QPlainTextEdit;
    meFiltro->setObjectName(QStringLiteral("meFiltro"));
    (new QVBoxLayout(gbConteudo))->addWidget(meFiltro);
    // Relies on the base constructor having given m_pagina a QFormLayout; the cast is not checked.
    static_cast<QFormLayout*>(m_pagina->layout())->addRow(gbConteudo);
}

bool TGuardarFiltroForm::Execute(int categoria, const kv::ui::TDBGrid& grid) {
    return Guardar(categoria, grid.filterCriteria(), grid.filterDisplayText(), 1);
}

// Reading the criteria from the builder can throw when they are not valid. The message is shown
// and the save dialog does not open.
bool TGuardarFiltroForm::Execute(int categoria, const kv::TFilterBuilder& builder) {
    kv::FilterCriteria c;
    try {
        c = builder.criteria();
    } catch (const kv::FilterCriteriaError& e) {
        kv::ReportWarning(e.message());
        return false;
    }
    return Guardar(categoria, c, builder.caption(), 3);
}

// Both Execute overloads end here, with `tipo` telling the store where the filter came from.
bool TGuardarFiltroForm::Guardar(int categoria, const kv::FilterCriteria& criteria, const QString& texto,
                                 int tipo) {
    if (criteria.isEmpty()) {
        kv::ReportWarning(QStringLiteral("Não pode guardar um filtro vazio!"));
        return false;
    }
    // Must be set here for each run, since Correr clears the name, description and privacy but not
    // this box.
    meFiltro->setPlainText(texto);
    TMyDM& dm = DataModule();
    // Taken before the dialog opens. Editing the text in the box changes the text that is stored,
    // not these criteria.
    const QByteArray dados = criteria.toData();
    // Capturing by reference works because Correr is modal and returns before these locals go out
    // of scope.
    return Correr(categoria, [&, categoria](const QString& nome) {
        QString recusa;
        kv::TSavedStore(dm.MainDatabase(), kv::TSavedStore::Filtros, categoria, dm.UserID, dm.UserAcessoTotal)
            .save(nome, meDescricao->toPlainText(), cbPrivado->isChecked(), dados, meFiltro->toPlainText(),
                  tipo, &SavedId, &recusa);
        return recusa;
    });
}

// ---------------------------------------------------------------- views

TGuardarVistasForm::TGuardarVistasForm(TMyDM& dm, QWidget* parent) : TGuardarBaseForm(dm, parent, false) {
    setObjectName(QStringLiteral("TGuardarVistasForm"));
    resize(480, 240);
}

// The writer runs at each press of the save button, not before the dialog, so the content is
// produced only once a name has been given.
bool TGuardarVistasForm::Execute(int categoria, const Writer& writer) {
    if (!writer) {
        kv::ReportWarning(QString::fromUtf8("Não existe método para guardar a Vista!"));
        return false;
    }
    TMyDM& dm = DataModule();
    // Holds the outcome of the last attempt. After a failed write the dialog is still open, and a
    // later press that succeeds sets it back to true.
    bool escrito = true;
    const bool ok = Correr(categoria, [&, categoria](const QString& nome) {
        QByteArray dados;
        escrito = writer(dados);
        if (!escrito) return QString::fromUtf8("Não foi possível guardar a vista.");
        QString recusa;
        // A view has no filter text, so that argument is empty, and its type is fixed at 1.
        kv::TSavedStore(dm.MainDatabase(), kv::TSavedStore::Vistas, categoria, dm.UserID, dm.UserAcessoTotal)
            .save(nome, meDescricao->toPlainText(), cbPrivado->isChecked(), dados, QString(), 1, &SavedId,
                  &recusa);
        return recusa;
    });
    return ok && escrito;
}

TGuardarFiltroForm* EnsureGuardarFiltroForm() {
    return EnsureCompanyForm<TGuardarFiltroForm>();
}

TGuardarVistasForm* EnsureGuardarVistasForm() {
    return EnsureCompanyForm<TGuardarVistasForm>();
}
