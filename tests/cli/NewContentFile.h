#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The size of the temporary file beside `file` into which a run writes the file's new content
// (".NAME.xxxxxxxx"), or none while there is no such file.
inline std::optional<std::uintmax_t> NewContentSize(const std::string& file)
{
    const std::filesystem::path path(file);
    const std::string prefix = "." + path.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0)
            continue;
        const std::uintmax_t size = std::filesystem::file_size(entry.path(), error);
        if (!error)
            return size;
    }
    return std::nullopt;
}
