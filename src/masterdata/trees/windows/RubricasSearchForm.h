#pragma once

// The picker of a coded tree (kinds 1 to 5): a read-only tree; a double-click chooses.

#include "core/forms/windows/ContentForm.h"

class QTreeWidget;
class QTreeWidgetItem;

class TRubricasSearchForm : public TContentForm {
    Q_OBJECT
public:
    explicit TRubricasSearchForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TRubricasSearchForm() override;

    // The code chosen in the tree of the kind; empty when none was.
    QString Execute(int TipoCat);

    QString SelectedItem;
    QTreeWidget* RubricasTreeList = nullptr;

    void RubricasTreeListDblClick();
};
