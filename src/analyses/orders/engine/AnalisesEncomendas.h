#pragma once

// The order analyses as members: lists by document, by line, by VAT rate and by
// colour/size cell, charts by document, by line and by VAT rate, and pivots by the four
// views, for customers and suppliers. Besides amounts they show how far each order is
// satisfied, as the order postings stored it.

#include "core/analysis/engine/AnaliseMembros.h"

enum class TVistaEncomendas { Documento, Artigos, Ivas, Grelhas };

// The list of a view and side (clientes: customers, else suppliers).
TAnaliseMembro AnaliseEncomendas(TVistaEncomendas vista, bool clientes);
// The twenty-two: eight lists, six charts, eight pivots.
QVector<TAnaliseMembro> AnalisesEncomendas();
