#pragma once

// The actions the works windows build alike: a large action whose image is its text's
// first letter, and the five row actions of a grid typed in place with their keys.

#include <QString>
#include <Qt>

class QAction;
class QObject;
class QWidget;
namespace kv::ui {
class TDataSetActions;
class TRibbonGroup;
} // namespace kv::ui

// An action of the window's ribbon named `name`; its image the first letter of `text`
// (an '&' aside) in the colour the name gives.
QAction* AccaoObras(QObject* parent, const char* name, const QString& text);

// "Inserir", "Guardar", "Alterar", "Cancelar" and "Eliminar" of `accoes` on `teclas` with
// I, G, A, C and E, acting anywhere in the window, as large or small buttons of `bar`.
void AccoesEdicao(QWidget& janela, kv::ui::TDataSetActions& accoes, Qt::KeyboardModifiers teclas,
                  kv::ui::TRibbonGroup& bar, bool grandes);
