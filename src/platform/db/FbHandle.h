#pragma once

// Internal: an owning handle for one interface of the Firebird client. Only the data
// layer uses it; the interface types need to be complete only where a handle is
// emptied (the layer's .cpp files, which include the client's header).

#include <type_traits>
#include <utility>

namespace Firebird {
class IDisposable;
}

namespace kv::db::fb {

// Owns one interface: released (reference-counted ones) or disposed (status objects,
// parameter-block builders) when the handle goes, on every path, exceptions included.
template <typename T> class Handle {
public:
    Handle() = default;
    explicit Handle(T* p) noexcept : m_p(p) {}
    ~Handle() { reset(); }
    Handle(Handle&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) reset(std::exchange(o.m_p, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    void reset(T* p = nullptr) noexcept {
        T* old = std::exchange(m_p, p);
        if (old) drop(old);
    }
    // For the calls that end the object and release the interface when they succeed
    // (commit, rollback, close, free, detach, drop): the handle lets go once `end`
    // returns, and still owns the interface when it throws.
    template <typename F> void finish(F&& end) {
        if (!m_p) return;
        end(m_p);
        m_p = nullptr;
    }

private:
    static void drop(T* p) noexcept {
        if constexpr (std::is_base_of_v<Firebird::IDisposable, T>)
            p->dispose();
        else
            p->release();
    }

    T* m_p = nullptr;
};

} // namespace kv::db::fb
