// FilterProc in a 2 GiB address space: a row buffer that cannot be had, or
// whose size does not fit at all, is refused with 0 before any row call.
#include <gtest/gtest.h>

#include "tests/common/fake_host.h"
#include "tests/wine/wine_test_support.h"

namespace {

int32_t RunModule(const std::string& directory) {
    return ModuleEntry<FilterProcFn>("FilterProc")(0, &Host.size, &Host.putRowCell, &Host.getRowCell,
                                                   directory.c_str());
}

TEST(Allocation, RefusedBufferMeansZeroAndNoRowCall) {
    const std::string directory = NewSettingsDirectory();
    WriteSettingsFile(directory, "3\r\n");
    // 3e9 bytes fit size_t but not this process; 3 * 2^31 + 100 fits neither.
    for (int32_t width : {1000000000, 1431655731, 1431655732, INT32_MAX, -1, INT32_MIN}) {
        ResetHost(0, 3);
        Host.size.width = width;
        EXPECT_EQ(RunModule(directory), 0) << "width " << width;
        EXPECT_TRUE(Host.calls.empty()) << "width " << width;
    }
    // The module is still usable afterwards.
    ResetHost(1, 1);
    EXPECT_EQ(RunModule(directory), 1);
    EXPECT_EQ(Host.calls.size(), 2u);
}

}  // namespace
