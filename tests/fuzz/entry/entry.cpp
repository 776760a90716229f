// The libFuzzer entry of one target, which the build names with ZV_FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/targets/targets.h"
#include "tests/support/fixture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zv::test::LoadLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto leak = zv::fuzz::RunAndFindLeak(zv::fuzz::ZV_FUZZ_TARGET, zv::Bytes(data, size))) {
        std::fprintf(stderr, "%s\n", leak->c_str());
        std::abort();
    }
    return 0;
}
