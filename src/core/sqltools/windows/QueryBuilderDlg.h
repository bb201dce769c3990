#pragma once

#include "core/forms/windows/MenuButtons.h"
#include "core/sqltools/engine/QueryBuilder.h"
#include "platform/data/FilterCriteria.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMyDM;

namespace kv {

class DataSet;
class TSqlEditor;
class TSqlEditorActions;
namespace ui {
class TDBGrid;
}

// "Guardar Vista" for a query: name (capitals; the names already used are offered),
// description and whether it is private.
class TGuardarConsultaForm : public QDialog {
    Q_OBJECT
public:
    explicit TGuardarConsultaForm(const QStringList& names, QWidget* parent = nullptr);
    QComboBox* nomeBox() const { return m_nome; }
    QPlainTextEdit* descricaoBox() const { return m_descricao; }
    QCheckBox* privadoBox() const { return m_privado; }
    QString nome() const;
    QString descricao() const;
    bool privado() const;

public slots:
    // An empty name keeps the window open.
    void accept() override;

private:
    QComboBox* m_nome;
    QPlainTextEdit* m_descricao;
    QCheckBox* m_privado;
};

// "Gestão de Vistas da categoria 99910": the saved queries the user sees, to remove.
class TGerirConsultasForm : public QDialog {
    Q_OBJECT
public:
    TGerirConsultasForm(TSavedQueries store, QWidget* parent = nullptr);
    QTableWidget* grid() const { return m_grid; }
    void reload();
    // Removes the selected row after asking.
    void eliminar();

private:
    TSavedQueries m_store;
    QTableWidget* m_grid;
    QList<TSavedQuery> m_rows;
};

// The query builder "Consulta de Dados Avançada": a read-only query on the open company's
// database, built visually or typed, filtered, looked at, printed or exported, and kept
// as a saved query (VISTAS, category 99910).
class TQueryBuilderForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMenuId = TQueryBuilder::kCategoria;
    enum Page { PageConstrutor = 0, PageFiltro = 1, PageResultado = 2 };
    enum SubPage { SubPagePropriedades = 0, SubPageSql = 1 };

    explicit TQueryBuilderForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TQueryBuilderForm() override;

    // Right Acede 99910, then the window, modally; the editor takes typing only with
    // Altera 99910.
    bool Execute();
    // What Execute does before showing: the builder on the open company, the editor's
    // right, the saved-queries menu.
    void prepare();

    // The actions of the window.
    void NovaConsulta();
    void GerarSQL();
    void VerDados();
    void CriarRelatorio();
    void GuardarConsulta();
    void GerirConsultas();
    void AbrirConsulta(int id);
    void AplicarFiltro();
    void LimparFiltro();
    void PreVisualizar();
    // kind: 0 text, 1 HTML, 2 spreadsheet, 3 XML, 4 simple XML.
    void Exportar(int kind);

    // The visual builder's operations, as its controls call them.
    QString addTable(const QString& table);
    void removeTable(const QString& alias);
    void setColumnChecked(const QString& alias, const QString& column, bool checked);
    void addJoin(const TQueryJoin& join);
    void addFilterCondition(const QString& field, FilterOperator op, const QString& value);
    // The advanced filter as the control holds it.
    FilterCriteria filterCriteria() const;

    TQueryBuilder* builder() const { return m_builder.get(); }
    TSqlEditor* editor() const { return m_editor; }
    TSqlEditorActions* editorActions() const { return m_editActions; }
    QTabWidget* pages() const { return m_pages; }
    QTabWidget* subPages() const { return m_subPages; }
    QListWidget* tableList() const { return m_tableList; }
    QTreeWidget* designTree() const { return m_designTree; }
    QTableWidget* joinsGrid() const { return m_joins; }
    QTableWidget* fieldsGrid() const { return m_fields; }
    QCheckBox* distinctBox() const { return m_distinct; }
    QTableWidget* filterGrid() const { return m_filter; }
    QComboBox* filterConnector() const { return m_filterBool; }
    // The result grid: its filter row filters on the server ("cxFilter").
    ui::TDBGrid* resultGrid() const { return m_grid; }
    QTableView* resultView() const;
    QMenu* savedQueriesMenu() const { return m_savedMenu; }
    const TMenuButtonList& savedQueriesButtons() const { return m_vistas; }
    QAction* reportAction() const { return m_relatorio; }

    // Output steps; tests put their own here. The report designer belongs to the report
    // engine, which installs it; without it "Criar Relatório" stays off.
    std::function<void(DataSet&)> previewGrid;
    // Names the export file; unset, the export's save dialog asks.
    std::function<QString(int kind)> chooseExportFile;
    std::function<bool(const QStringList& names, QString* nome, QString* descricao, bool* privado)>
        askSaveQuery;
    using ReportDesigner = std::function<void(DataSet& rows, QWidget* parent)>;
    static ReportDesigner SetReportDesigner(ReportDesigner designer);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The company is about to change: whatever reads its database goes now.
    void companyClosing();
    void pageChanged(int index);
    void subPageChanged(int index);
    bool commonStep();
    void showResultado();
    void showFiltro();
    void rebuildSavedMenu();
    void refreshDesignViews();
    void refreshFields();
    void refreshJoinRow(int row);
    void writeJoinRow(int row);
    void syncEditorToBuilder();
    void syncBuilderToEditor();
    void dbFailure(const std::exception& e);
    DataSet* shownResult() const;

    TMyDM& m_dm;
    std::unique_ptr<TQueryBuilder> m_builder;
    TMenuButtonList m_vistas;
    bool m_syncing = false;
    int m_lastPage = PageConstrutor;

    QTabWidget* m_pages;
    QTabWidget* m_subPages;
    QListWidget* m_tableList;
    QTreeWidget* m_designTree;
    QTableWidget* m_joins;
    QTableWidget* m_fields;
    QCheckBox* m_distinct;
    TSqlEditor* m_editor;
    TSqlEditorActions* m_editActions;
    QComboBox* m_filterBool;
    QTableWidget* m_filter;
    ui::TDBGrid* m_grid;
    QMenu* m_savedMenu;
    QMenu* m_exportMenu;
    QAction* m_relatorio;
};

// Registers the command's opener ("EnsureQueryBuilderForm"): one query builder kept for
// the run. RegisterCoreWindows calls it.
void RegisterQueryBuilderOpener();

} // namespace kv
