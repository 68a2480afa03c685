// Caps Lock and Num Lock of the X display the test runs on, set through XKB, for the tests that
// read the lock indicators back. Needs an X display (QT_QPA_PLATFORM=xcb, e.g. under xvfb-run);
// elsewhere those tests skip, unless KREDORA_REQUIRE_X11 is set, which makes a missing display
// a failure.
#pragma once

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {

// The core modifier masks of X11: Lock carries Caps Lock, Mod2 carries Num Lock.
constexpr unsigned int LockMask = 1u << 1;
constexpr unsigned int Mod2Mask = 1u << 4;
constexpr unsigned int XkbUseCoreKbd = 0x0100;

using XkbLockModifiersFn = int (*)(void* display, unsigned int deviceSpec, unsigned int affect, unsigned int values);
using XSyncFn = int (*)(void* display, int discard);

class DisplayLocks {
public:
    DisplayLocks()
    {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            Display_ = x11->display();
        void* library = dlopen("libX11.so.6", RTLD_LAZY);
        if (library) {
            LockModifiers_ = reinterpret_cast<XkbLockModifiersFn>(dlsym(library, "XkbLockModifiers"));
            Sync_ = reinterpret_cast<XSyncFn>(dlsym(library, "XSync"));
        }
    }
    bool Usable() const { return Display_ && LockModifiers_ && Sync_; }
    // Sets both locks on the display and waits until the server has done it.
    bool Set(bool caps, bool num) const
    {
        const unsigned int values = (caps ? LockMask : 0u) | (num ? Mod2Mask : 0u);
        const bool sent = LockModifiers_(Display_, XkbUseCoreKbd, LockMask | Mod2Mask, values) != 0;
        Sync_(Display_, 0);
        return sent;
    }

private:
    void* Display_ = nullptr;
    XkbLockModifiersFn LockModifiers_ = nullptr;
    XSyncFn Sync_ = nullptr;
};

} // namespace

// Skips the test unless it runs on an X display; fails it instead under KREDORA_REQUIRE_X11,
// where the test is registered to run on a virtual X server.
#define SKIP_UNLESS_ON_AN_X_DISPLAY()                                                                     \
    do {                                                                                                  \
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {                                    \
            if (std::getenv("KREDORA_REQUIRE_X11"))                                                       \
                FAIL() << "KREDORA_REQUIRE_X11 is set, but the platform is "                              \
                       << QGuiApplication::platformName().toStdString();                                  \
            GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb)";                                   \
        }                                                                                                 \
    } while (false)
