#include "common/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tms7 {

namespace {

std::string errno_text(int code) { return code != 0 ? std::strerror(code) : "unknown error"; }

// Reads everything from `fd`; false with the reason on a read error or when the
// data exceeds `limit`.
bool read_descriptor(int fd, std::string& bytes, std::string& reason, std::size_t limit) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            reason = errno_text(errno);
            return false;
        }
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            reason = "file too large (more than " + std::to_string(limit) + " bytes)";
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool write_descriptor(int fd, std::string_view bytes, std::string& reason) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            reason = errno_text(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& bytes, std::string& reason,
                     std::size_t limit) {
    bytes.clear();
    if (path == "-") return read_descriptor(STDIN_FILENO, bytes, reason, limit);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = errno_text(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        reason = "is a directory";
        return false;
    }
    bool ok = read_descriptor(fd, bytes, reason, limit);
    ::close(fd);
    return ok;
}

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& reason) {
    if (path == "-") {
        if (!write_descriptor(STDOUT_FILENO, bytes, reason)) return false;
        return true;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = "is a directory";
        return false;
    }
    // The temporary sits beside the target so that the rename stays on one file system.
    std::string temporary = path + ".tmpXXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        reason = errno_text(errno);
        return false;
    }
    bool ok = write_descriptor(fd, bytes, reason);
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        reason = errno_text(errno);
        ok = false;
    }
    // mkstemp creates the file 0600; an output file gets the usual mode (umask applied).
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (ok && ::fchmod(fd, 0666 & ~mask) != 0) {
        reason = errno_text(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        reason = errno_text(errno);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = errno_text(errno);
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool same_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (a == b) return true;
    std::error_code error;
    if (fs::equivalent(a, b, error) && !error) return true;
    auto normal = [&error](const std::string& path) {
        fs::path absolute = fs::absolute(path, error);
        return error ? fs::path() : fs::weakly_canonical(absolute, error);
    };
    fs::path pa = normal(a);
    if (error) return false;
    fs::path pb = normal(b);
    return !error && pa == pb;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat info {};
    if ((path == "-" ? ::fstat(STDIN_FILENO, &info) : ::stat(path.c_str(), &info)) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

std::string path_base_name(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

}  // namespace tms7
