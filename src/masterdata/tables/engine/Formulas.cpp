#include "masterdata/tables/engine/Formulas.h"

#include <muParser.h>

TAvaliacaoFormula AvaliarFormula(const QString& formula, std::optional<double> a, std::optional<double> b,
                                 std::optional<double> c) {
    TAvaliacaoFormula r;
    const QString texto = formula.trimmed();
    if (texto.isEmpty()) return r;
    try {
        mu::Parser parser;
        const std::pair<const char*, std::optional<double>> quantidades[] = {{"A", a}, {"B", b}, {"C", c}};
        for (const auto& [nome, valor] : quantidades)
            if (valor) parser.DefineConst(nome, *valor);
        parser.SetExpr(texto.toStdString());
        r.valor = parser.Eval();
    } catch (const mu::Parser::exception_type& e) {
        r.ok = false;
        r.valor = 0;
        r.posicao = static_cast<int>(e.GetPos()) + 1;
    }
    return r;
}
