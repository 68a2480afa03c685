// A library for LD_PRELOAD that writes each call of fsync, fdatasync and the rename family to
// the file that KREDORA_SYNC_LOG names, one line per call ("fsync PATH", "rename FROM TO"), and
// then makes the call. Tests see through it in which order a program flushes and renames.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

void Log(const std::string& line)
{
    const char* path = ::getenv("KREDORA_SYNC_LOG");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

std::string PathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "fd " + std::to_string(fd);
}

std::string AtPath(int folder, const char* path)
{
    if (folder == AT_FDCWD || path[0] == '/')
        return path;
    return PathOf(folder) + "/" + path;
}

template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    Log("fsync " + PathOf(fd));
    return Next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    Log("fdatasync " + PathOf(fd));
    return Next<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to)
{
    Log(std::string("rename ") + from + " " + to);
    return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    Log("rename " + AtPath(fromFolder, from) + " " + AtPath(toFolder, to));
    return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    Log("rename " + AtPath(fromFolder, from) + " " + AtPath(toFolder, to));
    return Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(fromFolder, from, toFolder,
                                                                                         to, flags);
}
}
