#pragma once

#include <QTextEdit>

class QTextCursor;

// The editing control of the text editors: a QTextEdit that reads and writes RTF and
// refuses changes inside text marked "Protegido".
class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // Whether an edit at the cursor would change protected text: a selection holding any,
    // or (with nothing selected) a caret between two protected characters. Backspace
    // and Delete ask about the character they would remove.
    enum class Edit { Insert, Backspace, Delete };
    bool TouchesProtected(const QTextCursor& cursor, Edit edit = Edit::Insert) const;

    // Whether the text was last saved as plain text: a field then gets it as plain text.
    bool PlainText() const { return m_plainText; }
    void SetPlainText(bool plain) { m_plainText = plain; }

signals:
    // An edit was refused because it touched protected text.
    void protectedEditRefused();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool refuse(const QTextCursor& cursor, Edit edit);
    bool m_plainText = false;
};

// A ruler in centimetres over the editor: the paragraph's left, first-line and right
// indents. It shows them; the paragraph dialog changes them.
class TRuler : public QWidget {
    Q_OBJECT
public:
    explicit TRuler(QTextEdit* editor, QWidget* parent = nullptr);
    void SetEditor(QTextEdit* editor);
    // Pixels of the document: the indents of the paragraph at the caret.
    double LeftIndent() const { return m_left; }
    double FirstIndent() const { return m_first; }
    double RightIndent() const { return m_right; }
    void Refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTextEdit* m_editor;
    double m_left = 0, m_first = 0, m_right = 0;
};
