// The program allocates nothing per frame but the two vertex arrays of a growth step. Checked by
// replacing the global allocation functions in this test binary: every call made on the test's
// thread while a log is armed is recorded. The replacements take precedence over the sanitizer
// runtime's own operators too; it then sees plain malloc and free, which it still checks. They can
// also refuse every allocation (refused_allocations.h), for the X connection's handlers.
#include "refused_allocations.h"

#include "app/stopwatch.h"
#include "gradient/gradient_background.h"
#include "figure/pulsing_polygon.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <set>

namespace {

// Plain data only: it is written from inside operator new, where nothing may allocate.
struct AllocationLog {
    static constexpr int capacity = 8;
    bool armed;
    bool refusing;  // every allocation throws std::bad_alloc
    int scalar_news;
    int array_news;
    int scalar_deletes;
    int array_deletes;
    std::size_t array_sizes[capacity];
    void* arrays_allocated[capacity];
    void* arrays_released[capacity];
};

thread_local AllocationLog allocations;

// Arms the log for one span of code, from a clean slate.
class Recording {
public:
    Recording() {
        allocations = AllocationLog{};
        allocations.armed = true;
    }
    ~Recording() { allocations.armed = false; }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

void* allocate(std::size_t size) {
    if (allocations.refusing) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void note_array(std::size_t size, void* p) {
    if (allocations.array_news < AllocationLog::capacity) {
        allocations.array_sizes[allocations.array_news] = size;
        allocations.arrays_allocated[allocations.array_news] = p;
    }
    ++allocations.array_news;
}

void release_scalar(void* p) {
    allocations.scalar_deletes += allocations.armed && p != nullptr ? 1 : 0;
    std::free(p);
}

void release_array(void* p) {
    if (allocations.armed && p != nullptr) {
        if (allocations.array_deletes < AllocationLog::capacity) {
            allocations.arrays_released[allocations.array_deletes] = p;
        }
        ++allocations.array_deletes;
    }
    std::free(p);
}

}  // namespace

void refuse_allocations() { allocations.refusing = true; }

void* operator new(std::size_t size) {
    allocations.scalar_news += allocations.armed ? 1 : 0;
    return allocate(size);
}

void* operator new[](std::size_t size) {
    void* const p = allocate(size);
    if (allocations.armed) {
        note_array(size, p);
    }
    return p;
}

void operator delete(void* p) noexcept {
    release_scalar(p);
}

void operator delete(void* p, std::size_t) noexcept {
    release_scalar(p);
}

void operator delete[](void* p) noexcept {
    release_array(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    release_array(p);
}

namespace {

std::set<void*> allocated_arrays() {
    const int n = std::min(allocations.array_news, AllocationLog::capacity);
    return std::set<void*>(allocations.arrays_allocated, allocations.arrays_allocated + n);
}

std::set<void*> released_arrays() {
    const int n = std::min(allocations.array_deletes, AllocationLog::capacity);
    return std::set<void*>(allocations.arrays_released, allocations.arrays_released + n);
}

// What a growth step must have done: two arrays of the new count allocated, the figure's two
// previous arrays released, nothing else. Returns the new arrays.
std::set<void*> expect_growth_step(int vertex_count, const std::set<void*>& previous_arrays) {
    EXPECT_EQ(allocations.array_news, 2);
    EXPECT_EQ(allocations.array_deletes, 2);
    EXPECT_EQ(allocations.scalar_news, 0);
    EXPECT_EQ(allocations.scalar_deletes, 0);
    for (int i = 0; i < std::min(allocations.array_news, AllocationLog::capacity); ++i) {
        EXPECT_EQ(allocations.array_sizes[i], static_cast<std::size_t>(vertex_count) * sizeof(int));
    }
    EXPECT_EQ(released_arrays(), previous_arrays);
    return allocated_arrays();
}

void expect_nothing_allocated() {
    EXPECT_EQ(allocations.scalar_news, 0);
    EXPECT_EQ(allocations.array_news, 0);
    EXPECT_EQ(allocations.scalar_deletes, 0);
    EXPECT_EQ(allocations.array_deletes, 0);
}

// A polygon whose arrays are followed from its construction on, so that every growth step can be
// checked for releasing exactly the two arrays it replaces.
class TrackedPolygon {
public:
    TrackedPolygon(int center_x, int center_y, int radius, int max_radius, int vertex_count) {
        {
            Recording recording;
            polygon_.emplace(center_x, center_y, radius, max_radius, vertex_count);
        }
        EXPECT_EQ(allocations.array_news, 2);
        EXPECT_EQ(allocations.array_deletes, 0);
        EXPECT_EQ(allocations.scalar_news, 0);
        arrays_ = allocated_arrays();
    }

    ~TrackedPolygon() {
        {
            Recording recording;
            polygon_.reset();
        }
        EXPECT_EQ(allocations.array_news, 0);
        EXPECT_EQ(allocations.scalar_news, 0);
        EXPECT_EQ(released_arrays(), arrays_);
        EXPECT_EQ(allocations.array_deletes, 2);
    }

    TrackedPolygon(const TrackedPolygon&) = delete;
    TrackedPolygon& operator=(const TrackedPolygon&) = delete;

    PulsingPolygon& operator*() { return *polygon_; }
    PulsingPolygon* operator->() { return &*polygon_; }

    // Runs the step with the log armed and checks what it allocated and released; returns
    // whether it was a growth step.
    template <class Step>
    bool check(Step step) {
        const int before = polygon_->vertex_count();
        {
            Recording recording;
            step();
        }
        if (polygon_->vertex_count() == before) {
            expect_nothing_allocated();
            return false;
        }
        arrays_ = expect_growth_step(polygon_->vertex_count(), arrays_);
        return true;
    }

private:
    std::optional<PulsingPolygon> polygon_;
    std::set<void*> arrays_;
};

TEST(AllocationTest, UpdatesAllocateOnlyInGrowthStepsOverALongRun) {
    TrackedPolygon polygon(320, 240, 100, 192, 10);
    int growth_steps = 0;
    for (int update = 1; update <= 20000 && !testing::Test::HasFailure(); ++update) {
        SCOPED_TRACE(testing::Message() << "update " << update);
        growth_steps += polygon.check([&] { polygon->update(); }) ? 1 : 0;
    }
    EXPECT_GT(growth_steps, 500);
}

TEST(AllocationTest, AddVerticesReplacesBothArrays) {
    TrackedPolygon polygon(320, 240, 100, 192, 10);
    for (int n : {1, 5}) {
        const int before = polygon->vertex_count();
        const bool grew = polygon.check([&] { polygon->add_vertices(n); });
        EXPECT_TRUE(grew);
        EXPECT_EQ(polygon->vertex_count(), before + n);
    }
}

// Whole frames as the program runs them, on a back buffer of the screen's size: stopwatch
// sample, both updates, both draws, blit to the screen, clear, rest. Each window is reached by
// updates alone (drawing changes nothing in the scene), themselves checked on the way.
TEST(AllocationTest, FramesAllocateOnlyTheArraysOfAGrowthStep) {
    ASSERT_EQ(SCREEN_W, 640);
    ASSERT_EQ(SCREEN_H, 480);
    BITMAP* const back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    ASSERT_NE(back_buffer, nullptr);

    const struct {
        int first_frame;
        int frames;
        int growth_steps;  // at least
    } windows[] = {
        {1, 140, 2},     // the first three runs of growth steps, at 10 to 20 vertices
        {2501, 100, 2},  // near 100 vertices, when a frame's work approaches the rest
        // 1000 vertices: the window ends up all white, and the draw marks what is left to paint
        {40590, 30, 1},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(testing::Message() << "frames from " << window.first_frame);
        GradientBackground background;
        Stopwatch stopwatch;
        TrackedPolygon polygon(SCREEN_W / 2, SCREEN_H / 2, 100,
                               static_cast<int>(SCREEN_H * 0.4), 10);
        stopwatch.start();
        for (int frame = 1; frame < window.first_frame && !HasFailure(); ++frame) {
            background.update();
            polygon.check([&] { polygon->update(); });
        }

        int growth_steps = 0;
        for (int frame = window.first_frame;
             frame < window.first_frame + window.frames && !HasFailure(); ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            growth_steps += polygon.check([&] {
                stopwatch.sample();
                background.update();
                polygon->update();
                background.draw(back_buffer);
                polygon->draw(back_buffer);
                blit(back_buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
                clear_bitmap(back_buffer);
                rest(10);
            }) ? 1 : 0;
        }
        EXPECT_GE(growth_steps, window.growth_steps);
    }
    destroy_bitmap(back_buffer);
}

// At 8 bits the gradient fills its table of the palette's colours at its first draw, and again
// when the palette changes: all of it inside the object, so no draw allocates.
TEST(AllocationTest, GradientDrawsAt8BitsAllocateNothingEvenWhenTheyFillTheirTable) {
    const int depth = get_color_depth();
    set_color_depth(8);
    set_palette(default_palette);
    BITMAP* const back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    ASSERT_NE(back_buffer, nullptr);
    GradientBackground background;
    PALETTE greys;
    for (int i = 0; i < PAL_SIZE; ++i) {
        const auto grey = static_cast<unsigned char>(i / 4);
        greys[i] = RGB{grey, grey, grey, 0};
    }
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        if (frame == 3) {
            set_palette(greys);
        }
        {
            Recording recording;
            background.update();
            background.draw(back_buffer);
        }
        expect_nothing_allocated();
        const int red = GradientBackground::level((SCREEN_W - 1) * double{background.red_scale()});
        const int blue = GradientBackground::level((SCREEN_H - 1) * double{background.blue_scale()});
        EXPECT_EQ(getpixel(back_buffer, SCREEN_W - 1, SCREEN_H - 1), makecol(red, 0, blue));
    }
    destroy_bitmap(back_buffer);
    set_palette(default_palette);
    set_color_depth(depth);
}

}  // namespace
