#pragma once

// The "Gerar Código de Barras 1" and "2" of the articles list and of the colour/size
// references list: the next bar code of the branch for every article (or reference) of
// the list, under its current conditions, that has none.

#include <QStringList>
#include <functional>

class TMyDM;
namespace kv {
class FibDataSet;
namespace db {
class Database;
}
} // namespace kv

// The articles' right: generating codes changes articles.
constexpr int kMenuArtigos = 10400;

// What the codes are written on: the articles (key CODIGO) or their colour/size
// references (key REFERENCIA; the reference's article is stamped as changed with it).
enum class TRegraCodigosBarras { Artigos, Referencias };

// The keys (CODIGO, or REFERENCIA for references) of every row of the list, not only the
// rows read so far, whose bar code `coluna` (1 or 2) is empty; '' counts as empty. A list
// whose select has no such column gives every row: the writing checks again.
QStringList ArtigosSemCodigoBarras(kv::FibDataSet& lista, int coluna,
                                   TRegraCodigosBarras regra = TRegraCodigosBarras::Artigos);

struct TResultadoCodigosBarras {
    int gerados = 0;        // codes written, in units already committed
    int semCodigoLivre = 0; // articles left without a code after every attempt
    bool cancelado = false;
    QString erro; // why it stopped; the open unit was rolled back
};

// Gives each article still without a code in `coluna` the branch's next article bar code,
// in units of a few hundred articles, each committed on its own and run again when it
// meets another user's writes. A code already on an article or a reference is not
// written and the next is taken, up to 11 times. `continuar` is told the articles done
// so far and stops the run when it answers false (what was done stays).
TResultadoCodigosBarras GerarCodigosBarras(kv::db::Database& db, const QString& filial, int coluna,
                                           const QStringList& artigos,
                                           const std::function<bool(int feitos)>& continuar = {},
                                           TRegraCodigosBarras regra = TRegraCodigosBarras::Artigos);

// The command of the list: the right to change articles, the branch's bar-code type,
// the question, the generation and what came of it. Returns the codes written; -1 when
// nothing was started.
int GerarCodigosBarrasListagem(TMyDM& dm, kv::FibDataSet& lista, int coluna,
                               const std::function<bool(int feitos, int total)>& progresso = {},
                               TRegraCodigosBarras regra = TRegraCodigosBarras::Artigos);
