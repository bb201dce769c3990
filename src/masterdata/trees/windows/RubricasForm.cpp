/*
 * Shows a coded tree in a list and lets the user edit, save, print and export it. Execute loads
 * the table of a kind and fills the list, whose items carry the address of their node. An edit
 * goes from the cell editor through itemChanged to itemEdited and so into the tree, while
 * m_filling holds that path shut when code changes the items. The handlers ask for the user's
 * rights before acting, and those that need the latest text close the open editor first. Closing
 * the window passes through done, which offers to save.
 */
#include "masterdata/trees/windows/RubricasForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/tables/engine/TabelasEspeciaisRegistry.h"
#include "masterdata/trees/engine/RubricasTree.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

using kv::TRubricaNode;
using kv::TRubricasTree;

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

// Nodes with children in bold; only "Designação" and "Fase" have an editor, and only
// while the list lets items be edited.
class TRubricasDelegate : public QStyledItemDelegate {
public:
    TRubricasDelegate(QTreeWidget* tree, QObject* filter)
        : QStyledItemDelegate(tree), m_tree(tree), m_filter(filter) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The items' editable flag covers the whole row, so the other columns are kept closed by
        // returning no editor.
        if (index.column() != rcTexto && (index.column() != rcFase || m_tree->isColumnHidden(rcFase)))
            return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Key presses go to the editor, not to the list, so the filter has to sit on the editor
        // for the form to see them.
        if (editor && m_filter) editor->installEventFilter(m_filter);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Children hang from the index in the first column, so that one is asked whichever column
        // is drawn.
        if (index.model()->hasChildren(index.siblingAtColumn(0))) option->font.setBold(true);
    }

private:
    QTreeWidget* m_tree;
    QObject* m_filter;
};

QTreeWidgetItem* NewItem(const TRubricaNode& node) {
    auto* item = new QTreeWidgetItem;
    item->setText(rcTexto, node.Texto);
    item->setText(rcId, node.Id);
    item->setText(rcTextoCompleto, node.TextoCompleto);
    // Stored as a number, so the delegate opens a spin box instead of a text field.
    item->setData(rcFase, Qt::EditRole, node.Fase);
    // The item does not own the node. Its address holds until the node is deleted or the tree is
    // loaded again, and the item must not be used to reach it after that.
    item->setData(rcTexto, kNodeRole, QVariant::fromValue(quintptr(&node)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

void AddChildren(QTreeWidgetItem* item, const TRubricaNode& node) {
    for (const auto& c : node.Children()) {
        QTreeWidgetItem* child = NewItem(*c);
        item->addChild(child);
        AddChildren(child, *c);
    }
}

// The codes and full texts a save gave, back into the list.
void RefreshItems(QTreeWidgetItem* item) {
    // The starting item is not refreshed itself, which suits the list's invisible root, as that
    // carries no node.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (const TRubricaNode* node = RubricaNodeOf(child)) {
            child->setText(rcId, node->Id);
            child->setText(rcTextoCompleto, node->TextoCompleto);
        }
        RefreshItems(child);
    }
}

} // namespace

QTreeWidget* NewRubricasTreeList(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QStringLiteral("RubricasTreeList"));
    tree->setColumnCount(4);
    tree->setHeaderLabels({QStringLiteral("Designação"), QStringLiteral("ID"),
                           QStringLiteral("Texto Completo"), QStringLiteral("Fase")});
    tree->setColumnHidden(rcTextoCompleto, true);
    // The order shown is the order of the nodes, where a new one comes last among its siblings.
    tree->setSortingEnabled(false);
    tree->setUniformRowHeights(true);
    // Editing starts only through editItem, which leaves the form to check the rights before a
    // cell opens.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(rcTexto, QHeaderView::Stretch);
    tree->setColumnWidth(rcId, 120);
    tree->setColumnWidth(rcFase, 70);
    tree->setItemDelegate(new TRubricasDelegate(tree, nullptr));
    return tree;
}

// The branches are built complete before they are attached, so the list takes them in one
// insertion. Expanding comes after that, as it works on items already in the list.
void FillRubricasTreeList(QTreeWidget* list, const TRubricaNode& root) {
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> tops;
    for (const auto& c : root.Children()) {
        QTreeWidgetItem* item = NewItem(*c);
        AddChildren(item, *c);
        tops << item;
    }
    list->addTopLevelItems(tops);
    list->expandAll();
    list->setUpdatesEnabled(true);
}

// Gives null for no item and also for an item without an address, so callers can test the result
// alone.
TRubricaNode* RubricaNodeOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<TRubricaNode*>(item->data(rcTexto, kNodeRole).value<quintptr>()) : nullptr;
}

TRubricasForm::TRubricasForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent), m_acessos(dm), m_tree(std::make_unique<TRubricasTree>(dm.WorkDatabase())) {
    setObjectName(QStringLiteral("RubricasForm"));
    HelpContext = kMenuId;
    resize(760, 560);

    const auto action = [this](const QString& caption, const char* keys, auto slot) {
        auto* a = new QAction(caption, this);
        if (keys) a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        connect(a, &QAction::triggered, this, slot);
        // Adding the action to the window as well makes its shortcut work without depending on the
        // ribbon button.
        addAction(a);
        return a;
    };
    InserirBtn = action(QStringLiteral("&Inserir"), "Ctrl+Alt+I", [this] { InserirBtnClick(); });
    InserirFilhoBtn =
        action(QStringLiteral("Inserir &Filho"), "Ctrl+Alt+C", [this] { InserirFilhoBtnClick(); });
    EditarBtn = action(QStringLiteral("&Alterar"), "Ctrl+Alt+A", [this] { EditarBtnClick(); });
    GuardarBtn = action(QStringLiteral("&Guardar"), "Ctrl+Alt+G", [this] { GuardarBtnClick(); });
    EliminarBtn = action(QStringLiteral("&Eliminar"), "Ctrl+Alt+E", [this] { EliminarBtnClick(); });
    ImprimirBtn = action(QStringLiteral("Pré-visualizar"), nullptr, [this] { ImprimirBtnClick(); });
    SairBtn = action(QStringLiteral("&Sair"), "Ctrl+Alt+S", [this] { SairBtnClick(); });

    kv::ui::TRibbonGroup* registo = AddBar(QStringLiteral("Registo"));
    registo->addLargeButton(InserirBtn);
    registo->addLargeButton(InserirFilhoBtn);
    registo->addSmallButton(EditarBtn);
    registo->addSmallButton(GuardarBtn);
    registo->addSmallButton(EliminarBtn);

    kv::ui::TRibbonGroup* exterior = AddBar(QStringLiteral("Exterior"));
    exterior->addLargeButton(ImprimirBtn);
    auto* exportar = new QMenu(QStringLiteral("Exportar"), this);
    const char* const exports[] = {"Exportar para Texto", "Exportar para HTML", "Exportar para XLS (Excel)",
                                   "Exportar para XML"};
    // The loop index is handed on as the export kind, so the order of the texts above must match
    // the order of the kinds.
    for (int kind = 0; kind < 4; ++kind) {
        QAction* a = exportar->addAction(QString::fromUtf8(exports[kind]));
        connect(a, &QAction::triggered, this, [this, kind] { ExportTXTBtnClick(kind); });
        ExportBtns << a;
    }
    exterior->addMenuButton(QStringLiteral("Exportar"), QIcon(), exportar, true);

    kv::ui::TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    sistema->addLargeButton(SairBtn);

    RubricasTreeList = NewRubricasTreeList(Body());
    // Replaces the delegate set by NewRubricasTreeList with one that sends the editors' events to
    // this form's eventFilter.
    RubricasTreeList->setItemDelegate(new TRubricasDelegate(RubricasTreeList, this));
    RubricasTreeList->installEventFilter(this);
    BodyLayout()->addWidget(RubricasTreeList);
    // The signal also fires when code sets a cell, not just after an edit by the user; itemEdited
    // tells the two apart by m_filling.
    connect(RubricasTreeList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { itemEdited(item, column); });
    connect(RubricasTreeList, &QTreeWidget::itemDoubleClicked, this, [this] { EditarBtnClick(); });
}

TRubricasForm::~TRubricasForm() = default;

bool TRubricasForm::IsChanged() const {
    return m_tree->IsChanged();
}

void TRubricasForm::Execute(int TipoCat) {
    const kv::TRubricasKind* kind = kv::RubricasKind(TipoCat);
    // An unknown kind returns without showing the window, as does a failed read below once it is
    // reported.
    if (!kind) return;
    if (const std::optional<QRect> area = WorkArea()) SetBoundsToWorkArea(this, *area);
    myTipoCat = TipoCat;
    setWindowTitle(QString::fromUtf8(kind->caption));
    RubricasTreeList->setColumnHidden(rcFase, !kind->showFase);
    try {
        m_tree->Load(TipoCat);
    } catch (const kv::db::DbError& e) {
        kv::ReportError(e.message());
        return;
    }
    m_filling = true;
    FillRubricasTreeList(RubricasTreeList, m_tree->Root());
    m_filling = false;
    // The first row is made current so that the insert, edit and delete commands have an item to
    // start from.
    if (RubricasTreeList->topLevelItemCount() > 0)
        RubricasTreeList->setCurrentItem(RubricasTreeList->topLevelItem(0), rcTexto);
    ShowModal();
}

QWidget* TRubricasForm::openEditor() const {
    // The view returns an open cell editor as the index widget, so no flag of its own is needed.
    // Just the current row is looked at, in the two columns that can be edited.
    const QModelIndex current = RubricasTreeList->currentIndex();
    for (int column : {int(rcTexto), int(rcFase)})
        if (QWidget* editor = RubricasTreeList->indexWidget(current.siblingAtColumn(column))) return editor;
    return nullptr;
}

bool TRubricasForm::isEditing() const {
    return openEditor() != nullptr;
}

void TRubricasForm::closeEditor() {
    QWidget* editor = openEditor();
    if (!editor) return;
    // Through the delegate's own signals, so the text is written as when the user leaves.
    QAbstractItemDelegate* delegate = RubricasTreeList->itemDelegate();
    // The commit must come before the close: it writes the text to the item, and itemEdited passes
    // it to the tree. Closing first would lose what was typed.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TRubricasForm::itemEdited(QTreeWidgetItem* item, int column) {
    if (m_filling) return;
    TRubricaNode* node = RubricaNodeOf(item);
    if (!node) return;
    if (column == rcTexto)
        m_tree->SetTexto(*node, item->text(rcTexto));
    else if (column == rcFase)
        m_tree->SetFase(*node, item->data(rcFase, Qt::EditRole).toInt());
}

void TRubricasForm::insertUnder(QTreeWidgetItem* parent) {
    if (!m_acessos.Cria(kMenuId)) return;
    // Text still being typed goes to its own node before the new row takes the focus.
    closeEditor();
    TRubricaNode* node = m_tree->AddNode(parent ? RubricaNodeOf(parent) : nullptr);
    // AddNode has already told the user that the level is full.
    if (!node) return;
    m_filling = true;
    QTreeWidgetItem* item = NewItem(*node);
    if (parent) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        RubricasTreeList->addTopLevelItem(item);
    }
    m_filling = false;
    // The item has to be current before its editor opens, since openEditor searches the current
    // row.
    RubricasTreeList->setCurrentItem(item, rcTexto);
    RubricasTreeList->editItem(item, rcTexto);
}

void TRubricasForm::InserirBtnClick() {
    QTreeWidgetItem* focused = RubricasTreeList->currentItem();
    if (focused) focused->setExpanded(true);
    // The new row goes to the end of the focused item's level: with "001.00" focused it is added
    // under "001". A top-level item has no parent, and null means the top level.
    insertUnder(focused ? focused->parent() : nullptr);
}

void TRubricasForm::InserirFilhoBtnClick() {
    // With nothing focused the new row becomes a top-level one.
    insertUnder(RubricasTreeList->currentItem());
}

void TRubricasForm::EditarBtnClick() {
    QTreeWidgetItem* item = RubricasTreeList->currentItem();
    if (!item || isEditing()) return;
    if (!m_acessos.Altera(kMenuId)) return;
    int column = RubricasTreeList->currentColumn();
    // From the ID column, or a hidden phase column, the edit goes to the designation.
    if (column != rcFase || RubricasTreeList->isColumnHidden(rcFase)) column = rcTexto;
    RubricasTreeList->editItem(item, column);
}

bool TRubricasForm::GuardarBtnClick() {
    // Closed before the pending changes are counted, so the text in an open editor is part of them
    // and of the save.
    closeEditor();
    // The save writes what the user did: new rows need Cria, changed ones Altera and
    // the deletions Elimina.
    const TRubricasTree::Pending pending = m_tree->PendingChanges();
    if (pending.inserts && !m_acessos.Cria(kMenuId)) return false;
    if (pending.edits && !m_acessos.Altera(kMenuId)) return false;
    if (pending.deletions && !m_acessos.Elimina(kMenuId)) return false;
    const bool saved = m_tree->SaveTree();
    // Codes given in memory show even when the save failed.
    m_filling = true;
    // Just the list is brought up to date here; m_filling keeps these texts from coming back as
    // edits.
    RefreshItems(RubricasTreeList->invisibleRootItem());
    m_filling = false;
    return saved;
}

void TRubricasForm::EliminarBtnClick() {
    if (isEditing()) return;
    QTreeWidgetItem* item = RubricasTreeList->currentItem();
    TRubricaNode* node = RubricaNodeOf(item);
    // Also covers an empty selection, as the node is then null; a node with children is left
    // without a message.
    if (!m_tree->CanDelete(node)) return;
    if (!m_acessos.Elimina(kMenuId)) return;
    if (!kv::AskConfirm(QStringLiteral("Deseja eliminar este item?"))) return;
    // The node is destroyed here, so the item that still holds its address is deleted straight
    // after.
    m_tree->DeleteNode(node);
    delete item;
    // The parent may have lost its last child, and its bold text goes when it is drawn again.
    RubricasTreeList->viewport()->update();
}

void TRubricasForm::SairBtnClick() {
    close();
}

void TRubricasForm::ImprimirBtnClick() {
    if (!m_acessos.Imprime(kMenuId)) return;
    // The preview reads the list, so an open edit is written to it first.
    closeEditor();
    kv::ui::PreviewTreeList(*RubricasTreeList, windowTitle(), QString(), QString(), this);
}

void TRubricasForm::ExportTXTBtnClick(int kind) {
    if (!m_acessos.Exporta(kMenuId)) return;
    closeEditor();
    kv::ui::TGridExportRequest request;
    request.tree = RubricasTreeList;
    request.kind = kind;
    request.title = windowTitle();
    request.parent = this;
    kv::ui::GridExportService::Export(request);
}

void TRubricasForm::done(int result) {
    // Closing the editor first lets the test below see a change that was still being typed.
    closeEditor();
    // Nothing reaches the table unless saved: "Não" leaves it as it was, "Cancelar"
    // keeps the window open with the edits.
    if (m_tree->IsChanged()) {
        const int answer = kv::AskConfirmCancel(QStringLiteral("Quer guardar as alterações?"));
        if (answer != kv::AnswerYes && answer != kv::AnswerNo) return;
        if (answer == kv::AnswerYes && !GuardarBtnClick())
            return; // the failure was shown; the edits stay for another try
    }
    TContentForm::done(result);
}

bool TRubricasForm::eventFilter(QObject* watched, QEvent* event) {
    // The list is filtered too, but there the Down key keeps its usual work of moving to the next
    // row.
    if (event->type() == QEvent::KeyPress && watched != RubricasTreeList &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && isEditing()) {
        // Down in an editor: a new child of the node being edited.
        closeEditor();
        // Queued, so the new row's editor opens after this key press is over and not while the old
        // editor is still handling it.
        QMetaObject::invokeMethod(
            this, [this] { InserirFilhoBtnClick(); }, Qt::QueuedConnection);
        // The key stops here; in the phase's spin box it would otherwise lower the number.
        return true;
    }
    return TContentForm::eventFilter(watched, event);
}

// Gives each of the six kinds its own name, "TRubricasForm:1" to "TRubricasForm:6", and adds an
// opener for the window that starts with kind 1. The kind is captured by value because the loop is
// over when the function runs.
void RegisterRubricasForms() {
    for (int kind = 1; kind <= 6; ++kind)
        RegisterTabelaEspecial(QStringLiteral("TRubricasForm:%1").arg(kind), [kind](TMyDM& dm) {
            TRubricasForm form(dm);
            form.Execute(kind);
        });
    RegisterWindowOpener(
        QStringLiteral("EnsureRubricasForm"), QStringLiteral("TRubricasForm"), TWindowLifetime::PerOpening,
        false, [](TMyDM& dm, QWidget* parent) -> QWidget* { return new TRubricasForm(dm, parent); },
        [](QWidget* window) { static_cast<TRubricasForm*>(window)->Execute(1); });
}
