// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chapters/chapterrule.h"

#include <QCoreApplication>

#include "core/chapters/headingforms.h"
#include "core/chapters/headingrules.h"

// Supplies the built-in chapter rules from one constant table and answers, by switching on a
// rule's kind, which lines it takes, which characters they may begin with and how long they may
// be. The matcher and the picker use leads and length to discard lines cheaply before the real
// test runs, so the three answers for a kind have to agree. Keys tie a stored choice back to its
// rule: fixed words for built-ins, a prefix and a number for the user's.
const QString ChapterRule::StandardKey = QStringLiteral("standard");
const QString ChapterRule::LabelsKey = QStringLiteral("labels");
const QString ChapterRule::WideKey = QStringLiteral("numerals");
const QString ChapterRule::BracketsKey = QStringLiteral("brackets");
const QString ChapterRule::EnglishKey = QStringLiteral("english");
const QString ChapterRule::NumberedKey = QStringLiteral("numbered");

namespace
{

const QString UserPrefix = QStringLiteral("user:");

struct BuiltIn {
    ChapterRule::Kind kind;
    const QString &key;
    const char *name;
    const char16_t *example;
};

// The order here is the order of builtIns() and sets the serial numbers, from 0 for Standard to 5
// for Numbered. QT_TRANSLATE_NOOP only marks a name for translation; the lookup waits until
// displayName(), which must use the same context string.
const BuiltIn BuiltIns[] = {
    {ChapterRule::Kind::Standard, ChapterRule::StandardKey,
     QT_TRANSLATE_NOOP("ChapterRule", "Standard"), u"第一章 风起"},
    {ChapterRule::Kind::Labels, ChapterRule::LabelsKey,
     QT_TRANSLATE_NOOP("ChapterRule", "Headings behind a label"), u"正文 第一回 雪夜"},
    {ChapterRule::Kind::Wide, ChapterRule::WideKey,
     QT_TRANSLATE_NOOP("ChapterRule", "Wider numerals"), u"第一〇五回 两百里路"},
    {ChapterRule::Kind::Brackets, ChapterRule::BracketsKey,
     QT_TRANSLATE_NOOP("ChapterRule", "Headings in brackets"), u"【第一回】雪夜"},
    {ChapterRule::Kind::English, ChapterRule::EnglishKey,
     QT_TRANSLATE_NOOP("ChapterRule", "Chapter N"), u"Chapter Five: The Storm"},
    {ChapterRule::Kind::Numbered, ChapterRule::NumberedKey,
     QT_TRANSLATE_NOOP("ChapterRule", "Numbered lines"), u"001 风起"},
};

constexpr int StandardLength = 50;
constexpr int LoneLength = 30;

} // namespace

// Has to name the same kinds whose case in builtInTakes() also asks isLoneHeading().
bool ChapterRule::takesLoneHeadings() const
{
    return kind == Kind::Wide || kind == Kind::Brackets || kind == Kind::English ||
           kind == Kind::Numbered;
}

QString ChapterRule::displayName() const
{
    if (!isBuiltIn())
        return name;
    return QCoreApplication::translate("ChapterRule", name.toUtf8().constData());
}

bool ChapterRule::builtInTakes(QStringView line) const
{
    switch (kind) {
    case Kind::Standard:
        return is_toc_item(line.toString());
    case Kind::Labels:
        return is_heading(line.toString(), HeadingRule::Labels);
    case Kind::Wide:
        return HeadingForms::isWideHeading(line) || HeadingForms::isLoneHeading(line);
    case Kind::Brackets:
        return HeadingForms::isBracketedHeading(line) || HeadingForms::isLoneHeading(line);
    case Kind::English:
        return HeadingForms::isEnglishHeading(line) || HeadingForms::isLoneHeading(line);
    case Kind::Numbered:
        return HeadingForms::isNumberedLine(line) || HeadingForms::isLoneHeading(line);
    case Kind::Pattern:
        return false;
    }
    return false;
}

// A line whose first character is missing here is dropped by the picker before builtInTakes() sees
// it, so a form added to the test needs its first characters added here too. An empty result means
// no filtering by first character.
QString ChapterRule::builtInLeads() const
{
    QString leads;
    switch (kind) {
    case Kind::Wide:
        leads = HeadingForms::wideLeads();
        break;
    case Kind::Brackets:
        leads = HeadingForms::bracketLeads();
        break;
    case Kind::English:
        leads = HeadingForms::englishLeads();
        break;
    case Kind::Numbered:
        leads = HeadingForms::numberedLeads();
        break;
    default:
        return QString();
    }
    return leads + HeadingForms::loneLeads();
}

int ChapterRule::maxLineLength() const
{
    switch (kind) {
    case Kind::English:
        return 80;
    case Kind::Pattern:
        return MaxPatternLineLength;
    default:
        // Gives 50, enough for the lone headings' 30 as well; a title of 51 characters is passed
        // over untested.
        return qMax(StandardLength, LoneLength);
    }
}

QList<ChapterRule> ChapterRule::builtIns()
{
    QList<ChapterRule> rules;
    int serial = 0;
    for (const BuiltIn &b : BuiltIns) {
        ChapterRule rule;
        rule.kind = b.kind;
        rule.key = b.key;
        rule.name = QString::fromUtf8(b.name);
        rule.example = QString::fromUtf16(b.example);
        rule.serialNumber = serial++;
        rules.append(rule);
    }
    return rules;
}

ChapterRule ChapterRule::builtIn(const QString &key, bool *found)
{
    for (const ChapterRule &rule : builtIns()) {
        if (rule.key == key) {
            if (found)
                *found = true;
            return rule;
        }
    }
    if (found)
        *found = false;
    // Its kind is Pattern and its key empty, so isBuiltIn() tells a miss even when the caller
    // passed no found.
    return ChapterRule();
}

QString ChapterRule::userKey(int id)
{
    return UserPrefix + QString::number(id);
}

// "user:7" gives 7, while "standard", "user:", "user:x", "user:-3" and a number too large for an
// int all give -1.
int ChapterRule::userId(const QString &key)
{
    if (!key.startsWith(UserPrefix))
        return -1;
    bool ok = false;
    const int id = key.mid(UserPrefix.size()).toInt(&ok);
    return ok && id >= 0 ? id : -1;
}
