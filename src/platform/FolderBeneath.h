#pragma once

#include <string>

// A folder of an output tree, held by its descriptor and reached from its parent's descriptor,
// so that no symbolic link met on the way leads a write out of the tree, and no rename of a
// folder above it moves what is written. Move-only; the descriptor closes with the object.
class TFolderBeneath {
public:
    // What lies under a name of a folder, the name itself not followed when it is a link.
    enum class TKind { Missing, Folder, Link, Other };

    // The folder at `path` as it is named (links in it followed: the caller chose it).
    static TFolderBeneath Open(const std::string& path, int& error);
    // The folder `name` beneath this one, created when it is missing (0777 less the umask). A
    // link there, even to a folder, is not followed: error ELOOP; anything else not a folder:
    // ENOTDIR. An invalid object with `error` set when it cannot be opened.
    TFolderBeneath OpenOrCreate(const std::string& name, int& error) const;

    TKind KindOf(const std::string& name) const;

    TFolderBeneath() = default;
    TFolderBeneath(TFolderBeneath&& other) noexcept;
    TFolderBeneath& operator=(TFolderBeneath&& other) noexcept;
    TFolderBeneath(const TFolderBeneath&) = delete;
    TFolderBeneath& operator=(const TFolderBeneath&) = delete;
    ~TFolderBeneath();

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    explicit TFolderBeneath(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

