#pragma once

#include "core/forms/windows/ContentForm.h"
#include "output/html/engine/HtmlSource.h"
#include "output/html/windows/HtmlEditorDialogs.h"

#include <QPointer>
#include <QTextEdit>
#include <QTextFormat>
#include <functional>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QTextTable;
class QToolButton;
class TRuler;
namespace kv {
class Field;
}
namespace kv::ui {
class TColorPickerController;
class TColorMapItem;
} // namespace kv::ui

// The editing control: Qt's rich text with the kept pieces drawn in place. Pictures come
// only from local files and embedded data, never from the network.
class THtmlEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit THtmlEdit(QWidget* parent = nullptr);
    // The picture of kept piece n.
    std::function<QVariant(int n)> KeptPicture;
    // The time the pictures of one document may take to load, in milliseconds: past it
    // the rest are left out and TimedOut is signalled once (a slow or huge file freezes
    // nothing).
    int PictureTimeBudget = 5000;
    // A new document: its pictures get the whole budget again.
    void ResetPictureTime();
    // "Mostrar Moldura": the outlines of tables and cells drawn, dashed, while editing,
    // also where the table has no border of its own.
    bool ShowFrames() const { return m_showFrames; }
    void SetShowFrames(bool on);
    // Pasted HTML goes through the same structural bound as a loaded document.
    void insertFromMimeData(const QMimeData* source) override;

signals:
    void TimedOut();

protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    qint64 m_pictureTime = 0;
    bool m_timedOut = false;
    bool m_showFrames = true;
};

// The HTML editor: article descriptions kept in a field, HTML files, and the base of the
// e-mail composer.
class THTMLEditorForm : public TContentForm {
    Q_OBJECT
public:
    explicit THTMLEditorForm(TMyDM& dm, QWidget* parent = nullptr);
    ~THTMLEditorForm() override;

    // Edits the field's HTML modally: true when closed with OK (the field then holds the
    // source when its data set could be written).
    bool Execute(kv::Field* ASourceField);

    virtual bool OpenDocument(const QString& fileName = QString());
    virtual bool SaveDocument();
    virtual bool IsModified() const;
    virtual bool NewDocument();

    // Replaces the document by `html`; false (a message shown, the document as it was)
    // when the bounds refuse it.
    bool SetSource(const QString& html);
    // The document's HTML: the source as given while the visual editor left it alone.
    QString Source() const;
    QString DocumentFileName() const { return m_fileName; }

    // ---- what the commands do
    void ClearDocument();
    bool InsertHtml(const QString& html);
    void InsertComment(const QString& text);
    // Inserts a control of a kind ("TextBox" …) named after FControlsID, which grows.
    void InsertControl(const QString& kind);
    void InsertTable(const THtmlTableProps& props);
    void ModifyTable(const THtmlTableProps& props);
    // The table at the caret (null outside one) and its properties for the dialog.
    QTextTable* CurrentTable() const;
    THtmlTableProps CurrentTableProps() const;
    kv::html::HtmlPage PageProps() const { return m_page; }
    void SetPageProps(const kv::html::HtmlPage& page);
    bool SetBackgroundImage(const QString& fileName);
    void ClearBackgroundImage();
    void SetBackgroundColor(const QColor& color);
    void SetTextSize(int size); // 0 "Muito pequeno" … 4 "Muito grande"
    void ViewSource();

    // The dialogs, made on first use and kept with the window.
    THtmlEditorTableForm* TableDialog();
    THtmlEditorCommentForm* CommentDialog();
    THtmlEditorHTMLForm* HtmlDialog();
    THtmlEditorPagePropertiesForm* PageDialog();
    THtmlEditorSourceForm* SourceDialog();

    // File choosers (tests put their own): the chosen path or empty.
    std::function<QString(const QString& filter)> ChooseOpenFile;
    std::function<QString(const QString& filter)> ChooseSaveFile;

    kv::Field* FSourceField = nullptr;
    bool FSaveToField = false;
    int FControlsID = 0;
    THtmlEdit* Editor = nullptr;
    TRuler* Ruler = nullptr; // in centimetres, over the control
    kv::ui::TColorPickerController* FFontColorPickerController = nullptr;
    kv::ui::TColorPickerController* FBackColorPickerController = nullptr;
    kv::ui::TColorMapItem* ColorTheme = nullptr;

    QAction *actNovo, *actAbrir, *actGuardar, *actGuardarComo, *actImprimir, *actPrevisao, *actConfigurar;
    QAction *actColar, *actCortar, *actCopiar, *actSelTudo, *actLimpar, *actDesfazer, *actRefazer;
    QAction* actTamanho[5];
    QAction *actCodigoFonte, *actMostrarMoldura, *actLinha, *actHiperligacao, *actImagem, *actCodigoHtml,
        *actComentario;
    QAction* actControlo[7];
    QMenu* ControlosMenu = nullptr;
    QAction *actInserirTabela, *actInserirLinha, *actInserirColuna, *actInserirCelulas, *actEliminarLinha,
        *actEliminarColuna, *actEliminarCelulas, *actUnirCelulas, *actDividirCelula, *actPropTabela;
    QAction *actEscolherImagem, *actLimparImagem, *actCorPagina, *actConfigurarPagina;
    QAction *actNegrito, *actItalico, *actSublinhado, *actRasurado, *actSuperior, *actInferior;
    QAction *actCorLetra, *actCorFundo, *actAumentar, *actDiminuir, *actTipoLetra;
    QAction *actMarcas, *actNumeracao, *actAumentarAvanco, *actDiminuirAvanco;
    QAction *actEsquerda, *actCentro, *actDireita, *actJustificar;
    QFontComboBox* FontName = nullptr;
    QComboBox* FontSize = nullptr;
    QLabel *PosPanel = nullptr, *StylePanel = nullptr, *ModifiedPanel = nullptr;

    bool HasUnsavedChanges() override;
    bool AskBeforeClose() override;
    void DiscardChanges() override {}

protected:
    // Enter reaching the window itself goes on to the control.
    void keyPressEvent(QKeyEvent* e) override;
    // Where a subclass puts its own controls above the editing control.
    QVBoxLayout* TopLayout() const { return m_top; }
    int AskSaveChanges();
    // The window's caption; by default the document's name and the program's title.
    virtual QString WindowCaption() const;
    // After every change of the display: caption, enabled commands, hints, pressed states.
    void Refresh();

private:
    void buildCommands();
    void buildRibbon();
    void setCharFormat(const QTextCharFormat& f);
    void setHtmlFontSize(int index);
    void setAlignment(Qt::Alignment a);
    void toggleList(QTextListFormat::Style style);
    void indent(int delta);
    void insertHyperlink();
    void insertPictureCommand();
    void tableDialog(bool modify);
    void pageDialog();
    void htmlDialog();
    void commentDialog();
    void print(bool preview);
    void pageSetup();
    void loadParsed(const QString& html);
    void applyPage();
    QVariant keptPicture(int n) const;

    QString m_fileName;
    QString m_source;     // as given, written back while m_pristine
    bool m_pristine = false;
    bool m_loading = false;
    std::vector<kv::html::HtmlKept> m_kept;
    kv::html::HtmlPage m_page;
    int m_textSize = 2;
    QVBoxLayout* m_top = nullptr;
    QPointer<THtmlEditorTableForm> m_table;
    QPointer<THtmlEditorCommentForm> m_comment;
    QPointer<THtmlEditorHTMLForm> m_html;
    QPointer<THtmlEditorPagePropertiesForm> m_pageDlg;
    QPointer<THtmlEditorSourceForm> m_sourceDlg;
};

// The one article editor of the run (made on first use; docked in `parent` when given).
THTMLEditorForm* CreateHTMLEditorForm(TMyDM& dm, QWidget* parent = nullptr);
// Installs the core's HTML editing service (called by RegisterOutput).
void RegisterHtmlEditor();
