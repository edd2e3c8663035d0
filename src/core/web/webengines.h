// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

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
