// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "core/chapters/chapterrule.h"

#include <memory>

// A rule made ready to test lines: a built-in's test, or a user's regular expression compiled
// once (PCRE2, with a limit on the work one line may cost, so that an expression that
// backtracks badly is stopped instead of hanging the reader). One matcher serves several
// threads, each with a session of its own.
class ChapterRuleMatcher
{
public:
    explicit ChapterRuleMatcher(const ChapterRule &rule);
    ~ChapterRuleMatcher();
    ChapterRuleMatcher(const ChapterRuleMatcher &) = delete;
    ChapterRuleMatcher &operator=(const ChapterRuleMatcher &) = delete;

    const ChapterRule &rule() const { return m_rule; }
    // False for an expression that does not compile; error() says why.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // What a heading line must have, for finding candidates without decoding every line.
    // Built-ins: the first character of the line (trimmed, book name cut) is one of leads().
    // Expressions: the line holds one of needles(). Neither: every line is a candidate.
    QString leads() const { return m_leads; }
    QStringList needles() const { return m_needles; }
    // The longest trimmed line that can be a heading.
    int maxLineLength() const { return m_rule.maxLineLength(); }

    // The per-thread state of the matching (PCRE2's match data, its stack).
    class Session;
    struct SessionDeleter {
        void operator()(Session *session) const;
    };
    using SessionPointer = std::unique_ptr<Session, SessionDeleter>;
    SessionPointer newSession() const;

    enum class Verdict { NotHeading, Heading, Stopped };
    // Whether a line is a heading. `line`: as it stands in the book without its line end, which
    // an expression is matched against (in multi-line mode, the line end before it visible to a
    // look-behind, as readers that match the whole text see it). `title`: the line trimmed and
    // cut of a leading book name, which a built-in tests. Stopped: the expression met its limit.
    Verdict test(Session *session, QStringView line, QStringView title) const;

    // Why an expression cannot be a rule, in the user's language; empty when it can. It must
    // compile, and must not match an empty line (it would take every blank line).
    static QString validate(const QString &pattern);

    // The most backtracking steps one line may cost, and how deep the matcher may nest.
    static constexpr quint32 MatchLimit = 200000;
    static constexpr quint32 DepthLimit = 20000;

private:
    struct Compiled;

    ChapterRule m_rule;
    QString m_error;
    QString m_leads;
    QStringList m_needles;
    std::unique_ptr<Compiled> m_compiled;
};
