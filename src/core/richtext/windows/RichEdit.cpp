/*
 * Keeps marked characters in a text editor from being changed, and draws a centimetre ruler for
 * its paragraphs. Key presses, input-method commits, pasted content and drops arrive through
 * separate handlers; each asks refuse first and reaches the base class only when the edit may go
 * on. The mark is a property of the character format, so it is read one character at a time. The
 * ruler follows the editor's caret and horizontal scroll bar, holds the indents in document pixels
 * and converts them to screen pixels when it paints.
 */
#include "core/richtext/windows/RichEdit.h"

#include "platform/report/RichText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

namespace {

bool isProtected(QTextDocument* doc, int position) {
    // characterCount() includes the closing paragraph separator: for "abc" it is 4, so positions 0
    // to 2 are looked up and 3 is not. Positions outside the text count as unprotected, which lets
    // callers ask for pos - 1 at the very start.
    if (position < 0 || position >= doc->characterCount() - 1) return false;
    QTextCursor c(doc);
    c.setPosition(position + 1); // the format of the character before position + 1
    return c.charFormat().property(kv::report::kRtfProtectedProperty).toBool();
}

// Keys that change the text.
bool isEditingKey(QKeyEvent* e) {
    // Shortcuts are matched first because a combination such as Ctrl+V carries no printable text
    // and would fail the last test.
    if (e == QKeySequence::Paste || e == QKeySequence::Cut || e == QKeySequence::Undo ||
        e == QKeySequence::Redo || e == QKeySequence::DeleteEndOfWord ||
        e == QKeySequence::DeleteStartOfWord || e == QKeySequence::DeleteEndOfLine ||
        e == QKeySequence::DeleteCompleteLine)
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    // Arrow keys and Ctrl+C give no text or a control character, so moving and copying still work
    // inside protected text.
    return !e->text().isEmpty() && e->text().at(0).isPrint();
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    document()->setDefaultFont(f);
    setAcceptRichText(true);
    setTabChangesFocus(false);
}

bool TRichEdit::TouchesProtected(const QTextCursor& cursor, Edit edit) const {
    QTextDocument* doc = document();
    if (cursor.hasSelection()) {
        // One protected character anywhere in the selection is enough, whatever the kind of edit,
        // since typing would replace the whole selection.
        for (int p = cursor.selectionStart(); p < cursor.selectionEnd(); ++p)
            if (isProtected(doc, p)) return true;
        return false;
    }
    // With characters 3 to 5 protected: Insert at 3 looks at 2 and 3 and is allowed, at 4 it looks
    // at 3 and 4 and is refused. At 6, Backspace looks at 5 and is refused, while Delete looks at
    // 6 and is allowed.
    const int pos = cursor.position();
    switch (edit) {
    case Edit::Backspace:
        return isProtected(doc, pos - 1);
    case Edit::Delete:
        return isProtected(doc, pos);
    case Edit::Insert:
        // Both neighbours must be protected, so text can still be typed right before or right
        // after a protected run.
        return isProtected(doc, pos - 1) && isProtected(doc, pos);
    }
    return false;
}

// True means the edit was stopped and signalled, and the caller must not pass the event on to
// QTextEdit.
bool TRichEdit::refuse(const QTextCursor& cursor, Edit edit) {
    if (!TouchesProtected(cursor, edit)) return false;
    emit protectedEditRefused();
    return true;
}

void TRichEdit::keyPressEvent(QKeyEvent* e) {
    if (!isReadOnly() && isEditingKey(e)) {
        // The kind matters only with nothing selected. Typed characters, Return, Tab and paste
        // stay Insert.
        Edit edit = Edit::Insert;
        if (e->key() == Qt::Key_Backspace || e == QKeySequence::DeleteStartOfWord)
            edit = Edit::Backspace;
        else if (e->key() == Qt::Key_Delete || e == QKeySequence::DeleteEndOfWord)
            edit = Edit::Delete;
        // Undo and redo may bring back or take away protected text as a whole: allowed.
        if (e != QKeySequence::Undo && e != QKeySequence::Redo && refuse(textCursor(), edit)) {
            // Accepted so that the refused key does not travel on to the parent widget.
            e->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(e);
}

void TRichEdit::inputMethodEvent(QInputMethodEvent* e) {
    // A composition still in progress has an empty commit string and passes; the check comes when
    // the composed text is committed.
    if (!isReadOnly() && !e->commitString().isEmpty() && refuse(textCursor(), Edit::Insert)) {
        e->accept();
        return;
    }
    QTextEdit::inputMethodEvent(e);
}

void TRichEdit::insertFromMimeData(const QMimeData* source) {
    // Pasting from the context menu or by a call to paste() sends no key press, so the check in
    // keyPressEvent would miss it.
    if (refuse(textCursor(), Edit::Insert)) return;
    QTextEdit::insertFromMimeData(source);
}

void TRichEdit::dropEvent(QDropEvent* e) {
    // Dropped text lands under the mouse, not at the caret, so the drop point is what gets tested.
    if (refuse(cursorForPosition(e->position().toPoint()), Edit::Insert)) {
        e->ignore();
        return;
    }
    QTextEdit::dropEvent(e);
}

// ---------------------------------------------------------------- ruler

TRuler::TRuler(QTextEdit* editor, QWidget* parent) : QWidget(parent), m_editor(nullptr) {
    setObjectName(QStringLiteral("Ruler"));
    // m_editor is still null here, so this first call has nothing to disconnect.
    SetEditor(editor);
}

void TRuler::SetEditor(QTextEdit* editor) {
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (m_editor) {
        connect(m_editor, &QTextEdit::cursorPositionChanged, this, &TRuler::Refresh);
        connect(m_editor->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                qOverload<>(&QWidget::update));
    }
    Refresh();
}

void TRuler::Refresh() {
    if (!m_editor) return;
    const QTextBlockFormat f = m_editor->textCursor().blockFormat();
    // Indent levels move the paragraph as its margin does.
    m_left = f.leftMargin() + f.indent() * m_editor->document()->indentWidth();
    // The text indent is relative to the left indent and may be negative for a hanging first line.
    // Margin 20, one level of 40 and text indent -10 give m_left 60 and m_first 50.
    m_first = m_left + f.textIndent();
    m_right = f.rightMargin();
    update();
}

QSize TRuler::sizeHint() const {
    return {200, 22};
}

void TRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_editor) return;
    // At 96 dpi a centimetre is about 37.8 pixels and unit is 1; at 144 dpi they are about 56.7
    // and 1.5.
    const double pxPerCm = 96.0 / 2.54 * logicalDpiX() / 96.0;
    const double unit = logicalDpiX() / 96.0; // document pixels to screen pixels
    // The ruler is the editor's sibling: positions meet through the screen.
    const int origin = mapFromGlobal(m_editor->viewport()->mapToGlobal(QPoint(0, 0))).x() +
                       int(m_editor->document()->documentMargin() * unit) -
                       m_editor->horizontalScrollBar()->value();
    const int width = m_editor->viewport()->width();
    // The band covers the viewport less the document margin on both sides: 500 pixels with a
    // margin of 4 leave 492 at unit 1. The max keeps a very narrow viewport from giving a negative
    // width.
    const QRect band(origin, 4, std::max(0, width - int(2 * m_editor->document()->documentMargin() * unit)),
                     height() - 8);
    p.fillRect(band, Qt::white);
    p.setPen(QColor(120, 120, 120));
    QFont small = font();
    small.setPointSizeF(7);
    p.setFont(small);
    for (int mm = 0; origin + mm * pxPerCm / 10 < origin + band.width(); ++mm) {
        // Worked out from mm each time instead of adding up a rounded step, so the error stays
        // under a pixel along the whole band.
        const int x = origin + int(mm * pxPerCm / 10);
        if (mm % 10 == 0) {
            if (mm > 0)
                p.drawText(QRect(x - 10, band.top(), 20, band.height()), Qt::AlignCenter,
                           QString::number(mm / 10));
        } else {
            // Half centimetres get the longer tick; whole ones were handled above with a number,
            // except 0, which stays blank.
            const int h = mm % 5 == 0 ? 4 : 2;
            p.drawLine(x, band.center().y() - h / 2, x, band.center().y() + h / 2);
        }
    }
    // The indents: first line on top, left indent below, right indent at the right end.
    const auto marker = [&](double xDoc, bool top) {
        const double x = origin + xDoc * unit;
        QPainterPath path;
        if (top) {
            path.moveTo(x - 4, band.top());
            path.lineTo(x + 4, band.top());
            path.lineTo(x, band.top() + 5);
        } else {
            path.moveTo(x - 4, band.bottom());
            path.lineTo(x + 4, band.bottom());
            path.lineTo(x, band.bottom() - 5);
        }
        path.closeSubpath();
        p.fillPath(path, QColor(76, 83, 92));
    };
    marker(m_first, true);
    marker(m_left, false);
    // The right indent counts from the right edge, but marker wants document pixels from the left.
    // A band of 492 at unit 1.5 is 328 document pixels; an indent of 28 gives 300, drawn 450
    // screen pixels from origin.
    marker(band.width() / unit - m_right, false);
}
