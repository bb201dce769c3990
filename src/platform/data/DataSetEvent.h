#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kv {

// The handlers of one data-set event, called in the order they were added. Several
// listeners (an engine and the window editing through it) add their own; assigning
// replaces them all, and assigning nullptr leaves none. A handler may add or remove
// handlers while it runs: the call goes to those there when it started.
template <typename... Args> class DataSetEvent {
public:
    using Fn = std::function<void(Args...)>;

    // Adds a handler after those there; the number returned removes it again.
    int add(Fn fn) {
        if (!fn) return 0;
        m_handlers.emplace_back(++m_lastId, std::make_shared<const Fn>(std::move(fn)));
        return m_lastId;
    }
    void remove(int id) {
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
            if (it->first == id) {
                m_handlers.erase(it);
                return;
            }
    }
    void clear() { m_handlers.clear(); }
    DataSetEvent& operator=(Fn fn) {
        m_handlers.clear();
        add(std::move(fn));
        return *this;
    }
    int count() const { return static_cast<int>(m_handlers.size()); }
    explicit operator bool() const { return !m_handlers.empty(); }

    void operator()(Args... args) const {
        if (m_handlers.empty()) return;
        // Held while running: a handler may replace or remove itself. Shared, so a call
        // does not copy the handler itself (events run once per value set).
        if (m_handlers.size() == 1) {
            const std::shared_ptr<const Fn> fn = m_handlers.front().second;
            (*fn)(args...);
            return;
        }
        const auto handlers = m_handlers;
        for (const auto& h : handlers) (*h.second)(args...);
    }

private:
    std::vector<std::pair<int, std::shared_ptr<const Fn>>> m_handlers;
    int m_lastId = 0;
};

} // namespace kv
