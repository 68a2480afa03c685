#pragma once

#include <exception>
#include <utility>

// Runs its function when the scope ends, however it ends. While an error is already on its
// way out, an error of the clean-up itself is dropped so that the first one wins.
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F function) : m_function(std::move(function)) {}
    ~TScopeExit() noexcept(false)
    {
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                m_function();
            } catch (...) {
            }
        } else {
            m_function();
        }
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F m_function;
    int m_uncaught = std::uncaught_exceptions();
};
