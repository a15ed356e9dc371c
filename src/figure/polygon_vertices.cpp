#include "figure/polygon_vertices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Four consecutive vertices at a time, as the lanes of two pairs of doubles (GCC's and Clang's
// vector extension: plain SSE2 on x86_64, no intrinsics), each lane turned by four steps: four
// independent walks keep the processor busy where one would wait on each turn.
using Doubles = double __attribute__((vector_size(16)));
using Bits = std::int64_t __attribute__((vector_size(16)));
using Ints = int __attribute__((vector_size(8)));

// A cos and sin are taken afresh for the first four vertices of every block; in between, each
// lane is turned four steps at a time. Longer blocks spend fewer cos and sin, shorter ones let the
// rotation drift less: at 1024 the four fresh cos and sin cost a few per cent of the walk, and the
// drift adds 8 * 1024 to the factor of the radius in the margin below, which the rounding of the
// angles themselves outweighs early in a run (once the rotation passes 1024 radians).
constexpr int vertex_block = 1024;

// The exact expression is used for every vertex of a figure beyond these bounds (see the proof).
constexpr double largest_angle_bound = 0x1p40;
constexpr double largest_reach = 2147483000.0;
constexpr double largest_margin = 0x1p-4;

// Added and taken away again, it rounds any double below 2^51 in magnitude to an integer.
constexpr double rounder = 0x1.8p52;

// How near an integer a walked value may lie before its truncation is left to the exact
// expression. Why it suffices:
//
// Let u = 2^-53, the unit roundoff of double: each double +, -, * is exact times (1 + d),
// |d| <= u (an underflowed result is off by at most 2^-1074 more, absolute). Write s, rho, r
// for angle_step, rotation and radius widened to double, R = |r|, C = max(|center_x|,
// |center_y|), and M = |rho| + count * |s|, which bounds |i * s| + |rho| for every vertex i.
// The expression's angle is A_i = fl(fl(i * s) + rho); the angle it stands for is
// theta_i = i * s + rho, exactly, and thetas four vertices apart are exactly 4s apart.
//
// 1. |A_i - theta_i| <= u |i s| + u |fl(i s) + rho| <= (2 + u) u M. (For i < 2^29, i * s fits
//    a double exactly and the first term vanishes; not relied on.)
// 2. The premise: the C library's cos and sin of a double are within 2 ulp of the true values.
//    glibc's manual lists 1 ulp for both on x86_64 ("Known Maximum Errors in Math Functions", a
//    table of errors observed in its tests, not a proven bound), and its argument reduction is
//    exact however large the angle; the proof asks for twice that. A result in [-1, 1] has an ulp
//    of at most 2^-52 = 2u, so, cos and sin moving no faster than their argument,
//        |cos_lib(A_i) - cos(theta_i)| <= (2 + u) u M + 4u, and the same for sin.
// 3. The walk. Each lane of a block starts at z_0 = (cos, sin)(A_b), b its first vertex, with
//    the library's cos and sin of the expression's own angle, and turns by w = (cos, sin)(4s),
//    the library's again (4s is exact): |w - e^(4is)| <= 4 sqrt(2) u, |w| <= 1 + 6u. A turn
//    computes fl(fl(a c) - fl(b d)) and fl(fl(b c) + fl(a d)) for z = (a, b), w = (c, d); each is
//    off the exact product's component by at most (2u + u^2)(|a c| + |b d|) <= 2.01 u |z| |w|
//    (Cauchy-Schwarz), the point by at most 2.9 u |z| |w|. With
//    e_k = |z_k - e^(i theta_(b+4k))|, since |e^(ix) - e^(iy)| <= |x - y|:
//        e_0 <= (2 + u) u M + 5.66 u,
//        e_(k+1) <= |w| e_k + |w - e^(4is)| + 2.9 u |z_k| |w| <= (1 + 9u) e_k + 8.58 u
//    while e_k <= 2^-10 (|z_k| <= 1 + e_k). A block of vertex_block vertices is four lanes of
//    K = vertex_block / 4 = 256 turns each, so k < K, (1 + 9u)^K <= 1 + 2^-40, and
//        e_k <= (1 + 2^-40) ((2 + u) u M + 5.66 u + 8.58 u K),
//    which M <= 2^40 keeps below 2^-11, so the premise holds all along the block. Each
//    coordinate of z_k then differs from the expression's cos_lib(A_i) (or sin) by
//        D <= e_k + (2 + u) u M + 4u <= 4.001 u M + 8.59 u K + 9.67 u.
// 4. The value: v = fl(center + fl(z_k * r)) against the expression's
//    X = fl(center + fl(cos_lib(A_i) * r)), the same two operations, so
//        |v - X| <= D R + u (1 + e_k) R + u R + u |center + ...| twice
//                <= u R (4.001 M + 8.59 K + 11.7) + 2.01 u C = u R (4.001 M + 2211) + 2.01 u C.
// The margin below is u ((8 M + 8 vertex_block + 16) R + 8 C + 8), with 8 vertex_block = 8192:
// at least 1.99 times every term, the rest absorbing the rounding of M and of the margin's own
// arithmetic, and underflow. (At 1 ulp, the manual's figure, each term has more room still.)
//
// Truncation toward zero is constant on every open interval (k, k + 1) between consecutive
// integers. So if v lies farther than the margin from every integer, X, within the margin of v,
// lies in v's interval and truncates to the same integer. That distance is computed exactly:
// below 2^51 in magnitude, (v + rounder) - rounder is v rounded to the nearest integer n,
// exactly, and v - n is exact (n = 0, or n and v share a sign and |v| / 2 <= |n| <= 2 |v|).
//
// The walk is used only where the premises hold: every value finite, M <= 2^40, the margin
// below 2^-4 and C + R below 2^31 by a margin, so that X (|X| <= C + R) and v, within 2^-4 of X,
// both convert to int without overflow, and v stays far below 2^51. Any other figure is computed
// by the expression alone.
double truncation_margin(double angle_bound, double radius, double center) {
    return 0x1p-50 * ((angle_bound + vertex_block + 2.0) * std::abs(radius) + center + 1.0);
}

Doubles both(double v) {
    return Doubles{v, v};
}

// |v - the integer nearest v|, exactly, in each lane.
Doubles distance_to_integer(Doubles v) {
    const Doubles nearest = (v + both(rounder)) - both(rounder);
    const Bits magnitude = std::bit_cast<Bits>(v - nearest) & Bits{INT64_MAX, INT64_MAX};
    return std::bit_cast<Doubles>(magnitude);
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
    const double r = radius;
    const double step = angle_step;
    const double turn = rotation;
    const double center = std::max(std::abs(static_cast<double>(center_x)),
                                   std::abs(static_cast<double>(center_y)));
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

    const Doubles cx = both(center_x);
    const Doubles cy = both(center_y);
    const Doubles r2 = both(r);
    const Doubles margin2 = both(margin);
    const Doubles turn_cos = both(std::cos(4.0 * step));
    const Doubles turn_sin = both(std::sin(4.0 * step));
    int exact = 0;
    // Vertex i from the expression, where a walked value lies too near an integer.
    const auto settle = [&](int i) {
        const PolygonVertex v =
            exact_polygon_vertex(i, center_x, center_y, radius, angle_step, rotation);
        xs[i] = v.x;
        ys[i] = v.y;
        ++exact;
    };
    // Writes the two lanes' vertices to x[0..1] and y[0..1] and tells which lay too near an
    // integer in either coordinate.
    const auto place = [&](Doubles c, Doubles s, int* x, int* y) {
        const Doubles vx = cx + c * r2;
        const Doubles vy = cy + s * r2;
        const Ints tx = __builtin_convertvector(vx, Ints);
        const Ints ty = __builtin_convertvector(vy, Ints);
        std::memcpy(x, &tx, sizeof tx);
        std::memcpy(y, &ty, sizeof ty);
        return (distance_to_integer(vx) <= margin2) | (distance_to_integer(vy) <= margin2);
    };
    const auto turn_on = [&](Doubles& c, Doubles& s) {
        const Doubles next_c = c * turn_cos - s * turn_sin;
        s = s * turn_cos + c * turn_sin;
        c = next_c;
    };
    for (int first = 0; first < count; first += vertex_block) {
        const int end = count - first <= vertex_block ? count : first + vertex_block;
        // Vertices first .. first + 3; the angles of those past the last are formed but no vertex
        // of theirs is stored.
        double angle[4];
        for (int j = 0; j < 4; ++j) {
            angle[j] = static_cast<double>(first + j) * step + turn;
        }
        Doubles c01{std::cos(angle[0]), std::cos(angle[1])};
        Doubles s01{std::sin(angle[0]), std::sin(angle[1])};
        Doubles c23{std::cos(angle[2]), std::cos(angle[3])};
        Doubles s23{std::sin(angle[2]), std::sin(angle[3])};
        int i = first;
        for (; end - i >= 4; i += 4) {
            const Bits near01 = place(c01, s01, xs + i, ys + i);
            const Bits near23 = place(c23, s23, xs + i + 2, ys + i + 2);
            turn_on(c01, s01);
            turn_on(c23, s23);
            const Bits near = near01 | near23;
            if ((near[0] | near[1]) != 0) [[unlikely]] {
                const Bits lanes[2] = {near01, near23};
                for (int j = 0; j < 4; ++j) {
                    if (lanes[j / 2][j % 2] != 0) {
                        settle(i + j);
                    }
                }
            }
        }
        if (i < end) {
            // The last one to three vertices of the figure.
            int x[4];
            int y[4];
            const Bits lanes[2] = {place(c01, s01, x, y), place(c23, s23, x + 2, y + 2)};
            for (int j = 0; j < end - i; ++j) {
                xs[i + j] = x[j];
                ys[i + j] = y[j];
                if (lanes[j / 2][j % 2] != 0) {
                    settle(i + j);
                }
            }
        }
    }
    return exact;
}
