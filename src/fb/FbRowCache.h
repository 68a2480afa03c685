#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How a column's values are kept: the client library's native types.
enum class FbColumnKind : uint8_t {
    Short, Long, Int64,      // integers, NUMERIC/DECIMAL with Scale < 0
    Float, Double,
    Date, Time, Timestamp,   // ISC_DATE, ISC_TIME, ISC_TIMESTAMP
    Boolean,
    Char, VarChar, Blob,     // bytes; CHAR is stored without its trailing blanks
    Null
};

struct FbColumn {
    std::string Name;
    FbColumnKind Kind = FbColumnKind::Null;
    int Scale = 0;
    int CharLength = 0;      // declared bytes of a CHAR, its padding on read
    uint32_t SlotOffset = 0; // where the value (or a text's offset and length) lies in a row
};

// The whole result of a query, compact: each row is one run of bytes in a shared arena
// (a null bitmap, a fixed slot per column, then the bytes of its texts, only as long as
// they are). Nothing is allocated per row or per field beyond the arena itself.
class FbRowCache {
public:
    void SetColumns(std::vector<FbColumn> columns);
    const std::vector<FbColumn>& Columns() const { return m_columns; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    void Clear();
    // Bytes allocated for the rows (blocks and row index), and the bytes the rows fill.
    size_t ArenaBytes() const;
    size_t UsedBytes() const { return m_usedBytes + m_rows.size() * sizeof(const char*); }

    // Building a row: BeginRow, then the values of non-null columns, then EndRow.
    void BeginRow();
    void SetNull(int column);
    void SetFixed(int column, const void* data, size_t size);
    void SetText(int column, const char* data, size_t size);
    void EndRow();

    bool IsNull(int row, int column) const
    {
        return (m_rows[static_cast<size_t>(row)][column >> 3] & (1 << (column & 7))) != 0;
    }

    template <typename T>
    T Fixed(int row, int column) const
    {
        T value;
        std::memcpy(&value, m_rows[static_cast<size_t>(row)] + m_columns[static_cast<size_t>(column)].SlotOffset,
                    sizeof value);
        return value;
    }

    std::string_view Text(int row, int column) const;

private:
    static size_t SlotSize(FbColumnKind kind);
    char* Allocate(size_t size);

    std::vector<FbColumn> m_columns;
    uint32_t m_fixedSize = 0;
    std::string m_scratch;
    std::vector<const char*> m_rows;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<size_t> m_blockSizes;
    size_t m_blockUsed = 0;
    size_t m_usedBytes = 0;
};
