/*
 * Makes the library's exclusive right and bottom bounds inclusive, answering none where clipping
 * is off.
 */
#include "raster/clip_rect.h"

#include <allegro.h>

PixelRect clip_rect_of(BITMAP* target) {
    return {target->cl, target->ct, target->cr - 1, target->cb - 1};
}

std::optional<PixelRect> clipping_of(BITMAP* target) {
    if (get_clip_state(target) == 0) {
        return std::nullopt;
    }
    return clip_rect_of(target);
}
