// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/cleaningrulestore.h"

#include "core/cleaning/cleaningrulesjson.h"

#include <algorithm>

// Keeps the whole rule list as one JSON value in the settings, read through the config at each
// call, with no copy held here. Reading falls back to the shipped examples while no value is
// stored. Importing merges into what reading returns and saves through setRules, which checks and
// numbers the rules before anything is written.
CleaningRuleStore::CleaningRuleStore(const ReaderConfig *config) : m_config(config) {}

bool CleaningRuleStore::hasStoredRules() const
{
    return m_config->childKeys(CleaningKeys::Group).contains(CleaningKeys::Rules);
}

QVector<CleaningRule> CleaningRuleStore::rules(QString *error) const
{
    if (error)
        error->clear();
    const QVariant stored = m_config->value(CleaningKeys::Group, CleaningKeys::Rules);
    // Depends on the key being absent, not on the list being empty, so examples the user deleted
    // do not come back.
    if (!stored.isValid())
        return CleaningRule::shippedExamples();
    QVector<CleaningRule> rules;
    QString why;
    if (!CleaningRulesJson::read(stored.toString().toUtf8(), &rules, &why)) {
        if (error)
            *error = why;
        return {};
    }
    return rules;
}

bool CleaningRuleStore::setRules(const QVector<CleaningRule> &rules, QString *error) const
{
    QVector<CleaningRule> numbered = rules;
    for (int i = 0; i < numbered.size(); ++i) {
        const QString problem = numbered.at(i).problem();
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        // The position in the list overrides whatever order the rule came with.
        numbered[i].order = i;
    }
    const QByteArray json = CleaningRulesJson::write(numbered);
    m_config->setValue(CleaningKeys::Group, CleaningKeys::Rules, QString::fromUtf8(json));
    return true;
}

bool CleaningRuleStore::importJson(const QByteArray &json, Import mode, QString *error,
                                   int *added) const
{
    if (added)
        *added = 0;
    QVector<CleaningRule> imported;
    if (!CleaningRulesJson::read(json, &imported, error))
        return false;
    QVector<CleaningRule> result;
    if (mode == Import::Append) {
        QString why;
        // With nothing stored yet this yields the shipped examples, so appending stores them along
        // with the imported rules.
        result = rules(&why);
        if (!why.isEmpty()) {
            // What is stored cannot be read: adding to it would throw it away.
            if (error)
                *error = why;
            return false;
        }
    }
    int count = 0;
    for (const CleaningRule &rule : imported) {
        // The list compared against grows with the loop, so a rule repeated within the file is
        // dropped too, even in Replace mode.
        const bool there = std::any_of(result.cbegin(), result.cend(), [&](const CleaningRule &r) {
            return r.pattern == rule.pattern && r.replacement == rule.replacement &&
                   r.isRegex == rule.isRegex && r.scope == rule.scope;
        });
        if (there)
            continue;
        result.append(rule);
        ++count;
    }
    // Three rules plus two imported, one already there, are stored as 0 to 3 with a count of 1.
    if (!setRules(result, error))
        return false;
    if (added)
        *added = count;
    return true;
}

QByteArray CleaningRuleStore::exportJson() const
{
    return CleaningRulesJson::write(rules());
}
