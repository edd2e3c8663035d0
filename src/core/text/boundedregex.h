// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVector>

#include <limits>
#include <memory>

// A regular expression (PCRE2 syntax, matched on UTF-16 text) whose every match runs within a
// budget, for patterns the user typed or imported. QRegularExpression offers no such thing: one
// pattern that backtracks badly on one long line would hold the program for minutes. Here a
// match gives up, and says so, when it has tried too many backtracking steps, nested too deep or
// run past its deadline (looked at each time the match starts again further on, which also stops
// patterns that are merely quadratic on a long line).
//
// Compiled once; copies share the compiled pattern, and const members may be called from several
// threads at once.
class BoundedRegex;

// A deadline in the processor time of the thread that made it: what the work has cost, not how
// busy the machine is (a budget in wall time would stop a rule on a loaded machine that it lets
// through on an idle one). Looked at from that thread only.
class CpuDeadline
{
public:
    // Never expires.
    CpuDeadline() = default;
    // `ms` milliseconds of this thread's processor time from now.
    explicit CpuDeadline(qint64 ms);
    bool hasExpired() const;
    // The sooner of the two.
    static CpuDeadline sooner(const CpuDeadline &a, const CpuDeadline &b);
    static qint64 threadNanoseconds();

private:
    qint64 m_deadline = std::numeric_limits<qint64>::max();
    // Reading the thread's processor time is a system call: it is read again only once a
    // millisecond has passed on the (cheap) monotonic clock since the last reading.
    mutable qint64 m_lastLook = std::numeric_limits<qint64>::min();
    // Once passed, a deadline stays passed, however soon it is looked at again.
    mutable bool m_expired = false;
};

class BoundedRegex
{
public:
    enum Option {
        NoOptions = 0,
        CaseInsensitive = 0x1,
        // ^ and $ at the start and end of every line (a line ends at LF, CR or CRLF).
        Multiline = 0x2,
        // . also matches line ends.
        DotMatchesEverything = 0x4,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // What a match attempt may spend. The deadline is shared by every match that is given it,
    // so one deadline can be the budget of a whole page.
    struct Budget {
        // Backtracking steps of one match attempt (PCRE2's match limit).
        quint32 matchLimit = 2000000;
        // Nesting of backtracking (PCRE2's depth limit; not applied by the JIT compiler, whose
        // stack is bounded anyway).
        quint32 depthLimit = 20000;
        CpuDeadline deadline;
    };

    enum class Outcome {
        Matched,
        NoMatch,
        // The budget ran out (or the pattern cannot be matched); the reason is in `stopReason`.
        Stopped,
    };
    enum class StopReason { None, MatchLimit, DepthLimit, Deadline, Invalid, Other };

    struct Match {
        // Start and end offset of the whole match (capture 0) and of each capture group, -1 for
        // a group that took no part.
        QVector<int> offsets;
        StopReason stopReason = StopReason::None;
        int start() const { return offsets.value(0, -1); }
        int end() const { return offsets.value(1, -1); }
        int captureStart(int group) const { return offsets.value(2 * group, -1); }
        int captureEnd(int group) const { return offsets.value(2 * group + 1, -1); }
    };

    enum MatchFlag {
        NoMatchFlags = 0,
        // The match must start exactly at `from`.
        Anchored = 0x1,
        // An empty match at `from` does not count (used to step past an empty match).
        NotEmptyAtStart = 0x2,
    };
    Q_DECLARE_FLAGS(MatchFlags, MatchFlag)

    BoundedRegex() = default;
    explicit BoundedRegex(const QString &pattern, Options options = NoOptions);

    bool isValid() const;
    QString pattern() const { return m_pattern; }
    // Why the pattern does not compile, in English, with the offset in the pattern where the
    // compiler stopped (-1 when valid).
    QString errorString() const { return m_error; }
    int errorOffset() const { return m_errorOffset; }
    int captureCount() const;

    // Looks for the first match in `subject` at or after `from`.
    Outcome match(const QString &subject, int from, Match *match, const Budget &budget,
                  MatchFlags flags = NoMatchFlags) const;

    // Many matches against one budget (every match of a page), without setting the match up
    // each time. One thread at a time; it must not outlive the expression.
    class Matcher
    {
    public:
        Matcher(const BoundedRegex &regex, const Budget &budget);
        ~Matcher();
        Matcher(const Matcher &) = delete;
        Matcher &operator=(const Matcher &) = delete;
        Outcome match(const QString &subject, int from, Match *match,
                      MatchFlags flags = NoMatchFlags);

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };

    // Compile-time check, with the reason: an empty string when `pattern` compiles.
    static QString checkPattern(const QString &pattern, Options options = NoOptions,
                                int *errorOffset = nullptr);

private:
    struct Compiled;
    std::shared_ptr<const Compiled> m_compiled;
    QString m_pattern;
    QString m_error;
    int m_errorOffset = -1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(BoundedRegex::Options)
Q_DECLARE_OPERATORS_FOR_FLAGS(BoundedRegex::MatchFlags)
