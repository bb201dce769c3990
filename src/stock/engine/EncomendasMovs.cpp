/*
 * Applies or reverses the stock effect of one order by running the stored procedure
 * PROCESSAR_ENCOMENDA through the inherited Executar, whose answer goes back to the caller
 * unchanged.
 */
#include "stock/engine/EncomendasMovs.h"

#include "core/common/engine/Codes.h"
#include "platform/db/Db.h"

using namespace kv::db;

TEncomendasMovs::TEncomendasMovs(Database& database) : TProcLancamento(database) {}

TEncomendasMovs::TEncomendasMovs(Database& database, Transaction& transaction)
    : TProcLancamento(database, transaction) {}

TEncomendasMovs::~TEncomendasMovs() = default;

// delta reaches the procedure as given, with no range check on the way, so callers must pass +1 or
// -1. A series that fails the test is replaced, not refused.
bool TEncomendasMovs::Processar(const QString& userName, int nDoc, int aDoc, const QString& tDoc,
                                const QString& sDoc, int delta) {
    // Movements are keyed by a valid series; anything else is looked for as "-".
    const QString serie = kv::IsSerieValida(sDoc) ? sDoc : QStringLiteral("-");
    return Executar(m_processar, QStringLiteral("PROCESSAR_ENCOMENDA"),
                    {{QStringLiteral("TIPO_DOC"), tDoc},
                     {QStringLiteral("NUMERO"), nDoc},
                     {QStringLiteral("ANO"), aDoc},
                     {QStringLiteral("SERIE"), serie},
                     {QStringLiteral("DELTA"), delta},
                     {QStringLiteral("OPERADOR"), userName}});
}
