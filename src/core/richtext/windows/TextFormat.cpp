/*
 * Reads the format at a rich-text editor's caret into one value for the bars, and switches the
 * bullets of the caret's paragraph on or off. Both functions work through the editor's text
 * cursor; with a null editor one answers the defaults and the other does nothing.
 */
#include "core/richtext/windows/TextFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

TTextFormatAtCaret TextFormatAtCaret(const QTextEdit* editor) {
    TTextFormatAtCaret out;
    if (!editor) return out;
    const QTextCursor c = editor->textCursor();
    const QTextCharFormat f = c.charFormat();
    const QFont standard = editor->document()->defaultFont();
    out.font = f.font().resolve(standard);
    // Text without a size of its own takes the document's default; 10.5 points is shown as 11.
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : standard.pointSizeF();
    out.pointSize = qRound(size);
    if (f.hasProperty(QTextFormat::ForegroundBrush)) out.color = f.foreground().color();
    // DemiBold and heavier count as bold, Medium does not.
    out.bold = f.fontWeight() > QFont::Medium;
    out.italic = f.fontItalic();
    out.underline = f.fontUnderline();
    out.bullets = c.currentList() != nullptr;
    const Qt::Alignment a = c.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    out.alignment = (a & Qt::AlignRight)     ? Qt::AlignRight
                    : (a & Qt::AlignHCenter) ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
    return out;
}

void SetParagraphBullets(QTextEdit* editor, bool on) {
    if (!editor) return;
    QTextCursor c = editor->textCursor();
    // The edit block makes the list and indent changes one undo step.
    c.beginEditBlock();
    if (on) {
        if (!c.currentList()) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(1);
            c.createList(lf);
        }
    } else if (QTextList* list = c.currentList()) {
        list->remove(c.block());
        QTextBlockFormat bf = c.blockFormat();
        bf.setObjectIndex(-1);
        // QTextList::remove() hands the list's indent over to the paragraph, so it is set back to
        // 0 here.
        bf.setIndent(0);
        c.setBlockFormat(bf);
    }
    c.endEditBlock();
}
