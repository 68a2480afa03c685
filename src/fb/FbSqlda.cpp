/*
 * Allocates a zeroed XSQLDA; a capacity below 1 becomes 1, the number of variables the structure
 * itself holds.
 */
#include "FbSqlda.h"

#include <cstring>

FbSqlda::FbSqlda(int capacity)
{
    const size_t size = XSQLDA_LENGTH(static_cast<size_t>(capacity < 1 ? 1 : capacity));
    m_storage = std::make_unique<char[]>(size);
    std::memset(m_storage.get(), 0, size);
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = static_cast<ISC_SHORT>(capacity < 1 ? 1 : capacity);
}
