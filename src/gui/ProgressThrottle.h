#pragma once

#include <chrono>
#include <string>

// Decides which progress states of an export are worth drawing: drawing more often than the
// screen shows is waste, but a new step, a reset and the last record of each step are
// always drawn.
class TProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit TProgressThrottle(Clock::duration frame = std::chrono::milliseconds(16)) : m_frame(frame) {}

    // True when the state must be drawn now; it then counts as drawn.
    bool ShouldDraw(const std::string& text, int recordNumber, int recordCount, Clock::time_point now = Clock::now());

private:
    Clock::duration m_frame;
    Clock::time_point m_lastDraw{};
    std::string m_lastText;
    bool m_drawn = false;
};
