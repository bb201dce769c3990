#pragma once

// The billing analyses as members: a list by document, by VAT rate and by line, for
// each kind of document (sales and purchases, delivery notes, other documents) and
// each side.

#include "core/analysis/engine/AnaliseMembros.h"

enum class TTipoFacturacao { Facturas, Guias, Outros };
enum class TVistaFacturacao { Documento, Ivas, Artigos };

// The member of a kind, view and side (clientes: customers, else suppliers).
TAnaliseMembro AnaliseFacturacao(TTipoFacturacao tipo, TVistaFacturacao vista, bool clientes);
// The eighteen, kind by kind.
QVector<TAnaliseMembro> AnalisesFacturacao();
