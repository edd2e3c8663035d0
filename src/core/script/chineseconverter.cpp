// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/script/chineseconverter.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>

#include <opencc.h>

#include "core/settings/readerconfig.h"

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
// after preload(); used by one thread at a time.
struct Converter {
    std::once_flag started;
    std::shared_future<opencc_t> handle;
    bool background = false; // loading on a thread of its own
    std::mutex use;
};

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

QString convertWith(Config config, const QString &text)
{
    if (text.isEmpty())
        return text;
    opencc_t handle = handleOf(config);
    if (handle == failed())
        return text;
    const QByteArray utf8 = text.toUtf8();
    char *converted = nullptr;
    {
        std::lock_guard<std::mutex> lock(converter(config).use);
        converted = opencc_convert_utf8(handle, utf8.constData(), size_t(utf8.size()));
    }
    if (!converted)
        return text;
    const QString result = QString::fromUtf8(converted);
    opencc_convert_utf8_free(converted);
    return result;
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
