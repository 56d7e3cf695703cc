// File-type detection from the first words of an analysis file.
#include "formats/detect.h"

#include "core/console.h"

// Reads words until one equals `word`; false at the end of the file.
static bool read_until(TokenCursor& c, std::string_view word) {
    for (;;) {
        std::string_view t = c.next();
        if (c.at_end()) return false;
        if (t == word) return true;
    }
}

// The type a first frame signature gives a file without a name table: tracks for "1TRC" and "1HRM", otherwise
// the fundamental, whose own signature "1FQ0" the frame must then be.
static int frame_type(std::string_view sig) {
    if (sig == "1TRC") return kTypeSdifTrc;
    if (sig == "1HRM") return kTypeSdifHrm;
    return kTypeSdifFq0;
}

// The SDIF branch: `t` is the word "SDIF". Returns the type code.
static int detect_sdif(TokenCursor& c) {
    int code = 0;
    con.line("SDIF");
    std::string_view t = c.next();
    bool table = false;
    if (t == "1NVT") {
        con.line(t);
        t = c.next();
        if (t == "{") {
            table = true;
            if (!read_until(c, "TableName")) return kTypeUnknown;
            std::string_view value = c.next();
            if (value == "HarmonicTracks;") code = kTypeSdifHrm;
            else if (value == "SinusoidalTracks;") code = kTypeSdifTrc;
            con.line(value);
            if (value != "SDFC" && !read_until(c, "SDFC")) return kTypeUnknown;
            con.line("SDFC");
        }
    }
    t = c.next();
    if (c.at_end()) return kTypeUnknown;
    // Without a name table (the SDIF text tools write none) the first frame's signature says what the file holds.
    if (!table) code = frame_type(t);
    static constexpr std::string_view frame_for[] = {"", "1TRC", "1HRM", "1FQ0"};
    if (code >= 1 && code <= 3) {
        con.line(t);
        if (t != frame_for[code]) return kTypeUnknown;
        con.line("success!");
        return code;
    }
    con.printf("%.*s\nsuccess!\n", static_cast<int>(t.size()), t.data());
    return code;
}

int detect_filetype(const TokenStream& ts) {
    TokenCursor c(ts);
    std::string_view t = c.next();
    if (c.at_end()) return kTypeUnknown;
    if (t[0] != '(') con.line(t);
    int code;
    if (t == "par-text-partials-format") {
        code = kTypeSpearPartials;
    } else if (t == "par-text-frame-format") {
        code = kTypeSpearFrames;
        con.line("5");
    } else {
        if (t == "(") {
            t = c.next();
            if (!c.at_end() && t == "PARTIALS") return kTypeLisp;
        }
        if (t == "SDIF" && !c.at_end()) return detect_sdif(c);
        return kTypeUnknown;
    }
    t = c.next();
    if (c.at_end()) return kTypeUnknown;
    if (t == "point-type") {
        con.printf("%.*s\nsuccess!\n", static_cast<int>(t.size()), t.data());
        return code;
    }
    con.line(t);
    return kTypeUnknown;
}
