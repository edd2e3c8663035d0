// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/regexliterals.h"

#include <QSet>

#include <algorithm>

namespace
{

// A set of exact strings stays exact while it is small; beyond, only what must be contained
// is kept.
constexpr int MaxExactStrings = 16;
// Checked only where strings are joined, so a \Q...\E text of 30 characters is still an exact
// atom. In sequence() it then cannot extend a run, but it remains usable as a requirement.
constexpr int MaxExactLength = 24;

// What is known of the text a part of the expression matches.
struct Info {
    // The part matches exactly one of these strings (the empty one included), when known.
    bool exact = false;
    // Holds alternatives, and the list must be complete while exact is true. Leaving one possible
    // match out would make every requirement derived from it wrong.
    QStringList strings;
    // Otherwise, or besides: every match of the part contains one of these; empty when nothing
    // is known.
    QStringList contains;

    // Leaves contains empty, so an exact part offers its strings or nothing.
    static Info exactly(const QStringList &strings)
    {
        Info info;
        info.exact = true;
        info.strings = strings;
        return info;
    }
    static Info unknown() { return Info(); }
};

// How much a set of required strings narrows the search: longer strings are rarer, and each
// string of the set is searched for on its own.
int worth(const QStringList &set)
{
    // A negative result means the set cannot be used as a filter. No strings means nothing is
    // known, and an empty string is contained in any text.
    if (set.isEmpty())
        return -1;
    int shortest = INT_MAX;
    for (const QString &s : set)
        shortest = qMin(shortest, int(s.size()));
    if (shortest == 0)
        return -1;
    // The shortest string decides first, counted up to three characters, and the size of the set
    // breaks near ties. {"ab", "cde"} gives 2 * 100 - 2 = 198, which beats the single string "a"
    // at 99, while one string of three or more characters gives 299. A set of more than 100
    // one-character strings falls below zero and counts as useless.
    return qMin(shortest, 3) * 100 - int(set.size());
}

// Turns what is known of a part into strings of which each match contains at least one. An empty
// list means that no such promise can be made.
QStringList requirement(const Info &info)
{
    if (info.exact) {
        if (worth(info.strings) >= 0)
            return info.strings;
        return info.contains; // the empty string may be matched: nothing from the strings
    }
    return info.contains;
}

QStringList better(const QStringList &a, const QStringList &b)
{
    // On a tie the first set stays, so in a sequence the earlier requirement wins.
    return worth(b) > worth(a) ? b : a;
}

// Keeps the first occurrence of each string in its original order. Repeats would use up places
// under MaxExactStrings and lower the value worth() gives the set.
QStringList deduplicated(const QStringList &list)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &s : list) {
        if (!seen.contains(s)) {
            seen.insert(s);
            out.append(s);
        }
    }
    return out;
}

// Joins two parts that follow each other. Exact sets are multiplied: {"a", "ab"} and {"bc", "c"}
// give "abc", "ac" and "abbc", with the second "abc" dropped. Otherwise both requirements hold for
// the whole, so it is enough to keep the better one.
Info concatenate(const Info &a, const Info &b)
{
    if (a.exact && b.exact && a.strings.size() * b.strings.size() <= MaxExactStrings) {
        QStringList product;
        bool fits = true;
        for (const QString &x : a.strings) {
            for (const QString &y : b.strings) {
                product.append(x + y);
                // A single string that is too long gives up the whole product, because an exact
                // set with one string left out would no longer be exact.
                fits = fits && x.size() + y.size() <= MaxExactLength;
            }
        }
        if (fits)
            return Info::exactly(deduplicated(product));
    }
    Info info;
    info.contains = better(requirement(a), requirement(b));
    return info;
}

// Joins two branches of which either may match. Exact sets are simply added up, and an empty
// branch stays exact too, so "(a|)b" becomes "ab" and "b".
Info alternate(const Info &a, const Info &b)
{
    if (a.exact && b.exact && a.strings.size() + b.strings.size() <= MaxExactStrings)
        return Info::exactly(deduplicated(a.strings + b.strings));
    const QStringList ra = requirement(a);
    const QStringList rb = requirement(b);
    Info info;
    // Both branches must require something. In "第|\d" the second branch can match without any
    // known string, so nothing can be demanded of the whole.
    if (worth(ra) >= 0 && worth(rb) >= 0)
        info.contains = deduplicated(ra + rb);
    return info;
}

// A recursive descent over the pattern: alternation() splits at bars, sequence() joins atoms with
// their quantifiers, and group() goes back into alternation(). They all share the position m_i,
// and each leaves it just behind what it has read. Once m_failed is set the loops stop, and
// whatever Info comes back must be thrown away.
class Reader
{
public:
    explicit Reader(const QString &pattern) : m_p(pattern) {}

    // False when the expression uses something this reading does not follow.
    bool read(Info *info)
    {
        *info = alternation();
        // sequence() also stops at a closing parenthesis, so an unmatched one at the top level
        // leaves the position short of the end and the pattern is turned down here.
        return !m_failed && m_i == m_p.size();
    }

private:
    bool atEnd() const { return m_i >= m_p.size(); }
    QChar peek(int ahead = 0) const
    {
        // Past the end this gives a null character, which equals none of the syntax characters
        // compared against. Code that consumes a character regardless of its value has to ask
        // atEnd() first.
        return m_i + ahead < m_p.size() ? m_p.at(m_i + ahead) : QChar();
    }
    void fail() { m_failed = true; }

    Info alternation()
    {
        Info info = sequence();
        while (!m_failed && !atEnd() && peek() == QLatin1Char('|')) {
            ++m_i;
            info = alternate(info, sequence());
        }
        return info;
    }

    // Consecutive exact parts join into longer strings; a part that is not exact ends the run,
    // and the best requirement of the runs and the other parts is kept.
    Info sequence()
    {
        // The empty string is the neutral start: joining it with the first atom gives that atom's
        // strings. An empty sequence, as in "a|", thereby matches exactly the empty string.
        Info run = Info::exactly({QString()});
        QStringList best;
        bool broken = false;
        while (!m_failed && !atEnd() && peek() != QLatin1Char('|') && peek() != QLatin1Char(')')) {
            Info item = atom();
            if (m_failed)
                break;
            item = quantified(item);
            if (item.exact) {
                const Info joined = concatenate(run, item);
                if (joined.exact) {
                    run = joined;
                } else {
                    // The joined set became too large or too long. The run so far is banked as a
                    // requirement and the current item starts the next run, so neither is lost.
                    best = better(best, requirement(run));
                    run = item;
                    broken = true;
                }
                continue;
            }
            // For "第\d+章" the run "第" is banked here, the digits add nothing, and a new run
            // collects "章". Both are worth 99, so the result is "第".
            best = better(best, requirement(run));
            best = better(best, item.contains);
            run = Info::exactly({QString()});
            broken = true;
        }
        // Only an unbroken run describes the whole sequence. Once something was banked, the run is
        // just its last stretch and can serve as a requirement but not as an exact set.
        if (!broken)
            return run;
        Info info;
        info.contains = better(best, requirement(run));
        return info;
    }

    // A quantifier after an atom, if there is one.
    Info quantified(const Info &item)
    {
        // Only the lower bound matters here: whether the item must occur at least once. An upper
        // bound is read past and otherwise ignored.
        int minimum = -1;
        if (atEnd())
            return item;
        const QChar c = peek();
        if (c == QLatin1Char('?') || c == QLatin1Char('*')) {
            minimum = 0;
            ++m_i;
        } else if (c == QLatin1Char('+')) {
            minimum = 1;
            ++m_i;
        } else if (c == QLatin1Char('{')) {
            // {n}, {n,} or {n,m}; anything else is a literal brace, read as an atom next.
            int j = m_i + 1;
            int n = 0;
            int digits = 0;
            while (j < m_p.size() && m_p.at(j).isDigit() && m_p.at(j).unicode() < 0x80) {
                // The cap keeps a long row of digits from overflowing the int; later only zero or
                // not zero makes a difference.
                n = qMin(n * 10 + (m_p.at(j).unicode() - '0'), 100000);
                ++j;
                ++digits;
            }
            if (digits == 0)
                return item;
            if (j < m_p.size() && m_p.at(j) == QLatin1Char(',')) {
                ++j;
                while (j < m_p.size() && m_p.at(j).isDigit() && m_p.at(j).unicode() < 0x80)
                    ++j;
            }
            // m_i has not moved yet, so returning here leaves the brace to be read as an ordinary
            // character: "a{2" gives "a", "{" and "2".
            if (j >= m_p.size() || m_p.at(j) != QLatin1Char('}'))
                return item;
            m_i = j + 1;
            minimum = n;
        } else {
            return item;
        }
        // Lazy or possessive.
        if (!atEnd() && (peek() == QLatin1Char('?') || peek() == QLatin1Char('+')))
            ++m_i;
        // With zero repetitions allowed the item may be absent, so even its strings cannot be
        // demanded.
        if (minimum == 0)
            return Info::unknown();
        // Exactness is dropped for every count, {1} included, since "a+" also matches "aa". One
        // occurrence is certain, so the item's requirement still holds.
        Info info;
        info.contains = requirement(item);
        return info;
    }

    Info atom()
    {
        const QChar c = peek();
        // The character is consumed before the switch, so group(), characterClass() and escape()
        // start just behind their opening character.
        ++m_i;
        switch (c.unicode()) {
        case '(':
            return group();
        case '[':
            return characterClass();
        case '\\':
            return escape();
        case '.':
            return Info::unknown();
        case '^':
        case '$':
            return Info::exactly({QString()}); // consumes nothing
        case '*':
        case '+':
        case '?':
        case ')':
            fail(); // a quantifier with nothing before it: the compiler refuses it anyway
            return Info::unknown();
        default:
            break;
        }
        // A character beyond the basic plane stays whole.
        if (c.isHighSurrogate() && !atEnd() && peek().isLowSurrogate()) {
            const QChar low = peek();
            ++m_i;
            // Both halves form one atom, so a quantifier that follows applies to the whole
            // character and not to its second half.
            return Info::exactly({QString(c) + low});
        }
        return Info::exactly({QString(c)});
    }

    Info group()
    {
        if (peek() == QLatin1Char('*')) {
            fail(); // (*VERB) and friends
            return Info::unknown();
        }
        bool zeroWidth = false;
        if (peek() == QLatin1Char('?')) {
            ++m_i;
            const QChar k = peek();
            // Non-capturing, atomic and branch-reset groups differ in captures or backtracking,
            // not in which strings their branches contain, so they are read like plain groups.
            if (k == QLatin1Char(':') || k == QLatin1Char('>') || k == QLatin1Char('|')) {
                ++m_i;
            } else if (k == QLatin1Char('=') || k == QLatin1Char('!')) {
                ++m_i;
                zeroWidth = true;
            } else if (k == QLatin1Char('<') &&
                       (peek(1) == QLatin1Char('=') || peek(1) == QLatin1Char('!'))) {
                // Look-behinds have to be told apart before the named groups below, which start
                // with the same "<".
                m_i += 2;
                zeroWidth = true;
            } else if (k == QLatin1Char('<') || k == QLatin1Char('\'') ||
                       (k == QLatin1Char('P') && peek(1) == QLatin1Char('<'))) {
                // A named group: skip its name.
                const QChar close = k == QLatin1Char('\'') ? QLatin1Char('\'') : QLatin1Char('>');
                while (!atEnd() && peek() != close)
                    ++m_i;
                if (atEnd()) {
                    fail();
                    return Info::unknown();
                }
                ++m_i;
            } else if (k == QLatin1Char('#')) {
                while (!atEnd() && peek() != QLatin1Char(')'))
                    ++m_i;
                if (atEnd()) {
                    fail();
                    return Info::unknown();
                }
                ++m_i;
                return Info::exactly({QString()});
            } else {
                // Options ((?i), (?x)...), conditions, recursion, callouts: not followed.
                fail();
                return Info::unknown();
            }
        }
        Info inner = alternation();
        if (atEnd() || peek() != QLatin1Char(')')) {
            fail();
            return Info::unknown();
        }
        ++m_i;
        // The contents were read only to find the closing parenthesis. Their strings may lie
        // outside the matched text, or be forbidden in a negative look-around, so they must not
        // become requirements.
        if (zeroWidth)
            return Info::exactly({QString()}); // a look-around consumes nothing
        return inner;
    }

    // A class of a few plain characters is an alternation of them; any other is unknown.
    Info characterClass()
    {
        QStringList members;
        bool plain = true;
        if (peek() == QLatin1Char('^')) {
            // The members of a negated class are still read, because the closing bracket has to be
            // found.
            plain = false;
            ++m_i;
        }
        bool first = true;
        while (!atEnd()) {
            QChar c = peek();
            // A bracket in first place, also right after "^", is a member: "[]a]" stands for "]"
            // and "a".
            if (c == QLatin1Char(']') && !first)
                break;
            first = false;
            ++m_i;
            if (c == QLatin1Char('[') && peek() == QLatin1Char(':')) {
                // [:alpha:] inside a class
                plain = false;
                const int end = m_p.indexOf(QLatin1String(":]"), m_i);
                if (end < 0) {
                    fail();
                    return Info::unknown();
                }
                m_i = end + 2;
                continue;
            }
            if (c == QLatin1Char('\\')) {
                if (atEnd()) {
                    fail();
                    return Info::unknown();
                }
                const QChar e = peek();
                ++m_i;
                if (e.isLetterOrNumber() || e.unicode() >= 0x80) {
                    plain = false; // \d, \x{..}, \p{..}: not followed
                    if (e == QLatin1Char('x') || e == QLatin1Char('p') || e == QLatin1Char('P') ||
                        e == QLatin1Char('o') || e == QLatin1Char('N')) {
                        if (peek() == QLatin1Char('{')) {
                            const int end = m_p.indexOf(QLatin1Char('}'), m_i);
                            if (end < 0) {
                                fail();
                                return Info::unknown();
                            }
                            m_i = end + 1;
                        }
                    }
                    continue;
                }
                c = e;
            } else if (c == QLatin1Char('-') && !members.isEmpty() && peek() != QLatin1Char(']')) {
                // The hyphen counts as a range only between members. In "[-a]", "[a-]" and
                // "[a\-z]" it is a plain character.
                plain = false; // a range
                continue;
            }
            if (c.isHighSurrogate() && !atEnd() && peek().isLowSurrogate()) {
                members.append(QString(c) + peek());
                ++m_i;
            } else {
                members.append(QString(c));
            }
        }
        if (atEnd()) {
            fail();
            return Info::unknown();
        }
        ++m_i; // ]
        // With at most four members, two classes in a row give 4 * 4 = 16 strings and still fit
        // MaxExactStrings. Repeated members are counted before they are dropped.
        if (!plain || members.isEmpty() || members.size() > 4)
            return Info::unknown();
        return Info::exactly(deduplicated(members));
    }

    Info escape()
    {
        if (atEnd()) {
            fail();
            return Info::unknown();
        }
        const QChar e = peek();
        ++m_i;
        if (e == QLatin1Char('Q')) {
            int end = m_p.indexOf(QLatin1String("\\E"), m_i);
            if (end < 0)
                end = m_p.size();
            const QString text = m_p.mid(m_i, end - m_i);
            // Without a closing \E the quoted text runs to the end of the pattern, and the minimum
            // keeps the position from going past it.
            m_i = qMin(end + 2, int(m_p.size()));
            return Info::exactly({text});
        }
        if (e.unicode() >= 0x80 || !e.isLetterOrNumber())
            return Info::exactly({QString(e)}); // \. \( \\ \第
        switch (e.unicode()) {
        case 'b':
        case 'B':
        case 'A':
        case 'z':
        case 'Z':
        case 'G':
        case 'K':
            // As exact empty strings these let their neighbours join: "\b第" still gives "第".
            return Info::exactly({QString()}); // consume nothing
        case 't':
            return Info::exactly({QStringLiteral("\t")});
        case 'd':
        case 'D':
        case 's':
        case 'S':
        case 'w':
        case 'W':
        case 'h':
        case 'H':
        case 'v':
        case 'V':
        case 'R':
        case 'X':
        case 'C':
        case 'n':
        case 'r':
        case 'f':
        case 'e':
        case 'a':
            return Info::unknown();
        case 'p':
        case 'P':
        case 'x':
        case 'o':
        case 'N':
        case 'g':
        case 'k':
            // Their braces or names are skipped; what they match is not followed.
            if (peek() == QLatin1Char('{') || peek() == QLatin1Char('<') ||
                peek() == QLatin1Char('\'')) {
                const QChar close = peek() == QLatin1Char('{')   ? QLatin1Char('}')
                                    : peek() == QLatin1Char('<') ? QLatin1Char('>')
                                                                 : QLatin1Char('\'');
                const int end = m_p.indexOf(close, m_i);
                if (end < 0) {
                    fail();
                    return Info::unknown();
                }
                m_i = end + 1;
            } else if (e == QLatin1Char('x')) {
                // At most two digits belong to the code, so in "\x41b" the "b" is left to be read
                // as a literal.
                for (int n = 0; n < 2 && !atEnd() && isHexDigit(peek()); ++n)
                    ++m_i;
            } else if (e == QLatin1Char('p') || e == QLatin1Char('P')) {
                if (!atEnd())
                    ++m_i; // \pL
            } else if (e == QLatin1Char('g')) {
                while (!atEnd() && (peek().isDigit() || peek() == QLatin1Char('-') ||
                                    peek() == QLatin1Char('+')))
                    ++m_i;
            }
            return Info::unknown();
        case 'c':
            if (!atEnd())
                ++m_i;
            return Info::unknown();
        default:
            if (e.isDigit()) {
                // Taking more digits than belong to the code can only lose a literal, never demand
                // one that a match lacks.
                while (!atEnd() && peek().isDigit() && peek().unicode() < 0x80)
                    ++m_i; // a back reference or an octal code
                return Info::unknown();
            }
            // Guessing here could produce a string that matches do not contain, so the whole
            // pattern is given up.
            fail(); // an escape this reading does not know
            return Info::unknown();
        }
    }

    static bool isHexDigit(QChar c)
    {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    }

    // A reference, so the pattern must outlive the reader.
    const QString &m_p;
    int m_i = 0;
    bool m_failed = false;
};

} // namespace

namespace RegexLiterals
{

// Gives strings of which every match contains at least one, so text holding none of them can be
// skipped. An empty list means no such filter exists and says nothing about whether the pattern
// can match.
QStringList required(const QString &pattern)
{
    Info info;
    Reader reader(pattern);
    if (!reader.read(&info))
        return QStringList();
    QStringList strings = requirement(info);
    if (worth(strings) < 0)
        return QStringList();
    // A line end never stands inside the line a rule is tried on.
    for (const QString &s : qAsConst(strings)) {
        // The escapes \n and \r are read as unknown, so only a line end written raw in the pattern
        // can turn up here.
        if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
            return QStringList();
    }
    // Makes the result independent of the order of branches: "b|a" and "a|b" give the same list.
    std::sort(strings.begin(), strings.end());
    return strings;
}

} // namespace RegexLiterals
