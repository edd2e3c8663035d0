// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "core/text/boundedregex.h"

// Pins down how BoundedRegex reports a match, a miss and a stop, and what its options and budgets
// change. Patterns are compiled in the constructor, so a bad one shows in isValid() before match()
// is called. match() takes a start offset, fills a Match through a pointer and returns an Outcome;
// when that is Stopped, stopReason in the Match tells why. Offsets are counted in UTF-16 units, as
// QString indexes them. Qt Test calls matches_data() first and then runs matches() once for each
// row; the other slots build what they need themselves and share no state.
class TestBoundedRegex : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void capturesAndAnchors();
    void invalidPatternSaysWhere();
    void backtrackingIsStopped();
    void quadraticScanStopsAtDeadline();
    void expiredDeadlineStopsAtOnce();
    void startOptionsStayFirst();
    void loneSurrogateInSubject();
};

// The two numbers in a row are where the match starts and the place just past its end. -1 for the
// start means that no match is expected.
void TestBoundedRegex::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // 青 is at 0, so 山路 takes 1 and 2 and ends at 3.
    QTest::newRow("plain") << "山路"
                           << "青山路很长" << 1 << 3;
    QTest::newRow("no match") << "水"
                              << "青山路很长" << -1 << -1;
    QTest::newRow("\\u escape as other readers write it") << "\\u3000+"
                                                          << "a\u3000\u3000b" << 1 << 3;
    QTest::newRow("\\u{} escape") << "\\u{3000}"
                                  << "a\u3000b" << 1 << 2;
    QTest::newRow("\\s takes the ideographic space") << "\\s+"
                                                     << "ab\u3000\tc" << 2 << 4;
    // In Multiline mode $ has to hold before the \r at 2, not just before the \n at 3; otherwise 长
    // at 1 would not match.
    QTest::newRow("$ before CRLF") << "长$"
                                   << "很长\r\n下一行" << 1 << 2;
    // 很, 长, \r and \n take 0 to 3, so the second line begins at 4.
    QTest::newRow("^ after CRLF") << "^下"
                                  << "很长\r\n下一行" << 4 << 5;
    QTest::newRow("dot stops at the line end") << "很.*"
                                               << "很长\r\n下" << 0 << 2;
    QTest::newRow("alternation") << "完|续"
                                 << "待续" << 1 << 2;
    // The character after x is a surrogate pair and takes 1 and 2. The dot then takes y at 3,
    // which puts the end at 4.
    QTest::newRow("character beyond the BMP") << "\U00020000."
                                              << "x\U00020000y" << 1 << 4;
}

void TestBoundedRegex::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(int, start);
    QFETCH(int, end);
    const BoundedRegex regex(pattern, BoundedRegex::Multiline);
    // A pattern that does not compile fails here with its own message, not later as a puzzling
    // outcome.
    QVERIFY2(regex.isValid(), qPrintable(regex.errorString()));
    BoundedRegex::Match match;
    const auto outcome = regex.match(subject, 0, &match, BoundedRegex::Budget());
    // A miss has no position to compare, so the row's end value is not looked at.
    if (start < 0) {
        QCOMPARE(outcome, BoundedRegex::Outcome::NoMatch);
        return;
    }
    QCOMPARE(outcome, BoundedRegex::Outcome::Matched);
    QCOMPARE(match.start(), start);
    QCOMPARE(match.end(), end);
}

void TestBoundedRegex::capturesAndAnchors()
{
    const BoundedRegex regex(QStringLiteral("(第)(\\d+)?(章)"));
    // Counts the groups in the pattern, whether or not they take part in a match.
    QCOMPARE(regex.captureCount(), 3);
    BoundedRegex::Match match;
    // The match begins at 2, after xx. 第 is at 2 and 章 at 3, with no digits between them for the
    // optional second group.
    QCOMPARE(regex.match(QStringLiteral("xx第章"), 0, &match, {}), BoundedRegex::Outcome::Matched);
    QCOMPARE(match.captureStart(1), 2);
    QCOMPARE(match.captureStart(2), -1); // took no part
    QCOMPARE(match.captureStart(3), 3);
    // Anchored: only at the place given.
    QCOMPARE(regex.match(QStringLiteral("xx第章"), 1, &match, {}, BoundedRegex::Anchored),
             BoundedRegex::Outcome::NoMatch);
    // An empty match at the start may be refused.
    const BoundedRegex empty(QStringLiteral("a*"));
    // a* is content with nothing, so the search ends at 0, before b, and does not go on to the a
    // at 1.
    QCOMPARE(empty.match(QStringLiteral("ba"), 0, &match, {}), BoundedRegex::Outcome::Matched);
    QCOMPARE(match.end(), 0);
    // Both options are needed for a miss: the empty match at 0 is refused, and anchoring keeps the
    // search from moving on to the a at 1.
    QCOMPARE(empty.match(QStringLiteral("ba"), 0, &match, {},
                         BoundedRegex::Anchored | BoundedRegex::NotEmptyAtStart),
             BoundedRegex::Outcome::NoMatch);
}

void TestBoundedRegex::invalidPatternSaysWhere()
{
    const BoundedRegex regex(QStringLiteral("本书(由"));
    QVERIFY(!regex.isValid());
    QVERIFY(!regex.errorString().isEmpty());
    // The pattern is four units long, so 4 is its end: the place where the closing parenthesis is
    // found missing.
    QCOMPARE(regex.errorOffset(), 4);
    int offset = 0;
    // checkPattern() returns the error text, so an empty string means that the pattern compiles.
    // Here the repeat's bounds are the wrong way round.
    QVERIFY(!BoundedRegex::checkPattern(QStringLiteral("a{2,1}"), {}, &offset).isEmpty());
    QVERIFY(BoundedRegex::checkPattern(QStringLiteral("a{1,2}"), {}, &offset).isEmpty());
    // Success must write -1 over what the failed check left in the variable.
    QCOMPARE(offset, -1);
    BoundedRegex::Match match;
    // An invalid pattern gives Stopped, not NoMatch, so a caller can tell a broken rule from a
    // text without a hit.
    QCOMPARE(regex.match(QStringLiteral("本书由"), 0, &match, {}), BoundedRegex::Outcome::Stopped);
    QCOMPARE(match.stopReason, BoundedRegex::StopReason::Invalid);
}

void TestBoundedRegex::backtrackingIsStopped()
{
    // Each extra character doubles the work of this pattern on this line: unbounded, it would
    // not end in the lifetime of the machine.
    const BoundedRegex regex(QStringLiteral("(a+)+$"));
    QVERIFY(regex.isValid());
    // The closing b makes $ fail after the run of a, which forces the engine to try other ways of
    // splitting the run.
    const QString line = QString(5000, QLatin1Char('a')) + QLatin1Char('b');
    BoundedRegex::Match match;
    BoundedRegex::Budget budget;
    budget.matchLimit = 100000;
    QCOMPARE(regex.match(line, 0, &match, budget), BoundedRegex::Outcome::Stopped);
    // Either limit may be reached first, and both count as a bounded stop.
    QVERIFY(match.stopReason == BoundedRegex::StopReason::MatchLimit ||
            match.stopReason == BoundedRegex::StopReason::DepthLimit);
}

void TestBoundedRegex::quadraticScanStopsAtDeadline()
{
    // No backtracking to count: each of the 400,000 starts reads the rest of the line, some
    // 8e10 steps in all. Only the deadline looked at as the match starts again can stop it.
    const BoundedRegex regex(QStringLiteral("a*+c"));
    // The possessive a*+ gives nothing back and the line holds no c, so a start can only fail
    // after reading to the end.
    const QString line(400000, QLatin1Char('a'));
    BoundedRegex::Match match;
    BoundedRegex::Budget budget;
    budget.deadline = CpuDeadline(100);
    QCOMPARE(regex.match(line, 0, &match, budget), BoundedRegex::Outcome::Stopped);
    QCOMPARE(match.stopReason, BoundedRegex::StopReason::Deadline);
}

void TestBoundedRegex::expiredDeadlineStopsAtOnce()
{
    const BoundedRegex regex(QStringLiteral("x"));
    BoundedRegex::Match match;
    BoundedRegex::Budget budget;
    budget.deadline = CpuDeadline(0);
    // The subject would match at its first character, so Stopped shows that the deadline is looked
    // at even for trivial work.
    QCOMPARE(regex.match(QStringLiteral("x"), 0, &match, budget), BoundedRegex::Outcome::Stopped);
    QCOMPARE(match.stopReason, BoundedRegex::StopReason::Deadline);

    // The clock is read at most once a millisecond; a deadline already seen passed must not
    // read as open again in between (a page's cleaning ran its next rule after the page's
    // budget was spent).
    const CpuDeadline passed(0);
    QVERIFY(passed.hasExpired());
    QVERIFY(passed.hasExpired());
    budget.deadline = passed;
    QCOMPARE(regex.match(QStringLiteral("x"), 0, &match, budget), BoundedRegex::Outcome::Stopped);
}

void TestBoundedRegex::startOptionsStayFirst()
{
    // (*...) options are only allowed at the very start of a pattern.
    const BoundedRegex regex(QStringLiteral("(*UCP)(*NO_JIT)\\w+"));
    // With other text in front, the options would no longer be at the start and the pattern would
    // not compile.
    QVERIFY2(regex.isValid(), qPrintable(regex.errorString()));
    BoundedRegex::Match match;
    QCOMPARE(regex.match(QStringLiteral(" 青山 "), 0, &match, {}), BoundedRegex::Outcome::Matched);
    // UCP lets \w take Han characters; the spaces at 0 and 3 stay outside.
    QCOMPARE(match.start(), 1);
    QCOMPARE(match.end(), 3);
}

void TestBoundedRegex::loneSurrogateInSubject()
{
    const BoundedRegex regex(QStringLiteral("山"));
    QString subject = QStringLiteral("青");
    // The next character is not a low surrogate, so this unit stays unpaired and the string is not
    // valid UTF-16.
    subject += QChar(0xd800);
    subject += QStringLiteral("山");
    BoundedRegex::Match match;
    QCOMPARE(regex.match(subject, 0, &match, {}), BoundedRegex::Outcome::Matched);
    // The lone surrogate still counts as one unit, so the offset fits the caller's string
    // unchanged.
    QCOMPARE(match.start(), 2);
}

QTEST_APPLESS_MAIN(TestBoundedRegex)
#include "tst_boundedregex.moc"
