// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/chapterrulematcher.h"

#include <QCoreApplication>

#include "core/chapters/regexliterals.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstring>
#include <vector>

namespace
{

// The JIT's stack grows up to this; past it the line is stopped like one over the match limit.
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMax = 1024 * 1024;

QString pcreMessage(int code)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof *buffer);
    if (length < 0)
        return QString::number(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

struct CodeDeleter {
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

// Compiles in the mode every rule is matched in: UTF-16 with Unicode classes (\s takes U+3000,
// \d full-width digits), multi-line with ^ also after the line end that ends the text (an empty
// line is matched as a line end alone), lines ended by '\n'. Null with the reason on failure.
Code compile(const QString &pattern, QString *error)
{
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *compiled = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
        PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX, &code, &offset, context);
    pcre2_compile_context_free(context);
    if (!compiled) {
        *error = QCoreApplication::translate(
                     "ChapterRuleMatcher", "The expression does not compile: %1 (at character %2).")
                     .arg(pcreMessage(code))
                     .arg(offset + 1);
        return Code();
    }
    return Code(compiled);
}

} // namespace

struct ChapterRuleMatcher::Compiled {
    Code code;
    bool jit = false;
};

class ChapterRuleMatcher::Session
{
public:
    explicit Session(const pcre2_code *code)
    {
        m_data = pcre2_match_data_create_from_pattern(code, nullptr);
        m_context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(m_context, MatchLimit);
        pcre2_set_depth_limit(m_context, DepthLimit);
        m_stack = pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr);
        if (m_stack)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~Session()
    {
        pcre2_match_data_free(m_data);
        pcre2_match_context_free(m_context);
        if (m_stack)
            pcre2_jit_stack_free(m_stack);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The line after a line end, so that ^ and a look-behind see it as the whole text shows it;
    // a half of a surrogate pair that stands alone (a damaged file) becomes U+FFFD, which the
    // matcher can read without checking every line again.
    const char16_t *subject(QStringView line, size_t *length)
    {
        m_subject.resize(size_t(line.size()) + 1);
        m_subject[0] = u'\n';
        const QChar *chars = line.data();
        const int n = int(line.size());
        for (int i = 0; i < n; ++i) {
            char16_t u = chars[i].unicode();
            if (QChar::isHighSurrogate(u)) {
                if (i + 1 < n && QChar::isLowSurrogate(chars[i + 1].unicode())) {
                    m_subject[size_t(i) + 1] = u;
                    m_subject[size_t(i) + 2] = chars[i + 1].unicode();
                    ++i;
                    continue;
                }
                u = 0xFFFD;
            } else if (QChar::isLowSurrogate(u)) {
                u = 0xFFFD;
            }
            m_subject[size_t(i) + 1] = u;
        }
        *length = m_subject.size();
        return m_subject.data();
    }

    pcre2_match_data *m_data = nullptr;
    pcre2_match_context *m_context = nullptr;
    pcre2_jit_stack *m_stack = nullptr;
    std::vector<char16_t> m_subject;
};

ChapterRuleMatcher::ChapterRuleMatcher(const ChapterRule &rule) : m_rule(rule)
{
    if (rule.isBuiltIn()) {
        m_leads = rule.builtInLeads();
        return;
    }
    m_error = validate(rule.pattern);
    if (!m_error.isEmpty())
        return;
    QString error;
    m_compiled = std::make_unique<Compiled>();
    m_compiled->code = compile(rule.pattern, &error);
    m_compiled->jit = pcre2_jit_compile(m_compiled->code.get(), PCRE2_JIT_COMPLETE) == 0;
    m_needles = RegexLiterals::required(rule.pattern);
}

ChapterRuleMatcher::~ChapterRuleMatcher() = default;

void ChapterRuleMatcher::SessionDeleter::operator()(Session *session) const
{
    delete session;
}

ChapterRuleMatcher::SessionPointer ChapterRuleMatcher::newSession() const
{
    if (!m_compiled)
        return SessionPointer();
    return SessionPointer(new Session(m_compiled->code.get()));
}

ChapterRuleMatcher::Verdict ChapterRuleMatcher::test(Session *session, QStringView line,
                                                     QStringView title) const
{
    if (title.isEmpty())
        return Verdict::NotHeading; // a blank line is no heading, whatever the rule says
    if (m_rule.isBuiltIn())
        return m_rule.builtInTakes(title) ? Verdict::Heading : Verdict::NotHeading;
    if (!m_compiled || !session || title.size() > m_rule.maxLineLength())
        return Verdict::NotHeading;
    size_t length = 0;
    const char16_t *subject = session->subject(line, &length);
    const int rc = pcre2_match(m_compiled->code.get(), reinterpret_cast<PCRE2_SPTR>(subject),
                               length, 1, PCRE2_NO_UTF_CHECK, session->m_data, session->m_context);
    if (rc >= 0)
        return Verdict::Heading;
    if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
        return Verdict::NotHeading;
    // Over the match or depth limit, out of the JIT's stack or of memory: the rule costs too
    // much on this line.
    return Verdict::Stopped;
}

QString ChapterRuleMatcher::validate(const QString &pattern)
{
    if (pattern.isEmpty())
        return QCoreApplication::translate("ChapterRuleMatcher", "The expression is empty.");
    QString error;
    const Code code = compile(pattern, &error);
    if (!code)
        return error;
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code.get(), nullptr);
    pcre2_match_context *context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, MatchLimit);
    pcre2_set_depth_limit(context, DepthLimit);
    const char16_t emptyLine[] = {u'\n', u'\n'};
    const int rc =
        pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(emptyLine), 1, 1, 0, data, context);
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    if (rc >= 0)
        return QCoreApplication::translate("ChapterRuleMatcher",
                                           "The expression matches an empty line, so every blank "
                                           "line would start a chapter.");
    return QString();
}
