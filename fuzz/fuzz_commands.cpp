// libFuzzer entry point: sequences of menu commands, keys, mouse gestures, frames and output blocks on a table.
#include <cstdio>
#include <cstdlib>

#include "fuzz/commands_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = commands_fuzz::run_commands({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "command fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
