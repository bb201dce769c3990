#pragma once

// A supplier's record: the entity record of the FORNECEDORES side, with the staff it
// employs; no cards, no question on a missing VAT number, no identity card check.

#include "masterdata/entities/engine/FichaEntidade.h"

namespace kv {

class TFichaFornecedores : public TFichaEntidade {
public:
    static constexpr int kMenu = 10100;
    static inline const QString kNIFRepetido =
        QStringLiteral("Já existe um fornecedor [%1] com o mesmo Contribuinte!\nQuer criar mesmo assim?");

    explicit TFichaFornecedores(TMyDM& dm, QObject* parent = nullptr);
};

} // namespace kv
