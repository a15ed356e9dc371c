// Test entry for code that reads the screen size: it sets the program's own windowed 640 x 480
// mode at the desktop's depth, on the X server named by DISPLAY (the test command starts one).
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (allegro_init() != 0) {
        std::fprintf(stderr, "allegro_init failed: is DISPLAY set?\n");
        return EXIT_FAILURE;
    }
    const int depth = desktop_color_depth();
    set_color_depth(depth != 0 ? depth : 32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
        std::fprintf(stderr, "set_gfx_mode failed: %s\n", allegro_error);
        return EXIT_FAILURE;
    }
    return RUN_ALL_TESTS();
}
END_OF_MAIN()
