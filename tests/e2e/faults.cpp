// Preloaded into the program (LD_PRELOAD) to make one step of its start-up fail the way the
// library fails, while the program's binary stays as built. The step is named by the environment
// variable in faults.h: "mode" (set_gfx_mode), "keyboard" (install_keyboard) or "back_buffer"
// (the program's create_bitmap). None of these failures is at hand for real under Xvfb, which
// offers the program's windowed mode at every depth and screen size tried (8 to 24 bits, screens
// smaller than 640 x 480), and known error texts let the tests check the messages exactly.
#include "faults.h"

#include <allegro.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool step_failed = false;

bool failing(std::string_view step) {
    const char* const fault = std::getenv(fault_variable);
    return fault != nullptr && step == fault;
}

void fail_with(const char* error) {
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, error);
    step_failed = true;
}

template <class Function>
Function* real(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// The library creates bitmaps of its own while it sets the mode and installs the mouse; only
// the program's calls are failed or watched.
bool called_by_library(void* return_address) {
    Dl_info info;
    return dladdr(return_address, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "liballeg") != nullptr;
}

// After a failed step the program must draw nothing: no back buffer, no blit.
void report_drawing() { std::fputs(drew_after_failure, stderr); }

}  // namespace

extern "C" {

int set_gfx_mode(int card, int w, int h, int v_w, int v_h) {
    if (failing("mode")) {
        fail_with(injected_mode_error);
        return -1;
    }
    return real<int(int, int, int, int, int)>("set_gfx_mode")(card, w, h, v_w, v_h);
}

int install_keyboard() {
    if (failing("keyboard")) {
        fail_with(injected_keyboard_error);
        return -1;
    }
    return real<int()>("install_keyboard")();
}

BITMAP* create_bitmap(int width, int height) {
    if (!called_by_library(__builtin_return_address(0))) {
        if (step_failed) {
            report_drawing();
            return nullptr;
        }
        if (failing("back_buffer")) {
            step_failed = true;
            return nullptr;
        }
    }
    return real<BITMAP*(int, int)>("create_bitmap")(width, height);
}

void blit(BITMAP* source, BITMAP* dest, int source_x, int source_y, int dest_x, int dest_y,
          int width, int height) {
    if (step_failed) {
        report_drawing();
        return;
    }
    real<void(BITMAP*, BITMAP*, int, int, int, int, int, int)>("blit")(
        source, dest, source_x, source_y, dest_x, dest_y, width, height);
}

}  // extern "C"
