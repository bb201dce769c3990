/*
 * Runs one posting procedure per call for the derived processors and turns its RESULTADO, or the
 * exception it raised, into a bool plus a stored error. Executar clears the previous error first,
 * so LastError() belongs to the latest call. The constructor chosen decides who owns the
 * transaction and whether conflicts are repeated here.
 */
#include "documents/engine/ProcLancamento.h"

#include "platform/db/Db.h"

using namespace kv::db;

// m_tr is bound to *m_own, so m_own has to stay declared before m_tr in the class.
TProcLancamento::TProcLancamento(Database& database)
    : m_own(std::make_unique<Transaction>(database, TransactionOptions::writing())), m_tr(*m_own),
      m_shared(false) {}

TProcLancamento::TProcLancamento(Database&, Transaction& transaction) : m_tr(transaction), m_shared(true) {}

TProcLancamento::~TProcLancamento() = default;

bool TProcLancamento::Executar(std::unique_ptr<StoredProc>& proc, const QString& name,
                               const QVariantMap& inputs, bool successAbove0) {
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
    // A RESULTADO of 2 passes only with successAbove0; a null one was read as 0 and fails either
    // way.
    if (successAbove0 ? result > 0 : result == 1) return true;
    m_lastError =
        DbError(ErrorKind::Other, result == -1 ? QStringLiteral("O tipo de documento indicado não existe.")
                                               : QStringLiteral("O lançamento não foi concluído."));
    return false;
}
