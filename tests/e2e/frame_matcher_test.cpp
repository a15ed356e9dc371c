// The matcher that judges the program's window. A stopped program's window may show two
// successive frames torn apart (see Session::freeze_on_frame), which earns another try; a wrong
// picture must not pass for one, or a faulty program would pass whenever a later try happened
// to meet a good frame.
#include "frames.h"
#include "program_scene.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

constexpr long k = 200;  // the figure spans much of the window
constexpr long search_to = 400;

// The renderer's own, so that the scene is drawn as in its 32-bit mode.
PixelFormat renderer_format() {
    return {24, bitmap_color_depth(screen), static_cast<unsigned long>(makecol(255, 0, 0)),
            static_cast<unsigned long>(makecol(0, 255, 0)),
            static_cast<unsigned long>(makecol(0, 0, 255))};
}

Image frame(long frame_k) {
    ProgramScene scene;
    scene.advance_to(frame_k);
    return expected_frame(scene, renderer_format());
}

// The rows of `above` down to `row`, those of `below` after it; in the row, the pixels from x0 up
// to x1 are those of `above`, the others those of `below`.
Image spliced(const Image& above, const Image& below, int row, int x0, int x1) {
    Image picture = below;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const int y = static_cast<int>(i / 640);
        const int x = static_cast<int>(i % 640);
        if (y < row || (y == row && x >= x0 && x < x1)) {
            picture.pixels[i] = above.pixels[i];
        }
    }
    return picture;
}

Image two_rows_of_both() {
    Image picture = spliced(frame(k + 1), frame(k), 140, 0, 300);
    const Image newer = frame(k + 1);
    std::copy_n(newer.pixels.begin() + 141 * 640, 300, picture.pixels.begin() + 141 * 640);
    return picture;
}

Image figure_a_frame_ahead() {
    ProgramScene scene;
    scene.advance_to(k);
    scene.polygon.update();
    return expected_frame(scene, renderer_format());
}

Image alternate_rows() {
    Image picture = frame(k + 1);
    const Image other = frame(k);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (i / 640 % 2 == 1) {
            picture.pixels[i] = other.pixels[i];
        }
    }
    return picture;
}

struct Picture {
    const char* name;
    std::function<Image()> draw;
    std::optional<long> torn_after;  // the earlier frame of a torn grab
};
void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.name; }

class TornOrWrong : public testing::TestWithParam<Picture> {
protected:
    // The scene reads the screen size.
    static void SetUpTestSuite() { prepare_renderer(); }
};

TEST_P(TornOrWrong, IsTornOnlyWhenTwoSuccessiveFramesMeetInOneRow) {
    const Image picture = GetParam().draw();
    EXPECT_FALSE(matching_frame(picture, search_to, nullptr));
    EXPECT_EQ(torn_frame(picture, search_to), GetParam().torn_after);
}

INSTANTIATE_TEST_SUITE_P(
    FrameMatcher, TornOrWrong,
    testing::Values(
        Picture{"NewerFrameAboveARow", [] { return spliced(frame(k + 1), frame(k), 200, 0, 0); },
                k},
        Picture{"OlderFrameUpToMidRow",
                [] { return spliced(frame(k), frame(k + 1), 300, 0, 123); }, k},
        Picture{"NewerFrameAboveARowOfBoth",
                [] { return spliced(frame(k + 1), frame(k), 140, 308, 640); }, k},
        Picture{"FramesTwoApart", [] { return spliced(frame(k + 2), frame(k), 200, 0, 0); },
                std::nullopt},
        Picture{"TwoRowsOfBoth", two_rows_of_both, std::nullopt},
        // A wrong figure over the right gradient, and rows taken in turn from the two frames
        // (which no torn copy shows: it changes from one frame to the other once).
        Picture{"FigureAFrameAhead", figure_a_frame_ahead, std::nullopt},
        Picture{"AlternateRowsOfTheTwoFrames", alternate_rows, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
