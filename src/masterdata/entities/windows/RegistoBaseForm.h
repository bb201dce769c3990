#pragma once

#include "core/forms/windows/ContentFormBaseSimpleGrid.h"
#include "masterdata/entities/engine/RegistoNotasAnexos.h"

#include <functional>
#include <memory>

class QLabel;
namespace kv::ui {
struct TGridView;
}

namespace kv {
class AnexosNotasBinding;
}

// What the notes and attachments registers share: the target of each row (its kind in
// "TABELA", the record in "REGISTO", chosen with the kind's picker, its name in the bar
// over the grid), the stamping of new rows and the saving of the batch.
class TRegistoBaseForm : public TContentFormBaseSimpleGridForm {
    Q_OBJECT
public:
    TRegistoBaseForm(TMyDM& dm, QWidget* parent, TRegistoTipo tipo);
    ~TRegistoBaseForm() override;

    // Chooses a record of a kind: its key as TABELA_PK holds it and its name; false when
    // nothing was chosen. The entity pickers are the default; an empty picker puts them
    // back. Answers the picker it replaces.
    using Picker = std::function<bool(TMyDM& dm, int tabelaId, QString& key, QString& nome)>;
    static Picker SetPicker(Picker picker);
    // The entity picker of the kind, with its button to the record window.
    static bool EntityPicker(TMyDM& dm, int tabelaId, QString& key, QString& nome);

    QLabel* lblNomeRegisto = nullptr;
    TRegistoLinhas& Linhas() { return *m_linhas; }
    kv::AnexosNotasBinding& Binding() { return *m_binding; }

    // The "REGISTO" button of the current row.
    void DataGridDBBTV1TABELA_PKPropertiesButtonClick();

protected:
    bool SaveData() override;
    void AfterOpen() override;
    // The grid's columns: the target, the note or attachment, the stamps.
    kv::ui::TGridView View() const;

private:
    void ShowNomeRegisto();
    void ApplyView();

    std::unique_ptr<TRegistoLinhas> m_linhas;
    std::unique_ptr<kv::AnexosNotasBinding> m_binding;
};
