#pragma once

// The bank movement analyses as members of the analysis bases: the listing (71101).

#include "core/analysis/engine/AnaliseMembros.h"

QVector<TAnaliseMembro> AnalisesBancos();
