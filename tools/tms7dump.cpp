// tms7dump: prints an object file one record per line and verifies it.
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "codegen/object_dump.h"

namespace {

// The whole file as bytes; false with the reason when it cannot be opened
// or read (missing, a directory, no permission, a read error).
bool read_file(const char* name, std::string& bytes, std::string& reason) {
    try {
        errno = 0;
        std::ifstream file(name, std::ios::binary);
        if (!file) {
            reason = errno != 0 ? std::strerror(errno) : "cannot open";
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            reason = errno != 0 ? std::strerror(errno) : "read error";
            return false;
        }
        return true;
    } catch (const std::exception&) {
        reason = errno != 0 ? std::strerror(errno) : "read error";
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
    std::string reason;
    if (!read_file(argv[1], bytes, reason)) {
        std::cerr << "tms7dump: cannot read " << argv[1] << ": " << reason << "\n";
        std::cerr << "usage: tms7dump FILE.r12\n";
        return 2;
    }
    std::string text;
    int code = tms7::dump_object(bytes, text);
    std::cout << text;
    std::cout.flush();
    return std::cout ? code : 2;
}
