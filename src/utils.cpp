// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTextCodec>
#include <QUrl>

// ---------------------------------------------------------------------------------------------
// Encoding and chapter headings
// ---------------------------------------------------------------------------------------------

namespace
{

// Many downloaded GBK novels open with an ASCII title line, a web address or a row of '=';
// a sample of pure ASCII says nothing about the encoding, so a larger one decides then.
constexpr qint64 FallbackSampleSize = 64 * 1024;

// True when the sample holds no whole non-ASCII character and no invalid byte: ASCII alone,
// perhaps followed by the cut start of one character. A lone GBK lead byte at the end of the
// sample reads as such a start, so it is no evidence either way. A UTF-8 byte-order mark
// is evidence: the sample then decides as it always did.
bool carriesNoEvidence(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// An incomplete character at the end of the sample is held back by the converter state,
// not counted as invalid.
bool isValidUtf8(const QByteArray &sample)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(sample.constData(), sample.size(), &state);
    return state.invalidChars == 0;
}

} // namespace

QTextCodec *GetCorrectTextCodec(const QString &fileName, int maxSize)
{
    QFile file(fileName);
    if (!file.exists()) {
        qDebug() << QStringLiteral("以下文件未找到:\n%1").arg(fileName);
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray sample = file.read(qMax(maxSize, 0));
    if (carriesNoEvidence(sample) && sample.size() == qMax(maxSize, 0)) {
        file.seek(0);
        sample = file.read(FallbackSampleSize);
    }
    file.close();
    return QTextCodec::codecForName(isValidUtf8(sample) ? "UTF-8" : "GBK");
}

static const QSet<QChar> _zh_nums = [] {
    QSet<QChar> set;
    for (const QChar c : QStringLiteral("零一二三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟"))
        set.insert(c);
    return set;
}();

static const QSet<QChar> _toc_filters = [] {
    QSet<QChar> set;
    for (const QChar c : QStringLiteral("章卷回部节集篇"))
        set.insert(c);
    return set;
}();

bool is_digit(QChar c)
{
    if (_zh_nums.contains(c))
        return true;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    return c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit;
}

bool is_toc_item(const QString &line)
{
    static const QChar di(0x7B2C); // 第
    const int length = line.size();
    if (length > 50)
        return false;
    if (length == 0 || line.at(0) != di)
        return false;
    if (length <= 1)
        return false;
    const int last = qMin(length - 1, 11);
    for (int i = 1; i <= last; ++i) {
        const QChar c = line.at(i);
        if (c.isSpace())
            continue;
        if (_toc_filters.contains(c))
            return true;
        if (!is_digit(c))
            return false;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Web search and translation engines
// ---------------------------------------------------------------------------------------------

using EngineTable = QMap<QString, QString>;

static const EngineTable _web_search_engine = {
    {QStringLiteral("Baidu"), QStringLiteral("https://www.baidu.com/s?wd=%1")},
    {QStringLiteral("Bing"), QStringLiteral("https://www.bing.com/search?q=%1")},
    {QStringLiteral("Google"), QStringLiteral("https://www.google.com/search?q=%1")},
    {QStringLiteral("Sogou"), QStringLiteral("https://www.sogou.com/sogou?query=%1")},
};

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
        if (!names.contains(key))
            return QString();
        key = names.value(key);
    }
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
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
