// The evaluator library: "Calc" evaluates an arithmetic expression, "SetCalcErrorProc" names the
// routine that hears about expressions it cannot evaluate.
#include <muParser.h>

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <string>

extern "C" {
using TCalcErrorProc = void (*)(int code, const char* message);
__attribute__((visibility("default"))) long double Calc(const char* expression, int, int, int);
__attribute__((visibility("default"))) void SetCalcErrorProc(TCalcErrorProc proc);
}

namespace {

TCalcErrorProc errorProc = nullptr;

// The decimal separator of the user's locale as the environment names it (not the process's
// current C locale, which the host program may have changed).
char UserDecimalSeparator()
{
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!user)
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    const char separator = (radix && radix[0] == ',') ? ',' : '.';
    freelocale(user);
    return separator;
}

// A point is always a decimal point; where the user's locale writes a decimal comma, a comma is
// one too, and function arguments are separated by ";".
std::string Normalized(const char* expression, char decimalSeparator)
{
    std::string text = expression ? expression : "";
    if (decimalSeparator == ',') {
        for (char& c : text)
            if (c == ',')
                c = '.';
    }
    return text;
}

void ReportError(const std::string& message)
{
    if (errorProc)
        errorProc(0, message.c_str());
}

} // namespace

long double Calc(const char* expression, int, int, int)
{
    const char decimalSeparator = UserDecimalSeparator();
    try {
        mu::Parser parser;
        if (decimalSeparator == ',')
            parser.SetArgSep(';');
        parser.SetExpr(Normalized(expression, decimalSeparator));
        const double value = parser.Eval();
        // The parser reads "2,5" as two expressions and answers the last; a number is one value.
        if (parser.GetNumResults() != 1) {
            ReportError("Unexpected argument separator in the expression");
            return 0;
        }
        return static_cast<long double>(value);
    } catch (const mu::Parser::exception_type& error) {
        ReportError(error.GetMsg());
    } catch (const std::exception& error) {
        ReportError(error.what());
    }
    return 0;
}

void SetCalcErrorProc(TCalcErrorProc proc)
{
    errorProc = proc;
}
