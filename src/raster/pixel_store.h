#pragma once

#include <allegro.h>
#include <allegro/internal/aintern.h>  // _drawing_mode: the library has no getter for it

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The fast draws store pixel values straight into a bitmap's rows. That leaves exactly what the
// library's putpixel would only on a memory bitmap (a video or system bitmap may need the driver
// to see every write), in the solid drawing mode (the others read the target or a pattern), with
// clipping on (without it the library writes wherever it is told, even outside a smaller target).
inline bool stores_like_putpixel(BITMAP* target) {
    return is_memory_bitmap(target) && _drawing_mode == DRAW_MODE_SOLID &&
           get_clip_state(target) != 0;
}

// A pixel of `bytes` bytes in a memory bitmap's row, stored as the library's solid putpixel
// stores it: the low bits of the value in native byte order, or at 24 bits three bytes, low byte
// first on a little-endian machine. Copied bytewise, since a sub-bitmap's rows need not be
// aligned for wider loads.
template <int bytes>
struct PixelStore {
    static_assert(bytes >= 1 && bytes <= 4);

    static std::uint32_t load(const unsigned char* at) {
        if constexpr (bytes == 3) {
            const bool little = std::endian::native == std::endian::little;
            const std::uint32_t low = at[little ? 0 : 2];
            const std::uint32_t middle = at[1];
            const std::uint32_t high = at[little ? 2 : 0];
            return low | middle << 8u | high << 16u;
        } else {
            Word word;
            std::memcpy(&word, at, sizeof word);
            return word;
        }
    }

    static void store(unsigned char* at, std::uint32_t value) {
        if constexpr (bytes == 3) {
            const auto low = static_cast<unsigned char>(value);
            const auto high = static_cast<unsigned char>(value >> 16u);
            at[0] = std::endian::native == std::endian::little ? low : high;
            at[1] = static_cast<unsigned char>(value >> 8u);
            at[2] = std::endian::native == std::endian::little ? high : low;
        } else {
            const auto word = static_cast<Word>(value);
            std::memcpy(at, &word, sizeof word);
        }
    }

private:
    using Word = std::conditional_t<
        bytes == 1, std::uint8_t, std::conditional_t<bytes == 2, std::uint16_t, std::uint32_t>>;
};

// Bit c set for every pixel c of the eight from `at` on that holds `value`. At 32 bits, the
// program's usual depth, in two SSE2 loads rather than a comparison a pixel.
template <int Bytes>
unsigned holding_of_eight(const unsigned char* at, std::uint32_t value) {
#if defined(__SSE2__)
    if constexpr (Bytes == 4) {
        const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
        const __m128i low =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
        const __m128i high =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), wanted);
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128())));
    }
#endif
    unsigned bits = 0;
    for (int c = 0; c < 8; ++c) {
        bits |= unsigned{PixelStore<Bytes>::load(at + c * Bytes) == value} << c;
    }
    return bits;
}

// Calls `body.template operator()<Bytes>()` with the bytes of a pixel (1 to 4) known at compile
// time, so that each depth gets a loop of its own.
template <class Body>
decltype(auto) with_pixel_bytes(int bytes, const Body& body) {
    switch (bytes) {
    case 1:
        return body.template operator()<1>();
    case 2:
        return body.template operator()<2>();
    case 3:
        return body.template operator()<3>();
    default:
        return body.template operator()<4>();
    }
}
