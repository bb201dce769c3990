/*
 * Supplies the names and inputs of two posting procedures, one for a document's stock and one for
 * its customer points, and leaves running them, transactions and errors to
 * TProcLancamento::Executar. Each has its own prepared statement, so alternating calls do not
 * prepare them again.
 */
#include "documents/engine/StockMovs.h"
#include "core/common/engine/Codes.h"

#include "platform/db/Db.h"

using namespace kv::db;

namespace {

// Movement rows are keyed by a valid series; anything else is looked for as "-".
QString serieOf(const QString& serie) {
    // The same fallback serves both procedures, so a document with an empty or invalid series is
    // looked for under one key.
    return kv::IsSerieValida(serie) ? serie : QStringLiteral("-");
}

} // namespace

TStockMovs::TStockMovs(Database& database) : TProcLancamento(database) {}

TStockMovs::TStockMovs(Database& database, Transaction& transaction)
    : TProcLancamento(database, transaction) {}

TStockMovs::~TStockMovs() = default;

bool TStockMovs::Processar(const QString& userName, int nDoc, int aDoc, const QString& tDoc,
                           const QString& sDoc, int delta) {
    // The closing false demands a RESULTADO of exactly 1.
    return Executar(m_processar, QStringLiteral("PROCESSAR_STOCKS"),
                    {{QStringLiteral("TIPO_DOC"), tDoc},
                     {QStringLiteral("NUMERO"), nDoc},
                     {QStringLiteral("ANO"), aDoc},
                     {QStringLiteral("SERIE"), serieOf(sDoc)},
                     {QStringLiteral("DELTA"), delta},
                     {QStringLiteral("OPERADOR"), userName}},
                    false);
}

bool TStockMovs::ProcessaPontos(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta) {
    // The closing true accepts any RESULTADO above 0, so 2 succeeds here but would fail in
    // Processar.
    return Executar(m_pontos, QStringLiteral("PROCESSA_DOCUMENTOS_PONTOS"),
                    {{QStringLiteral("TIPO_DOC"), tDoc},
                     {QStringLiteral("SERIE"), serieOf(sDoc)},
                     {QStringLiteral("ANO"), aDoc},
                     {QStringLiteral("NUMERO"), nDoc},
                     {QStringLiteral("DELTA"), delta}},
                    true);
}
