#pragma once

// The customers' and suppliers' current-account ledgers as members of the analysis base
// (60100, 60200), and the document a ledger row stands for.

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/shell/engine/DocEditors.h"

#include <functional>

QVector<TAnaliseMembro> LedgersContasCorrentes();

// The document of a ledger row: each part from its link column when that is filled,
// else from the row's own (a manual number that is no number gives 0).
TDocKey ChaveDoMovimento(const std::function<QVariant(const QString& coluna)>& valor);
