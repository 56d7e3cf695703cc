// The shared tokeniser: the whitespace-delimited words of a file, read in place from a mapping of it, and the
// lenient number conversions the readers use.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// The words of a file or a text, read in place: the bytes are a read-only mapping of the file (or text the stream
// holds), and a word is found where a cursor reaches it, so that no copy of the file and no list of its words is
// ever made. Cursors give back the mapped pages they have passed, so a pass over a large file holds only a few
// megabytes of it in memory at a time.
struct TokenStream {
    std::string text;        // the bytes when the stream holds them (tokenize); empty for a mapped file
    std::string_view bytes;  // the bytes the words are read from
    std::size_t count = 0;   // words in bytes

    TokenStream() = default;
    TokenStream(TokenStream&& o) noexcept { *this = std::move(o); }
    TokenStream& operator=(TokenStream&& o) noexcept;
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;
    ~TokenStream() { unmap(); }

    // Gives back to the system the mapped pages wholly within [from, to) (they are read again from the file's
    // cache when a later pass comes back to them); nothing for held text.
    void release(const char* from, const char* to) const;
    void unmap();

    void* map_base = nullptr;  // the mapping, or null
    std::size_t map_length = 0;
};

// Reads a whole regular file. Returns false (out untouched) when it cannot be opened or read, or is not a regular
// file (a directory, a device, a FIFO).
bool read_file(const std::string& path, std::string& out);
// Maps a regular file read-only and counts its words (in parallel over pieces of a large file). Returns false
// (ts untouched) when it cannot be opened or mapped, or is not a regular file; throws std::bad_alloc when there
// is no address space for it.
bool map_file(const std::string& path, TokenStream& ts);
// Makes ts.text the stream's bytes and counts its words (the C locale's white space separates them).
void tokenize(TokenStream& ts);
TokenStream tokenize_text(std::string text);
// The words that begin in bytes [from, to) of the stream, giving back the mapped pages counted; for readers that
// start cursors part way into a file.
std::size_t count_words_between(const TokenStream& ts, std::size_t from, std::size_t to);

inline bool is_token_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Where a cursor stands: the byte after the last word read, and the count of words read.
struct TokenPlace {
    std::size_t byte = 0;
    std::size_t word = 0;
};

// A reading position in a token stream. Past the end a read fails and the last word read stays in force,
// as a failed formatted read leaves its buffer as it was.
class TokenCursor {
public:
    explicit TokenCursor(const TokenStream& ts) : TokenCursor(ts, TokenPlace{}) {}
    // A cursor that goes on from a place another cursor reached on the same stream (several may read one stream
    // at once, each giving back only the pages of its own stretch).
    TokenCursor(const TokenStream& ts, TokenPlace at)
        : ts_(&ts), begin_(ts.bytes.data()), from_(begin_ + at.byte), p_(from_), end_p_(begin_ + ts.bytes.size()),
          release_at_(from_ + kReleaseStep), pos_(at.word) {}
    TokenCursor(const TokenCursor&) = delete;
    TokenCursor& operator=(const TokenCursor&) = delete;
    // The pages of the stretch read are given back when the cursor goes.
    ~TokenCursor() {
        if (ts_->map_base) ts_->release(from_, p_);
    }
    // Reads the next word; past the end returns the last word read (empty before any) and sets at_end.
    std::string_view next() {
        if (pos_ < ts_->count) {
            last_ = scan();
            ++pos_;
        } else {
            end_ = true;
        }
        return last_;
    }
    // Skips n words; false when fewer than n remain (the cursor then stands at the end).
    bool skip(std::size_t n) {
        if (ts_->count - pos_ < n) {
            while (pos_ < ts_->count) next();
            end_ = true;
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) next();
        return true;
    }
    void rewind() {
        pos_ = 0;
        p_ = from_ = begin_;
        release_at_ = begin_ + kReleaseStep;
        end_ = false;
        last_ = {};
    }
    bool at_end() const { return end_; }
    std::size_t remaining() const { return ts_->count - pos_; }
    std::size_t position() const { return pos_; }
    std::string_view last() const { return last_; }
    TokenPlace place() const { return {static_cast<std::size_t>(p_ - begin_), pos_}; }

private:
    static constexpr std::size_t kReleaseStep = std::size_t{1} << 20;
    // The word at or after p_ (there is one: pos_ < count).
    std::string_view scan() {
        while (p_ < end_p_ && is_token_space(static_cast<unsigned char>(*p_))) ++p_;
        const char* start = p_;
        while (p_ < end_p_ && !is_token_space(static_cast<unsigned char>(*p_))) ++p_;
        if (p_ >= release_at_ && ts_->map_base) {
            ts_->release(from_, start);
            release_at_ = start + kReleaseStep;
        }
        return {start, static_cast<std::size_t>(p_ - start)};
    }
    const TokenStream* ts_;
    const char* begin_;
    const char* from_;  // where this cursor began: it gives back pages from here on
    const char* p_;
    const char* end_p_;
    const char* release_at_;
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
// strtod of the word (as if it ended the text), with the count of characters it used when `used` is given.
double c_strtod(std::string_view w, std::size_t* used);
