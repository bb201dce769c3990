/*
 * Maps a document category and side to the callback that shows such a document, in one hash for
 * the whole run; registering a pair again replaces its callback.
 */
#include "core/shell/engine/DocEditors.h"

namespace {
// Two slots per category: category 3 gives 6 for side 0 and 7 for any other side.
int slot(int categoria, int side) {
    return categoria * 2 + (side == 0 ? 0 : 1);
}
} // namespace

TDocEditorRegistry& TDocEditorRegistry::instance() {
    static TDocEditorRegistry r;
    return r;
}

void TDocEditorRegistry::Register(int categoria, int side, TShowDocFn show) {
    if (side == EitherSide) {
        // Copied here and moved below; moving first would leave the second side an empty callback.
        m_editors.insert(slot(categoria, Customers), show);
        m_editors.insert(slot(categoria, Suppliers), std::move(show));
        return;
    }
    m_editors.insert(slot(categoria, side), std::move(show));
}

void TDocEditorRegistry::Unregister(int categoria, int side) {
    if (side == EitherSide) {
        m_editors.remove(slot(categoria, Customers));
        m_editors.remove(slot(categoria, Suppliers));
        return;
    }
    m_editors.remove(slot(categoria, side));
}

TShowDocFn TDocEditorRegistry::Find(int categoria, int destino) const {
    if (!HasEditor(categoria)) return {};
    return m_editors.value(slot(categoria, destino));
}

bool TDocEditorRegistry::HasEditor(int categoria) {
    return (categoria >= 0 && categoria <= 7) || categoria == 9 || categoria == 11;
}
