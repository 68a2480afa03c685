#pragma once

#include <string>

// The folder the default output files lie in, with its trailing "/": the folder of the program
// file, or the user's documents folder when the program's folder cannot be written or is a
// system folder (a program installed in /usr/bin, also when root runs it). Only the defaults follow this; stored file names are kept as they are.
std::string DefaultExportFolder();
std::string DefaultExportFolder(const std::string& programFolder);

// The user's documents folder (XDG_DOCUMENTS_DIR), or the home folder when there is none.
std::string UserDocumentsFolder();
