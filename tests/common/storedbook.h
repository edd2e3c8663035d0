// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/book/bookbrowser.h"
#include "core/book/readingsession.h"

// A book opened as the window opens it: told what the settings hold for it, its moves stored
// there.
class StoredBook : public BookBrowser
{
public:
    explicit StoredBook(const QString &name)
        : BookBrowser(ReadingSession::source(name), &ReadingSession::instance())
    {
    }
};
