#pragma once

// The billing analyses by the details of a line: a list by colour/size cell, by serial
// number and by lot for each kind of document and each side, and a pivot by colour/size.

#include "analyses/billing/engine/AnalisesFacturacao.h"

enum class TDetalheFacturacao { Grelhas, NumSeries, Lotes };

TAnaliseMembro AnaliseFacturacaoDetalhe(TTipoFacturacao tipo, TDetalheFacturacao detalhe, bool clientes);
TAnaliseMembro PivotFacturacaoGrelhas(TTipoFacturacao tipo, bool clientes);
// The eighteen lists and six pivots.
QVector<TAnaliseMembro> AnalisesFacturacaoDetalhe();
