// varnel-sim: the real engine against the simulated platform, driven by a script.
#include <fstream>
#include <iostream>
#include <string>

#include "sim/Script.h"

// With no argument or "-" the script comes from standard input, else from the named file. Too many
// arguments or an unreadable file end with status 2, otherwise runScript's result is the status.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc > 2) {
        std::cerr << "usage: varnel-sim [FILE]\n";
        return 2;
    }
    std::string path = argc == 2 ? argv[1] : "-";
    if (path == "-") return varnel::sim::runScript(std::cin, std::cout, std::cerr);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "varnel-sim: cannot read " << path << "\n";
        return 2;
    }
    return varnel::sim::runScript(file, std::cout, std::cerr);
}
