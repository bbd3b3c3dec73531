#include "platform/display/AffineBlit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define KEYRUSH_AFFINE_GATHERS 1
#endif

namespace platform {

namespace {

constexpr std::uint32_t LANES = 0x00FF00FFU;
constexpr double ONE = 65536.0; // texel coordinates in 16.16 fixed point

// The range of pixel centres x + 0.5 at which `start + step * x` lies in [0, limit), widened by a
// pixel on both sides (the exact test is made per pixel) and cut to [first, last].
bool narrow(double start, double step, double limit, double& first, double& last) {
    if (std::abs(step) < 1e-12) {
        return start >= 0.0 && start < limit;
    }
    double a = (0.0 - start) / step;
    double b = (limit - start) / step;
    if (a > b) {
        std::swap(a, b);
    }
    first = std::max(first, std::floor(a) - 1.0);
    last = std::min(last, std::ceil(b) + 1.0);
    return first <= last;
}

// Cuts [first, last] to the pixels x whose sample `(u0 + a x, v0 + b x)` lies within `radius` of
// (cx, cy), widened by a pixel on both sides; false when the row misses the circle.
bool narrowToCircle(double u0, double a, double v0, double b, double cx, double cy, double radius,
                    double& first, double& last) {
    const double p = u0 - cx;
    const double q = v0 - cy;
    const double qa = a * a + b * b;
    const double qb = a * p + b * q; // half the linear term
    const double qc = p * p + q * q - radius * radius;
    const double disc = qb * qb - qa * qc;
    if (qa < 1e-24 || disc < 0.0) {
        return qa < 1e-24 && qc <= 0.0;
    }
    const double root = std::sqrt(disc);
    first = std::max(first, std::floor((-qb - root) / qa) - 1.0);
    last = std::min(last, std::ceil((-qb + root) / qa) + 1.0);
    return first <= last;
}

// One texel as 0xAABBGGRR (its bytes in memory order on a little-endian machine; read per byte
// elsewhere, where the compiler still makes one load of it).
std::uint32_t texel(const std::uint8_t* rgba, std::size_t index) {
    const std::uint8_t* p = rgba + index * 4;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v = 0;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8U |
               static_cast<std::uint32_t>(p[2]) << 16U | static_cast<std::uint32_t>(p[3]) << 24U;
    }
}

} // namespace

namespace {

// What every pixel of one drawing needs, worked out once.
struct Sampling {
    const std::uint8_t* rgba = nullptr;
    std::size_t stride = 0; // texels in a row
    int lastX = 0;
    int lastY = 0;
    std::int64_t wideFixed = 0;
    std::int64_t highFixed = 0;
    std::int64_t stepU = 0;
    std::int64_t stepV = 0;
    // Texels a few rows further down at the same pixel, in 16.16: fetched ahead into the caches.
    std::int64_t aheadU = 0;
    std::int64_t aheadV = 0;
    std::uint32_t fade = 256; // 0..256
    bool smooth = false;
    bool gathers = false;    // interior runs drawn by the AVX2 gather kernel
    bool transposed = false; // the texels are the picture's transposed copy (its empty blocks not)
};

// One pixel's premultiplied colour as red-blue and green-alpha 16-bit lanes, faded, blended
// source-over into the destination pixel. Shared by the one-pixel and eight-pixel paths, which
// therefore give the same pixels.
inline std::uint32_t blendPixel(std::uint32_t rb, std::uint32_t ag, std::uint32_t fade, std::uint32_t d) {
    if (fade < 256) {
        rb = ((rb * fade) >> 8U) & LANES;
        ag = ((ag * fade) >> 8U) & LANES;
    }
    // Source over destination, the source already premultiplied: the destination's red sits
    // where the source's blue does, so those two swap lanes. An opaque source leaves nothing of
    // the destination (keep is 0), an empty one all of it (keep is 256).
    const std::uint32_t sa = ag >> 16U;
    const std::uint32_t srcRB = ((rb & 0xFFU) << 16U) | (rb >> 16U);
    const std::uint32_t keep = 256 - (sa + (sa >> 7U));
    const std::uint32_t outRB = srcRB + ((((d & LANES) * keep) >> 8U) & LANES);
    const std::uint32_t outAG = ag + (((((d >> 8U) & LANES) * keep) >> 8U) & LANES);
    return (outAG << 8U) | outRB;
}

// Bilinear weights of the four texels around a point, from its 16.16 position shifted to texel
// centres.
struct Weights {
    std::uint32_t w00, w10, w01, w11;
};
inline Weights weightsAt(std::int64_t us, std::int64_t vs) {
    const auto fx = static_cast<std::uint32_t>((us >> 8) & 0xFF);
    const auto fy = static_cast<std::uint32_t>((vs >> 8) & 0xFF);
    Weights w{};
    w.w00 = ((256 - fx) * (256 - fy)) >> 8U;
    w.w10 = (fx * (256 - fy)) >> 8U;
    w.w01 = ((256 - fx) * fy) >> 8U;
    w.w11 = 256 - w.w00 - w.w10 - w.w01;
    return w;
}

// Whether a point and its right and lower neighbours are all inside the picture, so the four
// texels can be read without clamping.
inline bool interior(const Sampling& k, std::int64_t u, std::int64_t v) {
    if (u < 0 || v < 0 || u >= k.wideFixed || v >= k.highFixed) {
        return false;
    }
    const std::int64_t tx = (u - 32768) >> 16;
    const std::int64_t ty = (v - 32768) >> 16;
    return tx >= 0 && ty >= 0 && tx < k.lastX && ty < k.lastY;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KEYRUSH_AFFINE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KEYRUSH_AFFINE_CLONES
#endif

constexpr int GROUP = 8;
constexpr int AHEAD = 2; // rows

using U32 = std::uint32_t __attribute__((vector_size(GROUP * 4)));
using U16 = std::uint16_t __attribute__((vector_size(GROUP * 4)));

// Two 8-bit channels in the 16-bit halves of each lane times a weight of at most 256 in both
// halves: every product and every sum of products whose weights add up to 256 stays below 65536,
// so 16-bit multiplies give what 32-bit ones would, at half the cost.
// The helpers are always inlined into the vector functions below, so no vector crosses a call
// (the compiler's note on the vector return ABI, given at the end of the file, does not apply).
#pragma GCC diagnostic ignored "-Wpsabi"
#define KEYRUSH_LANES_INLINE [[gnu::always_inline]] inline
KEYRUSH_LANES_INLINE U16 halves(U32 lanes) {
    return reinterpret_cast<U16>(lanes);
}
KEYRUSH_LANES_INLINE U32 whole(U16 lanes) {
    return reinterpret_cast<U32>(lanes);
}
KEYRUSH_LANES_INLINE U16 both(U32 weight) {
    return halves(weight * 0x10001U);
}

// Eight premultiplied pixels, as red-blue and green-alpha lanes, faded and blended source-over
// into eight destination pixels: blendPixel's steps lane by lane.
KEYRUSH_LANES_INLINE U32 blendGroup(U16 rb, U16 ag, std::uint32_t fade, U32 d) {
    if (fade < 256) {
        const U16 f = both(U32{} + fade);
        rb = (rb * f) >> 8U;
        ag = (ag * f) >> 8U;
    }
    const U32 sa = whole(ag) >> 16U;
    const U32 srcRB = ((whole(rb) & 0xFFU) << 16U) | (whole(rb) >> 16U);
    const U16 keep = both(256U - (sa + (sa >> 7U)));
    const U32 outRB = srcRB + whole((halves(d & LANES) * keep) >> 8U);
    const U32 outAG = whole(ag) + whole((halves((d >> 8U) & LANES) * keep) >> 8U);
    return (outAG << 8U) | outRB;
}

// Eight bilinear pixels at once, all of them interior: the same integer steps as blendPixel,
// lane by lane, in GCC vector types (AVX2 where the processor has it).
KEYRUSH_AFFINE_CLONES
void drawGroup(const Sampling& k, std::uint32_t* out, std::int64_t u, std::int64_t v) {
    using I32 = std::int32_t __attribute__((vector_size(GROUP * 4)));
    const I32 lane{0, 1, 2, 3, 4, 5, 6, 7};
    const auto stepU = static_cast<std::int32_t>(k.stepU);
    const auto stepV = static_cast<std::int32_t>(k.stepV);
    const I32 us = static_cast<std::int32_t>(u - 32768) + lane * stepU;
    const I32 vs = static_cast<std::int32_t>(v - 32768) + lane * stepV;
    const I32 tx = us >> 16;
    const I32 ty = vs >> 16;
    const U32 fx = reinterpret_cast<const U32&>(us) >> 8U & 0xFFU;
    const U32 fy = reinterpret_cast<const U32&>(vs) >> 8U & 0xFFU;
    const U32 w00 = ((256U - fx) * (256U - fy)) >> 8U;
    const U32 w10 = (fx * (256U - fy)) >> 8U;
    const U32 w01 = ((256U - fx) * fy) >> 8U;
    const U32 w11 = 256U - w00 - w10 - w01;
    const I32 index = ty * static_cast<std::int32_t>(k.stride) + tx;
    U32 p00{};
    U32 p10{};
    U32 p01{};
    U32 p11{};
    const auto stride = static_cast<std::ptrdiff_t>(k.stride);
    for (int i = 0; i < GROUP; ++i) {
        const auto at = static_cast<std::size_t>(index[i]);
        p00[i] = texel(k.rgba, at);
        p10[i] = texel(k.rgba, at + 1);
        p01[i] = texel(k.rgba, at + static_cast<std::size_t>(stride));
        p11[i] = texel(k.rgba, at + static_cast<std::size_t>(stride) + 1);
    }
    const U16 a00 = both(w00);
    const U16 a10 = both(w10);
    const U16 a01 = both(w01);
    const U16 a11 = both(w11);
    const U16 rb = (halves(p00 & LANES) * a00 + halves(p10 & LANES) * a10 + halves(p01 & LANES) * a01 +
                    halves(p11 & LANES) * a11) >>
                   8U;
    const U16 ag = (halves((p00 >> 8U) & LANES) * a00 + halves((p10 >> 8U) & LANES) * a10 +
                    halves((p01 >> 8U) & LANES) * a01 + halves((p11 >> 8U) & LANES) * a11) >>
                   8U;
    // Where all eight are opaque (the inside of most pictures) nothing of the target shows
    // through: the pixels are stored without reading the target.
    std::uint32_t alphas = 0xFFU;
    for (int i = 0; i < GROUP; ++i) {
        alphas &= ag[2 * i + 1];
    }
    U32 result;
    if (alphas == 0xFFU && k.fade == 256) {
        result = (whole(ag) << 8U) | ((whole(rb) & 0xFFU) << 16U) | (whole(rb) >> 16U);
    } else {
        U32 d;
        std::memcpy(&d, out, sizeof d);
        result = blendGroup(rb, ag, k.fade, d);
    }
    std::memcpy(out, &result, sizeof result);
}

// Eight premultiplied texels blended one to one over eight destination pixels.
KEYRUSH_AFFINE_CLONES
void blendRow(const std::uint8_t* texels, std::uint32_t* out, int count, std::uint32_t fade) {
    int x = 0;
    for (; x + GROUP <= count; x += GROUP, texels += GROUP * 4, out += GROUP) {
        // Empty and opaque groups told apart by four 64-bit words, before any lane work.
        std::uint64_t q[GROUP / 2];
        std::memcpy(q, texels, sizeof q);
        if ((q[0] | q[1] | q[2] | q[3]) == 0) {
            continue;
        }
        constexpr std::uint64_t ALPHAS = 0xFF000000FF000000ULL;
        const bool solid = fade == 256 && (q[0] & q[1] & q[2] & q[3] & ALPHAS) == ALPHAS;
        U32 p;
        std::memcpy(&p, texels, sizeof p);
        if (solid) {
            // Premultiplied 0xAABBGGRR to the target's 0xAARRGGBB.
            const U32 result = (p & 0xFF00FF00U) | ((p & 0xFFU) << 16U) | ((p >> 16U) & 0xFFU);
            std::memcpy(out, &result, sizeof result);
            continue;
        }
        U32 d;
        std::memcpy(&d, out, sizeof d);
        const U32 result = blendGroup(halves(p & LANES), halves((p >> 8U) & LANES), fade, d);
        std::memcpy(out, &result, sizeof result);
    }
    for (; x < count; ++x, texels += 4, ++out) {
        std::uint32_t p = 0;
        std::memcpy(&p, texels, sizeof p);
        if (p != 0) {
            *out = blendPixel(p & LANES, (p >> 8U) & LANES, fade, *out);
        }
    }
}

#ifdef KEYRUSH_AFFINE_GATHERS
// `groups` runs of eight interior bilinear pixels, the first at texel (u, v): drawGroup's integer
// steps with the texels fetched by AVX2 gathers (four per eight pixels instead of 32 scalar
// loads) and the positions carried in lanes from one group to the next.
__attribute__((target("avx2"))) void drawRunGathered(const Sampling& k, std::uint32_t* out, int groups,
                                                     std::int64_t u, std::int64_t v) {
    const auto stepU = static_cast<std::int32_t>(k.stepU);
    const auto stepV = static_cast<std::int32_t>(k.stepV);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(u - 32768)),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(stepU)));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(v - 32768)),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(stepV)));
    const __m256i groupU = _mm256_set1_epi32(stepU * GROUP);
    const __m256i groupV = _mm256_set1_epi32(stepV * GROUP);
    const __m256i stride = _mm256_set1_epi32(static_cast<std::int32_t>(k.stride));
    const __m256i lanes = _mm256_set1_epi32(static_cast<std::int32_t>(LANES));
    const __m256i fraction = _mm256_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1, 1, -1,
                                              1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1);
    const __m256i sixteenths = _mm256_set1_epi16(256 * 16);
    const __m256i whole = _mm256_set1_epi16(256);
    const __m256i full = _mm256_set1_epi32(256);
    const __m256i alphaBits = _mm256_set1_epi32(0x00FF0000);
    const auto* above = reinterpret_cast<const long long*>(k.rgba);
    const auto* below = reinterpret_cast<const long long*>(k.rgba + k.stride * 4);
    constexpr int ORDER = _MM_SHUFFLE(3, 1, 2, 0); // swaps the middle 64-bit halves
    const bool faded = k.fade < 256;
    const __m256i fade = _mm256_set1_epi32(static_cast<std::int32_t>(k.fade * 0x10001U));
    // Weights of at most 256 in both 16-bit halves of a lane.
    const auto both = [](__m256i w) __attribute__((target("avx2"))) {
        return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    };
    // Red and blue in 16-bit lanes to the target's red-high order: the halves swap.
    const auto swapped = [](__m256i rb) __attribute__((target("avx2"))) {
        return _mm256_or_si256(_mm256_slli_epi32(rb, 16), _mm256_srli_epi32(rb, 16));
    };
    // A turned walk reads few texels from each line of the picture before it moves to the next,
    // too few for the processor to foresee: the lines a later row starts on are asked for now.
    // Only asked for, never read: an address past the picture's edge costs nothing (the
    // processor drops it) and is formed as a number, not a pointer into the picture.
    const __m256i aheadU = _mm256_set1_epi32(static_cast<std::int32_t>(k.aheadU));
    const __m256i aheadV = _mm256_set1_epi32(static_cast<std::int32_t>(k.aheadV));
    const auto base = reinterpret_cast<std::uintptr_t>(k.rgba);
    const std::uintptr_t rowBytes = k.stride * 4;
    for (int g = 0; g < groups; ++g, out += GROUP) {
        const __m256i later =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(_mm256_add_epi32(vs, aheadV), 16), stride),
                             _mm256_srai_epi32(_mm256_add_epi32(us, aheadU), 16));
        const auto lane0 =
            static_cast<std::uintptr_t>(static_cast<std::intptr_t>(_mm256_extract_epi32(later, 0)) * 4);
        const auto lane4 =
            static_cast<std::uintptr_t>(static_cast<std::intptr_t>(_mm256_extract_epi32(later, 4)) * 4);
        _mm_prefetch(reinterpret_cast<const char*>(base + lane0), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(base + lane0 + rowBytes), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(base + lane4), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(base + lane4 + rowBytes), _MM_HINT_T0);
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vs, 16), stride),
                                               _mm256_srai_epi32(us, 16));
        // A texel and its right neighbour in one 64-bit read: four gathers of four pairs. Split
        // into left and right texels, the pixels come in the order 0 1 4 5 2 3 6 7, and so do
        // the weights; the 64-bit halves are put back in order before the blend.
        const __m128i first = _mm256_castsi256_si128(index);
        const __m128i second = _mm256_extracti128_si256(index, 1);
        const auto split = [](__m256i a, __m256i b, int odd) __attribute__((target("avx2"))) {
            const __m256 fa = _mm256_castsi256_ps(a);
            const __m256 fb = _mm256_castsi256_ps(b);
            return _mm256_castps_si256(odd != 0 ? _mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))
                                                : _mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
        };
        const __m256i top0 = _mm256_i32gather_epi64(above, first, 4);
        const __m256i top1 = _mm256_i32gather_epi64(above, second, 4);
        const __m256i bottom0 = _mm256_i32gather_epi64(below, first, 4);
        const __m256i bottom1 = _mm256_i32gather_epi64(below, second, 4);
        const __m256i p00 = split(top0, top1, 0);
        const __m256i p10 = split(top0, top1, 1);
        const __m256i p01 = split(bottom0, bottom1, 0);
        const __m256i p11 = split(bottom0, bottom1, 1);
        // Weights straight in both 16-bit halves: the fractions (bits 8-15 of the positions)
        // times 16, so that the high half of a 16-bit product is (a * b) >> 8, as one by one.
        const __m256i fx =
            _mm256_slli_epi16(_mm256_shuffle_epi8(_mm256_permute4x64_epi64(us, ORDER), fraction), 4);
        const __m256i fy =
            _mm256_slli_epi16(_mm256_shuffle_epi8(_mm256_permute4x64_epi64(vs, ORDER), fraction), 4);
        const __m256i gx = _mm256_sub_epi16(sixteenths, fx);
        const __m256i gy = _mm256_sub_epi16(sixteenths, fy);
        const __m256i a00 = _mm256_mulhi_epu16(gx, gy);
        const __m256i a10 = _mm256_mulhi_epu16(fx, gy);
        const __m256i a01 = _mm256_mulhi_epu16(gx, fy);
        const __m256i a11 = _mm256_sub_epi16(_mm256_sub_epi16(whole, a00), _mm256_add_epi16(a10, a01));
        us = _mm256_add_epi32(us, groupU);
        vs = _mm256_add_epi32(vs, groupV);
        const auto weighted = [&](int shift) __attribute__((target("avx2"))) {
            const auto part = [&](__m256i p, __m256i a) __attribute__((target("avx2"))) {
                return _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, shift), lanes), a);
            };
            return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(part(p00, a00), part(p10, a10)),
                                                      _mm256_add_epi16(part(p01, a01), part(p11, a11))),
                                     8);
        };
        __m256i rb = _mm256_permute4x64_epi64(weighted(0), ORDER);
        __m256i ag = _mm256_permute4x64_epi64(weighted(8), ORDER);
        if (!faded) {
            const __m256i alpha = _mm256_and_si256(ag, alphaBits);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBits)) == -1) {
                // All eight opaque: nothing of the target shows through.
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                    _mm256_or_si256(_mm256_slli_epi32(ag, 8), swapped(rb)));
                continue;
            }
            if (_mm256_testz_si256(alpha, alpha) != 0 && _mm256_testz_si256(rb, rb) != 0 &&
                _mm256_testz_si256(ag, ag) != 0) {
                continue; // all eight empty: the target stays as it is
            }
        } else {
            rb = _mm256_srli_epi16(_mm256_mullo_epi16(rb, fade), 8);
            ag = _mm256_srli_epi16(_mm256_mullo_epi16(ag, fade), 8);
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
        const __m256i sa = _mm256_srli_epi32(ag, 16);
        const __m256i keep = both(_mm256_sub_epi32(full, _mm256_add_epi32(sa, _mm256_srli_epi32(sa, 7))));
        const __m256i outRB = _mm256_add_epi32(
            swapped(rb), _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, lanes), keep), 8));
        const __m256i outAG = _mm256_add_epi32(
            ag,
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(d, 8), lanes), keep), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_or_si256(_mm256_slli_epi32(outAG, 8), outRB));
    }
}
#endif

// `groups` runs of eight interior bilinear pixels, the first at texel (u, v).
void drawRun(const Sampling& k, std::uint32_t* out, int groups, std::int64_t u, std::int64_t v) {
#ifdef KEYRUSH_AFFINE_GATHERS
    if (k.gathers) {
        drawRunGathered(k, out, groups, u, v);
        return;
    }
#endif
    for (int g = 0; g < groups; ++g, out += GROUP, u += GROUP * k.stepU, v += GROUP * k.stepV) {
        drawGroup(k, out, u, v);
    }
}

// How many pixels from the first, which is interior, are interior, at most `most`: the interior
// is convex and the points lie on a line, so they are a run from the first, found by halving.
int interiorRun(const Sampling& k, std::int64_t u, std::int64_t v, int most) {
    int inside = 1; // pixel 0 is
    int outside = most;
    while (outside - inside > 0) {
        const int mid = inside + (outside - inside) / 2;
        if (interior(k, u + mid * k.stepU, v + mid * k.stepV)) {
            inside = mid + 1;
        } else {
            outside = mid;
        }
    }
    return inside;
}

// Blends pixels [x0, x1] of one target row, the first at texel (u, v) in 16.16.
void drawSpan(const Sampling& k, std::uint32_t* row, int x0, int x1, std::int64_t u, std::int64_t v,
              bool grouped) {
    for (int x = x0; x <= x1; ++x, u += k.stepU, v += k.stepV) {
        // The row's interior pixels, eight at a time: found once, as there is one run of them.
        if (grouped && x + GROUP - 1 <= x1 && interior(k, u, v)) {
            grouped = false;
            const int groups = interiorRun(k, u, v, x1 - x + 1) / GROUP;
            drawRun(k, row + x, groups, u, v);
            x += groups * GROUP;
            u += groups * GROUP * k.stepU;
            v += groups * GROUP * k.stepV;
        }
        if (x > x1) {
            break;
        }
        if (u < 0 || v < 0 || u >= k.wideFixed || v >= k.highFixed) {
            continue;
        }
        std::uint32_t rb = 0; // red and blue of the premultiplied source, in 16-bit lanes
        std::uint32_t ag = 0; // green and alpha
        if (k.smooth) {
            // Between the four texel centres around the point, clamped at the picture's edge.
            const std::int64_t us = u - 32768;
            const std::int64_t vs = v - 32768;
            const int tx = static_cast<int>(us >> 16);
            const int ty = static_cast<int>(vs >> 16);
            const Weights w = weightsAt(us, vs);
            std::size_t i00 = 0;
            std::size_t i10 = 0;
            std::size_t i01 = 0;
            std::size_t i11 = 0;
            if (tx >= 0 && ty >= 0 && tx < k.lastX && ty < k.lastY) {
                i00 = static_cast<std::size_t>(ty) * k.stride + static_cast<std::size_t>(tx);
                i10 = i00 + 1;
                i01 = i00 + k.stride;
                i11 = i01 + 1;
            } else {
                const auto xa = static_cast<std::size_t>(std::clamp(tx, 0, k.lastX));
                const auto xb = static_cast<std::size_t>(std::clamp(tx + 1, 0, k.lastX));
                const auto ya = static_cast<std::size_t>(std::clamp(ty, 0, k.lastY)) * k.stride;
                const auto yb = static_cast<std::size_t>(std::clamp(ty + 1, 0, k.lastY)) * k.stride;
                i00 = ya + xa;
                i10 = ya + xb;
                i01 = yb + xa;
                i11 = yb + xb;
            }
            const std::uint32_t p00 = texel(k.rgba, i00);
            const std::uint32_t p10 = texel(k.rgba, i10);
            const std::uint32_t p01 = texel(k.rgba, i01);
            const std::uint32_t p11 = texel(k.rgba, i11);
            rb = (((p00 & LANES) * w.w00 + (p10 & LANES) * w.w10 + (p01 & LANES) * w.w01 +
                   (p11 & LANES) * w.w11) >>
                  8U) &
                 LANES;
            ag = ((((p00 >> 8U) & LANES) * w.w00 + ((p10 >> 8U) & LANES) * w.w10 +
                   ((p01 >> 8U) & LANES) * w.w01 + ((p11 >> 8U) & LANES) * w.w11) >>
                  8U) &
                 LANES;
        } else {
            const int tx = std::min(static_cast<int>(u >> 16), k.lastX);
            const int ty = std::min(static_cast<int>(v >> 16), k.lastY);
            const std::uint32_t p =
                texel(k.rgba, static_cast<std::size_t>(ty) * k.stride + static_cast<std::size_t>(tx));
            rb = p & LANES;
            ag = (p >> 8U) & LANES;
        }
        if ((rb | ag) == 0) {
            continue;
        }
        row[x] = blendPixel(rb, ag, k.fade, row[x]);
    }
}

// Whether pixels [x, x + n) of a row starting at texel (u, v) read only empty texels: the box
// of texels their samples touch (with the right and lower neighbours when smooth, clamped at the
// picture's edge like the reads) lies in empty blocks.
bool emptyPixels(const Sampling& k, const EmptyBlocks& blocks, std::int64_t u, std::int64_t v, int n) {
    const std::int64_t u1 = u + (n - 1) * k.stepU;
    const std::int64_t v1 = v + (n - 1) * k.stepV;
    const std::int64_t shift = k.smooth ? 32768 : 0;
    const int extra = k.smooth ? 1 : 0;
    const auto texelOf = [shift](std::int64_t fixed) {
        return static_cast<int>(std::clamp<std::int64_t>((fixed - shift) >> 16, -1, 1 << 30));
    };
    const int tx0 = texelOf(std::min(u, u1));
    const int tx1 = texelOf(std::max(u, u1)) + extra;
    const int ty0 = texelOf(std::min(v, v1));
    const int ty1 = texelOf(std::max(v, v1)) + extra;
    return k.transposed ? blocks.empty(ty0, tx0, ty1, tx1) : blocks.empty(tx0, ty0, tx1, ty1);
}

// Cuts a row's span [x0, x1] (its first pixel at texel (u, v)) to what is not empty, eight pixels
// at a time and then one by one from both ends; false when nothing is left. What is cut would
// have left the target as it was, so the pixels drawn are the same.
bool cutToBlocks(const Sampling& k, const EmptyBlocks& blocks, int& x0, int& x1, std::int64_t& u,
                 std::int64_t& v) {
    while (x0 + GROUP - 1 <= x1 && emptyPixels(k, blocks, u, v, GROUP)) {
        x0 += GROUP;
        u += GROUP * k.stepU;
        v += GROUP * k.stepV;
    }
    while (x0 <= x1 && emptyPixels(k, blocks, u, v, 1)) {
        ++x0;
        u += k.stepU;
        v += k.stepV;
    }
    if (x0 > x1) {
        return false;
    }
    const auto at = [&](int x, std::int64_t step) {
        return (x - x0) * step;
    };
    while (x1 - GROUP + 1 >= x0 &&
           emptyPixels(k, blocks, u + at(x1 - GROUP + 1, k.stepU), v + at(x1 - GROUP + 1, k.stepV), GROUP)) {
        x1 -= GROUP;
    }
    while (x1 > x0 && emptyPixels(k, blocks, u + at(x1, k.stepU), v + at(x1, k.stepV), 1)) {
        --x1;
    }
    return true;
}

} // namespace

EmptyBlocks::EmptyBlocks(const PixelImage& pixels) {
    if (pixels.empty()) {
        return;
    }
    columns_ = (pixels.width + SIZE - 1) / SIZE;
    rows_ = (pixels.height + SIZE - 1) / SIZE;
    lastX_ = pixels.width - 1;
    lastY_ = pixels.height - 1;
    empty_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 1);
    const double centreX = pixels.width / 2.0;
    const double centreY = pixels.height / 2.0;
    double farthest = 0.0;
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.rgba.data() + static_cast<std::size_t>(y) * pixels.stride();
        for (int x = 0; x < pixels.width; ++x) {
            std::uint32_t p = 0;
            std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, sizeof p);
            if (p != 0) {
                empty_[static_cast<std::size_t>(y / SIZE) * static_cast<std::size_t>(columns_) +
                       static_cast<std::size_t>(x / SIZE)] = 0;
                const double dx = std::max(std::abs(x - centreX), std::abs(x + 1 - centreX));
                const double dy = std::max(std::abs(y - centreY), std::abs(y + 1 - centreY));
                farthest = std::max(farthest, dx * dx + dy * dy);
            }
        }
    }
    reach_ = std::sqrt(farthest);
    if (static_cast<std::int64_t>(pixels.width) * pixels.height < TRANSPOSED_FROM) {
        return;
    }
    transposed_.width = pixels.height;
    transposed_.height = pixels.width;
    transposed_.rgba.resize(pixels.rgba.size());
    // In tiles, so that both the rows read and the rows written stay in the cache.
    constexpr int TILE = 16;
    for (int ty = 0; ty < pixels.height; ty += TILE) {
        for (int tx = 0; tx < pixels.width; tx += TILE) {
            for (int y = ty; y < std::min(ty + TILE, pixels.height); ++y) {
                for (int x = tx; x < std::min(tx + TILE, pixels.width); ++x) {
                    std::memcpy(transposed_.rgba.data() +
                                    (static_cast<std::size_t>(x) * transposed_.width + y) * 4,
                                pixels.rgba.data() + (static_cast<std::size_t>(y) * pixels.width + x) * 4, 4);
                }
            }
        }
    }
}

bool EmptyBlocks::empty(int x0, int y0, int x1, int y1) const {
    if (columns_ == 0) {
        return false;
    }
    const int bx0 = std::clamp(x0, 0, lastX_) / SIZE;
    const int bx1 = std::clamp(x1, 0, lastX_) / SIZE;
    const int by0 = std::clamp(y0, 0, lastY_) / SIZE;
    const int by1 = std::clamp(y1, 0, lastY_) / SIZE;
    for (int by = by0; by <= by1; ++by) {
        for (int bx = bx0; bx <= bx1; ++bx) {
            if (empty_[static_cast<std::size_t>(by) * static_cast<std::size_t>(columns_) +
                       static_cast<std::size_t>(bx)] == 0) {
                return false;
            }
        }
    }
    return true;
}

void AffineBlit::blendUpright(const Target& target, const PixelImage& image, int sx, int sy, int w, int h,
                              int dx, int dy, std::uint8_t alpha) {
    if (target.pixels == nullptr || image.empty() || alpha == 0) {
        return;
    }
    // Cut to the source image and to the target, moving both corners together.
    const int left = std::max(-sx, -dx);
    if (left > 0) {
        sx += left;
        dx += left;
        w -= left;
    }
    const int above = std::max(-sy, -dy);
    if (above > 0) {
        sy += above;
        dy += above;
        h -= above;
    }
    w = std::min({w, image.width - sx, target.width - dx});
    h = std::min({h, image.height - sy, target.height - dy});
    if (w <= 0 || h <= 0) {
        return;
    }
    const std::uint32_t fade = alpha + (alpha >> 7U);
    auto* rows = reinterpret_cast<std::uint8_t*>(target.pixels);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* texels =
            image.rgba.data() + (static_cast<std::size_t>(sy + r) * static_cast<std::size_t>(image.width) +
                                 static_cast<std::size_t>(sx)) *
                                    4;
        auto* out =
            reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(dy + r) * target.pitch) + dx;
        blendRow(texels, out, w, fade);
    }
}

void AffineBlit::draw(const Target& target, const Source& source, const Affine& texelToPixel,
                      std::uint8_t alpha, bool smooth) {
    drawWith(target, source, texelToPixel, alpha, smooth, Pixels::Grouped);
}

void AffineBlit::drawWith(const Target& target, const Source& source, const Affine& texelToPixel,
                          std::uint8_t alpha, bool smooth, Pixels pixels) {
    const PixelImage* image = source.pixels;
    if (image == nullptr || image->empty() || target.pixels == nullptr || alpha == 0 ||
        texelToPixel.determinant() == 0.0) {
        return;
    }
    double wide = std::min(source.texelsWide, static_cast<double>(image->width));
    double high = std::min(source.texelsHigh, static_cast<double>(image->height));
    if (wide <= 0.0 || high <= 0.0) {
        return;
    }
    Affine toTexel = texelToPixel.inverted();
    const Rect bounds = texelToPixel.mapRect({0.0, 0.0, wide, high});
    // Rows walking more down the picture than across read its transposed copy across: u and v
    // trade places, every step of the sampling stays the same number, so the pixels are equal.
    const bool transposed = source.blocks != nullptr && source.blocks->transposed() != nullptr &&
                            std::abs(toTexel.b) > std::abs(toTexel.a);
    if (transposed) {
        image = source.blocks->transposed();
        std::swap(wide, high);
        toTexel = {toTexel.b, toTexel.a, toTexel.d, toTexel.c, toTexel.ty, toTexel.tx};
    }
    const int top = std::max(0, static_cast<int>(std::floor(bounds.y)));
    const int bottom = std::min(target.height - 1, static_cast<int>(std::ceil(bounds.bottom())));
    Sampling k;
    k.rgba = image->rgba.data();
    k.stride = static_cast<std::size_t>(image->width);
    k.lastX = image->width - 1;
    k.lastY = image->height - 1;
    k.wideFixed = static_cast<std::int64_t>(wide * ONE);
    k.highFixed = static_cast<std::int64_t>(high * ONE);
    k.stepU = static_cast<std::int64_t>(std::llround(toTexel.a * ONE));
    k.stepV = static_cast<std::int64_t>(std::llround(toTexel.b * ONE));
    k.aheadU = static_cast<std::int64_t>(std::llround(toTexel.c * ONE * AHEAD));
    k.aheadV = static_cast<std::int64_t>(std::llround(toTexel.d * ONE * AHEAD));
    k.fade = alpha + (alpha >> 7U);
    k.smooth = smooth;
    k.transposed = transposed;
    // The grouped lanes hold positions and indices in 32 bits.
    constexpr std::int64_t LIMIT = std::int64_t{1} << 30;
    const bool grouped = pixels != Pixels::OneByOne && smooth && k.wideFixed < LIMIT && k.highFixed < LIMIT &&
                         std::abs(k.stepU) < (LIMIT >> 6) && std::abs(k.stepV) < (LIMIT >> 6) &&
                         static_cast<std::int64_t>(image->width) * image->height < LIMIT;
#ifdef KEYRUSH_AFFINE_GATHERS
    k.gathers = pixels == Pixels::Grouped && __builtin_cpu_supports("avx2");
#endif
    auto* rows = reinterpret_cast<std::uint8_t*>(target.pixels);

    // Row by row, each whole: the texels of one row lie on a line, so the gathers walk a stream
    // the caches follow at any angle (columns of a band measured slower, up to 1.7 times at 0).
    for (int y = top; y <= bottom; ++y) {
        const double yc = y + 0.5;
        // Texel coordinates at the centre of the row's pixel x are u0 + x * a, v0 + x * b.
        const double u0 = toTexel.c * yc + toTexel.tx + toTexel.a * 0.5;
        const double v0 = toTexel.d * yc + toTexel.ty + toTexel.b * 0.5;
        double first = 0.0;
        double last = target.width - 1.0;
        if (!narrow(u0, toTexel.a, wide, first, last) || !narrow(v0, toTexel.b, high, first, last)) {
            continue;
        }
        // A sample reads texels at most a texel and a half from it (its bilinear neighbours,
        // clamped at the edge), so past the picture's reach plus two nothing shows.
        double round0 = first;
        double round1 = last;
        if (source.blocks != nullptr && source.blocks->built() &&
            !narrowToCircle(u0, toTexel.a, v0, toTexel.b, image->width / 2.0, image->height / 2.0,
                            source.blocks->reach() + 2.0, round0, round1)) {
            continue;
        }
        int x0 = static_cast<int>(first);
        int x1 = static_cast<int>(last);
        std::int64_t u = static_cast<std::int64_t>(std::llround((u0 + toTexel.a * x0) * ONE));
        std::int64_t v = static_cast<std::int64_t>(std::llround((v0 + toTexel.b * x0) * ONE));
        // Stepped to the circle from the same start, so every pixel keeps its position.
        const auto ahead = static_cast<std::int64_t>(round0 - first);
        x0 += static_cast<int>(ahead);
        u += ahead * k.stepU;
        v += ahead * k.stepV;
        x1 = std::min(x1, static_cast<int>(round1));
        if (source.blocks != nullptr && !cutToBlocks(k, *source.blocks, x0, x1, u, v)) {
            continue;
        }
        auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * target.pitch);
        drawSpan(k, row, x0, x1, u, v, grouped);
    }
}

} // namespace platform
