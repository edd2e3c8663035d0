// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/headingforms.h"

#include <QStringList>

#include "core/chapters/headingnumber.h"
#include "core/chapters/headingrules.h"

namespace
{

// Decides from a line's characters alone whether it has the shape of a heading: a number behind 第,
// the same or an English heading in brackets, "Chapter" with a number, a plain numbered line, or a
// lone word such as 序章. The tests look at the first character as it stands, so leading white space
// has to be gone already. The functions ending in Leads give the characters such lines can start
// with; a test that learns a new opening needs it added there too, or the two disagree.
constexpr QChar Di(0x7B2C); // 第

// Both tests read at most this many characters after 第, and lines of at most this length.
constexpr int StandardReach = 11;
constexpr int StandardLength = 50;

// The heading test's numerals with 两, 〇 and the traditional forms: every numeral a heading
// number reads.
bool isWideNumeral(QChar c)
{
    return HeadingNumber::isNumeral(c);
}

bool isWideUnit(QChar c)
{
    switch (c.unicode()) {
    case 0x7AE0: // 章
    case 0x5377: // 卷
    case 0x56DE: // 回
    case 0x90E8: // 部
    case 0x8282: // 节
    case 0x7BC0: // 節
    case 0x96C6: // 集
    case 0x7BC7: // 篇
        return true;
    default:
        return false;
    }
}

bool isSentencePunctuation(QChar c)
{
    static const QString marks = QStringLiteral("，。！？；…,!?;");
    return marks.contains(c);
}

// The separators that may stand between a heading's number or word and its title.
bool isTitleSeparator(QChar c)
{
    static const QString marks = QStringLiteral(":：、.．·-—_|｜,，");
    return c.isSpace() || marks.contains(c);
}

QStringView skipSpace(QStringView text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

namespace HeadingForms
{

bool isWideHeading(QStringView line)
{
    const int length = int(line.size());
    if (length < 2 || length > StandardLength || line.at(0) != Di)
        return false;
    // The last index looked at: 11 in a long line, the line's own end in a short one.
    const int last = qMin(length - 1, StandardReach);
    for (int i = 1; i <= last; ++i) {
        const QChar c = line.at(i);
        if (c.isSpace())
            continue;
        // The first unit settles it, and what follows is not read: 第十二章 passes at index 3. Spaces
        // on the way are skipped, so 第 十二 章 passes as well.
        if (isWideUnit(c))
            return true;
        if (!isWideNumeral(c))
            return false;
    }
    return false;
}

bool isBracketedHeading(QStringView line)
{
    static const QString opening = QStringLiteral("【〖[［「（(〔");
    static const QString closing = QStringLiteral("】〗]］」）)〕");
    constexpr int MaxInside = 30;
    if (line.size() < 3 || line.size() > StandardLength)
        return false;
    // The two strings run in parallel: the bracket at one index is closed by the one at the same
    // index. A new pair must go into both at the same place, and into bracketLeads.
    const int kind = opening.indexOf(line.at(0));
    if (kind < 0)
        return false;
    const int close = int(line.indexOf(closing.at(kind), 1));
    // The closing bracket's index less one is the count of characters inside: for 【第一章】 it is at
    // 4, with 3 inside.
    if (close < 0 || close - 1 > MaxInside)
        return false;
    const QStringView inside = line.mid(1, close - 1).trimmed();
    for (const QChar c : inside) {
        // Punctuation of a sentence inside the brackets means speech or a remark rather than a
        // heading.
        if (isSentencePunctuation(c))
            return false;
    }
    // Only the text inside is judged; whatever follows the closing bracket does not matter.
    return isWideHeading(inside) || isEnglishHeading(inside);
}

bool isEnglishHeading(QStringView line)
{
    constexpr int MaxLength = 80;
    if (line.size() > MaxLength || !line.startsWith(QLatin1String("chapter"), Qt::CaseInsensitive))
        return false;
    // Chapter, CHAPTER or chapter: not cHaPtEr, which is no heading anyone writes.
    const QStringView word = line.left(7);
    if (word != QLatin1String("Chapter") && word != QLatin1String("CHAPTER") &&
        word != QLatin1String("chapter"))
        return false;
    QStringView rest = line.mid(7);
    const bool spaced = !rest.isEmpty() && rest.at(0).isSpace();
    rest = skipSpace(rest);
    if (rest.isEmpty())
        return false;
    int end = 0;
    if (rest.at(0) >= QLatin1Char('0') && rest.at(0) <= QLatin1Char('9')) {
        // Counting stops at the fifth digit, which is enough to refuse the line: "Chapter 1234"
        // can pass, "Chapter 12345" cannot.
        while (end < rest.size() && end < 5 && rest.at(end) >= QLatin1Char('0') &&
               rest.at(end) <= QLatin1Char('9'))
            ++end;
        if (end == 5)
            return false;
    } else {
        // Digits may follow the word directly, as in "Chapter12", but a number in words needs a
        // space, or longer words that begin with "chapter" would be read on.
        if (!spaced)
            return false;
        // The longest run of words from the start that is a number up to ninety-nine.
        int wordsEnd = 0;
        while (wordsEnd < rest.size() &&
               (rest.at(wordsEnd).isLetter() || rest.at(wordsEnd) == QLatin1Char('-') ||
                rest.at(wordsEnd) == QLatin1Char(' ')))
            ++wordsEnd;
        // Longest first, so that a short number does not win over a longer one that begins with
        // it.
        for (int cut = wordsEnd; cut > 0; --cut) {
            // A cut between two letters would split a word, and "Sixteen" could be read as "Six".
            if (cut < rest.size() && rest.at(cut).isLetter())
                continue;
            if (HeadingNumber::parseEnglish(rest.left(cut)) > 0) {
                end = cut;
                break;
            }
        }
        if (end == 0)
            return false;
        // "Chapter One" must not end inside a word: cut at the last word's end.
        while (end > 0 && !rest.at(end - 1).isLetter())
            --end;
    }
    if (end == rest.size())
        return true;
    // "Chapter 12: Dawn" passes, since a colon follows the number; "Chapter 12th" does not.
    return isTitleSeparator(rest.at(end));
}

// Reads a number, the mark after it, and a title that must not look like part of running text.
// Digits may be ASCII or full-width; Chinese numerals are accepted only with 、 behind them.
bool isNumberedLine(QStringView line)
{
    constexpr int MaxLength = 40;
    if (line.size() < 2 || line.size() > MaxLength)
        return false;
    int end = 0;
    QStringView title;
    const auto digit = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QChar(0xFF10) && c <= QChar(0xFF19));
    };
    if (digit(line.at(0))) {
        while (end < line.size() && digit(line.at(end)))
            ++end;
        // Numbers of more than four digits are refused, and so is a line of digits alone, which
        // has no title.
        if (end > 4 || end == line.size())
            return false;
        const QChar after = line.at(end);
        if (after == QLatin1Char('.') || after == QChar(0xFF0E) || after == QChar(0x3001)) {
            title = skipSpace(line.mid(end + 1)); // 1. title, 1．title, 1、title
        } else if (after.isSpace()) {
            title = skipSpace(line.mid(end)); // 001 title
        } else {
            return false;
        }
        if (!title.isEmpty() && digit(title.at(0)))
            return false; // 1.5, 2023 12
    } else {
        static const QString numerals = QStringLiteral("一二三四五六七八九十百零〇两");
        while (end < line.size() && numerals.contains(line.at(end)))
            ++end;
        // One to five numerals and then 、 at once: 二十一、 has three and passes this step.
        if (end == 0 || end > 5 || end == line.size() || line.at(end) != QChar(0x3001)) // 、
            return false;
        title = skipSpace(line.mid(end + 1));
    }
    if (title.isEmpty())
        return false;
    // A full stop anywhere, not only at the end, marks the line as a sentence.
    if (title.contains(QChar(0x3002))) // 。
        return false;
    static const QString openEnds = QStringLiteral("，、；：,;:");
    // A line that ends in a comma, a colon or the like leads on to the next one, so it is text or
    // a list.
    return !openEnds.contains(title.back());
}

bool isLoneHeading(QStringView line)
{
    static const QStringList words = {QStringLiteral("序章"), QStringLiteral("序言"),
                                      QStringLiteral("楔子"), QStringLiteral("引子"),
                                      QStringLiteral("前言"), QStringLiteral("尾声"),
                                      QStringLiteral("尾聲"), QStringLiteral("后记"),
                                      QStringLiteral("後記"), QStringLiteral("番外")};
    // An index into `words`: it must move with 番外 when the list changes.
    constexpr int Extra = 9; // 番外, which may carry a number
    constexpr int MaxLength = 30;
    if (line.size() < 2 || line.size() > MaxLength)
        return false;
    for (int k = 0; k < words.size(); ++k) {
        const QString &w = words.at(k);
        // Two characters are compared and two cut off below, so every word in the list must be
        // exactly two long. No two words are equal, so the first match can give the answer.
        if (line.at(0) != w.at(0) || line.at(1) != w.at(1))
            continue;
        QStringView rest = line.mid(2);
        if (k == Extra) {
            // 番外一, 番外12, 番外篇
            int i = 0;
            while (i < rest.size() &&
                   (HeadingNumber::isNumeral(rest.at(i)) || rest.at(i) == QChar(0x7BC7))) // 篇
                ++i;
            rest = rest.mid(i);
        }
        // The word must stand alone or be set off from what follows: 楔子：雨夜 passes, 序言里 does not.
        // An opening 《 or parenthesis also counts as the start of a title.
        return rest.isEmpty() || isTitleSeparator(rest.at(0)) || rest.at(0) == QChar(0x300A) ||
               rest.at(0) == QChar(0xFF08) || rest.at(0) == QLatin1Char('(');
    }
    return false;
}

QString wideLeads()
{
    return QString(Di);
}

// The same brackets as `opening` in isBracketedHeading.
QString bracketLeads()
{
    return QStringLiteral("【〖[［「（(〔");
}

QString englishLeads()
{
    // Both cases, since the test takes Chapter, CHAPTER and chapter.
    return QStringLiteral("Cc");
}

QString numberedLeads()
{
    // ASCII digits, full-width digits, then the Chinese numerals of isNumberedLine.
    return QStringLiteral("0123456789０１２３４５６７８９一二三四五六七八九十百零〇两");
}

QString loneLeads()
{
    // The first character of each word in isLoneHeading, given once where words share it, as 序章
    // and 序言 do.
    return QStringLiteral("序楔引前尾后後番");
}

} // namespace HeadingForms
