// Reading a whole file: mapped, its pages given back as a reader passes them, or read into memory, a large one
// in parts on threads of their own (copying from the page cache goes only as fast as one processor copies).
#pragma once

#include <cstddef>

// Reads the first `size` bytes of the open file `fd` into `into` (room for `size` bytes). Returns how many bytes
// arrived without a gap: fewer when the file shrank or a read failed.
std::size_t read_whole_file(int fd, unsigned char* into, std::size_t size);

// Gives back to the system the pages of the mapping [base, base + length) wholly within [from, to); they are
// read again from the file's cache when touched later.
void release_pages(void* base, std::size_t length, const void* from, const void* to);

// A regular file mapped read-only for one reading.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    // Maps the first `size` bytes of the open file `fd` (size > 0). Returns false when it cannot be mapped;
    // throws std::bad_alloc when there is no address space for it.
    bool map(int fd, std::size_t size);
    const unsigned char* data() const { return static_cast<const unsigned char*>(base_); }
    std::size_t size() const { return length_; }
    // Gives back the pages wholly within [from, to) of the mapping.
    void release(const unsigned char* from, const unsigned char* to) const { release_pages(base_, length_, from, to); }

private:
    void* base_ = nullptr;
    std::size_t length_ = 0;
};
