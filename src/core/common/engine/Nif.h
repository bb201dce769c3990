#pragma once

// The Portuguese tax number (NIF), checked without the network: nine digits, a first
// digit (or pair) the tax authority gives out, and the modulo-11 check digit. A
// number of another country is not checked here.

#include <QString>

namespace kv {

// Whether the entity's number is a Portuguese one: its country is Portugal ("PT",
// "PRT" or "Portugal") or not given.
bool NifDePortugal(const QString& pais);
// Nine digits (blanks and a leading "PT" aside) that start as the authority's numbers
// do and end in their check digit.
bool NifPortuguesValido(const QString& nif);
// The question asked before a Portuguese number that fails the check is stored; empty
// when there is nothing to ask (no number, another country, a valid number).
QString PerguntaNifInvalido(const QString& pais, const QString& nif);
// Asks that question when there is one: true when the number may be stored (nothing
// to ask, or "Sim"; the box's default is "Não").
bool ConfirmarNif(const QString& pais, const QString& nif);

} // namespace kv
