#pragma once

// What the works movements register and its batch entry share: the movements grid of a
// kind with its buttons and headings' tree, the lines and attachments below it, the bars
// of the movement actions, and what the buttons of a movement's columns do.

#include "core/session/engine/MainModule.h"

#include <QString>
#include <QWidget>
#include <functional>

class TContentForm;
class TDetalhesMovimentoTabs;
namespace kv {
class DataSet;
class TMovimentosObras;
} // namespace kv
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
struct TGridView;
} // namespace kv::ui

// The movements' columns of a kind; the batch entry's name the works of each row.
kv::ui::TGridView VistaMovimentos(TRegMovTipoDlg tipo, bool lote);

// The movements grid over `movimentos` (its columns, the buttons of the entity, discount,
// tax, heading and notes columns; the batch's works column too) and, below it in a
// splitter, the lines and attachments, put in the window's body.
kv::ui::TDBGrid* MontarMovimentos(TContentForm& form, TRegMovTipoDlg tipo, bool lote, kv::DataSet& movimentos,
                                  TDetalhesMovimentoTabs* detalhes);

// The bars "Movimentos" (the five actions given) and "Navegação" (the four moves).
void BarrasMovimentos(TContentForm& form, kv::ui::TDataSetActions& accoes, const QList<QAction*>& movimentos);

// A button of a movement's column, on the movement in `m` under the kind's rules: the
// works' and the entity's pickers, "=%" on the discount, "%+" and "%-" on the tax rate
// (the number in the cell their argument), the heading's "X" and the notes. The row goes
// into edit where a value changes.
void BotaoMovimento(TMyDM& dm, kv::TMovimentosObras& regras, kv::DataSet& m, const QString& field,
                    int button);

// A window of each of the six kinds of value under the opener key
// "Add<prefixo>Movs<kind>Form" (Custos, Receitas, OrcamentosFor, OrcamentosCli,
// MedicoesCli, MedicoesFor), hosted in a tab and kept for the company: made by `criar`
// for its kind, run by `correr`.
void RegistarTiposMovimento(const char* prefixo, const char* classe,
                            const std::function<QWidget*(TMyDM&, TRegMovTipoDlg, QWidget*)>& criar,
                            const std::function<void(QWidget*)>& correr);

template <class Form> void RegistarTiposMovimento(const char* prefixo) {
    RegistarTiposMovimento(
        prefixo, Form::staticMetaObject.className(),
        [](TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent) -> QWidget* {
            return new Form(dm, tipo, parent);
        },
        [](QWidget* w) { static_cast<Form*>(w)->Execute(); });
}
