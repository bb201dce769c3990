#pragma once

// Registers the runners of the VAT-rate, payment-condition, formula, brand, currency and
// grid-type windows under their keys ("TTabelaIvasForm", "TCondPagForm", "TFormulasForm",
// "TMarcasForm", "TMoedasForm", "TTipoGrelhasForm").
void RegisterTabelasEspeciais();
