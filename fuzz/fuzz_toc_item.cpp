// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter heading test on any text, against the rule written another way: as regular
// expressions over the line.
#include <QChar>
#include <QRegularExpression>
#include <QString>

#include "core/chapters/headingrules.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// White space as the rule means it (tab to carriage return, U+0085 and the Unicode separators),
// and its numerals: the Chinese ones and every decimal digit.
#define QB_SPACE "\\t-\\r\\x{85}\\p{Z}"
#define QB_NUMERAL "零一二三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟\\p{Nd}"

// 第, then up to ten white-space characters and numerals, then a unit word: the unit word is
// among the eleven characters after 第.
const QRegularExpression &headingStart()
{
    static const QRegularExpression re(
        QStringLiteral("\\A第[" QB_SPACE QB_NUMERAL "]{0,10}[章卷回部节集篇]"));
    return re;
}

// White space, a label of one to eight characters that holds neither white space nor 第, white
// space, then the rest of the line, which must be a heading.
const QRegularExpression &labelled()
{
    static const QRegularExpression re(
        QStringLiteral("\\A[" QB_SPACE "]*+[^" QB_SPACE "第]{1,8}+[" QB_SPACE "]++(第.*)\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The rule counts UTF-16 code units and judges each on its own; a surrogate is none of white
// space, numeral, unit word or 第. The expressions read code points (and refuse lone
// surrogates), so each surrogate stands in them as a character that is none of those either.
QString unitByUnit(QString line)
{
    for (QChar &c : line) {
        if (c.isSurrogate())
            c = QLatin1Char('x');
    }
    return line;
}

bool headingByTheRule(const QString &line)
{
    return line.size() <= 50 && headingStart().match(unitByUnit(line)).hasMatch();
}

bool labelledByTheRule(const QString &line)
{
    const QRegularExpressionMatch match = labelled().match(unitByUnit(line));
    return match.hasMatch() && headingByTheRule(match.captured(1));
}

bool numeralByTheRule(QChar c)
{
    static const QRegularExpression re(QStringLiteral("\\A[" QB_NUMERAL "]\\z"));
    return !c.isSurrogate() && re.match(QString(c)).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the rest becomes text: UTF-8 as books mostly are, or raw UTF-16
    // units, which reach every character (lone surrogates too) in few bytes.
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const int length = int(size - 1);
    QString line;
    if (data[0] & 1) {
        line = QString(length / 2, Qt::Uninitialized);
        std::memcpy(line.data(), bytes, size_t(line.size()) * sizeof(QChar));
    } else {
        line = QString::fromUtf8(bytes, length);
    }
    FUZZ_CHECK(is_toc_item(line) == headingByTheRule(line));
    FUZZ_CHECK(is_labelled_toc_item(line) == labelledByTheRule(line));
    for (const QChar c : line)
        FUZZ_CHECK(is_digit(c) == numeralByTheRule(c));
    // The paging hands over trimmed lines; those are tested the same way.
    const QString trimmed = line.trimmed();
    FUZZ_CHECK(is_toc_item(trimmed) == headingByTheRule(trimmed));
    FUZZ_CHECK(is_heading(trimmed, HeadingRule::Labels) ==
               (headingByTheRule(trimmed) || labelledByTheRule(trimmed)));
    return 0;
}
