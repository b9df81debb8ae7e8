// The window itself: start-up, layout, the working range, the application's error display.
#include "window.h"

TEST_F(BenchTest, StartsWithTheInitialState) {
    EXPECT_EQ(Form1->Edit6->text(), "7");
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});
}
