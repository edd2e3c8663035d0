// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

// The "Reading History" menu: filled as it opens with the books read last, newest first, the
// open book left out; an entry opens its book, "Clear" forgets the history after a question.
class HistoryMenu : public QObject
{
    Q_OBJECT
public:
    // `openBook` gives the name of the book open now; `selectBook` opens a book by its name.
    HistoryMenu(QMenu *menu, QWidget *window, std::function<QString()> openBook,
                std::function<void(const QString &)> selectBook);

    QMenu *menu() const { return m_menu; }

    void fill();
    void clearHistory();

private:
    void _entryTriggered();

    QMenu *m_menu;
    QWidget *m_window;
    std::function<QString()> m_openBook;
    std::function<void(const QString &)> m_selectBook;
};
