/*
 * Shows the current account of one customer or one supplier at a time, the same class serving both
 * ledgers with Clientes() choosing names, queries and procedures. The shared state is the cursor
 * of m_entidades: buttons, typed number and picker just move it. Its scroll and open events run
 * mostrarEntidade, which fills the entity box and hands the ID to the base's MyDataSet as a
 * parameter. Inserting takes the entity under that cursor, changing and deleting take the GUID of
 * the focused row, and all three end by triggering Actualizar.
 */
#include "invoicing/windows/CCorrentesForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/ContasCorrentes.h"
#include "invoicing/windows/EditCCorrentesDlg.h"
#include "invoicing/InvoicingSql.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TCCorrentesForm::TCCorrentesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent), m_entidades(std::make_unique<kv::FibDataSet>(dm.WorkDatabase())) {
    setObjectName(Clientes() ? QStringLiteral("TCCorrentesCliForm") : QStringLiteral("TCCorrentesForForm"));
    m_entidades->setObjectName(QStringLiteral("ibtEntidades"));
    m_entidades->setSelectSql(kv::expandMacros(
        InvoicingSql("CCorrentes.Entidades"),
        {{QStringLiteral("TN"), Clientes() ? QStringLiteral("CLIENTES") : QStringLiteral("FORNECEDORES")}}));
    // Both events are needed: scrolling covers the moves between entities, opening covers the list
    // being read again. Whatever moves this cursor need not refresh the ledger itself.
    m_entidades->afterScroll.add([this](kv::DataSet&) { mostrarEntidade(); });
    m_entidades->afterOpen.add([this](kv::DataSet&) { mostrarEntidade(); });

    // The entity box above the grid.
    auto* caixa = new QGroupBox(Clientes() ? QStringLiteral(" Cliente ") : QStringLiteral(" Fornecedor "));
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(6, 2, 6, 2);
    EntidadeEdit = new QLineEdit;
    EntidadeEdit->setObjectName(QStringLiteral("EntidadeEdit"));
    EntidadeEdit->setMaximumWidth(90);
    linha->addWidget(EntidadeEdit);
    // Tooltips, glyphs and Botoes share one index, 0 to 5, and the connections below go by it.
    // Position 4 must stay the picker, since F4 clicks Botoes[4]; reordering one array means
    // reordering the other and the connections.
    const char* const dicas[] = {"Primeiro", "Anterior", "Seguinte", "Último", "Pesquisar", "Abrir ficha"};
    const char* const glifos[] = {"|<", "<", ">", ">|", "...", "F"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("btnEntidade%1").arg(i));
        b->setText(QString::fromUtf8(glifos[i]));
        b->setToolTip(QString::fromUtf8(dicas[i]));
        linha->addWidget(b);
        Botoes << b;
    }
    NomeDBLabel = new QLabel;
    NomeDBLabel->setObjectName(QStringLiteral("NomeDBLabel"));
    linha->addWidget(NomeDBLabel, 1);
    BodyLayout()->insertWidget(0, caixa);
    connect(Botoes[0], &QToolButton::clicked, this, &TCCorrentesForm::Primeira);
    connect(Botoes[1], &QToolButton::clicked, this, &TCCorrentesForm::Anterior);
    connect(Botoes[2], &QToolButton::clicked, this, &TCCorrentesForm::Seguinte);
    connect(Botoes[3], &QToolButton::clicked, this, &TCCorrentesForm::Ultima);
    // The picker's answer counts when it was accepted, gave a row (linha starts at -1) and gave an
    // ID. Cancelling leaves the entity shown as it is, without the warning IrPara would give for a
    // null.
    connect(Botoes[4], &QToolButton::clicked, this, [this] {
        QVariant id;
        qint64 linha = -1;
        const bool escolhida = Clientes() ? EnsureCliSearchForm(DataModule()).Execute(id, linha, true)
                                          : EnsureForSearchForm(DataModule()).Execute(id, linha, true);
        if (escolhida && linha >= 0 && !id.isNull()) IrPara(id);
    });
    connect(Botoes[5], &QToolButton::clicked, this, [this] {
        if (!m_entidades->active() || m_entidades->isEmpty()) return;
        OpenRecord(Clientes() ? QStringLiteral("CLIENTES") : QStringLiteral("FORNECEDORES"),
                   m_entidades->value(QStringLiteral("ID")).toString());
    });
    // Text that is not a whole number, such as "12a" or nothing, goes on as a null QVariant, so
    // IrPara gives its usual warning and restores the box. " 12 " is trimmed and looks for entity
    // 12.
    connect(EntidadeEdit, &QLineEdit::returnPressed, this, [this] {
        bool numero = false;
        const qint64 id = EntidadeEdit->text().trimmed().toLongLong(&numero);
        IrPara(numero ? QVariant(id) : QVariant());
    });
    // F4 in the box: the picker.
    auto* f4 = new QAction(EntidadeEdit);
    f4->setShortcut(Qt::Key_F4);
    // With the widget context F4 works while the box itself has the focus and leaves the key free
    // for the grid and other controls.
    f4->setShortcutContext(Qt::WidgetShortcut);
    EntidadeEdit->addAction(f4);
    connect(f4, &QAction::triggered, Botoes[4], &QToolButton::click);

    // The entries, after the base's row actions.
    InserirAct = new QAction(QStringLiteral("Inserir Registo"), this);
    InserirAct->setObjectName(QStringLiteral("InserirAct"));
    AlterarAct = new QAction(QStringLiteral("Alterar Registo"), this);
    AlterarAct->setObjectName(QStringLiteral("AlterarAct"));
    EliminarAct = new QAction(QStringLiteral("Eliminar Registo"), this);
    EliminarAct->setObjectName(QStringLiteral("EliminarAct"));
    Accoes->addSeparator();
    // The same action objects go to the base's actions and to the grid's view, so one connection
    // below serves both places.
    for (QAction* a : {InserirAct, AlterarAct, EliminarAct}) {
        Accoes->addAction(a);
        MyGrid->view()->addAction(a);
    }
    connect(InserirAct, &QAction::triggered, this, &TCCorrentesForm::InserirRegisto);
    connect(AlterarAct, &QAction::triggered, this, &TCCorrentesForm::AlterarRegisto);
    connect(EliminarAct, &QAction::triggered, this, &TCCorrentesForm::EliminarRegisto);
}

// Defined here, where FibDataSet.h is included: the unique_ptr needs the complete type to delete
// the data set.
TCCorrentesForm::~TCCorrentesForm() = default;

// The base goes first, because MySQLOriginal and MyDataSet are used straight after it. Opening the
// entity list then fires afterOpen, and mostrarEntidade replaces the null ID with that of the
// entity under the cursor.
void TCCorrentesForm::InitQuery() {
    TAnaliseBaseForm::InitQuery();
    if (MySQLOriginal.isEmpty()) return; // no select: nothing is shown
    // Cleared first, so an entity list that fails to open does not leave the ledger on the ID of
    // an earlier entity.
    MyDataSet->setParam(QStringLiteral("ID"), QVariant());
    DataModule().Guard([&] {
        m_entidades->close();
        m_entidades->open();
    });
}

void TCCorrentesForm::CloseDataSets() {
    TAnaliseBaseForm::CloseDataSets();
    if (m_entidades) m_entidades->close();
}

// With the list closed or empty the box and name are blanked and the ID becomes null, so the
// ledger does not keep the previous entity's rows.
void TCCorrentesForm::mostrarEntidade() {
    const bool com = m_entidades->active() && !m_entidades->isEmpty();
    const QVariant id = com ? m_entidades->value(QStringLiteral("ID")) : QVariant();
    EntidadeEdit->setText(id.isNull() ? QString() : id.toString());
    NomeDBLabel->setText(com ? m_entidades->value(QStringLiteral("NOME")).toString() : QString());
    if (!MyDataSet) return;
    MyDataSet->setParam(QStringLiteral("ID"), id);
    // Reopened for the entity when it was open (the base opens it the first time).
    if (MyDataSet->active())
        DataModule().Guard([&] {
            // A new parameter value takes effect when the query runs again, hence the close and
            // open.
            MyDataSet->close();
            MyDataSet->open();
        });
}

void TCCorrentesForm::Primeira() {
    if (m_entidades->active()) m_entidades->first();
}
void TCCorrentesForm::Anterior() {
    if (m_entidades->active()) m_entidades->prior();
}
void TCCorrentesForm::Seguinte() {
    if (m_entidades->active()) m_entidades->next();
}
void TCCorrentesForm::Ultima() {
    if (m_entidades->active()) m_entidades->last();
}

// On success nothing is refreshed here, as locate moves the cursor and the data set's events do
// the rest. On failure the cursor stays: with entity 12 shown and 999 typed, the warning appears
// and mostrarEntidade writes 12 back into the box.
bool TCCorrentesForm::IrPara(const QVariant& id) {
    if (!id.isNull() && m_entidades->active() && m_entidades->locate(QStringLiteral("ID"), id)) return true;
    kv::ReportWarning(Clientes() ? QString::fromUtf8("Cliente não encontrado!")
                                 : QString::fromUtf8("Fornecedor não encontrado!"));
    mostrarEntidade();
    return false;
}

// Guards changing and deleting: the view must have the keyboard focus and a current cell, and the
// data set a row, before a GUID is read from it.
bool TCCorrentesForm::linhaComFoco() const {
    QTableView* v = MyGrid->view();
    return v->hasFocus() && v->currentIndex().isValid() && MyDataSet && MyDataSet->active() &&
           !MyDataSet->isEmpty();
}

// Needs an entity but no focused row, unlike the other two, so the first entry of an empty ledger
// can be made.
void TCCorrentesForm::InserirRegisto() {
    if (!UserAcessos().Cria(MyCategoria) || !m_entidades->active() || m_entidades->isEmpty()) return;
    const qint64 id = m_entidades->value(QStringLiteral("ID")).toLongLong();
    TEditCCorrentesForm* f = EnsureEditCCorrentesForm();
    if (f) Clientes() ? f->ExecuteCli(id) : f->ExecuteFor(id);
    Actualizar->trigger();
}

void TCCorrentesForm::AlterarRegisto() {
    if (!UserAcessos().Altera(MyCategoria) || !linhaComFoco()) return;
    // Taken before the dialog opens, so the dialog works on the row chosen here.
    const QString guid = MyDataSet->value(QStringLiteral("GUID")).toString();
    TEditCCorrentesForm* f = EnsureEditCCorrentesForm();
    if (f) Clientes() ? f->EditCliRecord(guid) : f->EditForRecord(guid);
    Actualizar->trigger();
}

void TCCorrentesForm::EliminarRegisto() {
    if (!UserAcessos().Elimina(MyCategoria) || !linhaComFoco()) return;
    if (!kv::ConfirmBox(QStringLiteral("Quer eliminar este movimento da conta corrente?"))) return;
    const QString guid = MyDataSet->value(QStringLiteral("GUID")).toString();
    // The database refuses what a document or a settlement holds, and says why.
    DataModule().Guard([&] {
        // The procedure is built inside the callback on the transaction handed in, so a repeated
        // run does not reuse one tied to an earlier transaction. The GUID was read beforehand and
        // stays the same.
        kv::db::runWithRetry(DataModule().WorkDatabase(), [&](kv::db::Transaction& tr) {
            kv::db::StoredProc sp(tr, Clientes() ? QStringLiteral("DELETE_CC_CLI")
                                                 : QStringLiteral("DELETE_CC_FOR"));
            sp.setParam(QStringLiteral("GUID"), guid);
            sp.execute();
        });
    });
    Actualizar->trigger();
}

void TCCorrentesForm::PreVisualizar() {
    // Set at each preview, since the entity may have changed since the last one.
    MyPrintHeader = NomeDBLabel->text();
    TAnaliseBaseForm::PreVisualizar();
}

bool TCCorrentesForm::ObterChaveDocumento(TDocKey& chave) {
    if (!MyDataSet || !MyDataSet->active() || MyDataSet->isEmpty()) return false;
    chave = ChaveDoMovimento([this](const QString& coluna) {
        // A column the ledger's query does not return is passed on as null instead of being read.
        // The key counts as found when ChaveDoMovimento fills in TipoDoc.
        return MyDataSet->findField(coluna) ? MyDataSet->value(coluna) : QVariant();
    });
    return !chave.TipoDoc.isEmpty();
}

void RegisterCCorrentes() {
    // One creator does for every ledger: the member passed to the constructor carries the destino
    // that Clientes() tests.
    for (const TAnaliseMembro& m : LedgersContasCorrentes())
        RegisterAnalysisMember(
            m, [](TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent) -> TAnaliseBaseForm* {
                return new TCCorrentesForm(dm, membro, parent);
            });
}
