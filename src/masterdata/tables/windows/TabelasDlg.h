#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QHash>

class QAction;
class QMenu;

namespace kv {
class FibDataSet;
namespace ui {
class TDBGrid;
class TDataSetActions;
struct TGridView;
} // namespace ui
} // namespace kv

// The modal editor of a reference table: its grid is built at run time from the
// columns of whatever table it is given. The windows with fixed SQL derive from it and
// keep its rights, preview and export.
//
// The table name becomes SQL text (the select's macro TN and the generated statements)
// only after the catalogue has confirmed it is one of the company's tables.
class TTabelasForm : public TContentForm {
    Q_OBJECT
public:
    explicit TTabelasForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TTabelasForm() override;

    kv::FibDataSet* ibtTabelas = nullptr;
    kv::ui::TDBGrid* TabelasGrid = nullptr;
    kv::ui::TDataSetActions* DataSetActions = nullptr;
    QAction* PrintPreviewBtn = nullptr;
    QMenu* ExportMenu = nullptr;
    QAction* SairLargeButton = nullptr;

    // The menu id whose rights the window checks.
    int Categoria = 10700;

    // Edits the table in a modal window with that caption; returns when it closes.
    virtual void Execute(const QString& TableName, const QString& Titulo);
    // The windows with a fixed select, which ignore the table and caption.
    void Execute() { Execute(QString(), QString()); }
    // Execute without the showing: the access check, then the data opened and the
    // columns laid out. False when refused or when the name is not a table.
    virtual bool Prepare(const QString& TableName, const QString& Titulo);

    // "Pré-visualizar" and the "Exportar" entries (0 text, 1 HTML, 2 XLS, 3 XML, 4
    // simple XML), each behind its right.
    void PrintPreview();
    void ExportTo(int kind);

protected:
    // Whether the whole table is read again after each post.
    bool ReloadAfterPost = true;

    // For the windows with a fixed select: the access check, the caption, the data
    // opened and the columns laid out.
    bool PrepareFixed(const QString& caption);
    // Lays the grid's columns out: the window's view, then the schema's captions.
    void SetupColumns();
    // The column rules every table shares: ID, PK and FILIAL read-only, DESIGNACAO's
    // caption, LASTCHANGE hidden. A window adds its own columns to them.
    virtual void DescribeColumns(kv::ui::TGridView& view);
    // The fixed windows' modifying statements, made once the fields are known.
    virtual void Statements() {}
    void SetReadOnlyColumn(const QString& field, bool readOnly = true);

    virtual void BeforeInsert() { GuardInsert(); }
    virtual void BeforeEdit() { GuardEdit(); }
    // A row other records use is refused with the reason, before the rights' question.
    virtual void BeforeDelete();
    virtual void BeforePost();
    virtual void AfterPost();
    virtual void NewRecord() {}

private:
    void ShowAndClose();
    void StateChanged();
    // ID typed by the user (a text key no generator fills): editable on a new row.
    bool m_idTyped = false;
    QHash<QString, QString> m_schemaCaptions;
    bool m_statementsMade = false;
};

// What every reference table's grid shows alike: ID, PK and FILIAL read-only, DESIGNACAO's
// caption, LASTCHANGE hidden; the other columns as the table has them.
void DescribeReferenceColumns(kv::ui::TGridView& view);
