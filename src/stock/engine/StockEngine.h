#pragma once

// Puts the stock subsystem's engine into the document kit's registries: the order kind
// of the kit (TDocKind::Of(tdEncomendas, …)), the reopening
// and voiding of orders (category 4: their ordered quantities taken back in the
// action's transaction, then ANULAR_ENCOMENDA) and the ordered quantities of a closed
// order still missing when a company opens; the production kind (category 9) and its
// reopening and voiding (ANULAR_PRODUCAO); the inventory kind (category 11). Called by RegisterStock() and by the engine
// tests; running it again changes nothing.
void RegisterStockEngine();
