#pragma once

// The bank movement analyses as members of the analysis bases: the listing (71101), the
// chart (71102) and the pivot (71103).

#include "core/analysis/engine/AnaliseMembros.h"

QVector<TAnaliseMembro> AnalisesBancos();
