// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/script/chineseconverter.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <opencc.h>

#include "core/settings/readerconfig.h"

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>

#ifndef QB_OPENCC_DATA_DIR
#define QB_OPENCC_DATA_DIR "/usr/share/opencc"
#endif

namespace
{

// The OpenCC configurations the reader uses: simplified for showing, Taiwan standard with its
// phrases for showing traditional, and plain traditional as one more form a search looks for.
enum Config { ToSimplified, ToTaiwan, ToTraditional, ConfigCount };

const char *const configFiles[ConfigCount] = {"t2s.json", "s2twp.json", "s2t.json"};

opencc_t failed()
{
    return reinterpret_cast<opencc_t>(static_cast<intptr_t>(-1));
}

opencc_t openConfig(Config config)
{
    const QString file = QString::fromLatin1(configFiles[config]);
    const QString installed = ChineseConverter::dataDirectory() + QLatin1Char('/') + file;
    // Elsewhere OpenCC looks in the place it was built for.
    const QByteArray name = QFile::encodeName(QFile::exists(installed) ? installed : file);
    opencc_t handle = opencc_open(name.constData());
    if (handle == failed())
        qDebug() << "OpenCC cannot load" << name << ":" << opencc_error();
    return handle;
}

// One conversion: loaded once, on the thread that first asks for it or in the background
// after preload(); used by one thread at a time. Whoever waits to convert at once goes before
// the next piece of a conversion done ahead.
struct Converter {
    std::once_flag started;
    std::shared_future<opencc_t> handle;
    bool background = false; // loading on a thread of its own
    std::mutex use;
    std::atomic_int waiting{0};          // convert() calls that want `use`
    std::condition_variable waitingGone; // signalled, under `use`, when there are none left
};

// How many characters a piece of a conversion done ahead holds at least (it runs on to the end
// of its line): a few milliseconds of OpenCC's time, the longest that convert() waits for it.
constexpr int AheadPieceLength = 1024;

std::atomic<quint64> convertedCount{0};

Converter &converter(Config config)
{
    // Never destroyed: a page may still be converting on another thread while the process ends,
    // and OpenCC's tables go with the process.
    static Converter *const converters = new Converter[ConfigCount];
    return converters[config];
}

// A load still running in the background when the process ends would go on while the libraries'
// own data is being torn down: the process waits for it first.
struct BackgroundLoads {
    ~BackgroundLoads()
    {
        for (int config = 0; config < ConfigCount; ++config) {
            Converter &c = converter(Config(config));
            if (c.background)
                c.handle.wait();
        }
    }
};

void start(Config config, std::launch how)
{
    Converter &c = converter(config);
    std::call_once(c.started, [&c, config, how] {
        if (how == std::launch::async) {
            static BackgroundLoads waitAtExit;
            c.background = true;
        }
        c.handle = std::async(how, openConfig, config).share();
    });
}

opencc_t handleOf(Config config)
{
    start(config, std::launch::deferred);
    return converter(config).handle.get();
}

// The text converted by OpenCC, or as it is when OpenCC has nothing to give for it.
QString openccConverted(opencc_t handle, const QStringRef &text)
{
    const QByteArray utf8 = text.toUtf8();
    char *converted = opencc_convert_utf8(handle, utf8.constData(), size_t(utf8.size()));
    if (!converted)
        return text.toString();
    const QString result = QString::fromUtf8(converted);
    opencc_convert_utf8_free(converted);
    return result;
}

QString convertWith(Config config, const QString &text)
{
    if (text.isEmpty())
        return text;
    opencc_t handle = handleOf(config);
    if (handle == failed())
        return text;
    Converter &c = converter(config);
    QString result;
    c.waiting.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(c.use);
        result = openccConverted(handle, QStringRef(&text));
        if (c.waiting.fetch_sub(1) == 1)
            c.waitingGone.notify_all();
    }
    convertedCount.fetch_add(1, std::memory_order_relaxed);
    return result;
}

bool convertAheadWith(Config config, const QString &text, QString *result,
                      const std::atomic_bool &cancelled)
{
    if (cancelled.load())
        return false;
    opencc_t handle = text.isEmpty() ? failed() : handleOf(config);
    if (handle == failed()) {
        *result = text;
        return true;
    }
    Converter &c = converter(config);
    QString shown;
    shown.reserve(text.size());
    for (int begin = 0; begin < text.size();) {
        const int feed =
            text.indexOf(QLatin1Char('\n'), qMin(begin + AheadPieceLength, text.size()) - 1);
        const int end = feed < 0 ? text.size() : feed + 1;
        std::unique_lock<std::mutex> lock(c.use);
        c.waitingGone.wait(lock, [&c] { return c.waiting.load() == 0; });
        if (cancelled.load())
            return false;
        shown += openccConverted(handle, text.midRef(begin, end - begin));
        begin = end;
    }
    *result = shown;
    convertedCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

Config displayConfig(TextScript::Script script)
{
    return script == TextScript::Simplified ? ToSimplified : ToTaiwan;
}

} // namespace

QString TextScript::settingValue(Script script)
{
    switch (script) {
    case Simplified:
        return ConfigKeys::ScriptSimplified;
    case Traditional:
        return ConfigKeys::ScriptTraditional;
    case AsWritten:
        break;
    }
    return ConfigKeys::ScriptAsWritten;
}

TextScript::Script TextScript::fromSetting(const QString &value)
{
    if (value == ConfigKeys::ScriptSimplified)
        return Simplified;
    if (value == ConfigKeys::ScriptTraditional)
        return Traditional;
    return AsWritten;
}

QString ChineseConverter::dataDirectory()
{
    return QStringLiteral(QB_OPENCC_DATA_DIR);
}

QString ChineseConverter::convert(const QString &text, TextScript::Script script)
{
    if (script == TextScript::AsWritten)
        return text;
    return convertWith(displayConfig(script), text);
}

bool ChineseConverter::convertAhead(const QString &text, TextScript::Script script, QString *result,
                                    const std::atomic_bool &cancelled)
{
    if (script == TextScript::AsWritten) {
        if (cancelled.load())
            return false;
        *result = text;
        return true;
    }
    return convertAheadWith(displayConfig(script), text, result, cancelled);
}

quint64 ChineseConverter::convertedTexts()
{
    return convertedCount.load();
}

bool ChineseConverter::isAvailable(TextScript::Script script)
{
    if (script == TextScript::AsWritten)
        return true;
    return handleOf(displayConfig(script)) != failed();
}

void ChineseConverter::preload(TextScript::Script script)
{
    if (script != TextScript::AsWritten)
        start(displayConfig(script), std::launch::async);
}

QStringList ChineseConverter::searchForms(const QString &query)
{
    QStringList forms{query};
    for (Config config : {ToSimplified, ToTaiwan, ToTraditional}) {
        const QString form = convertWith(config, query);
        if (!form.isEmpty() && !forms.contains(form))
            forms.append(form);
    }
    return forms;
}
