// The AIFF header functions, the AIFF writer that appends to files of its own layout, and the raw float writer.
#include "synth/aiff.h"

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "live/live_state.h"
#include "core/console.h"
#include "core/regular_file.h"
#include "core/table.h"

namespace {

// Converts rendered floats to 16-bit samples and adds them to an AIFF file, or adds the floats
// unchanged to a headerless file. write2soundfile converts everything in memory first, then
// write_aiff_samples opens the file, has rdAiff_h and append_refusal judge an existing header, and
// lets wrAiff_h3 overwrite that header with the enlarged counts before the samples go on the end.
// Both writers note the old size and whether the file existed before writing, because their undo
// after a failure depends on it. Results are 0 for success and -1 after a printed reason.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The largest frame count whose FORM size still fits the 32-bit field.
constexpr std::int64_t kMaxAiffFrames = (0xFFFFFFFFLL - 46) / 2;

// Fills from the last byte backwards, so the most significant byte comes first on any host: 18 in
// 4 bytes gives 00 00 00 12 (hex). Bits above the given width are dropped.
void put_be(unsigned char* p, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    }
}

// `bytes` may be at most 4, the size of the buffer. The value is read as unsigned, so 32-bit
// counts above 2^31 stay positive in `out`; a short read leaves `out` unchanged.
bool read_be(std::FILE* f, int bytes, std::int64_t& out) {
    unsigned char b[4];
    if (std::fread(b, 1, static_cast<std::size_t>(bytes), f) != static_cast<std::size_t>(bytes)) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
    out = static_cast<std::int64_t>(v);
    return true;
}

bool read_id(std::FILE* f, char id[4]) { return std::fread(id, 1, 4, f) == 4; }

// The 54 bytes of a header record as the file holds them.
void encode_header(const AiffHeader& h, unsigned char out[kAiffHeaderBytes]) {
    std::memcpy(out + 0, "FORM", 4);
    put_be(out + 4, static_cast<std::uint64_t>(h.form_size), 4);
    std::memcpy(out + 8, "AIFF", 4);
    std::memcpy(out + 12, "COMM", 4);
    put_be(out + 16, static_cast<std::uint64_t>(h.comm_size), 4);
    put_be(out + 20, static_cast<std::uint16_t>(h.channels), 2);
    put_be(out + 22, static_cast<std::uint64_t>(h.frames), 4);
    put_be(out + 26, static_cast<std::uint16_t>(h.sample_size), 2);
    std::memcpy(out + 28, h.rate, 10);
    std::memcpy(out + 38, "SSND", 4);
    put_be(out + 42, static_cast<std::uint64_t>(h.ssnd_size), 4);
    put_be(out + 46, static_cast<std::uint64_t>(h.offset), 4);
    put_be(out + 50, static_cast<std::uint64_t>(h.block_size), 4);
}

// Why an existing file cannot take more of our samples, or nullptr when it can. Appending is only safe to a
// file of exactly the layout we write, at the same rate, whose counts agree with its size: anything else would
// leave a header that no longer describes the data already in it.
const char* append_refusal(AiffRead how, const AiffHeader& h, std::int64_t size, float rate, std::int64_t frames) {
    // This test comes first because after a failed read only some of the fields in `h` come from
    // the file.
    if (how != AiffRead::ok) return "it is not an AIFF file of the layout this program writes";
    if (h.comm_size != 18 || h.channels != 1 || h.sample_size != 16 || h.offset != 0 || h.block_size != 0)
        return "it is not a mono 16-bit AIFF file of the layout this program writes";
    // 46 and 8 are the header bytes that FORM and SSND count besides the samples. With 100 frames,
    // ssnd_size must be 208, form_size 246 and the file 254 bytes long. Two bytes per frame holds
    // only because the format was checked above.
    if (h.ssnd_size != 8 + 2 * h.frames || h.form_size != 46 + 2 * h.frames || size != kAiffHeaderBytes + 2 * h.frames)
        return "its sample counts do not match its size";
    // The rates are compared in encoded form: equal rates give the same ten bytes, so no decoder
    // is needed.
    unsigned char ours[10];
    ConvertToIeeeExtended(ours, rate);
    if (std::memcmp(ours, h.rate, 10) != 0) return "it holds sound at another sample rate";
    if (h.frames + frames > kMaxAiffFrames) return "the sound would exceed the size an AIFF file can describe";
    return nullptr;
}

// Leaves the position at the end of the file, so callers must reposition before using the header.
// Gives -1 when seeking or telling fails.
std::int64_t file_size(std::FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    return static_cast<std::int64_t>(ftello(f));
}

}  // namespace

AiffHeader initAiff_h() { return AiffHeader{}; }

// Reads the fields strictly in file order. The lambda lets any step stop early: `result` starts as
// truncated, so a plain return means a short read, while a wrong identifier sets its own result
// first. Fields read before the stop are kept in the returned header; `how` may be null.
AiffHeader rdAiff_h(std::FILE* stream, AiffHeader h, AiffRead* how) {
    AiffRead result = AiffRead::truncated;
    char id[4];
    std::int64_t v = 0;
    std::rewind(stream);
    [&] {
        if (!read_id(stream, id)) return;
        if (std::memcmp(id, "FORM", 4) != 0) { result = AiffRead::no_form; return; }
        if (!read_be(stream, 4, v)) return;
        h.form_size = v;
        if (!read_id(stream, id)) return;
        if (std::memcmp(id, "AIFF", 4) != 0) { result = AiffRead::no_aiff; return; }
        if (!read_id(stream, id)) return;  // the COMM identifier, taken as it comes
        if (!read_be(stream, 4, v)) return;
        h.comm_size = v;
        if (!read_be(stream, 2, v)) return;
        // read_be gives an unsigned value; the cast restores the sign of the 16-bit field, so FFFF
        // becomes -1.
        h.channels = static_cast<std::int16_t>(v);
        if (!read_be(stream, 4, v)) return;
        h.frames = v;
        if (!read_be(stream, 2, v)) return;
        h.sample_size = static_cast<std::int16_t>(v);
        if (std::fread(h.rate, 1, 10, stream) != 10) return;
        if (!read_id(stream, id)) return;
        if (std::memcmp(id, "SSND", 4) != 0) { result = AiffRead::no_ssnd; return; }
        if (!read_be(stream, 4, v)) return;
        h.ssnd_size = v;
        if (!read_be(stream, 4, v)) return;
        h.offset = v;
        if (!read_be(stream, 4, v)) return;
        h.block_size = v;
        result = AiffRead::ok;
    }();
    if (how) *how = result;
    return h;
}

bool wrAiff_h3(std::FILE* stream, AiffHeader& h, float length, float rate, std::int64_t frames) {
    con.printf("//Writing header\t  length = %6.3f\trate = %8.2f\n", length, rate);
    // A negative `frames` means the count is derived from the length: 0.5 s at 44100 Hz gives
    // 22050. Otherwise `length` is only printed.
    std::int64_t F = frames >= 0 ? frames : static_cast<std::int64_t>(std::trunc(length * rate));
    h.sample_size = 16;
    h.block_size = 0;
    h.offset = 0;
    // The sizes and the frame count are added to, not set, so `h` must arrive holding the totals
    // already in the file. Appending 50 frames to 100 takes ssnd_size from 208 to 308 and
    // form_size from 246 to 346.
    h.ssnd_size += 2 * F;
    ConvertToIeeeExtended(h.rate, rate);
    h.frames += F;
    h.channels = 1;
    h.comm_size = 18;
    h.form_size += h.sample_size * F / 8;
    unsigned char bytes[kAiffHeaderBytes];
    encode_header(h, bytes);
    return std::fwrite(bytes, 1, sizeof bytes, stream) == sizeof bytes;
}

// Writes a sign bit and 15-bit exponent, then a 64-bit mantissa whose top bit is the explicit
// integer bit. 44100 becomes 40 0E AC 44 followed by six zero bytes. Infinity and NaN both get the
// exponent 7FFF with a zero mantissa.
void ConvertToIeeeExtended(unsigned char bytes[10], double value) {
    std::uint16_t sign = 0;
    if (value < 0) {
        sign = 0x8000;
        value = -value;
    }
    std::uint16_t exponent = 0;
    std::uint64_t mantissa = 0;
    if (value == 0) {
        // ten zero bytes
    } else if (!std::isfinite(value)) {
        exponent = static_cast<std::uint16_t>(sign | 0x7FFF);
    } else {
        int e = 0;
        double m = std::frexp(value, &e);  // value = m x 2^e, 0.5 <= m < 1
        // For 44100, frexp gives e = 16, so the biased exponent is 15 + 16383 = 16398, or 400E in
        // hex.
        int biased = e - 1 + 16383;        // the integer bit is explicit: value = 1.f x 2^(e-1)
        if (biased > 0x7FFE) {
            exponent = static_cast<std::uint16_t>(sign | 0x7FFF);
        } else {
            if (biased <= 0) {  // below the normal range: keep the exponent field 0 and shift the mantissa
                m = std::ldexp(m, biased - 1);
                biased = 0;
            }
            exponent = static_cast<std::uint16_t>(sign | biased);
            // The mantissa is taken as two 32-bit halves; a double's 53 significant bits fit in
            // them without rounding.
            double hi = std::floor(std::ldexp(m, 32));
            double lo = std::floor(std::ldexp(std::ldexp(m, 32) - hi, 32));
            mantissa = (static_cast<std::uint64_t>(hi) << 32) | static_cast<std::uint64_t>(lo);
        }
    }
    put_be(bytes, exponent, 2);
    put_be(bytes + 2, mantissa >> 32, 4);
    put_be(bytes + 6, mantissa & 0xFFFFFFFFu, 4);
}

// Limits come before the cast because converting an out-of-range float to an integer is undefined.
// NaN fails both comparisons and is caught by being unequal to itself. Fractions are cut toward
// zero: 1.9 gives 1 and -1.9 gives -1.
std::int16_t saturate16(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    if (!(v == v)) return 0;
    return static_cast<std::int16_t>(v);
}

int write_aiff_samples(const std::string& path, const unsigned char* bytes, std::int64_t frames, float length,
                       float rate) {
    bool existed = true;
    std::string open_why;
    File f(fopen_regular(path, O_RDWR, "r+b", open_why));
    if (!f && errno == ENOENT) {
        // Remembered so that a failed write removes the new file instead of restoring it. O_EXCL
        // makes the open fail if another process has created the file in the meantime.
        existed = false;
        f.reset(fopen_regular(path, O_RDWR | O_CREAT | O_EXCL, "w+b", open_why));
    }
    if (!f) {
        con.printf("Cannot open sound file \"%s\": %s; nothing written\n", path.c_str(), open_why.c_str());
        return -1;
    }
    std::int64_t old_size = existed ? file_size(f.get()) : 0;
    AiffHeader h = initAiff_h();
    unsigned char old_header[kAiffHeaderBytes] = {};
    // An empty file holds nothing to keep (one left by an interrupted write, say): it is written as new.
    if (old_size != 0) {
        AiffRead how = AiffRead::truncated;
        h = rdAiff_h(f.get(), initAiff_h(), &how);
        const char* why = old_size < 0 ? std::strerror(errno) : append_refusal(how, h, old_size, rate, frames);
        if (why) {
            con.printf("Not appending to \"%s\": %s; the file is left as it was\n", path.c_str(), why);
            return -1;
        }
        // Must be taken before wrAiff_h3 enlarges the counts in `h`; the undo writes these bytes
        // back.
        encode_header(h, old_header);
    } else if (frames > kMaxAiffFrames) {
        con.printf("Cannot write \"%s\": the sound exceeds the size an AIFF file can describe\n", path.c_str());
        f.reset();
        std::remove(path.c_str());
        return -1;
    }
    con.printf("//Opening file\t\t  \"%s\"\n", path.c_str());
    // Besides moving to the header, this is the repositioning that C requires between reading and
    // writing on one update stream.
    std::rewind(f.get());
    // The header goes first so that in a new file the end, where the samples are placed next, is
    // already at byte 54. In an existing file it overwrites the old header in place.
    bool ok = wrAiff_h3(f.get(), h, length, rate, frames);
    con.line("//Writing sound data...");
    ok = ok && fseeko(f.get(), 0, SEEK_END) == 0;
    std::size_t n = static_cast<std::size_t>(2 * frames);
    ok = ok && (n == 0 || std::fwrite(bytes, 1, n, f.get()) == n);
    ok = ok && std::fflush(f.get()) == 0;
    if (ok) {
        // fclose ends the stream even when it fails, so ownership is released first to keep
        // FileCloser from closing it twice.
        if (std::fclose(f.release()) == 0) return 0;
        ok = false;
    }
    // Saved now because the cleanup calls below may change errno before the message is printed.
    int err = errno;
    // Put the file back as it was: a new one goes away, an old one loses what was appended and its old header.
    if (!existed) {
        f.reset();
        std::remove(path.c_str());
        con.printf("Could not write sound file \"%s\": %s; nothing written\n", path.c_str(), std::strerror(err));
        return -1;
    }
    if (f) {
        std::clearerr(f.get());
        // A file that was empty before has no header to restore; cutting it back to 0 bytes is
        // enough.
        if (ftruncate(fileno(f.get()), static_cast<off_t>(old_size)) == 0 && old_size >= kAiffHeaderBytes) {
            std::rewind(f.get());
            std::fwrite(old_header, 1, sizeof old_header, f.get());
            std::fflush(f.get());
        }
    }
    con.printf("Could not write sound file \"%s\": %s; the file is left as it was\n", path.c_str(),
               std::strerror(err));
    return -1;
}

// `name` is changed in place: the caller finds ".AIFF" added once the checks and the conversion
// have passed, even if the write then fails. A count of 0 is accepted without any rendered data
// and adds no samples.
int write2soundfile(std::string& name, int /*ignored*/, std::int64_t count) {
    const float* data = gRender.data.load(std::memory_order_relaxed);
    if (count < 0 || (count > 0 && (!data || count > gRender.size.load(std::memory_order_relaxed)))) {
        con.line("No rendered sound to write: nothing written");
        return -1;
    }
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(2 * count));
    } catch (const std::bad_alloc&) {
        con.printf("Not enough memory to convert %lld samples: nothing written\n", static_cast<long long>(count));
        return -1;
    }
    for (std::int64_t k = 0; k < count; ++k) put_sample16(&bytes[static_cast<std::size_t>(2 * k)], to_sample16(data[k]));
    name += ".AIFF";
    // The count passed here decides the header's totals; sndlen serves only the printed line.
    if (write_aiff_samples(name, bytes.data(), count, sndlen, static_cast<float>(R)) != 0) return -1;
    con.line("//Deallocating buffers...\n//\ts_DONE!");
    return 0;
}

int write2rawfloatfile(const std::string& name, const float* buffer, std::int64_t count) {
    std::string path = name + ".fp";
    struct stat st;
    // Must run before the open, since O_CREAT would make the file exist either way.
    bool existed = ::stat(path.c_str(), &st) == 0;
    std::string why;
    File f(fopen_regular(path, O_WRONLY | O_APPEND | O_CREAT, "ab", why));
    if (!f) {
        con.printf("Cannot open float file \"%s\": %s; nothing written\n", path.c_str(), why.c_str());
        return -1;
    }
    std::int64_t old_size = file_size(f.get());
    // A zero or negative count writes no samples and never touches `buffer`, but the file is still
    // created if absent.
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    bool ok = old_size >= 0 && (n == 0 || std::fwrite(buffer, sizeof(float), n, f.get()) == n);
    ok = ok && std::fflush(f.get()) == 0;
    if (ok && std::fclose(f.release()) == 0) return 0;
    int err = errno;
    if (f) {
        std::clearerr(f.get());
        // With a size of -1 nothing was written, so there is nothing to cut off.
        if (old_size >= 0) (void)ftruncate(fileno(f.get()), static_cast<off_t>(old_size));
    }
    f.reset();
    if (!existed) std::remove(path.c_str());
    con.printf("Could not write float file \"%s\": %s; %s\n", path.c_str(), std::strerror(err),
               existed ? "the file is left as it was" : "nothing written");
    return -1;
}
