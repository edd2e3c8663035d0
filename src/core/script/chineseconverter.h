// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// The script a book is shown in: as the file has it, or converted phrase by phrase (OpenCC)
// to simplified or to traditional Chinese (Taiwan standard, with its phrases). Only what is
// shown is converted; everything stored (titles in bookmark keys, book names) stays as written.
namespace TextScript
{
enum Script { AsWritten, Simplified, Traditional };

// The value stored in the settings for a script, and back; anything else reads as AsWritten.
QString settingValue(Script script);
Script fromSetting(const QString &value);
} // namespace TextScript

class ChineseConverter
{
public:
    // The text in `script`. As written when the script is AsWritten or when OpenCC cannot be
    // loaded (its data missing): the reader then shows the book as it is rather than nothing.
    static QString convert(const QString &text, TextScript::Script script);

    // The same conversion for work done ahead of need on another thread: a few lines at a time,
    // letting convert() calls of other threads go first between them, and giving up as soon as
    // `cancelled` is set (false, and `*result` left alone). A phrase never spans a line feed, so
    // the pieces together read as convert() gives them.
    static bool convertAhead(const QString &text, TextScript::Script script, QString *result,
                             const std::atomic_bool &cancelled);

    // How many texts have been converted since the program started (a text given up is not
    // counted): what the work done ahead costs, as benchmarks and tests see it.
    static quint64 convertedTexts();

    // Whether the conversion to `script` works here (loads it when it was not loaded yet).
    static bool isAvailable(TextScript::Script script);

    // Starts loading the conversion to `script` on another thread, so that the first page to
    // convert does not wait for the whole of it (the traditional tables take a few hundred ms).
    static void preload(TextScript::Script script);

    // The forms a search for `query` looks for when the reader converts: the query as typed,
    // in simplified, and in the two traditional forms (with and without the Taiwan phrases),
    // without repeats, the query itself first.
    static QStringList searchForms(const QString &query);

    // Where the OpenCC configuration files are looked for first.
    static QString dataDirectory();
};
