// Reading a whole file into memory, a large one in parts on threads of their own: copying from the page cache
// goes only as fast as one processor copies.
#pragma once

#include <cstddef>

// Reads the first `size` bytes of the open file `fd` into `into` (room for `size` bytes). Returns how many bytes
// arrived without a gap: fewer when the file shrank or a read failed.
std::size_t read_whole_file(int fd, unsigned char* into, std::size_t size);
