#include "frames.h"

#include "program_scene.h"
#include "unique_bitmap.h"
#include "x_server.h"

#include "app/start_up.h"

#include "scene/gradient_background.h"
#include "scene/pulsing_polygon.h"

#include <allegro.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 480;

Rgb decoded(int colour) {
    return {static_cast<std::uint8_t>(getr(colour)), static_cast<std::uint8_t>(getg(colour)),
            static_cast<std::uint8_t>(getb(colour))};
}

Image render(const ProgramScene& scene) {
    const UniqueBitmap bitmap(create_bitmap(width, height));
    if (!bitmap) {
        throw std::runtime_error("cannot create the bitmap for an expected frame");
    }
    clear_bitmap(bitmap.get());
    scene.draw(bitmap.get());
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(decoded(getpixel(bitmap.get(), x, y)));
        }
    }
    return image;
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
Rgb gradient_at(const GradientBackground& background, int x, int y) {
    const double red_scale = background.red_scale();
    const double blue_scale = background.blue_scale();
    return decoded(makecol(GradientBackground::level(x * red_scale), 0,
                           GradientBackground::level(y * blue_scale)));
}

// Frames in [0, max_k] whose gradient agrees with the given border pixels. Chords are white and
// may cover any pixel, so white pixels are left out, and a few disagreements are allowed; the
// full comparison decides.
std::vector<long> gradient_candidates(const std::vector<std::pair<int, int>>& positions,
                                      const std::vector<Rgb>& shown, long max_k) {
    const Rgb white = decoded(makecol(255, 255, 255));
    std::size_t usable = 0;
    for (const Rgb& c : shown) {
        usable += c == white ? 0 : 1;
    }
    std::vector<long> candidates;
    if (usable < 64) {
        return candidates;  // too little gradient showing to tell frames apart
    }
    GradientBackground background;
    for (long k = 0; k <= max_k; ++k) {
        if (k > 0) {
            background.update();
        }
        std::size_t agreeing = 0;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (shown[i] != white &&
                gradient_at(background, positions[i].first, positions[i].second) == shown[i]) {
                ++agreeing;
            }
        }
        if (agreeing * 50 >= usable * 49) {
            candidates.push_back(k);
        }
    }
    return candidates;
}

}  // namespace

void prepare_renderer() {
    static XServer server;  // constructed before allegro_init, so destroyed after its atexit
    static const bool ready = [] {
        setenv("DISPLAY", server.name().c_str(), 1);
        start_up();  // the program's own, so the frames are drawn in its pixel format
        if (SCREEN_W != width || SCREEN_H != height) {
            throw std::runtime_error("the renderer's mode is not 640 x 480");
        }
        return true;
    }();
    (void)ready;
}

std::optional<FrameMatch> matching_frame(const Image& shown, long max_k, std::string* why) {
    prepare_renderer();
    if (shown.width != width || shown.height != height) {
        throw std::invalid_argument("matching_frame wants a whole 640 x 480 window");
    }
    std::vector<std::pair<int, int>> border;
    std::vector<Rgb> border_shown;
    for (int y = 0; y < height; ++y) {
        border.emplace_back(0, y);
        border_shown.push_back(shown.at(0, y));
    }
    for (int x = 1; x < width; ++x) {
        border.emplace_back(x, 0);
        border_shown.push_back(shown.at(x, 0));
    }

    std::ostringstream report;
    const std::vector<long> candidates = gradient_candidates(border, border_shown, max_k);
    if (candidates.empty()) {
        report << "no frame in [0, " << max_k << "] has this first column and row";
    }
    std::size_t fewest_differences = shown.pixels.size() + 1;
    ProgramScene scene;
    for (long k : candidates) {
        scene.advance_to(k);
        const Image expected = render(scene);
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
                   << ", frame " << expected.at(x, y);
        }
    }
    if (why != nullptr) {
        *why = report.str();
    }
    return std::nullopt;
}

std::optional<long> frame_of_first_column(const Image& first_column, long max_k) {
    prepare_renderer();
    std::vector<std::pair<int, int>> positions;
    for (int y = 0; y < first_column.height; ++y) {
        positions.emplace_back(0, y);
    }
    const std::vector<long> candidates =
        gradient_candidates(positions, first_column.pixels, max_k);
    return candidates.empty() ? std::nullopt : std::optional<long>(candidates.front());
}
