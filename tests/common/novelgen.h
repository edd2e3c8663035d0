// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// A synthetic Chinese novel, deterministic from its seed: a short preamble, then chapters of 3 to
// 15 KB, each opened by a heading of one of the forms the chapter test accepts and sprinkled with
// lines that look like headings but are not (第三者, 第一次, 第十, 第两章, 第一〇章, 51-character
// lines, 第 in the middle of a line, the unit word twelve places after 第, ...). Body lines hold 20
// to 300 CJK characters indented with two U+3000. With longLines a few body lines (at most three)
// are longer than 1 MiB and break the chapter size bound. The encoding and the line ends change
// only the bytes, not the text, except where it stops: targetBytes counts the bytes written (long
// lines aside), so a GBK book holds more chapters than the UTF-8 book of the same spec, whose text
// is a prefix of it.
struct NovelSpec {
    quint32 seed = 1;
    qint64 targetBytes =
        64 * 1024; // approximate: generation stops at the first chapter end past it
    bool gbk = false;
    bool crlf = false;
    QString bookName; // when set, some headings are preceded by it
    bool longLines = false;
    // false: no heading lines at all (the near misses stay), so the whole book is one page;
    // the page view benchmarks use it for pages of a chosen size.
    bool headings = true;
};

// Where the generator put the headings: what a correct paging must find, apart from its
// first page ("First Page" at byte 0), which is not listed here.
struct NovelInfo {
    QList<QString> titles;   // each heading line trimmed, with a leading book name removed
    QList<qint64> positions; // the first byte of each heading line
    qint64 bytes = 0;
    qint64 lines = 0;
    int nearMisses = 0;
    int longLines = 0;
};

QByteArray generateNovel(const NovelSpec &spec, NovelInfo *info = nullptr);

// Streams the novel to disk a chapter at a time, so memory stays bounded whatever the size.
bool writeNovel(const QString &path, const NovelSpec &spec, NovelInfo *info = nullptr);
