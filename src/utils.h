// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class QTextCodec;

// Decides between UTF-8 and GBK for a book file from a sample of its first bytes.
// Returns null when the file is missing or unreadable.
QTextCodec *GetCorrectTextCodec(const QString &fileName, int maxSize);

// Chapter heading test: 第, up to eleven numerals or blanks, then a unit word.
bool is_digit(QChar c);
bool is_toc_item(const QString &line);

// Web search and translation engines.
QStringList searchEngines();
QStringList translateEngines();
QString searchEngineChineseName(const QString &engine);
QString translateEngineChineseName(const QString &engine);
QString serachEngineName(const QString &chineseName);
QString translateEngineName(const QString &chineseName);
void startWebSearch(const QString &text, const QString &engine);
void startWebTranslate(const QString &text, const QString &engine);

// The URL startWebSearch/startWebTranslate would open, empty when nothing would be opened.
QString webSearchUrl(const QString &text, const QString &engine);
QString webTranslateUrl(const QString &text, const QString &engine);
