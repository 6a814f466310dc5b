/*
 * Turns a DOS-style name into a path that exists on the host. host_path first rewrites the
 * separators; resolve_path then tries the path as it stands and, failing that, walks it from the
 * left, listing a directory only for a component that does not exist as typed. Each component
 * found becomes part of the directory in which the next is sought.
 */
#include "platform/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ascii_names.h"

namespace tms7 {

namespace {

// How well an entry matches a typed component: 0 is best, -1 no match. After
// the name itself comes its 8.3 form, the name DOS opened for it.
int match_rank(const std::string& typed, const std::string& entry) {
    if (entry == typed) return 0;
    if (same_name_ignoring_case(entry, typed)) return 1;
    // The typed name is shortened, not the entry: LONGNAME1.ASM finds a file called LONGNAME.ASM,
    // but typing LONGNAME.ASM does not find LONGNAME1.ASM.
    std::string shortened = short_form(typed);
    if (shortened == entry) return 2;
    if (same_name_ignoring_case(shortened, entry)) return 3;
    return -1;
}

bool exists(const std::string& path, bool need_directory) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return !need_directory || S_ISDIR(info.st_mode);
}

std::string join(const std::string& directory, const std::string& entry) {
    // An empty directory stands for the current one, so no slash is put in front, which would make
    // the path absolute.
    if (directory.empty()) return entry;
    if (directory.back() == '/') return directory + entry;
    return directory + "/" + entry;
}

// The best entry of `directory` for the typed component, or false.
bool find_entry(const std::string& directory, const std::string& typed, bool need_directory,
                std::string& found) {
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, Closer> listing(::opendir(directory.empty() ? "." : directory.c_str()));
    if (!listing) return false;
    int best_rank = -1;
    while (const dirent* item = ::readdir(listing.get())) {
        std::string entry = item->d_name;
        if (entry == "." || entry == "..") continue;
        int rank = match_rank(typed, entry);
        if (rank < 0) continue;
        // A tie goes to the smaller name, so the order in which readdir lists entries does not
        // matter: for main.asm, MAIN.ASM wins over Main.asm.
        if (best_rank >= 0 && (rank > best_rank || (rank == best_rank && entry >= found))) continue;
        // An entry of the wrong kind must not become the best so far, or it would hide a weaker
        // match that is a directory.
        if (!exists(join(directory, entry), need_directory)) continue;
        best_rank = rank;
        found = entry;
    }
    return best_rank >= 0;
}

std::vector<std::string> split_components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t stop = path.find('/', start);
        if (stop == std::string::npos) stop = path.size();
        // Empty pieces are dropped, so /a//b/ gives a and b; the caller restores the leading
        // slash.
        if (stop > start) parts.push_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

// Resolves every component of `path`; the last must be a directory when
// `last_is_directory`.
bool resolve_components(const std::string& path, bool last_is_directory, std::string& resolved) {
    std::vector<std::string> parts = split_components(path);
    std::string current = (!path.empty() && path[0] == '/') ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& typed = parts[i];
        bool need_directory = i + 1 < parts.size() || last_is_directory;
        std::string entry = typed;
        // With src/main.asm on the host, SRC/MAIN.ASM fails here for SRC, find_entry gives src,
        // and MAIN.ASM is then sought in src.
        bool plain = typed == "." || typed == ".." || exists(join(current, typed), need_directory);
        if (!plain && !find_entry(current, typed, need_directory, entry)) return false;
        current = join(current, entry);
    }
    resolved = current;
    return !resolved.empty();
}

}  // namespace

std::string host_path(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    // "NAME." is NAME without an extension, as under DOS; "." and ".." stay.
    std::size_t last = path.rfind('/');
    std::string_view component = std::string_view(path).substr(last == std::string::npos ? 0 : last + 1);
    if (component.size() > 1 && component.back() == '.' && component != "..") path.pop_back();
    return path;
}

std::string short_form(const std::string& entry) {
    std::size_t dot = entry.rfind('.');
    // A leading dot starts no extension, so .profile1 becomes .profile, while LONGNAME1.ASMX
    // becomes LONGNAME.ASM.
    if (dot == std::string::npos || dot == 0) return entry.substr(0, 8);
    return entry.substr(0, dot < 8 ? dot : 8) + "." + entry.substr(dot + 1, 3);
}

bool resolve_path(const std::string& path, bool directories_only, std::string& resolved) {
    if (!directories_only) {
        if (exists(path, false)) {
            resolved = path;
            return true;
        }
        return resolve_components(path, false, resolved);
    }
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        resolved = path;
        return true;
    }
    // The slash stays with the directory, so that /NAME is split into the root and NAME rather
    // than an empty directory.
    std::string directory = path.substr(0, slash + 1);
    std::string last = path.substr(slash + 1);
    // `directory` is both input and result here; this works because resolve_components copies the
    // parts out before it assigns the result.
    if (!exists(directory, true) && !resolve_components(directory, true, directory)) return false;
    resolved = join(directory, last);
    return true;
}

}  // namespace tms7
