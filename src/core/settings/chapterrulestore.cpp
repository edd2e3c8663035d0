// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/chapterrulestore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QStringList>

#include "core/chapters/chapterrulematcher.h"
#include "core/settings/readerconfig.h"

#include <algorithm>

namespace
{

// Keeps the user's chapter rules, the switched-off built-in rules, the chapter limit and per-book
// heading corrections as values in a ReaderConfig, and reads them back on each call without
// caching. User rules are stored as one JSON text: toJson writes it, parseJson reads both that
// text and imported files, and storedRules sorts the result. Changes to the user list, imports
// included, go through setUserRules, which validates, assigns keys and renumbers before store
// writes. Readers get built-in rules first and user rules after them, through rules().
const QString IdField = QStringLiteral("id");
const QString NameField = QStringLiteral("name");
const QString RuleField = QStringLiteral("rule");
const QString ExampleField = QStringLiteral("example");
const QString EnableField = QStringLiteral("enable");
const QString SerialField = QStringLiteral("serialNumber");

// Used with stable sorts, so rules with equal numbers keep the order they had in the JSON.
bool bySerialNumber(const ChapterRule &a, const ChapterRule &b)
{
    return a.serialNumber < b.serialNumber;
}

} // namespace

ChapterRuleStore::ChapterRuleStore(const ReaderConfig *config) : m_config(config) {}

// Chosen at each call: a store made with a null config follows whatever ReaderConfig::Instance()
// returns then.
const ReaderConfig *ChapterRuleStore::config() const
{
    return m_config ? m_config : ReaderConfig::Instance();
}

// With keys, this is the compact text kept in the settings, where ids must survive for parseJson
// to rebuild the keys. Without keys, it is the indented text for sharing, which carries no ids.
QByteArray ChapterRuleStore::toJson(const QList<ChapterRule> &rules, bool withKeys)
{
    QJsonArray array;
    for (const ChapterRule &rule : rules) {
        QJsonObject object;
        if (withKeys)
            object.insert(IdField, ChapterRule::userId(rule.key));
        object.insert(NameField, rule.name);
        object.insert(RuleField, rule.pattern);
        object.insert(ExampleField, rule.example);
        object.insert(EnableField, rule.enabled);
        object.insert(SerialField, rule.serialNumber);
        array.append(object);
    }
    return QJsonDocument(array).toJson(withKeys ? QJsonDocument::Compact : QJsonDocument::Indented);
}

// All or nothing: `rules` is assigned only after every item has passed, so a failure leaves the
// caller's list as it was. `reason` may be null. Expressions are only checked to be strings here;
// whether they are usable is left to validate().
bool ChapterRuleStore::parseJson(const QByteArray &json, QList<ChapterRule> *rules, QString *reason)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (document.isNull()) {
        if (reason)
            *reason = QCoreApplication::translate("ChapterRuleStore",
                                                  "The file is not valid JSON: %1 (at byte %2).")
                          .arg(error.errorString())
                          .arg(error.offset);
        return false;
    }
    QJsonArray array;
    if (document.isArray())
        array = document.array();
    else
        array.append(document.object()); // one rule shared on its own
    QList<ChapterRule> read;
    for (int i = 0; i < array.size(); ++i) {
        const QJsonValue value = array.at(i);
        // Counted from 1 for the messages, and also the fallback serial number, so a file without
        // numbers keeps its own order.
        const int number = i + 1;
        if (!value.isObject()) {
            if (reason)
                *reason = QCoreApplication::translate("ChapterRuleStore",
                                                      "Item %1 of the file is not a rule.")
                              .arg(number);
            return false;
        }
        const QJsonObject object = value.toObject();
        ChapterRule rule;
        rule.kind = ChapterRule::Kind::Pattern;
        const QJsonValue name = object.value(NameField);
        const QJsonValue pattern = object.value(RuleField);
        if (!name.isString() || name.toString().trimmed().isEmpty()) {
            if (reason)
                *reason = QCoreApplication::translate("ChapterRuleStore",
                                                      "Rule %1 of the file has no name.")
                              .arg(number);
            return false;
        }
        rule.name = name.toString().trimmed();
        if (!pattern.isString()) {
            if (reason)
                *reason = QCoreApplication::translate(
                              "ChapterRuleStore", "Rule %1 of the file (“%2”) has no expression.")
                              .arg(number)
                              .arg(rule.name);
            return false;
        }
        rule.pattern = pattern.toString();
        const QJsonValue example = object.value(ExampleField);
        if (example.isString())
            rule.example = example.toString();
        const QJsonValue enable = object.value(EnableField);
        // A missing or non-boolean value counts as enabled; the text "false" in quotes would too.
        rule.enabled = enable.isBool() ? enable.toBool() : true;
        const QJsonValue serial = object.value(SerialField);
        // toInt falls back as well when the number is not a whole one: 2.5 in the third item gives
        // 3.
        rule.serialNumber = serial.isDouble() ? serial.toInt(number) : number;
        const QJsonValue id = object.value(IdField);
        // A missing, negative or fractional id leaves the key empty, and setUserRules assigns one
        // later.
        if (id.isDouble() && id.toInt(-1) >= 0)
            rule.key = ChapterRule::userKey(id.toInt());
        read.append(rule);
    }
    *rules = read;
    return true;
}

// Returns an empty string for a usable rule, otherwise the reason to show. The name is checked
// first, so a nameless rule never reaches the expression check.
QString ChapterRuleStore::validate(const ChapterRule &rule)
{
    if (rule.name.trimmed().isEmpty())
        return QCoreApplication::translate("ChapterRuleStore", "The rule has no name.");
    return ChapterRuleMatcher::validate(rule.pattern);
}

// `readable` must not be null. It tells an empty setting, which is a valid empty list, from text
// that fails to parse; both give no rules, but importJson must not write over the second.
QList<ChapterRule> ChapterRuleStore::storedRules(bool *readable) const
{
    const QString text =
        config()->value(ChapterRuleKeys::Group, ChapterRuleKeys::UserRules).toString();
    QList<ChapterRule> rules;
    *readable = text.isEmpty() || parseJson(text.toUtf8(), &rules, nullptr);
    if (!*readable)
        return QList<ChapterRule>();
    std::stable_sort(rules.begin(), rules.end(), bySerialNumber);
    return rules;
}

QList<ChapterRule> ChapterRuleStore::userRules() const
{
    bool readable = true;
    QList<ChapterRule> rules = storedRules(&readable);
    // A rule stored without a key (an edited file) is still listed; it gets one when the list
    // is next stored.
    return rules;
}

QList<ChapterRule> ChapterRuleStore::rules() const
{
    const QStringList off =
        config()->value(ChapterRuleKeys::Group, ChapterRuleKeys::DisabledBuiltIns).toStringList();
    QList<ChapterRule> all = ChapterRule::builtIns();
    // Rules of the Standard kind stay on even if their key is in the stored list.
    for (ChapterRule &rule : all)
        rule.enabled = rule.kind == ChapterRule::Kind::Standard || !off.contains(rule.key);
    // User rules are renumbered to follow the built-in ones: with 4 built-in rules, numbered from
    // 0, the first user rule gets 4, whatever number was stored.
    int serial = all.size();
    for (ChapterRule rule : userRules()) {
        rule.serialNumber = serial++;
        all.append(rule);
    }
    return all;
}

QList<ChapterRule> ChapterRuleStore::enabledRules() const
{
    QList<ChapterRule> enabled;
    for (const ChapterRule &rule : rules()) {
        if (rule.enabled)
            enabled.append(rule);
    }
    return enabled;
}

// Keys are tried over the whole list before any name, so a rule named like another's key cannot
// hide it. Names match user rules only, and the first in list order wins when several share one.
// `found` must not be null.
ChapterRule ChapterRuleStore::rule(const QString &keyOrName, bool *found) const
{
    const QList<ChapterRule> all = rules();
    for (const ChapterRule &rule : all) {
        if (rule.key == keyOrName) {
            *found = true;
            return rule;
        }
    }
    for (const ChapterRule &rule : all) {
        if (!rule.isBuiltIn() && rule.name == keyOrName) {
            *found = true;
            return rule;
        }
    }
    *found = false;
    return ChapterRule();
}

bool ChapterRuleStore::store(const QList<ChapterRule> &rules) const
{
    config()->setValue(ChapterRuleKeys::Group, ChapterRuleKeys::UserRules,
                       QString::fromUtf8(toJson(rules, true)));
    return true;
}

// Replaces the whole list, or stores nothing if one rule fails validation. The order of `rules`
// becomes the stored order, since serial numbers are rewritten from 0.
bool ChapterRuleStore::setUserRules(const QList<ChapterRule> &rules, QString *reason) const
{
    QList<ChapterRule> checked;
    int nextId = 1;
    // The highest id is found before any key is given out, so a new key cannot clash with one
    // further down the list.
    for (const ChapterRule &rule : rules)
        nextId = qMax(nextId, ChapterRule::userId(rule.key) + 1);
    QSet<QString> keys;
    for (int i = 0; i < rules.size(); ++i) {
        ChapterRule rule = rules.at(i);
        rule.kind = ChapterRule::Kind::Pattern;
        rule.name = rule.name.trimmed();
        const QString why = validate(rule);
        if (!why.isEmpty()) {
            // Name and reason are filled in by one arg call, so a "%3" inside a rule's name is not
            // taken for the placeholder.
            if (reason)
                *reason = QCoreApplication::translate("ChapterRuleStore", "Rule %1 (“%2”): %3")
                              .arg(i + 1)
                              .arg(rule.name, why);
            return false;
        }
        // The first holder of a key keeps it. Ids 3, 3 and none become 3, 4 and 5.
        if (ChapterRule::userId(rule.key) < 0 || keys.contains(rule.key))
            rule.key = ChapterRule::userKey(nextId++);
        keys.insert(rule.key);
        rule.serialNumber = i;
        checked.append(rule);
    }
    return store(checked);
}

// Returns false for an unknown key or a Standard rule, with the settings untouched.
bool ChapterRuleStore::setBuiltInEnabled(const QString &key, bool enabled) const
{
    bool found = false;
    const ChapterRule rule = ChapterRule::builtIn(key, &found);
    if (!found || rule.kind == ChapterRule::Kind::Standard)
        return false;
    QStringList off =
        config()->value(ChapterRuleKeys::Group, ChapterRuleKeys::DisabledBuiltIns).toStringList();
    // Removing first keeps the key in the list at most once, however often the rule is switched
    // off.
    off.removeAll(key);
    if (!enabled)
        off.append(key);
    config()->setValue(ChapterRuleKeys::Group, ChapterRuleKeys::DisabledBuiltIns, off);
    return true;
}

// A stored value that is negative or not a number gives the default; 0 is accepted as it is.
int ChapterRuleStore::chapterLimit() const
{
    bool ok = false;
    const int limit = config()
                          ->value(ChapterRuleKeys::Group, ChapterRuleKeys::ChapterLimit,
                                  ChapterRuleKeys::DefaultChapterLimit)
                          .toInt(&ok);
    return ok && limit >= 0 ? limit : ChapterRuleKeys::DefaultChapterLimit;
}

void ChapterRuleStore::setChapterLimit(int characters) const
{
    // A negative limit is stored as 0, so it reads back as 0 and not as the default.
    config()->setValue(ChapterRuleKeys::Group, ChapterRuleKeys::ChapterLimit, qMax(0, characters));
}

QByteArray ChapterRuleStore::exportJson() const
{
    return toJson(userRules(), false);
}

// Adds the file's rules after the stored ones. Nothing is written until every incoming rule has
// been checked, and `added` stays 0 on any failure.
bool ChapterRuleStore::importJson(const QByteArray &json, QString *reason, int *added) const
{
    if (added)
        *added = 0;
    QList<ChapterRule> incoming;
    if (!parseJson(json, &incoming, reason))
        return false;
    std::stable_sort(incoming.begin(), incoming.end(), bySerialNumber);
    bool readable = true;
    QList<ChapterRule> rules = storedRules(&readable);
    if (!readable) {
        if (reason)
            *reason = QCoreApplication::translate(
                "ChapterRuleStore",
                "The rules stored in the settings cannot be read; nothing was imported.");
        return false;
    }
    const int before = rules.size();
    for (int i = 0; i < incoming.size(); ++i) {
        ChapterRule rule = incoming.at(i);
        const QString why = validate(rule);
        if (!why.isEmpty()) {
            if (reason)
                *reason = QCoreApplication::translate("ChapterRuleStore",
                                                      "Rule %1 of the file (“%2”): %3")
                              .arg(i + 1)
                              .arg(rule.name, why);
            return false;
        }
        // `rules` grows as the loop runs, so this also drops repeats within the file. Only name
        // and expression count: a rule differing just in its example or enabled state is skipped.
        const bool known = std::any_of(rules.cbegin(), rules.cend(), [&rule](const ChapterRule &r) {
            return r.name == rule.name && r.pattern == rule.pattern;
        });
        if (known)
            continue;
        rule.key.clear(); // the file's ids mean nothing here
        rules.append(rule);
    }
    if (!setUserRules(rules, reason))
        return false;
    if (added)
        *added = rules.size() - before;
    return true;
}

HeadingCorrections ChapterRuleStore::corrections(const QString &book) const
{
    if (book.isEmpty())
        return HeadingCorrections();
    return HeadingCorrections::fromValue(
        config()->value(ChapterRuleKeys::CorrectionsGroup, book).toString());
}

void ChapterRuleStore::setCorrections(const QString &book,
                                      const HeadingCorrections &corrections) const
{
    if (book.isEmpty())
        return;
    // Empty corrections remove the book's entry, which keeps the group free of entries that say
    // nothing.
    if (corrections.isEmpty())
        config()->removeKey(ChapterRuleKeys::CorrectionsGroup, book);
    else
        config()->setValue(ChapterRuleKeys::CorrectionsGroup, book, corrections.toValue());
}
