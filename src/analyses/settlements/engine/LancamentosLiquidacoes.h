#pragma once

// The postings the settlement lists offer on their focused row: "Lançar em Conta
// Corrente" and "Lançar em Conta Bancária". The list's values may be old (another user,
// a second press before a refresh): what decides is read again from the database, each
// posting runs in a unit of work of its own, and a failure is shown every time.

#include "documents/engine/DocClass.h"
#include "documents/engine/DocUtils.h"

#include <QDate>
#include <QVariant>

#include <functional>

class TMyDM;
namespace kv::db {
class Database;
}

// What a posting tests of a settlement, as the database has it now.
struct TEstadoLiquidacao {
    bool existe = false;
    int estado = -1;
    bool ccOk = false;
    bool cbOk = false;
    QString cbPk; // empty: no bank account
    QDate data;
    QString moeda;
    QVariant tipoCC; // its type's TIPO_CC; null when the type is gone
};
TEstadoLiquidacao LerEstadoLiquidacao(kv::db::Database& db, TTipoEntidade lado, const TDocItem& chave);

enum class TResultadoLancamento {
    Nada,      // refused by a guard (no right, not closed, posted already, no movement or account)
    Cancelado, // the date was not given
    Lancado,   // posted and committed
    JaLancado, // posted meanwhile by someone else: nothing added
    Falhou     // the posting failed and was rolled back; the error was shown
};

// The right a posting needs: changing receipts (customers) or payments (suppliers).
int DireitoDeLancamento(TTipoEntidade lado);

// Into the entity's current account. `perguntarData` asks for the date as the date dialog
// does (-1 cancelled; 1 "Data do Documento", which takes the settlement's date; else the
// date it hands back, starting at today); it is asked only when the settlement may post.
TResultadoLancamento LancarLiquidacaoNaContaCorrente(TMyDM& dm, TTipoEntidade lado, const TDocItem& chave,
                                                     const std::function<int(QDate&)>& perguntarData);
// Into its bank account: nothing asked.
TResultadoLancamento LancarLiquidacaoNaContaBancaria(TMyDM& dm, TTipoEntidade lado, const TDocItem& chave);
