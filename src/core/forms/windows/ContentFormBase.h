#pragma once

#include "core/common/engine/SchemaNames.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/RecordWindowSetup.h"
#include "core/shell/engine/DocEditors.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class QAbstractItemView;
class QBoxLayout;
class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class TPictureField;
class TEmbeddedSheet;

namespace kv {
class DataSet;
class FibDataSet;
namespace db {
class Transaction;
}
namespace ui {
class TDataBinder;
class TDataSetActions;
class TDBGrid;
struct TGridView;
class TRibbonGroup;
} // namespace ui
class TRegistoDados;
} // namespace kv

// A grid row as the document opener reads it: column name (upper case) → value; a
// column missing from the map is missing from the grid.
using TGridRowValues = QVariantMap;
// The focused row of a view over a data set, by field name; empty without one.
TGridRowValues FocusedRowValues(QAbstractItemView* view);

// The base of the master-record windows: one main data set `ibtPrincipal` over the
// record's table with its own read and update transactions, the open-locate-show
// sequence behind the access check, insert/change/delete guarded by rights, the
// duplicate-key check, searches by code and id, duplicating a record, the external
// folder and opening a document of a grid in its editor.
//
// A subclass sets the data set's statements, update table and generator, builds its
// pages in pcMain (the binder and TRecordLayout bind editors to the fields) and sets
// HelpContext to its menu id.
class TContentBaseForm : public TContentForm {
    Q_OBJECT
public:
    explicit TContentBaseForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TContentBaseForm() override;

    // ---- the main data set
    kv::FibDataSet* ibtPrincipal = nullptr;
    kv::db::Transaction& ReadTransaction() { return m_setup->ReadTransaction(); }
    kv::db::Transaction& UpdateTransaction() { return m_setup->UpdateTransaction(); }
    kv::ui::TDataBinder* Binder() const { return m_setup->binder; }
    kv::ui::TDataSetActions* alPrincipal = nullptr;
    // For detail data sets of subclasses (no data set of its own).
    kv::ui::TDataSetActions* alDetalhe = nullptr;

    // ---- pages
    QTabWidget* pcMain = nullptr;
    QWidget* tsIdentificacao = nullptr;

    // ---- bars and their commands
    kv::ui::TRibbonGroup* barRegisto = nullptr;
    kv::ui::TRibbonGroup* barNavegacao = nullptr;
    kv::ui::TRibbonGroup* barSistema = nullptr;
    kv::ui::TRibbonGroup* barPesquisa = nullptr;
    kv::ui::TRibbonGroup* barFicheiro = nullptr;
    kv::ui::TRibbonGroup* barFoto = nullptr;
    QAction* actDuplicar = nullptr;
    QAction* actImprimir = nullptr;
    QAction* actSair = nullptr;
    QMenu* mnuContexto = nullptr;
    QMenu* mnuPastaExterna = nullptr;
    QAction* actDefinirPasta = nullptr;
    QAction* actRemoverPasta = nullptr;
    QAction* actAbrirPasta = nullptr;
    QLineEdit* edtPesquisaID = nullptr;
    QLineEdit* edtPesquisaCodigo = nullptr;
    // "Carregar de Ficheiro" …, "Copiar" …: hidden until a subclass wires and shows them.
    QAction* FileAction(const QString& caption) const;
    QAction* PhotoAction(const QString& caption) const;

    // ---- fields
    QString fPrimaryKeyField = QStringLiteral("ID");
    QString fTablePrimaryKeyFields;
    QList<QAction*> ButtonList;
    QPointer<QWidget> EmbeddedFolhaCalculoForm;

    // ---- virtual operations, in slot order
    virtual void SetupView() {}
    virtual void BeforeOpenData() {}
    virtual void OpenPageData() {}
    virtual void CloseData();
    virtual bool OpenData();
    virtual bool LocateRecord(const QVariant& keyField, const QVariant& value);
    virtual void FillColumnsMenu(QMenu* links, int kind, const std::function<void(QAction*)>& onClick);
    virtual void FreeButtonList(QList<QAction*>& list);
    virtual void DuplicateRecord();
    virtual void SearchByCode(const QString& text);
    virtual void SearchByID(const QVariant& id);
    virtual void OpenDocumentFromGrid(QAbstractItemView* view);
    // True when the window was shown.
    virtual bool Execute(const QVariant& id);
    // True when the window was shown (and has been closed again).
    virtual bool ExecuteModal(const QVariant& id);

    // "Pesquisar" (object "actPesquisar", a large button of the "Pesquisa" bar): a row
    // being edited is cancelled first if the user agrees ("A tabela de <table> está em modo
    // edição, quer cancelar?"); then `pick` asks the window's picker for a key (invalid or
    // empty: nothing chosen) and the row with that value in `keyField` is shown. The button
    // goes into `bar` (the "Pesquisa" bar when none).
    QAction* AddSearchCommand(const QString& table, const QString& keyField, std::function<QVariant()> pick,
                              kv::ui::TRibbonGroup* bar = nullptr);
    void Pesquisar();

    // What the search boxes do with the typed text.
    void SearchCodeText(const QString& typed);
    void SearchIDText(const QString& typed);
    // The document of a grid row in its editor; true when an editor was given it.
    bool OpenDocumentFromRow(const TGridRowValues& row);

    // ---- the record kit
    // The window shows the record object: its main data set becomes ibtPrincipal with the
    // binder and the actions on it; opening, closing and locating go through the object,
    // and the moves go by key when it reads one row at a time.
    void UseRecord(kv::TRegistoDados& record);
    kv::TRegistoDados* Record() const { return m_record; }
    // A page of one of the record's satellites: its grid through the view, and a small bar
    // of its own over it (insert, save, change, cancel, delete), which acts on that grid
    // only and shows only with its page. The page goes into `tabs` (pcMain when none).
    kv::ui::TDBGrid* AddSatellitePage(const QString& satellite, const QString& caption,
                                      const kv::ui::TGridView& view, QTabWidget* tabs = nullptr);
    // The same bar and grid in a place of the caller's (a second level under a grid).
    // A satellite whose rows are only changed in place (`changeOnly`) has save and cancel.
    kv::ui::TDBGrid* AddSatelliteGrid(const QString& satellite, const QString& barCaption,
                                      const kv::ui::TGridView& view, QBoxLayout* into,
                                      bool changeOnly = false);
    // The page of all the records ("Todos os …"): the record's list, read when the page is
    // first shown; a double-click shows that record on the first page.
    kv::ui::TDBGrid* AddListPage(const QString& list, const QString& caption, const kv::ui::TGridView& view);
    // A read-only page of the record: read when first shown and following the row from
    // then on; a double-click opens the row's document in its editor. The page goes into
    // `tabs` (pcMain when none); it counts as shown when every tab set above it shows it.
    kv::ui::TDBGrid* AddAnalysisPage(const QString& satellite, const QString& caption,
                                     const kv::ui::TGridView& view, QTabWidget* tabs = nullptr);
    // A read-only satellite made active when that page is first shown (a chart over it);
    // made inactive again when the window's data closes.
    void ActivateWhenShown(QWidget* page, const QString& satellite);
    // Those pages shown right now made active (after an opening).
    void ActivateShownPages();
    // From now on a move closes the pages read when shown that are not shown then: only
    // what the user sees is read again, the rest when it is shown.
    void CloseHiddenPagesOnMove();
    // Runs `shown` whenever the page becomes the one shown by every tab set above it.
    void WhenPageShown(QWidget* page, std::function<void()> shown);
    bool IsPageShown(QWidget* page) const;
    // A small bar of a page's own commands, put into the page's layout (object name
    // "bar" + name): it shows only with its page, so its commands act on what is shown.
    QToolBar* AddPageBar(QBoxLayout* into, const QString& caption, const QString& name);
    // A ribbon bar whose commands act on one page: it shows only while that page does.
    void ShowBarWithPage(QWidget* bar, QWidget* page);
    // "Campos do Utilizador": a framed box per column ("gb" + column), titled by the field
    // catalogue's caption of the column in the record's table (" User1C " without one),
    // holding a date for a column ending in D, a number for N, a text otherwise. The boxes
    // fill `down` to a column (0: three to a row). A column ending in T is a choice from
    // its named list (`lists`, else the catalogue's). The page goes into `tabs`.
    QWidget* AddUserFieldsPage(QTabWidget* tabs, const QStringList& fields, int down = 0,
                               const QHash<QString, QString>& lists = {});
    QGroupBox* UserFieldBox(const QString& field) const;
    // A caption the company gives a user column: into the catalogue (and so the box's
    // title and the messages that name the column); empty gives the column's own name back.
    void SetUserFieldCaption(const QString& field, const QString& caption);
    // A page that says what this version of the program does not do yet.
    QWidget* AddUnavailablePage(const QString& caption, const QString& text, QTabWidget* tabs = nullptr);

    // ---- the record's spreadsheet (column FOLHA_CALCULO of the main data set)
    // The page (into `tabs`, pcMain when none) where the spreadsheet window is made the
    // first time the page is about to show (the page shows only when it could be made).
    // From then on the sheet follows the record: loaded when the page shows and after
    // every move, written by every post of a changed sheet. A move or a close with a
    // change made only in the sheet asks whether to keep it.
    QWidget* AddFolhaCalculoPage(QTabWidget* tabs = nullptr,
                                 const QString& caption = QString::fromUtf8("Folha de Cálculo"));
    QWidget* FolhaCalculoPage() const { return m_folhaPage; }
    // The sheet's operations once it is made; null before.
    TEmbeddedSheet* FolhaCalculo() const;
    bool HasUnsavedChanges() override;
    bool AskBeforeClose() override;
    void DiscardChanges() override;

    // ---- pictures: the photo bar acts on the picture `active` answers (the one of the
    // page shown; none: nothing happens). The file dialogs can be replaced (tests).
    void UsePictures(std::function<TPictureField*()> active);
    using PictureFileChooser = std::function<QString(QWidget* parent, bool save)>;
    static PictureFileChooser SetPictureFileChooser(PictureFileChooser chooser);
    // The picture file the chooser gives (empty when none), for a window's own picture
    // commands.
    static QString ChoosePictureFile(QWidget* parent, bool save);

    // "Importar de dados externos" (the create right): the import wizard (DataImport.h)
    // on the window's table in its update transaction, then the main data set read again.
    // Only while the main data set browses. The command goes into "Contexto".
    void ImportarDadosExternos();
    QAction* AddImportarDadosExternos();

    // ---- external folder (PASTA_REDE)
    void AbrirPastaExterna();
    void DefinirPastaExterna();
    void RemoverPastaExterna();
    // The folder dialog and the file explorer; tests put their own.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    using FolderOpener = std::function<bool(const QString& folder)>;
    static FolderChooser SetFolderChooser(FolderChooser chooser);
    static FolderOpener SetFolderOpener(FolderOpener opener);

public slots:
    void done(int result) override;

protected:
    // Before a new row is posted: refuses a key that already exists.
    void CheckDuplicateKey();

private:
    void buildBars();
    // Runs `changed` whenever a tab set above the page changes its page.
    void watchPage(QWidget* page, std::function<void()> changed);
    void satelliteBar(QBoxLayout* into, const QString& satellite, const QString& caption, kv::FibDataSet& ds,
                      bool changeOnly = false);
    void runAction(const std::function<void()>& f);

    // A page of pcMain holding a grid that shows the data set through the view from its
    // first opening on.
    kv::ui::TDBGrid* addGridPage(const QString& name, const QString& caption, kv::FibDataSet& ds,
                                 const kv::ui::TGridView& view, bool readOnly, QTabWidget* tabs = nullptr);
    kv::ui::TDBGrid* newGrid(const QString& name, kv::FibDataSet& ds, const kv::ui::TGridView& view,
                             bool readOnly);
    // An opening that failed, said once (a database failure through the data module).
    void reportOpeningFailure(const std::exception& e);
    // ContentFormBase_Folha.cpp
    void hookFolhaCalculo(kv::DataSet& ds);
    void folhaPageShown();
    void carregarFolha();
    void gravarFolha(kv::DataSet& ds);
    // The question about a change made only in the sheet; false: stay where it is.
    bool perguntarFolha();

    std::unique_ptr<TRecordWindowSetup> m_setup;
    QList<QGroupBox*> m_userFields;
    QString m_searchTable;
    QString m_searchKey;
    std::function<QVariant()> m_searchPick;
    kv::TRegistoDados* m_record = nullptr;
    QVector<QPair<QPointer<QWidget>, QString>> m_lazyPages;
    QList<QAction*> m_fileActions;
    QList<QAction*> m_photoActions;
    QPointer<QWidget> m_folhaPage;
    QTabWidget* m_folhaTabs = nullptr;
    int m_folhaTabAnterior = 0;
    bool m_folhaPerguntando = false, m_folhaEliminando = false, m_folhaFica = false, m_folhaAbrindo = false;
};
