#pragma once

// Bulk changes of a budget in memory: the two margins of its lines and the prices of its
// cost rows, over one line, the current line's top chapter or the whole budget. The
// ranges and filters are predicates over the rows (a quote in a code is a character).

#include <QString>
#include <optional>

namespace kv {
class MemTable;
}

enum class TOrcAplicacao { Linha, Capitulo, Orcamento };
enum class TOrcOperacao { Substituir, Adicionar, Subtrair };
enum class TOrcCondicao { Todos, SoZeros };

struct TOrcMargensOpcoes {
    TOrcAplicacao Aplicacao = TOrcAplicacao::Linha;
    TOrcOperacao Operacao = TOrcOperacao::Substituir;
    TOrcCondicao Condicao = TOrcCondicao::Todos;
    bool KBase = false, KExtra = false;
    double ValorKBase = 0, ValorKExtra = 0;
};

// K_Base and K_Extra of the lines in range (the current line of `linhas` for Linha; the
// lines of its prefix and top chapter, in whatever order the table shows them, for
// Capitulo; every line for Orcamento), each only when ticked and, for SoZeros, at 0.
// Each changed line is posted (the editor's events recalculate it). The current line and
// the controls stay as they were. Answers how many lines changed.
int AlterarMargens(kv::MemTable& linhas, const TOrcMargensOpcoes& opcoes);

struct TOrcValoresOpcoes {
    TOrcAplicacao Aplicacao = TOrcAplicacao::Linha;
    TOrcOperacao Operacao = TOrcOperacao::Substituir;
    TOrcCondicao Condicao = TOrcCondicao::Todos;
    // "%" (Percentagem of the price) rather than "$" (Valor).
    bool PorPercentagem = false;
    double Valor = 0, Percentagem = 0;
    // Only the rows of this article code, when given, and of this line type (0-4).
    QString Artigo;
    std::optional<int> TipoArtigo;
};

// What refuses the options, as the window shows it; empty when they can be applied.
QString ValidarAlteracaoValores(const TOrcValoresOpcoes& opcoes);

// The prices of the cost rows (`custos`) of the lines in range, taken from the current
// line of `linhas` (Linha: its cost rows; Capitulo: those of the lines of its prefix and
// top chapter, sub-chapters included; Orcamento: all), of the article and type when given,
// at 0 for SoZeros: replaced by, raised or lowered by the value, or raised or lowered by
// the percentage of the price. A row that cannot be posted is left as it was and the
// others go on. Nothing for refused options. Answers how many rows changed; their totals
// follow at the next recalculation.
int AlterarValoresCustos(kv::MemTable& linhas, kv::MemTable& custos, const TOrcValoresOpcoes& opcoes);
