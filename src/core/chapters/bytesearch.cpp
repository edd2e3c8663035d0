// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/bytesearch.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
// Finds the next heading mark or lone '\r' in a block of bytes, at the widest step available. Each
// vector width has a step function, which tests whole blocks and advances the caller's pointer,
// and a wrapper, which hands the leftover bytes to the next narrower search, down to the byte
// loop. These macros settle which widths are compiled; processor checks, cached after their first
// use, settle which of the wider ones may run. Nothing else is kept between calls.
#define QB_SSE2_SEARCH 1
#endif
#if defined(QB_SSE2_SEARCH) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QB_AVX2_SEARCH 1
#define QB_AVX512_SEARCH 1
#endif

namespace ByteSearch
{
namespace
{

const char *findScalar(const char *p, const char *end, const QByteArray &mark)
{
    const int markLength = mark.size();
    for (; p < end; ++p) {
        // A '\r' in the last byte is not reported, as the byte after it is outside the range.
        if (*p == '\r' && end - p > 1 && p[1] != '\n')
            return p;
        // The length test comes first so that memcmp never reads past `end`.
        if (end - p >= markLength && std::memcmp(p, mark.constData(), size_t(markLength)) == 0)
            return p;
    }
    return end;
}

#ifdef QB_SSE2_SEARCH
// 16 bytes a step. Returns the candidate, or null with `p` moved to where fewer than 18
// bytes are left.
inline const char *sse2Steps(const char *&p, const char *end, const QByteArray &mark)
{
    // The mark must have two or three bytes: the first two are read unconditionally, and a fourth
    // would not be compared.
    const int markLength = mark.size();
    const __m128i m0 = _mm_set1_epi8(mark.at(0));
    const __m128i m1 = _mm_set1_epi8(mark.at(1));
    const __m128i m2 = _mm_set1_epi8(markLength > 2 ? mark.at(2) : '\0');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // The load at p + 2 reaches p + 17, so 18 bytes must remain even though a step advances by 16.
    while (end - p >= 18) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        // Bit i is set where byte i and the byte after it both match, so a mark that straddles two
        // steps is found in the step where it starts.
        __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(a, m0), _mm_cmpeq_epi8(b, m1));
        if (markLength > 2) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2));
            hits = _mm_and_si128(hits, _mm_cmpeq_epi8(c, m2));
        }
        // andnot inverts its first operand: '\r' here and not '\n' next.
        const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(a, cr));
        const int mask = _mm_movemask_epi8(_mm_or_si128(hits, loneCr));
        // The lowest set bit is the earliest place: a mask of 0x28 has bits 3 and 5 set and gives
        // p + 3.
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
    return nullptr;
}

const char *findSse2(const char *p, const char *end, const QByteArray &mark)
{
    if (const char *hit = sse2Steps(p, end, mark))
        return hit;
    // `p` was advanced by reference, so only the last bytes, at most 17, are searched one by one.
    return findScalar(p, end, mark);
}
#endif

#ifdef QB_AVX2_SEARCH
// 32 bytes a step, on processors that have AVX2. Returns the candidate, or null with `p`
// moved to where fewer than 34 bytes are left.
__attribute__((target("avx2"))) const char *avx2Steps(const char *&p, const char *end,
                                                      const QByteArray &mark)
{
    const bool threeBytes = mark.size() > 2;
    const __m256i m0 = _mm256_set1_epi8(mark.at(0));
    const __m256i m1 = _mm256_set1_epi8(mark.at(1));
    const __m256i m2 = _mm256_set1_epi8(threeBytes ? mark.at(2) : '\0');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const char *q = p;
    // 32 bytes plus the two that the load at q + 2 reads beyond them.
    while (end - q >= 34) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 1));
        __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(a, m0), _mm256_cmpeq_epi8(b, m1));
        if (threeBytes) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 2));
            hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(c, m2));
        }
        const __m256i loneCr =
            _mm256_andnot_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(a, cr));
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_or_si256(hits, loneCr)));
        if (mask) {
            p = q;
            return q + __builtin_ctz(mask);
        }
        q += 32;
    }
    // Without this the narrower search would start again from the beginning of the range.
    p = q;
    return nullptr;
}

const char *findAvx2(const char *p, const char *end, const QByteArray &mark)
{
    if (const char *hit = avx2Steps(p, end, mark))
        return hit;
    // At most 33 bytes are left: one SSE2 step takes 16 and the byte loop the other 17.
    return findSse2(p, end, mark);
}

bool haveAvx2()
{
    // The processor is asked once; later calls read the stored answer.
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

#ifdef QB_AVX512_SEARCH
// 64 bytes a step, on processors with AVX-512BW. The comparisons go straight into bit masks,
// each narrowing the one before, so a step costs about as many instructions as 16 bytes of the
// AVX2 search: paging a book spends most of its own time here. Returns the candidate, or null
// with `p` moved to where fewer than 66 bytes are left.
__attribute__((target("avx512f,avx512bw"))) const char *avx512Steps(const char *&p, const char *end,
                                                                    const QByteArray &mark)
{
    const bool threeBytes = mark.size() > 2;
    const __m512i m0 = _mm512_set1_epi8(mark.at(0));
    const __m512i m1 = _mm512_set1_epi8(mark.at(1));
    const __m512i m2 = _mm512_set1_epi8(threeBytes ? mark.at(2) : '\0');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    const char *q = p;
    while (end - q >= 66) {
        const __m512i a = _mm512_loadu_si512(q);
        const __m512i b = _mm512_loadu_si512(q + 1);
        // The second comparison counts only where the first byte matched; elsewhere its mask bit
        // is 0.
        __mmask64 hits = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, m0), b, m1);
        if (threeBytes)
            hits = _mm512_mask_cmpeq_epi8_mask(hits, _mm512_loadu_si512(q + 2), m2);
        const __mmask64 loneCr = _mm512_mask_cmpneq_epi8_mask(_mm512_cmpeq_epi8_mask(a, cr), b, lf);
        const unsigned long long found = hits | loneCr;
        if (found) {
            p = q;
            // The mask has 64 bits, so this needs the long long form of the bit count.
            return q + __builtin_ctzll(found);
        }
        q += 64;
    }
    p = q;
    return nullptr;
}

const char *findAvx512(const char *p, const char *end, const QByteArray &mark)
{
    if (const char *hit = avx512Steps(p, end, mark))
        return hit;
    // With 65 bytes left, AVX2 takes 32, SSE2 16 and the byte loop 17.
    return findAvx2(p, end, mark);
}

bool haveAvx512()
{
    // Both are needed: the byte comparisons into masks belong to AVX-512BW, on top of the AVX-512F
    // base.
    static const bool have =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return have;
}
#endif

} // namespace

// SSE2 depends on the build alone, while the two wider ones also need the processor check, so
// callers must test for null before calling the result.
Search variant(Variant which)
{
    switch (which) {
    case Variant::Scalar:
        return &findScalar;
    case Variant::Sse2:
#ifdef QB_SSE2_SEARCH
        return &findSse2;
#else
        return nullptr;
#endif
    case Variant::Avx2:
#ifdef QB_AVX2_SEARCH
        return haveAvx2() ? &findAvx2 : nullptr;
#else
        return nullptr;
#endif
    case Variant::Avx512:
#ifdef QB_AVX512_SEARCH
        return haveAvx512() ? &findAvx512 : nullptr;
#else
        return nullptr;
#endif
    }
    return nullptr;
}

const char *variantName(Variant which)
{
    switch (which) {
    case Variant::Scalar:
        return "scalar";
    case Variant::Sse2:
        return "SSE2";
    case Variant::Avx2:
        return "AVX2";
    case Variant::Avx512:
        return "AVX-512";
    }
    return "";
}

const char *findCandidate(const char *p, const char *end, const QByteArray &mark, bool wide)
{
#ifdef QB_AVX512_SEARCH
    // Tried from widest to narrowest; with `wide` false both checks are skipped and the SSE2 or
    // byte search runs.
    if (wide && haveAvx512())
        return findAvx512(p, end, mark);
#endif
#ifdef QB_AVX2_SEARCH
    if (wide && haveAvx2())
        return findAvx2(p, end, mark);
#else
    Q_UNUSED(wide);
#endif
#ifdef QB_SSE2_SEARCH
    return findSse2(p, end, mark);
#else
    return findScalar(p, end, mark);
#endif
}

} // namespace ByteSearch
