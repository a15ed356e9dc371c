// Test entry for code that needs the library but no display: the SYSTEM_NONE driver gives
// memory bitmaps and colour packing, and SCREEN_W / SCREEN_H stay 0 since no mode is set.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        return EXIT_FAILURE;
    }
    set_color_depth(32);
    return RUN_ALL_TESTS();
}
END_OF_MAIN()
