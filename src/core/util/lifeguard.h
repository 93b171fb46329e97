#pragma once

#include <memory>

namespace kelvadon {

// Lets a coroutine that outlives a suspension point find out whether its
// owner still exists. QPointer is not enough: it only turns null in
// ~QObject, after the derived destructor has already torn down members.
//
// Owner: keep a LifeGuard member and call invalidate() first thing in the
// destructor (or just let the member die). Coroutine: copy token() before the
// first co_await and test it after each one.
class LifeGuard {
public:
    class Token {
    public:
        Token() = default;
        explicit Token(std::weak_ptr<bool> w) : m_alive(std::move(w)) {}
        bool alive() const
        {
            auto p = m_alive.lock();
            return p && *p;
        }
        explicit operator bool() const { return alive(); }

    private:
        std::weak_ptr<bool> m_alive;
    };

    LifeGuard() : m_alive(std::make_shared<bool>(true)) {}
    ~LifeGuard() { invalidate(); }
    LifeGuard(const LifeGuard &) = delete;
    LifeGuard &operator=(const LifeGuard &) = delete;

    Token token() const { return Token(m_alive); }
    void invalidate() { *m_alive = false; }

private:
    std::shared_ptr<bool> m_alive;
};

} // namespace kelvadon
