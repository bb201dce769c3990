/*
 * Finds and replaces plain text in a QTextDocument through cursors, without needing a widget.
 * ReplaceAllFrom alternates SelectionMatches and FindText, moving the caller's cursor from hit to
 * hit until the end of the document.
 */
#include "core/richtext/windows/TextFind.h"

#include <QTextDocument>

namespace {

QTextDocument::FindFlags flagsOf(const TTextFindOptions& o) {
    QTextDocument::FindFlags f;
    if (o.matchCase) f |= QTextDocument::FindCaseSensitively;
    if (o.wholeWord) f |= QTextDocument::FindWholeWords;
    return f;
}

} // namespace

QTextCursor FindText(QTextDocument* doc, const QTextCursor& from, const QString& text,
                     const TTextFindOptions& options, bool wrap) {
    if (!doc || text.isEmpty()) return {};
    // Starting at the selection's end steps past a hit that is already selected.
    const int start = from.isNull() ? 0 : from.selectionEnd();
    QTextCursor hit = doc->find(text, start, flagsOf(options));
    // A sole match selected at 5 to 8 gives start 8; the second search finds it again and accepts
    // it, as it ends at 8.
    if (hit.isNull() && wrap && start > 0) {
        hit = doc->find(text, 0, flagsOf(options));
        // Only what lies before the starting point is new.
        if (!hit.isNull() && hit.selectionEnd() > start) hit = {};
    }
    return hit;
}

bool SelectionMatches(const QTextCursor& cursor, const QString& text, const TTextFindOptions& options) {
    if (!cursor.hasSelection() || text.isEmpty()) return false;
    return cursor.selectedText().compare(text, options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) ==
           0;
}

int ReplaceAllFrom(QTextCursor& cursor, const QString& text, const QString& replacement,
                   const TTextFindOptions& options, const std::function<bool(const QTextCursor&)>& keep) {
    int count = 0;
    QTextCursor edit(cursor);
    // Groups all replacements into one undo step.
    edit.beginEditBlock();
    for (;;) {
        if (SelectionMatches(cursor, text, options) && !(keep && keep(cursor))) {
            // The cursor ends up after the inserted text, so replacing "a" with "aa" does not
            // loop.
            cursor.insertText(replacement);
            ++count;
        }
        const QTextCursor hit = FindText(cursor.document(), cursor, text, options, false);
        if (hit.isNull()) break;
        cursor.setPosition(hit.selectionStart());
        cursor.setPosition(hit.selectionEnd(), QTextCursor::KeepAnchor);
    }
    edit.endEditBlock();
    return count;
}
