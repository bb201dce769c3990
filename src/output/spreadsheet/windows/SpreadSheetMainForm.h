#pragma once

// The spreadsheet tool of the tools menu ("Folha de Cálculo"), hosted as a tab: a workbook
// of several sheets with the ribbon of file, editing, text and cell formatting and view
// commands. Its four document operations are virtual: the spreadsheet kept in a record
// (EmbeddedFolhaCalculoForm.h) is this window in another frame.

#include "core/forms/windows/ContentForm.h"
#include "output/spreadsheet/engine/SheetEdit.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QToolButton;
class TSheetGrid;

class TSpreadSheetMainForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenuId = 80200;
    static inline const QString kCaption = QString::fromUtf8("Folha de Cálculo");

    explicit TSpreadSheetMainForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TSpreadSheetMainForm() override;

    // ---- the document operations, in this order
    // The open dialog, then the file's workbook; a file that is no workbook is said
    // ("Ficheiro inválido: <name>") and what was shown stays.
    virtual void OpenSpreadSheet();
    // The save dialog, then the workbook written (.xlsx) with its companion (.xli).
    virtual void SaveSpreadSheetAs();
    virtual bool IsModified();
    // A workbook of one empty sheet; the caption names `name`.
    virtual void NewSheet(const QString& name);

    // A workbook when there is none, then the window shown.
    void Execute();

    // ---- the workbook and its grid
    kv::Workbook& Book() { return m_book; }
    kv::SheetCalc& Calc() { return *m_calc; }
    kv::SheetEditor& Editor() { return *m_editor; }
    TSheetGrid* SpreadBook = nullptr;
    QTabBar* SheetTabs = nullptr;
    int ActiveSheet() const;
    // A cell being edited in place.
    bool FIsEditorMode() const;
    // True while the ribbon is refreshed from the selection.
    bool FIsUpdate = false;

    // ---- commands (object names "act" + the caption's words)
    QAction *actNovo, *actAbrir, *actGuardar, *actDefinirArea, *actLimparArea, *actConfigurarPagina,
        *actPreVisualizar, *actImprimir, *actFechar;
    QAction *actCortar, *actCopiar, *actColar, *actDesfazer, *actRefazer;
    QAction *actEsquerda, *actCentro, *actDireita, *actNegrito, *actItalico, *actSublinhado, *actRasurado;
    QAction *actUnir, *actSeparar, *actLimites, *actSoma, *actOrdenarAZ, *actOrdenarZA;
    QAction *actInserirCelulas, *actInserirLinhas, *actInserirColunas, *actInserirFolha;
    QAction *actEliminarCelulas, *actEliminarLinhas, *actEliminarColunas, *actEliminarFolha;
    QAction *actFormatarCelulas, *actConverter;
    QAction *actRecalculoAutomatico, *actBarraFolhas, *actGrelha, *actTitulos, *actFormulas, *actNumerosColunas,
        *actRecalcular;
    QMenu *mnuDesfazer, *mnuRefazer, *mnuLimites, *mnuSoma, *mnuInserir, *mnuEliminar, *mnuFormatar,
        *mnuPopup;
    QToolButton* btnLimites = nullptr;
    QFontComboBox* FontName = nullptr;
    QComboBox* FontSize = nullptr;
    QComboBox* FontColor = nullptr;
    // The selection's name ("A1", or "R1C1") and "Texto = ", the cell's text.
    QLineEdit* edtReferencia = nullptr;
    QLineEdit* edtTexto = nullptr;

    // A workbook only to be looked at: no typing in its cells or in the text box, the
    // commands that change it off (a change asked for all the same is refused, and said).
    void SetReadOnly(bool readOnly);
    bool ReadOnly() { return m_editor->readOnly(); }

    // The ribbon follows the selection's top-left cell and the workbook's options.
    void RefreshFromSelection();
    // "Formatar Células...": the cell-format dialog over the selection, from its top-left
    // cell's style; what it changes is one step.
    void FormatarCelulas();
    // The summary of the selection by the tag (0 "SUM" … 4 "MIN") into the cell below it.
    void Summary(int tag);
    // The border preset of the tag on the selection.
    void Borders(int tag);
    // "Definir áre&a de impressão" (a single cell asks first).
    void DefinePrintArea();

    // The file choosers and the preview (tests put their own): the chosen path or empty.
    std::function<QString()> ChooseOpenFile;
    std::function<QString()> ChooseSaveFile;
    std::function<void(const kv::Workbook& book, int sheet)> ShowPreview;

protected:
    // The workbook replaced (undo list emptied, unchanged), shown from its active sheet.
    void ShowLoadedWorkbook();
    // A change refused by the sheet: said to the user.
    void Refused(const QString& message);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The cut, copy and paste commands' rule (the embedded sheet narrows it).
    virtual bool ClipboardEnabled() const;
    void RefreshCommands();
    void SetCaptionName(const QString& name);
    // Runs a change of the workbook, saying what the sheet refused.
    template <typename F> void Change(F&& change) {
        try {
            change();
        } catch (const kv::FormulaError& e) {
            Refused(e.message());
        } catch (const kv::SpreadsheetError& e) {
            Refused(QString::fromUtf8(e.what()));
        }
        AfterChange();
    }
    void AfterChange();

private:
    void buildCommands();
    void buildRibbon();
    void buildPopup();
    void fillTabs();
    void selectSheet(int index);
    kv::CellRange selection() const;
    void format(const kv::FontChange& change, const QString& description);
    void insertOrDelete(bool insert, std::optional<kv::ModifyKind> kind);
    void deleteSheet();
    void textTyped(const QString& text);
    void textDone();
    void applySize();
    void fillUndoMenu(QMenu* menu, bool undo);

    kv::Workbook m_book;
    std::unique_ptr<kv::SheetCalc> m_calc;
    std::unique_ptr<kv::SheetEditor> m_editor;
    bool m_textTyping = false;
};
