#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/richtext/windows/TextEditorDialogs.h"

#include <QPointer>
#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class QTextCharFormat;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TRichEdit;
class TRuler;
namespace kv::ui {
class TColorPickerController;
class TColorMapItem;
} // namespace kv::ui

// The word-processing window of rich text (RTF) and plain text: the free text editor of
// the tools menu, hosted as a tab, and the base of the editors that keep their texts
// elsewhere (they override the document operations).
class TTextEditorForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenuId = 80800;
    static inline const QString kDefaultName = QStringLiteral("Documento1.rtf");

    TTextEditorForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TTextEditorForm() override;

    // ---- the document operations, overridden by the editors built on this one
    virtual void SetDocumentFileName(const QString& fileName);
    // Empty: asks for the file. False when nothing was opened.
    virtual bool OpenDocument(const QString& fileName);
    virtual bool SaveDocument(bool saveAs, bool plainText);
    // kv::AnswerYes, AnswerNo or AnswerCancel.
    virtual int AskSaveChanges();
    virtual bool Execute();

    void SetEditorModified(bool modified);
    QString DocumentFileName() const { return m_fileName; }
    // The name the ribbon shows (the file name without its folder).
    QString DocumentName() const { return m_documentName; }

    // The control of the document on screen.
    TRichEdit* Editor = nullptr;
    TRuler* Ruler = nullptr;

    // ---- commands
    QAction *actNovo, *actAbrir, *actGuardar, *actGuardarRtf, *actGuardarTexto, *actImprimir, *actSair;
    QAction *actDesfazer, *actCortar, *actCopiar, *actColar, *actLimpar, *actSelTudo;
    QAction *actLocalizar, *actSubstituir, *actTipoLetra, *actParagrafo;
    QAction *actNegrito, *actItalico, *actSublinhado, *actRasurado, *actAumentar, *actDiminuir;
    QAction *actSuperior, *actInferior, *actMarcas, *actEsquerda, *actCentro, *actDireita, *actProtegido;
    QAction *actCorLetra, *actInserirImagem, *actOptions;
    QAction *actAzul, *actPreto, *actCinza, *actRibbonForm, *actAppButton, *actQatVisivel, *actQatAcima,
        *actQatAbaixo;
    QFontComboBox* FontName;
    QComboBox* FontSize;
    QMenu* SymbolMenu; // "Simbolos": one action per character, its code in data()
    QMenu* RecentMenu; // the recent documents
    QToolButton* Bloqueado;
    QLabel *LinePanel, *ColumnPanel, *ModifiedPanel;
    QColor FontColor;
    // The text colour: its gallery and the gallery of colour maps ("Tema de Cores").
    kv::ui::TColorPickerController* ColorPicker = nullptr;
    kv::ui::TColorMapItem* ColorTheme = nullptr;

    // The dialogs: a find and a replace dialog kept with the window, made on first use.
    TFindReplaceDlg* FindDialog();
    TFindReplaceDlg* ReplaceDialog();
    // What the dialogs do, callable without them.
    bool FindNext(TFindReplaceDlg* dialog);
    void ReplaceOne(TFindReplaceDlg* dialog);
    void ReplaceAll(TFindReplaceDlg* dialog);

    // A symbol (its Unicode code) or a picture file put straight into the document; the
    // clipboard is left alone.
    void InsertSymbol(char32_t code);
    bool InsertPicture(const QString& fileName);
    // The paragraph dialog on the current paragraph (`prepare` sets its fields, for
    // tests; the dialog then runs modally).
    void EditParagraph(const std::function<void(TParaFormatDlg&)>& prepare = {});

    // The file choosers (tests put their own): open or save with the filter and the
    // proposed name, answering the chosen path or empty.
    std::function<QString(const QString& filter, const QString& name)> ChooseOpenFile;
    std::function<QString(const QString& filter, const QString& name)> ChooseSaveFile;
    std::function<QString()> ChoosePicture;

    // The recent documents, newest first.
    QStringList RecentDocuments() const;
    // The ribbon's look as the options dialog and the "Aspecto" page set it.
    void SetColorScheme(const QString& schemeName);
    QString ColorSchemeName() const;
    TScreenTipOptions ScreenTips() const { return m_tips; }
    void SetScreenTips(const TScreenTipOptions& tips);

    bool HasUnsavedChanges() override;
    bool AskBeforeClose() override;
    void DiscardChanges() override {}

protected:
    // Sets the control that the commands act on (the editors of several texts switch it).
    void SetCurrentEditor(TRichEdit* editor);
    // Wires a control to the window's refreshes.
    void WireEditor(TRichEdit* editor);
    // Where the controls live: the frame under the ruler.
    QVBoxLayout* EditorFrame() const { return m_editorFrame; }
    // Refreshes from the selection and from the modified state.
    void RefreshSelection();
    void RefreshModified();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void activateEvent();
    void changeEvent(QEvent* e) override;

private:
    void buildCommands();
    void buildRibbon();
    void buildStatusBar();
    void fillSymbols();
    void novo();
    void setCharFormat(const QTextCharFormat& format);
    void setSelectionFont();
    void setSelectionSize(const QString& text);
    void setAlignment(QAction* button);
    void setVertical();
    void toggleBullets();
    void toggleProtected();
    void chooseFont();
    void pickColor(const QColor& color);
    void insertPictureCommand();
    void print();
    void toggleLocked(bool locked);
    void showOptions();
    void placeQuickAccess();
    void addRecent(const QString& fileName);
    void fillRecentMenu();
    void openFind(bool replace);
    void moveDialogOffCaret(QWidget* dialog);
    bool writeFile(const QString& fileName, const QByteArray& bytes);
    void contextMenu(const QPoint& pos);

    QString m_fileName;
    QString m_documentName;
    bool m_updating = false;
    TScreenTipOptions m_tips;
    QPointer<TFindReplaceDlg> m_find, m_replace;
    QVBoxLayout* m_editorFrame = nullptr;
    QStatusBar* m_status = nullptr;
    QToolBar* m_quickAccess = nullptr;
    QToolButton* m_colorButton = nullptr;
};

// The window registered under its command's opener ("TTextEditorForm").
void RegisterTextEditor();
