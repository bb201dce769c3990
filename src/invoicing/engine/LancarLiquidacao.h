#pragma once

// The postings of a saved settlement by its key and side, in the caller's unit of work:
// the settlement editor and the settlement lists run the same calls. The procedures
// lock the header and test its flag themselves, so a second call posts nothing.

#include "documents/engine/DocClass.h"
#include "documents/engine/DocUtils.h"

#include <QDate>
#include <QVariant>

#include <optional>

class TMyDM;
namespace kv::db {
class Database;
class Transaction;
} // namespace kv::db

// Into the entity's current account on `data` (an invalid date: the settlement's own).
// The procedure's RESULTADO: 1 posted, 2 nothing to do (posted already, or a type without
// current-account movement). A missing or unsaved settlement raises.
int LancarLiquidacaoEmCC(kv::db::Transaction& tr, TTipoEntidade lado, const TDocItem& chave,
                         const QDate& data);

// Into its bank account (CB_PK), one movement per payment method; `cambioConta` is the rate
// of the account's currency when it is neither the settlement's nor the base one (else
// null). RESULTADO 1 posted, 2 nothing to do (no account, or posted already).
int LancarLiquidacaoEmBancos(kv::db::Transaction& tr, TTipoEntidade lado, const TDocItem& chave,
                             const QVariant& cambioConta);

// The rate the bank posting of a settlement in `moeda` dated `data` needs for account `pk`:
// null when none is needed (no account, an unknown one, or one in the settlement's or the
// base currency); nullopt, with `erro`, when one is needed and none is known or the account
// could not be read.
std::optional<QVariant> CambioDaContaLiquidacao(TMyDM& dm, kv::db::Database& db, const QString& pk,
                                                const QString& moeda, const QDate& data, QString& erro);
