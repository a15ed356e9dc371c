// Test entry for code that reads the screen size: it starts up exactly as the program does, in
// its windowed 640 x 480 mode at the desktop's depth, on the X server named by DISPLAY (the test
// command starts one).
#include "app/start_up.h"

#include <allegro.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    start_up();
    return RUN_ALL_TESTS();
}
END_OF_MAIN()
