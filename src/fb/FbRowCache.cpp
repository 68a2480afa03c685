/*
 * Packs fetched rows into memory blocks and reads their values back. SetColumns fixes the slot
 * offsets first; BeginRow, the setters and EndRow then build one row at a time in m_scratch and
 * copy it to the arena in one piece. A block keeps its address while others are added, so the
 * pointers in m_rows hold until Clear.
 */
#include "FbRowCache.h"

#include <algorithm>

namespace {

constexpr size_t kFirstBlockSize = 64 * 1024;
constexpr size_t kLargestBlockSize = 8 * 1024 * 1024;

// Offset counts from the start of the row, so it stays right when EndRow copies the scratch into
// the arena.
struct TextSlot {
    uint32_t Offset;
    uint32_t Size;
};

} // namespace

size_t FbRowCache::SlotSize(FbColumnKind kind)
{
    switch (kind) {
    case FbColumnKind::Short: return 2;
    case FbColumnKind::Long:
    case FbColumnKind::Float:
    case FbColumnKind::Date:
    case FbColumnKind::Time: return 4;
    case FbColumnKind::Int64:
    case FbColumnKind::Double:
    case FbColumnKind::Timestamp: return 8;
    case FbColumnKind::Boolean: return 1;
    case FbColumnKind::Char:
    case FbColumnKind::VarChar:
    case FbColumnKind::Blob: return sizeof(TextSlot);
    case FbColumnKind::Null: return 0;
    }
    return 0;
}

void FbRowCache::SetColumns(std::vector<FbColumn> columns)
{
    Clear();
    m_columns = std::move(columns);
    // One null bit per column, rounded up to whole bytes: 10 columns take 2. Slots follow without
    // padding, so Short, Int64 and VarChar lie at 1, 3 and 11 and m_fixedSize is 19; a slot may be
    // unaligned, hence the memcpy on every access.
    uint32_t offset = static_cast<uint32_t>((m_columns.size() + 7) / 8);
    for (FbColumn& column : m_columns) {
        column.SlotOffset = offset;
        offset += static_cast<uint32_t>(SlotSize(column.Kind));
    }
    m_fixedSize = offset;
}

void FbRowCache::Clear()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<const char*>().swap(m_rows);
    m_blocks.clear();
    m_blockSizes.clear();
    m_blockUsed = 0;
    m_usedBytes = 0;
    std::string().swap(m_scratch);
}

size_t FbRowCache::ArenaBytes() const
{
    size_t total = 0;
    for (size_t size : m_blockSizes)
        total += size;
    return total + m_rows.capacity() * sizeof(const char*);
}

void FbRowCache::BeginRow()
{
    m_scratch.assign(m_fixedSize, '\0');
}

void FbRowCache::SetNull(int column)
{
    m_scratch[static_cast<size_t>(column >> 3)] |= static_cast<char>(1 << (column & 7));
}

void FbRowCache::SetFixed(int column, const void* data, size_t size)
{
    std::memcpy(m_scratch.data() + m_columns[static_cast<size_t>(column)].SlotOffset, data, size);
}

void FbRowCache::SetText(int column, const char* data, size_t size)
{
    const TextSlot slot{static_cast<uint32_t>(m_scratch.size()), static_cast<uint32_t>(size)};
    std::memcpy(m_scratch.data() + m_columns[static_cast<size_t>(column)].SlotOffset, &slot, sizeof slot);
    m_scratch.append(data, size);
}

void FbRowCache::EndRow()
{
    char* row = Allocate(m_scratch.size());
    std::memcpy(row, m_scratch.data(), m_scratch.size());
    m_rows.push_back(row);
}

char* FbRowCache::Allocate(size_t size)
{
    if (m_blocks.empty() || m_blockSizes.back() - m_blockUsed < size) {
        const size_t grown = m_blockSizes.empty() ? kFirstBlockSize
                                                  : std::min(m_blockSizes.back() * 2, kLargestBlockSize);
        // Blocks double from 64 KB up to 8 MB. A row of 20 MB gets a block of just its size, and
        // the block after it is 8 MB again.
        const size_t blockSize = std::max(grown, size);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        m_blockSizes.push_back(blockSize);
        m_blockUsed = 0;
    }
    char* start = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += size;
    m_usedBytes += size;
    return start;
}

std::string_view FbRowCache::Text(int row, int column) const
{
    const char* start = m_rows[static_cast<size_t>(row)];
    TextSlot slot;
    std::memcpy(&slot, start + m_columns[static_cast<size_t>(column)].SlotOffset, sizeof slot);
    // The view points into the arena and ends with Clear. A null text reads as empty, because
    // BeginRow zeroed its slot.
    return {start + slot.Offset, slot.Size};
}
