/*
 * Turns a status vector into readable text and an EDatabaseError.
 */
#include "FbStatus.h"

#include "platform/TextEncoding.h"

std::string StatusText(const ISC_STATUS* status)
{
    std::string text;
    const ISC_STATUS* cursor = status;
    char line[1024];
    // fb_interpret moves the cursor on by one message with each call and returns 0 at the end of
    // the vector.
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    // Values quoted by the server come in the connection's character set.
    return MessageToUtf8(text);
}

void ThrowStatus(const ISC_STATUS* status)
{
    const int sqlCode = static_cast<int>(isc_sqlcode(status));
    throw EDatabaseError(StatusText(status), sqlCode, static_cast<long>(status[1]));
}
