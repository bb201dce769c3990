#pragma once

#include <QString>
#include <QTextCursor>
#include <functional>

class QTextDocument;

// The search of the text editors' find and replace dialogs, without the dialogs.
struct TTextFindOptions {
    bool matchCase = false;
    bool wholeWord = false;
};

// The next occurrence after the cursor (the end of its selection, the caret when none):
// from there to the end of the text, then, with `wrap`, once from the start up to there.
// A null cursor when there is none.
QTextCursor FindText(QTextDocument* doc, const QTextCursor& from, const QString& text,
                     const TTextFindOptions& options, bool wrap);

// Whether the selection is the text searched (ignoring case unless matchCase).
bool SelectionMatches(const QTextCursor& cursor, const QString& text, const TTextFindOptions& options);

// Replaces every occurrence from the cursor to the end of the text, as one undo step,
// except those `keep` holds on to (protected text); the cursor ends where the last search
// left it. Answers how many were replaced.
int ReplaceAllFrom(QTextCursor& cursor, const QString& text, const QString& replacement,
                   const TTextFindOptions& options, const std::function<bool(const QTextCursor&)>& keep = {});
