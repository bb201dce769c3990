#pragma once

// The bank movement analyses as members of the analysis bases: the listing (71101) and
// the chart (71102).

#include "core/analysis/engine/AnaliseMembros.h"

QVector<TAnaliseMembro> AnalisesBancos();
