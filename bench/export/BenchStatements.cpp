/*
 * Pairs the SQL texts of the two export sides with the values to bind, and can turn such a pair
 * into plain SQL text. The two list functions run nothing; they fill in filter clauses and
 * parameter lists from the options. WithLiterals lets ParseSqlParams replace the names by markers,
 * looks up one literal per name, then walks the parsed text and puts the literals in marker order.
 */
#include "BenchStatements.h"

#include "database/AppMisc.h"
#include "export/ExportProcessor.h"
#include "export/SQLCommands.h"
#include "fb/FbSqlParams.h"

#include <cstdio>
#include <stdexcept>

namespace {

// An option that is off gives Null rather than the opposite letter; WithLiterals then writes NULL.
Variant FlagOrNull(bool restrict, const char* flag)
{
    return restrict ? Variant(flag) : Variant::Null();
}

std::string Literal(const Variant& value)
{
    switch (value.GetKind()) {
    case Variant::Kind::Null: return "NULL";
    case Variant::Kind::Integer: return std::to_string(value.AsInteger());
    // Any Double is written as a date, and a time of day in its fraction is dropped.
    case Variant::Kind::Double: {
        // Dates travel as day numbers.
        const DateParts p = DecodeDate(value.AsDouble());
        char text[32];
        std::snprintf(text, sizeof text, "DATE '%04d-%02d-%02d'", p.Year, p.Month, p.Day);
        return text;
    }
    // A quote inside the text is doubled, so O'Neil becomes 'O''Neil'.
    case Variant::Kind::String: {
        std::string quoted = "'";
        for (const char c : value.AsString()) {
            quoted += c;
            if (c == '\'')
                quoted += '\'';
        }
        return quoted + "'";
    }
    }
    return "NULL";
}

} // namespace

std::vector<TBenchStatement> DeliveriesSideStatements(const TBenchStatementOptions& o)
{
    // The corrections procedure knows the health fund as type 6.
    const int32_t correctionType = o.DeliveryTypeId == 2 ? 6 : o.DeliveryTypeId;
    return {
        {"deliveries", kDeliveriesSQL,
         {{"START_DATE", Variant(o.StartDate)}, {"END_DATE", Variant(o.EndDate)},
          {"DELIVERY_TYPE_ID", Variant(o.DeliveryTypeId)}}},
        {"corrections", kDeliveryCorrectionsSQL,
         {{"START_DATE", Variant(o.StartDate)}, {"END_DATE", Variant(o.EndDate)},
          {"DELIVERY_TYPE_ID", Variant(correctionType)}}},
    };
}

std::vector<TBenchStatement> SalesSideStatements(const TBenchStatementOptions& o)
{
    // The same two options bind "T" in the sales but "F" in the sales reports, so the two
    // parameter lists cannot be merged.
    return {
        {"sales", FormatText(kSalesSQLTemplate, {SalesFilterSQL(o.SaleTypeId)}),
         {{"START_DATE", Variant(o.StartDate)},
          {"END_DATE", Variant(o.EndDate)},
          {"SALE_HAS_INVOICE", FlagOrNull(o.ExportSalesWhenHasInvoice, "T")},
          {"IS_TICKET_PRINTED", FlagOrNull(o.ExportSalesWhenTicketIsPrinted, "T")},
          {"REMOVE_POSTPONED_SALES", Variant("F")}}},
        {"write-offs", FormatText(kWriteOffsSQLTemplate, {WriteOffsFilterSQL(o.SaleTypeId)}),
         {{"START_DATE", Variant(o.StartDate)}, {"END_DATE", Variant(o.EndDate)}}},
        {"sales reports", FormatText(kSalesReportsSQLTemplate, {BuildPaymentTypeFilter(kAllPaymentTypes)}),
         {{"START_DATE", Variant(o.StartDate)},
          {"END_DATE", Variant(o.EndDate)},
          {"SALE_TYPE_ID", Variant(o.SaleTypeId)},
          {"REMOVE_POSTPONED_SALES", Variant("F")},
          {"SALE_HAS_INVOICE", FlagOrNull(o.ExportSalesWhenHasInvoice, "F")},
          {"IS_TICKET_PRINTED", FlagOrNull(o.ExportSalesWhenTicketIsPrinted, "F")}}},
        {"value invoices", kHealthFundInvoicesSQL,
         {{"START_DATE", Variant(o.StartDate)}, {"END_DATE", Variant(o.EndDate)}}},
    };
}

std::string WithLiterals(const TBenchStatement& statement)
{
    // The engine's own parser finds the parameters; each "?" it leaves (outside literals and
    // comments) takes the literal of its parameter.
    const FbParsedSql parsed = ParseSqlParams(statement.Sql);
    // MarkerParams holds indexes into this list, so it must keep the order of parsed.Names. With
    // MarkerParams 0, 1, 0 the first and third marker take the same literal.
    std::vector<std::string> literals;
    for (const std::string& name : parsed.Names) {
        // Both names go through UpperName before they are compared; if two parameters match, the
        // last one wins.
        const TBenchParam* found = nullptr;
        for (const TBenchParam& param : statement.Params)
            if (UpperName(param.Name) == UpperName(name))
                found = &param;
        if (!found)
            throw std::runtime_error("no value for parameter " + name);
        literals.push_back(Literal(found->Value));
    }
    std::string result;
    size_t marker = 0;
    const std::string& sql = parsed.Sql;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // Quoted text is copied whole, so a "?" in it stays. In 'it''s' the doubled quote ends one
        // piece and starts the next, which gives the same text. Without a closing quote the rest
        // is copied.
        if (c == '\'' || c == '"') {
            const size_t end = sql.find(c, i + 1);
            const size_t stop = end == std::string::npos ? sql.size() : end + 1;
            result.append(sql, i, stop - i);
            i = stop - 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            const size_t stop = end == std::string::npos ? sql.size() : end;
            result.append(sql, i, stop - i);
            // Leaves i on the last copied character, as the loop's ++i moves past it; the line
            // break is then copied as plain text.
            i = stop - 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? sql.size() : end + 2;
            result.append(sql, i, stop - i);
            i = stop - 1;
        } else if (c == '?') {
            if (marker >= parsed.MarkerParams.size())
                throw std::runtime_error("more markers than parameters");
            result += literals[static_cast<size_t>(parsed.MarkerParams[marker++])];
        } else {
            result += c;
        }
    }
    // Both count checks guard the pairing: if this walk and the parser disagreed on what is a
    // marker, literals would land in the wrong places.
    if (marker != parsed.MarkerParams.size())
        throw std::runtime_error("fewer markers than parameters");
    return result;
}
