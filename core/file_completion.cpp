// File-name completion: the entries of the named directory that start with what was typed.
#include "core/file_completion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The directory part of the typed text as the file system names it: "." when empty, '~' as $HOME.
std::string lookup_dir(const std::string& dir) {
    if (dir.empty()) return ".";
    if (dir[0] == '~' && (dir.size() == 1 || dir[1] == '/')) {
        const char* home = std::getenv("HOME");
        // Only the '~' is replaced, so with HOME=/home/x "~/" becomes "/home/x/"; with HOME unset
        // it becomes "/".
        return std::string(home ? home : "") + dir.substr(1);
    }
    return dir;
}

std::size_t common_length(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

// With "main.c" and "map.c" in src, "src/mai" gives "src/main.c", while "src/m" stops at "src/ma",
// the part both names share.
std::string complete_file_name(const std::string& typed) {
    std::size_t slash = typed.rfind('/');
    // The directory part keeps its slash and any '~', so putting it before the completed name
    // restores what was typed.
    std::string dir = slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
    std::string stem = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (slash == std::string::npos && !typed.empty() && typed[0] == '~') return typed;  // "~user" is not looked up
    const std::string where = lookup_dir(dir);
    // The handle is closed on every return below; a null one is never passed to closedir.
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(where.c_str()), closedir);
    if (!d) return typed;
    std::vector<std::string> matches;
    while (const dirent* e = readdir(d.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name[0] == '.' && (stem.empty() || stem[0] != '.')) continue;
        // An empty stem matches every name left, and a name shorter than the stem never matches.
        if (name.compare(0, stem.size(), stem) == 0) matches.push_back(std::move(name));
    }
    if (matches.empty()) return typed;
    std::string common = matches[0];
    // Every match starts with the stem, so the common part never shrinks below what was typed.
    for (const std::string& m : matches) common.resize(common_length(common, m));
    std::string done = dir + common;
    if (matches.size() == 1) {
        struct stat st;
        const std::string path = (where.back() == '/' ? where : where + "/") + common;
        // stat follows symbolic links, so a link to a directory gets the slash too.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) done += '/';
    }
    return done;
}
