// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/chapterrulepicker.h"

#include <QFile>
#include <QTextCodec>

#include "core/chapters/chapterrulematcher.h"
#include "core/chapters/headingnumber.h"

#include <algorithm>
#include <cerrno>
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

RuleChoice ChapterRulePicker::pickFromText(const QString &text, const QString &bookName,
                                           const QList<ChapterRule> &rules)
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

    const QStringView all(text);
    qint64 from = 0;
    while (from < all.size()) {
        qint64 end = text.indexOf(QLatin1Char('\n'), int(from));
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(from, end - from);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed.size() <= ChapterRule::MaxPatternLineLength * 2) {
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
                found[r].push_back({from, number});
            }
        }
        from = end + 1;
    }

    // The standard family: the labelled rule finds every standard heading and those behind a
    // label, so the family scores what it finds.
    int family = -1;
    int standard = -1;
    int labels = -1;
    for (int r = 0; r < rules.size(); ++r) {
        const RuleScore s = score(rules.at(r), found[size_t(r)], stopped[size_t(r)], text.size());
        choice.scores.append(s);
        if (rules.at(r).kind == ChapterRule::Kind::Standard)
            standard = r;
        else if (rules.at(r).kind == ChapterRule::Kind::Labels)
            labels = r;
    }
    family = labels >= 0 ? labels : standard;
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
        const int lead = qMax(MinLead, familyScore / 20);
        if (choice.scores.at(best).score >= familyScore + lead) {
            choice.key = rules.at(best).key;
            choice.standardFamily = false;
        }
    }
    return choice;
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
    QString text = codec->toUnicode(bytes);
    // A part of the book ends at its last line end: the line cut there is left out.
    if (!complete) {
        const int lastEnd = text.lastIndexOf(QLatin1Char('\n'));
        text.truncate(lastEnd < 0 ? 0 : lastEnd + 1);
    }
    RuleChoice choice = pickFromText(text, bookName, rules);
    choice.sampleBytes = got;
    return choice;
}
