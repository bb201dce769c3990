#pragma once

// The entity listings as analysis members.

#include "core/analysis/engine/AnaliseMembros.h"

QVector<TAnaliseMembro> ListagensEntidades();
