/*
 * Lists the saved filters or views of one category in a grid and writes single-row edits and
 * deletions back to the store. ExecuteFiltros and ExecuteVistas differ only in the flag they hand
 * to Executar, which keeps flag, category and user in the members, loads the grid and runs the
 * dialog modally. Saving and deleting read those same members again to build their store, so they
 * address the list that was loaded. The grid is the only copy of the rows: the row ID is read back
 * from its cell, and a reload replaces what was typed.
 */
#include "core/forms/windows/GerirFiltrosVistasForm.h"

#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Built anew for each operation from the current arguments. The last argument is true only when
// the user has total access and the list asked for is their own: with UserID 7 and total access,
// userId 7 gives true and userId 9 gives false.
kv::TSavedStore Store(TMyDM& dm, bool filtros, int categoria, int userId) {
    return kv::TSavedStore(dm.MainDatabase(), filtros ? kv::TSavedStore::Filtros : kv::TSavedStore::Vistas,
                           categoria, userId, dm.UserAcessoTotal && userId == dm.UserID);
}

} // namespace

TGerirFiltrosVistasForm::TGerirFiltrosVistasForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TGerirFiltrosVistasForm"));
    setWindowTitle(QString::fromUtf8("Gestão de Filtros e Vistas"));
    Grelha = new QTableWidget(0, 6);
    Grelha->setObjectName(QStringLiteral("Grelha"));
    // The labels stand in the order of the Coluna enum, which also gives the cell indexes used in
    // loading and saving; a column added or moved must change in both.
    Grelha->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("NOME"),
                                       QString::fromUtf8("DESCRIÇÃO"), QStringLiteral("FILTRO"),
                                       QStringLiteral("OPERADOR"), QStringLiteral("PRIVADO")});
    Grelha->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grelha->horizontalHeader()->setStretchLastSection(false);
    Grelha->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grelha->setColumnWidth(ColID, 60);
    Grelha->setColumnWidth(ColNome, 200);
    Grelha->setColumnWidth(ColDescricao, 220);
    Grelha->setColumnWidth(ColFiltro, 260);
    Grelha->setColumnWidth(ColOperador, 90);
    Grelha->setColumnWidth(ColPrivado, 80);
    auto* barra = new QHBoxLayout;
    btnInserir = new QPushButton(QStringLiteral("Inserir"));
    btnInserir->setEnabled(false); // rows come only from the save dialogs
    btnGuardar = new QPushButton(QStringLiteral("Guardar"));
    btnAlterar = new QPushButton(QStringLiteral("Alterar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    btnEliminar = new QPushButton(QStringLiteral("Eliminar"));
    for (QPushButton* b : {btnInserir, btnGuardar, btnAlterar, btnCancelar, btnEliminar}) barra->addWidget(b);
    barra->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"));
    barra->addWidget(btnOk);
    BodyLayout()->addLayout(barra);
    BodyLayout()->addWidget(Grelha, 1);
    connect(btnGuardar, &QPushButton::clicked, this, [this] { GuardarLinha(); });
    connect(btnAlterar, &QPushButton::clicked, this, [this] {
        // Editing opens on the name whichever cell of the row is current. What is typed stays in
        // the grid until GuardarLinha writes it.
        if (Grelha->currentItem()) Grelha->editItem(Grelha->item(Grelha->currentRow(), ColNome));
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { CancelarLinha(); });
    connect(btnEliminar, &QPushButton::clicked, this, [this] { EliminarLinha(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    resize(980, 420);
}

// Reads the rows into a local list first and then rebuilds the grid from nothing. If the read
// throws, the list is still empty and the grid ends with no rows.
void TGerirFiltrosVistasForm::Carregar() {
    QVector<kv::TSavedStore::Row> linhas;
    TMyDM& dm = DataModule();
    dm.Guard([&] { linhas = Store(dm, m_filtros, m_categoria, m_userId).list(); });
    Grelha->setRowCount(0);
    // Set on each load because the same form instance can show filters one time and views the
    // next; the filter text has a meaning only for filters.
    Grelha->setColumnHidden(ColFiltro, !m_filtros);
    for (const kv::TSavedStore::Row& r : linhas) {
        const int i = Grelha->rowCount();
        Grelha->insertRow(i);
        auto texto = [&](int col, const QString& t, bool editavel) {
            auto* item = new QTableWidgetItem(t);
            // New items are editable by default, so the ID and operator cells must have the flag
            // taken away. The ID in particular is what update and remove are called with.
            if (!editavel) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            Grelha->setItem(i, col, item);
        };
        texto(ColID, QString::number(r.id), false);
        texto(ColNome, r.nome, true);
        texto(ColDescricao, r.descricao, true);
        texto(ColFiltro, r.filtro, true);
        // A negative user id is shown as an empty cell, while 0 and above are shown as numbers.
        texto(ColOperador, r.userId < 0 ? QString() : QString::number(r.userId), false);
        auto* privado = new QTableWidgetItem;
        // The cell can be ticked but not typed in. Its state is read back with checkState in
        // GuardarLinha, so the item must exist in each row.
        privado->setFlags((privado->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        privado->setCheckState(r.privado ? Qt::Checked : Qt::Unchecked);
        Grelha->setItem(i, ColPrivado, privado);
    }
}

bool TGerirFiltrosVistasForm::Executar(bool filtros, int categoria, int userId) {
    m_filtros = filtros;
    m_categoria = categoria;
    m_userId = userId;
    setWindowTitle((filtros ? QString::fromUtf8("Gestão de Filtros da categoria ")
                            : QString::fromUtf8("Gestão de Vistas da categoria ")) +
                   QString::number(categoria));
    // The members must be set before this call, since Carregar takes the kind, category and user
    // from them.
    Carregar();
    return ShowModal() == QDialog::Accepted;
}

bool TGerirFiltrosVistasForm::ExecuteFiltros(int ACategoria, int AUserID) {
    return Executar(true, ACategoria, AUserID);
}

bool TGerirFiltrosVistasForm::ExecuteVistas(int ACategoria, int AUserID) {
    return Executar(false, ACategoria, AUserID);
}

// Sends the current row as the grid shows it to the store. An exception caught by Guard returns
// false without a reload, so the typed text stays for another try; a refusal by the store is
// reported and the reload then puts the stored values back.
bool TGerirFiltrosVistasForm::GuardarLinha() {
    const int i = Grelha->currentRow();
    if (i < 0) return false;
    // A cell without an item reads as an empty string.
    auto t = [&](int col) { return Grelha->item(i, col) ? Grelha->item(i, col)->text() : QString(); };
    QString recusa;
    bool feito = false;
    TMyDM& dm = DataModule();
    if (!dm.Guard([&] {
            feito = Store(dm, m_filtros, m_categoria, m_userId)
                        .update(t(ColID).toInt(), t(ColNome), t(ColDescricao), t(ColFiltro),
                                Grelha->item(i, ColPrivado)->checkState() == Qt::Checked, &recusa);
        }))
        return false;
    if (!feito) kv::ReportWarning(recusa);
    Carregar();
    return feito;
}

void TGerirFiltrosVistasForm::CancelarLinha() {
    // Undoes edits by reading the list again, so unsaved text in the other rows goes too.
    Carregar();
}

void TGerirFiltrosVistasForm::EliminarLinha() {
    const int i = Grelha->currentRow();
    // With no current row the test stops before the question is asked.
    if (i < 0 || !kv::AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) return;
    QString recusa;
    bool feito = false;
    TMyDM& dm = DataModule();
    if (!dm.Guard([&] {
            feito = Store(dm, m_filtros, m_categoria, m_userId)
                        .remove(Grelha->item(i, ColID)->text().toInt(), &recusa);
        }))
        return;
    if (!feito) kv::ReportWarning(recusa);
    // Reloads after a refusal as well, so the grid shows what the store holds now.
    Carregar();
}

TGerirFiltrosVistasForm* EnsureGerirFiltrosVistasForm() {
    return EnsureCompanyForm<TGerirFiltrosVistasForm>();
}
