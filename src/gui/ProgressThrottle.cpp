/*
 * Measures each progress state against the last drawn one; skipped states change nothing, so the
 * frame interval runs from the last drawing.
 */
#include "ProgressThrottle.h"

bool TProgressThrottle::ShouldDraw(const std::string& text, int recordNumber, int recordCount, Clock::time_point now)
{
    const bool mustDraw = !m_drawn || recordNumber < 0 || recordCount <= 0 || recordNumber >= recordCount
        || text != m_lastText || now - m_lastDraw >= m_frame;
    if (!mustDraw)
        return false;
    m_drawn = true;
    m_lastDraw = now;
    if (text != m_lastText)
        m_lastText = text;
    return true;
}
