// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cleaning/cleaningrule.h"

#include <QCoreApplication>

#include "core/text/boundedregex.h"

#include <algorithm>

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("CleaningRule", text);
}

struct Example {
    const char *name;
    const char *pattern;
    const char *replacement;
};

// Each removes what it finds; a line left with nothing else on it disappears with it. The
// patterns ask for the site's address or a notice's own words, so that a line of the story
// that merely mentions a website or a phone stays, and for a notice's words near the start of
// its line: a paragraph that mentions a QQ group far into it is the story's, and a pattern that
// may start anywhere on a line of megabytes would cost the reader seconds.
const Example Examples[] = {
    {QT_TRANSLATE_NOOP("CleaningRule", "Site notice: first published at"),
     R"(^[ \t\u3000]*本书由.{0,40}?首发.*$)", ""},
    {QT_TRANSLATE_NOOP("CleaningRule", "Site notice: online library with its address"),
     R"(^.{0,30}(?:在线书库|电子书库|小说网|文学网|书库)[ \t\u3000]*[《<（(【\[]?[ \t]*)"
     R"((?:https?://)?(?:www\.)?[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+.*$)",
     ""},
    {QT_TRANSLATE_NOOP("CleaningRule", "Site notice: read on your phone at"),
     R"(^.{0,30}?(?:手机用户|手机阅读|手机访问|手机版).{0,20}?(?:[A-Za-z0-9-]+\.)+[A-Za-z]{2,}.*$)",
     ""},
    {QT_TRANSLATE_NOOP("CleaningRule", "QQ group notices"),
     R"(^.{0,40}?(?:(?:[Qq]{2}|ＱＱ)[ \t]*(?:书友|读者|交流)?群|书友群[ \t]*[：:]?[ \t]*\d{5,}).*$)",
     ""},
    {QT_TRANSLATE_NOOP("CleaningRule", "\"To be continued\" notes"),
     R"([（(]未完待续[^）)\r\n]{0,30}[）)])", ""},
    // Keeps one blank line where there were several.
    {QT_TRANSLATE_NOOP("CleaningRule", "Runs of blank lines"),
     R"((\r?\n)(?:[ \t\u3000]*\r?\n){2,})", "$1$1"},
};

} // namespace

bool CleaningRule::appliesToBook(const QString &book) const
{
    return books.isEmpty() || books.contains(book);
}

QString CleaningRule::displayName() const
{
    return name.trimmed().isEmpty() ? pattern : name;
}

QString CleaningRule::problem() const
{
    if (pattern.isEmpty())
        return tr("The rule \"%1\" has no pattern.").arg(name);
    if (!isRegex)
        return QString();
    int offset = -1;
    const QString error = BoundedRegex::checkPattern(pattern, BoundedRegex::Multiline, &offset);
    if (error.isEmpty())
        return QString();
    return tr("The pattern of \"%1\" is not a valid regular expression: %2 (at character %3).")
        .arg(displayName(), error)
        .arg(offset + 1);
}

QString CleaningRule::scopeName(Scope scope)
{
    switch (scope) {
    case Scope::Titles:
        return QStringLiteral("titles");
    case Scope::Both:
        return QStringLiteral("both");
    case Scope::PageText:
        break;
    }
    return QStringLiteral("text");
}

bool CleaningRule::scopeFromName(const QString &name, Scope *scope)
{
    for (Scope candidate : {Scope::PageText, Scope::Titles, Scope::Both}) {
        if (name.compare(scopeName(candidate), Qt::CaseInsensitive) == 0) {
            *scope = candidate;
            return true;
        }
    }
    return false;
}

QVector<CleaningRule> CleaningRule::shippedExamples()
{
    QVector<CleaningRule> rules;
    int order = 0;
    for (const Example &example : Examples) {
        CleaningRule rule;
        rule.name = tr(example.name);
        rule.pattern = QString::fromUtf8(example.pattern);
        rule.replacement = QString::fromUtf8(example.replacement);
        rule.isRegex = true;
        rule.scope = Scope::PageText;
        rule.isEnabled = false;
        rule.order = order++;
        rules.append(rule);
    }
    return rules;
}

QVector<CleaningRule> CleaningRule::sorted(QVector<CleaningRule> rules)
{
    std::stable_sort(rules.begin(), rules.end(), [](const CleaningRule &a, const CleaningRule &b) {
        return a.order < b.order;
    });
    return rules;
}

bool CleaningRule::operator==(const CleaningRule &other) const
{
    return name == other.name && pattern == other.pattern && replacement == other.replacement &&
           isRegex == other.isRegex && scope == other.scope && books == other.books &&
           isEnabled == other.isEnabled && order == other.order;
}
