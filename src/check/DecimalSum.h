#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An exact sum of decimal texts such as "-12.345", without binary floating point and without
// overflow. The sum keeps as many decimals as the longest fraction added so far.
class TDecimalSum {
public:
    // Adds a number written as [-]digits[.digits]; answers false, adding nothing, for any other text.
    bool Add(std::string_view text);
    // The sum with the largest number of decimals seen, e.g. "1234.50"; zero has no sign.
    std::string Text() const;
    int Decimals() const { return m_scale; }

private:
    __extension__ using Int128 = __int128;
    __extension__ using UInt128 = unsigned __int128;
    // Base 10^9 digits, least significant first.
    using Magnitude = std::vector<uint32_t>;

    void AddSlowly(bool negative, std::string_view integerDigits, std::string_view fractionDigits);
    void Spill();
    void Rescale(int decimals);

    // The running sum of small addends at m_scale decimals; spilled into the magnitudes before it
    // could overflow. The sum is m_pending + m_positive - m_negative.
    Int128 m_pending = 0;
    Magnitude m_positive;
    Magnitude m_negative;
    int m_scale = 0;
};
