#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QString>

namespace kv {
class FibDataSet;
namespace ui {
class TDBGrid;
}
} // namespace kv

// A flat picker over any code table: every column of the table, a double-click on a row
// chooses it.
class TTabelasSimpleSearchForm : public TContentForm {
    Q_OBJECT
public:
    explicit TTabelasSimpleSearchForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TTabelasSimpleSearchForm() override;

    // The chosen row's key: its PK when the table has one, else its ID; empty when
    // cancelled or when the table does not exist.
    virtual QString Execute(const QString& TableName, const QString& Titulo);

    kv::FibDataSet* ibtTabelas = nullptr;
    kv::ui::TDBGrid* TabelasGrid = nullptr;
    int Categoria = 10700;
    QString ChosenKey;

    // A double-click: chooses the focused row and closes with OK (nothing without one).
    void TabelasGridDblClick();

protected:
    // Shows the window over the opened data set; the chosen key on OK.
    QString RunModal();
};

// The run's one picker over `dm`, made on first use.
TTabelasSimpleSearchForm& EnsureTabelasSimpleSearchForm(TMyDM& dm);

// The chosen article category's ID as text; empty when none was chosen.
QString PesquisarCategoriaArtigo(TMyDM& dm);
