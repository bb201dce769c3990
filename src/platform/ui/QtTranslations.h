#pragma once

namespace kv::ui {

// Qt's own texts (file dialogs, standard buttons, context menus) in Portuguese: the
// European catalogue first, the Brazilian one for what it lacks. False when neither is
// installed (the texts stay in English).
bool InstallQtTranslations();

} // namespace kv::ui
