// The row movers: 16-byte pieces everywhere, 32-byte ones where the processor has them, rows
// past the unrolled widths copied by memcpy.
#include "platform/render/screen_rows.h"

#include <climits>
#include <cstring>
#include <utility>

#include "platform/render/screen_runs.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Says that the 32-byte movers can be built, not that the processor can run them; has_rows32
// settles that at run time.
#define WHIRLBEAK_ROWS32 1
#endif

namespace plat {

namespace {

// Rows that follow one another in both buffers (a box of whole page rows) are one run.
void join_rows(std::ptrdiff_t dst_step, std::ptrdiff_t src_step, int& w, int& h) {
    // Full-width rows of a page, 640 by 200 with both steps 640, become one run of 128000 bytes.
    // The product must still fit the int that holds w. The steps are not used again once h is 1.
    if (dst_step == w && src_step == w && h > 1 && std::int64_t{w} * h <= INT_MAX) {
        w *= h;
        h = 1;
    }
}

// Rows past the unrolled widths, copied: memcpy's own moves.
void copy_rows(std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
               std::ptrdiff_t src_step, int w, int h) {
    for (; h > 0; --h, dst += dst_step, src += src_step)
        std::memcpy(dst, src, static_cast<std::size_t>(w));
}

// V is either one byte or a Bytes16, so the tail loops and the wide pieces share one rule. A byte
// widens to int under ~, and the mask brings it back to 0..15: 3 gives 12.
template <RowPass P, class V>
V through(V s) {
    if constexpr (P == RowPass::copy) return s;
    if constexpr (P == RowPass::low4) return s & 15;
    if constexpr (P == RowPass::inverted_low4) return ~s & 15;
}

// A row in N 16-byte pieces, at 0, 16, ... and the last at w - 16, overlapping the one before;
// N = ceil(w / 16).
template <RowPass P, int N>
void rows16_of(std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
               std::ptrdiff_t src_step, int w, int h) {
    // Needs w >= 16, or the last piece would start before the row. For w = 40, N is 3 and the
    // pieces start at 0, 16 and 24. Bytes 24 to 31 are written twice with the same value, because
    // both pieces read them from src and not from dst.
    const int last = w - 16;
    for (; h > 0; --h, dst += dst_step, src += src_step) {
        // Unrolls to N - 1 moves at compile time; for N = 1 it is empty and the last piece does
        // the whole row.
        [&]<int... K>(std::integer_sequence<int, K...>) {
            (store16(dst + 16 * K, through<P>(load16(src + 16 * K))), ...);
        }
        (std::make_integer_sequence<int, N - 1>{});
        store16(dst + last, through<P>(load16(src + last)));
    }
}

template <RowPass P>
void rows16(std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
            std::ptrdiff_t src_step, int w, int h) {
    // Joining comes before the width is looked at, so narrow rows packed end to end can still use
    // wide moves: four rows of 8 become one of 32.
    join_rows(dst_step, src_step, w, h);
    // A row this short has no room for a 16-byte piece, and a wider store would spill past its
    // end.
    if (w < 16) {
        for (; h > 0; --h, dst += dst_step, src += src_step)
            for (int i = 0; i < w; ++i) dst[i] = static_cast<std::uint8_t>(through<P>(src[i]));
        return;
    }
    // The game's boxes are up to 128 wide: whole rows unrolled.
    switch ((w + 15) / 16) {
        case 1:
            return rows16_of<P, 1>(dst, dst_step, src, src_step, w, h);
        case 2:
            return rows16_of<P, 2>(dst, dst_step, src, src_step, w, h);
        case 3:
            return rows16_of<P, 3>(dst, dst_step, src, src_step, w, h);
        case 4:
            return rows16_of<P, 4>(dst, dst_step, src, src_step, w, h);
        case 5:
            return rows16_of<P, 5>(dst, dst_step, src, src_step, w, h);
        case 6:
            return rows16_of<P, 6>(dst, dst_step, src, src_step, w, h);
        case 7:
            return rows16_of<P, 7>(dst, dst_step, src, src_step, w, h);
        case 8:
            return rows16_of<P, 8>(dst, dst_step, src, src_step, w, h);
        default:
            // A plain copy can go to memcpy, but the other passes change the bytes and so go on to
            // the loop below.
            if constexpr (P == RowPass::copy) return copy_rows(dst, dst_step, src, src_step, w, h);
            break;
    }
    const int last = w - 16;
    for (; h > 0; --h, dst += dst_step, src += src_step) {
        // Stops short of last, which the final store covers. For w = 130, last is 114: the loop
        // stores at 0, 16 and so on to 112, and the final piece at 114 ends exactly at the row's
        // end.
        for (int i = 0; i < last; i += 16) store16(dst + i, through<P>(load16(src + i)));
        store16(dst + last, through<P>(load16(src + last)));
    }
}

#ifdef WHIRLBEAK_ROWS32

// Built for AVX2 whatever the rest of the build targets, so it may run only after has_rows32 has
// said yes. The xor with all ones inverts the bytes, and the mask then keeps the low four bits.
template <RowPass P>
[[gnu::target("avx2"), gnu::always_inline]] inline void piece32(std::uint8_t* dst,
                                                                const std::uint8_t* src) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    if constexpr (P == RowPass::inverted_low4) v = _mm256_xor_si256(v, _mm256_set1_epi8(-1));
    if constexpr (P != RowPass::copy) v = _mm256_and_si256(v, _mm256_set1_epi8(15));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
}

// A row of N 32-byte pieces, the last at last = w - 32; N = ceil(w / 32).
template <RowPass P, int N>
[[gnu::target("avx2"), gnu::always_inline]] inline void row32(std::uint8_t* dst,
                                                              const std::uint8_t* src, int last) {
    if constexpr (N >= 2) piece32<P>(dst, src);
    if constexpr (N >= 3) piece32<P>(dst + 32, src + 32);
    if constexpr (N >= 4) piece32<P>(dst + 64, src + 64);
    // N = 5 stands for any width over 128, so the count of further pieces is found at run time.
    // For w = 200, last is 168: after 0, 32 and 64 the loop stores at 96, 128 and 160, then the
    // last piece at 168.
    if constexpr (N > 4)
        for (int i = 96; i < last; i += 32) piece32<P>(dst + i, src + i);
    piece32<P>(dst + last, src + last);
}

// h rows of w >= 32 bytes.
template <RowPass P, int N>
[[gnu::target("avx2")]] void rows32_of(std::uint8_t* dst, std::ptrdiff_t dst_step,
                                       const std::uint8_t* src, std::ptrdiff_t src_step, int w,
                                       int h) {
    const int last = w - 32;
    for (; h > 0; --h, dst += dst_step, src += src_step) row32<P, N>(dst, src, last);
}

template <RowPass P>
void rows32(std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
            std::ptrdiff_t src_step, int w, int h) {
    join_rows(dst_step, src_step, w, h);
    switch ((w + 31) / 32) {
        case 0:
        case 1:
            // Under 32 bytes the last piece would start before the row, so the 16-byte mover takes
            // over. That leaves exactly 32 for rows32_of with N = 1.
            if (w < 32) return rows16<P>(dst, dst_step, src, src_step, w, h);
            return rows32_of<P, 1>(dst, dst_step, src, src_step, w, h);
        case 2:
            return rows32_of<P, 2>(dst, dst_step, src, src_step, w, h);
        case 3:
            return rows32_of<P, 3>(dst, dst_step, src, src_step, w, h);
        case 4:
            return rows32_of<P, 4>(dst, dst_step, src, src_step, w, h);
        default:
            if constexpr (P == RowPass::copy) return copy_rows(dst, dst_step, src, src_step, w, h);
            return rows32_of<P, 5>(dst, dst_step, src, src_step, w, h);
    }
}

bool has_rows32() {
    // The processor is asked once, on the first call, and the answer is kept.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

using Mover = void (*)(std::uint8_t*, std::ptrdiff_t, const std::uint8_t*, std::ptrdiff_t, int,
                       int);

// The movers for each pass, in the order of RowPass.
constexpr Mover kRows16[] = {rows16<RowPass::copy>, rows16<RowPass::low4>,
                             rows16<RowPass::inverted_low4>};
#ifdef WHIRLBEAK_ROWS32
// Must stay in the same order as kRows16, since move_rows indexes either table by the value of the
// pass.
constexpr Mover kRows32[] = {rows32<RowPass::copy>, rows32<RowPass::low4>,
                             rows32<RowPass::inverted_low4>};
#endif

}  // namespace

void move_rows16(RowPass pass, std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
                 std::ptrdiff_t src_step, int w, int h) {
    kRows16[static_cast<int>(pass)](dst, dst_step, src, src_step, w, h);
}

bool move_rows32(RowPass pass, std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
                 std::ptrdiff_t src_step, int w, int h) {
#ifdef WHIRLBEAK_ROWS32
    // Checked before the table is touched, so false means dst is unchanged and the caller can use
    // move_rows16 instead.
    if (!has_rows32()) return false;
    kRows32[static_cast<int>(pass)](dst, dst_step, src, src_step, w, h);
    return true;
#else
    (void)pass, (void)dst, (void)dst_step, (void)src, (void)src_step, (void)w, (void)h;
    return false;
#endif
}

void move_rows(RowPass pass, std::uint8_t* dst, std::ptrdiff_t dst_step, const std::uint8_t* src,
               std::ptrdiff_t src_step, int w, int h) {
#ifdef WHIRLBEAK_ROWS32
    // The table is picked on the first call and kept, so later calls cost only an indexed jump.
    static const Mover* const movers = has_rows32() ? kRows32 : kRows16;
#else
    const Mover* const movers = kRows16;
#endif
    movers[static_cast<int>(pass)](dst, dst_step, src, src_step, w, h);
}

}  // namespace plat
