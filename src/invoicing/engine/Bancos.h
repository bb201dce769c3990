#pragma once

// The treasury's master data: the banks, by the user's code, and the company's bank
// accounts, by their key; each a record read one row at a time with the list of all.
// The accounts' totals are the database's (the movements keep them): never written here.

#include "core/common/engine/RegistoDados.h"

class TMyDM;

namespace kv {

class TFichaBancos : public TRegistoDados {
public:
    static constexpr int kMenu = 60610;
    TFichaBancos(TMyDM& dm, QObject* parent = nullptr);
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }
};

class TFichaContas : public TRegistoDados {
public:
    static constexpr int kMenu = 60650;
    TFichaContas(TMyDM& dm, QObject* parent = nullptr);
    FibDataSet& Todas() const { return Lista(QStringLiteral("Todas")); }
};

// The look-up lists of the accounts' window: banks ("BK_BANCOS"), holders
// ("BK_TITULARES"), account types ("BK_TIPOS_CONTA"), the movements' headings
// ("BK_RUBRICAS"); the currencies are "ENT_MOEDAS".
void DefinirListasBancos(TMyDM& dm);

} // namespace kv
