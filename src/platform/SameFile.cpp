#include "SameFile.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

std::filesystem::path ResolvedPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return std::filesystem::path(path).lexically_normal();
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
