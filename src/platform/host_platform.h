// The host platform: standard output and input as the console, the file
// system with DOS-style name matching, the clock (SOURCE_DATE_EPOCH aware).
#pragma once

#include "platform/platform.h"

namespace tms7 {

class HostConsole : public Console {
public:
    void write(std::string_view text) override;
    void flush() override;
    bool read_line(std::string& line) override;
};

class HostFileSystem : public FileSystem {
public:
    std::unique_ptr<TextInput> open_input(const std::string& name, int& error) override;
    std::unique_ptr<Output> create_output(const std::string& name, int& error) override;
};

class HostClock : public Clock {
public:
    DateTime now() override;
};

}  // namespace tms7
