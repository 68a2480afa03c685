#include "SameFile.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

// A symbolic link whose target does not exist yet stands for that target: writing through it
// creates the target. Followed link by link, at most as many as the system follows.
std::filesystem::path FollowedLinks(std::filesystem::path path)
{
    for (int followed = 0; followed < 40; ++followed) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            break;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::filesystem::path ResolvedPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(FollowedLinks(path), error);
    if (error)
        return FollowedLinks(path).lexically_normal();
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

} // namespace

bool IsSameFile(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return false;
    struct stat firstStat {};
    struct stat secondStat {};
    const bool firstExists = ::stat(first.c_str(), &firstStat) == 0;
    const bool secondExists = ::stat(second.c_str(), &secondStat) == 0;
    if (firstExists && secondExists)
        return firstStat.st_dev == secondStat.st_dev && firstStat.st_ino == secondStat.st_ino;
    if (firstExists != secondExists)
        return false;
    return ResolvedPath(first) == ResolvedPath(second);
}
