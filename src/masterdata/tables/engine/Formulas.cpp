/*
 * Runs a formula text through muParser and folds the outcome into one result struct. Quantities
 * without a value stay undefined, so naming one throws and the catch records a position. A value
 * refused by the float field check returns with erro set and valor still 0.
 */
#include "masterdata/tables/engine/Formulas.h"

#include "platform/data/FieldTypes.h"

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
        const double valor = parser.Eval();
        const QString erro = kv::floatValueError(valor, QString::fromUtf8(kCaptionResultadoFormula));
        if (!erro.isEmpty()) {
            r.ok = false;
            r.valorInvalido = true;
            r.erro = erro;
            return r;
        }
        r.valor = valor;
    } catch (const mu::Parser::exception_type& e) {
        r.ok = false;
        r.valor = 0;
        // GetPos counts from 0, so a fault at the first character is reported as 1.
        r.posicao = static_cast<int>(e.GetPos()) + 1;
    }
    return r;
}
