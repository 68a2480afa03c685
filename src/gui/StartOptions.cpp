#include "StartOptions.h"

#include "AppConst.h"

#include <cstring>

TStartOptions ParseStartOptions(int argc, char** argv)
{
    TStartOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            options.Help = true;
        } else if (std::strcmp(argument, "--version") == 0) {
            options.Version = true;
        } else if (std::strcmp(argument, "--registry") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                options.Error = "--registry needs a folder";
                return options;
            }
            options.RegistryFolder = argv[++i];
        } else if (std::strncmp(argument, "--registry=", 11) == 0) {
            if (argument[11] == '\0') {
                options.Error = "--registry needs a folder";
                return options;
            }
            options.RegistryFolder = argument + 11;
        }
    }
    return options;
}

std::string StartOptionsHelp()
{
    return std::string("Usage: export-kredora [--registry DIR] [-h | --help | --version]\n"
                       "\n"
                       "Opens the window of ") +
           AppConst::ApplicationTitle +
           ": exports deliveries and sales of the pharmacy\n"
           "database into the import files of the accounting program.\n"
           "Settings: ~/.config/Orvanta/registry. See export-kredora(1).\n"
           "\n"
           "  --registry DIR  the registry store's folder\n"
           "  -h, --help      show this text\n"
           "  --version       show the program's version\n"
           "\n"
           "ISC_USER and ISC_PASSWORD in the environment give the database user and password.\n";
}
