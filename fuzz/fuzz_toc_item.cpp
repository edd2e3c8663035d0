// SPDX-License-Identifier: GPL-3.0-or-later
// The chapter heading test on any text, against the rule written out plainly.
#include <QChar>
#include <QString>

#include "fuzzcheck.h"
#include "core/chapters/headingrules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// 第, then within the next eleven characters, passing over white space and numerals, one of
// the unit words; nothing longer than 50 UTF-16 units.
bool headingByTheRule(const QString &line)
{
    static const QString numerals =
        QStringLiteral("零一二三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟");
    static const QString units = QStringLiteral("章卷回部节集篇");
    if (line.size() > 50 || line.size() < 2 || line.at(0) != QChar(0x7B2C))
        return false;
    for (int i = 1; i < line.size() && i <= 11; ++i) {
        const QChar c = line.at(i);
        if (c.isSpace())
            continue;
        if (units.contains(c))
            return true;
        const bool numeral = numerals.contains(c) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             (c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit);
        if (!numeral)
            return false;
    }
    return false;
}

// Headings behind a label: white space, a label of one to eight characters that holds neither
// white space nor 第, white space, then a heading as above that runs to the end of the line.
bool labelledByTheRule(const QString &line)
{
    const auto skipSpace = [&line](int i) {
        while (i < line.size() && line.at(i).isSpace())
            ++i;
        return i;
    };
    const int labelStart = skipSpace(0);
    int labelEnd = labelStart;
    while (labelEnd < line.size() && !line.at(labelEnd).isSpace())
        ++labelEnd;
    const QString label = line.mid(labelStart, labelEnd - labelStart);
    if (label.isEmpty() || label.size() > 8 || label.contains(QChar(0x7B2C)))
        return false;
    const int headingStart = skipSpace(labelEnd);
    return headingStart > labelEnd && headingByTheRule(line.mid(headingStart));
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
    const bool heading = is_toc_item(line);
    FUZZ_CHECK(heading == headingByTheRule(line));
    FUZZ_CHECK(is_labelled_toc_item(line) == labelledByTheRule(line));
    for (const QChar c : line)
        is_digit(c);
    // The paging hands over trimmed lines; those are tested the same way.
    const QString trimmed = line.trimmed();
    FUZZ_CHECK(is_toc_item(trimmed) == headingByTheRule(trimmed));
    return 0;
}
