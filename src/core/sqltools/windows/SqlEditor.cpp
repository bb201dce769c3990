/*
 * Provides the SQL editor: a plain text edit with line numbers and colouring, a footer with the
 * cursor position, and the actions that work on it. The text edit reserves a left margin and the
 * gutter widget in it hands its painting back to the edit, which knows where the lines are.
 * Colouring goes line by line, passing a single state on so that block comments can span lines.
 * The actions go through the editor, whose read-only flag decides whether text may be inserted,
 * cleared or loaded.
 */
#include "core/sqltools/windows/SqlEditor.h"

#include "core/sqltools/engine/SQLAcesso.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace kv {

namespace {

const QString kSqlFilter = QStringLiteral("Ficheiros SQL (*.sql *.SQL)");

// Later setFormat calls overwrite earlier ones, so the order of the passes decides the colour. In
// 'FROM 12' both words are first coloured as keyword and number, then repainted as part of the
// string. The document given to the constructor owns the highlighter.
class SqlHighlighter : public QSyntaxHighlighter {
public:
    explicit SqlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {
        m_keyword.setForeground(QColor(0x00, 0x00, 0xa0));
        m_keyword.setFontWeight(QFont::Bold);
        m_string.setForeground(QColor(0xa0, 0x10, 0x10));
        m_comment.setForeground(QColor(0x00, 0x80, 0x00));
        m_comment.setFontItalic(true);
        m_number.setForeground(QColor(0x80, 0x00, 0x80));
    }

protected:
    void highlightBlock(const QString& text) override {
        // Static, so the pattern is built once and not for each line. The word boundaries keep
        // ORDERS or FROM_DATE from matching, since letters and the underscore count as word
        // characters.
        static const QRegularExpression keywords(
            QStringLiteral("\\b(SELECT|FROM|WHERE|AND|OR|NOT|IN|IS|NULL|LIKE|BETWEEN|ORDER|GROUP|BY|HAVING|"
                           "JOIN|LEFT|RIGHT|FULL|INNER|OUTER|CROSS|ON|AS|DISTINCT|FIRST|SKIP|ROWS|UNION|ALL|"
                           "INSERT|INTO|VALUES|UPDATE|SET|DELETE|CREATE|ALTER|DROP|RECREATE|TABLE|VIEW|INDEX|"
                           "PROCEDURE|TRIGGER|EXECUTE|BLOCK|RETURNS|RETURNING|BEGIN|END|DECLARE|VARIABLE|IF|"
                           "THEN|ELSE|FOR|DO|SUSPEND|WITH|CASE|WHEN|COMMIT|ROLLBACK|CAST|COALESCE|COUNT|SUM|"
                           "AVG|MIN|MAX|ASC|DESC|TERM|EXISTS|CONTAINING|STARTING|PRIMARY|KEY|FOREIGN|"
                           "REFERENCES|DEFAULT|CHECK|CONSTRAINT|GRANT|SEQUENCE|GENERATOR)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // Takes 12.50 as one number and skips the digits in F10, where no word boundary comes
        // before the 1.
        static const QRegularExpression numbers(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
        for (auto it = keywords.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_keyword);
        }
        for (auto it = numbers.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_number);
        }
        // Strings and comments last: they win over what matched inside them. State 1: in a
        // block comment carried over from the line before.
        setCurrentBlockState(0);
        int i = 0;
        const int n = int(text.size());
        // The first line of a document has the previous state -1, so it starts outside a comment.
        if (previousBlockState() == 1) {
            const int end = int(text.indexOf(QLatin1String("*/")));
            const int stop = end < 0 ? n : end + 2;
            setFormat(0, stop, m_comment);
            if (end < 0) {
                setCurrentBlockState(1);
                return;
            }
            i = stop;
        }
        // One left-to-right scan decides which mark opens first: dashes inside a string start no
        // comment, and a quote inside a comment starts no string, because each branch jumps past
        // what it coloured.
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('\'')) {
                int j = i + 1;
                while (j < n) {
                    if (text[j] == QLatin1Char('\'')) {
                        // In 'it''s' the quote at 3 is followed by another at 4, so the scan jumps
                        // to 5 and ends at the real closing quote at 6, which colours seven
                        // characters.
                        if (j + 1 < n && text[j + 1] == QLatin1Char('\'')) {
                            j += 2; // a doubled quote stays inside
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                // An unclosed string leaves j at n, so the length is cut to the line. No state is
                // passed on, and the next line starts outside the string.
                setFormat(i, std::min(n, j + 1) - i, m_string);
                i = j + 1;
            } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
                setFormat(i, n - i, m_comment);
                return;
            } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
                const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
                const int stop = end < 0 ? n : end + 2;
                setFormat(i, stop - i, m_comment);
                if (end < 0) {
                    // Makes the next line begin inside the comment; Qt colours that line again
                    // when this state changes.
                    setCurrentBlockState(1);
                    return;
                }
                i = stop;
            } else {
                ++i;
            }
        }
    }

private:
    QTextCharFormat m_keyword, m_string, m_comment, m_number;
};

// Only a surface to draw on: the block positions it needs come from protected members of
// QPlainTextEdit, so the edit does the painting.
class Gutter : public QWidget {
public:
    explicit Gutter(TSqlTextEdit* edit) : QWidget(edit), m_edit(edit) {}
    QSize sizeHint() const override { return {m_edit->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* e) override { m_edit->paintGutter(e); }

private:
    TSqlTextEdit* m_edit;
};

} // namespace

// ---------------------------------------------------------------- text edit

TSqlTextEdit::TSqlTextEdit(QWidget* parent) : QPlainTextEdit(parent), m_gutter(new Gutter(this)) {
    QFont mono(QStringLiteral("Monospace"));
    // Where no family of that name exists, the hint asks for a typewriter face.
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Four spaces wide, measured after setFont so that it fits the font in use.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 4);
    new SqlHighlighter(document());
    // The width changes only when the line count gains a digit beyond three, but any change of the
    // count may be that moment.
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(gutterWidth(), 0, 0, 0); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        // A non-zero dy is a scroll: the drawn numbers are moved and only the uncovered strip is
        // painted. Otherwise the rows of the changed area are repainted.
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    // The signal fires only on a change, so the first margin is set by hand.
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

int TSqlTextEdit::gutterWidth() const {
    const int digits = int(QString::number(std::max(1, blockCount())).size());
    // Room for at least three digits keeps the text from shifting in short files. With digits 7
    // pixels wide, 1 to 999 lines give 8 + 21 = 29 pixels and 1000 lines give 36.
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

// The gutter is in no layout, so it is placed here, over the margin kept free by
// setViewportMargins.
void TSqlTextEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void TSqlTextEdit::paintGutter(QPaintEvent* event) {
    QPainter p(m_gutter);
    p.fillRect(event->rect(), QColor(0xee, 0xf0, 0xf4));
    p.setPen(QColor(0x70, 0x70, 0x80));
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in document coordinates; contentOffset turns it into the scrolled position
    // on screen.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    // Starts at the first visible block and stops below the area to repaint, so the cost depends
    // on the window and not on the length of the text.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible())
            p.drawText(0, top, m_gutter->width() - 4, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
        block = block.next();
        // Adds the height of the block just drawn, which was read before moving to the next one.
        top += height;
    }
}

// ---------------------------------------------------------------- editor with footer

TSqlEditor::TSqlEditor(QWidget* parent) : QWidget(parent), m_edit(new TSqlTextEdit), m_footer(new QLabel) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_footer);
    // Qt counts lines and columns from 0, so the start of the text shows as 1 and 1.
    const auto place = [this] {
        const QTextCursor c = m_edit->textCursor();
        m_footer->setText(
            QStringLiteral("Linha: %1   Coluna: %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
    };
    connect(m_edit, &QPlainTextEdit::cursorPositionChanged, this, place);
    place();
}

QString TSqlEditor::text() const {
    return m_edit->toPlainText();
}

// Replaces everything and clears the undo history. It works on a read-only editor too, so callers
// acting for the user check the flag first.
void TSqlEditor::setText(const QString& text) {
    m_edit->setPlainText(text);
}

bool TSqlEditor::isReadOnly() const {
    return m_edit->isReadOnly();
}

void TSqlEditor::setReadOnly(bool readOnly) {
    m_edit->setReadOnly(readOnly);
}

void TSqlEditor::insertText(const QString& text) {
    // Needed because the read-only flag stops typing, not changes made through a cursor.
    if (m_edit->isReadOnly()) return;
    // Replaces the selection if there is one; the user can undo it.
    m_edit->textCursor().insertText(text);
}

// ---------------------------------------------------------------- actions

TSqlEditorActions::TSqlEditorActions(TSqlEditor* editor, QWidget* window)
    : QObject(window), m_editor(editor), m_window(window) {
    QPlainTextEdit* edit = editor->edit();
    m_cut = new QAction(QStringLiteral("Cortar"), this);
    m_copy = new QAction(QStringLiteral("Copiar"), this);
    m_paste = new QAction(QStringLiteral("Colar"), this);
    m_clear = new QAction(QStringLiteral("Limpar"), this);
    m_open = new QAction(QStringLiteral("Abrir ficheiro SQL"), this);
    m_save = new QAction(QStringLiteral("Guardar ficheiro SQL"), this);
    connect(m_cut, &QAction::triggered, edit, &QPlainTextEdit::cut);
    connect(m_copy, &QAction::triggered, edit, &QPlainTextEdit::copy);
    connect(m_paste, &QAction::triggered, edit, &QPlainTextEdit::paste);
    connect(m_clear, &QAction::triggered, this, [this] {
        if (!m_editor->isReadOnly()) m_editor->setText(QString());
    });
    m_insert = new QMenu(QStringLiteral("Inserir SQL"), window);
    for (const TSqlSnippet& s : SqlInsertSnippets()) {
        const QString text = QString::fromLatin1(s.text);
        QAction* a = m_insert->addAction(QString::fromLatin1(s.caption));
        // The text is captured by value, since the action is triggered long after the loop
        // variable is gone.
        connect(a, &QAction::triggered, this, [this, text] { m_editor->insertText(text); });
    }
    chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(m_window, QStringLiteral("Abrir ficheiro SQL"), QString(),
                                            kSqlFilter);
    };
    chooseSaveFile = [this] {
        return QFileDialog::getSaveFileName(m_window, QStringLiteral("Guardar ficheiro SQL"), QString(),
                                            kSqlFilter);
    };
    connect(m_open, &QAction::triggered, this, [this] {
        // The chooser is read at each click, so one replaced after construction takes effect. An
        // unset chooser counts as a cancelled dialog.
        const QString file = chooseOpenFile ? chooseOpenFile() : QString();
        if (!file.isEmpty()) loadFile(file);
    });
    connect(m_save, &QAction::triggered, this, [this] {
        const QString file = chooseSaveFile ? chooseSaveFile() : QString();
        if (!file.isEmpty()) saveToFile(file);
    });
}

// Needs the exact caption as the menu shows it, and gives null when none matches.
QAction* TSqlEditorActions::insertAction(const QString& caption) const {
    for (QAction* a : m_insert->actions())
        if (a->text() == caption) return a;
    return nullptr;
}

// Copying and saving stay enabled, as they do not change the text.
void TSqlEditorActions::setEditable(bool editable) {
    m_editor->setReadOnly(!editable);
    for (QAction* a : {m_cut, m_paste, m_clear, m_open}) a->setEnabled(editable);
    m_insert->setEnabled(editable);
}

bool TSqlEditorActions::loadFile(const QString& fileName) {
    // Checked here as well, because the editor can be made read-only without going through
    // setEditable. On this and the open failure the current text is kept.
    if (m_editor->isReadOnly()) return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ErrorBox(QStringLiteral("Não foi possível abrir o ficheiro %1.").arg(fileName));
        return false;
    }
    const QByteArray data = f.readAll();
    // UTF-8 has to be tried first: any bytes decode as Latin-1, so the reverse order would never
    // find an error. A Latin-1 "ç" is the single byte E7, which is invalid UTF-8 before a plain
    // letter and leads to the second decoding.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    // Files written by older tools are Latin-1, like the databases.
    if (utf8.hasError()) text = QString::fromLatin1(data);
    m_editor->setText(text);
    return true;
}

bool TSqlEditorActions::saveToFile(const QString& fileName) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was. The text is written as UTF-8, even if it was loaded as
    // Latin-1.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_editor->text().toUtf8()) < 0 || !f.commit()) {
        ErrorBox(QStringLiteral("Não foi possível gravar o ficheiro %1.").arg(fileName));
        return false;
    }
    return true;
}

} // namespace kv
