/*
 * Serves files and console from strings in memory, with settings that make creation or writing
 * fail on demand. One object is console, file system and clock at once, and platform() hands out
 * references to it, so it must outlive the run. Opening or creating marks a name as in use,
 * creating or reserving marks it as an output, and later calls consult both sets to refuse a
 * clash. Closing a file does not take its name out again.
 */
#include "platform/memory_platform.h"

#include <cerrno>

#include "platform/ascii_names.h"
#include "platform/buffer_input.h"

namespace tms7 {

namespace {

class MemoryOutput : public Output {
public:
    MemoryOutput(std::string& target, long long limit) : target_(target), limit_(limit) {}
    void write(std::string_view text) override {
        if (failed_) return;
        // A text that would pass the limit is refused whole, not cut: with limit 10 and 8 bytes
        // stored, 3 more fail and the size stays 8.
        if (limit_ >= 0 && static_cast<long long>(target_.size() + text.size()) > limit_) {
            failed_ = true;
            set_failure(ENOSPC);
            return;
        }
        target_.append(text);
    }
    bool close(int& error) override {
        error = this->error();
        return !failed_;
    }

private:
    std::string& target_;
    long long limit_;
    bool failed_ = false;
};

}  // namespace

MemoryPlatform::MemoryPlatform() = default;

Platform MemoryPlatform::platform(std::string command_tail) {
    return Platform{*this, *this, *this, std::move(command_tail)};
}

void MemoryPlatform::write(std::string_view text) {
    if (console_failed_) return;
    if (console_write_limit >= 0 && static_cast<long long>(console_output.size() + text.size()) > console_write_limit) {
        console_failed_ = true;
        return;
    }
    console_output.append(text);
}

bool MemoryPlatform::read_line(std::string& line) {
    if (input_position_ >= console_input.size()) return false;
    std::size_t stop = console_input.find('\n', input_position_);
    if (stop == std::string::npos) stop = console_input.size();
    line.assign(console_input, input_position_, stop - input_position_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Steps over the LF, or one past the end after an unterminated last line; "a\n" thus gives one
    // line and no empty second one.
    input_position_ = stop + 1;
    return true;
}

std::unique_ptr<TextInput> MemoryPlatform::open_input(const std::string& name, int& error) {
    error = 0;
    auto found = files.find(name);
    if (found == files.end()) {
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (same_name_ignoring_case(it->first, name)) { found = it; break; }
        }
    }
    if (found == files.end()) {
        error = ENOENT;
        return nullptr;
    }
    if (outputs_.count(found->first) != 0) {
        error = EBUSY;
        return nullptr;
    }
    // Stores the map's spelling of the name, which may differ in case from the caller's.
    files_in_use_.insert(found->first);
    return std::make_unique<BufferInput>(found->second);
}

std::unique_ptr<Output> MemoryPlatform::create_output(const std::string& name, int& error) {
    error = 0;
    auto failure = create_errors.find(name);
    if (failure != create_errors.end()) {
        error = failure->second;
        return nullptr;
    }
    if (files_in_use_.count(name) != 0) {
        error = EBUSY;
        return nullptr;
    }
    files_in_use_.insert(name);
    outputs_.insert(name);
    // References to map values stay valid while entries are added, so several outputs can be open
    // together.
    std::string& target = files[name];
    target.clear();
    return std::make_unique<MemoryOutput>(target, write_limit);
}

bool MemoryPlatform::write_whole_file(const std::string& name, std::string_view bytes, std::string& reason) {
    auto failure = create_errors.find(name);
    if (failure != create_errors.end() || files_in_use_.count(name) != 0) {
        reason = failure != create_errors.end() ? "cannot be created" : "a file this run reads or writes";
        return false;
    }
    files[name] = std::string(bytes);
    return true;
}

void MemoryPlatform::reserve_output(const std::string& name) {
    // The name an input would find: the file itself, else one differing in case.
    std::string found = name;
    if (files.count(name) == 0) {
        for (const auto& entry : files) {
            if (same_name_ignoring_case(entry.first, name)) { found = entry.first; break; }
        }
    }
    // Not entered in files_in_use_, because write_whole_file refuses the names found there.
    outputs_.insert(found);
}

}  // namespace tms7
