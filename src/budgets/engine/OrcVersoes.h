#pragma once

// The versions of a budget: a new one copied from a stored version, and the award of a
// version with its launch into the works, each in one unit of work.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kv::db {
class Database;
class Transaction;
} // namespace kv::db

struct TChaveVersao {
    QString tipo, serie;
    int ano = 0, numero = 0;
    QString versao;
};

// The letter of the version after the highest one stored: "A" for none (or a digit),
// the next letter up to "Z"; empty after "Z" (no more versions).
QString ProximaVersao(const QString& maior);

struct TNovaVersao {
    enum class Resultado { Criada, Limite, Falhou };
    Resultado resultado = Resultado::Falhou;
    QString versao; // the letter created
    QString erro;   // the database's reason, when it failed
};

// Copies what is stored for `origem` (master, lines, cost rows and VAT rows) into the next
// version of the budget, open, not awarded, dated `hoje`, its origin the source's date.
// All or nothing: a failure leaves no row of the new version. A letter another user took
// meanwhile makes it take the next one.
TNovaVersao CriarNovaVersao(kv::db::Database& db, const TChaveVersao& origem, const QString& operador,
                            const QDate& hoje, const QDateTime& agora);

// The award of a closed version (ADJUDICAR_ORCAMENTO, when it is not awarded yet) and,
// when `lancar`, its launch into its works (SAVE_ORCAMENTO_EM_OBRA), in one unit of work.
// Answers the award's RESULTADO (2: it was already awarded; -1 when the version is
// missing; 0 refused) — the launch runs only for 1 and 2.
int AdjudicarOrcamento(kv::db::Database& db, const TChaveVersao& v, const QDate& data,
                       const QString& utilizador, bool lancar);
// The letter of another version of v's budget that is already awarded; empty when none.
QString OutraVersaoAdjudicada(kv::db::Database& db, const TChaveVersao& v);
// The launch alone (RESULTADO of SAVE_ORCAMENTO_EM_OBRA), in a unit of its own.
int LancarOrcamentoEmObra(kv::db::Database& db, const TChaveVersao& v);
