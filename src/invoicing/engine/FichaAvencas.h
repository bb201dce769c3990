#pragma once

// A retainer's record: the AVENCAS row read one at a time by code, its clients, and the
// list of every retainer. Its processing dates belong to the retainer invoicing: the
// record never writes them.

#include "core/common/engine/RegistoDados.h"

namespace kv {

class TFichaAvencas : public TRegistoDados {
public:
    static constexpr int kMenu = 10800;
    enum { PeriodoDias = 7 };
    TFichaAvencas(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Clientes() const { return Satelite(QStringLiteral("Clientes")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }

    enum class TCliente { NaoExiste, Activo, Inactivo };
    // A client by his text key, with his name.
    TCliente VerificarCliente(const QString& pk, QString* nome = nullptr) const;
    // The origin document chosen for the retainer being edited.
    void DefinirOrigem(const QString& tipo, const QString& serie, int numero, int ano);
};

} // namespace kv
