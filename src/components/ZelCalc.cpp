/*
 * Evaluates expressions through a shared library that is loaded on first use. Both public
 * functions work on a single CalcLibrary object, which holds the handle and the resolved "Calc"
 * address. An error travels from the library's callback through two file-level variables to
 * Evaluate, which throws it; because of that shared state, evaluations must not overlap.
 */
#include "ZelCalc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <string>

namespace {

using TCalcErrorProc = void (*)(int code, const char* message);
using TCalc = long double (*)(const char* expression, int, int, int);
using TSetCalcErrorProc = void (*)(TCalcErrorProc proc);

// The library reports errors through a callback in the middle of its own frames; the message is
// kept here and raised once "Calc" has returned, so no exception crosses the library.
std::string pendingError;
bool errorPending = false;

// A null message becomes an empty one. If the library reports several errors in one evaluation,
// the last message is kept.
void CalcErrorProc(int, const char* message)
{
    errorPending = true;
    pendingError = message ? message : "";
}

class CalcLibrary {
public:
    ~CalcLibrary() { Unload(); }

    // Unloading first makes the next Evaluate load again under the new name; nothing is opened
    // here, so a wrong name shows up only then.
    void SetFileName(const QString& fileName)
    {
        Unload();
        m_fileName = fileName.isEmpty() ? QString::fromLatin1(ZelCalcLibraryName) : fileName;
    }

    long double Evaluate(const QString& expression)
    {
        Load();
        // Clears what an earlier evaluation may have left, so that only errors of this call count.
        errorPending = false;
        // The temporary UTF-8 buffer lives until the end of this statement, so the pointer is
        // valid only during the call.
        const long double result = m_calc(expression.toUtf8().constData(), 0, 0, 0);
        if (errorPending) {
            errorPending = false;
            throw ECalcError(pendingError);
        }
        return result;
    }

private:
    // Through the system's library search first, then in the program's own folder.
    void* Open() const
    {
        const QByteArray name = QFile::encodeName(m_fileName);
        if (void* handle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        // A name with a slash is already a path, and the program's folder is known only once an
        // application object exists.
        if (m_fileName.contains(QLatin1Char('/')) || !QCoreApplication::instance())
            return nullptr;
        const QString local = QDir(QCoreApplication::applicationDirPath()).filePath(m_fileName);
        return dlopen(QFile::encodeName(local).constData(), RTLD_NOW | RTLD_LOCAL);
    }

    void Load()
    {
        if (m_handle)
            return;
        m_handle = Open();
        if (!m_handle)
            throw Exception(QFileInfo(m_fileName).fileName().toStdString() +
                            " not found in path or application folder.");
        // Load returns early when a handle is set, so a library that lacks a symbol must be
        // unloaded here; otherwise the next call would go through a null m_calc.
        try {
            m_calc = reinterpret_cast<TCalc>(Symbol("Calc"));
            auto setErrorProc = reinterpret_cast<TSetCalcErrorProc>(Symbol("SetCalcErrorProc"));
            setErrorProc(CalcErrorProc);
        } catch (...) {
            Unload();
            throw;
        }
    }

    void* Symbol(const char* name) const
    {
        void* address = dlsym(m_handle, name);
        if (!address)
            throw Exception(std::string(name) + " not found in " + m_fileName.toStdString() + ".");
        return address;
    }

    void Unload()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
        m_calc = nullptr;
    }

    QString m_fileName = QString::fromLatin1(ZelCalcLibraryName);
    void* m_handle = nullptr;
    TCalc m_calc = nullptr;
};

CalcLibrary& Library()
{
    // Built at the first call and destroyed at program exit, which closes the library.
    static CalcLibrary library;
    return library;
}

} // namespace

long double Evaluate(const QString& expression)
{
    return Library().Evaluate(expression);
}

void SetCalcLibraryName(const QString& fileName)
{
    Library().SetFileName(fileName);
}
