// Recovery copies: their names, the background writer, the copy brought up to date at the end, and the offer at
// opening.
#include "formats/recovery.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/document_state.h"
#include "core/settings.h"
#include "core/table.h"
#include "formats/export_file.h"
#include "formats/load.h"
#include "formats/sdif_binary_reader.h"
#include "formats/sdif_binary_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Table = std::vector<std::vector<Breakpoint>>;

// A write on a thread of its own, from a copy of the table that only it reads.
struct Write {
    Table table;
    std::string analysis;
    std::string path;
    std::uint64_t count = 0;  // the change count the copy holds
    bool ok = false;          // written by the thread before `done`
    std::atomic<bool> done{false};
    std::thread thread;
    // A program ending by exit() (a fatal error, the window closed) waits for the copy rather than abort.
    ~Write() {
        if (thread.joinable()) thread.join();
    }
};

// Window thread only.
struct Recovery {
    bool allowed = false;  // the window program
    bool on = false;
    std::string opened;  // the analysis file, absolute
    std::string file;    // its copy
    std::unique_ptr<Write> write;          // the write in progress or finished, not yet joined
    std::optional<std::uint64_t> held;     // the change count the copy on disk holds
    std::uint64_t seen = 0;                // the change count the last tick saw
    Clock::time_point last_change{};       // when a tick first saw it
    std::optional<Clock::time_point> first_unheld;  // the first change no copy holds yet
    std::optional<Clock::time_point> last_write;    // when the last write began
    bool failure_told = false;             // a failed write was said; said again only after one succeeds
};
Recovery rec;

// Writes the copy beside its final name and renames it into place, so a copy is always whole. Folder made private.
bool write_copy(const Table& table, std::string_view analysis, const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
    ExportFile out;
    out.set_quiet(true);  // also written off the window thread, which never prints
    if (!out.create_replacing(path, ExportStyle::Text)) return false;
    write_sdif_binary(out, table, whole_partials(table), analysis);
    return out.finish();
}

// Joins a finished write (or, with wait, any) and takes its result.
void reap(bool wait) {
    if (!rec.write || (!wait && !rec.write->done.load(std::memory_order_acquire))) return;
    rec.write->thread.join();
    if (rec.write->ok) {
        rec.held = rec.write->count;
        rec.failure_told = false;
    } else if (!rec.failure_told) {
        con.printf("Cannot write the recovery copy %s\n", rec.write->path.c_str());
        rec.failure_told = true;
    }
    rec.write.reset();
}

void forget_copy() {
    rec.held.reset();
    rec.first_unheld.reset();
    rec.last_write.reset();
    rec.failure_told = false;
}

std::string absolute_name(const std::string& path) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string s(real);
        std::free(real);
        return s;
    }
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

bool newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Asks about the copy of the opened file when it is newer than the file; true when the answer is "y".
bool recovery_wanted() {
    struct stat copy {}, file {};
    if (!rec.on || ::stat(rec.file.c_str(), &copy) != 0 || !S_ISREG(copy.st_mode)) return false;
    if (::stat(rec.opened.c_str(), &file) == 0 && !newer(copy.st_mtim, file.st_mtim)) return false;
    char when[32] = "";
    struct tm local {};
    if (localtime_r(&copy.st_mtim.tv_sec, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    con.printf("Unsaved changes of %s were kept in %s\n", afname.c_str(), rec.file.c_str());
    if (con.ask_yes_no(format("Open the recovered changes of %s? (y/n) ", when)) != 'y') {
        con.line("The recovered changes are kept for later");
        return false;
    }
    return true;
}

}  // namespace

std::string recovery_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/lumentrove";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/lumentrove";
    return {};
}

std::string recovery_file_for(const std::string& folder, const std::string& absolute_path) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char c : absolute_path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    const std::size_t slash = absolute_path.find_last_of('/');
    std::string stem;
    for (unsigned char c : absolute_path.substr(slash == std::string::npos ? 0 : slash + 1)) {
        if (stem.size() == 48) break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        stem += plain ? static_cast<char>(c) : '_';
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return folder + "/" + stem + "-" + hex + ".sdif";
}

void allow_recovery(bool allowed) { rec.allowed = allowed; }

void start_recovery(const std::string& path) {
    stop_recovery();
    if (!rec.allowed) return;
    const char* setting = std::getenv("LUMENTROVE_RECOVERY");
    if (setting && std::string_view(setting) == "off") return;
    const std::string folder = recovery_folder();
    if (folder.empty()) return;
    rec.opened = absolute_name(path);
    rec.file = recovery_file_for(folder, rec.opened);
    rec.seen = table_change_count();
    rec.on = true;
}

void stop_recovery() {
    reap(true);
    forget_copy();
    rec.on = false;
    rec.file.clear();
}

const std::string& recovery_file() { return rec.file; }

void load_window_analysis() {
    allow_recovery();
    load_analysis();
    start_recovery(afname);
    if (!recovery_wanted()) return;
    if (read_sdif_binary_file(rec.file) != 0) {
        con.printf("Cannot read the recovered changes; opening %s as it was\n", afname.c_str());
        load_analysis();
        return;
    }
    note_table_changed();
}

bool offer_recovery_in_place() {
    start_recovery(afname);
    if (!recovery_wanted()) return false;
    const std::string name = afname;
    if (!read_analysis_in_place(rec.file)) {
        con.printf("Cannot read the recovered changes; %s stays as it was read\n", name.c_str());
        return false;
    }
    afname = name;  // the copy stands in for the file: titles, saves and the next copy name the file
    note_table_changed();
    return true;
}

void recovery_tick(Clock::time_point now) {
    if (!rec.on) return;
    reap(false);
    if (!table_has_unsaved_changes()) return;
    const std::uint64_t count = table_change_count();
    if (count != rec.seen) {
        rec.seen = count;
        rec.last_change = now;
        if (!rec.first_unheld) rec.first_unheld = now;
    }
    if (rec.write || rec.held == count) return;
    if (!rec.first_unheld) rec.first_unheld = now;  // changes made before recovery began
    const bool quiet = now - rec.last_change >= kRecoveryQuiet;
    const bool overdue = now - *rec.first_unheld >= kRecoveryInterval;
    if (!quiet && !overdue) return;
    if (rec.last_write && now - *rec.last_write < kRecoveryInterval) return;
    // The copy is the window's only pause; the write reads nothing but it. Without the memory or a thread for
    // it, the copy waits for the next chance (and the end of the program writes it from the table itself).
    try {
        auto w = std::make_unique<Write>();
        w->table = parray;
        w->analysis = analysis_name();
        w->path = rec.file;
        w->count = count;
        Write* job = w.get();
        w->thread = std::thread([job] {
            job->ok = write_copy(job->table, job->analysis, job->path);
            job->table = Table{};
            job->done.store(true, std::memory_order_release);
        });
        rec.write = std::move(w);
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    rec.first_unheld.reset();
    rec.last_write = now;
}

std::optional<std::string> bring_recovery_up_to_date() {
    if (!rec.on) return std::nullopt;
    reap(true);
    if (!table_has_unsaved_changes()) return std::nullopt;
    const std::uint64_t count = table_change_count();
    if (rec.held != count) {
        if (!write_copy(parray, analysis_name(), rec.file)) return std::nullopt;
        rec.held = count;
    }
    return rec.file;
}

void remove_recovery() {
    if (!rec.on) return;
    reap(true);
    ::unlink(rec.file.c_str());
    forget_copy();
}

void wait_for_recovery_write() { reap(true); }
