// The shared tokeniser: a whole file read once into memory and split once into whitespace-delimited words,
// and the lenient number conversions the readers use.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TokenStream {
    std::string text;                     // the whole file
    std::vector<std::string_view> words;  // views into text, in order
};

// Reads a whole regular file. Returns false (out untouched) when it cannot be opened or read, or is not a regular
// file (a directory, a device, a FIFO).
bool read_file(const std::string& path, std::string& out);
// Splits ts.text into ts.words at blanks, tabs and line ends (the C locale's white space).
void tokenize(TokenStream& ts);
TokenStream tokenize_text(std::string text);

// A reading position in a token stream. Past the end a read fails and the last word read stays in force,
// as a failed formatted read leaves its buffer as it was.
class TokenCursor {
public:
    explicit TokenCursor(const TokenStream& ts) : w_(&ts.words) {}
    // Reads the next word; past the end returns the last word read (empty before any) and sets at_end.
    std::string_view next() {
        if (pos_ < w_->size()) {
            last_ = (*w_)[pos_++];
        } else {
            end_ = true;
        }
        return last_;
    }
    // Skips n words; false when fewer than n remain (the cursor then stands at the end).
    bool skip(std::size_t n) {
        if (w_->size() - pos_ < n) {
            if (pos_ < w_->size()) last_ = w_->back();
            pos_ = w_->size();
            end_ = true;
            return false;
        }
        pos_ += n;
        if (n) last_ = (*w_)[pos_ - 1];
        return true;
    }
    void rewind() {
        pos_ = 0;
        end_ = false;
        last_ = {};
    }
    bool at_end() const { return end_; }
    std::size_t remaining() const { return w_->size() - pos_; }
    std::size_t position() const { return pos_; }
    std::string_view last() const { return last_; }

private:
    const std::vector<std::string_view>* w_;
    std::size_t pos_ = 0;
    bool end_ = false;
    std::string_view last_;
};

// Whether the whole word is a plain decimal number (no leading '+', no hex, nothing after the number), which
// from_chars reads exactly as strtod does; the fast path of the number conversions.
inline bool plain_decimal(std::string_view w, double& v) {
    if (w.empty() || w[0] == '+') return false;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// The leading integer of a word as atoi reads it (0 without one), saturated to the int range.
int to_int(std::string_view s);
// The leading number of a word as atof reads it (0 without one): decimal, exponent, hex, inf and nan forms.
double to_double(std::string_view s);
