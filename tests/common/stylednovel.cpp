// SPDX-License-Identifier: GPL-3.0-or-later
#include "stylednovel.h"

namespace
{

// Common characters without any that a heading is made of.
const char16_t Pool[] = u"的是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里"
                        u"自以会家可下而过天去能对小多然于心学么之都好看起发当没成只如事把还用想样"
                        u"作种开美总从无情己面最女但现些所同日手又行意动方期它头经长儿位分爱老因很"
                        u"给名法间斯知世什次使身者被高已亲其进此话常与活正感见明问力理尔点文几定本"
                        u"公特做外孩相西果走将月实向声车全信重机工物气每并别真打太新比才便夫再书水";

// Steps a 64-bit counter by a fixed odd constant and scrambles a copy of it for each draw, as
// SplitMix64 does, so the seed alone fixes the sequence. styledNovel() passes one instance by
// reference through the whole book: a draw added, dropped or moved changes what is drawn after it.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: range(20, 200) takes the remainder by 181, so 0 gives 20 and 180
    // gives 200. `high` must not be below `low`; at low - 1 the divisor would be 0.
    int range(int low, int high) { return low + int(next() % quint64(high - low + 1)); }

private:
    quint64 m_state;
};

QString poolText(Random &random, int count)
{
    // Read up to the terminating zero of the array, which therefore is not among the characters
    // drawn; built once and shared by later calls.
    static const QString pool = QString::fromUtf16(Pool);
    QString text;
    for (int i = 0; i < count; ++i)
        text += pool.at(random.range(0, pool.size() - 1));
    return text;
}

// Gives the bare line, without indentation or line end. None gives an empty string, so
// styledNovel() checks the style before it asks for a chapter's heading.
QString heading(HeadingStyle style, int n, const QString &name, Random &random)
{
    switch (style) {
    case HeadingStyle::Standard:
        return QStringLiteral("第%1章 %2").arg(chineseNumber(n), name);
    case HeadingStyle::Wide:
        return QStringLiteral("第%1回 %2").arg(chineseDigits(n), name);
    case HeadingStyle::Brackets:
        return QStringLiteral("【第%1回】%2").arg(chineseNumber(n), name);
    case HeadingStyle::English:
        // The draw stands before the test of n, so one number is used up whichever form comes out.
        // Above 99 the digits are forced, because englishNumber() has no words for hundreds.
        return random.range(0, 1) == 0 || n > 99
                   ? QStringLiteral("Chapter %1 %2").arg(n).arg(name)
                   : QStringLiteral("Chapter %1").arg(englishNumber(n));
    case HeadingStyle::Numbered:
        // Padded to three places: 7 becomes 007, while a number of four digits is written whole.
        return QStringLiteral("%1 %2").arg(n, 3, 10, QLatin1Char('0')).arg(name);
    case HeadingStyle::ChineseNumbered:
        return QStringLiteral("%1、%2").arg(chineseNumber(n), name);
    case HeadingStyle::None:
        break;
    }
    return QString();
}

} // namespace

// Takes 0 to 999 and handles the ranges from the smallest up, each branch relying on the ones
// before it having returned.
QString chineseNumber(int n)
{
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    if (n < 10)
        return digits.at(n);
    // Ten to nineteen carry no leading 一: 10 is 十 and 12 is 十二.
    if (n < 20)
        return QStringLiteral("十") + (n % 10 ? QString(digits.at(n % 10)) : QString());
    if (n < 100)
        return QString(digits.at(n / 10)) + QStringLiteral("十") +
               (n % 10 ? QString(digits.at(n % 10)) : QString());
    const QString hundreds = QString(digits.at(n / 100 % 10)) + QStringLiteral("百");
    const int rest = n % 100;
    if (rest == 0)
        return hundreds;
    // An empty tens place is spoken as 零: 105 is 一百零五.
    if (rest < 10)
        return hundreds + QStringLiteral("零") + digits.at(rest);
    // After a hundred the ten does take its 一, so 112 is 一百一十二. Left to the recursion below, it
    // would come out as 一百十二.
    if (rest < 20)
        return hundreds + QStringLiteral("一十") +
               (rest % 10 ? QString(digits.at(rest % 10)) : QString());
    // The rest is 20 to 99 here, so the recursion goes one level deep: 345 is 三百 followed by 四十五.
    return hundreds + chineseNumber(rest);
}

// Each decimal digit is an index into the table, so n must not be negative: a minus sign has no
// entry.
QString chineseDigits(int n)
{
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    QString text;
    for (const QChar c : QString::number(n))
        text += digits.at(c.unicode() - '0');
    return text;
}

QString englishNumber(int n)
{
    static const char *const units[] = {"",        "One",     "Two",       "Three",    "Four",
                                        "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                        "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                        "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    static const char *const tens[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                       "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
    if (n < 20)
        return QString::fromLatin1(units[n]);
    // The two empty entries of `tens` are not reached, since numbers below 20 have returned
    // already. A round ten gets no hyphen: 40 is Forty, 42 is Forty-Two.
    QString text = QString::fromLatin1(tens[n / 10]);
    if (n % 10)
        text += QLatin1Char('-') + QString::fromLatin1(units[n % 10]);
    return text;
}

QString styledNovel(const StyledNovelSpec &spec, QList<QString> *headings)
{
    Random random(spec.seed);
    QString text;
    const auto line = [&text](const QString &l) { text += l + QLatin1Char('\n'); };
    // Writes whole lines until `chars` is reached, so it may run over by part of the last line.
    // Indentation and inserted words count towards it; line ends and the blank lines strewn in do
    // not.
    const auto body = [&](int chars) {
        int written = 0;
        while (written < chars) {
            const int n = random.range(20, 200);
            QString l = QStringLiteral("\u3000\u3000") + poolText(random, n);
            if (spec.decoys && random.range(0, 9) == 0) {
                static const char16_t *const words[] = {u"第一次", u"第二天", u"次第", u"第三个"};
                // The lowest position, 3, lies behind the two indent characters and the first body
                // character, so the ordinal never opens the line, where a heading would stand.
                l.insert(random.range(3, l.size() - 1),
                         QString::fromUtf16(words[random.range(0, 3)]));
            }
            line(l);
            written += l.size();
            if (random.range(0, 5) == 0)
                line(QString());
        }
    };
    // Half of the headings on average are indented, by wide or plain spaces, but the list receives
    // the text without that indentation. The list is appended to, not cleared first.
    const auto head = [&](const QString &h) {
        static const char16_t *const leading[] = {u"", u"", u"\u3000\u3000", u"  "};
        line(QString::fromUtf16(leading[random.range(0, 3)]) + h);
        if (headings)
            headings->append(h);
    };
    // A given name saves the four draws of an invented one, so the text after the title also
    // differs from that of the same seed without a name.
    line(QStringLiteral("《%1》").arg(spec.bookName.isEmpty() ? poolText(random, 4)
                                                              : spec.bookName));
    line(QStringLiteral("作者：") + poolText(random, 3));
    line(QString());
    body(300);
    if (spec.loneHeadings && spec.style != HeadingStyle::None) {
        head(QStringLiteral("序章 ") + poolText(random, 3));
        body(random.range(spec.minChapterChars, spec.maxChapterChars));
    }
    for (int i = 0; i < spec.chapters; ++i) {
        const int n = spec.firstNumber + i;
        // With None the chapters still get their bodies and decoys, just no line between them.
        if (spec.style != HeadingStyle::None)
            head(heading(spec.style, n, poolText(random, random.range(2, 6)), random));
        // The length is drawn anew for each chapter; the minimum must not exceed the maximum.
        body(random.range(spec.minChapterChars, spec.maxChapterChars));
        // Text that only looks like a heading of some style, inside the chapter.
        if (spec.decoys && i % 7 == 3) {
            // Chapters at index 3, 10, 17 and so on get these two lines. This one holds a complete
            // Standard heading with the chapter's own number, but inside quoted speech, and it is
            // not added to `headings`.
            line(QStringLiteral("\u3000\u3000他说：“") +
                 heading(HeadingStyle::Standard, n, poolText(random, 2), random) +
                 QStringLiteral("就在这里。”"));
            // Has the mark that follows the number in the ChineseNumbered style, but no number
            // before it.
            line(QStringLiteral("\u3000\u30001、") + poolText(random, 30) + QStringLiteral("。"));
        }
    }
    if (spec.loneHeadings && spec.style != HeadingStyle::None) {
        head(QStringLiteral("尾声"));
        body(random.range(spec.minChapterChars, spec.maxChapterChars));
    }
    return text;
}
