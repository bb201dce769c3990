#pragma once

#include <QString>
#include <functional>

namespace kv {
class Field;
}

// The HTML editor and its source window, for the record windows of earlier subsystems:
// the editor registers itself here. Without it the callers keep their plain text box.
struct THtmlEditing {
    // Edits the field's HTML; true when the editor closed with OK.
    std::function<bool(kv::Field& field)> editField;
    // Shows the source; true with the accepted text in `text`.
    std::function<bool(QString& text)> editSource;
};

void SetHtmlEditing(THtmlEditing editing);
// Null when no editor is registered.
const THtmlEditing* HtmlEditing();
