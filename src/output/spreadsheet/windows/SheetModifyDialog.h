#pragma once

// The insert and delete dialog of the spreadsheet tool: shift cells sideways or
// vertically, or whole rows or columns.

#include "output/spreadsheet/engine/SheetEdit.h"

#include <QDialog>
#include <optional>

class QRadioButton;

class TSheetModifyDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Delete = 0, Insert = 1 };

    TSheetModifyDialog(Mode mode, QWidget* parent = nullptr);

    kv::ModifyKind Kind() const;
    void SetKind(kv::ModifyKind kind);

    // Shown modally at the middle of the parent's window; the kind chosen on "Ok",
    // nothing on "Cancelar" or Escape.
    static std::optional<kv::ModifyKind> Ask(QWidget* parent, Mode mode);

private:
    QRadioButton* m_options[4];
};
