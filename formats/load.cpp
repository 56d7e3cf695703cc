// Start-up's file handling: open, detect, dispatch, and the dialogues that end the program when it cannot go on.
#include "formats/load.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "core/console.h"
#include "core/progress.h"
#include "core/settings.h"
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

[[noreturn]] void cannot_open() {
    con.printf("Lumentrove> Cannot open file \"%s\"\n", afname.c_str());
    con.line("Lumentrove> Exiting...");
    con.print("Lumentrove> Please confirm (enter): ");
    con.read_char();
    con.print("\n");
    leave(1);
}

[[noreturn]] void close_and_exit() {
    con.line("Lumentrove> Close the file and exit?");
    for (;;) {
        con.print("Lumentrove> Please confirm (enter y): ");
        auto t = con.read_token();
        if (!t || (*t)[0] == 'y') break;
    }
    con.printf("Lumentrove> Closing \"%s\" and exiting...\n\n", afname.c_str());
    leave(1);
}

// Reads, recognises and imports afname; ends the program itself on every path that cannot go on.
void open_and_read() {
    TokenStream ts;
    if (int status = read_sdif_binary_file(afname); status != kNotBinarySdif) {
        if (status != 0) leave(status);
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
    if (int status = readers[type](ts); status != 0) leave(status);
}

}  // namespace

void load_analysis() {
    if (afname.empty()) {
        con.line("Lumentrove> No valid PTF file specified");
        con.line("            Opening default PTF file...");
        afname = "partials.pt";
    } else {
        con.printf("Opening: %s \n", afname.c_str());
    }
    try {
        open_and_read();
    } catch (const std::bad_alloc&) {
        // A file larger than memory can hold: say so and end, rather than abort in the middle of a reader.
        con.printf("Lumentrove> Not enough memory to read \"%s\"\n", afname.c_str());
        con.line("Lumentrove> Exiting...");
        leave(1);
    }
}
