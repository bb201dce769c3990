#pragma once

// An insurance policy's record: the SEGUROS row read one at a time by code, its notes and
// attachments, the list of every policy, and what its insured object's type keeps.

#include "core/common/engine/RegistoDados.h"

namespace kv {

class TFichaSeguros : public TRegistoDados {
public:
    static constexpr int kMenu = 10600;
    // OBJECTO_TIPO: what the policy insures.
    enum TObjecto { Obra = 0, Equipamento = 1, Pessoa = 2, Outro = 3 };

    TFichaSeguros(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }
    // The object chosen in a picker of the row's type: its link and its name.
    void DefinirObjecto(const QVariant& id, const QString& nome);
    // The column linking an object of that type ("" for "Outro").
    static QString ColunaDoObjecto(int tipo);
};

} // namespace kv
