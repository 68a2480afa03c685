/*
 * Turns codes, prices and dates into the text of an export line and joins fields into that line.
 * The builder notes each field's end while it grows the text, so boundaries come from the building
 * and not from scanning the finished line. Add or Append may be mixed, and Take ends the work.
 */
#include "ExportConventions.h"

#include "settings/AppSettings.h"
#include "settings/Settings.h"

std::string DocumentTypeToStr(uint8_t code)
{
    switch (code) {
    case 7: return "1";
    case 8: return "2";
    case 16: return "13";
    case 17: return "14";
    default: return std::to_string(code);
    }
}

std::string PaymentTypeToStr(uint8_t code)
{
    return std::to_string(code);
}

std::string PaymentTimeToStr(uint8_t code)
{
    return std::to_string(code);
}

std::string FormatPrice(double value)
{
    return FormatFloatFixed(value, AppSettings().GetDeliveryPricesRoundFactor());
}

std::string FormatPrice(Fixed4 amount)
{
    return FormatPrice(Fixed4ToDouble(amount));
}

std::string ExportDate(TDateTime value)
{
    return FormatDate(value);
}

TLineBuilder& TLineBuilder::Add(const std::string& field)
{
    if (!m_first) {
        // The end is where the separator will stand: "ab" then "c" gives "ab|c" with a first end
        // of 2.
        m_fieldEnds.push_back(static_cast<std::uint32_t>(m_line.size()));
        m_line += ExportFormat::Separator;
    }
    m_first = false;
    m_line += field;
    return *this;
}

TLineBuilder& TLineBuilder::Add(int32_t value)
{
    return Add(std::to_string(value));
}

TLineBuilder& TLineBuilder::Append(const std::string& text)
{
    m_first = false;
    // Offsets are taken before the text is joined: "|b|" after "a" gives ends 1 and 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ExportFormat::Separator)
            m_fieldEnds.push_back(static_cast<std::uint32_t>(m_line.size() + i));
    m_line += text;
    return *this;
}

TExportLine TLineBuilder::Take()
{
    m_fieldEnds.push_back(static_cast<std::uint32_t>(m_line.size()));
    return TExportLine{std::move(m_line), std::move(m_fieldEnds)};
}
