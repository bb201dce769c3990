#include "stock/engine/StockEngine.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/ReabrirDocs.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"
#include "stock/engine/Encomenda.h"
#include "stock/engine/EncomendasMovs.h"
#include "stock/engine/EstadosDocStocks.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/MovimentoStock.h"
#include "stock/engine/Producao.h"

#include <QDebug>

using namespace kv;

namespace {

// The ordered quantities of the order, taken back in the action's transaction.
bool RetirarEncomendado(TMyDM& dm, db::Transaction& tr, const TDocReabertura& d, TAccaoReabertura) {
    TEncomendasMovs movs(tr.database(), tr);
    if (movs.Processar(dm.UserName, d.numero, d.ano, d.tipo, d.serie, -1)) return true;
    // Another user's lock: the whole unit runs again.
    if (movs.LastError() && db::isRetryable(*movs.LastError())) throw *movs.LastError();
    if (movs.LastError()) {
        qWarning().noquote() << movs.LastError()->message();
        ReportWarning(db::userMessage(*movs.LastError()));
    }
    return false;
}

void LancarEncomendado(db::Database& db, const QString& user, const TDocItem& d) {
    TEncomendasMovs movs(db);
    if (movs.Processar(user, d.Numero, d.Ano, d.Tipo, d.Serie, 1)) return;
    if (movs.LastError()) throw *movs.LastError();
    throw db::DbError(db::ErrorKind::Other, QStringLiteral("O lançamento não foi concluído."));
}

} // namespace

void RegisterStockEngine() {
    TDocKind::Registar(EncomendasKind());
    TCategoriaReabertura encomendas;
    encomendas.passo = RetirarEncomendado;
    encomendas.procedimento = [](int) { return QStringLiteral("ANULAR_ENCOMENDA"); };
    RegistarReabertura(4, encomendas);
    RegistarLancamentoPendente(QStringLiteral("ENCOMENDA"),
                               {QStringLiteral("quantidades encomendadas"), LancarEncomendado});
    // Productions: ANULAR_PRODUCAO gives the stock back itself, in the action's unit.
    TDocKind::Registar(ProducoesKind());
    TCategoriaReabertura producoes;
    producoes.procedimento = [](int) { return QStringLiteral("ANULAR_PRODUCAO"); };
    RegistarReabertura(9, producoes);
    // Inventories: the reopen window already refuses them.
    TDocKind::Registar(InventariosKind());

    // Stock documents: the procedure takes back both phases and the works rows itself.
    TDocKind::Registar(DocStocksKind());
    TCategoriaReabertura docStocks;
    docStocks.procedimento = [](int) { return QStringLiteral("ANULAR_DOC_STOCKS"); };
    RegistarReabertura(tdStocksArmz, docStocks);
    RegistarReabertura(tdStocksObra, docStocks);
    // A tracked transfer confirmed without its arrival (a run that ended between them).
    RegistarLancamentoPendente(
        QStringLiteral("CHEGADA"),
        {QStringLiteral("chegada da transferência"),
         [](kv::db::Database& db, const QString& user, const TDocItem& d) {
             kv::db::runWithRetry(db, [&](kv::db::Transaction& tr) {
                 LancarChegadaDocStocks(db, tr, user, {d.Tipo, d.Serie, d.Numero, d.Ano});
             });
         }});
}
