/*
 * Builds the message for a failed connect and recognises a refused login by its error code.
 * ConnectErrorText starts with the fixed line, adds the location if there is one, then the reason
 * that ReasonText picks from the fault kind.
 */
#include "ConnectErrorText.h"

#include "AppConst.h"

#include <ibase.h>

namespace {

std::string LinesForMessageBox(std::string text)
{
    // Trailing breaks would leave blank lines at the end of the box: "a\nb\n" becomes "a\rb".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    return text;
}

// The reason in the program's words where it has some, else the server's or the system's.
std::string ReasonText(const TDM::TConnectFailure& failure)
{
    switch (failure.Fault) {
    case TDM::TConnectFault::UserNameTooLong:
        return AppConst::UserNameTooLongReason;
    case TDM::TConnectFault::PasswordTooLong:
        return AppConst::PasswordTooLongReason;
    case TDM::TConnectFault::NoAnswer: {
        std::string text = AppConst::ServerDidNotAnswerReason;
        // The constant must contain "%d": without it find() gives npos and replace() throws
        // std::out_of_range.
        text.replace(text.find("%d"), 2, std::to_string(TDM::ConnectTimeoutSeconds));
        return text;
    }
    case TDM::TConnectFault::ServerOrSystem:
        break;
    }
    return failure.Reason;
}

} // namespace

std::string ConnectErrorText(const TDM::TConnectFailure& failure)
{
    std::string text = AppConst::ConnectErrorMessage;
    // With neither a location nor a reason there is nothing to report but the missing location, so
    // the fault kind is not looked at.
    if (failure.DatabaseName.empty() && failure.Reason.empty())
        return text + "\r" + AppConst::NoDatabaseLocationReason;
    if (!failure.DatabaseName.empty())
        text += "\r" + std::string(AppConst::ConnectLocationCaption) + failure.DatabaseName;
    const std::string reason = ReasonText(failure);
    if (!reason.empty())
        text += "\r" + std::string(AppConst::ConnectReasonCaption) + LinesForMessageBox(reason);
    return text;
}

bool IsLoginRefused(const TDM::TConnectFailure& failure)
{
    return failure.GdsCode == isc_login;
}
