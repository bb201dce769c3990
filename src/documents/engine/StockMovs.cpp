#include "documents/engine/StockMovs.h"
#include "core/common/engine/Codes.h"

#include "platform/db/Db.h"

using namespace kv::db;

namespace {

// Movement rows are keyed by a valid series; anything else is looked for as "-".
QString serieOf(const QString& serie) {
    return kv::IsSerieValida(serie) ? serie : QStringLiteral("-");
}

} // namespace

TStockMovs::TStockMovs(Database& database)
    : m_own(std::make_unique<Transaction>(database, TransactionOptions::writing())), m_tr(*m_own),
      m_shared(false) {}

TStockMovs::TStockMovs(Database&, Transaction& transaction) : m_tr(transaction), m_shared(true) {}

TStockMovs::~TStockMovs() = default;

bool TStockMovs::run(std::unique_ptr<StoredProc>& proc, const QString& name, const QVariantMap& inputs,
                     bool successAbove0) {
    m_lastError.reset();
    int result = 0;
    const auto call = [&](Transaction& tr) {
        if (!proc) proc = std::make_unique<StoredProc>(tr, name);
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) proc->setParam(it.key(), it.value());
        proc->execute();
        const QVariant r = proc->output(QStringLiteral("RESULTADO"));
        result = r.isNull() ? 0 : r.toInt();
    };
    try {
        if (m_shared) {
            m_tr.ensureStarted();
            call(m_tr);
        } else {
            runWithRetry(m_tr, call, m_retry);
        }
    } catch (const DbError& e) {
        m_lastError = e;
        return false;
    } catch (const std::exception& e) {
        m_lastError = DbError(ErrorKind::Other, QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (successAbove0 ? result > 0 : result == 1) return true;
    m_lastError =
        DbError(ErrorKind::Other, result == -1 ? QStringLiteral("O tipo de documento indicado não existe.")
                                               : QStringLiteral("O lançamento não foi concluído."));
    return false;
}

bool TStockMovs::Processar(const QString& userName, int nDoc, int aDoc, const QString& tDoc,
                           const QString& sDoc, int delta) {
    return run(m_processar, QStringLiteral("PROCESSAR_STOCKS"),
               {{QStringLiteral("TIPO_DOC"), tDoc},
                {QStringLiteral("NUMERO"), nDoc},
                {QStringLiteral("ANO"), aDoc},
                {QStringLiteral("SERIE"), serieOf(sDoc)},
                {QStringLiteral("DELTA"), delta},
                {QStringLiteral("OPERADOR"), userName}},
               false);
}

bool TStockMovs::ProcessaPontos(int nDoc, int aDoc, const QString& tDoc, const QString& sDoc, int delta) {
    return run(m_pontos, QStringLiteral("PROCESSA_DOCUMENTOS_PONTOS"),
               {{QStringLiteral("TIPO_DOC"), tDoc},
                {QStringLiteral("SERIE"), serieOf(sDoc)},
                {QStringLiteral("ANO"), aDoc},
                {QStringLiteral("NUMERO"), nDoc},
                {QStringLiteral("DELTA"), delta}},
               true);
}
