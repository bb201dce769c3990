#pragma once

// An employee's record: the PESSOAL row read one at a time by code (always of the main
// branch), the pay per work unit, notes and attachments, the monthly
// records and the hours booked; every employee.

#include "core/common/engine/RegistoDados.h"

#include <QString>
#include <QVariant>

namespace kv {

class TFichaPessoal : public TRegistoDados {
public:
    static constexpr int kMenu = 40100;

    explicit TFichaPessoal(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Unidades() const { return Satelite(QStringLiteral("Unidades")); }
    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    // Present only when the company has the tables (false otherwise).
    FibDataSet& Info() const { return Satelite(QStringLiteral("Info")); }
    FibDataSet& Horas() const { return Satelite(QStringLiteral("Horas")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }

    QString NomeFornecedor(const QVariant& id) const;
};

// A month of the records as the chart names it: "2024, Março"; a month outside 1..12
// by its number ("2024, 13").
QString AnoMes(int ano, int mes);

} // namespace kv
