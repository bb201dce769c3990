// What the order editor's line grid has of its own; the grid, its keys, buttons, commands
// and pop-ups are the editor base's (DocBaseForm_Linhas.cpp).
#include "stock/windows/EncomendasForm.h"

TRegrasLinhas::Alcance TEncomendasForm::AlcanceRegrasLinhas() const {
    return TRegrasLinhas::Encomendas();
}
