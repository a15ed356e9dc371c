#include "gradient/gradient_background.h"
#include "bitmap_comparison.h"
#include "gradient/palette_colour_table.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The exact value of position × scale, truncated, worked out in integers: a float is m × 2^e
// with an integer m, so no rounding can creep in. This is what the double-precision product
// must give.
std::int64_t exact_level(int position, float scale) {
    int exponent = 0;
    const double fraction = std::frexp(static_cast<double>(scale), &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 24));
    const std::int64_t numerator = position * mantissa;
    const int shift = exponent - 24;
    return shift >= 0 ? numerator << shift : numerator >> -shift;
}

// The level the float product would give: the bug that the double product avoids.
int float_level(int position, float scale) {
    return static_cast<int>(static_cast<float>(position) * scale);
}

class GradientBackgroundTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SCREEN_W, 640);
        ASSERT_EQ(SCREEN_H, 480);
        ASSERT_NE(target, nullptr);
        clear_bitmap(target.get());
    }

    static GradientBackground after_updates(long updates) {
        GradientBackground background;
        for (long i = 0; i < updates; ++i) {
            background.update();
        }
        return background;
    }

    int pixel(int x, int y) const { return getpixel(target.get(), x, y); }

    UniqueBitmap target{create_bitmap(SCREEN_W, SCREEN_H)};
};

TEST_F(GradientBackgroundTest, ScalesStartAtTheScreenSizeAndGrowInSinglePrecision) {
    const struct {
        int updates;
        float red;
        float blue;
    } cases[] = {
        {0, 0.3984375f, 0.53125f},
        {1, 0.69843751f, 0.83125001f},
        {2, 0.99843752f, 1.13125002f},
    };
    for (const auto& c : cases) {
        const GradientBackground background = after_updates(c.updates);
        EXPECT_EQ(background.red_scale(), c.red) << c.updates << " updates";
        EXPECT_EQ(background.blue_scale(), c.blue) << c.updates << " updates";
    }
}

TEST_F(GradientBackgroundTest, CornerLevelsOfTheFirstFrames) {
    const struct {
        int updates;
        int x, y;
        int red, blue;
    } cases[] = {
        {0, 639, 479, 254, 254},
        {1, 639, 479, 446, 398},
        {2, 639, 479, 638, 541},
        {2, 1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        clear_bitmap(target.get());
        after_updates(c.updates).draw(target.get());
        EXPECT_EQ(pixel(c.x, c.y), makecol(c.red, 0, c.blue))
            << c.updates << " updates, (" << c.x << ", " << c.y << ")";
    }
}

// Every pixel of a frame against the exact integer levels: catches float products, swapped axes
// and loop bounds.
TEST_F(GradientBackgroundTest, EveryPixelHoldsTheTruncatedDoubleProduct) {
    for (int updates : {0, 1, 3, 33, 1000}) {
        SCOPED_TRACE(testing::Message() << updates << " updates");
        clear_bitmap(target.get());
        const GradientBackground background = after_updates(updates);
        background.draw(target.get());
        for (int x = 0; x < SCREEN_W; ++x) {
            const auto red = static_cast<int>(exact_level(x, background.red_scale()));
            for (int y = 0; y < SCREEN_H; ++y) {
                const auto blue = static_cast<int>(exact_level(y, background.blue_scale()));
                ASSERT_EQ(pixel(x, y), makecol(red, 0, blue)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(GradientBackgroundTest, ProductsJustBelowAnIntegerAreNotRoundedUp) {
    // Row 160 in frame 3 and column 449 in frame 33: the float product rounds up to the next
    // integer, the double product does not.
    const GradientBackground frame3 = after_updates(3);
    ASSERT_EQ(float_level(160, frame3.blue_scale()), 229);
    frame3.draw(target.get());
    EXPECT_EQ(pixel(0, 160), makecol(0, 0, 228));

    const GradientBackground frame33 = after_updates(33);
    ASSERT_EQ(float_level(449, frame33.red_scale()), 4624);
    frame33.draw(target.get());
    EXPECT_EQ(pixel(449, 0), makecol(4623, 0, 0));
}

TEST_F(GradientBackgroundTest, DrawPaintsOnlyTheScreenSizedArea) {
    UniqueBitmap larger{create_bitmap(SCREEN_W + 8, SCREEN_H + 8)};
    const int marker = makecol(1, 2, 3);
    clear_to_color(larger.get(), marker);
    after_updates(1).draw(larger.get());
    EXPECT_EQ(getpixel(larger.get(), SCREEN_W, 0), marker);
    EXPECT_EQ(getpixel(larger.get(), 0, SCREEN_H), marker);
    EXPECT_EQ(getpixel(larger.get(), SCREEN_W - 1, SCREEN_H - 1), makecol(446, 0, 398));
}

// After some 16.6 million frames both the last column's and the last row's products have left the
// int range. Drawing them must stay defined (the sanitizer build runs this with float-cast-overflow
// checks) and keep the low 32 bits of the exact level.
TEST_F(GradientBackgroundTest, LevelsBeyondTheIntRangeKeepTheirLow32Bits) {
    const GradientBackground background = after_updates(16'600'000);
    const std::int64_t red = exact_level(639, background.red_scale());
    const std::int64_t blue = exact_level(479, background.blue_scale());
    ASSERT_GT(red, INT32_MAX);
    ASSERT_GT(blue, INT32_MAX);

    background.draw(target.get());
    const auto low_bits = [](std::int64_t level) {
        return static_cast<int>(static_cast<std::uint32_t>(level));
    };
    EXPECT_EQ(pixel(639, 479), makecol(low_bits(red), 0, low_bits(blue)));
    EXPECT_EQ(pixel(639, 0), makecol(low_bits(red), 0, 0));
}

// --- draw() against the library's own work ------------------------------------------------------

constexpr int truecolour_depths[] = {15, 16, 24, 32};

// The levels a long run hands to makecol: every small level of the early frames, the powers of
// two around which the fields' bits change, the ends of the int range (reached, with the low 32
// bits kept, some 12 million frames in) and random ones from the whole range.
std::vector<int> levels_of_a_long_run() {
    std::vector<int> levels;
    for (int level = -256; level < 1024; ++level) {
        levels.push_back(level);
    }
    for (int bit = 0; bit < 31; ++bit) {
        const int power = 1 << bit;
        for (int level : {power - 1, power, power + 1}) {
            levels.push_back(level);
            levels.push_back(-level);
        }
    }
    levels.push_back(INT32_MAX);
    levels.push_back(INT32_MIN);
    levels.push_back(INT32_MIN + 1);
    std::mt19937 random(8);
    std::uniform_int_distribution<int> any_int(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 300; ++i) {
        levels.push_back(any_int(random));
    }
    return levels;
}

// What lets draw() work out one value per column and one per row.
TEST(GradientPackingTest, MakecolIsTheOrOfTheRedAndTheBlueFieldAtTruecolourDepths) {
    const std::vector<int> levels = levels_of_a_long_run();
    for (int depth : truecolour_depths) {
        const ColourDepthScope at(depth);
        for (int red : levels) {
            const int red_field = makecol(red, 0, 0);
            for (int blue : levels) {
                ASSERT_EQ(makecol(red, 0, blue), red_field | makecol(0, 0, blue))
                    << depth << " bits, red " << red << ", blue " << blue;
            }
        }
    }
}

// A target as draw() may be handed one, relative to the screen's size.
struct TargetCase {
    const char* name;
    int extra_width = 0;  // the bitmap's size is the screen's plus these
    int extra_height = 0;
    bool set_clip = false;  // then set_clip_rect(clip_left, clip_top, clip_right, clip_bottom)
    int clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;  // inclusive
    bool clipping = true;
    int sub_x = -1, sub_y = -1;  // >= 0: draw into a screen-sized sub-bitmap placed here
    int mode = DRAW_MODE_SOLID;
    int bitmap_depth = 0;  // the bitmap's own depth; 0: the depth makecol packs for
};

const TargetCase target_cases[] = {
    {.name = "the back buffer"},
    {.name = "a bitmap smaller than the screen", .extra_width = -440, .extra_height = -330},
    {.name = "a clip rectangle inside a larger bitmap", .extra_width = 8, .extra_height = 8,
     .set_clip = true, .clip_left = 37, .clip_top = 23, .clip_right = 600, .clip_bottom = 400},
    {.name = "a clip rectangle reaching past the screen's area", .extra_width = 8,
     .extra_height = 8, .set_clip = true, .clip_left = 5, .clip_top = 7, .clip_right = 645,
     .clip_bottom = 485},
    {.name = "a clip rectangle of one row", .set_clip = true, .clip_left = 10, .clip_top = 479,
     .clip_right = 639, .clip_bottom = 479},
    {.name = "a clip rectangle of one column", .set_clip = true, .clip_left = 639,
     .clip_top = 1, .clip_right = 639, .clip_bottom = 478},
    {.name = "clipping turned off, with a small clip rectangle set", .extra_width = 8,
     .extra_height = 8, .set_clip = true, .clip_left = 100, .clip_top = 100,
     .clip_right = 200, .clip_bottom = 200, .clipping = false},
    {.name = "a sub-bitmap at an odd offset", .extra_width = 11, .extra_height = 9, .sub_x = 3,
     .sub_y = 5},
    {.name = "the xor drawing mode", .mode = DRAW_MODE_XOR},
};

// A bitmap of the case's shape at the current depth, filled with a colour the gradient does
// not paint everywhere, after `draw` has painted into it (or into its sub-bitmap). The whole
// bitmap is returned, so that writes beside a sub-bitmap or a clip rectangle show.
template <class Draw>
UniqueBitmap painted(const TargetCase& c, Draw draw) {
    UniqueBitmap bitmap{create_bitmap_ex(c.bitmap_depth != 0 ? c.bitmap_depth : get_color_depth(),
                                         SCREEN_W + c.extra_width, SCREEN_H + c.extra_height)};
    if (bitmap == nullptr) {
        ADD_FAILURE() << "cannot create the bitmap";
        return bitmap;
    }
    clear_to_color(bitmap.get(), makecol(85, 170, 51));
    UniqueBitmap sub;
    BITMAP* target = bitmap.get();
    if (c.sub_x >= 0) {
        sub.reset(create_sub_bitmap(bitmap.get(), c.sub_x, c.sub_y, SCREEN_W, SCREEN_H));
        target = sub.get();
    }
    if (c.set_clip) {
        set_clip_rect(target, c.clip_left, c.clip_top, c.clip_right, c.clip_bottom);
    }
    set_clip_state(target, c.clipping ? TRUE : FALSE);
    drawing_mode(c.mode, nullptr, 0, 0);
    draw(target);
    solid_mode();
    return bitmap;
}

// draw() and draw_with_library(), each on a bitmap of the case's shape, leave the same bytes.
void expect_draws_alike(const TargetCase& c, const GradientBackground& background,
                        int bitmap_depth) {
    const UniqueBitmap fast = painted(c, [&](BITMAP* b) { background.draw(b); });
    const UniqueBitmap plain = painted(c, [&](BITMAP* b) { background.draw_with_library(b); });
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(bitmap_color_depth(fast.get()), bitmap_depth);
    EXPECT_EQ(first_difference(fast.get(), plain.get()), "");
}

// Early frames, a late one, and frames whose last column (12.7 million) and also last row
// (16.6 million) have left the int range, where levels wrap to negative values.
const std::vector<std::pair<long, GradientBackground>>& frames_early_and_late() {
    static const auto frames = [] {
        std::vector<std::pair<long, GradientBackground>> result;
        GradientBackground background;
        long updates = 0;
        for (long frame : {1L, 2L, 1000L, 12'700'000L, 16'600'000L}) {
            for (; updates < frame; ++updates) {
                background.update();
            }
            result.emplace_back(frame, background);
        }
        return result;
    }();
    return frames;
}

// At 8 bits the plain draw searches the palette for every pixel (some 65 ms a frame) and draw()
// looks the colours up in its table: the same frames and targets show the two agree there too.
TEST(GradientDrawTest, PaintsWhatTheLibraryPaintsAtEveryDepthOnEveryKindOfTarget) {
    for (int depth : colour_depths) {
        const ColourDepthScope at(depth);
        for (const auto& [frame, background] : frames_early_and_late()) {
            for (const TargetCase& c : target_cases) {
                SCOPED_TRACE(testing::Message() << depth << " bits, frame " << frame << ", "
                                                << c.name);
                expect_draws_alike(c, background, depth);
            }
        }
    }
}

// putpixel stores makecol's value, packed for the current depth, in whatever the target's own
// depth holds: its low bits at another truecolour depth, a byte at 8 bits.
TEST(GradientDrawTest, PaintsWhatTheLibraryPaintsOnABitmapOfAnotherDepth) {
    const GradientBackground& background = frames_early_and_late().back().second;
    const struct {
        int packing_depth;
        int bitmap_depth;
    } cases[] = {{32, 16}, {16, 32}, {15, 24}, {8, 32}, {32, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "packed for " << c.packing_depth << " bits, into a "
                                        << c.bitmap_depth << "-bit bitmap");
        const ColourDepthScope at(c.packing_depth);
        const TargetCase target{.name = "the back buffer", .bitmap_depth = c.bitmap_depth};
        expect_draws_alike(target, background, c.bitmap_depth);
    }
}

// --- At 8 bits: the table of the palette's colours ----------------------------------------------

// Sets a palette, and an rgb_map if given, for one scope, and puts back what was there.
class PaletteScope {
public:
    explicit PaletteScope(const RGB* palette, RGB_MAP* map = nullptr) : previous_map_(rgb_map) {
        get_palette(previous_);
        set_palette(palette);
        rgb_map = map;
    }
    ~PaletteScope() {
        rgb_map = previous_map_;
        set_palette(previous_);
    }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    PALETTE previous_;
    RGB_MAP* previous_map_;
};

// The library's default palette, but with the transparent pink (63, 0, 63) as entry 0 and nowhere
// else: the one case where makecol tells apart levels that the 7 bits of level >> 2 do not,
// since only exactly (252 to 255, 0, 252 to 255) may be matched to entry 0.
struct PinkPalette {
    PinkPalette() {
        std::copy(default_palette, default_palette + PAL_SIZE, colours);
        for (RGB& c : colours) {
            if (c.r == 63 && c.g == 0 && c.b == 63) {
                c = RGB{63, 0, 62, 0};
            }
        }
        colours[0] = RGB{63, 0, 63, 0};
    }
    PALETTE colours;
};

// Every entry from random bytes, most of them past the 63 of a palette's range: the channel
// differences wrap in the library's table of squares.
struct NoisePalette {
    NoisePalette() {
        std::mt19937 random(64);
        std::uniform_int_distribution<int> byte(0, 255);
        for (RGB& c : colours) {
            c = RGB{static_cast<unsigned char>(byte(random)), static_cast<unsigned char>(byte(random)),
                    static_cast<unsigned char>(byte(random)), 0};
        }
    }
    PALETTE colours;
};

// A few dozen greys only: far from most levels, so that the searches end on far entries.
struct GreyPalette {
    GreyPalette() {
        for (int i = 0; i < PAL_SIZE; ++i) {
            const auto grey = static_cast<unsigned char>(i % 32 * 2);
            colours[i] = RGB{grey, grey, grey, 0};
        }
    }
    PALETTE colours;
};

struct PaletteCase {
    const char* name;
    const RGB* colours;
};

std::vector<PaletteCase> palette_cases() {
    static const PinkPalette pink;
    static const NoisePalette noise;
    static const GreyPalette grey;
    return {{"the default palette (the program's)", default_palette},
            {"a palette with the pink as entry 0", pink.colours},
            {"a palette of random bytes", noise.colours},
            {"a palette of greys", grey.colours},
            {"the desktop palette", desktop_palette}};
}

TEST(PaletteColourTableTest, TheKeysOfThePinkAreTheOnlyOnesThatTellApartLevelsWithTheSame7Bits) {
    const ColourDepthScope at(8);
    const PaletteScope pink(PinkPalette().colours);
    ASSERT_EQ(makecol(252, 0, 255), 0);
    EXPECT_NE(makecol(252 + 512, 0, 255), 0);
    EXPECT_NE(PaletteColourTable::key(255), PaletteColourTable::key(255 + 512));
    EXPECT_NE(PaletteColourTable::key(252), PaletteColourTable::key(252 - 512));
    EXPECT_EQ(PaletteColourTable::key(256), PaletteColourTable::key(256 + 512));
    EXPECT_EQ(PaletteColourTable::key(-1), PaletteColourTable::key(511));
    EXPECT_EQ(PaletteColourTable::key(INT_MIN), PaletteColourTable::key(0));
}

// The table against the library on every pair of the levels a long run hands to makecol (every
// level from -256 to 1023, so every key on both sides of zero and both pinks, the powers of two and
// their neighbours, the ends of the int range and random ones), under palettes that break what the
// default one hides.
TEST(PaletteColourTableTest, EqualsMakecolOnEveryPairOfLevelsUnderEveryPalette) {
    const ColourDepthScope at(8);
    std::vector<int> levels = levels_of_a_long_run();
    for (int level : {INT_MIN + 252, INT_MIN + 255, INT_MAX - 3, 1 << 30 | 255, -(1 << 30) + 252}) {
        levels.push_back(level);
    }
    for (const PaletteCase& p : palette_cases()) {
        SCOPED_TRACE(p.name);
        const PaletteScope palette(p.colours);
        PaletteColourTable table;
        ASSERT_TRUE(table.ready());
        for (int red : levels) {
            for (int blue : levels) {
                ASSERT_EQ(table.colour(red, blue), makecol(red, 0, blue))
                    << "red " << red << ", blue " << blue;
            }
        }
    }
}

// The plain draw is the judge: a frame of the run, then the palette changed between two draws of
// one background (refilled, or the second draw would show the first palette's colours), then an
// rgb_map, which makecol looks in instead of the palette.
TEST(GradientDrawTest, At8BitsFollowsThePaletteAndLeavesAnRgbMapToTheLibrary) {
    const ColourDepthScope at(8);
    const TargetCase back_buffer{.name = "the back buffer"};
    const GradientBackground& late = frames_early_and_late()[2].second;
    for (const PaletteCase& p : palette_cases()) {
        SCOPED_TRACE(p.name);
        const PaletteScope palette(p.colours);
        expect_draws_alike(back_buffer, late, 8);
    }

    // The rgb_map is indexed by level >> 3 unchecked, so only levels up to 255 stay inside it:
    // the scene as constructed. Its table is filled first, without the map.
    const GradientBackground constructed;
    const UniqueBitmap searched = painted(back_buffer, [&](BITMAP* b) { constructed.draw(b); });
    RGB_MAP map;
    create_rgb_table(&map, default_palette, nullptr);
    const PaletteScope with_map(default_palette, &map);
    const UniqueBitmap mapped = painted(back_buffer, [&](BITMAP* b) {
        constructed.draw_with_library(b);
    });
    ASSERT_NE(first_difference(mapped.get(), searched.get()), "") << "the map changes nothing";
    SCOPED_TRACE("with an rgb_map");
    expect_draws_alike(back_buffer, constructed, 8);
}

// Stand-ins for other builds of the library, each telling apart levels that the table's keys put
// together, and only there: the table must find out when it is filled, and never be ready. (A
// library that tells apart fewer levels is no danger: every entry comes from its own makecol.)
int makecol_wrapping_at_256(int red, int green, int blue) {
    return makecol(red, green, blue) ^ ((red >> 9) & 1);
}
int makecol_wrapping_blue_at_256(int red, int green, int blue) {
    return makecol(red, green, blue) ^ ((blue >> 9) & 1);
}
int makecol_shifting_by_1(int red, int green, int blue) {
    return makecol(red, green, blue) ^ ((red >> 1) & 1);
}
// The pink matched on level >> 3, as an rgb_map would: 248 to 251 as well.
int makecol_with_a_wider_pink(int red, int green, int blue) {
    return red >> 3 == 31 && blue >> 3 == 31 ? 0 : makecol(red, green, blue);
}
int makecol_past_a_byte(int red, int green, int blue) {
    return makecol(red, green, blue) | (red > 1000 ? 0x100 : 0);
}

TEST(PaletteColourTableTest, IsNeverReadyWhenTheLibraryTellsApartLevelsItsKeysPutTogether) {
    const ColourDepthScope at(8);
    static const PinkPalette pink;
    const struct {
        const char* name;
        PaletteColourTable::ColourFunction makecol_function;
        const RGB* palette;
    } cases[] = {
        {"red wrapping at 256", makecol_wrapping_at_256, default_palette},
        {"blue wrapping at 256", makecol_wrapping_blue_at_256, default_palette},
        {"levels shifted by 1", makecol_shifting_by_1, default_palette},
        {"a wider pink", makecol_with_a_wider_pink, pink.colours},
        {"colours past a byte", makecol_past_a_byte, default_palette},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PaletteScope palette(c.palette);
        PaletteColourTable table(c.makecol_function);
        EXPECT_FALSE(table.ready());
        EXPECT_FALSE(table.ready()) << "once more, with the palette unchanged";
    }
    // The library's own makecol under the pink palette: the pink cases fail for their stand-ins,
    // not for the palette.
    const PaletteScope palette(pink.colours);
    EXPECT_TRUE(PaletteColourTable(makecol).ready());
}

TEST(PaletteColourTableTest, IsReadyOnlyAt8BitsWithoutAnRgbMap) {
    PaletteColourTable table;
    {
        const ColourDepthScope at(16);
        EXPECT_FALSE(table.ready());
    }
    const ColourDepthScope at(8);
    RGB_MAP map;
    create_rgb_table(&map, default_palette, nullptr);
    {
        const PaletteScope with_map(default_palette, &map);
        EXPECT_FALSE(table.ready());
    }
    EXPECT_TRUE(table.ready());
}

}  // namespace
