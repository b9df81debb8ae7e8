// Window tests run on Qt's offscreen platform unless the caller chose another; test discovery
// runs this binary at build time, where no test environment applies.
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // The default fork style can hang once a display connection exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
