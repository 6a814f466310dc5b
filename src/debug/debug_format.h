// The text forms of debug information: a module file (.d12) per assembly
// run and a linked file (.dbg) per link. Both are lines of fields separated
// by one tab; the first line names the format and its version, the last is
// `end`. Text fields escape backslash, tab, line ends and other control
// bytes (\\ \t \n \r \xNN); every other byte stands as it is. The manual's
// chapter "Debug information" describes every record.
#pragma once

#include <string>
#include <string_view>

#include "debug/debug_info.h"

namespace tms7 {

inline constexpr std::string_view MODULE_DEBUG_FORMAT = "tms7-debug-modules";
inline constexpr std::string_view LINKED_DEBUG_FORMAT = "tms7-debug-linked";
inline constexpr unsigned DEBUG_FORMAT_VERSION = 1;

// The file's text.
std::string module_debug_text(const ModuleDebugFile& file);
std::string linked_debug_text(const LinkedDebug& debug);

// Reads `text`; false with "NAME:LINE: what is wrong" in `error` (`name` is
// the file's name as messages show it). Never more than a message on any
// input: a truncated file, another format or version, a bad field, a
// reference to a file, call or module not defined before it.
bool parse_module_debug(std::string_view text, std::string_view name, ModuleDebugFile& file, std::string& error);
bool parse_linked_debug(std::string_view text, std::string_view name, LinkedDebug& debug, std::string& error);

// The same on files: read whole, or written whole under a temporary name and
// renamed into place (nothing is left on a failure). "-" is standard input
// or output. False with the message, which names the file.
bool load_module_debug(const std::string& path, ModuleDebugFile& file, std::string& error);
bool load_linked_debug(const std::string& path, LinkedDebug& debug, std::string& error);
bool save_module_debug(const std::string& path, const ModuleDebugFile& file, std::string& error);
bool save_linked_debug(const std::string& path, const LinkedDebug& debug, std::string& error);

// `text` with the escapes of a text field, and back (false for a backslash
// that starts no escape).
void append_escaped(std::string& out, std::string_view text);
bool unescape_field(std::string_view field, std::string& out);

// The default names: the object's (or image's) name with its extension
// replaced by ".d12" (or ".dbg"), added when it has none.
std::string default_module_debug_name(std::string_view object_path);
std::string default_linked_debug_name(std::string_view image_path);

}  // namespace tms7
