#pragma once

#include "platform/Exception.h"

#include <QString>

// An expression the evaluator library could not evaluate; the message is the library's.
class ECalcError : public Exception {
public:
    using Exception::Exception;
};

// File name of the evaluator library, loaded by name when the first expression is evaluated.
inline constexpr const char* ZelCalcLibraryName = "libZelCalc.so";

// Evaluates an arithmetic expression with the evaluator library; throws ECalcError for an
// expression it refuses and Exception when the library cannot be found.
long double Evaluate(const QString& expression);

// Frees the library and looks for it under another name at the next evaluation (the default
// name when empty). For tests and installations that keep it elsewhere.
void SetCalcLibraryName(const QString& fileName);
