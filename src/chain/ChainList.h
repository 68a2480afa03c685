#pragma once

#include <string>
#include <vector>

// One pharmacy of a chain's list: `NAME HOST DATABASE_FOLDER`, the folder being the rest of the
// line up to a comment (it may hold blanks).
struct TChainPharmacy {
    std::string Name;
    std::string Host;
    std::string DatabaseFolder;
    int Line = 0;  // 1-based, for messages
};

// Parses the list text: blank lines are skipped, and a `#` at the start of a line or after a
// blank begins a comment to the line's end (a `#` inside a word is kept). LF, CR LF and CR alone
// end a line (CR CR LF ends one), a UTF-8 byte-order mark is ignored. Throws
// std::invalid_argument naming the line for a line without three parts, a name that is not a
// safe folder name (letters, digits, `.`, `_`, `-`, not starting with `.`), a name given
// twice, a host or folder starting with `-` (the run would take it for an option), a folder
// that is not a path (it starts with `/`, a drive letter and `:\` or `:/`, or `\\`: a blank in
// the name shifts the host into the folder), a folder holding a second path after a blank (a
// fourth part), or a NUL byte; for a list in UTF-16; and when no pharmacy is listed.
std::vector<TChainPharmacy> ParseChainList(const std::string& text);

// Reads and parses the list file; the messages name the file. A list read from a pipe is
// waited for until its writer ends it, or a termination signal arrives (ETerminationRequested).
std::vector<TChainPharmacy> ReadChainList(const std::string& path);
