/*
 * Builds the modal editor for one task and runs it over whichever data set holds the record. A new
 * record is appended to the caller's list and an existing one is loaded in the dialog's own data
 * set, but both ways end in Run, which fills the controls, waits for the dialog and then posts or
 * cancels. Database steps go through the data module's Guard, whose result decides whether to go
 * on. The bindings are made once and name fields only; the data set is attached for the length of
 * a run.
 */
#include "output/agenda/windows/TarefasEventForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "output/agenda/engine/Tarefas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each text is added under its position, counted from 0, so the third one gets 2. Reordering the
// texts would change which number goes with which.
kv::LookupList ListaDe(const QStringList& textos) {
    kv::LookupList l;
    for (int i = 0; i < textos.size(); ++i) l.add(i, textos.at(i));
    return l;
}

} // namespace

TTarefasEventForm::TTarefasEventForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("TarefasEventForm"));
    setWindowTitle(QStringLiteral("Editor de Tarefas"));
    setModal(true);
    resize(520, 420);

    ibtTarefa = kv::NewFIBDataSet(this, dm.MainDatabase());
    ibtTarefa->setObjectName(QStringLiteral("ibtTarefa"));
    // Set up once; ExecEdit then only opens it with a task id and closes it after use.
    kv::agenda::PrepararTarefa(*ibtTarefa, dm.UserID);

    m_binder = new kv::ui::TDataBinder(this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edAssunto = new QLineEdit;
    edAssunto->setMaxLength(255);
    auto* lbAssunto = new QLabel(QStringLiteral("&Assunto:"));
    lbAssunto->setBuddy(edAssunto);
    form->addRow(lbAssunto, edAssunto);
    cbPrivado = new QCheckBox(QStringLiteral("Evento privado."));
    cbConcluido = new QCheckBox(QStringLiteral("Tarefa concluída."));
    auto* marcas = new QHBoxLayout;
    marcas->addWidget(cbPrivado);
    marcas->addWidget(cbConcluido);
    marcas->addStretch();
    form->addRow(QString(), marcas);
    // The pointer comes in by reference because the widget is created here: both date members are
    // still null when passed.
    const auto data = [&](const QString& legenda, QDateEdit*& ed) {
        ed = new QDateEdit;
        ed->setCalendarPopup(true);
        ed->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        auto* l = new QLabel(legenda);
        l->setBuddy(ed);
        form->addRow(l, ed);
    };
    data(QStringLiteral("Data de &Início:"), edDataInicio);
    data(QStringLiteral("Data para &Conclusão:"), edDataConclusao);
    cbPrioridade = new kv::ui::TLookupComboBox;
    cbPrioridade->setList(ListaDe(kv::agenda::PrioridadesTarefa()));
    auto* lbPrioridade = new QLabel(QStringLiteral("&Prioridade:"));
    lbPrioridade->setBuddy(cbPrioridade);
    form->addRow(lbPrioridade, cbPrioridade);
    cbEstado = new kv::ui::TLookupComboBox;
    cbEstado->setList(ListaDe(kv::agenda::EstadosTarefa()));
    auto* lbEstado = new QLabel(QStringLiteral("&Estado:"));
    lbEstado->setBuddy(cbEstado);
    form->addRow(lbEstado, cbEstado);
    edPercentagem = new QSpinBox;
    edPercentagem->setRange(0, 100);
    form->addRow(QStringLiteral("%:"), edPercentagem);
    layout->addLayout(form);
    edNota = new QPlainTextEdit;
    edNota->setObjectName(QStringLiteral("edNota"));
    layout->addWidget(edNota, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(OKBtn);
    botoes->addWidget(CancelarBtn);
    layout->addLayout(botoes);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);

    m_binder->bind(edAssunto, QStringLiteral("ASSUNTO"));
    m_binder->bind(cbPrivado, QStringLiteral("PRIVADO"));
    m_binder->bind(cbConcluido, QStringLiteral("CONCLUIDO"));
    m_binder->bind(edDataInicio, QStringLiteral("DATA_INICIO"));
    m_binder->bind(edDataConclusao, QStringLiteral("DATA_CONCLUSAO"));
    m_binder->bind(cbPrioridade, QStringLiteral("PRIORIDADE"));
    m_binder->bind(cbEstado, QStringLiteral("ESTADO"));
    m_binder->bind(edNota, QStringLiteral("NOTA"));
}

TTarefasEventForm::~TTarefasEventForm() = default;

// Expects ds to stand on the record to show. True means that the post went through, not merely
// that OK was pressed.
bool TTarefasEventForm::Run(kv::DataSet& ds) {
    m_binder->setDataSet(&ds);
    m_binder->refresh();
    // An empty value shows as 0 and a stored 130 as 100; OK then writes back what is shown.
    edPercentagem->setValue(std::clamp(ds.value(QStringLiteral("PER_COMPLETO")).toInt(), 0, 100));
    edAssunto->setFocus();
    const bool ok = exec() == QDialog::Accepted;
    bool guardado = false;
    if (ok) {
        guardado = m_dm.Guard([&] {
            // A flush that fails leaves the block here, before the percentage or the post is
            // reached.
            if (!m_binder->flush()) throw kv::Abort();
            if (!ds.isEditing()) ds.edit();
            // The percentage goes with the rest: a spin box has no binding of its own.
            ds.setValue(QStringLiteral("PER_COMPLETO"), edPercentagem->value());
            ds.post();
        });
    }
    // Cancelling and a failed save both arrive here, and the pending changes are dropped.
    if (!guardado && ds.isEditing()) ds.cancel();
    // The dialog can be run again on another data set, so the binder must not keep this one.
    m_binder->setDataSet(nullptr);
    return guardado;
}

bool TTarefasEventForm::ExecNew(kv::DataSet& lista) {
    bool aberto = m_dm.Guard([&] {
        if (!lista.active()) lista.open();
        lista.append();
        kv::agenda::ValoresNovaTarefa(lista, m_dm.UserID, QDate::currentDate());
    });
    if (!aberto) return false;
    return Run(lista);
}

bool TTarefasEventForm::ExecEdit(int tarefaId, kv::FibDataSet& lista) {
    bool existe = false;
    // Two separate answers: Guard tells whether the query ran, existe whether it found the task.
    if (!m_dm.Guard([&] { existe = kv::agenda::AbrirTarefa(*ibtTarefa, tarefaId); }) || !existe) return false;
    const bool guardado = Run(*ibtTarefa);
    // Done after cancelling too. The list is a different data set and must be read again to show
    // the change; a failure here does not alter the result.
    m_dm.Guard([&] {
        ibtTarefa->close();
        if (lista.active()) lista.refresh();
    });
    return guardado;
}

TTarefasEventForm* CreateTarefasEventForm(TMyDM& dm, QWidget* parent) {
    return &KeptWindow<TTarefasEventForm>(dm, TWindowLifetime::PerRun, parent);
}
