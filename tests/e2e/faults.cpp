// Preloaded into the program (LD_PRELOAD) to make one step of its start-up fail the way the
// library fails, to note how the program ends, or to count how it draws on its back buffer,
// while the program's binary stays as built.
// It can also refuse the C++ allocations of the program, or of the library's threads: see
// faults.h.
// The failing step is named by the environment variable in faults.h: "init" (the library's
// start), "mode" (set_gfx_mode), "keyboard" (install_keyboard) or "back_buffer" (the program's
// create_bitmap). None of these failures is at hand for real under Xvfb, which offers the
// program's windowed mode at every depth and screen size tried (8 to 24 bits, screens smaller
// than 640 x 480), and known error texts let the tests check the messages exactly.
#include "faults.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <time.h>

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

void log_ending(const char* what) {
    const char* const path = std::getenv(ending_log_variable);
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, what, std::strlen(what));
        close(fd);
    }
}

// After a failed step the program must draw nothing: no back buffer, no blit.
void report_drawing() { std::fputs(drew_after_failure, stderr); }

// The library's `line` is an inline call through the bitmap's vtable, out of reach of a preloaded
// symbol, so the back buffer gets a copy of its vtable whose `line` counts the calls. Only the
// program's back buffer: the start-up check draws with `line` on bitmaps of its own.
BITMAP* back_buffer = nullptr;
GFX_VTABLE counting_vtable;
void (*library_line)(BITMAP*, int, int, int, int, int) = nullptr;
long frames_blitted = 0;
long lines_drawn = 0;
long* shared_frames = nullptr;  // the test's file, mapped, when it asks for the frames as they go

void share_frames() {
    const char* const path = std::getenv(frame_counter_variable);
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    void* const mapped = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED) {
        shared_frames = static_cast<long*>(mapped);
    }
}

void counted_line(BITMAP* bitmap, int x1, int y1, int x2, int y2, int color) {
    ++lines_drawn;
    library_line(bitmap, x1, y1, x2, y2, color);
}

void count_lines_on(BITMAP* bitmap) {
    counting_vtable = *bitmap->vtable;
    library_line = counting_vtable.line;
    counting_vtable.line = counted_line;
    bitmap->vtable = &counting_vtable;
    back_buffer = bitmap;
}

void log_draws() {
    const char* const path = std::getenv(draw_log_variable);
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char text[64];
        const int length = std::snprintf(text, sizeof text, "%ld frames, %ld lines\n",
                                         frames_blitted, lines_drawn);
        [[maybe_unused]] const ssize_t written =
            write(fd, text, static_cast<std::size_t>(std::max(length, 0)));
        close(fd);
    }
}

bool refusing_allocations() {
    const char* const where = std::getenv(refuse_allocations_variable);
    if (where == nullptr) {
        return false;
    }
    const std::string_view place = where;
    return place == "everywhere" ||
           (place == "library_threads" && syscall(SYS_gettid) != getpid());
}

// Throws as the standard operator does when memory has run out, or hands over to it.
void* allocate_unless_refused(std::size_t size, const char* real_operator) {
    if (refusing_allocations()) {
        throw std::bad_alloc();
    }
    return real<void*(std::size_t)>(real_operator)(size);
}

}  // namespace

void* operator new(std::size_t size) { return allocate_unless_refused(size, "_Znwm"); }
void* operator new[](std::size_t size) { return allocate_unless_refused(size, "_Znam"); }

extern "C" {

// allegro_init() is a macro around this.
int _install_allegro_version_check(int system_id, int* errno_ptr, int (*atexit_ptr)(void (*)()),
                                   int version) {
    if (failing("init")) {
        std::snprintf(allegro_error, ALLEGRO_ERROR_SIZE, "%s", injected_init_error);
        step_failed = true;
        return -1;
    }
    return real<int(int, int*, int (*)(void (*)()), int)>("_install_allegro_version_check")(
        system_id, errno_ptr, atexit_ptr, version);
}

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
        BITMAP* const bitmap = real<BITMAP*(int, int)>("create_bitmap")(width, height);
        if (bitmap != nullptr && std::getenv(draw_log_variable) != nullptr) {
            count_lines_on(bitmap);
            share_frames();
        }
        return bitmap;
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
    if (source == back_buffer && back_buffer != nullptr) {
        ++frames_blitted;
        if (shared_frames != nullptr) {
            std::atomic_ref<long>(*shared_frames).store(frames_blitted, std::memory_order_release);
        }
    }
}

void clear_keybuf() {
    if (!called_by_library(__builtin_return_address(0))) {
        log_ending("shut_down\n");
        log_draws();
    }
    real<void()>("clear_keybuf")();
}

void allegro_exit() {
    log_ending("allegro_exit\n");
    const char* const instead = std::getenv(shut_down_variable);
    if (instead != nullptr && std::string_view(instead) == "hangs") {
        for (;;) {
            pause();
        }
    }
    if (instead != nullptr && std::string_view(instead) == "loses_the_connection" &&
        _xwin.display != nullptr) {
        // The handler in charge, put back at once: Xlib offers no other way to read it.
        const XIOErrorHandler in_charge = XSetIOErrorHandler(nullptr);
        XSetIOErrorHandler(in_charge);
        in_charge(_xwin.display);
    }
    real<void()>("allegro_exit")();
}

ssize_t writev(int fd, const iovec* parts, int count) {
    if (const char* const ms = std::getenv(slow_writes_variable)) {
        const long wait_ms = std::atol(ms);
        const timespec wait{wait_ms / 1000, wait_ms % 1000 * 1'000'000};
        nanosleep(&wait, nullptr);
    }
    return real<ssize_t(int, const iovec*, int)>("writev")(fd, parts, count);
}

}  // extern "C"
