// Writes the bash completion script of export-kredora-cli, made from its declarations, to the
// file named by its argument. Run at build time.
#include "CliCommandLine.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kredora_cli_completion FILE\n";
        return 2;
    }
    try {
        std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
        file << CliBashCompletion();
        file.close();
        if (!file) {
            std::cerr << "kredora_cli_completion: cannot write " << argv[1] << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "kredora_cli_completion: " << error.what() << "\n";
        return 1;
    }
}
