// Save and Save As.
#include "formats/sdif_save.h"

#include <sys/stat.h>

#include <vector>

#include "core/console.h"
#include "core/document_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/export_file.h"
#include "formats/recovery.h"
#include "formats/sdif_binary_writer.h"

namespace {

std::string last_name;  // the name of the latest save in this run

// Every file this run's saves wrote, as each was when written: the files a save may replace without asking.
// The size and the modification time tell a file put in the place of ours (even one given a freed inode
// number again), or one changed since, from the file we wrote.
struct FileId {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
};
std::vector<FileId> written;

bool same(const FileId& f, const struct stat& st) {
    return f.dev == st.st_dev && f.ino == st.st_ino && f.size == st.st_size && f.mtime.tv_sec == st.st_mtim.tv_sec &&
           f.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

bool wrote(const struct stat& st) {
    for (const FileId& f : written)
        if (same(f, st)) return true;
    return false;
}

}  // namespace

const std::string& saved_name() { return last_name; }

void reset_saves() {
    last_name.clear();
    written.clear();
}

std::string proposed_save_name(const std::string& opened) {
    if (opened.empty()) return {};
    std::size_t slash = opened.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = opened.rfind('.');
    std::string stem = dot != std::string::npos && dot > base ? opened.substr(0, dot) : opened;
    if (stem.size() == base) return {};
    return stem + ".sdif";
}

std::string with_sdif_extension(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (base == name.size() || name.find('.', base) != std::string::npos) return name;
    return name + ".sdif";
}

bool save_table(bool ask_name) {
    std::string name = last_name;
    if (ask_name || name.empty()) {
        // The first Save offers the opened file's stem with ".sdif", beside it: Enter takes it.
        const std::string offer = ask_name ? std::string() : proposed_save_name(afname);
        std::optional<std::string> answer;
        if (offer.empty()) {
            answer = ask_export_name("Enter file name: ");
        } else {
            con.line("Enter file name (Enter for " + offer + "): ");
            con.print("                 ");
            std::string typed = con.get_path(true, true);
            if (!cancelled(typed)) answer = typed.empty() ? offer : typed;
        }
        if (!answer) return false;
        name = with_sdif_extension(*answer);
        if (name.empty()) {
            con.line("Command cancelled");
            return false;
        }
    }
    ExportFile out;
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            con.printf("Cannot create file %s\n", name.c_str());
            return false;
        }
        if (!wrote(st)) {
            con.printf("File %s exists\n", name.c_str());
            if (con.ask_yes_no("Replace existing file? (y/n)") != 'y') {
                con.line("Command cancelled");
                return false;
            }
        }
        if (!out.create_replacing(name, ExportStyle::Text)) return false;
    } else if (!out.create(name, ExportStyle::Text)) {
        return false;
    }
    con.printf("Saving %d partials to: %s\n", partials, name.c_str());
    write_sdif_binary(out, whole_partials(), analysis_name());
    if (!out.finish()) return false;
    if (::lstat(name.c_str(), &st) == 0) written.push_back(FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim});
    last_name = name;
    note_table_saved();
    title = std::string(app_name) + ": " + name;  // the window shows the file being edited
    remove_recovery();  // what it kept is in the file now
    con.line("\tdone");
    return true;
}
