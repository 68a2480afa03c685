#include "ChainPharmacyFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kNewSuffix = ".new";

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string RandomPart()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string part;
    for (int i = 0; i < 10; ++i)
        part += kLetters[pick(device)];
    return part;
}

// A descriptor closed with its scope.
class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : m_fd(fd) {}
    TDescriptor(TDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    TDescriptor& operator=(TDescriptor&&) = delete;
    ~TDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Takes a write lock of the kind an export takes on its files (an open file description's
// lock); false when another process holds one. A file system without locks takes none.
bool LockForWriting(int fd)
{
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return errno != EAGAIN && errno != EACCES;
    }
}

std::optional<long long> LinesOf(int fd)
{
    long long lines = 0;
    char buffer[1 << 16];
    off_t at = 0;
    for (;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return lines;
        for (ssize_t i = 0; i < count; ++i)
            lines += buffer[i] == '\n';
        at += count;
    }
}

bool Flush(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: a file system that cannot flush
}

// A new file of a chain: ".Import_Sales.txt.<random>.new", and what a run writes beside it,
// ".<that name>.<random>".
bool IsNewFileOfAChain(const std::string& name)
{
    for (const char* start : {".Import_Deliveries.txt.", ".Import_Sales.txt.", "..Import_Deliveries.txt.",
                              "..Import_Sales.txt."})
        if (name.starts_with(start) && name.find(kNewSuffix) != std::string::npos)
            return true;
    return false;
}

} // namespace

std::unique_ptr<TPharmacyFolder> TPharmacyFolder::Open(const std::string& outputFolder, const std::string& name,
                                                       std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(outputFolder, made);
    int failure = 0;
    const TFolderBeneath output = TFolderBeneath::Open(outputFolder, failure);
    const std::string path = (outputFolder.ends_with('/') ? outputFolder : outputFolder + "/") + name;
    const auto cannot = [&](const std::string& folder, int reason) {
        error = reason == ELOOP ? "the folder " + Quoted(folder) + " is a symbolic link; the chain follows no link out of " +
                                      Quoted(outputFolder)
                                : "the folder " + Quoted(folder) + " cannot be created: " + std::strerror(reason);
        return nullptr;
    };
    if (!output.IsOpen())
        return cannot(outputFolder, failure);
    TFolderBeneath folder = output.OpenOrCreate(name, failure);
    if (!folder.IsOpen())
        return cannot(path, failure);
    const TFolderBeneath reports = folder.OpenOrCreate("reports", failure);
    if (!reports.IsOpen())
        return cannot(path + "/reports", failure);
    int locked;
    do
        locked = ::flock(folder.Fd(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        error = "another chain run is writing into " + Quoted(path) + "; this pharmacy is left to it";
        return nullptr;
    }
    std::unique_ptr<TPharmacyFolder> opened(new TPharmacyFolder(path, std::move(folder)));
    if (locked == 0)  // where the file system has no locks, another chain's new files cannot be told apart
        opened->RemoveLeftOvers();
    return opened;
}

// Every chain holds the folder's lock while its new files exist: under the lock, a new file of
// a chain is one that a killed chain left behind.
void TPharmacyFolder::RemoveLeftOvers() const
{
    const int fd = ::dup(Fd());
    if (fd < 0)
        return;
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    std::vector<std::string> leftOvers;
    while (const dirent* entry = ::readdir(entries))
        if (IsNewFileOfAChain(entry->d_name))
            leftOvers.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const std::string& name : leftOvers)
        ::unlinkat(Fd(), name.c_str(), 0);
}

std::string TPharmacyFolder::NameNewFile(const std::string& finalName)
{
    std::string name;
    struct stat info{};
    do
        name = "." + finalName + "." + RandomPart() + kNewSuffix;
    while (::fstatat(Fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0);
    m_claimed.push_back({finalName, name});
    return PathOf(name);
}

std::optional<std::vector<long long>> TPharmacyFolder::PutNewFilesInPlace(const std::vector<std::string>& finalNames,
                                                                          std::string& error)
{
    std::vector<const TClaimed*> moves;
    for (const std::string& finalName : finalNames)
        for (const TClaimed& claimed : m_claimed)
            if (claimed.FinalName == finalName)
                moves.push_back(&claimed);
    // Held until every file is in place: an export that opens a final name meanwhile meets the lock.
    std::vector<TDescriptor> held;
    std::vector<int> newFiles;
    for (const TClaimed* move : moves) {
        TDescriptor file(::openat(Fd(), move->Name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        struct stat info{};
        if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
            error = "the run ended without writing " + Quoted(PathOf(move->Name));
            return std::nullopt;
        }
        struct stat inPlace{};
        const bool finalExists = ::fstatat(Fd(), move->FinalName.c_str(), &inPlace, AT_SYMLINK_NOFOLLOW) == 0;
        if (finalExists && S_ISDIR(inPlace.st_mode)) {
            error = Quoted(PathOf(move->FinalName)) + " is a folder; the new file cannot take its place";
            return std::nullopt;
        }
        if (!LockForWriting(file.Fd())) {
            error = "another process holds " + Quoted(PathOf(move->Name)) + "; the earlier files are kept";
            return std::nullopt;
        }
        newFiles.push_back(file.Fd());
        held.push_back(std::move(file));
        if (finalExists && S_ISREG(inPlace.st_mode)) {
            TDescriptor earlier(
                ::openat(Fd(), move->FinalName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (earlier.Fd() >= 0 && !LockForWriting(earlier.Fd())) {
                error = "another export is writing " + Quoted(PathOf(move->FinalName)) + "; the earlier files are kept";
                return std::nullopt;
            }
            held.push_back(std::move(earlier));
            // What a run writes over the file in place keeps its mode, and its owner where the
            // system lets it.
            ::fchmod(newFiles.back(), inPlace.st_mode & 07777);
            if (::fchown(newFiles.back(), inPlace.st_uid, inPlace.st_gid) != 0) {
            }
        }
    }
    std::vector<long long> lines;
    for (size_t i = 0; i < moves.size(); ++i) {
        const std::optional<long long> counted = LinesOf(newFiles[i]);
        if (!counted || !Flush(newFiles[i])) {
            error = "the new file " + Quoted(PathOf(moves[i]->Name)) + " cannot be flushed to disk: " + std::strerror(errno);
            return std::nullopt;
        }
        lines.push_back(*counted);
    }
    for (const TClaimed* move : moves) {
        if (::renameat(Fd(), move->Name.c_str(), Fd(), move->FinalName.c_str()) != 0) {
            error = Quoted(PathOf(move->FinalName)) + " cannot be replaced: " + std::strerror(errno);
            return std::nullopt;
        }
    }
    std::erase_if(m_claimed, [&](const TClaimed& claimed) {
        return std::find(finalNames.begin(), finalNames.end(), claimed.FinalName) != finalNames.end();
    });
    // The files are in place now whatever the answer: a folder that cannot be flushed (a file
    // system that does not flush folders) leaves them as they are.
    Flush(Fd());
    return lines;
}

void TPharmacyFolder::RemoveNewFiles()
{
    for (const TClaimed& claimed : m_claimed)
        ::unlinkat(Fd(), claimed.Name.c_str(), 0);
    m_claimed.clear();
}
