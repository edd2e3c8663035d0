// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The books the "Reading History" menu lists, newest first: at most `count` of them, the most
// recently opened. `keys` are the history's keys oldest first (opening times, as the store
// sorts them) and `bookOf` gives the book a key names; it is asked only for the keys needed,
// from the newest on. Openings of one book in a row are one entry, and the run of openings of
// `openBook` at the newest end is left out: that is where the reader is now.
QStringList recentlyReadBooks(const QStringList &keys,
                              const std::function<QString(const QString &)> &bookOf,
                              const QString &openBook, int count);
