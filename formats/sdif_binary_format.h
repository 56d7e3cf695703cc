// The binary SDIF layout both the binary reader and writer use: big-endian words, chunk and matrix headers,
// the data types, and the name-value entry that marks a file whose partial ends are already shaped.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A four-character signature as the file holds it, first character in the high byte.
constexpr std::uint32_t sdif_sig(const char (&s)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

constexpr std::uint32_t kSigSdif = sdif_sig("SDIF");
constexpr std::uint32_t kSig1NVT = sdif_sig("1NVT");
constexpr std::uint32_t kSig1TYP = sdif_sig("1TYP");
constexpr std::uint32_t kSig1IDS = sdif_sig("1IDS");
constexpr std::uint32_t kSig1TRC = sdif_sig("1TRC");
constexpr std::uint32_t kSig1HRM = sdif_sig("1HRM");
constexpr std::uint32_t kSig1FQ0 = sdif_sig("1FQ0");
constexpr std::uint32_t kSigRBEP = sdif_sig("RBEP");
// Matrices of this program's own, beside the 1TRC matrix in the frame at their breakpoint's time, declared in a
// 1TYP chunk so that other readers may skip them. They carry what the 1TRC rows cannot: a breakpoint whose time
// goes back within its partial (left out of the 1TRC rows, which ascend in time within each track) or is -0, and
// a level whose linear amplitude does not give it back bit for bit (-0, tiny levels, levels far below silence).
// XBPT rows: track index, position in the partial (from 0), time, frequency, level (dB), phase.
// XLEV rows: track index, position in the partial, level (dB).
constexpr std::uint32_t kSigXBPT = sdif_sig("XBPT");
constexpr std::uint32_t kSigXLEV = sdif_sig("XLEV");
constexpr std::uint32_t kXbptColumns = 6;
constexpr std::uint32_t kXlevColumns = 3;

// Matrix data types: the low byte is the width of one value in bytes.
constexpr std::uint32_t kSdifFloat32 = 0x0004;
constexpr std::uint32_t kSdifFloat64 = 0x0008;
constexpr std::uint32_t kSdifText = 0x0301;

constexpr std::size_t kSdifChunkHeader = 8;    // signature, size
constexpr std::size_t kSdifFrameHeader = 16;   // time (float64), stream id, matrix count (after the chunk header)
constexpr std::size_t kSdifMatrixHeader = 16;  // signature, data type, rows, columns
constexpr std::uint32_t kSdifVersion = 3;
// Stream id of the name-value frame, as the SDIF tools give it.
constexpr std::uint32_t kSdifNvtStream = 0xfffffffd;

// The name-value entry our files carry: their levels and phases are the table's own, ends already shaped.
constexpr std::string_view kEndsTreatedName = "EndsTreated";
constexpr std::string_view kEndsTreatedValue = "yes";
// The name-value entry naming the analysis a file holds.
constexpr std::string_view kAnalysisName = "Analysis";

// The level (dB) of a linear amplitude as the binary reader takes it: through the natural logarithm, several
// times faster than the C library's log10 (the two differ by about an ulp of a double, far below the
// resolution of the float a level is kept in); -140 dB for no amplitude.
constexpr double kDbPerNeper = 20 / 2.302585092994045684;
inline double sdif_level_db(double a) { return a > 0 ? kDbPerNeper * std::log(a) : -140.0; }
// The linear amplitude a level is written as, in double precision.
inline double sdif_linear_level(float db) { return std::pow(10.0, static_cast<double>(db) / 20.0); }

inline std::size_t sdif_padded(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

inline std::uint32_t get_be32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline std::uint64_t get_be64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}
inline float get_be_float(const unsigned char* p) {
    std::uint32_t u = get_be32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline double get_be_double(const unsigned char* p) {
    std::uint64_t u = get_be64(p);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
inline unsigned char* put_be32(unsigned char* p, std::uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
    return p + 4;
}
inline unsigned char* put_be_double(unsigned char* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    u = __builtin_bswap64(u);
    std::memcpy(p, &u, 8);
    return p + 8;
}
