#pragma once

#include "ExportLine.h"
#include "NumberFormat.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <string>

// What every line of both export files shares.
namespace ExportFormat {
inline constexpr char Separator = '|';
inline constexpr const char* LineEnd = "\r\n";
} // namespace ExportFormat

// Document types 7, 8, 16 and 17 are credit notes held with their own codes and written as the
// code of the delivery kind they correct.
std::string DocumentTypeToStr(uint8_t code);
std::string PaymentTypeToStr(uint8_t code);
std::string PaymentTimeToStr(uint8_t code);

// The value with the delivery prices round factor's number of decimals (floating rule); reads
// the settings holder at each call.
std::string FormatPrice(double value);
// FormatPrice of a four-decimal amount (an amount rounded by RND).
std::string FormatPrice(Fixed4 amount);

// "dd.MM.yyyy"; the time of day is dropped.
std::string ExportDate(TDateTime value);

// A line under construction: fields joined with the separator. It keeps where every field ends.
class TLineBuilder {
public:
    TLineBuilder()
    {
        m_line.reserve(256);
        m_fieldEnds.reserve(20);
    }
    TLineBuilder& Add(const std::string& field);
    TLineBuilder& Add(int32_t value);
    // Appends text as it is, without a separator (for the parts that are built by hand, which
    // hold no text from the database): every "|" in it ends a field.
    TLineBuilder& Append(const std::string& text);
    TExportLine Take();

private:
    std::string m_line;
    std::vector<std::uint32_t> m_fieldEnds;
    bool m_first = true;
};
