#pragma once

// Internal: the statements a database keeps prepared between uses. Only the data layer
// uses it.

#include "platform/db/Query.h"

#include <QByteArray>
#include <QHash>
#include <list>
#include <optional>

namespace kv::db {

// Prepared statements of one attachment, by text, the least recently used let go first.
// A query takes its text's statement out while it uses it and gives it back when done,
// so one statement never serves two queries at once.
class StatementCache {
public:
    static constexpr int kCapacity = 128;

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement prepared from text on that attachment; none when there is none.
    std::optional<detail::PreparedStatement> take(const QByteArray& text, quint64 attachment);
    // Keeps a statement for its text (one per text: a second one is freed).
    void put(detail::PreparedStatement&& p);
    // Frees every statement kept; done while the attachment is still there.
    void clear();
    int size() const { return static_cast<int>(m_lru.size()); }

    // Whether statements of that kind are kept (not DDL, whose effect is the point).
    static bool isKept(StatementType type);

private:
    std::list<detail::PreparedStatement> m_lru; // most recent first
    QHash<QByteArray, std::list<detail::PreparedStatement>::iterator> m_byText;
};

// Frees the statement on the server and lets go of everything it holds.
void freePrepared(detail::PreparedStatement& p);

} // namespace kv::db
