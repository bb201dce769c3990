#pragma once

// How the document editors show a document's lines: one view per kind of document.

#include "documents/engine/DocClass.h"
#include "platform/ui/GridView.h"

// The line view of the editors of a category; the commercial one for a category whose
// kind has no view of its own yet.
const kv::ui::TGridView& GridViewDocLinhas(TTipoDocumento categoria);
// A kind of a later subsystem gives the view of its lines (built on the commercial one);
// registering again replaces it.
void RegistarVistaLinhas(TTipoDocumento categoria, const kv::ui::TGridView& vista);
// The commercial lines' view, for a kind to build its own on.
kv::ui::TGridView VistaLinhasComerciais();

// The look-up lists of the line columns: warehouses, units and VAT rates.
inline constexpr const char* kListaArmazensLinhas = "DOCLINHAS_ARMAZENS";
inline constexpr const char* kListaUnidadesLinhas = "DOCLINHAS_UNIDADES";
inline constexpr const char* kListaIvasLinhas = "DOCLINHAS_IVAS";
// A settlement item's kind: debit (0) or credit (1).
inline constexpr const char* kListaDebitoCredito = "LIQ_DEBITO_CREDITO";
