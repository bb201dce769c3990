#pragma once

// A lot of an article: its rows of the lots' view by lot number (of one article, or of
// every article that has that number), what may be changed of it (observations and
// dates, written to its own row), and its stock per warehouse and movements.

#include "core/common/engine/RegistoDados.h"

#include <QString>

namespace kv {

class TFichaLotes : public TRegistoDados {
public:
    // The articles' menu id.
    static constexpr int kMenu = 10400;

    explicit TFichaLotes(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Stocks() const { return Satelite(QStringLiteral("Stocks")); }
    FibDataSet& Movimentos() const { return Satelite(QStringLiteral("Movimentos")); }
    // The rows of that lot (upper-cased), of that article when one is given (upper-cased).
    void Filtrar(const QString& lote, const QString& artigo);
};

} // namespace kv
