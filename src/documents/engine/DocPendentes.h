#pragma once

// Postings a closed document is still missing. A save commits the document with its
// movement rows first; its postings (stock, current account, works) follow in units of
// their own, so a program ended between the two leaves a closed document whose postings
// never ran. V_DOCUMENTOS_POR_LANCAR lists them; every posting is repeat-safe, so they
// are simply run again when the company opens.

#include "documents/engine/DocUtils.h"

#include <QString>
#include <QVector>

class TMyDM;

namespace kv::db {
class Database;
}

struct TLancamentoPendente {
    TDocItem Doc;
    QString Lancamento; // "STOCK", "CC" or "OBRA", as the view names it
    QString Erro;       // empty when it was posted
};

// Runs every posting the view lists on db, each in a unit of work of its own, as user.
// Answers all of them, in the view's order, each with the failure that stopped it.
QVector<TLancamentoPendente> LancarDocumentosPendentes(kv::db::Database& db, const QString& user);

// The company-opening step: posts what is pending on dm's company, logs each posting,
// and tells the user of those that still fail.
void LancarPendentesDaEmpresa(TMyDM& dm);

// Puts the document engine's work in the registries (the company-opening step).
void RegisterDocumentos();
