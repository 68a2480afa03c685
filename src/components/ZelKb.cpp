/*
 * Loads the keyboard monitor library at run time and keeps a list of the windows registered with
 * it. The free functions all work on one TMonitorLibrary object, so the loaded state, entry points
 * and window list are shared by the whole process. Loading has to come before registering, since a
 * registration without the library returns 0 and leaves the list alone. Unloading first takes the
 * listed windows out again.
 */
#include "ZelKb.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>

#include <dlfcn.h>

namespace {

using RegisterKeyboardHookFn = unsigned int (*)(void* window);
using DeregisterKeyboardHookFn = int (*)(void* window);

struct TMonitorLibrary {
    QString FileName = QStringLiteral("libZelKbMon.so");
    void* Handle = nullptr;
    RegisterKeyboardHookFn Register = nullptr;
    DeregisterKeyboardHookFn Deregister = nullptr;
    bool Loaded = false;
    QList<QObject*> Windows;

    ~TMonitorLibrary() { Unload(); }

    void* Open() const
    {
        QByteArray name = FileName.toLocal8Bit();
        if (void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        // A name with a slash is already a path, so only a bare name is tried again in the
        // program's folder. That folder is known only once an application object exists.
        if (FileName.contains(QLatin1Char('/')) || !QCoreApplication::instance())
            return nullptr;
        QByteArray beside = QDir(QCoreApplication::applicationDirPath()).filePath(FileName).toLocal8Bit();
        return dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL);
    }

    bool Load()
    {
        if (Loaded)
            return true;
        Handle = Open();
        if (!Handle)
            return false;
        Register = reinterpret_cast<RegisterKeyboardHookFn>(dlsym(Handle, "RegisterKeyboardHook"));
        Deregister = reinterpret_cast<DeregisterKeyboardHookFn>(dlsym(Handle, "DeregisterKeyboardHook"));
        // A missing entry point does not fail the load; the pointer stays null and RegisterWindow
        // or DeregisterWindow tests it before calling.
        Loaded = true;
        return true;
    }

    void Unload()
    {
        if (!Loaded)
            return;
        // Runs while Loaded and the entry points are still set, because DeregisterWindow needs
        // them. Each pass removes its window from the list, so the loop ends.
        while (!Windows.isEmpty())
            DeregisterWindow(Windows.last());
        dlclose(Handle);
        Handle = nullptr;
        Register = nullptr;
        Deregister = nullptr;
        Loaded = false;
    }

    unsigned int RegisterWindow(QObject* window)
    {
        if (!Loaded || !Register)
            return 0;
        // A window registered twice is listed once, yet the library is called both times.
        if (!Windows.contains(window))
            Windows.append(window);
        return Register(window);
    }

    void DeregisterWindow(QObject* window)
    {
        Windows.removeAll(window);
        if (Loaded && Deregister)
            Deregister(window);
    }
};

TMonitorLibrary& Library()
{
    static TMonitorLibrary library;
    return library;
}

} // namespace

QString ZelKbLibraryFileName()
{
    return Library().FileName;
}

void ZelKbSetLibraryFileName(const QString& fileName)
{
    Library().FileName = fileName;
}

bool ZelKbLoadLibrary()
{
    return Library().Load();
}

bool ZelKbIsLoaded()
{
    return Library().Loaded;
}

void ZelKbUnloadLibrary()
{
    Library().Unload();
}

int ZelKbRegisteredWindows()
{
    return int(Library().Windows.size());
}

unsigned int ZelKbRegisterWindow(QObject* window)
{
    return Library().RegisterWindow(window);
}

void ZelKbDeregisterWindow(QObject* window)
{
    Library().DeregisterWindow(window);
}
