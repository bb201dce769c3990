#pragma once

// What the settlement editor's files share.

#include <QLocale>
#include <QString>

namespace liquidacoes_int {

constexpr int kTipoRelatorioLiquidacoes = 12;

inline QString Dinheiro(double v) {
    return QLocale(QLocale::Portuguese, QLocale::Portugal).toString(v, 'f', 2);
}

// A flag up while the editor reacts to its own change.
struct Reagindo {
    bool& b;
    explicit Reagindo(bool& f) : b(f) { b = true; }
    ~Reagindo() { b = false; }
};

} // namespace liquidacoes_int
