// tms7dump: prints an object file one record per line and verifies it.
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "codegen/object_dump.h"

namespace {

// The whole file as bytes; false when it cannot be opened or read (a
// directory, no permission, a read error).
bool read_file(const char* name, std::string& bytes) {
    try {
        std::ifstream file(name, std::ios::binary);
        if (!file) return false;
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return !file.bad();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tms7dump FILE.r12\n";
        return 2;
    }
    std::string bytes;
    if (!read_file(argv[1], bytes)) {
        std::cerr << "tms7dump: cannot read " << argv[1] << "\n";
        std::cerr << "usage: tms7dump FILE.r12\n";
        return 2;
    }
    std::string text;
    int code = tms7::dump_object(bytes, text);
    std::cout << text;
    std::cout.flush();
    return std::cout ? code : 2;
}
