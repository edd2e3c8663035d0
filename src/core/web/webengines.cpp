// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/web/webengines.h"

#include <QDesktopServices>
#include <QMap>
#include <QUrl>

using EngineTable = QMap<QString, QString>;

// Turns a text and an engine name into the address of a web search or translation page, and opens
// it through the desktop. Two pairs of tables carry it: in each pair one maps English engine names
// to URL templates, the other Chinese names to English ones. The public functions pick a pair,
// engineUrl() builds the address from it, and openEngineUrl() hands the result to the desktop. An
// empty address means there is nothing to open, so an empty text or unknown engine ends quietly.
static const EngineTable _web_search_engine = {
    {QStringLiteral("Baidu"), QStringLiteral("https://www.baidu.com/s?wd=%1")},
    {QStringLiteral("Bing"), QStringLiteral("https://www.bing.com/search?q=%1")},
    {QStringLiteral("Google"), QStringLiteral("https://www.google.com/search?q=%1")},
    {QStringLiteral("Sogou"), QStringLiteral("https://www.sogou.com/sogou?query=%1")},
};

// Values here must be spelled exactly like the keys of the template table: engineUrl() looks the
// translated name up there without checking again.
static const EngineTable _web_search_engine_names = {
    {QStringLiteral("百度"), QStringLiteral("Baidu")},
    {QStringLiteral("必应"), QStringLiteral("Bing")},
    {QStringLiteral("谷歌"), QStringLiteral("Google")},
    {QStringLiteral("搜狗"), QStringLiteral("Sogou")},
};

static const EngineTable _web_translate_engine = {
    {QStringLiteral("Baidu"), QStringLiteral("https://fanyi.baidu.com/?aldtype=85#zh/en/%1")},
    {QStringLiteral("Google"),
     QStringLiteral("https://translate.google.com/#view=home&op=translate&sl=auto&tl=en&text=%1")},
    {QStringLiteral("Youdao"), QStringLiteral("https://dict.youdao.com/w/%1")},
};

static const EngineTable _web_translate_engine_names = {
    {QStringLiteral("百度"), QStringLiteral("Baidu")},
    {QStringLiteral("谷歌"), QStringLiteral("Google")},
    {QStringLiteral("有道"), QStringLiteral("Youdao")},
};

namespace
{

QString chineseNameOf(const EngineTable &names, const QString &engine)
{
    // The tables run from Chinese to English, so this direction is a scan over the values; an
    // unknown engine gives an empty string.
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == engine)
            return it.key();
    }
    return QString();
}

// Every template holds its text as a whole query value, fragment tail or path segment, so
// encoding all reserved characters keeps '&', '#', '?' and '%' from reshaping the URL.
QString engineUrl(const EngineTable &engines, const EngineTable &names, const QString &text,
                  const QString &engine)
{
    if (text.isEmpty())
        return QString();
    QString key = engine.isEmpty() ? QStringLiteral("Baidu") : engine;
    if (!engines.contains(key)) {
        // A Chinese name is accepted too: for a search "必应" becomes "Bing", while for a
        // translation it is in neither table and the result is empty.
        if (!names.contains(key))
            return QString();
        key = names.value(key);
    }
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    // A single arg() pass, so the percent signs of the encoded text are not taken for
    // placeholders: "50% off" goes in as "50%25%20off".
    return engines.value(key).arg(encoded);
}

void openEngineUrl(const QString &url)
{
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

} // namespace

QStringList searchEngines()
{
    // Ascending key order, whatever the order in the table.
    return _web_search_engine.keys();
}

QStringList translateEngines()
{
    return _web_translate_engine.keys();
}

QString searchEngineChineseName(const QString &engine)
{
    return chineseNameOf(_web_search_engine_names, engine);
}

QString translateEngineChineseName(const QString &engine)
{
    return chineseNameOf(_web_translate_engine_names, engine);
}

QString serachEngineName(const QString &chineseName)
{
    return _web_search_engine_names.value(chineseName);
}

QString translateEngineName(const QString &chineseName)
{
    return _web_translate_engine_names.value(chineseName);
}

QString webSearchUrl(const QString &text, const QString &engine)
{
    return engineUrl(_web_search_engine, _web_search_engine_names, text, engine);
}

QString webTranslateUrl(const QString &text, const QString &engine)
{
    return engineUrl(_web_translate_engine, _web_translate_engine_names, text, engine);
}

void startWebSearch(const QString &text, const QString &engine)
{
    openEngineUrl(webSearchUrl(text, engine));
}

void startWebTranslate(const QString &text, const QString &engine)
{
    openEngineUrl(webTranslateUrl(text, engine));
}
