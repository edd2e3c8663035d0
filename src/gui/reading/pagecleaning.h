// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TextContent;

// The user's cleaning rules on the page: the rules that apply to the open book are handed to
// the page view whenever a book is opened or the rules are saved in "Text Cleaning…", and a
// rule the view had to stop on a page is said in the status bar.
class PageCleaning : public QObject
{
    Q_OBJECT
public:
    PageCleaning(QWidget *window, TextContent *view,
                 std::function<void(const QString &)> showStatus, QObject *parent = nullptr);

    // The book now open ("" for none): its rules go to the view.
    void bookOpened(const QString &name);
    // "Text Cleaning…", tried on the page that is open.
    void editRules();

private:
    void applyRules();

    QWidget *m_window;
    TextContent *m_view;
    std::function<void(const QString &)> m_showStatus;
    QString m_book;
    bool m_cleans = false;
};
