#pragma once

// The HTML editor's dialogs: the code editor of the source and of "Inserir HTML", the
// table, comment and page dialogs.

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Tags, attribute values and comments in colour; comments silver italic.
class THtmlHighlighter : public QSyntaxHighlighter {
public:
    explicit THtmlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

// Plain text with HTML colouring: tab of four, no wrap.
class THtmlCodeEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit THtmlCodeEdit(QWidget* parent = nullptr);
};

// "HTML Source": the document's source; "Aceitar" hands the text back.
class THtmlEditorSourceForm : public QDialog {
    Q_OBJECT
public:
    explicit THtmlEditorSourceForm(QWidget* parent = nullptr);
    // True with the edited text in `sourceText` on "Aceitar"; "Fechar" leaves it.
    bool Execute(QString& sourceText);
    THtmlCodeEdit* Code = nullptr;
    QPushButton *btnAceitar = nullptr, *btnFechar = nullptr;
};

// "Inserir HTML": a piece of HTML for the caret; its text stays for the next use.
class THtmlEditorHTMLForm : public QDialog {
    Q_OBJECT
public:
    explicit THtmlEditorHTMLForm(QWidget* parent = nullptr);
    THtmlCodeEdit* Code = nullptr;
};

// "Inserir Comentário".
class THtmlEditorCommentForm : public QDialog {
    Q_OBJECT
public:
    explicit THtmlEditorCommentForm(QWidget* parent = nullptr);
    QPlainTextEdit* Texto = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

// A button showing a colour that opens the colour dialog on it; no colour at start.
class THtmlColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit THtmlColorButton(const QString& caption, QWidget* parent = nullptr);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);

private:
    QColor m_color;
};

// "Propriedades da Tabela": insert mode (defaults) or modify mode (filled by the window).
struct THtmlTableProps {
    int rows = 2, columns = 5;
    QString caption;
    int width = 75;
    bool widthPercent = true;
    int spacing = 1, padding = 1, align = 0, border = 1;
    QColor borderColor, background;
    QString backgroundImage; // a picture file, empty: none
    // The cell under the caret.
    bool hasCell = true;
    int cellWidth = 0, cellHeight = 0;
    bool cellWidthPercent = true, cellHeightPercent = false;
    int cellAlign = 0, cellVAlign = 0;
    bool noWrap = false;
    QColor cellBackground, cellBorderColor;
    QString cellBackgroundImage;
};

class THtmlEditorTableForm : public QDialog {
    Q_OBJECT
public:
    explicit THtmlEditorTableForm(QWidget* parent = nullptr);
    // Fills the fields; `modify` switches the buttons to "Modify"/"Close".
    void SetProps(const THtmlTableProps& p, bool modify);
    THtmlTableProps Props() const;

    QLineEdit *edLinhas, *edColunas, *edTitulo, *edLargura, *edSpacing, *edPadding, *edEspessura;
    QLineEdit *edCelLargura, *edCelAltura;
    QCheckBox *cbPercent, *cbCelPercentL, *cbCelPercentA, *cbNoWrap;
    QComboBox *cbAlinhamento, *cbCelAlinhamento, *cbCelVertical;
    THtmlColorButton *btnCorLimite, *btnCorFundo, *btnCorCelula, *btnCorLimiteCelula;
    // The table's background picture ("Imagem:") and the cell's (" Efeitos ", "Imagem de
    // Fundo:"), each chosen with its "..." button.
    QLineEdit *edImagem, *edCelImagem;
    QPushButton *btnImagem, *btnCelImagem;
    QPushButton *btnOk, *btnCancelar;
    QWidget* CellGroup = nullptr;
    QWidget* EffectsGroup = nullptr;
    // The picture chooser (tests put their own): a file, or empty; it starts in `folder`.
    std::function<QString(const QString& folder)> ChooseImage;
    // Where the picture chooser starts: the program's folder.
    QString ImageFolder;

private:
    void chooseImage(QLineEdit* into);
};

// "Propriedades da Página": the title and the four colours.
class THtmlEditorPagePropertiesForm : public QDialog {
    Q_OBJECT
public:
    explicit THtmlEditorPagePropertiesForm(QWidget* parent = nullptr);
    QLineEdit* edTitulo;
    THtmlColorButton *btnTexto, *btnLigacoes, *btnVisitadas, *btnActivas;
};
