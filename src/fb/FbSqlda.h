#pragma once

#include <ibase.h>

#include <memory>

// An XSQLDA with room for a number of variables.
class FbSqlda {
public:
    explicit FbSqlda(int capacity = 1);
    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(m_storage.get()); }
    const XSQLDA* Get() const { return reinterpret_cast<const XSQLDA*>(m_storage.get()); }
    int Count() const { return Get()->sqld; }
    XSQLVAR& Var(int index) { return Get()->sqlvar[index]; }
    // Whether the described variables did not fit, so that the description must be repeated.
    bool Overflowed() const { return Get()->sqld > Get()->sqln; }

private:
    std::unique_ptr<char[]> m_storage;
};
