// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// The byte search that paging spends its time in. Every variant gives the first place in
// [p, end) where the encoded heading mark (two or three bytes) starts, or where a '\r' is
// followed by anything but '\n' (text mode may drop such a '\r' and so join the bytes around
// it); `end` when there is neither. Only marks lying wholly inside the range are found.
namespace ByteSearch
{

using Search = const char *(*)(const char *p, const char *end, const QByteArray &mark);

// One byte a step (the reference), 16, 32 and 64 bytes a step. A wider variant finishes the
// last bytes with the narrower ones.
enum class Variant { Scalar, Sse2, Avx2, Avx512 };

// The search of one variant alone, or null where this build or this processor cannot run it.
Search variant(Variant which);
const char *variantName(Variant which);

// The search paging uses: the widest variant the processor runs, or at most SSE2 when
// `wide` is false.
const char *findCandidate(const char *p, const char *end, const QByteArray &mark, bool wide);

} // namespace ByteSearch
