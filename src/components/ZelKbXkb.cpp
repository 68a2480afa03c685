/*
 * Reads the lock indicators by fetching Qt's X11 display, resolving the XKB call from libX11 and
 * testing one bit of the returned state. A failure at any step reads as off, and the optional flag
 * tells that apart from a lock that is really off.
 */
#include "ZelKbXkb.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace {

using XkbGetIndicatorStateFn = int (*)(void* display, unsigned int deviceSpec, unsigned int* state);
constexpr unsigned int XkbUseCoreKbd = 0x0100;

XkbGetIndicatorStateFn IndicatorStateCall()
{
    // Resolved once, on first use; a failed lookup is kept as well and not tried again.
    static XkbGetIndicatorStateFn call = [] {
        void* handle = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            handle = dlopen("libX11.so.6", RTLD_LAZY);
        return handle ? reinterpret_cast<XkbGetIndicatorStateFn>(dlsym(handle, "XkbGetIndicatorState")) : nullptr;
    }();
    return call;
}

void* X11Display()
{
#if QT_CONFIG(xcb)
    if (auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return app->display();
#endif
    return nullptr;
}

// The usual indicator order of XKB keymaps: Caps Lock, Num Lock, Scroll Lock.
unsigned int IndicatorBit(int virtualKey)
{
    switch (virtualKey) {
    case 144: return 1u << 1;
    case 145: return 1u << 2;
    default: return 1u << 0;
    }
}

} // namespace

bool ZelKbXkbLockOn(int virtualKey, bool* ok)
{
    void* display = X11Display();
    XkbGetIndicatorStateFn call = display ? IndicatorStateCall() : nullptr;
    unsigned int state = 0;
    bool read = call && call(display, XkbUseCoreKbd, &state) == 0;
    if (ok)
        *ok = read;
    // With state 2 (binary 010), code 144 tests bit 2 and gives true, while code 145 tests bit 4
    // and gives false.
    return read && (state & IndicatorBit(virtualKey)) != 0;
}
