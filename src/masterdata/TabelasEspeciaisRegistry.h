#pragma once

// The runners of the reference tables whose window is not the generic editor, by the
// openers' key.

#include <QString>
#include <functional>

class TMyDM;

void RegisterTabelaEspecial(const QString& key, std::function<void(TMyDM&)> run);
