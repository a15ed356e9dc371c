#pragma once

#include "fast_draw/draw_counts.h"
#include "fast_draw/figure_geometry.h"

struct BITMAP;

// The fast draw's one entry: the figure's white chords into the target, exactly the pixels of one
// library `line` per chord (figure_draw.cpp says why), and what the draw did to get there.
DrawCounts draw_figure(const FigureGeometry& figure, BITMAP* target);
