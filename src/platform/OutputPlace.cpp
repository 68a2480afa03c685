/*
 * Checks the outputs in the order given and returns the first clash, touching nothing on disk.
 * Each path is tested as a folder, then against the protected files, then against the outputs
 * before it, so of two that coincide the later one is refused. The stat helpers answer false for a
 * path that does not exist yet, which therefore still reaches the IsSameFile comparisons.
 */
#include "OutputPlace.h"

#include "platform/SameFile.h"

#include <sys/stat.h>

namespace {

// Devices, FIFOs and sockets are written in place and never replaced: two outputs may share one.
bool IsSharedByNature(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

TOutputRefusal Refusal(const std::vector<TOutputPlace>& outputs, size_t output, const std::string& what)
{
    // The caller then sets the one field that tells the cause: Folder, Protected or OtherOutput.
    TOutputRefusal refusal;
    refusal.Output = output;
    refusal.Text = outputs[output].Option + ": '" + outputs[output].Path + "' is " + what;
    return refusal;
}

} // namespace

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<TOutputRefusal> FindOutputRefusal(const std::vector<TOutputPlace>& outputs,
                                                const std::vector<TProtectedFile>& protectedFiles)
{
    for (size_t output = 0; output < outputs.size(); ++output) {
        const std::string& path = outputs[output].Path;
        if (path.empty())
            continue;
        if (IsFolder(path)) {
            TOutputRefusal refusal = Refusal(outputs, output, "a folder");
            refusal.Folder = true;
            return refusal;
        }
        for (size_t index = 0; index < protectedFiles.size(); ++index)
            if (IsSameFile(path, protectedFiles[index].Path)) {
                TOutputRefusal refusal = Refusal(outputs, output, protectedFiles[index].AsOther);
                refusal.Protected = index;
                return refusal;
            }
        // Comes after the protected files, so a device listed there is still refused.
        if (IsSharedByNature(path))
            continue;
        // If outputs 0 and 2 coincide, the refusal has Output 2 and OtherOutput 0.
        for (size_t earlier = 0; earlier < output; ++earlier)
            if (IsSameFile(path, outputs[earlier].Path)) {
                TOutputRefusal refusal = Refusal(outputs, output, outputs[earlier].AsOther);
                refusal.OtherOutput = earlier;
                return refusal;
            }
    }
    return std::nullopt;
}
