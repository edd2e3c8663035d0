// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/chapterrulepicker.h"

#include <QFile>
#include <QTextCodec>

#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/encodedforms.h"
#include "core/chapters/headingnumber.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

struct Found {
    qint64 at = 0; // characters before the heading's line
    qint64 number = -1;
};

// A rule's headings in sequence: those with a neighbour (up to two headings away on either
// side, among those that read a number) numbered one below or one above.
int countInSequence(const std::vector<Found> &found)
{
    std::vector<qint64> numbers;
    for (const Found &f : found) {
        if (f.number >= 0)
            numbers.push_back(f.number);
    }
    int count = 0;
    const int n = int(numbers.size());
    for (int i = 0; i < n; ++i) {
        bool near = false;
        for (int d = 1; d <= 2 && !near; ++d) {
            near = (i - d >= 0 && numbers[size_t(i - d)] + 1 == numbers[size_t(i)]) ||
                   (i + d < n && numbers[size_t(i)] + 1 == numbers[size_t(i + d)]);
        }
        count += near ? 1 : 0;
    }
    return count;
}

RuleScore score(const ChapterRule &rule, const std::vector<Found> &found, bool stopped,
                qint64 textLength)
{
    RuleScore s;
    s.key = rule.key;
    s.stopped = stopped;
    s.headings = int(found.size());
    for (const Found &f : found)
        s.numbered += f.number >= 0 ? 1 : 0;
    s.inSequence = countInSequence(found);
    if (!found.empty()) {
        s.firstAt = found.front().at;
        s.lastAt = found.back().at;
    }
    std::vector<qint64> gaps;
    for (size_t i = 1; i < found.size(); ++i)
        gaps.push_back(found[i].at - found[i - 1].at);
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + qint64(gaps.size() / 2), gaps.end());
        s.medianSpacing = int(qMin<qint64>(gaps[gaps.size() / 2], INT_MAX));
    }
    const bool readsNumbers = s.numbered >= 2 && s.numbered * 2 >= s.headings;
    // Where a rule reads numbers, only its headings in sequence count: the lone headings (序章,
    // 尾声) that the wider rules take beside a book's chapters are no reason to leave the
    // standard rule, and neither are lines that only look like headings.
    s.score = readsNumbers ? s.inSequence : s.headings;
    if (stopped)
        return s;
    bool ok = s.headings >= 2 && s.medianSpacing >= ChapterRulePicker::MinSpacing &&
              s.firstAt * 10 <= textLength;
    if (readsNumbers)
        ok = ok && s.inSequence * 2 >= s.numbered;
    if (rule.kind == ChapterRule::Kind::Numbered) {
        ok = ok && s.headings >= 3 && readsNumbers && s.inSequence * 5 >= s.numbered * 4 &&
             s.lastAt * 2 >= textLength;
    }
    s.qualifies = ok;
    return s;
}

} // namespace

namespace
{

// A line some rule may take, and the characters before it (counted, or estimated from its
// byte position where the book was read without decoding every line).
struct Candidate {
    qint64 at = 0;
    QString line;
};

RuleChoice choose(const QList<ChapterRule> &rules, const QList<Candidate> &candidates,
                  qint64 textLength, const QString &bookName)
{
    RuleChoice choice;
    choice.key = ChapterRule::StandardKey;
    std::vector<std::unique_ptr<ChapterRuleMatcher>> matchers;
    std::vector<ChapterRuleMatcher::SessionPointer> sessions;
    std::vector<std::vector<Found>> found(size_t(rules.size()));
    std::vector<bool> stopped(size_t(rules.size()), false);
    for (const ChapterRule &rule : rules) {
        matchers.push_back(std::make_unique<ChapterRuleMatcher>(rule));
        sessions.push_back(matchers.back()->newSession());
    }

    for (const Candidate &candidate : candidates) {
        QStringView line(candidate.line);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.size() > ChapterRule::MaxPatternLineLength * 2)
            continue;
        QStringView title = trimmed;
        if (!bookName.isEmpty() && title.startsWith(bookName))
            title = title.mid(bookName.size()).trimmed();
        qint64 number = -2; // read once, for the first rule that takes the line
        for (size_t r = 0; r < matchers.size(); ++r) {
            const ChapterRuleMatcher &matcher = *matchers[r];
            if (stopped[r] || !matcher.isValid() || title.size() > matcher.maxLineLength())
                continue;
            if (!matcher.leads().isEmpty() && !title.isEmpty() &&
                !matcher.leads().contains(title.at(0)))
                continue;
            if (matcher.leads().isEmpty() && !matcher.needles().isEmpty()) {
                bool holds = false;
                for (const QString &needle : matcher.needles())
                    holds = holds || line.contains(needle);
                if (!holds)
                    continue;
            }
            const ChapterRuleMatcher::Verdict verdict =
                matcher.test(sessions[r].get(), line, title);
            if (verdict == ChapterRuleMatcher::Verdict::Stopped) {
                stopped[r] = true;
                continue;
            }
            if (verdict != ChapterRuleMatcher::Verdict::Heading)
                continue;
            if (number == -2)
                number = HeadingNumber::read(title);
            found[r].push_back({candidate.at, number});
        }
    }

    // The standard family: the labelled rule finds every standard heading and those behind a
    // label, so the family scores what it finds.
    int standard = -1;
    int labels = -1;
    for (int r = 0; r < rules.size(); ++r) {
        const RuleScore s = score(rules.at(r), found[size_t(r)], stopped[size_t(r)], textLength);
        choice.scores.append(s);
        if (rules.at(r).kind == ChapterRule::Kind::Standard)
            standard = r;
        else if (rules.at(r).kind == ChapterRule::Kind::Labels)
            labels = r;
    }
    const int family = labels >= 0 ? labels : standard;
    const int familyScore = family >= 0 ? choice.scores.at(family).score : 0;
    if (labels >= 0 &&
        (standard < 0 || choice.scores.at(labels).headings > choice.scores.at(standard).headings))
        choice.key = ChapterRule::LabelsKey;

    int best = -1;
    for (int r = 0; r < rules.size(); ++r) {
        if (rules.at(r).usesHeadingScanner() || !choice.scores.at(r).qualifies)
            continue;
        if (best < 0 || choice.scores.at(r).score > choice.scores.at(best).score)
            best = r;
    }
    if (best >= 0) {
        const int lead = qMax(ChapterRulePicker::MinLead, familyScore / 20);
        if (choice.scores.at(best).score >= familyScore + lead) {
            choice.key = rules.at(best).key;
            choice.standardFamily = false;
        }
    }
    return choice;
}

// Every line of a text, each at its character offset.
QList<Candidate> everyLine(const QString &text)
{
    QList<Candidate> lines;
    qint64 from = 0;
    while (from < text.size()) {
        qint64 end = text.indexOf(QLatin1Char('\n'), int(from));
        if (end < 0)
            end = text.size();
        lines.append({from, text.mid(int(from), int(end - from))});
        from = end + 1;
    }
    return lines;
}

// The lines of the bytes that some rule may take, judged by their bytes as the paging judges
// them: by their first character, or by the strings an expression needs. False when a rule
// needs every line decoded.
bool candidateLines(const QByteArray &bytes, QTextCodec *codec, const QString &bookName,
                    const QList<ChapterRule> &rules, QList<Candidate> *lines, qint64 *textLength)
{
    QString leads;
    QStringList needed;
    for (const ChapterRule &rule : rules) {
        const ChapterRuleMatcher matcher(rule);
        if (!matcher.isValid())
            continue;
        if (rule.usesHeadingScanner()) {
            needed.append(QStringLiteral("第")); // after a label too
        } else if (!matcher.leads().isEmpty()) {
            leads += matcher.leads();
        } else if (matcher.needles().isEmpty()) {
            return false;
        } else {
            needed += matcher.needles();
        }
    }
    if (!bookName.isEmpty())
        leads += EncodedForms::characters(bookName).first();
    needed.removeDuplicates();
    bool usable = true;
    const std::vector<QByteArray> needles = EncodedForms::needleForms(codec, needed, &usable);
    if (!usable)
        return false;
    const EncodedForms first = EncodedForms::ofCharacters(codec, leads);
    const EncodedForms spaces = EncodedForms::wideSpaces(codec);
    const bool utf8 = EncodedForms::layoutOf(codec) == EncodedForms::Layout::Utf8;

    // Characters a byte, from a slice of whole lines in the middle of the text.
    const qint64 size = bytes.size();
    qint64 sliceStart = bytes.indexOf('\n', int(size / 2));
    sliceStart = sliceStart < 0 ? 0 : sliceStart + 1;
    qint64 sliceEnd = bytes.indexOf('\n', int(qMin(size, sliceStart + 64 * 1024)));
    sliceEnd = sliceEnd < 0 ? size : sliceEnd + 1;
    if (sliceEnd - sliceStart < 1024) {
        sliceStart = 0;
        sliceEnd = size;
    }
    const qint64 sliceChars =
        codec->toUnicode(bytes.constData() + sliceStart, int(sliceEnd - sliceStart)).size();
    const double perByte =
        sliceEnd > sliceStart ? double(sliceChars) / double(sliceEnd - sliceStart) : 1.0;
    *textLength = qint64(double(size) * perByte);

    const char *const data = bytes.constData();
    const char *p = data;
    const char *const end = data + size;
    while (p < end) {
        const void *nl = std::memchr(p, '\n', size_t(end - p));
        const char *lineEnd = nl ? static_cast<const char *>(nl) : end;
        const uchar *u = reinterpret_cast<const uchar *>(p);
        const uchar *e = reinterpret_cast<const uchar *>(lineEnd);
        if (utf8 && e - u >= 3 && u[0] == 0xef && u[1] == 0xbb && u[2] == 0xbf)
            u += 3; // a byte-order mark, which the decoder drops
        bool candidate = first.at(EncodedForms::skipSpace(u, e, spaces), e) > 0;
        for (size_t i = 0; !candidate && i < needles.size(); ++i)
            candidate = memmem(u, size_t(e - u), needles[i].constData(), size_t(needles[i].size()));
        if (candidate) {
            const char *from = p; // the decoder drops a byte-order mark in front itself
            const QString text = utf8 ? QString::fromUtf8(from, int(lineEnd - from))
                                      : codec->toUnicode(from, int(lineEnd - from));
            lines->append({qint64(double(p - data) * perByte), text});
        }
        p = nl ? lineEnd + 1 : end;
    }
    return true;
}

} // namespace

RuleChoice ChapterRulePicker::pickFromText(const QString &text, const QString &bookName,
                                           const QList<ChapterRule> &rules)
{
    return choose(rules, everyLine(text), text.size(), bookName);
}

RuleChoice ChapterRulePicker::pick(QFile &file, QTextCodec *codec, const QString &bookName,
                                   const QList<ChapterRule> &rules, qint64 sampleBytes)
{
    RuleChoice none;
    none.key = ChapterRule::StandardKey;
    if (!codec || !file.isOpen())
        return none;
    const qint64 size = file.size();
    const qint64 wanted = qBound<qint64>(0, qMin(sampleBytes, size), 256 * 1024 * 1024);
    QByteArray bytes(int(wanted), Qt::Uninitialized);
    qint64 got = 0;
    const int fd = file.handle();
    while (got < wanted) {
        qint64 n;
        if (fd >= 0) {
            do {
                n = ::pread(fd, bytes.data() + got, size_t(wanted - got), off_t(got));
            } while (n < 0 && errno == EINTR);
        } else {
            n = (file.pos() == got || file.seek(got)) ? file.read(bytes.data() + got, wanted - got)
                                                      : -1;
        }
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(int(got));
    const bool complete = got >= size;
    // A part of the book ends at its last line end: the line cut there is left out.
    const EncodedForms::Layout layout = EncodedForms::layoutOf(codec);
    const bool utf16 =
        layout == EncodedForms::Layout::Utf16LE || layout == EncodedForms::Layout::Utf16BE;
    if (!complete && !utf16) {
        const int lastEnd = bytes.lastIndexOf('\n');
        bytes.truncate(lastEnd < 0 ? 0 : lastEnd + 1);
    }
    RuleChoice choice;
    QList<Candidate> lines;
    qint64 textLength = 0;
    if (!utf16 && candidateLines(bytes, codec, bookName, rules, &lines, &textLength)) {
        choice = choose(rules, lines, textLength, bookName);
    } else {
        QString text = codec->toUnicode(bytes);
        if (!complete) {
            const int lastEnd = text.lastIndexOf(QLatin1Char('\n'));
            text.truncate(lastEnd < 0 ? 0 : lastEnd + 1);
        }
        choice = pickFromText(text, bookName, rules);
    }
    choice.sampleBytes = got;
    return choice;
}
