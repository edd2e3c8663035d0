// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/headingnumber.h"

#include <QString>

namespace
{

constexpr qint64 OutOfReach = Q_INT64_C(1000000000000);

// The value of a Chinese digit, or -1.
int chineseDigit(QChar c)
{
    switch (c.unicode()) {
    case 0x96F6: // 零
    case 0x3007: // 〇
        return 0;
    case 0x4E00: // 一
    case 0x58F9: // 壹
        return 1;
    case 0x4E8C: // 二
    case 0x8D30: // 贰
    case 0x8CB3: // 貳
    case 0x4E24: // 两
    case 0x5169: // 兩
        return 2;
    case 0x4E09: // 三
    case 0x53C1: // 叁
    case 0x53C3: // 參
        return 3;
    case 0x56DB: // 四
    case 0x8086: // 肆
        return 4;
    case 0x4E94: // 五
    case 0x4F0D: // 伍
        return 5;
    case 0x516D: // 六
    case 0x9646: // 陆
    case 0x9678: // 陸
        return 6;
    case 0x4E03: // 七
    case 0x67D2: // 柒
        return 7;
    case 0x516B: // 八
    case 0x634C: // 捌
        return 8;
    case 0x4E5D: // 九
    case 0x7396: // 玖
        return 9;
    default:
        return -1;
    }
}

// The value of a place word inside a section (十, 百, 千), or 0.
int chinesePlace(QChar c)
{
    switch (c.unicode()) {
    case 0x5341: // 十
    case 0x62FE: // 拾
        return 10;
    case 0x767E: // 百
    case 0x4F70: // 佰
        return 100;
    case 0x5343: // 千
    case 0x4EDF: // 仟
        return 1000;
    default:
        return 0;
    }
}

// The value of a place word that closes a section (万, 亿), or 0.
qint64 chineseLargePlace(QChar c)
{
    switch (c.unicode()) {
    case 0x4E07: // 万
    case 0x842C: // 萬
        return 10000;
    case 0x4EBF: // 亿
    case 0x5104: // 億
        return 100000000;
    default:
        return 0;
    }
}

int decimalDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit)
        return c.digitValue();
    return -1;
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

QStringView skipSpace(QStringView text)
{
    int i = 0;
    while (i < text.size() && isSpace(text.at(i)))
        ++i;
    return text.mid(i);
}

// The numeral at the start of `text`, white space inside it passed over (第 3 卷, 第 一 百 章).
qint64 leadingNumeral(QStringView text)
{
    QString numeral;
    for (const QChar c : text) {
        if (HeadingNumber::isNumeral(c))
            numeral.append(c);
        else if (!isSpace(c))
            break;
        if (numeral.size() > 20)
            return -1;
    }
    return numeral.isEmpty() ? -1 : HeadingNumber::parseNumeral(numeral);
}

const char *const Units[] = {"one",     "two",       "three",    "four",     "five",
                             "six",     "seven",     "eight",    "nine",     "ten",
                             "eleven",  "twelve",    "thirteen", "fourteen", "fifteen",
                             "sixteen", "seventeen", "eighteen", "nineteen"};
const char *const Tens[] = {"twenty", "thirty",  "forty",  "fifty",
                            "sixty",  "seventy", "eighty", "ninety"};

// The value of one English number word below twenty, or of a ten from twenty on; -1 otherwise.
int englishWord(QStringView word, bool *isTen)
{
    for (int i = 0; i < int(sizeof Units / sizeof *Units); ++i) {
        if (word.compare(QLatin1String(Units[i]), Qt::CaseInsensitive) == 0) {
            *isTen = false;
            return i + 1;
        }
    }
    for (int i = 0; i < int(sizeof Tens / sizeof *Tens); ++i) {
        if (word.compare(QLatin1String(Tens[i]), Qt::CaseInsensitive) == 0) {
            *isTen = true;
            return 20 + 10 * i;
        }
    }
    return -1;
}

} // namespace

namespace HeadingNumber
{

bool isNumeral(QChar c)
{
    return chineseDigit(c) >= 0 || chinesePlace(c) > 0 || chineseLargePlace(c) > 0 ||
           decimalDigit(c) >= 0;
}

qint64 parseNumeral(QStringView text)
{
    if (text.isEmpty())
        return -1;
    // Digits, ASCII or any other script's (full-width mostly).
    if (decimalDigit(text.at(0)) >= 0) {
        qint64 value = 0;
        for (const QChar c : text) {
            const int d = decimalDigit(c);
            if (d < 0)
                return -1;
            value = value * 10 + d;
            if (value >= OutOfReach)
                return -1;
        }
        return value;
    }
    bool places = false;
    for (const QChar c : text) {
        if (chinesePlace(c) > 0 || chineseLargePlace(c) > 0)
            places = true;
        else if (chineseDigit(c) < 0)
            return -1;
    }
    if (!places && text.size() > 1) {
        // Digit by digit: 一〇五 is 105.
        qint64 value = 0;
        for (const QChar c : text) {
            value = value * 10 + chineseDigit(c);
            if (value >= OutOfReach)
                return -1;
        }
        return value;
    }
    // By place: a digit before 十, 百 or 千 multiplies it (十 alone is ten), 万 and 亿 close
    // what stands before them.
    qint64 total = 0;
    qint64 section = 0;
    int digit = -1;
    for (const QChar c : text) {
        const int d = chineseDigit(c);
        if (d >= 0) {
            digit = d;
            continue;
        }
        const int place = chinesePlace(c);
        if (place > 0) {
            section += qint64(digit < 0 ? 1 : digit) * place;
            digit = -1;
            continue;
        }
        const qint64 large = chineseLargePlace(c);
        section = (section + qMax(digit, 0)) * large;
        if (section == 0)
            section = large; // 万 alone
        total += section;
        section = 0;
        digit = -1;
        if (total >= OutOfReach)
            return -1;
    }
    total += section + qMax(digit, 0);
    return total < OutOfReach ? total : -1;
}

qint64 parseEnglish(QStringView words)
{
    words = words.trimmed();
    if (words.isEmpty())
        return -1;
    int split = -1;
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i) == QLatin1Char('-') || isSpace(words.at(i))) {
            split = i;
            break;
        }
    }
    bool isTen = false;
    if (split < 0)
        return englishWord(words, &isTen);
    const int tens = englishWord(words.left(split), &isTen);
    if (tens < 0 || !isTen)
        return -1;
    int rest = split;
    while (rest < words.size() && (words.at(rest) == QLatin1Char('-') || isSpace(words.at(rest))))
        ++rest;
    bool unitIsTen = false;
    const int unit = englishWord(words.mid(rest), &unitIsTen);
    if (unit < 1 || unit > 9 || unitIsTen)
        return -1;
    return tens + unit;
}

qint64 read(QStringView title)
{
    title = skipSpace(title);
    // 第 near the start: behind a bracket, a label or the book's name.
    const int reach = qMin<int>(int(title.size()), 12);
    for (int i = 0; i < reach; ++i) {
        if (title.at(i) == QChar(0x7B2C)) // 第
            return leadingNumeral(title.mid(i + 1));
    }
    if (title.startsWith(QLatin1String("chapter"), Qt::CaseInsensitive)) {
        const QStringView rest = skipSpace(title.mid(7));
        if (!rest.isEmpty() && decimalDigit(rest.at(0)) >= 0)
            return leadingNumeral(rest);
        // The number's words run to the first character that is neither a letter, a hyphen nor
        // a space between two words.
        int end = 0;
        while (end < rest.size() && (rest.at(end).isLetter() || rest.at(end) == QLatin1Char('-') ||
                                     rest.at(end) == QLatin1Char(' ')))
            ++end;
        // The longest run of words that is a number: "Twenty One Leaves" reads 21.
        for (int cut = end; cut > 0; --cut) {
            if (cut < rest.size() && rest.at(cut).isLetter())
                continue;
            const qint64 value = parseEnglish(rest.left(cut));
            if (value > 0)
                return value;
        }
        return -1;
    }
    // A bracket in front: 【一】, （12）.
    if (!title.isEmpty() && !isNumeral(title.at(0)) && title.at(0).isPunct())
        title = skipSpace(title.mid(1));
    // A numbered line: 001, 12., 一、
    QString numeral;
    for (const QChar c : title) {
        if (!isNumeral(c))
            break;
        numeral.append(c);
        if (numeral.size() > 20)
            return -1;
    }
    if (!numeral.isEmpty())
        return parseNumeral(numeral);
    // Digits near the start, behind a word of the user's rule (卷12, Part 3): Chinese numerals
    // there are too often words (一个) to be read so.
    const int near = qMin<int>(int(title.size()), 12);
    for (int i = 0; i < near; ++i) {
        if (decimalDigit(title.at(i)) < 0)
            continue;
        int end = i;
        while (end < title.size() && decimalDigit(title.at(end)) >= 0 && end - i < 12)
            ++end;
        return parseNumeral(title.mid(i, end - i));
    }
    return -1;
}

} // namespace HeadingNumber
