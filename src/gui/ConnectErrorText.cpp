#include "ConnectErrorText.h"

#include "AppConst.h"

#include <ibase.h>

namespace {

std::string LinesForMessageBox(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    return text;
}

} // namespace

std::string ConnectErrorText(const TDM::TConnectFailure& failure)
{
    std::string text = AppConst::ConnectErrorMessage;
    if (failure.DatabaseName.empty() && failure.Reason.empty())
        return text + "\r" + AppConst::NoDatabaseLocationReason;
    if (!failure.DatabaseName.empty())
        text += "\r" + std::string(AppConst::ConnectLocationCaption) + failure.DatabaseName;
    if (!failure.Reason.empty())
        text += "\r" + std::string(AppConst::ConnectReasonCaption) + LinesForMessageBox(failure.Reason);
    return text;
}

bool IsLoginRefused(const TDM::TConnectFailure& failure)
{
    return failure.GdsCode == isc_login;
}
