// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "core/chapters/chapterrule.h"
#include "core/chapters/headingcorrections.h"

class ReaderConfig;

// Group and key names of the chapter rules in the settings file, written once here.
namespace ChapterRuleKeys
{
// The user's rules, the built-ins switched off, and the length past which a chapter is cut.
inline const QString Group = QStringLiteral("ChapterRules");
// A JSON array of the user's rules: objects with "id", "name", "rule", "example", "enable" and
// "serialNumber".
inline const QString UserRules = QStringLiteral("UserRules");
// The keys of the built-ins the user switched off (they take no part in choosing a rule).
inline const QString DisabledBuiltIns = QStringLiteral("DisabledBuiltIns");
// Characters; 0 cuts nothing.
inline const QString ChapterLimit = QStringLiteral("ChapterLimit");
constexpr int DefaultChapterLimit = 50000;
// Per book, under its name: the corrections of its headings (HeadingCorrections::toValue).
inline const QString CorrectionsGroup = QStringLiteral("HeadingCorrections");
} // namespace ChapterRuleKeys

// The rules the reader knows: the built-ins, then the user's own, kept in the settings file,
// exported to and imported from JSON files in the layout mobile readers use for their .txt
// rules (an array of objects with "name", "rule", "example", "enable", "serialNumber").
// Nothing stored is ever replaced by something that does not hold up: a list with one bad rule
// is refused whole, with the reason.
class ChapterRuleStore
{
public:
    explicit ChapterRuleStore(const ReaderConfig *config = nullptr);

    // The user's rules, by their serial numbers.
    QList<ChapterRule> userRules() const;
    // Every rule in its order: the built-ins (each enabled unless switched off), then the
    // user's.
    QList<ChapterRule> rules() const;
    QList<ChapterRule> enabledRules() const;
    // The rule of that key (a built-in's, "user:N"), or else the user's rule of that name;
    // `found` false when there is none.
    ChapterRule rule(const QString &keyOrName, bool *found) const;

    // Stores these as the user's rules, in this order, their serial numbers renumbered. A rule
    // without a key gets a new one. Refused whole, and nothing changed, when any rule is
    // unusable; `reason` names it and says why.
    bool setUserRules(const QList<ChapterRule> &rules, QString *reason = nullptr) const;
    // The standard rule cannot be switched off: it is what every book falls back to.
    bool setBuiltInEnabled(const QString &key, bool enabled) const;

    int chapterLimit() const;
    void setChapterLimit(int characters) const;

    // The user's rules as a JSON file holds them (without their keys).
    QByteArray exportJson() const;
    // Adds the rules of a JSON file after the user's own; a rule already there with the same
    // name and expression is not added twice. Refused whole, and nothing changed, when the
    // file does not parse or a rule in it is unusable.
    bool importJson(const QByteArray &json, QString *reason = nullptr, int *added = nullptr) const;

    // Reads rules from JSON: an array of rule objects (or one object). Expressions are not
    // checked here.
    static bool parseJson(const QByteArray &json, QList<ChapterRule> *rules, QString *reason);
    static QByteArray toJson(const QList<ChapterRule> &rules, bool withKeys);
    // Why a rule of the user's cannot be stored, in the user's language; empty when it can.
    static QString validate(const ChapterRule &rule);

    HeadingCorrections corrections(const QString &book) const;
    void setCorrections(const QString &book, const HeadingCorrections &corrections) const;

private:
    const ReaderConfig *config() const;
    QList<ChapterRule> storedRules(bool *readable) const;
    bool store(const QList<ChapterRule> &rules) const;

    const ReaderConfig *m_config;
};
