#pragma once

// How fields show their values, and the names of their types.

#include "platform/data/DataSet.h"

#include <QString>

namespace kv {

// "#0" followed by "." and the decimals' zeros: 2 gives "#0.00".
QString DecimalsFormatMask(int decimals);
// Display "#,##0.00", edit "#0.00" for 2 decimals.
void SetFieldDecimals(Field* field, int decimals);

// Portuguese name of a field type ("Texto", "Inteiro", ...).
QString FieldTypeName(FieldType type);

} // namespace kv
