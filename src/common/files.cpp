#include "common/files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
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

// Writes all of `bytes`; 0, or the error number of the failure.
int write_descriptor(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno != 0 ? errno : EIO;
        }
        if (put == 0) return ENOSPC;  // no progress: the device takes no more
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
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

namespace {

// Follows the chain of symbolic links from `path` to the name it ends at,
// which may not exist yet. `descriptor` tells of a link under /proc (as
// /dev/stdout and /dev/fd/N lead to): such a link names an open file, which
// its text may not (pipe:[N]), so only the kernel can follow it.
bool resolve_output_path(const std::string& path, std::string& target, bool& descriptor, std::string& reason) {
    constexpr int MAX_LINKS = 40;  // as the kernel's own limit for a path
    target = path;
    descriptor = false;
    for (int links = 0;; ++links) {
        struct stat info {};
        // A name that cannot be looked at is left to open() to report.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        if (target.rfind("/proc/", 0) == 0) {
            descriptor = true;
            return true;
        }
        if (links == MAX_LINKS) {
            reason = errno_text(ELOOP);
            return false;
        }
        std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
        for (;;) {
            ssize_t got = ::readlink(target.c_str(), text.data(), text.size());
            if (got < 0) {
                reason = errno_text(errno);
                return false;
            }
            if (static_cast<std::size_t>(got) < text.size()) {
                text.resize(static_cast<std::size_t>(got));
                break;
            }
            text.resize(text.size() * 2);  // the link grew since lstat
        }
        if (text.empty() || text[0] == '/') {
            target = text;
        } else {
            std::size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + text;
        }
    }
}

}  // namespace

// What the interrupt handler needs of an open output; plain data only, since
// the handler may read it at any moment.
struct OutputFile::State {
    static constexpr std::size_t CAPACITY = 65536;
    int fd = -1;
    bool owns_fd = false;
    int error = 0;
    std::unique_ptr<char[]> buffer{new char[CAPACITY]};
    volatile std::size_t used = 0;
    volatile std::sig_atomic_t flushing = 0;  // the buffer is being written out
    volatile std::sig_atomic_t keep = 0;      // keep_on_interrupt()
    const char* volatile temporary = nullptr;  // set while the temporary file exists
    const char* target = nullptr;
};

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// The staged outputs of this process, for the interrupt handler.
OutputFile::State* volatile staged_outputs[16] = {};

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

// Removes every temporary file (or renames it into place when asked to keep
// it), then lets the signal end the process as it would have.
extern "C" void on_interrupt(int signal_number) {
    int saved_errno = errno;
    for (OutputFile::State* volatile& slot : staged_outputs) {
        OutputFile::State* state = slot;
        if (state == nullptr || state->temporary == nullptr) continue;
        if (state->keep != 0) {
            if (state->fd >= 0 && state->flushing == 0) write_all(state->fd, state->buffer.get(), state->used);
            ::rename(state->temporary, state->target);
        } else {
            ::unlink(state->temporary);
        }
    }
    errno = saved_errno;
    std::raise(signal_number);  // the handler was reset by SA_RESETHAND
}

// Takes over the interrupts that would simply end the process; a handler or
// SIG_IGN set by someone else stays as it is.
void watch_interrupts() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal_number : INTERRUPTS) {
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        for (int other : INTERRUPTS) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal_number, &action, nullptr);
    }
}

// A file grown past the size limit (ulimit -f) fails with EFBIG, reported as
// any other write error, instead of ending the process.
void report_size_limit() {
    static bool done = false;
    if (done) return;
    done = true;
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        (current.sa_flags & SA_SIGINFO) == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
    }
}

void track(OutputFile::State* state) {
    watch_interrupts();
    for (OutputFile::State* volatile& slot : staged_outputs) {
        if (slot == nullptr) {
            slot = state;
            return;
        }
    }
}

void untrack(OutputFile::State* state) {
    for (OutputFile::State* volatile& slot : staged_outputs) {
        if (slot == state) slot = nullptr;
    }
}

mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path, std::string& reason) {
    abandon();
    state_->error = 0;
    state_->used = 0;
    if (path == "-") {
        target_ = path;
        state_->fd = STDOUT_FILENO;
        state_->owns_fd = false;
        return true;
    }
    report_size_limit();
    bool descriptor = false;
    if (!resolve_output_path(path, target_, descriptor, reason)) return false;
    struct stat info {};
    bool exists = ::stat(target_.c_str(), &info) == 0;
    int missing = exists ? 0 : errno;
    if (missing == ENOENT && ::stat(path.c_str(), &info) == 0) {
        // The kernel finds a file that the link texts do not name.
        descriptor = true;
    }
    if (descriptor) {
        target_ = path;
        exists = ::stat(path.c_str(), &info) == 0;
        missing = exists ? 0 : errno;
    }
    if (!exists && missing != ENOENT) {
        reason = errno_text(missing);
        return false;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        reason = "is a directory";
        return false;
    }
    if ((exists && !S_ISREG(info.st_mode)) || descriptor) {
        // A device, FIFO or socket, or a file already open under a
        // descriptor, is the destination itself.
        int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            reason = errno == ENXIO && S_ISSOCK(info.st_mode) ? "is a socket" : errno_text(errno);
            return false;
        }
        state_->fd = fd;
        state_->owns_fd = true;
        return true;
    }
    // The temporary sits beside the target so that the rename stays on one
    // file system; a short form of the name says whose it is.
    std::size_t slash = target_.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    std::string base = target_.substr(folder.size(), 100);
    std::string temporary = folder + "." + base + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        reason = errno_text(errno);
        return false;
    }
    temporary_ = std::move(temporary);
    state_->fd = fd;
    state_->owns_fd = true;
    state_->target = target_.c_str();
    state_->temporary = temporary_.c_str();
    track(state_.get());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // mkstemp makes the file 0600: a replaced file keeps its permissions, a
    // new one gets the usual mode.
    if (::fchmod(fd, exists ? (info.st_mode & 0777) : new_file_mode()) != 0) {
        reason = errno_text(errno);
        abandon();
        return false;
    }
    return true;
}

void OutputFile::fail(int error) {
    if (state_->error == 0) state_->error = error != 0 ? error : EIO;
}

bool OutputFile::flush_buffer() {
    State& s = *state_;
    if (s.used == 0 || s.fd < 0 || s.error != 0) return s.error == 0;
    s.flushing = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (int error = write_descriptor(s.fd, std::string_view(s.buffer.get(), s.used)); error != 0) fail(error);
    s.used = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.flushing = 0;
    return s.error == 0;
}

bool OutputFile::write(std::string_view bytes) {
    State& s = *state_;
    if (s.fd < 0) fail(EBADF);
    if (s.error != 0) return false;
    if (bytes.size() > State::CAPACITY - s.used && !flush_buffer()) return false;
    if (bytes.size() >= State::CAPACITY) {
        if (int error = write_descriptor(s.fd, bytes); error != 0) fail(error);
        return s.error == 0;
    }
    std::memcpy(s.buffer.get() + s.used, bytes.data(), bytes.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.used = s.used + bytes.size();
    return true;
}

bool OutputFile::finish(std::string& reason) {
    State& s = *state_;
    if (s.fd < 0 && s.error == 0) fail(EBADF);
    flush_buffer();
    if (s.fd >= 0 && staged() && s.error == 0 && ::fsync(s.fd) != 0 && errno != EINVAL && errno != EROFS) {
        fail(errno);
    }
    if (s.fd >= 0 && s.owns_fd && ::close(s.fd) != 0) fail(errno);
    s.fd = -1;
    if (s.error != 0) {
        reason = errno_text(s.error);
        abandon();
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& reason) {
    if (!staged()) return true;
    bool ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        reason = errno_text(errno);
        ::unlink(temporary_.c_str());
    }
    state_->temporary = nullptr;
    untrack(state_.get());
    temporary_.clear();
    return ok;
}

bool OutputFile::close(std::string& reason) { return finish(reason) && commit(reason); }

void OutputFile::abandon() {
    State& s = *state_;
    if (s.fd >= 0 && s.owns_fd) ::close(s.fd);
    s.fd = -1;
    s.used = 0;
    if (staged()) {
        s.temporary = nullptr;
        untrack(&s);
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void OutputFile::keep_on_interrupt() { state_->keep = 1; }

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& reason) {
    OutputFile out;
    if (!out.open(path, reason)) return false;
    out.write(bytes);  // a failure is reported by close()
    return out.close(reason);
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
