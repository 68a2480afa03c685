#include "ControlTotals.h"

void TControlTotals::AddLine(std::string_view)
{
    ++m_lines;
}

std::vector<TColumnTotal> TControlTotals::Totals() const
{
    return {};
}
