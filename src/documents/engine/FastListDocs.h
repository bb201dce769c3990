#pragma once

// What the document fast lists and pickers decide without a window: the condition a
// picker puts on its list, and the report kind of a listed document.

#include "core/common/engine/DataSetConditions.h"

#include <QString>
#include <QVariant>
#include <optional>

// The picker's condition on the list (view alias V): the entity (in its column), the works
// and the series when given (a series "-" is documents without series), then the picker's
// own filter when asked for; joined with " AND ", values bound. Empty when nothing applies.
kv::SqlCondition FiltroListaDocs(const QVariant& entidade, const QVariant& obra, const QString& serie,
                                 const QString& filtroProprio,
                                 const QString& campoEntidade = QStringLiteral("ENTIDADE_ID"));

// The report kind a listed document of that category prints with; none for the
// categories a list neither opens nor prints (vouchers; measurement reports until their
// editor registers).
std::optional<int> TipoRelatorioListaDocs(int categoria);
