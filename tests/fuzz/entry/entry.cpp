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
    const zv::test::LiveSnapshot before;
    zv::fuzz::ZV_FUZZ_TARGET(zv::Bytes(data, size));
    zv::test::ResetTestControls();
    if (!(zv::test::LiveSnapshot() == before)) {
        std::fprintf(stderr, "the input leaked %s\n",
                     testing::PrintToString(zv::test::LiveSnapshot()).c_str());
        std::abort();
    }
    return 0;
}
