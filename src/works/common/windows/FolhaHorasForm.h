#pragma once

// The base of the works sheets whose rows are changed in place, one record at a time
// ("Gestão de Horas de Pessoal", "Gestão de Utilização de Equipamentos"): the bars
// "Registo" ("Guardar e Sair", "Cancelar e Sair") and "Edição" (the row actions on Alt
// with I, G, A, C, E), the box that steps through the records (a row being typed is
// posted before another record is shown; a refusal keeps it), the rows' grid, and the
// sheet's end. Whatever way the sheet is left, what it wrote is committed, unless
// "Cancelar e Sair" is confirmed; the program's quit asks the kit's question first.

#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"

class QAction;
class QLayout;
class TObraKeyBox;
namespace kv {
class DataSet;
class TFolhaHoras;
} // namespace kv
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
struct TGridView;
} // namespace kv::ui

class TFolhaHorasForm : public TContentForm {
    Q_OBJECT
public:
    ~TFolhaHorasForm() override;

    // Needs the sheet's access right; the first record's rows, shown in the window's tab
    // or, on its own, modal.
    bool Execute();
    // A button of a row's column: the "X" of the heading clears it; on a row being typed
    // the notes' "..." edits them and the works' (and employee's) picker chooses.
    void BotaoColuna(const QString& field, int button);
    bool HasUnsavedChanges() override;

    kv::ui::TDBGrid* Grid = nullptr;
    kv::ui::TDataSetActions* Accoes = nullptr;
    QAction *actGuardarSair = nullptr, *actCancelarSair = nullptr;

public slots:
    void done(int result) override;

protected:
    using TContentForm::TContentForm;
    // Builds the sheet over `folha` (a child of the window) under the access right
    // `menu`: the bars, then `chave` over the folha's records, then `cabecalho` (more of
    // the header; may be null), then the grid.
    void Montar(kv::TFolhaHoras* folha, int menu, TObraKeyBox* chave, QLayout* cabecalho);
    // The rows' columns, given once the rows are open.
    virtual kv::ui::TGridView Vista() const = 0;
    // Each opening, the files open and the view given (`vistaNova` the first time).
    virtual void Preparar(bool vistaNova) { Q_UNUSED(vistaNova); }
    // Posts the row being typed (the grid's editor first); false, with the reason shown,
    // keeps it.
    bool GravarLinha();

private:
    kv::TFolhaHoras* m_folha = nullptr;
    TObraKeyBox* m_chave = nullptr;
    int m_menu = 0;
    // The sheet's transaction has ended (committed or rolled back).
    bool m_concluido = true;
    bool m_vista = false;
};

// The same buttons on a row `h` of another works grid (a batch's lines): true when
// `field` is one of them. A failure is thrown to the window's handler.
bool BotaoHoras(TMyDM& dm, kv::DataSet& h, const QString& field);
