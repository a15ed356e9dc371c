#include "scene/polygon_vertices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A cos and sin are taken afresh at every vertex_block-th vertex; in between, the point is
// turned one step at a time. Longer blocks spend fewer cos and sin, shorter ones let the rotation
// drift less: at 256 the fresh cos and sin cost well under one per cent of the walk and the drift
// adds 8 * 256 to the factor of the radius in the margin below, which the rounding of the angles
// themselves outweighs early in a run (once the rotation passes 256 radians).
constexpr int vertex_block = 256;

// The exact expression is used for every vertex of a figure beyond these bounds (see the proof).
constexpr double largest_angle_bound = 0x1p40;
constexpr double largest_reach = 2147483000.0;
constexpr double largest_margin = 0x1p-4;

// How near an integer a rotated value may lie before its truncation is left to the exact
// expression. Why it suffices:
//
// Let u = 2^-53, the unit roundoff of double: each double +, -, * is exact times (1 + d),
// |d| <= u (an underflowed result is off by at most 2^-1074 more, absolute). Write s, rho, r
// for angle_step, rotation and radius widened to double, R = |r|, C = max(|center_x|,
// |center_y|), and M = |rho| + count * |s|, which bounds |i * s| + |rho| for every vertex i.
// The expression's angle is A_i = fl(fl(i * s) + rho); the angle it stands for is
// theta_i = i * s + rho, exactly, and consecutive thetas are exactly s apart.
//
// 1. |A_i - theta_i| <= u |i s| + u |fl(i s) + rho| <= (2 + u) u M. (For i < 2^29, i * s fits
//    a double exactly and the first term vanishes; not relied on.)
// 2. glibc's cos and sin of a double are within 1 ulp on x86_64 (the accuracy table of the
//    glibc manual, "Known Maximum Errors in Math Functions"; its argument reduction is exact
//    however large the angle). A result in [-1, 1] has an ulp of at most 2^-52 = 2u, so, cos and
//    sin moving no faster than their argument,
//        |cos_glibc(A_i) - cos(theta_i)| <= (2 + u) u M + 2u, and the same for sin.
// 3. The walk. Each block starts at z_0 = (cos, sin)(A_b), b its first vertex, and turns by
//    w = (cos, sin)(s), both from glibc: |w - e^(i s)| <= 2 sqrt(2) u, |w| <= 1 + 3u. A turn
//    computes fl(fl(a c) - fl(b d)) and fl(fl(b c) + fl(a d)) for z = (a, b), w = (c, d); each
//    is off the exact product's component by at most (2u + u^2)(|a c| + |b d|) <=
//    2.01 u |z| |w| (Cauchy-Schwarz), the point by at most 2.9 u |z| |w|. With
//    e_k = |z_k - e^(i theta_(b+k))|, since |e^(ix) - e^(iy)| <= |x - y|:
//        e_0 <= (2 + u) u M + 2.83 u,
//        e_(k+1) <= |w| e_k + |w - e^(i s)| + 2.9 u |z_k| |w| <= (1 + 6u) e_k + 5.74 u
//    while e_k <= 2^-10 (|z_k| <= 1 + e_k). So for k < K = vertex_block, (1 + 6u)^K <= 1 + 2^-40,
//        e_k <= (1 + 2^-40) ((2 + u) u M + 2.83 u + 5.74 u K),
//    which M <= 2^40 keeps below 2^-11, so the premise holds all along the block. Each
//    coordinate of z_k then differs from the expression's cos_glibc(A_i) (or sin) by
//        D <= e_k + (2 + u) u M + 2u <= 4.001 u M + 5.75 u K + 4.84 u.
// 4. The value: v = fl(center + fl(z_k * r)) against the expression's
//    X = fl(center + fl(cos_glibc(A_i) * r)), the same two operations, so
//        |v - X| <= D R + u (1 + e_k) R + u R + u |center + ...| twice
//                <= u R (4.001 M + 5.75 K + 8.85) + 2.01 u C.
// The margin below is u ((8 M + 8 K + 16) R + 8 C + 8): at least 1.39 times every term, the
// rest absorbing the rounding of M and of the margin's own arithmetic, and underflow.
//
// Truncation toward zero is constant on every open interval (k, k + 1) between consecutive
// integers. So if v lies farther than the margin from every integer, X, within the margin of v,
// lies in v's interval and truncates to the same integer. Both distances are exact in double:
// with t = (int)v, f = |v - t| is exact (t = 0, or t and v share a sign and
// |t| <= |v| < 2 |t|), and 1 - f is exact for f >= 1/2 (Sterbenz), the only case where it is the
// smaller.
//
// The walk is used only where the premises hold: every value finite, M <= 2^40, the margin
// below 2^-4 and C + R below 2^31 by a margin, so that X (|X| <= C + R) and v, within 2^-4 of X,
// both convert to int without overflow. Any other figure is computed by the expression alone.
double truncation_margin(double angle_bound, double radius, double center) {
    return 0x1p-50 * ((angle_bound + vertex_block + 2.0) * std::abs(radius) + center + 1.0);
}

// The distance from v to the nearest integer, exactly, and v truncated.
struct Truncated {
    int value;
    double distance;
};

inline Truncated truncate(double v) {
    const int t = static_cast<int>(v);
    const double f = std::abs(v - t);
    return {t, std::min(f, 1.0 - f)};
}

}  // namespace

PolygonVertex exact_polygon_vertex(int i, int center_x, int center_y, float radius,
                                   float angle_step, float rotation) {
    const double r = radius;
    const double angle = static_cast<double>(i) * angle_step + rotation;
    return {static_cast<int>(center_x + std::cos(angle) * r),
            static_cast<int>(center_y + std::sin(angle) * r)};
}

int compute_polygon_vertices(int count, int center_x, int center_y, float radius,
                             float angle_step, float rotation, int* xs, int* ys) {
    if (count <= 0) {
        return 0;
    }
    const double cx = center_x;
    const double cy = center_y;
    const double r = radius;
    const double step = angle_step;
    const double turn = rotation;
    const double center = std::max(std::abs(cx), std::abs(cy));
    const double angle_bound = std::abs(turn) + static_cast<double>(count) * std::abs(step);
    const double margin = truncation_margin(angle_bound, r, center);

    // Written so that a NaN anywhere fails them.
    const bool walkable = angle_bound <= largest_angle_bound && margin < largest_margin &&
                          center + std::abs(r) < largest_reach;
    if (!walkable) {
        for (int i = 0; i < count; ++i) {
            const PolygonVertex v =
                exact_polygon_vertex(i, center_x, center_y, radius, angle_step, rotation);
            xs[i] = v.x;
            ys[i] = v.y;
        }
        return count;
    }

    const double turn_cos = std::cos(step);
    const double turn_sin = std::sin(step);
    int exact = 0;
    for (int first = 0; first < count; first += vertex_block) {
        const int end = count - first <= vertex_block ? count : first + vertex_block;
        const double anchor = static_cast<double>(first) * step + turn;
        double c = std::cos(anchor);
        double s = std::sin(anchor);
        for (int i = first; i < end; ++i) {
            const Truncated x = truncate(cx + c * r);
            const Truncated y = truncate(cy + s * r);
            xs[i] = x.value;
            ys[i] = y.value;
            if (x.distance <= margin || y.distance <= margin) [[unlikely]] {
                const PolygonVertex v =
                    exact_polygon_vertex(i, center_x, center_y, radius, angle_step, rotation);
                xs[i] = v.x;
                ys[i] = v.y;
                ++exact;
            }
            const double next_c = c * turn_cos - s * turn_sin;
            s = s * turn_cos + c * turn_sin;
            c = next_c;
        }
    }
    return exact;
}
