#pragma once

// A customer's record: the entity record of the CLIENTES side, with cards, the questions
// on a missing VAT number and a repeated identity card, and the invoicing block.

#include "masterdata/entities/engine/FichaEntidade.h"

namespace kv {

class TFichaClientes : public TFichaEntidade {
public:
    static constexpr int kMenu = 10200;
    static inline const QString kNIFRepetido =
        QStringLiteral("Já existe um cliente [%1] com o mesmo Contribuinte!\nQuer criar mesmo assim?");
    static inline const QString kBIRepetido =
        QStringLiteral("Já existe um cliente [%1] com o mesmo número de B.I.!\nQuer criar mesmo assim?");

    explicit TFichaClientes(TMyDM& dm, QObject* parent = nullptr);
};

} // namespace kv
