/*
 * Hands path and content unchanged to WriteWholeFile and returns its answer.
 */
#include "AtomicFileWriter.h"

#include "OutputFile.h"

bool WriteFileAtomically(const std::string& path, const std::string& content)
{
    return WriteWholeFile(path, content);
}
