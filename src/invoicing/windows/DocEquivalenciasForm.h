#pragma once

#include "core/forms/windows/ContentForm.h"

namespace kv {
class DataSet;
class FibDataSet;
} // namespace kv
namespace kv::ui {
class TDBGrid;
}

// The equivalent codes of a line's article, read-only: each with the article that has it
// as its own code (highlighted), that article's stock in the line's warehouse, the brand
// and the purchase terms. The caption is the line's article; the layout is the user's.
class TDocEquivalenciasForm : public TContentForm {
    Q_OBJECT
public:
    explicit TDocEquivalenciasForm(TMyDM& dm, QWidget* parent = nullptr);

    // The lines stand on the line (fields CODIGO and ARMAZEM). Nothing is chosen here:
    // the answer is false; without lines nothing shows.
    bool Execute(kv::DataSet* ATblDocLinhas);
    // The user's layout file of the list.
    QString FicheiroLayout() const;
    // Both directions: also the articles that list the line's article as their equivalent
    // (each row then has the other article's code, name and stock). Off: the article's own
    // equivalent codes only.
    bool AmbosSentidos = false;

    kv::FibDataSet *ibtArtigos, *ibtEquivalentes;
    kv::ui::TDBGrid* Grid;

private:
    void AbrirEquivalencias(int armazem, const QString& codigo);
    kv::DataSet* fTblDocLinhas = nullptr;
};

TDocEquivalenciasForm* EnsureDocEquivalenciasForm();
