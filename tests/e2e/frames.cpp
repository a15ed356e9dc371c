#include "frames.h"

#include "program_scene.h"
#include "raster/unique_bitmap.h"
#include "x_server.h"

#include "app/start_up.h"

#include "gradient/gradient_background.h"
#include "figure/pulsing_polygon.h"

#include <allegro.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 480;

// The library's colour depth for a server's pixels: the bits per pixel, but 15-bit pixels are
// stored in 16 bits.
int library_depth(const PixelFormat& format) {
    return format.bits_per_pixel == 16 ? format.depth : format.bits_per_pixel;
}

// Where the library keeps the channel positions of a colour depth.
struct Shifts {
    int* red;
    int* green;
    int* blue;
};

Shifts shifts_of(int depth) {
    switch (depth) {
    case 15: return {&_rgb_r_shift_15, &_rgb_g_shift_15, &_rgb_b_shift_15};
    case 16: return {&_rgb_r_shift_16, &_rgb_g_shift_16, &_rgb_b_shift_16};
    case 24: return {&_rgb_r_shift_24, &_rgb_g_shift_24, &_rgb_b_shift_24};
    case 32: return {&_rgb_r_shift_32, &_rgb_g_shift_32, &_rgb_b_shift_32};
    default: throw std::invalid_argument("no expected frames at depth " + std::to_string(depth));
    }
}

// While it lives, the library draws memory bitmaps in the pixel format of a server's window:
// at its colour depth, with the channels where the server keeps them. This is what the library
// does for a program on that server: when its pixels and the server's match (as on Xvfb at 15, 16
// and 24 bits), it takes the channel positions from the window's visual. Only the mode's depth
// gets that from our own server; the library's defaults for the others differ (on Debian it
// places red in the low bits at 15 and 16 bits), so they are set here, and put back afterwards.
class LibraryFormat {
public:
    explicit LibraryFormat(const PixelFormat& format)
        : depth_before_(get_color_depth()), shifts_(shifts_of(library_depth(format))),
          before_{*shifts_.red, *shifts_.green, *shifts_.blue} {
        const int depth = library_depth(format);
        set_color_depth(depth);
        *shifts_.red = std::countr_zero(format.red_mask);
        *shifts_.green = std::countr_zero(format.green_mask);
        *shifts_.blue = std::countr_zero(format.blue_mask);
        // The library's channel widths are fixed per depth; they must be the server's too.
        if (static_cast<unsigned long>(makecol(255, 0, 0)) != format.red_mask ||
            static_cast<unsigned long>(makecol(0, 255, 0)) != format.green_mask ||
            static_cast<unsigned long>(makecol(0, 0, 255)) != format.blue_mask) {
            restore();
            std::ostringstream message;
            message << "the library cannot draw in the window's pixel format, " << format;
            throw std::runtime_error(message.str());
        }
    }
    ~LibraryFormat() { restore(); }
    LibraryFormat(const LibraryFormat&) = delete;
    LibraryFormat& operator=(const LibraryFormat&) = delete;

private:
    void restore() {
        set_color_depth(depth_before_);
        *shifts_.red = before_[0];
        *shifts_.green = before_[1];
        *shifts_.blue = before_[2];
    }

    int depth_before_;
    Shifts shifts_;
    int before_[3];
};

Rgb colour(int r, int g, int b, const PixelFormat& format) {
    return decoded(static_cast<unsigned long>(makecol(r, g, b)), format);
}

}  // namespace

Image expected_frame(const ProgramScene& scene, const PixelFormat& format) {
    prepare_renderer();
    const LibraryFormat in_format(format);
    const UniqueBitmap bitmap(create_bitmap(width, height));
    if (!bitmap) {
        throw std::runtime_error("cannot create the bitmap for an expected frame");
    }
    clear_bitmap(bitmap.get());
    scene.draw_with_library(bitmap.get());
    Image image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(
                decoded(static_cast<unsigned long>(getpixel(bitmap.get(), x, y)), format));
        }
    }
    return image;
}

namespace {

Image expected_frame(long k, const PixelFormat& format) {
    ProgramScene scene;
    scene.advance_to(k);
    return expected_frame(scene, format);
}

bool leaves_screen(const PulsingPolygon& polygon) {
    for (int i = 0; i < polygon.vertex_count(); ++i) {
        const int x = polygon.vertex_x(i);
        const int y = polygon.vertex_y(i);
        if (x < 0 || x >= width || y < 0 || y >= height) {
            return true;
        }
    }
    return false;
}

// The gradient's colour at (x, y) in a frame whose background is this one, before any chord.
Rgb gradient_at(const GradientBackground& background, int x, int y, const PixelFormat& format) {
    const double red_scale = background.red_scale();
    const double blue_scale = background.blue_scale();
    return colour(GradientBackground::level(x * red_scale), 0,
                  GradientBackground::level(y * blue_scale), format);
}

using Positions = std::vector<std::pair<int, int>>;

// Frames in [0, max_k] whose gradient agrees with the given pixels of the image. Chords are white
// and may cover any pixel, so white pixels are left out, and one disagreement in 50 is allowed;
// the full comparison decides.
std::vector<long> gradient_candidates(const Positions& positions, const Image& shown, long max_k) {
    const LibraryFormat in_format(shown.format);
    const Rgb white = colour(255, 255, 255, shown.format);
    Positions usable;
    std::vector<Rgb> usable_shown;
    for (const auto& [x, y] : positions) {
        if (shown.at(x, y) != white) {
            usable.emplace_back(x, y);
            usable_shown.push_back(shown.at(x, y));
        }
    }
    std::vector<long> candidates;
    if (usable.size() < 64) {
        return candidates;  // too little gradient showing to tell frames apart
    }
    GradientBackground background;
    for (long k = 0; k <= max_k; ++k) {
        if (k > 0) {
            background.update();
        }
        // Most frames disagree within the first few pixels: stop counting once too many have.
        std::size_t disagreeing = 0;
        for (std::size_t i = 0; i < usable.size() && disagreeing * 50 <= usable.size(); ++i) {
            if (gradient_at(background, usable[i].first, usable[i].second, shown.format) !=
                usable_shown[i]) {
                ++disagreeing;
            }
        }
        if (disagreeing * 50 <= usable.size()) {
            candidates.push_back(k);
        }
    }
    return candidates;
}

Positions row(int y) {
    Positions positions;
    for (int x = 0; x < width; ++x) {
        positions.emplace_back(x, y);
    }
    return positions;
}

Positions column(int x, int rows) {
    Positions positions;
    for (int y = 0; y < rows; ++y) {
        positions.emplace_back(x, y);
    }
    return positions;
}

void require_whole_window(const Image& shown) {
    if (shown.width != width || shown.height != height) {
        throw std::invalid_argument("wants a whole 640 x 480 window");
    }
}

// Whether the picture is `first` above some row and `second` below it, that row holding pixels
// of either (the server and the program each copy it in their own order), and both take part.
bool joined(const Image& shown, const Image& first, const Image& second) {
    int last_row_of_first = -1;  // the last row with a pixel that only `first` has
    int first_row_of_second = height;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
        const bool as_first = shown.pixels[i] == first.pixels[i];
        const bool as_second = shown.pixels[i] == second.pixels[i];
        const int y = static_cast<int>(i / width);
        if (!as_first && !as_second) {
            return false;
        }
        last_row_of_first = as_second ? last_row_of_first : y;
        first_row_of_second = as_first ? first_row_of_second : std::min(first_row_of_second, y);
    }
    return last_row_of_first >= 0 && first_row_of_second < height &&
           last_row_of_first <= first_row_of_second;
}

}  // namespace

void prepare_renderer() {
    static XServer server;  // constructed before allegro_init, so destroyed after its atexit
    static const bool ready = [] {
        setenv("DISPLAY", server.name().c_str(), 1);
        start_up();  // the program's own, so the frames are drawn as the program draws them
        if (SCREEN_W != width || SCREEN_H != height) {
            throw std::runtime_error("the renderer's mode is not 640 x 480");
        }
        return true;
    }();
    (void)ready;
}

long first_frame_leaving_the_window() {
    prepare_renderer();
    ProgramScene scene;
    while (!leaves_screen(scene.polygon)) {
        scene.advance();
    }
    return scene.frame;
}

std::optional<FrameMatch> matching_frame(const Image& shown, long max_k, std::string* why) {
    prepare_renderer();
    require_whole_window(shown);
    Positions border = column(0, height);
    for (int x = 1; x < width; ++x) {
        border.emplace_back(x, 0);
    }

    std::ostringstream report;
    const std::vector<long> candidates = gradient_candidates(border, shown, max_k);
    if (candidates.empty()) {
        report << "no frame in [0, " << max_k << "] has this first column and row";
    }
    std::size_t fewest_differences = shown.pixels.size() + 1;
    ProgramScene scene;
    for (long k : candidates) {
        scene.advance_to(k);
        const Image expected = expected_frame(scene, shown.format);
        std::size_t differences = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
            if (expected.pixels[i] != shown.pixels[i]) {
                first = differences == 0 ? i : first;
                ++differences;
            }
        }
        if (differences == 0) {
            return FrameMatch{k, scene.polygon.vertex_count(), leaves_screen(scene.polygon)};
        }
        if (differences < fewest_differences) {
            fewest_differences = differences;
            const int x = static_cast<int>(first % width);
            const int y = static_cast<int>(first / width);
            report.str("");
            report << "nearest frame " << k << " differs in " << differences
                   << " pixels, first at (" << x << ", " << y << "): shown " << shown.at(x, y)
                   << ", frame " << expected.at(x, y) << " (channels of " << shown.format
                   << ")";
        }
    }
    if (why != nullptr) {
        *why = report.str();
    }
    return std::nullopt;
}

std::optional<long> torn_frame(const Image& shown, long max_k) {
    prepare_renderer();
    require_whole_window(shown);
    // The frame at the top and the one at the bottom, each told by its own row.
    const std::vector<long> top = gradient_candidates(row(0), shown, max_k);
    const std::vector<long> bottom = gradient_candidates(row(height - 1), shown, max_k);
    for (long a : top) {
        for (long b : {a - 1, a + 1}) {
            if (b < 0 || std::find(bottom.begin(), bottom.end(), b) == bottom.end()) {
                continue;
            }
            if (joined(shown, expected_frame(a, shown.format), expected_frame(b, shown.format))) {
                return std::min(a, b);
            }
        }
    }
    return std::nullopt;
}

std::optional<long> frame_of_first_column(const Image& first_column, long max_k) {
    prepare_renderer();
    const std::vector<long> candidates =
        gradient_candidates(column(0, first_column.height), first_column, max_k);
    return candidates.empty() ? std::nullopt : std::optional<long>(candidates.front());
}
