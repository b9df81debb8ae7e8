// Window tests run on Qt's offscreen platform, with a screen of 1,600 x 900 as a desktop has,
// unless the caller chose another; test discovery runs this binary at build time, where no test
// environment applies.
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QT_TESTCASE_SOURCEDIR "/screen-1600x900.json",
           0);
    ::testing::InitGoogleTest(&argc, argv);
    // The default fork style can hang once a display connection exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
