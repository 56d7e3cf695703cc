// Opening an analysis file: detection, dispatch to its reader, and what happens when it cannot be read (the
// dialogues that end the program at start-up, a refusal that keeps the table for a command).
#include "formats/load.h"

#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/console.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table_aside.h"
#include "formats/detect.h"
#include "formats/interactive_reader.h"
#include "formats/lisp_reader.h"
#include "formats/sdif_binary_reader.h"
#include "formats/sdif_reader.h"
#include "formats/spear_reader.h"

namespace {

// A reader for one recognised file type: fills the table from the words; returns 0, or on failure (after
// printing its own message) the status the program ends with.
using Reader = int (*)(const TokenStream& ts);

// A corrupt LISP list ends the program with status 1.
int read_lisp_or_status(const TokenStream& ts) { return read_lisp_file(ts) < 0 ? 1 : 0; }

int read_sdif_trc(const TokenStream& ts) { return read_sdif_tracks(ts, 1); }
int read_sdif_hrm(const TokenStream& ts) { return read_sdif_tracks(ts, 2); }

// Readers of the recognised types, by type code 0 to 5.
constexpr Reader readers[6] = {read_lisp_or_status, read_sdif_trc,       read_sdif_hrm,
                               read_sdif_fundamental, read_spear_partials, read_spear_frames};

// Where the reading was asked for: start-up ends the program when it cannot go on; a command refuses instead,
// and the table it replaced is put back.
enum class From { startup, command };
From reading_from = From::startup;

// A command's reading ends here: the reason is the command's refusal, the table in memory stays.
struct ReadingRefused {};

[[noreturn]] void refuse_reading(const std::string& reason) {
    con.refuse(reason);
    throw ReadingRefused{};
}

[[noreturn]] void give_up(int status) {
    if (reading_from == From::command)
        refuse_reading(format("Lumentrove> \"%s\" was not opened: the analysis is as it was", afname.c_str()));
    leave(status);
}

[[noreturn]] void cannot_open() {
    if (reading_from == From::command) refuse_reading(format("Lumentrove> Cannot open file \"%s\"", afname.c_str()));
    con.printf("Lumentrove> Cannot open file \"%s\"\n", afname.c_str());
    con.line("Lumentrove> Exiting...");
    con.print("Lumentrove> Please confirm (enter): ");
    con.read_char();
    con.print("\n");
    leave(1);
}

[[noreturn]] void close_and_exit() {
    if (reading_from == From::command) give_up(1);
    con.line("Lumentrove> Close the file and exit?");
    for (;;) {
        con.print("Lumentrove> Please confirm (enter y): ");
        auto t = con.read_token();
        if (!t || (*t)[0] == 'y') break;
    }
    con.printf("Lumentrove> Closing \"%s\" and exiting...\n\n", afname.c_str());
    leave(1);
}

// Nothing an earlier reading left behind reaches this one.
void forget_reader_state() {
    forget_lisp_reader_state();
    forget_sdif_reader_state();
    forget_spear_reader_state();
}

// Reads, recognises and imports afname; on every path that cannot go on, ends the program (start-up) or
// refuses (a command).
void open_and_read() {
    forget_reader_state();
    TokenStream ts;
    if (int status = read_sdif_binary_file(afname); status != kNotBinarySdif) {
        if (status != 0) give_up(status);
        return;
    }
    bool opened = false;
    {
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(afname, ec);
        ProgressLine reading("Reading", ProgressUnit::megabytes, ec ? 0 : bytes);
        opened = map_file(afname, ts);
    }
    if (!opened) cannot_open();

    int type = static_cast<short>(detect_filetype(ts));
    switch (type) {
        case 3: con.line("Proceeding with f0 SDIF file import"); break;
        case 4: con.printf("SPEAR partials file recognized: %s\n", afname.c_str()); break;
        case 5: con.printf("SPEAR frames file recognized: %s\n", afname.c_str()); break;
        default: break;
    }
    if (type < 0 || type > 5) {
        con.line("Lumentrove> Cannot recognize file type");
        con.line("Lumentrove> Try to read interactively?");
        char answer = con.ask_yes_no("Lumentrove> ");
        if (answer != 'y' || read_interactive_file(ts) < 0) close_and_exit();
        return;
    }
    if (int status = readers[type](ts); status != 0) give_up(status);
}

void say_opening() {
    if (afname.empty()) {
        con.line("Lumentrove> No valid PTF file specified");
        con.line("            Opening default PTF file...");
        afname = "partials.pt";
    } else {
        con.printf("Opening: %s \n", afname.c_str());
    }
}

}  // namespace

void load_analysis() {
    reading_from = From::startup;
    say_opening();
    try {
        open_and_read();
    } catch (const std::bad_alloc&) {
        // A file larger than memory can hold: say so and end, rather than abort in the middle of a reader.
        con.printf("Lumentrove> Not enough memory to read \"%s\"\n", afname.c_str());
        con.line("Lumentrove> Exiting...");
        leave(1);
    }
}

namespace {

// Until the new table is complete, the one held aside goes back in place with its file name, however the
// reading ends.
class TableHeldAside {
public:
    TableHeldAside() : aside_(std::make_unique<TableAside>()), afname_(afname) { take_table_aside(*aside_); }
    ~TableHeldAside() {
        reading_from = From::startup;
        if (kept_) return;
        put_table_back(*aside_);
        afname = std::move(afname_);
    }
    TableHeldAside(const TableHeldAside&) = delete;
    TableHeldAside& operator=(const TableHeldAside&) = delete;
    void keep_new_table() { kept_ = true; }

private:
    std::unique_ptr<TableAside> aside_;
    std::string afname_;
    bool kept_ = false;
};

}  // namespace

bool read_analysis_in_place(const std::string& name) {
    // Taken before anything changes: without the room for it, nothing is read.
    TableHeldAside held;
    reading_from = From::command;
    afname = name.substr(0, 255);
    try {
        const RefuseExits no_exit;
        say_opening();
        open_and_read();
        if (partials <= 0)
            refuse_reading(format("Lumentrove> No valid partials in \"%s\": nothing opened", afname.c_str()));
        evaluate_table();
        held.keep_new_table();
        return true;
    } catch (const ReadingRefused&) {
    } catch (const ExitRefused&) {
        con.refuse(format("Lumentrove> \"%s\" was not opened: the analysis is as it was", afname.c_str()));
    } catch (const std::bad_alloc&) {
        con.refuse(format("Lumentrove> Not enough memory to read \"%s\"", afname.c_str()));
    } catch (const std::length_error&) {
        con.refuse(format("Lumentrove> Not enough memory to read \"%s\"", afname.c_str()));
    }
    return false;
}
