#pragma once

// The records of the point-of-sale devices (terminals, cash registers, receipt
// printers, scales, customer displays): one row read at a time by code, their defaults
// and the ranges their numbers must keep. This system only keeps them; the
// point-of-sale program reads them. Their rights are those of the id 0.

#include "core/common/engine/RegistoDados.h"

#include <QString>

namespace kv {

class TFichaPos : public TRegistoDados {
public:
    enum class TTipo { Terminais, Caixas, Impressoras, Balancas, Visores };
    static constexpr int kMenu = 0;

    TFichaPos(TMyDM& dm, TTipo tipo, QObject* parent = nullptr);
    TTipo Tipo() const { return m_tipo; }
    static QString Tabela(TTipo tipo);

    // Whether the company has the bank accounts a cash register names.
    bool TemContas() const { return m_temContas; }

private:
    TTipo m_tipo;
    bool m_temContas = false;
};

// The ranges of the devices' numbers: field, caption, lowest, highest.
struct TLimitePos {
    const char* campo;
    const char* caption;
    int de;
    int a;
};
const QVector<TLimitePos>& LimitesPos(TFichaPos::TTipo tipo);

} // namespace kv
