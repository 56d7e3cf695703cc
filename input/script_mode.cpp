// Runs without a window: start-up up to the evaluated table, then a script's lines, or the script a job
// (convert, render, info) stands for.
#include "input/script_mode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "live/live_state.h"
#include "sound/sound_availability.h"
#include "live/play_model.h"
#include "core/console.h"
#include "core/selection_state.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/table.h"
#include "formats/detect.h"
#include "formats/load.h"
#include "formats/sdif_binary_reader.h"
#include "formats/tokens.h"
#include "input/menu_tree.h"
#include "input/script_run.h"

namespace {

// Runs the program from the command line alone, without opening a window. Each job (convert,
// render) is turned into a one-line script, info into an empty one, and --run supplies a script of
// its own; all of them pass through run_lines, which loads and evaluates the analysis before the
// first line runs. The jobs therefore share the script parser and the start-up order with ordinary
// scripts. info then reads the evaluated table directly and prints its extent. Arguments are
// checked before the analysis is loaded, so a mistyped command costs no reading.
constexpr int kUsageStatus = 2;

// A command line this mode cannot use: the reason and the forms, on standard error.
int usage_error(const std::string& why) {
    std::cerr << "lumentrove: " << why << "\n"
              << "usage: lumentrove FILE --run SCRIPT [-options]   (SCRIPT - reads standard input)\n"
              << "       lumentrove convert IN OUT [--to sdif|sdif-text|spear|pt]\n"
              << "       lumentrove render IN OUT.aiff [--rate R] [--float]\n"
              << "       lumentrove info IN [--json]\n";
    // Returned rather than exiting, so that a command can end with `return usage_error(...)`.
    return kUsageStatus;
}

// The length test comes first because size() - end.size() would wrap around for a name shorter
// than the ending.
bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Start-up as the window program has it, up to the evaluated table: the command line (file and option word),
// the banner, the reader, the evaluation. The console reads nothing meanwhile: a question of the readers gets the
// end of input, which ends the program as declining does.
void start_up(const std::string& file, const std::string& options) {
    // Rebuilds an argument list of the window program's shape, FILE and at most one option word,
    // so that read_command_line can be used unchanged.
    std::vector<std::string> args{"lumentrove", file};
    if (!options.empty()) args.push_back(options);
    std::vector<char*> argv;
    // The pointers refer to the strings inside `args`, which must not grow or be changed from here
    // until read_command_line returns. The null added after them follows the argv convention and
    // is left out of the count passed.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    reset_selection_state();
    run_without_sound("No sound in script mode");
    no_live_playback();
    std::istringstream nothing;
    // Only the input is swapped; the output stays where the caller bound it, which info_command
    // relies on to hold back the console text.
    con.bind(nothing, con.out());
    read_command_line(static_cast<int>(args.size()), argv.data());
    print_banner();
    load_analysis();
    evaluate_table();
    print_working_folder();
    reset_menu_tree();
    if (partials > 0) {
        deselect_all();
        reset_peval_spares();
        sweepSelect = 0;
    }
    // `nothing` ends with this function, so the console has to be given another input before the
    // return.
    con.bind(std::cin, con.out());
}

// Runs `script`'s lines after start-up on `file`; `name` is how failures name the script.
int run_lines(const std::string& file, const std::string& options, std::istream& script, const std::string& name) {
    start_up(file, options);
    return run_script(script, name);
}

// FILE --run SCRIPT [-options]
int script_command(int argc, char** argv) {
    if (argc < 4) return usage_error("--run needs a script (- for standard input)");
    const std::string file = argv[1], script = argv[3];
    std::string options;
    for (int i = 4; i < argc; ++i) {
        // One option word at most, and it must begin with '-'; a second one, or a stray file name,
        // is refused.
        if (argv[i][0] != '-' || !options.empty()) return usage_error(std::string("unexpected \"") + argv[i] + "\"");
        options = argv[i];
    }
    if (script == "-") return run_lines(file, options, std::cin, "-");
    // Opened before start-up, so a script that cannot be read is reported without loading the
    // analysis.
    std::ifstream in(script);
    if (!in) return usage_error("cannot read the script \"" + script + "\": " + std::strerror(errno));
    return run_lines(file, options, in, script);
}

// The export format a name's extension stands for, or the one --to gives.
std::string format_for(const std::string& out, const std::string& to) {
    // Returns the script's format words, which differ from the command line's: sdif here means the
    // binary form, called "sdif-binary" in a script, and sdif-text is the script's "sdif". A --to
    // value wins over the extension, and an unknown one gives an empty result even when the
    // extension is known.
    if (to == "sdif" || (to.empty() && ends_with(out, ".sdif"))) return "sdif-binary";
    // Has to be tested before ".txt", since "a.sdif.txt" ends in both and would otherwise be
    // written as SPEAR text.
    if (to == "sdif-text" || (to.empty() && ends_with(out, ".sdif.txt"))) return "sdif";
    if (to == "spear" || (to.empty() && ends_with(out, ".txt"))) return "spear";
    if (to == "pt" || to == "lisp" || (to.empty() && ends_with(out, ".pt"))) return "partials";
    return {};
}

int convert_command(int argc, char** argv) {
    if (argc < 4) return usage_error("convert needs an input and an output file");
    const std::string in = argv[2], out = argv[3];
    std::string to;
    for (int i = 4; i < argc; ++i) {
        // A --to in last place has no value to take, so it falls through to the "unexpected"
        // error.
        if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc) to = argv[++i];
        else return usage_error(std::string("unexpected \"") + argv[i] + "\"");
    }
    const std::string format = format_for(out, to);
    if (format.empty())
        return usage_error(to.empty() ? "cannot tell the format of \"" + out +
                                            "\" from its name (.sdif, .sdif.txt, .txt, .pt): give --to FORMAT"
                                      : "no format \"" + to + "\": sdif, sdif-text, spear or pt");
    // The SDIF text export asks for its time step: 0 takes its usual one.
    std::istringstream script("export " + format + " " + out + (format == "sdif" ? " | 0" : "") + "\n");
    return run_lines(in, "", script, "convert");
}

int render_command(int argc, char** argv) {
    if (argc < 4) return usage_error("render needs an input file and a sound file");
    const std::string in = argv[2], out = argv[3];
    bool with_float = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--float") == 0) {
            with_float = true;
        } else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const double rate = std::strtod(argv[++i], &end);
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too. An empty word converts to 0 and fails the lower limit; "44.1k" stops at the k
            // and fails the first test.
            if (*end != '\0' || !(rate >= 1000 && rate <= 768000))
                return usage_error(std::string("--rate takes a sample rate from 1000 to 768000 Hz, not \"") + argv[i] +
                                   "\"");
            R = rate;
        } else {
            return usage_error(std::string("unexpected \"") + argv[i] + "\"");
        }
    }
    std::istringstream script(std::string("render ") + (with_float ? "--float " : "") + out + "\n");
    return run_lines(in, "", script, "render");
}

// What kind of file the analysis is, as the reader that took it names it.
std::string file_kind(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    char head[16] = {};
    f.read(head, sizeof head);
    // Binary SDIF is looked for first, in the raw bytes, before the file is treated as text
    // tokens. A file shorter than 16 bytes is fine: gcount limits the view to what was read.
    if (is_binary_sdif(std::string_view(head, static_cast<std::size_t>(f.gcount())))) return "SDIF binary";
    TokenStream ts;
    if (!map_file(file, ts)) return "unreadable";
    switch (detect_filetype(ts)) {
        case kTypeLisp: return "LISP partial list";
        case kTypeSdifTrc: return "SDIF text 1TRC";
        case kTypeSdifHrm: return "SDIF text 1HRM";
        case kTypeSdifFq0: return "SDIF text 1FQ0";
        case kTypeSpearPartials: return "SPEAR partials text";
        case kTypeSpearFrames: return "SPEAR frames text";
        default: return "column text";
    }
}

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string json_number(double v) {
    // JSON has no infinity or NaN. An empty table leaves the extremes in info_command infinite,
    // and they come out as null here.
    if (!std::isfinite(v)) return "null";
    char buf[32];
    // Nine significant digits are enough to tell any two single-precision values apart.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

int info_command(int argc, char** argv) {
    if (argc < 3) return usage_error("info needs an input file");
    const std::string in = argv[2];
    bool json = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) json = true;
        else return usage_error(std::string("unexpected \"") + argv[i] + "\"");
    }
    // The console's text is kept back: it goes to standard error only when the file cannot be read.
    std::ostringstream console_text;
    // Bound before run_lines because start_up keeps whatever output it finds. The results below go
    // to standard output directly, so the banner and reader messages do not mix with the JSON.
    con.bind(con.in(), console_text);
    std::istringstream none;
    int status = 0;
    try {
        status = run_lines(in, "", none, "info");
    } catch (const ExitRequest&) {
        std::cerr << console_text.str() << std::endl;
        // Passed on after the text is shown, so the exit request still reaches the caller.
        throw;
    }
    if (status != 0) {
        std::cerr << console_text.str();
        return status;
    }
    const std::string kind = file_kind(in);
    long long points = 0;
    // Each pair starts inverted, so the first breakpoint sets both its minimum and its maximum.
    double t0 = INFINITY, t1 = -INFINITY, f0 = INFINITY, f1 = -INFINITY, a0 = INFINITY, a1 = -INFINITY;
    for (int i = 0; i < partials; ++i)
        for (const Breakpoint& b : parray[static_cast<std::size_t>(i)]) {
            ++points;
            t0 = std::min(t0, static_cast<double>(b.time));
            t1 = std::max(t1, static_cast<double>(b.time));
            f0 = std::min(f0, static_cast<double>(b.freq));
            f1 = std::max(f1, static_cast<double>(b.freq));
            a0 = std::min(a0, static_cast<double>(b.amp));
            a1 = std::max(a1, static_cast<double>(b.amp));
        }
    if (json) {
        std::cout << "{\"file\": " << json_text(in) << ", \"type\": " << json_text(kind) << ", \"partials\": "
                  << partials << ", \"breakpoints\": " << points << ", \"start\": " << json_number(t0)
                  << ", \"end\": " << json_number(t1) << ", \"duration\": " << json_number(t1 - t0)
                  << ", \"freq_min\": " << json_number(f0) << ", \"freq_max\": " << json_number(f1)
                  << ", \"level_min_db\": " << json_number(a0) << ", \"level_max_db\": " << json_number(a1) << "}\n";
    } else {
        std::printf("file:        %s\ntype:        %s\npartials:    %d\nbreakpoints: %lld\n", in.c_str(), kind.c_str(),
                    partials, points);
        std::printf("time:        %.6f to %.6f s (%.6f s)\nfrequency:   %.3f to %.3f Hz\nlevel:       %.3f to %.3f dB\n",
                    t0, t1, t1 - t0, f0, f1, a0, a1);
    }
    std::cout.flush();
    return 0;
}

}  // namespace

bool runs_without_window(int argc, char** argv) {
    // Checks the count before touching argv[2]. A job word alone also answers true below, so
    // "info" without a file ends in a usage error instead of opening a window.
    if (argc >= 3 && std::strcmp(argv[2], "--run") == 0) return true;
    if (argc < 2) return false;
    const std::string job = argv[1];
    return job == "convert" || job == "render" || job == "info";
}

// Call only after runs_without_window has returned true: argv[1] is read unchecked, and whatever
// is not a job word is taken to be the FILE --run form.
int run_without_window(int argc, char** argv) {
    const std::string job = argv[1];
    if (job == "convert") return convert_command(argc, argv);
    if (job == "render") return render_command(argc, argv);
    if (job == "info") return info_command(argc, argv);
    return script_command(argc, argv);
}
