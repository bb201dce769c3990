#pragma once

// The views of an article unit's stock per warehouse and of its stock movements (a
// serial number's, a lot's): bands, captions and footer sums; columns a view does not
// name stay hidden.

#include "platform/ui/GridView.h"

kv::ui::TGridView VistaStocksArmazens();
kv::ui::TGridView VistaMovimentosStock();
