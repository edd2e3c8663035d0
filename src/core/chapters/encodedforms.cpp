// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/encodedforms.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{

// Every character QString::trimmed takes for white space, beyond ASCII.
const char16_t WideSpaces[] = {0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                               0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                               0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

// The byte sequences of one and two bytes that a double-byte codec decodes to each single
// character, found once per codec by decoding them all: the character's code point and the
// sequence's index in the order they are tried (the single bytes from 0x80, then the pairs),
// sorted, so that a character's sequences stand together in that order. Some twenty thousand
// entries, made without an allocation each: the first paging of a GBK book waits for them.
struct ReverseEntry {
    char32_t character;
    quint16 sequence;
    bool operator<(const ReverseEntry &other) const
    {
        return character != other.character ? character < other.character
                                            : sequence < other.sequence;
    }
};
using Reverse = std::vector<ReverseEntry>;

// The table tries 128 single bytes, then 126 lead bytes with 191 trail bytes each: 128 + 24066 =
// 24194 sequences. The highest index, 24193, must fit the quint16 that ReverseEntry keeps it in.
constexpr int SingleBytes = 0x100 - 0x80;
constexpr int TrailBytes = 0xfe - 0x40 + 1;
constexpr int SequenceCount = SingleBytes + (0xfe - 0x81 + 1) * TrailBytes;

// Turns an index back into its bytes, so the table can store two bytes an entry instead of a
// QByteArray. Index 0 is the byte 0x80; index 128 is pair 0, 81 40; index 319 is pair 191, which
// moves on to the next lead byte, 82 40.
QByteArray sequenceAt(int index)
{
    if (index < SingleBytes)
        return QByteArray(1, char(0x80 + index));
    const int pair = index - SingleBytes;
    QByteArray bytes(2, Qt::Uninitialized);
    bytes[0] = char(0x81 + pair / TrailBytes);
    bytes[1] = char(0x40 + pair % TrailBytes);
    return bytes;
}

// Builds a codec's table on the first request and shares it from then on, keyed by the codec's
// name. The lock is held through the build, so a second thread asking meanwhile waits for the
// finished table instead of making its own.
std::shared_ptr<const Reverse> reverseTable(QTextCodec *codec)
{
    static std::mutex lock;
    static QHash<QByteArray, std::shared_ptr<const Reverse>> tables;
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = tables.constFind(codec->name());
    if (found != tables.constEnd())
        return found.value();
    // Each on a line of its own: a line end is no trail byte, so no sequence takes it.
    QByteArray all;
    // At most two bytes and a line end for each sequence.
    all.reserve(SequenceCount * 3);
    for (int i = 0; i < SequenceCount; ++i)
        all.append(sequenceAt(i)).append('\n');
    const QString decoded = codec->toUnicode(all);
    auto table = std::make_shared<Reverse>();
    // Line i of the decoded text is taken for sequence i, which holds only while no line end was
    // lost or added. Otherwise the table stays empty, and characterForms has just the codec's own
    // encoding to give.
    if (decoded.count(QLatin1Char('\n')) == SequenceCount) {
        table->reserve(size_t(SequenceCount));
        const QChar *const text = decoded.constData();
        int from = 0;
        for (int i = 0; i < SequenceCount; ++i) {
            const int end = decoded.indexOf(QLatin1Char('\n'), from);
            const int size = end - from;
            const QChar *c = text + from;
            // Moved on before the tests below, because a skipped line leaves the loop body early
            // and the next index must still meet the next line.
            from = end + 1;
            char32_t character = 0;
            if (size == 1)
                character = c[0].unicode();
            else if (size == 2 && c[0].isHighSurrogate() && c[1].isLowSurrogate())
                character = QChar::surrogateToUcs4(c[0], c[1]);
            else
                continue;
            // U+FFFD marks bytes the codec could not decode, so they are no way of writing a
            // character.
            if (c[0] != QChar::ReplacementCharacter)
                table->push_back({character, quint16(i)});
        }
        // characterForms looks characters up by binary search, which needs this order.
        std::sort(table->begin(), table->end());
    }
    tables.insert(codec->name(), table);
    return table;
}

} // namespace

EncodedForms::Layout EncodedForms::layoutOf(QTextCodec *codec)
{
    const QByteArray name = codec->name();
    if (name == "UTF-8")
        return Layout::Utf8;
    if (name == "UTF-16BE")
        return Layout::Utf16BE;
    // Tested after UTF-16BE, which has the same prefix: any other UTF-16 name counts as
    // little-endian.
    if (name.startsWith("UTF-16"))
        return Layout::Utf16LE;
    return Layout::Bytes;
}

bool EncodedForms::isDoubleByte(const QByteArray &name)
{
    return name == "GBK" || name == "GB18030" || name == "GB18030-GBK" || name == "GB2312" ||
           name.startsWith("Big5");
}

QStringList EncodedForms::characters(const QString &text)
{
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            out.append(text.mid(i, 2));
            ++i;
        } else {
            out.append(text.mid(i, 1));
        }
    }
    return out;
}

QList<QByteArray> EncodedForms::characterForms(QTextCodec *codec, const QString &c)
{
    if (layoutOf(codec) == Layout::Utf8)
        return {c.toUtf8()};
    // Without IgnoreHeader a codec may put a byte-order mark in front, and the form would then
    // match nothing inside a line.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec->fromUnicode(c.constData(), c.size(), &state);
    QList<QByteArray> forms;
    // For a character it lacks, a codec writes a substitute and counts it in invalidChars. Taking
    // those bytes as a form would find the substitute's lines instead.
    if (state.invalidChars == 0 && !bytes.isEmpty())
        forms.append(bytes);
    const bool single =
        c.size() == 1 || (c.size() == 2 && c.at(0).isHighSurrogate() && c.at(1).isLowSurrogate());
    // fromUnicode gives one encoding only; the table adds the other one- and two-byte sequences
    // that decode to the same character.
    if (isDoubleByte(codec->name()) && single) {
        const std::shared_ptr<const Reverse> table = reverseTable(codec);
        const char32_t character = c.size() == 1 ? c.at(0).unicode() : c.toUcs4().front();
        // Sequence 0 is the lowest possible, so the search lands on the character's first entry
        // and the loop walks through the rest of them.
        for (auto at = std::lower_bound(table->cbegin(), table->cend(), ReverseEntry{character, 0});
             at != table->cend() && at->character == character; ++at) {
            const QByteArray other = sequenceAt(at->sequence);
            if (!forms.contains(other))
                forms.append(other);
        }
    }
    return forms;
}

QList<QByteArray> EncodedForms::stringForms(QTextCodec *codec, const QString &text, bool *writable)
{
    constexpr int MaxForms = 8;
    // One empty form to extend: each character multiplies the list by its own number of forms.
    QList<QByteArray> forms{QByteArray()};
    *writable = true;
    for (const QString &c : characters(text)) {
        const QList<QByteArray> each = characterForms(codec, c);
        if (each.isEmpty()) {
            *writable = false; // no line of the book can hold it
            return {};
        }
        // Three characters of two forms each make 8 and are kept; a fourth would make 16, so the
        // result is empty while writable stays true.
        if (forms.size() * each.size() > MaxForms)
            return {};
        QList<QByteArray> next;
        for (const QByteArray &f : qAsConst(forms)) {
            for (const QByteArray &e : each)
                next.append(f + e);
        }
        forms = next;
    }
    return forms;
}

std::vector<QByteArray> EncodedForms::needleForms(QTextCodec *codec, const QStringList &strings,
                                                  bool *usable)
{
    std::vector<QByteArray> needles;
    *usable = true;
    for (const QString &string : strings) {
        if (string.contains(QChar::ReplacementCharacter)) {
            *usable = false; // undecodable bytes become U+FFFD: no bytes to look for
            return {};
        }
        bool writable = true;
        QList<QByteArray> forms = stringForms(codec, string, &writable);
        if (!writable)
            continue;
        // Too many combinations: a line that holds the string also holds each of its characters,
        // so searching for the one with the fewest forms lets more lines through but misses none.
        if (forms.isEmpty()) {
            for (const QString &c : characters(string)) {
                const QList<QByteArray> each = characterForms(codec, c);
                if (!each.isEmpty() && (forms.isEmpty() || each.size() < forms.size()))
                    forms = each;
            }
        }
        for (const QByteArray &f : qAsConst(forms))
            needles.push_back(f);
    }
    return needles;
}

EncodedForms EncodedForms::ofCharacters(QTextCodec *codec, const QString &text)
{
    EncodedForms set;
    for (const QString &c : characters(text)) {
        for (const QByteArray &form : characterForms(codec, c))
            set.add(form);
    }
    return set;
}

EncodedForms EncodedForms::wideSpaces(QTextCodec *codec)
{
    QString spaces;
    for (const char16_t c : WideSpaces)
        spaces.append(QChar(c));
    return ofCharacters(codec, spaces);
}

// One bit for each of the 65536 values of two bytes, in 1024 words of 64.
EncodedForms::EncodedForms() : m_pairs(65536 / 64, 0) {}

void EncodedForms::add(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_empty = false;
    const uchar first = uchar(bytes.at(0));
    // A single byte needs no pair bit or group, as at() answers from m_single before it looks at a
    // second byte.
    if (bytes.size() == 1) {
        m_single[first] = true;
        return;
    }
    const unsigned pair = unsigned(first) << 8 | uchar(bytes.at(1));
    // For a form starting E7 AC the pair is 0xE7AC, 59308, which is bit 44 of word 926. at() must
    // work out word and bit the same way.
    m_pairs[pair / 64] |= quint64(1) << (pair % 64);
    std::vector<QByteArray> &group = m_groups[first];
    if (std::find(group.cbegin(), group.cend(), bytes) == group.cend())
        group.push_back(bytes);
}

// Called by at() once the pair bit is set, so p is before end. The bit vouches for two bytes only:
// with E7 AC AC in the set, E7 AC 80 passes it too and is turned down here by the full comparison.
// A sequence cut off by end does not match.
int EncodedForms::longerAt(const uchar *p, const uchar *end) const
{
    for (const QByteArray &f : m_groups[*p]) {
        const qint64 n = f.size();
        if (end - p >= n && std::memcmp(p, f.constData(), size_t(n)) == 0)
            return int(n);
    }
    return 0;
}
