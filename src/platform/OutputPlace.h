#pragma once

#include <optional>
#include <string>
#include <vector>

// One file a run will write, as the user named it.
struct TOutputPlace {
    std::string Option;  // how the refusal names it: "--report", "--deliveries-file"
    std::string Path;    // empty: the run writes no such file (never refused)
    // How the refusal of a later output names this one: "the import file 'P' of this run".
    std::string AsOther;
};

// A file that the run reads or keeps and that no output may replace.
struct TProtectedFile {
    std::string Path;
    std::string AsOther;  // "the database file of this run", "the settings file 'P'"
};

// Why an output may not go where it is named.
struct TOutputRefusal {
    size_t Output = 0;                  // index into the outputs
    bool Folder = false;                // the path names a folder
    std::optional<size_t> Protected;    // the protected file it is
    std::optional<size_t> OtherOutput;  // the earlier output it is
    // "--report: 'P' is a folder", "--report: 'P' is the database file of this run"
    std::string Text;
};

// Decides, before anything is written, whether every output of a run may go where it is named:
// an output that is a folder, one of the protected files, or the same file as an earlier output
// is refused (the first such in the order given). "The same file": the same device and inode
// when both exist, else the same path once links are resolved (IsSameFile). Devices, FIFOs and
// sockets are allowed: they are written in place (TOutputFile), and several outputs may share
// one (two reports to /dev/null).
std::optional<TOutputRefusal> FindOutputRefusal(const std::vector<TOutputPlace>& outputs,
                                                const std::vector<TProtectedFile>& protectedFiles);

// Whether the path names an existing folder (links followed).
bool IsFolder(const std::string& path);
