// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/boundedregex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <time.h>

namespace
{

// The deadline is looked at once in this many starts of a match: the clock is cheap but not
// free, and a pattern that makes every start expensive is stopped a few starts late at worst.
constexpr quint32 StartsPerClockLook = 8;
// What the backtracking of one match may take from the heap, in KiB.
constexpr quint32 HeapLimitKiB = 64 * 1024;

struct CalloutState {
    const CpuDeadline *deadline = nullptr;
    quint32 starts = 0;
};

int calloutAtStart(pcre2_callout_block_16 *, void *data)
{
    auto *state = static_cast<CalloutState *>(data);
    if (++state->starts % StartsPerClockLook == 0 && state->deadline->hasExpired())
        return PCRE2_ERROR_CALLOUT;
    return 0;
}

QString errorText(int code)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message_16(code, buffer, sizeof buffer / sizeof *buffer);
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

uint32_t compileOptions(BoundedRegex::Options options)
{
    // UTF with invalid sequences tolerated (a book's text may hold a lone surrogate), Unicode
    // classes (\s takes the ideographic space, \d full-width digits), and \uHHHH as the rules
    // written for other readers spell characters.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_ALT_BSUX;
    if (options & BoundedRegex::CaseInsensitive)
        flags |= PCRE2_CASELESS;
    if (options & BoundedRegex::Multiline)
        flags |= PCRE2_MULTILINE;
    if (options & BoundedRegex::DotMatchesEverything)
        flags |= PCRE2_DOTALL;
    return flags;
}

struct CompileContext {
    CompileContext()
    {
        context = pcre2_compile_context_create_16(nullptr);
        pcre2_set_newline_16(context, PCRE2_NEWLINE_ANYCRLF);
        // \u{HHHH} as well as \uHHHH (\x then takes exactly two hexadecimal digits).
        pcre2_set_compile_extra_options_16(context, PCRE2_EXTRA_ALT_BSUX);
    }
    ~CompileContext() { pcre2_compile_context_free_16(context); }
    CompileContext(const CompileContext &) = delete;
    CompileContext &operator=(const CompileContext &) = delete;
    pcre2_compile_context_16 *context = nullptr;
};

pcre2_code_16 *compile(const QString &pattern, BoundedRegex::Options options, int *error,
                       PCRE2_SIZE *errorOffset)
{
    CompileContext context;
    return pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()),
                            PCRE2_SIZE(pattern.size()), compileOptions(options), error, errorOffset,
                            context.context);
}

// The pattern with a callout in front of it, reached each time a match starts: where the
// deadline is looked at. Options such as (*UTF) must stay first.
QString withStartCallout(const QString &pattern)
{
    int at = 0;
    while (pattern.midRef(at, 2) == QLatin1String("(*")) {
        int end = at + 2;
        while (end < pattern.size() &&
               (pattern.at(end).isUpper() || pattern.at(end).isDigit() ||
                pattern.at(end) == QLatin1Char('_') || pattern.at(end) == QLatin1Char('=')))
            ++end;
        if (end >= pattern.size() || pattern.at(end) != QLatin1Char(')'))
            break;
        at = end + 1;
    }
    return pattern.left(at) + QLatin1String("(?C1)") + pattern.mid(at);
}

// A larger stack for the JIT-compiled matcher than the 32 KiB it starts with, one per thread.
pcre2_jit_stack_16 *threadJitStack()
{
    struct Holder {
        pcre2_jit_stack_16 *stack = pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr);
        ~Holder() { pcre2_jit_stack_free_16(stack); }
    };
    thread_local Holder holder;
    return holder.stack;
}

} // namespace

CpuDeadline::CpuDeadline(qint64 ms) : m_deadline(threadNanoseconds() + ms * 1000000) {}

bool CpuDeadline::hasExpired() const
{
    if (m_deadline == std::numeric_limits<qint64>::max())
        return false;
    if (m_expired)
        return true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 wall = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (m_lastLook != std::numeric_limits<qint64>::min() && wall - m_lastLook < 1000000)
        return false;
    m_lastLook = wall;
    m_expired = threadNanoseconds() >= m_deadline;
    return m_expired;
}

CpuDeadline CpuDeadline::sooner(const CpuDeadline &a, const CpuDeadline &b)
{
    return a.m_deadline <= b.m_deadline ? a : b;
}

qint64 CpuDeadline::threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct BoundedRegex::Compiled {
    pcre2_code_16 *code = nullptr;
    bool hasCallout = false;
    ~Compiled() { pcre2_code_free_16(code); }
};

BoundedRegex::BoundedRegex(const QString &pattern, Options options) : m_pattern(pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The pattern as given first, so that a fault is reported where the user wrote it.
    pcre2_code_16 *plain = compile(pattern, options, &error, &offset);
    if (!plain) {
        m_error = errorText(error);
        m_errorOffset = int(offset);
        return;
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->code = compile(withStartCallout(pattern), options, &error, &offset);
    if (compiled->code) {
        compiled->hasCallout = true;
        pcre2_code_free_16(plain);
    } else {
        // Some construct the callout in front does not fit with: the limits still apply.
        compiled->code = plain;
    }
    pcre2_jit_compile_16(compiled->code, PCRE2_JIT_COMPLETE); // else the interpreter matches
    m_compiled = std::move(compiled);
}

bool BoundedRegex::isValid() const
{
    return m_compiled != nullptr;
}

int BoundedRegex::captureCount() const
{
    if (!m_compiled)
        return 0;
    uint32_t count = 0;
    pcre2_pattern_info_16(m_compiled->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return int(count);
}

QString BoundedRegex::checkPattern(const QString &pattern, Options options, int *errorOffset)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_16 *code = compile(pattern, options, &error, &offset);
    if (errorOffset)
        *errorOffset = code ? -1 : int(offset);
    if (code) {
        pcre2_code_free_16(code);
        return QString();
    }
    return errorText(error);
}

struct BoundedRegex::Matcher::State {
    std::shared_ptr<const Compiled> compiled;
    Budget budget;
    CalloutState callout;
    pcre2_match_context_16 *context = nullptr;
    pcre2_match_data_16 *data = nullptr;
    ~State()
    {
        pcre2_match_data_free_16(data);
        pcre2_match_context_free_16(context);
    }
};

BoundedRegex::Matcher::Matcher(const BoundedRegex &regex, const Budget &budget)
    : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    s.compiled = regex.m_compiled;
    s.budget = budget;
    if (!s.compiled)
        return;
    s.context = pcre2_match_context_create_16(nullptr);
    pcre2_set_match_limit_16(s.context, budget.matchLimit);
    pcre2_set_depth_limit_16(s.context, budget.depthLimit);
    pcre2_set_heap_limit_16(s.context, HeapLimitKiB);
    s.callout.deadline = &s.budget.deadline;
    if (s.compiled->hasCallout)
        pcre2_set_callout_16(s.context, calloutAtStart, &s.callout);
    if (pcre2_jit_stack_16 *stack = threadJitStack())
        pcre2_jit_stack_assign_16(s.context, nullptr, stack);
    s.data = pcre2_match_data_create_from_pattern_16(s.compiled->code, nullptr);
}

BoundedRegex::Matcher::~Matcher() = default;

BoundedRegex::Outcome BoundedRegex::match(const QString &subject, int from, Match *match,
                                          const Budget &budget, MatchFlags flags) const
{
    return Matcher(*this, budget).match(subject, from, match, flags);
}

BoundedRegex::Outcome BoundedRegex::Matcher::match(const QString &subject, int from, Match *match,
                                                   MatchFlags flags)
{
    State &s = *m_state;
    match->offsets.clear();
    match->stopReason = StopReason::None;
    if (!s.compiled) {
        match->stopReason = StopReason::Invalid;
        return Outcome::Stopped;
    }
    if (from < 0 || from > subject.size())
        return Outcome::NoMatch;
    if (s.budget.deadline.hasExpired()) {
        match->stopReason = StopReason::Deadline;
        return Outcome::Stopped;
    }

    uint32_t options = 0;
    if (flags & Anchored)
        options |= PCRE2_ANCHORED;
    if (flags & NotEmptyAtStart)
        options |= PCRE2_NOTEMPTY_ATSTART;
    const int rc =
        pcre2_match_16(s.compiled->code, reinterpret_cast<PCRE2_SPTR16>(subject.utf16()),
                       PCRE2_SIZE(subject.size()), PCRE2_SIZE(from), options, s.data, s.context);
    if (rc > 0) {
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_16(s.data);
        const int pairs = int(pcre2_get_ovector_count_16(s.data));
        match->offsets.resize(2 * pairs);
        for (int i = 0; i < 2 * pairs; ++i)
            match->offsets[i] = i < 2 * rc && ovector[i] != PCRE2_UNSET ? int(ovector[i]) : -1;
        return Outcome::Matched;
    }
    if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
        return Outcome::NoMatch;
    switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT:
        match->stopReason = StopReason::MatchLimit;
        break;
    case PCRE2_ERROR_DEPTHLIMIT:
        match->stopReason = StopReason::DepthLimit;
        break;
    case PCRE2_ERROR_CALLOUT:
        match->stopReason = StopReason::Deadline;
        break;
    default:
        match->stopReason = StopReason::Other;
        break;
    }
    return Outcome::Stopped;
}
