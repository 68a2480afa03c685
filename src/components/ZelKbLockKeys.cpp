/*
 * Answers lock key queries through a replaceable source, which is the XKB reader until another is
 * set. The source is held by plain pointer and not owned, so it must outlive its use.
 */
#include "ZelKbLockKeys.h"

#include "ZelKbXkb.h"

namespace {

class TSystemLockKeys : public TZelLockKeySource {
public:
    bool IsLockOn(int virtualKey) const override { return ZelKbXkbLockOn(virtualKey); }
};

TSystemLockKeys SystemLockKeys;
TZelLockKeySource* CurrentSource = &SystemLockKeys;

} // namespace

bool TZelSettableLockKeys::IsLockOn(int virtualKey) const
{
    switch (virtualKey) {
    case 144: return Num_;
    case 145: return Scroll_;
    // Any code other than 144 and 145 counts as Caps Lock, here and in SetLockOn.
    default: return Caps_;
    }
}

void TZelSettableLockKeys::SetLockOn(int virtualKey, bool on)
{
    switch (virtualKey) {
    case 144: Num_ = on; break;
    case 145: Scroll_ = on; break;
    default: Caps_ = on; break;
    }
}

TZelLockKeySource& ZelKbLockKeySource()
{
    return *CurrentSource;
}

void ZelKbSetLockKeySource(TZelLockKeySource* source)
{
    CurrentSource = source ? source : &SystemLockKeys;
}

bool ZelKbIsLockOn(int virtualKey)
{
    return CurrentSource->IsLockOn(virtualKey);
}
