#pragma once

// Postings a closed document is still missing. A save commits the document with its
// movement rows first; its postings (stock, current account, works) follow in units of
// their own, so a program ended between the two leaves a closed document whose postings
// never ran. V_DOCUMENTOS_POR_LANCAR lists them; every posting is repeat-safe, so they
// are simply run again when the company opens.

#include "documents/engine/DocUtils.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class TMyDM;

namespace kv::db {
class Database;
}

struct TLancamentoPendente {
    TDocItem Doc;
    QString Lancamento; // "STOCK", "CC" or "OBRA", as the view names it
    QString Erro;       // empty when it was posted
};

// The rate of a currency on a date (the data module's GetCambio); none when no rate is known.
using TCambioEm = std::function<std::optional<double>(const QString& moeda, const QDate& data)>;

// A settlement's bank posting needs the rate of the account's currency when the account
// is in neither the settlement's currency nor the base one (the rates live in the
// general database, out of the company procedure's reach).
bool ContaPrecisaDeCambio(const QString& moedaConta, const QString& moedaLiquidacao,
                          const QString& moedaBase);
// What stops such a posting without a rate: "Não existe câmbio da moeda USD para a data 2026-12-16."
QString SemCambioDaMoeda(const QString& moeda, const QDate& data);

// A posting the view names for a kind of a later subsystem (as "ENCOMENDA", the ordered
// quantities of an order): how it is run, in a unit of work of its own, throwing the data
// layer's error when it fails, and how the opening's log names it. Registered once at
// start-up; a later registration of the same name replaces the earlier one.
struct TLancamentoPendenteRegistado {
    QString nome;
    std::function<void(kv::db::Database& db, const QString& user, const TDocItem& doc)> lancar;
};
void RegistarLancamentoPendente(const QString& lancamento, TLancamentoPendenteRegistado l);

// Runs every posting the view lists on db, each in a unit of work of its own, as user;
// a settlement's bank posting into an account in a third currency takes its rate from
// `cambio`. Answers all of them, in the view's order, each with the failure that stopped it.
QVector<TLancamentoPendente> LancarDocumentosPendentes(kv::db::Database& db, const QString& user,
                                                       const TCambioEm& cambio = {});

// The company-opening step: posts what is pending on dm's company, logs each posting,
// and tells the user of those that still fail.
void LancarPendentesDaEmpresa(TMyDM& dm);

// Puts the document engine's work in the registries (the company-opening step).
void RegisterDocumentos();
