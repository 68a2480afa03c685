#pragma once

#include "platform/Exception.h"

#include <string>

// A database error. The message is the server's own text (status vector interpreted,
// lines joined with a line feed), or one of the layer's own texts such as
// "Field 'X' not found" and "Parameter 'X' not found".
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(const std::string& message, int sqlCode = 0, long gdsCode = 0)
        : Exception(message), SqlCode(sqlCode), GdsCode(gdsCode) {}
    int SqlCode;
    long GdsCode;
};

// A parameter of the connection longer than an attachment carries (255 bytes).
class EConnectParameterTooLong : public EDatabaseError {
public:
    enum class TParameter { UserName, Password, Other };
    EConnectParameterTooLong(TParameter parameter, const std::string& message)
        : EDatabaseError(message), Parameter(parameter) {}
    TParameter Parameter;
};
