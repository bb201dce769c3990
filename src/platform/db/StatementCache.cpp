/*
 * Keeps prepared Firebird statements for reuse and frees those let go. The list owns them, last
 * returned first, and the hash points into it by text, so both must change together. take() moves
 * a statement out of both; put() brings it to the front.
 */
#include "platform/db/StatementCache.h"

#include "platform/db/FbClient.h"

using namespace Firebird;

namespace kv::db {

void freePrepared(detail::PreparedStatement& p) {
    p.inMeta.reset();
    p.outMeta.reset();
    try {
        fb::call([&] {
            p.stmt.finish([](IStatement* stmt) {
                fb::Status st;
                stmt->free(&st); // releases on success
            });
        });
    } catch (...) {
        // An attachment that is gone took the statement with it.
        p.stmt.reset();
    }
    p = detail::PreparedStatement();
}

StatementCache::~StatementCache() {
    clear();
}

bool StatementCache::isKept(StatementType type) {
    switch (type) {
    case StatementType::Select:
    case StatementType::SelectForUpdate:
    case StatementType::Insert:
    case StatementType::Update:
    case StatementType::Delete:
    case StatementType::ExecProcedure:
        return true;
    default:
        return false;
    }
}

std::optional<detail::PreparedStatement> StatementCache::take(const QByteArray& text, quint64 attachment) {
    const auto it = m_byText.find(text);
    if (it == m_byText.end()) return std::nullopt;
    const auto pos = it.value();
    m_byText.erase(it);
    std::optional<detail::PreparedStatement> out(std::move(*pos));
    m_lru.erase(pos);
    // Prepared on another attachment, it is of no use here: the caller gets nothing and prepares
    // anew.
    if (out->attachment != attachment) {
        freePrepared(*out);
        return std::nullopt;
    }
    return out;
}

void StatementCache::put(detail::PreparedStatement&& p) {
    // Two queries with one text may each have prepared a statement; the first one returned stays.
    if (!p.stmt || m_byText.contains(p.text)) {
        freePrepared(p);
        return;
    }
    m_lru.push_front(std::move(p));
    m_byText.insert(m_lru.front().text, m_lru.begin());
    while (static_cast<int>(m_lru.size()) > kCapacity) {
        // The index entry goes first, because freePrepared() replaces the whole entry, its text
        // included.
        m_byText.remove(m_lru.back().text);
        freePrepared(m_lru.back());
        m_lru.pop_back();
    }
}

void StatementCache::clear() {
    // The iterators go before the entries they point to.
    m_byText.clear();
    for (detail::PreparedStatement& p : m_lru) freePrepared(p);
    m_lru.clear();
}

} // namespace kv::db
