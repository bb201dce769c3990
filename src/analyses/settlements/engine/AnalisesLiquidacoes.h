#pragma once

// The settlement lists (by settlement, by settled item, by payment method) and the
// current-account lists (open items, ledgers), charts and ageing pivots, for customers
// and suppliers, as members.

#include "core/analysis/engine/AnaliseMembros.h"

// What a member's window adds to the base: postings, the settled document, the key of
// a current-account row's document.
enum class TVistaLiquidacoes { PorLiquidacao, Detalhe, Metodos, ContaCorrente, Outra };

// The six settlement lists, customers first.
QVector<TAnaliseMembro> AnalisesLiquidacoes();
// The four current-account lists, the two charts and the two pivots.
QVector<TAnaliseMembro> AnalisesContasCorrentes();
// The view a member of these is, by its opener key (Outra: none of the lists above).
TVistaLiquidacoes VistaDoMembro(const QString& chave);
