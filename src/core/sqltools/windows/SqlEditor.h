#pragma once

#include <QObject>
#include <QPlainTextEdit>
#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace kv {

// A plain-text editor for SQL: keywords, strings and comments coloured, line numbers
// in a gutter at the left.
class TSqlTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSqlTextEdit(QWidget* parent = nullptr);
    int gutterWidth() const;
    void paintGutter(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_gutter;
};

// The editor with its footer (line and column of the cursor).
class TSqlEditor : public QWidget {
    Q_OBJECT
public:
    explicit TSqlEditor(QWidget* parent = nullptr);
    TSqlTextEdit* edit() const { return m_edit; }
    QLabel* footer() const { return m_footer; }
    QString text() const;
    void setText(const QString& text);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    // Puts the text in place of the selection.
    void insertText(const QString& text);

private:
    TSqlTextEdit* m_edit;
    QLabel* m_footer;
};

// The editing actions over an editor, shared by the SQL console and the query builder:
// "Cortar", "Copiar", "Colar", "Limpar", the "Inserir SQL" menu and the SQL files.
class TSqlEditorActions : public QObject {
    Q_OBJECT
public:
    TSqlEditorActions(TSqlEditor* editor, QWidget* window);

    QAction* cut() const { return m_cut; }
    QAction* copy() const { return m_copy; }
    QAction* paste() const { return m_paste; }
    QAction* clear() const { return m_clear; }
    QAction* openFile() const { return m_open; }
    QAction* saveFile() const { return m_save; }
    QMenu* insertMenu() const { return m_insert; }
    // The action of an "Inserir SQL" button by its caption.
    QAction* insertAction(const QString& caption) const;

    // Editing off: only copying and saving stay.
    void setEditable(bool editable);

    // The file dialogs; tests put their own answer here (empty: cancelled).
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;
    // Reads the file into the editor (UTF-8, else Latin-1) / writes the editor to it (UTF-8).
    bool loadFile(const QString& fileName);
    bool saveToFile(const QString& fileName);

private:
    TSqlEditor* m_editor;
    QWidget* m_window;
    QAction* m_cut;
    QAction* m_copy;
    QAction* m_paste;
    QAction* m_clear;
    QAction* m_open;
    QAction* m_save;
    QMenu* m_insert;
};

} // namespace kv
