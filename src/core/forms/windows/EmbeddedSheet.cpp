/*
 * Keeps the one maker function of the run in a function-local static and calls it only when the
 * caller's pointer holds no window; the sheet's operations are then reached from the widget by
 * dynamic_cast.
 */
#include "core/forms/windows/EmbeddedSheet.h"

namespace embedded_sheet_int {
TEmbeddedSheetMaker& maker() {
    static TEmbeddedSheetMaker m;
    return m;
}
} // namespace embedded_sheet_int

void SetEmbeddedSheetMaker(TEmbeddedSheetMaker maker) {
    embedded_sheet_int::maker() = std::move(maker);
}

bool HasEmbeddedSheetMaker() {
    return bool(embedded_sheet_int::maker());
}

bool CreateEmbeddedFolhaCalculoForm(QPointer<QWidget>& form, QWidget* page) {
    if (form) return true;
    if (!embedded_sheet_int::maker()) return false;
    form = embedded_sheet_int::maker()(page);
    return !form.isNull();
}

TEmbeddedSheet* EmbeddedSheetOf(QWidget* form) {
    return dynamic_cast<TEmbeddedSheet*>(form);
}
