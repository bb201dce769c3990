#pragma once

// A seller's record: the VENDEDORES row read one at a time by code, its notes and
// attachments by its text key, the list of every seller, and its save rules.

#include "core/common/engine/RegistoDados.h"

namespace kv {

class TFichaVendedores : public TRegistoDados {
public:
    static constexpr int kMenu = 10300;
    static inline const QString kLigadoAEleMesmo =
        QStringLiteral("O vendedor não pode estar ligado a ele mesmo!!");

    TFichaVendedores(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }
    // The spreadsheet import's target, opened without a row (it only inserts).
    FibDataSet& Excel() const { return *m_excel; }
    FibDataSet& AbrirExcel();

private:
    FibDataSet* m_excel;
};

} // namespace kv
