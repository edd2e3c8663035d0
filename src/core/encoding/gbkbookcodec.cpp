// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/gbkbookcodec.h"

#include <cstring>

namespace
{

constexpr ushort Euro = 0x20AC;
// The euro sign as Windows' GBK writes it, and as GB18030 does.
constexpr uchar WindowsEuro = 0x80;
const char Gb18030Euro[] = "\xA2\xE3";

bool isLead(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isFourByteDigit(uchar b)
{
    return b >= 0x30 && b <= 0x39;
}

// The length of the byte sequence at `p` that the GB18030 decoder takes as one, whether it reads
// a character or a replacement from it; 0 when the bytes end before it is complete. These are
// the decoder's own bounds, found by comparing them with it over every sequence of up to four of
// the bytes that decide them: a lead byte whose next bytes break off is taken alone, and the
// bytes after it are read afresh.
int sequenceLength(const uchar *p, qsizetype left)
{
    if (!isLead(p[0]))
        return 1; // ASCII, 0x80 or 0xFF
    if (left < 2)
        return 0;
    const uchar second = p[1];
    if (isFourByteDigit(second)) {
        if (left < 3)
            return 0;
        if (!isLead(p[2]))
            return 1;
        if (left < 4)
            return 0;
        return isFourByteDigit(p[3]) ? 4 : 1;
    }
    // 0xFF after a lead is taken with it (and read as a replacement).
    return second >= 0x40 && second != 0x7F ? 2 : 1;
}

} // namespace

GbkBookCodec::GbkBookCodec() : m_gb18030(QTextCodec::codecForName("GB18030")) {}

QTextCodec *GbkBookCodec::instance()
{
    // Registered with Qt by the constructor, which also deletes it when the process ends.
    static GbkBookCodec *const codec = new GbkBookCodec;
    return codec;
}

QByteArray GbkBookCodec::name() const
{
    return QByteArrayLiteral("GB18030-GBK");
}

int GbkBookCodec::mibEnum() const
{
    // No registered number: a negative one, as Qt gives its own codecs that have none.
    return -54936;
}

// The bytes are read as GB18030 in one call, each 0x80 that stands where a character begins
// given as the GB18030 euro sign instead; the bytes around it then read as they would around
// 0x80, which GB18030 also takes alone.
QString GbkBookCodec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    QByteArray joined;
    const char *bytes = in;
    qsizetype size = qMax(length, 0);
    if (state && state->remainingChars > 0) {
        for (int i = 0; i < state->remainingChars; ++i)
            joined.append(char(state->state_data[0] >> (8 * i) & 0xFF));
        joined.append(in, int(size));
        bytes = joined.constData();
        size = joined.size();
        state->remainingChars = 0;
        state->state_data[0] = 0;
    }
    const auto *p = reinterpret_cast<const uchar *>(bytes);
    qsizetype i = 0;
    if (!std::memchr(bytes, WindowsEuro, size_t(size))) {
        // Nothing to give instead: GB18030 reads it all, and drops a cut character at the end.
        if (!state)
            return m_gb18030->toUnicode(bytes, int(size));
        // Only the end is walked, to hold back a cut character: one begins after any byte below
        // 0x30, which stands alone in GB18030.
        i = size;
        while (i > 0 && p[i - 1] >= 0x30)
            --i;
    }
    QByteArray substituted;
    qsizetype copied = 0; // bytes of the input already in `substituted`
    while (i < size) {
        if (p[i] < WindowsEuro) {
            ++i;
            continue;
        }
        if (p[i] == WindowsEuro) {
            if (substituted.isEmpty())
                substituted.reserve(int(size + 16));
            substituted.append(bytes + copied, int(i - copied)).append(Gb18030Euro, 2);
            copied = ++i;
            continue;
        }
        const int n = sequenceLength(p + i, size - i);
        if (n == 0)
            break; // cut at the end: held for the next call, or dropped
        i += n;
    }
    const qsizetype whole = i;
    if (state && whole < size) {
        for (qsizetype k = whole; k < size; ++k)
            state->state_data[0] |= uint(p[k]) << (8 * (k - whole));
        state->remainingChars = int(size - whole);
    }
    if (substituted.isEmpty())
        return m_gb18030->toUnicode(bytes, int(whole));
    substituted.append(bytes + copied, int(whole - copied));
    return m_gb18030->toUnicode(substituted);
}

QByteArray GbkBookCodec::convertFromUnicode(const QChar *in, int length,
                                            ConverterState *state) const
{
    if (!state)
        return m_gb18030->fromUnicode(in, length);
    // The GB18030 encoder keeps state of its own in the state it is given; this one is the
    // caller's and only learns what could not be encoded.
    ConverterState own(state->flags & ConvertInvalidToNull);
    const QByteArray bytes = m_gb18030->fromUnicode(in, length, &own);
    state->invalidChars += own.invalidChars;
    return bytes;
}

QList<QByteArray> GbkBookCodec::spellings(const QString &text)
{
    QTextCodec *codec = instance();
    if (text.isEmpty() || !codec->canEncode(text))
        return {};
    QList<QByteArray> forms{codec->fromUnicode(text)};
    const QChar euro(Euro);
    if (text.contains(euro)) {
        QByteArray windows;
        const QStringList parts = text.split(euro);
        for (int k = 0; k < parts.size(); ++k) {
            if (k > 0)
                windows.append(char(WindowsEuro));
            windows.append(codec->fromUnicode(parts.at(k)));
        }
        forms.append(windows);
    }
    return forms;
}
