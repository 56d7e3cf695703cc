// Sound-file output: the mono 16-bit AIFF header and writer (appending to a file we wrote before) and the raw
// float file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The in-memory AIFF header, in the order of the file's fields.
struct AiffHeader {
    std::int64_t form_size = 46;   // size of the FORM chunk after its size field
    std::int64_t comm_size = 18;   // size of the COMM chunk after its size field
    std::int16_t channels = 1;     // number of channels
    std::int64_t frames = 0;       // number of sample frames
    std::int16_t sample_size = 16; // bits per sample
    unsigned char rate[10] = {'0', '0', '0', '0', '0', '0', '0', '0', 0, 0};  // 80-bit IEEE extended, big-endian
    std::int64_t ssnd_size = 8;    // size of the SSND chunk after its size field
    std::int64_t offset = 0;       // SSND offset
    std::int64_t block_size = 0;   // SSND block size
};

constexpr int kAiffHeaderBytes = 54;  // FORM, COMM and the SSND chunk header: the samples start here

// How far rdAiff_h understood a file.
enum class AiffRead {
    ok,         // FORM, AIFF, COMM and SSND where this program writes them
    no_form,    // the file does not start with "FORM"
    no_aiff,    // the form type is not "AIFF"
    no_ssnd,    // no "SSND" chunk right after a COMM chunk of our layout
    truncated,  // the file ends inside the header
};

// A header with the values of a file without sound data.
AiffHeader initAiff_h();
// Reads the header of an existing file from the start of `stream` into a copy of `header`; fields it could not
// read keep the values passed in. `how`, when given, says how far the identifiers matched.
AiffHeader rdAiff_h(std::FILE* stream, AiffHeader header, AiffRead* how = nullptr);
// Adds a block of trunc(length x rate) frames to `header` (or `frames` frames when that is not negative) and
// writes the 54-byte header at the stream's position. Prints the header line. False when the write failed.
bool wrAiff_h3(std::FILE* stream, AiffHeader& header, float length, float rate, std::int64_t frames = -1);
// The 80-bit big-endian IEEE 754 extended form of value. Zero gives ten zero bytes; infinities and NaN give
// exponent 0x7FFF (with the sign) and a zero mantissa.
void ConvertToIeeeExtended(unsigned char bytes[10], double value);
// trunc(v) saturated to -32768..32767; NaN gives 0.
std::int16_t saturate16(float v);
// The 16-bit sample of x: saturate16(x x 32767).
inline std::int16_t to_sample16(float x) { return saturate16(x * 32767.0f); }
// Stores a 16-bit sample high byte first.
inline void put_sample16(unsigned char* p, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<unsigned char>(u >> 8);
    p[1] = static_cast<unsigned char>(u & 0xFF);
}

// Writes the first `count` samples of the render buffer as "<name>.AIFF" (".AIFF" is appended to `name`),
// appending to a file of ours when one exists. The header takes `sndlen` and R for its line and the count of
// samples written for its frames. Returns 0; -1 after a line saying why when nothing could be written, in which
// case an existing file is left exactly as it was.
int write2soundfile(std::string& name, int ignored, std::int64_t count);
// The same for any buffer of 16-bit big-endian samples, with the header line showing `length` and `rate`.
int write_aiff_samples(const std::string& path, const unsigned char* bytes, std::int64_t frames, float length,
                       float rate);
// Writes `count` floats of `buffer` to "<name>.fp" in native byte order, appending when the file exists.
// Returns 0; -1 after a line saying why when the file could not be written (an existing file keeps its size).
int write2rawfloatfile(const std::string& name, const float* buffer, std::int64_t count);
