#pragma once

// The works analyses as members: the works list (and its in-line copy), the movement
// lists and the movement lists by article for each kind, the movements chart and the
// pivots of works, of movements and of movements by article.

#include "core/analysis/engine/AnaliseMembros.h"

namespace obras {
inline const QString kListagem = QStringLiteral("EnsureHostedListagemObrasForm");
inline const QString kListagemEmbutida = QStringLiteral("EnsureEmbeddedListagemObrasForm");
} // namespace obras

// The twenty-three members and the in-line works list.
QVector<TAnaliseMembro> AnalisesObras();
