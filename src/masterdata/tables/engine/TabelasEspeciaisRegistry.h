#pragma once

#include <QString>
#include <functional>

class TMyDM;

// How a reference-table opener runs a window of its own (the VAT rates, the payment
// conditions, the tree-code tables ...): its unit registers the runner under the key
// the opener table names, and the commands of those tables open through it from then on.
// An empty runner takes the window back: its commands are unavailable again.
void RegisterTabelaEspecial(const QString& key, std::function<void(TMyDM&)> run);
