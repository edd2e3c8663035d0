// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/encoding/bookencoding.h"

#include <QDebug>
#include <QFile>
#include <QSet>
#include <QTextCodec>

#include "core/encoding/gbkbookcodec.h"

#include <algorithm>
#include <iterator>

namespace
{

// Many downloaded GBK novels open with an ASCII title line, a web address or a row of '=';
// a sample of pure ASCII says nothing about the encoding, so a larger one decides then.
constexpr qint64 FallbackSampleSize = 64 * 1024;

// True when the sample holds no whole non-ASCII character and no invalid byte: ASCII alone,
// perhaps followed by the cut start of one character. A lone GBK lead byte at the end of the
// sample reads as such a start, so it is no evidence either way. A UTF-8 byte-order mark
// is evidence: the sample then decides as it always did.
bool carriesNoEvidence(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// An incomplete character at the end of the sample is held back by the converter state,
// not counted as invalid.
bool isValidUtf8(const QByteArray &sample)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(sample.constData(), sample.size(), &state);
    return state.invalidChars == 0;
}

// The beginning of the book that decides between GBK and Big5: up to this many bytes (the
// whole file when it is smaller), but no further than the line end after this many bytes of
// double-byte characters. Their readings part by far within a few hundred characters; a long
// ASCII preamble is read past.
constexpr qint64 Big5SampleSize = 64 * 1024;
constexpr int Big5SampleText = 4096;

// The thresholds of the Big5 decision, in per cent of the non-ASCII characters. Measured on Big5
// novels: none of the Big5 reading is broken and about half of the GBK reading is (punctuation
// and the commonest characters fall in GBK's user-defined area); on GBK novels, simplified or
// traditional, none of the GBK reading is broken and a few per cent of the Big5 reading is.
constexpr int MaxBig5BrokenPercent = 1;
constexpr int MinGbkBrokenPercent = 10;

// Big5 books are read with the Hong Kong superset: it reads every Big5 character as Big5 does
// and also the Hong Kong characters and the Big5-ETen symbols, where Big5 gives private-use
// characters.
QTextCodec *big5Codec()
{
    return QTextCodec::codecForName("Big5-HKSCS");
}

// GBK books are read as GB18030 (GbkBookCodec). The Big5 decision still weighs the GBK reading
// it was measured with, so that no book it decided before changes sides.
QTextCodec *gbkReading()
{
    return QTextCodec::codecForName("GBK");
}

// The 300 most frequent characters of modern Chinese text, then the traditional forms of those
// among them that have one.
const QSet<QChar> &commonCharacters()
{
    static const QSet<QChar> set = [] {
        QSet<QChar> characters;
        for (
            const QChar c : QStringLiteral(
                "的一是不了人我在有他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着"
                "下自之年过发后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好"
                "小部其些主样理心她本前开但因只从想实日军者意无力它与长把机十民第公此已工使情明性知"
                "全三又关点正业外将两高间由问很最重并物手应战向头文体政美相见被利什二等产或新己制身"
                "果加西斯月话合回特代内信表化老给世位次度门任常先海通教儿原东声提立及比员解水名真论"
                "处走义各入几口认条平系气题活尔更别打女变四神总何电数安少报才结反受目太量再感建务做"
                "接必场件计管期市直德资命山金指克许统区保至队形社便空决治展马科司五基眼书非则听白却"
                "界达光放强即像难且权思王象"
                "這個們來爲為國說説時會對於過發後裏裡種經麼學現當沒動還進樣開從實軍無與長機關點業將"
                "兩間問並應戰頭體見產話內給門兒東聲員論處義幾認條氣題爾別變總電數報結務場計資許統區"
                "隊決馬書則聽卻達強難權著"))
            characters.insert(c);
        return characters;
    }();
    return set;
}

// ICU's decoders report no invalid sequence through the converter state; each one stands in the
// text as a replacement character instead.
Big5Evidence::Reading readAs(QTextCodec *codec, const QByteArray &sample)
{
    Big5Evidence::Reading reading;
    const QSet<QChar> &common = commonCharacters();
    for (const QChar c : codec->toUnicode(sample)) {
        const ushort u = c.unicode();
        if (u < 0x80)
            continue;
        ++reading.characters;
        if (u == QChar::ReplacementCharacter || (u >= 0xE000 && u <= 0xF8FF))
            ++reading.broken;
        else if (common.contains(c))
            ++reading.common;
    }
    return reading;
}

QTextCodec *utf16ByByteOrderMark(const QByteArray &start)
{
    if (start.startsWith("\xFF\xFE"))
        return QTextCodec::codecForName("UTF-16LE");
    if (start.startsWith("\xFE\xFF"))
        return QTextCodec::codecForName("UTF-16BE");
    return nullptr;
}

// The start of the book that tells UTF-16 without a byte-order mark.
constexpr int Utf16SampleSize = 4096;
// Fewer code units than this tell too little: a file of fewer characters is read as before.
constexpr int MinUtf16Units = 8;
// The share of the sample's code units that must read as likely text in a Chinese novel, in per
// cent. Measured on real and generated novels, 4 KiB from every 997th byte: in UTF-16 without a
// mark at least 99.9 % read so in their own byte order, while UTF-8, GBK and Big5 text, read as
// UTF-16 of either order, gave at most 41 % (at most 66 % from 64 bytes, 88 % from 16).
constexpr int MinUtf16TextPercent = 95;

// Characters a Chinese novel is written in: ASCII text, Latin-1, general punctuation and the
// symbol blocks (arrows to dingbats), CJK punctuation and kana, the unified ideographs, the
// vertical and full-width forms. Read in the wrong byte order, a text's ASCII becomes U+xx00
// (ideographs for letters, but controls and unassigned codes for line ends and digits) and its
// ideographs spread over the whole plane.
bool isLikelyText(ushort u)
{
    if (u < 0x80)
        return u >= 0x20 ? u != 0x7F : u == '\t' || u == '\n' || u == '\r';
    return (u >= 0xA0 && u <= 0xFF) || (u >= 0x2000 && u <= 0x27BF) ||
           (u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF);
}

// How many code units of the sample read as likely text in the byte order; a surrogate pair
// counts when whole.
int likelyUnits(const QByteArray &sample, bool bigEndian)
{
    const auto *p = reinterpret_cast<const uchar *>(sample.constData());
    const int units = sample.size() / 2;
    const auto unit = [p, bigEndian](int i) {
        return bigEndian ? ushort(p[2 * i] << 8 | p[2 * i + 1])
                         : ushort(p[2 * i + 1] << 8 | p[2 * i]);
    };
    int likely = 0;
    for (int i = 0; i < units; ++i) {
        const ushort u = unit(i);
        if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unit(i + 1))) {
            likely += 2;
            ++i;
        } else if (isLikelyText(u)) {
            ++likely;
        }
    }
    return likely;
}

// The UTF-16 codec of the byte order in which the sample reads as text, if one does and the
// other does not; null otherwise.
QTextCodec *utf16WithoutMark(const QByteArray &sample)
{
    const int units = sample.size() / 2;
    if (units < MinUtf16Units)
        return nullptr;
    const int little = likelyUnits(sample, false);
    const int big = likelyUnits(sample, true);
    const int best = qMax(little, big);
    if (little == big || qint64(best) * 100 < qint64(units) * MinUtf16TextPercent)
        return nullptr;
    return QTextCodec::codecForName(little > big ? "UTF-16LE" : "UTF-16BE");
}

// The start of the book for the Big5 decision, ending at a line end when more follows, so that
// no character is cut: '\n' is never part of a GBK or Big5 character.
QByteArray big5Sample(QFile &file)
{
    if (!file.seek(0))
        return QByteArray();
    QByteArray sample = file.read(Big5SampleSize);
    int text = 0;
    for (int i = 0; i < sample.size(); ++i) {
        if (uchar(sample.at(i)) >= 0x80 && ++text == Big5SampleText) {
            const int end = sample.indexOf('\n', i);
            if (end > 0)
                sample.truncate(end + 1);
            return sample;
        }
    }
    if (!file.atEnd()) {
        const int end = sample.lastIndexOf('\n');
        if (end > 0)
            sample.truncate(end + 1);
    }
    return sample;
}

// Opens the book file for a decision; a missing file is logged.
bool openBookFile(QFile &file)
{
    if (!file.exists()) {
        qDebug() << QStringLiteral("以下文件未找到:\n%1").arg(file.fileName());
        return false;
    }
    return file.open(QIODevice::ReadOnly);
}

} // namespace

Big5Evidence weighBig5(const QByteArray &sample)
{
    Big5Evidence evidence;
    evidence.big5 = readAs(big5Codec(), sample);
    evidence.gbk = readAs(gbkReading(), sample);
    return evidence;
}

bool Big5Evidence::isBig5() const
{
    return qint64(big5.broken) * 100 <= qint64(big5.characters) * MaxBig5BrokenPercent &&
           gbk.broken > 0 &&
           qint64(gbk.broken) * 100 >= qint64(gbk.characters) * MinGbkBrokenPercent &&
           big5.common >= 2 * gbk.common + 3;
}

QTextCodec *GetCorrectTextCodec(const QString &fileName, int maxSize)
{
    QFile file(fileName);
    if (!openBookFile(file))
        return nullptr;
    // Neither byte-order mark begins valid UTF-8 or GBK.
    if (QTextCodec *utf16 = utf16ByByteOrderMark(file.peek(2)))
        return utf16;
    // UTF-16 without one: its ASCII has zero bytes, and its other text is no valid UTF-8. Valid
    // UTF-8 without zero bytes is left to the UTF-8 test: read as UTF-16, ASCII pairs up into
    // ideographs.
    const QByteArray wide = file.peek(Utf16SampleSize);
    if (wide.contains('\0') || !isValidUtf8(wide)) {
        if (QTextCodec *utf16 = utf16WithoutMark(wide))
            return utf16;
    }
    QByteArray sample = file.read(qMax(maxSize, 0));
    if (carriesNoEvidence(sample) && sample.size() == qMax(maxSize, 0)) {
        file.seek(0);
        sample = file.read(FallbackSampleSize);
    }
    if (isValidUtf8(sample))
        return QTextCodec::codecForName("UTF-8");
    // Big5 text is mostly valid GBK too: the text each of them makes of the book decides.
    return weighBig5(big5Sample(file)).isBig5() ? big5Codec() : GbkBookCodec::instance();
}

namespace
{
// The encodings that can be chosen for a book, and their codecs; UTF-16 follows the file.
struct ChosenEncoding {
    const char *name;
    const char *codec;
};
constexpr ChosenEncoding ChosenEncodings[] = {
    {"UTF-8", "UTF-8"}, {"GBK", "GB18030-GBK"}, {"Big5", "Big5-HKSCS"}, {"UTF-16", nullptr}};

// Qt knows the GBK books' codec by its name only once it has been made.
QTextCodec *codecNamed(const char *name)
{
    QTextCodec *gbk = GbkBookCodec::instance();
    return gbk->name() == name ? gbk : QTextCodec::codecForName(name);
}
} // namespace

QStringList chosenEncodings()
{
    QStringList names;
    for (const ChosenEncoding &encoding : ChosenEncodings)
        names.append(QLatin1String(encoding.name));
    return names;
}

QTextCodec *GetChosenTextCodec(const QString &fileName, const QString &encoding, int maxSize)
{
    const auto chosen = std::find_if(
        std::cbegin(ChosenEncodings), std::cend(ChosenEncodings),
        [&encoding](const ChosenEncoding &known) { return encoding == QLatin1String(known.name); });
    if (chosen == std::cend(ChosenEncodings))
        return GetCorrectTextCodec(fileName, maxSize);
    QFile file(fileName);
    if (!openBookFile(file))
        return nullptr;
    if (chosen->codec)
        return codecNamed(chosen->codec);
    if (QTextCodec *utf16 = utf16ByByteOrderMark(file.peek(2)))
        return utf16;
    QTextCodec *utf16 = utf16WithoutMark(file.read(Utf16SampleSize));
    return utf16 ? utf16 : QTextCodec::codecForName("UTF-16LE");
}

QString encodingName(const QTextCodec *codec)
{
    if (!codec)
        return QStringLiteral("none");
    if (codec == GbkBookCodec::instance())
        return QStringLiteral("GBK");
    const QByteArray name = codec->name();
    if (name == "Big5-HKSCS")
        return QStringLiteral("Big5");
    return QString::fromLatin1(name);
}
