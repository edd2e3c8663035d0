// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/headingrules.h"

#include <array>

// Decides whether a line of text is a chapter heading. The two literals become lookup sets, which
// the character tests and the heading scan share; the labelled form only strips its label and
// hands the rest to the standard test, so both agree on what follows 第.
const char16_t *const TocNumerals = u"零一二三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟";
const char16_t *const TocFilters = u"章卷回部节集篇";

namespace
{

// A set of characters of the basic plane, one bit each: the heading test asks for every
// character after 第, and a bit is found faster than a hash.
class CharSet
{
public:
    explicit CharSet(const char16_t *chars)
    {
        for (const char16_t *p = chars; *p; ++p)
            m_bits[*p / 64] |= quint64(1) << (*p % 64);
    }
    bool contains(QChar c) const { return m_bits[c.unicode() / 64] >> (c.unicode() % 64) & 1; }

private:
    std::array<quint64, 65536 / 64> m_bits{};
};

const CharSet &numerals()
{
    static const CharSet set(TocNumerals);
    return set;
}

const CharSet &units()
{
    static const CharSet set(TocFilters);
    return set;
}

} // namespace

bool is_digit(QChar c)
{
    if (numerals().contains(c))
        return true;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    return c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit;
}

bool is_toc_filter(QChar c)
{
    return units().contains(c);
}

bool is_toc_item(const QString &line)
{
    static const QChar di(0x7B2C); // 第
    const int length = line.size();
    if (length > 50)
        return false;
    if (length == 0 || line.at(0) != di)
        return false;
    if (length <= 1)
        return false;
    const int last = qMin(length - 1, 11);
    for (int i = 1; i <= last; ++i) {
        const QChar c = line.at(i);
        if (c.isSpace())
            continue;
        if (units().contains(c))
            return true;
        if (!is_digit(c))
            return false;
    }
    return false;
}

bool is_labelled_toc_item(const QString &line)
{
    static const QChar di(0x7B2C); // 第
    // The label and its blank stand in front of a heading that is at most 50 characters long.
    constexpr int MaxLabelLength = 8;
    const int length = line.size();
    int i = 0;
    while (i < length && line.at(i).isSpace())
        ++i;
    const int labelStart = i;
    while (i < length && !line.at(i).isSpace()) {
        // Reached on a ninth label character; eight still pass.
        if (line.at(i) == di || i - labelStart == MaxLabelLength)
            return false;
        ++i;
    }
    if (i == labelStart || i == length)
        return false;
    while (i < length && line.at(i).isSpace())
        ++i;
    // Length counts from 第, so label and blanks don't use up the 50.
    if (i == length || line.at(i) != di || length - i > 50)
        return false;
    return is_toc_item(line.mid(i));
}

bool is_heading(const QString &line, HeadingRule rule)
{
    return is_toc_item(line) || (rule == HeadingRule::Labels && is_labelled_toc_item(line));
}
