#pragma once

// Where the lock panels read the toggle state of Caps, Num and Scroll Lock.
// By default the windowing system's state (XKB on X11; off on platforms without one);
// tests install a settable source.
class TZelLockKeySource {
public:
    virtual ~TZelLockKeySource() = default;
    // virtualKey: VK_CAPITAL (20), VK_NUMLOCK (144) or VK_SCROLL (145).
    virtual bool IsLockOn(int virtualKey) const = 0;
};

class TZelSettableLockKeys : public TZelLockKeySource {
public:
    bool IsLockOn(int virtualKey) const override;
    void SetLockOn(int virtualKey, bool on);

private:
    bool Caps_ = false;
    bool Num_ = false;
    bool Scroll_ = false;
};

// The source in use; nullptr puts the windowing system's source back.
TZelLockKeySource& ZelKbLockKeySource();
void ZelKbSetLockKeySource(TZelLockKeySource* source);

// The toggle state of a lock key according to the current source.
bool ZelKbIsLockOn(int virtualKey);
