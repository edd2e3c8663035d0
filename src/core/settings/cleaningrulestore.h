// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "core/cleaning/cleaningrule.h"
#include "core/settings/readerconfig.h"

// Group and key of the cleaning rules in the settings file, written once here.
namespace CleaningKeys
{
inline const QString Group = QStringLiteral("Cleaning");
// Every rule in one value, as the JSON the rules are exported in: one write stores them all,
// so no rule list is ever left half written.
inline const QString Rules = QStringLiteral("Rules");
} // namespace CleaningKeys

// The user's cleaning rules in the settings file. Before any are stored, the rules are the
// shipped examples, all switched off.
class CleaningRuleStore
{
public:
    explicit CleaningRuleStore(const ReaderConfig *config = ReaderConfig::Instance());

    // The rules in the order they apply. A stored value that cannot be read (edited by hand)
    // gives no rules, and stays as it is until rules are stored again; `error` says why.
    QVector<CleaningRule> rules(QString *error = nullptr) const;
    bool hasStoredRules() const;
    // Stores `rules` in place of those stored, numbered in their order from 0; refused whole
    // (false, `error` says why, nothing stored changes) when one of them cannot be used.
    bool setRules(const QVector<CleaningRule> &rules, QString *error = nullptr) const;

    enum class Import { Append, Replace };
    // Rules from a JSON file: after the rules there are (a rule already there with the same
    // pattern, replacement, kind and scope is not added twice), or in their place. A file that
    // is refused changes nothing. The number of rules added in `added`.
    bool importJson(const QByteArray &json, Import mode, QString *error,
                    int *added = nullptr) const;
    QByteArray exportJson() const;

private:
    const ReaderConfig *m_config;
};
