/*
 * Each call runs one temporary FigureDraw, so no counts carry over between draws.
 */
#include "fast_draw/fast_draw.h"

#include "fast_draw/figure_draw.h"

DrawCounts draw_figure(const FigureGeometry& figure, BITMAP* target) {
    return FigureDraw(figure, target).run();
}
