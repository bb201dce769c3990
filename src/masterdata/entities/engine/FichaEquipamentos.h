#pragma once

// An equipment's record: the EQUIPAMENTOS row read one at a time by code, its notes and
// attachments, its profitability, maintenance and usage; every equipment; the serial numbers it makes.

#include "core/common/engine/RegistoDados.h"

#include <QString>

namespace kv {

class TFichaEquipamentos : public TRegistoDados {
public:
    static constexpr int kMenu = 50100;

    explicit TFichaEquipamentos(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    FibDataSet& Info() const { return Satelite(QStringLiteral("Info")); }
    FibDataSet& Manutencoes() const { return Satelite(QStringLiteral("Manutencoes")); }
    FibDataSet& Horas() const { return Satelite(QStringLiteral("Horas")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }

    // An equipment being edited without serial number takes the next EAN-13 of the
    // prefix "211" (its counter is the database's, so two presses never give the same
    // code); false when nothing was written.
    bool GerarNumeroSerie();
};

} // namespace kv
