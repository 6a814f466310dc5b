// Stub: replaced by the host platform.
#include "platform/host_platform.h"
#include <cerrno>
#include <cstdio>
#include <iostream>
#include "platform/buffer_input.h"
namespace tms7 {
void HostConsole::write(std::string_view text) { std::cout << text; }
void HostConsole::flush() { std::cout.flush(); }
// The newline is dropped, and a last line without one still counts. std::cin is tied to std::cout
// by default, so a pending prompt appears before the read waits.
bool HostConsole::read_line(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }
// Callers must test the pointer before use.
std::unique_ptr<TextInput> HostFileSystem::open_input(const std::string&, int& error) { error = ENOENT; return nullptr; }
std::unique_ptr<Output> HostFileSystem::create_output(const std::string&, int& error) { error = EACCES; return nullptr; }
DateTime HostClock::now() { return DateTime{}; }
}  // namespace tms7
