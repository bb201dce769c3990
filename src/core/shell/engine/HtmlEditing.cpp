/*
 * Holds one pair of HTML editing callbacks for the process, offered only when both are set.
 */
#include "core/shell/engine/HtmlEditing.h"

namespace {
THtmlEditing& editing() {
    static THtmlEditing e;
    return e;
}
} // namespace

void SetHtmlEditing(THtmlEditing e) {
    editing() = std::move(e);
}

const THtmlEditing* HtmlEditing() {
    return editing().editField && editing().editSource ? &editing() : nullptr;
}
