/*
 * Connects the assembler's console, files and clock to the host. Names pass through host_path and
 * resolve_path before a file is opened as input or output, and the open file is then known by
 * device and inode. files_in_use_ holds the regular files read or created and guards against
 * overwriting them; outputs_ holds what the run writes and guards against reading it back. Neither
 * list is ever shortened, so a file stays guarded after it has been closed.
 */
#include "platform/host_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/files.h"
#include "platform/buffer_input.h"
#include "platform/file_input.h"
#include "platform/host_output.h"
#include "platform/host_paths.h"

namespace tms7 {

namespace {

constexpr std::size_t CONSOLE_LINE_LIMIT = 64 * 1024;
// 9999-12-31 23:59:59 UTC: the last instant with a four-digit year.
constexpr std::uint64_t LAST_EPOCH_SECOND = 253402300799;

// Checks what the open file is before reading it; 0 or an errno value.
int check_input(int descriptor, struct stat& info) {
    if (::fstat(descriptor, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // A pipe has no size to check here, and a file may still grow; FileInput counts the bytes
    // actually read against the same limit.
    if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > HostFileSystem::MAX_INPUT_SIZE) {
        return EFBIG;
    }
    return 0;
}

// The fields of a count of seconds since 1970-01-01 00:00:00 UTC.
DateTime utc_date_time(std::uint64_t epoch) {
    using namespace std::chrono;
    sys_seconds instant{seconds{static_cast<seconds::rep>(epoch)}};
    sys_days day = floor<days>(instant);
    year_month_day date{day};
    // What remains after the whole days is the time of day: 90061 seconds are one day and 3661
    // seconds, so 1970-01-02 01:01:01.
    hh_mm_ss<seconds> time{instant - day};
    return DateTime{static_cast<int>(time.seconds().count()), static_cast<int>(time.minutes().count()),
                    static_cast<int>(time.hours().count()),   static_cast<int>(unsigned{date.day()}),
                    static_cast<int>(unsigned{date.month()}), static_cast<int>(date.year())};
}

// Digits only, at least one, and a date with a four-digit year.
bool parse_epoch(const char* text, std::uint64_t& epoch) {
    if (text == nullptr || *text == '\0') return false;
    epoch = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        epoch = epoch * 10 + static_cast<std::uint64_t>(*p - '0');
        // Testing after each digit also keeps the multiplication from overflowing, however long
        // the text is.
        if (epoch > LAST_EPOCH_SECOND) return false;
    }
    return true;
}

DateTime local_date_time() {
    std::time_t now = std::time(nullptr);
    std::tm fields{};
    if (now == static_cast<std::time_t>(-1) || ::localtime_r(&now, &fields) == nullptr) return DateTime{};
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    return DateTime{fields.tm_sec, fields.tm_min, fields.tm_hour, fields.tm_mday, fields.tm_mon + 1,
                    fields.tm_year + 1900};
}

}  // namespace

bool read_host_line(std::FILE* in, std::string& line) {
    line.clear();
    int c = std::getc(in);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        // Characters past the limit are still read, only not kept, so the next call starts at the
        // next line.
        if (line.size() < CONSOLE_LINE_LIMIT) line.push_back(static_cast<char>(c));
        c = std::getc(in);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void HostConsole::write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_failure();
}

// stdout is buffered, so a write that seemed to succeed may fail only here.
void HostConsole::flush() {
    if (std::fflush(stdout) != 0) note_failure();
}

void HostConsole::note_failure() {
    // Only the first failure is kept and told; later ones would repeat the message for each write.
    if (error_ != 0) return;
    error_ = errno != 0 ? errno : EIO;
    std::string message = "Could not write standard output   code: " + std::to_string(error_) + "\n";
    std::fputs(message.c_str(), stderr);
}

bool HostConsole::read_line(std::string& line) {
    std::fflush(stdout);
    return read_host_line(stdin, line);
}

void HostConsole::write_error(std::string_view text) {
    // Flushing first keeps the two streams in order when both go to the same terminal.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::unique_ptr<TextInput> HostFileSystem::open_input(const std::string& name, int& error) {
    std::string path = host_path(name);
    std::string found;
    if (!resolve_path(path, false, found)) found = path;  // let open tell why it is missing
    int descriptor = ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    struct stat info {};
    error = check_input(descriptor, info);
    // Only outputs are refused, not files already read, so a source can be opened more than once.
    // Devices are exempt, since a terminal may serve as input and output at once.
    if (error == 0 && S_ISREG(info.st_mode) && is_output_of_run({info.st_dev, info.st_ino})) error = EBUSY;
    if (error != 0) {
        ::close(descriptor);
        // No FileInput owns the descriptor yet, so it is closed by hand; once one exists, as when
        // start fails below, its destructor does it.
        return nullptr;
    }
    auto input = std::make_unique<FileInput>(descriptor, MAX_INPUT_SIZE);
    error = input->start();
    if (error != 0) return nullptr;
    if (S_ISREG(info.st_mode)) files_in_use_.insert({info.st_dev, info.st_ino});
    return input;
}

std::unique_ptr<Output> HostFileSystem::create_output(const std::string& name, int& error) {
    std::string path = host_path(name);
    std::string target;
    if (!resolve_path(path, true, target)) target = path;  // let open report the missing directory
    struct stat existing {};
    // This has to come before open, because O_TRUNC would already have emptied the source.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        files_in_use_.count({existing.st_dev, existing.st_ino}) != 0) {
        error = EBUSY;
        return nullptr;
    }
    int descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    struct stat info {};
    // The identity is taken from the open descriptor, as the file may not have existed before. A
    // device such as /dev/null is not recorded and can be opened again.
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        files_in_use_.insert({info.st_dev, info.st_ino});
        outputs_.push_back({target, {info.st_dev, info.st_ino}});
    }
    error = 0;
    return std::make_unique<HostOutput>(descriptor);
}

bool HostFileSystem::is_output_of_run(FileIdentity identity) const {
    auto same = [&](const struct stat& other) {
        return S_ISREG(other.st_mode) && FileIdentity{other.st_dev, other.st_ino} == identity;
    };
    for (const CreatedOutput& output : outputs_) {
        // The recorded identity covers a file that was renamed since; the path covers a new file
        // put in its place, which has another inode.
        if (output.identity == identity) return true;
        // The file now under the output's name, should it have been replaced.
        struct stat now {};
        if (::stat(output.path.c_str(), &now) == 0 && same(now)) return true;
    }
    // Output redirected by the shell to a regular file never passed through create_output, so the
    // streams are asked directly.
    for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat target {};
        if (::fstat(stream, &target) == 0 && same(target)) return true;
    }
    return false;
}

std::string HostFileSystem::host_path_of(const std::string& name) {
    std::string path = host_path(name);
    std::string found;
    // When nothing matches, the name is returned in host form, so the result alone does not show
    // that the file exists.
    return resolve_path(path, false, found) ? found : path;
}

bool HostFileSystem::write_whole_file(const std::string& name, std::string_view bytes, std::string& reason) {
    struct stat existing {};
    // The name is used as it stands, without host_path or resolve_path. The file written is not
    // added to either list here; reserve_output is what makes open_input refuse it.
    if (::stat(name.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        files_in_use_.count({existing.st_dev, existing.st_ino}) != 0) {
        reason = "a file this run reads or writes";
        return false;
    }
    return write_file_atomically(name, bytes, reason);
}

void HostFileSystem::reserve_output(const std::string& name) {
    struct stat existing {};
    FileIdentity identity{~std::uint64_t{0}, ~std::uint64_t{0}};  // none, while nothing is there
    if (::stat(name.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) identity = {existing.st_dev, existing.st_ino};
    // The entry goes into outputs_ alone, so open_input refuses the file while write_whole_file
    // may still replace it. If nothing is there yet, is_output_of_run finds a later file through
    // the path.
    outputs_.push_back({name, identity});
}

DateTime HostClock::now() {
    std::uint64_t epoch = 0;
    // An unset or unusable variable is no error; the clock quietly falls back to local time.
    if (parse_epoch(std::getenv("SOURCE_DATE_EPOCH"), epoch)) return utc_date_time(epoch);
    return local_date_time();
}

}  // namespace tms7
