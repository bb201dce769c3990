#pragma once

// The one window behind every document fast list and picker. A fast list is a read-only
// grid of the documents of one category and side, hosted in a tab, from which a document
// is opened, started, previewed, printed, written to PDF or e-mailed, and the list
// printed or exported. A picker is the same window shown modally with a selection bar,
// filtered to an entity, a works, a series and its own condition; the accepted rows come
// back as document keys in the order they were selected.
//
// A kind derives from it, sets its side, category and caption (InitListMode), its select
// (SetListSQL: one view aliased V) and its columns, and calls FormCreate at the end of its
// constructor. Sorting and the filter row run on the server.

#include "core/forms/windows/ContentForm.h"
#include "documents/engine/DocUtils.h"
#include "platform/ui/GridView.h"

#include <QList>
#include <QString>
#include <QVariant>

class QAction;
class QMenu;
class QPushButton;
namespace kv {
class FibDataSet;
namespace ui {
class TDBGrid;
}
} // namespace kv

class TFastListDocsBaseForm : public TContentForm {
    Q_OBJECT
public:
    explicit TFastListDocsBaseForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TFastListDocsBaseForm() override;

    // ---- state
    int _LastUser = -1;
    QString _DocTipoDoc, _DocSerie, _DocVersao;
    int _DocAno = 0, _DocNumero = 0, _DocReportTipo = 0;
    bool ModoClientes = true;
    int TipoDocumento = 0;
    bool AutoFilter = false;
    // The documents accepted in the last selection, in selection order.
    QList<TDocItem> fSelectedDocs;
    QString PrintTitle;
    // The columns of the list as the base makes them; SetupListColumns changes them
    // before the grid takes them.
    kv::ui::TGridView VistaLista;
    // The focused document's type row (every column), open while a command uses it.
    QVariantMap TipoDocFocado;

    // ---- parts
    kv::FibDataSet* ibtDocList;
    kv::ui::TDBGrid* DocListGrid;
    QAction *NewDocBtn, *OpenDocBtn, *PreviewDocBtn, *PrintDocBtn, *PdfDocBtn, *EmailDocBtn, *PreviewListBtn,
        *CloseBtn;
    QMenu *ExportListMenu, *RowMenu;
    QWidget* SelectDocsBar;
    QPushButton *SelectAllBtn, *AcceptBtn, *CancelBtn;

    // Opens as a fast list (not modally).
    void Execute();
    // Opens modally as a picker; true when the user accepted (fSelectedDocs holds the
    // rows). Null entity or works and an empty series restrict nothing.
    bool SelectDocs(const QVariant& AEntidade, const QVariant& AObra, const QString& ASerie,
                    bool AMultiSelect, bool AAutoFilter);
    bool IsPicker() const { return m_picker; }

    // The focused document's key and report kind; false (said when the type is unknown)
    // when there is none or its category is neither opened nor printed here.
    bool GetFocusedDocKey(int& ANumero, int& AAno, int& ATipoRelatorio, QString& AVersao, QString& ASerie,
                          QString& ATipoDoc);
    void CollectSelectedDocs();
    // The user's layout and the company's filter settings, before each showing.
    void PrepareListView();
    // "Pré-Visualizar Lista" and "Exportar Lista" (0 text, 1 HTML, 2 spreadsheet, 3 XML),
    // each under its right.
    void PreviewList();
    void ExportList(int kind);
    // The list read again (the navigator's refresh).
    void Refrescar();

    // ---- virtual operations, in slot order
    virtual void InitListMode() {}
    virtual void SetListSQL() {}
    virtual void SetupListColumns() {}
    virtual void DoGridDoubleClick();
    virtual void AcceptSelection();
    virtual void OpenFocusedDoc();
    virtual void NewDoc() {}
    virtual void PrintFocusedDoc();
    virtual void ExportFocusedDocToPDF(QString& AFileName);
    virtual void EmailFocusedDoc();
    virtual void PreviewFocusedDoc();
    virtual void StoreGridLayout(int AUserId);
    virtual void RestoreGridLayout(int AUserId);
    virtual bool CanPrintDoc(int ANumero, int AAno, const QString& ATipoDoc, const QString& ASerie,
                             const QString& AVersao);
    virtual void ApplyExtraAutoFilter() {}
    virtual QString GetAutoFilter() = 0;
    virtual kv::SqlCondition BuildDocListFilter(const QVariant& AEntidade, bool AAutoFilter,
                                                const QString& ASerie, const QVariant& AObra);

protected:
    // The set-up once the kind has made itself: mode, caption, columns, select, fields.
    void FormCreate();
    // A picker's own set-up after FormCreate: caption, no ribbon, no row menu, the
    // selection bar.
    void FormCreatePicker(const QString& caption);

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRibbon();
    // Column widths that show every caption (with a sort mark).
    void AjustarColunas();
    // Runs a command on the focused document with its type row read; the row is let go
    // after, whatever happens.
    template <typename F> void comTipo(F&& f);
    bool m_picker = false;
};

// The picker of a category and side (a type's DESTINO: 0 customers, else suppliers);
// nullptr when none is registered. The kinds register theirs. `adjudicados`: the picker
// of awarded documents only (budgets), registered apart.
using TSelectDocsFactory = std::function<TFastListDocsBaseForm*()>;
void RegisterSelectDocsForm(int categoria, bool fornecedores, TSelectDocsFactory factory,
                            bool adjudicados = false);
TFastListDocsBaseForm* GetSelectDocsForm(int categoria, bool fornecedores, bool adjudicados = false);
