#pragma once

#include "fb/FbQuery.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"  // AddPathDelimiter
#include "platform/Variant.h"

#include <memory>
#include <string>
#include <vector>

// Query helpers. Every query they create uses the data module's database and transaction;
// the caller owns it.
std::unique_ptr<FbQuery> CreateQuery(const std::string& sql);
std::unique_ptr<FbQuery> CreateQueryFmt(const std::string& sqlTemplate, const std::vector<std::string>& args);
std::unique_ptr<FbQuery> OpenQuery(const std::string& sql);
std::unique_ptr<FbQuery> OpenQueryFmt(const std::string& sqlTemplate, const std::vector<std::string>& args);
void SetQueryParams(FbQuery& query, const std::vector<std::string>& names, const std::vector<Variant>& values);
FbParamType ParamDataType(const Variant& value);
int GetRecordCount(FbQuery& query);

// Replaces each %s (and %d) of the template, in order, with the next argument; "%%" is "%".
std::string FormatText(const std::string& textTemplate, const std::vector<std::string>& args);

// Text helpers of the line builders and the connection.
bool IsTrueFlag(const std::string& text);
std::string DateToCompactStr(TDateTime date);
std::string RemoveSeparator(const std::string& text);
int IfThenInt(bool condition, int a, int b);
// Drops every leading and trailing character with a code of 32 or less.
std::string TrimText(const std::string& text);
