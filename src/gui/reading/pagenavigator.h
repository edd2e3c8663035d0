// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QToolBar;
class QWidget;
class ShownBook;

// Moving through the shown book: the page buttons and keys, the boxes of the current page and
// the ratio, finding text in the page, the contents, and adding and opening bookmarks.
class PageNavigator : public QObject
{
    Q_OBJECT
public:
    // `hasBook`: whether the library has a book open. `openBook`: makes the library open the
    // book of that name.
    PageNavigator(QWidget *window, ShownBook *shown, std::function<bool()> hasBook,
                  std::function<void(const QString &)> openBook);

    // The tool bar's boxes: the ratio to jump to and the text to find (the bar is shown to
    // type in it).
    void setToolBarBoxes(QToolBar *bar, QLineEdit *ratio, QLineEdit *find);

    void previousPage();
    void nextPage();
    // One screen down; at the end of the page, the next page.
    void nextScreen();
    // The page typed into the current page box.
    void goToTypedPage();
    // The percentage typed into the ratio box.
    void jumpToRatio();
    // The next match of the find box's text, forward from the cursor.
    void findText();
    void addBookmark();
    void showBookmarks();
    void viewContents();

private:
    QWidget *m_window;
    ShownBook *m_shown;
    std::function<bool()> m_hasBook;
    std::function<void(const QString &)> m_openBook;
    QToolBar *m_toolBar = nullptr;
    QLineEdit *m_ratio = nullptr;
    QLineEdit *m_find = nullptr;
};
