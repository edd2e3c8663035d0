// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cleaning/cleaningrulesjson.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace
{

// The class is not a QObject and has no tr() of its own, so the messages are looked up here under
// the fixed context "CleaningRulesJson".
QString tr(const char *text)
{
    return QCoreApplication::translate("CleaningRulesJson", text);
}

// Whether `value` is a whole number that fits an int.
bool toInt(const QJsonValue &value, int *number)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The range is checked before the cast, because converting a double that does not fit an int
    // is undefined. 3.0 passes; 3.5 and 2147483648 do not.
    if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    *number = int(d);
    return true;
}

} // namespace

QByteArray CleaningRulesJson::write(const QVector<CleaningRule> &rules)
{
    QJsonArray array;
    for (const CleaningRule &rule : rules) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), rule.name);
        object.insert(QStringLiteral("pattern"), rule.pattern);
        object.insert(QStringLiteral("replacement"), rule.replacement);
        object.insert(QStringLiteral("isRegex"), rule.isRegex);
        object.insert(QStringLiteral("scope"), CleaningRule::scopeName(rule.scope));
        object.insert(QStringLiteral("isEnabled"), rule.isEnabled);
        object.insert(QStringLiteral("order"), rule.order);
        // Left out when empty: read() takes a missing "books" as an empty list, which means every
        // book.
        if (!rule.books.isEmpty())
            object.insert(QStringLiteral("books"), QJsonArray::fromStringList(rule.books));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// `rules` is assigned only when every rule has passed, and `error` only on a refusal, so neither
// is cleared for the caller.
bool CleaningRulesJson::read(const QByteArray &json, QVector<CleaningRule> *rules, QString *error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // The parser's offset counts from 0; the message counts from 1.
    if (parse.error != QJsonParseError::NoError) {
        *error = tr("The file is not valid JSON: %1 (at byte %2).")
                     .arg(parse.errorString())
                     .arg(parse.offset + 1);
        return false;
    }
    // An empty array passes and gives an empty list of rules; a single rule object without the
    // array around it is refused.
    if (!document.isArray()) {
        *error = tr("The file does not hold a list of rules.");
        return false;
    }
    const QJsonArray array = document.array();
    QVector<CleaningRule> read;
    read.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        const QString where = tr("Rule %1").arg(i + 1);
        // Returns false so that each check can set the message and leave read() in one statement.
        auto refuse = [&](const QString &why) {
            *error = where + QStringLiteral(": ") + why;
            return false;
        };
        if (!array.at(i).isObject())
            return refuse(tr("it is not an object with a name and a pattern."));
        const QJsonObject object = array.at(i).toObject();
        CleaningRule rule;
        // The default for a rule without "order" is its place in the file. With orders missing, 0,
        // missing, the rules get 0, 0, 2, and the stable sort keeps the first two as listed.
        rule.order = i;
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue pattern = object.value(QStringLiteral("pattern"));
        const QJsonValue replacement = object.value(QStringLiteral("replacement"));
        if (!name.isUndefined() && !name.isNull() && !name.isString())
            return refuse(tr("\"name\" is not text."));
        // Unlike the name and the replacement, a missing or null pattern is refused. An empty
        // string gets past this and is caught by problem() below.
        if (!pattern.isString())
            return refuse(tr("\"pattern\" is missing or is not text."));
        if (!replacement.isUndefined() && !replacement.isNull() && !replacement.isString())
            return refuse(tr("\"replacement\" is not text."));
        rule.name = name.toString();
        rule.pattern = pattern.toString();
        rule.replacement = replacement.toString();
        // The pairs point into `rule`, so a flag that is missing or null keeps the struct's
        // default: not a regular expression, enabled.
        for (const auto &flag : {std::make_pair("isRegex", &rule.isRegex),
                                 std::make_pair("isEnabled", &rule.isEnabled)}) {
            const QJsonValue value = object.value(QLatin1String(flag.first));
            if (value.isUndefined() || value.isNull())
                continue;
            if (!value.isBool())
                return refuse(tr("\"%1\" is not true or false.").arg(QLatin1String(flag.first)));
            *flag.second = value.toBool();
        }
        const QJsonValue scope = object.value(QStringLiteral("scope"));
        // scopeFromName() ignores case and writes the scope only on a match, so "Both" is accepted
        // and a missing scope stays PageText.
        if (!scope.isUndefined() && !scope.isNull() &&
            !(scope.isString() && CleaningRule::scopeFromName(scope.toString(), &rule.scope)))
            return refuse(tr("\"scope\" is not \"text\", \"titles\" or \"both\"."));
        const QJsonValue order = object.value(QStringLiteral("order"));
        if (!order.isUndefined() && !order.isNull() && !toInt(order, &rule.order))
            return refuse(tr("\"order\" is not a whole number."));
        const QJsonValue books = object.value(QStringLiteral("books"));
        if (!books.isUndefined() && !books.isNull()) {
            if (!books.isArray())
                return refuse(tr("\"books\" is not a list of book names."));
            for (const QJsonValue &book : books.toArray()) {
                if (!book.isString() || book.toString().isEmpty())
                    return refuse(tr("\"books\" is not a list of book names."));
                rule.books.append(book.toString());
            }
        }
        // Must come after the flags are read: `isRegex` decides whether the pattern is compiled as
        // a check.
        const QString problem = rule.problem();
        if (!problem.isEmpty())
            return refuse(problem);
        read.append(rule);
    }
    *rules = CleaningRule::sorted(read);
    return true;
}
