// The binary SDIF reader: sinusoidal and harmonic tracks (1TRC, 1HRM), the fundamental (1FQ0) and
// bandwidth-enhanced partials (RBEP), read into the table by the SDIF text reader's import rules.
#pragma once

#include <string>
#include <string_view>

// Whether the bytes are a binary SDIF file: "SDIF" followed by a binary header size (a text file has white
// space there).
bool is_binary_sdif(std::string_view bytes);

// Reads a binary SDIF file into the table: the frames of the first stream that holds tracks, a fundamental or
// bandwidth-enhanced partials, which it names on the console. Returns 0, or the exit status (1) after a
// one-line reason, leaving the table empty: no such frames, a broken chunk or matrix, a value that is not a
// finite number within a file's bounds, a track index far beyond what the file can hold. A file cut short is
// read up to its last whole frame, and a negative track index ends the reading, keeping what came before.
// A file this program wrote (its name table says its ends are treated) keeps its levels and phases as written;
// the breakpoints and exact levels of its own matrices beside the 1TRC rows are put back in their places.
int read_sdif_binary(std::string_view bytes);

// What read_sdif_binary_file returns for a file that is not binary SDIF, or cannot be opened as a regular file
// (the text readers' path then says so).
constexpr int kNotBinarySdif = -2;
// Reads `path` with read_sdif_binary when it is a binary SDIF file; else kNotBinarySdif, nothing printed. The
// file is mapped and each pass gives back the pages it has passed. A file larger than memory can hold throws
// std::bad_alloc.
int read_sdif_binary_file(const std::string& path);

// The analysis name the last binary file read gives in its name table ("Analysis"), empty when it gives none:
// a save of what was read keeps naming the analysis it came from.
const std::string& binary_analysis_name();
