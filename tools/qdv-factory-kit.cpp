// qdv-factory-kit FOLDER: writes the factory kit into FOLDER (the build
// runs it for the folder beside the plug-ins).
#include "tools/kit/FactoryKit.h"

#include <iostream>
#include <string>

namespace {

void usage(std::ostream& out) {
    out << "usage: qdv-factory-kit FOLDER\n"
           "writes the factory kit \"" << qdvkit::kFactoryKitFile << "\" into FOLDER\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        usage(std::cout);
        return 0;
    }
    if (argc != 2) {
        usage(std::cerr);
        return 1;
    }
    std::string error;
    if (!qdvkit::writeFactoryKit(argv[1], &error)) {
        std::cerr << "qdv-factory-kit: " << error << "\n";
        return 3;
    }
    return 0;
}
