#pragma once

// What a rich-text control's bars show of the caret and what they apply to its
// paragraph, shared by the text editor window and the texts kept in records.

#include <QColor>
#include <QFont>

class QTextEdit;

struct TTextFormatAtCaret {
    QFont font;        // resolved against the document's default font
    int pointSize = 0; // rounded
    QColor color;      // the text's own colour; invalid when it has none (automatic)
    bool bold = false, italic = false, underline = false;
    bool bullets = false;
    Qt::Alignment alignment = Qt::AlignLeft; // horizontal only
};

TTextFormatAtCaret TextFormatAtCaret(const QTextEdit* editor);

// The caret's paragraphs made a bulleted list, or taken out of their list.
void SetParagraphBullets(QTextEdit* editor, bool on);
