#pragma once

#include "FbQuery.h"

#include <ibase.h>

#include <string>
#include <vector>

class FbSqlda;

// Puts the parameters' values into the described input variables of a statement. Each
// variable takes the type the value is bound with; the server converts it to the type it
// described (so a DATE works inside ":END_DATE + 1"). Owns the value buffers, which must
// outlive the execution.
class FbParamBinder {
public:
    void Bind(FbSqlda& input, const std::vector<FbParam>& params, const std::vector<int>& markerParams);

private:
    void BindNull(XSQLVAR& var, size_t slot);
    void BindValue(XSQLVAR& var, size_t slot, const FbParam& param);
    void BindDate(XSQLVAR& var, size_t slot, const Variant& value);
    void BindTimestamp(XSQLVAR& var, size_t slot, double value);
    void BindInteger(XSQLVAR& var, size_t slot, const Variant& value);
    void BindDouble(XSQLVAR& var, size_t slot, double value);
    void BindText(XSQLVAR& var, size_t slot, const std::string& text);
    void Place(XSQLVAR& var, size_t slot, short sqlType, const void* data, size_t size);

    std::vector<std::string> m_buffers;
    std::vector<ISC_SHORT> m_indicators;
};
