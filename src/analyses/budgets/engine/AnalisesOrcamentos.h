#pragma once

// The budget analyses as members: customer and supplier budgets by document, by article
// line and by cost line, and a pivot of budgets by document for each side.

#include "core/analysis/engine/AnaliseMembros.h"

enum class TVistaOrcamento { Documento, Artigos, Custos };

TAnaliseMembro AnaliseOrcamentos(TVistaOrcamento vista, bool clientes);
TAnaliseMembro PivotOrcamentos(bool clientes);
// The six lists and two pivots.
QVector<TAnaliseMembro> AnalisesOrcamentos();
