/*
 * Opens and locks one pharmacy's folder, hands out temporary names for the run's output, and at
 * the end copies that output over the final names. Open takes the folder's descriptor, then the
 * lock, and only under the lock clears what a dead chain left. NameNewFile records each name in
 * m_claimed, and PutNewFilesInPlace or RemoveNewFiles later works from that list. Claims that were
 * put in place leave the list, so a RemoveNewFiles that follows touches just the rest. Failures
 * come back as an error text and an empty result.
 */
#include "ChainPharmacyFolder.h"

#include "platform/OutputFile.h"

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

// NameNewFile writes this suffix and IsNewFileOfAChain looks for it; if the two disagreed,
// left-over files would no longer be recognised.
const char* const kNewSuffix = ".new";

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string RandomPart()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // sizeof counts the closing NUL, so 36 letters and digits give 37, and the last valid index is
    // 37 - 2 = 35.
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
    // The source is set to -1 so that the descriptor is closed once; the vector in
    // PutNewFilesInPlace moves its elements when it grows.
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

// Copies the new file into the writer, counting its lines.
long long CopyInto(int fd, TOutputFile& output, const std::string& path)
{
    long long lines = 0;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        // Reads at an explicit offset that advances by what actually arrived, so a short read
        // loses nothing and an interrupted one is simply repeated.
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw EOutputFileError(errno, path);
        if (count == 0)
            return lines;
        // Counts newline characters: "a\nb\n" gives 2, while "a\nb" gives 1 because its last line
        // has no end.
        lines += std::count(buffer, buffer + count, '\n');
        output.Write(std::string_view(buffer, static_cast<size_t>(count)));
        at += count;
    }
}

// A new file of a chain: ".Import_Sales.txt.<random>.new", and what a run writes beside it,
// ".<that name>.<random>".
bool IsNewFileOfAChain(const std::string& name)
{
    // The suffix is searched for anywhere in the name, since the second form has a random part
    // after it: ".Import_Sales.txt.ab12.new" becomes "..Import_Sales.txt.ab12.new.x7".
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
    // The error code is not looked at here: if the folder is still missing, opening it on the next
    // lines fails and supplies the reason.
    std::filesystem::create_directories(outputFolder, made);
    int failure = 0;
    const TFolderBeneath output = TFolderBeneath::Open(outputFolder, failure);
    const std::string path = (outputFolder.ends_with('/') ? outputFolder : outputFolder + "/") + name;
    const auto cannot = [&](const std::string& folder, int reason) {
        // ELOOP is what the system reports when a link is met where none may be followed, so it
        // gets a message of its own.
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
    // Made now, before the run starts, so that a reports folder that cannot be had stops this
    // pharmacy early. The descriptor is not kept.
    const TFolderBeneath reports = folder.OpenOrCreate("reports", failure);
    if (!reports.IsOpen())
        return cannot(path + "/reports", failure);
    int locked;
    // LOCK_NB makes a held lock fail at once instead of waiting for the other chain; only an
    // interrupting signal causes another try.
    do
        locked = ::flock(folder.Fd(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // Just this error means that somebody else holds the folder. With any other failure the folder
    // is opened without a lock.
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
    // closedir closes the descriptor given to fdopendir, so a duplicate is handed over. Both share
    // one open file description, which is why closing the duplicate does not release the flock.
    const int fd = ::dup(Fd());
    if (fd < 0)
        return;
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    // Names are gathered first and removed after the listing ends, so the folder does not change
    // while it is being read.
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
    // Tries names until fstatat finds nothing under one. Links are not followed, so a dangling
    // link counts as taken too. The file is not created here, just recorded in m_claimed.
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
    // These pointers lead into m_claimed, which must therefore stay unchanged until the moves are
    // done. A final name without a claim adds no move, and so no line count.
    std::vector<const TClaimed*> moves;
    for (const std::string& finalName : finalNames)
        for (const TClaimed& claimed : m_claimed)
            if (claimed.FinalName == finalName)
                moves.push_back(&claimed);
    // newFiles[i] belongs to moves[i]. All are opened and checked before anything is replaced, so
    // a missing second file leaves the first final name untouched.
    std::vector<TDescriptor> newFiles;
    for (const TClaimed* move : moves) {
        TDescriptor file(::openat(Fd(), move->Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info{};
        if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
            error = "the run ended without writing " + Quoted(PathOf(move->Name));
            return std::nullopt;
        }
        newFiles.push_back(std::move(file));
        struct stat inPlace{};
        // Nothing lies under the final name yet, as on a pharmacy's first run, so there is nothing
        // to check.
        if (::fstatat(Fd(), move->FinalName.c_str(), &inPlace, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(inPlace.st_mode)) {
            error = Quoted(PathOf(move->FinalName)) + " is a folder; the new file cannot take its place";
            return std::nullopt;
        }
        if (S_ISLNK(inPlace.st_mode)) {
            error = Quoted(PathOf(move->FinalName)) + " is a symbolic link; the chain follows no link out of " +
                    Quoted(m_path);
            return std::nullopt;
        }
        if (!S_ISREG(inPlace.st_mode)) {
            error = Quoted(PathOf(move->FinalName)) + " is not a file; the new file cannot take its place";
            return std::nullopt;
        }
    }
    // Through the one writer: each file locked against another export from before the first
    // is replaced until both are, each whole on disk before its rename, the folder after.
    std::vector<std::unique_ptr<TOutputFile>> outputs;
    try {
        for (const TClaimed* move : moves)
            outputs.push_back(std::make_unique<TOutputFile>(PathOf(move->FinalName),
                                                            TOutputFileOptions{TNewFileAccess::Shared, true}));
        for (const std::unique_ptr<TOutputFile>& output : outputs)
            output->HoldExisting();
        for (const std::unique_ptr<TOutputFile>& output : outputs)
            output->Hold();
        std::vector<long long> lines;
        // Every copy is finished before the first Commit, so a read or write error here leaves all
        // the earlier files in place.
        for (size_t i = 0; i < outputs.size(); ++i) {
            outputs[i]->Begin();
            lines.push_back(CopyInto(newFiles[i].Fd(), *outputs[i], PathOf(moves[i]->Name)));
        }
        for (const std::unique_ptr<TOutputFile>& output : outputs)
            output->Commit();
        // The content was copied, not moved, so the run's files still exist under their claimed
        // names and have to be removed.
        for (const TClaimed* move : moves)
            ::unlinkat(Fd(), move->Name.c_str(), 0);
        // Comes after the last use of moves, whose pointers this erasure invalidates.
        std::erase_if(m_claimed, [&](const TClaimed& claimed) {
            return std::find(finalNames.begin(), finalNames.end(), claimed.FinalName) != finalNames.end();
        });
        return lines;
    } catch (const EOutputFileBusy& busy) {
        error = "another export is writing " + Quoted(busy.Path) + "; the earlier files are kept";
    } catch (const EOutputFileError& failed) {
        error = Quoted(failed.Path) + " cannot be replaced: " + std::strerror(failed.SystemError);
    } catch (const std::exception& failed) {
        error = std::string("the new files cannot be put in place: ") + failed.what();
    }
    return std::nullopt;
}

void TPharmacyFolder::RemoveNewFiles()
{
    // The result is ignored because a run may have ended before writing a claimed name. With the
    // list cleared, a second call does nothing.
    for (const TClaimed& claimed : m_claimed)
        ::unlinkat(Fd(), claimed.Name.c_str(), 0);
    m_claimed.clear();
}
