#pragma once

// The billing charts and pivots as members, over the billing lists' selects: a chart and
// a pivot by document, by VAT rate and by line, for each kind of document and each side.

#include "analyses/billing/engine/AnalisesFacturacao.h"

TAnaliseMembro GraficoFacturacao(TTipoFacturacao tipo, TVistaFacturacao vista, bool clientes);
TAnaliseMembro PivotFacturacao(TTipoFacturacao tipo, TVistaFacturacao vista, bool clientes);
// The eighteen charts and eighteen pivots.
QVector<TAnaliseMembro> GraficosPivotsFacturacao();
