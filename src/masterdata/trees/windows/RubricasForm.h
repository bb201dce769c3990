#pragma once

// The editor of the coded trees (kinds 1 to 6, see RubricasTree.h) and the helpers its
// picker shares.

#include "core/forms/windows/ContentForm.h"
#include "core/rights/engine/Acessos.h"

#include <memory>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {
class TRubricasTree;
class TRubricaNode;
} // namespace kv

// The tree's columns: "Designação", "ID", the full text (hidden) and "Fase".
enum TRubricasColumn { rcTexto = 0, rcId = 1, rcTextoCompleto = 2, rcFase = 3 };
// A tree list with those columns, nodes with children in bold.
QTreeWidget* NewRubricasTreeList(QWidget* parent);
// Rebuilds the list from the tree, all expanded; each item knows its node.
void FillRubricasTreeList(QTreeWidget* list, const kv::TRubricaNode& root);
kv::TRubricaNode* RubricaNodeOf(const QTreeWidgetItem* item);

class TRubricasForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenuId = 10700;

    explicit TRubricasForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TRubricasForm() override;

    // Edits the tree table of the kind, modally.
    void Execute(int TipoCat);

    int myTipoCat = 0;
    bool IsChanged() const;

    QTreeWidget* RubricasTreeList = nullptr;
    QAction* InserirBtn = nullptr;
    QAction* InserirFilhoBtn = nullptr;
    QAction* EditarBtn = nullptr;
    QAction* GuardarBtn = nullptr;
    QAction* EliminarBtn = nullptr;
    QAction* ImprimirBtn = nullptr;
    QAction* SairBtn = nullptr;
    // Text, HTML, XLS, XML, in that order.
    QList<QAction*> ExportBtns;

    kv::TRubricasTree& Tree() { return *m_tree; }

    void InserirBtnClick();
    void InserirFilhoBtnClick();
    void EditarBtnClick();
    // True when the tree was saved.
    bool GuardarBtnClick();
    void EliminarBtnClick();
    void SairBtnClick();
    void ImprimirBtnClick();
    void ExportTXTBtnClick(int kind);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* openEditor() const; // the editor open on the focused node, if any
    bool isEditing() const;
    void closeEditor();
    // A new node under `parent` (null: top level), focused with its editor open.
    void insertUnder(QTreeWidgetItem* parent);
    void itemEdited(QTreeWidgetItem* item, int column);

    TUserAcessos m_acessos;
    std::unique_ptr<kv::TRubricasTree> m_tree;
    bool m_filling = false;
};

// Registers the editor under the reference-table openers' keys "TRubricasForm:1" to
// "TRubricasForm:6", and under the bank-classes command (kind 1).
void RegisterRubricasForms();
