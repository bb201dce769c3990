/*
 * Loads one coded tree from the database into a list, shows it modally and returns the code of the
 * row the user double-clicks. Execute clears SelectedItem, fills the list and waits;
 * RubricasTreeListDblClick stores the code there and accepts the dialog, which lets Execute return
 * it.
 */
#include "masterdata/trees/windows/RubricasSearchForm.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/trees/engine/RubricasTree.h"
#include "masterdata/trees/windows/RubricasForm.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"

#include <QTreeWidget>
#include <QVBoxLayout>

TRubricasSearchForm::TRubricasSearchForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("RubricasSearchForm"));
    resize(560, 480);
    RubricasTreeList = NewRubricasTreeList(Body());
    BodyLayout()->addWidget(RubricasTreeList);
    connect(RubricasTreeList, &QTreeWidget::itemDoubleClicked, this, [this] { RubricasTreeListDblClick(); });
}

TRubricasSearchForm::~TRubricasSearchForm() = default;

QString TRubricasSearchForm::Execute(int TipoCat) {
    SelectedItem.clear();
    const kv::TRubricasKind* kind = kv::RubricasKind(TipoCat);
    // Kind 6 is refused just as an unknown kind is: the result is empty and no dialog opens.
    if (!kind || TipoCat > 5) return {};
    setWindowTitle(QString::fromUtf8(kind->caption));
    RubricasTreeList->setColumnHidden(rcFase, !kind->showFase);
    // Has to live until ShowModal returns, because the list items keep pointers to this tree's
    // nodes.
    kv::TRubricasTree tree(DataModule().WorkDatabase());
    try {
        tree.Load(TipoCat);
    } catch (const kv::db::DbError& e) {
        kv::ReportError(e.message());
        return {};
    }
    FillRubricasTreeList(RubricasTreeList, tree.Root());
    if (RubricasTreeList->topLevelItemCount() > 0)
        RubricasTreeList->setCurrentItem(RubricasTreeList->topLevelItem(0), rcTexto);
    const bool chosen = ShowModal() == QDialog::Accepted;
    // The items point into the tree that goes now.
    RubricasTreeList->clear();
    return chosen ? SelectedItem : QString();
}

void TRubricasSearchForm::RubricasTreeListDblClick() {
    QTreeWidgetItem* item = RubricasTreeList->currentItem();
    SelectedItem = item ? item->text(rcId) : QString();
    accept();
}
