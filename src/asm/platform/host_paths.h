// Host file names for sources written under MS-DOS: a backslash separates
// directories, and a name that does not exist as typed is looked up without
// regard to case and then by its 8.3 short form, one path component at a time.
#pragma once

#include <string>

namespace tms7 {

// The name with every backslash turned into a slash, and without the dot that
// ends a last component such as "NAME." (DOS's way to write "no extension").
std::string host_path(const std::string& name);

// The DOS 8.3 form of a name: the base name (before the last dot, unless
// that dot leads the name) cut to 8 characters, and the extension cut to 3.
std::string short_form(const std::string& entry);

// Finds the existing path that `path` (already in host form) designates:
// the path itself when it exists; otherwise each component is matched in
// its directory, preferring the exact name, then a case-insensitive match,
// then an entry equal to the typed component's 8.3 form (of the same case
// before one of another case),
// and among equals the first name in byte order. Components before the last
// must be directories. With `directories_only`, only the components up to
// the last slash are resolved and the last is kept as typed (for files that
// are to be created). Returns false when no existing path matches.
bool resolve_path(const std::string& path, bool directories_only, std::string& resolved);

}  // namespace tms7
