#pragma once

// The base of the works registers whose rows are typed in place and saved as they are
// left (works movements, equipment costs). Closing the window's own tab keeps that: with
// a row being typed it asks "Quer guardar as alterações que fez?" (Sim saves it, Não
// drops it, Cancelar stays). Every other way out (the program's quit, a change of user
// or company) asks the kit's "Quer sair e perder as alterações?", and Sim drops the row:
// nothing is written against the user's answer.

#include "core/forms/windows/ContentForm.h"

class TRegistoObrasForm : public TContentForm {
    Q_OBJECT
public:
    using TContentForm::TContentForm;

protected:
    // Saves what is being typed (detail rows first); false when it was refused (the row
    // stays as typed and the window open).
    virtual bool GuardarPendentes() = 0;
    // The window closed: the member closes its data.
    virtual void Fechado() {}
    bool AskBeforeClose() override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_fechoProprio = false;
};
