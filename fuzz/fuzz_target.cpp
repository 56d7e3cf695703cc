// libFuzzer entry point: detection or one reader (named by FUZZ_TARGET at build time) on arbitrary bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzTarget target = fuzz_target_named(FUZZ_TARGET);
    std::string fault = run_reader_on(target, data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "table fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
