// libFuzzer entry point: file-type detection on arbitrary bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string fault = run_reader_on(fuzz_target_named("detect"), data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "table fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
