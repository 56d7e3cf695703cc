// Interval names and fractions to frequency ratios, staff-line frequencies, and the decimal-number test.
#include "core/ratio.h"

#include <cmath>
#include <cstdlib>

#include "core/console.h"
#include "core/settings.h"

namespace {

// Turns typed interval names, fractions and decimals into frequency ratios, and derives
// equal-tempered pitches from a reference frequency. string2ratio tries the interval table first
// and parses a number only when no name matched, then applies one range test to that number. The
// pitch functions write through pointers and keep no state; the decimal test stands apart.
struct Interval {
    const char* symbol;
    int semitones;
};

constexpr Interval intervals[] = {
    {"m2", 1},   {"M2", 2},   {"m3", 3},   {"M3", 4},   {"P4", 5},   {"A4", 6},   {"a4", 6},   {"D5", 6},
    {"d5", 6},   {"T", 6},    {"P5", 7},   {"m6", 8},   {"M6", 9},   {"m7", 10},  {"M7", 11},  {"P8", 12},
    {"8", 12},   {"m9", 13},  {"M9", 14},  {"m10", 15}, {"M10", 16}, {"P11", 17}, {"A11", 18}, {"d12", 18},
    {"P12", 19}, {"m13", 20}, {"M13", 21}, {"m14", 22}, {"M14", 23}, {"P15", 24}, {"15", 24},  {"2xO", 24},
};

}  // namespace

float string2ratio(const std::string& text) {
    for (const auto& iv : intervals) {
        std::string sym = iv.symbol;
        float up = static_cast<float>(std::pow(2.0, iv.semitones / 12.0));
        float down = static_cast<float>(std::pow(2.0, -iv.semitones / 12.0));
        // The prefix is required: "etP5" and "+etP5" give 2^(7/12), about 1.498, and "-etP5" gives
        // about 0.667. A bare "P5" falls through to the number parser, reads as 0 and ends in the
        // warning.
        if (text == "+et" + sym || text == "et" + sym) return up;
        if (text == "-et" + sym) return down;
    }
    std::size_t slash = text.find('/');
    std::size_t i = slash == std::string::npos ? text.size() : slash;
    con.printf("len = %zd\ti = %d\n", text.size(), static_cast<int>(i));
    float ratio;
    // A fraction needs something after the slash: "3/2" gives 1.5, while "3/" goes to the other
    // branch, where atof stops at the slash and gives 3.
    if (slash != std::string::npos && slash + 1 < text.size()) {
        std::string num = text.substr(0, slash), den = text.substr(slash + 1);
        con.printf("num = %s\n", num.c_str());
        con.printf("len1 = %zd\n", num.size());
        con.printf("den = %s\n", den.c_str());
        ratio = static_cast<float>(std::atof(num.c_str()) / std::atof(den.c_str()));
    } else {
        ratio = static_cast<float>(std::atof(text.c_str()));
    }
    // A zero denominator gives infinity or NaN; both are out of range, and NaN must not slip past the test.
    if (!(ratio <= 4 && ratio >= 0.25f)) {
        con.printf("Bad value for transposition: %f\n", ratio);
        con.line("\tmust be within +-2 octaves");
        return 1;
    }
    return ratio;
}

void make_et_staff(const float* r, float out[10]) {
    double ref = *r;
    // Each constant is a power of the semitone 2^(1/12), combined with an octave factor where
    // needed: for 440 Hz this line gives 110 / 1.1225, about 98 Hz.
    out[0] = static_cast<float>(ref * 0.25 / 1.122462048309373);
    out[1] = static_cast<float>(ref * 0.5 / 1.7817974362806785);
    out[2] = static_cast<float>(ref * 0.5 / 1.4983070768766815);
    out[3] = static_cast<float>(ref * 0.5 / 1.2599210498948732);
    out[4] = *r * 0.5f;
    out[5] = static_cast<float>(ref / 1.3348398541700344);
    out[6] = static_cast<float>(ref / 1.122462048309373);
    out[7] = static_cast<float>(ref * 1.122462048309373);
    out[8] = static_cast<float>(ref * 1.3348398541700344);
    out[9] = static_cast<float>(ref * 1.5874010519681996);
}

// The divisor is 2^(3/12), so 440 Hz gives about 370 Hz.
void make_fs(const float* r, float* out) { *out = static_cast<float>(*r / 1.189207115002721); }

int isDecimal(const std::string& full) {
    std::string text = full.substr(0, 100);
    // A lone space would otherwise pass the trailing-space rule below.
    if (text == " ") return 0;
    int result = 1;
    if (!text.empty()) {
        int points = 0;
        for (std::size_t i = 0; i < text.size() && result; ++i) {
            char c = text[i];
            if (c >= '0' && c <= '9') continue;
            if (c == '.') {
                if (++points > 1) result = 0;
                continue;
            }
            // One space is accepted as the last character: "12 " passes, "1 2" fails.
            if (c == ' ' && i + 1 == text.size()) continue;
            result = 0;
        }
    }
    if (dwbg) con.printf("\"%s\", %d\n", text.c_str(), result);
    return result;
}
