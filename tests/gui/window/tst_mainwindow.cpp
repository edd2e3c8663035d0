// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <DTitlebar>

#include "app/application.h"
#include "core/book/bookbrowser.h"
#include "filewrites.h"
#include "messagecapture.h"
#include "unresolvedconnections.h"
#include "gui/dialogs/modalseam.h"
#include "gui/menus/commandregistry.h"
#include "gui/window/mainwindow.h"
#include "core/settings/readerconfig.h"
#include "gui/reading/textcontent.h"
#include "gui/window/windowcommands.h"
#include "gui/window/windowhider.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

namespace
{
// main() creates the application as this type, so the cast succeeds in each test; with another
// type it would give null.
Application *app()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

// First page, then two chapters: three pages, each with a word of its own.
const QByteArray threePages = QByteArrayLiteral("序言 page-one\n"
                                                "第一章 开端\n"
                                                "page-two\n"
                                                "第二章 结局\n"
                                                "page-three\n");

// Searches all descendants, not just direct children. The type matters as well as the name: a
// title-bar command has an action and a button under one name, and T picks between them. Null if
// nothing matches.
template <typename T> T *child(const QObject &parent, const QString &name)
{
    return parent.findChild<T *>(name);
}
} // namespace

// The engine's count of pagings.
struct BookBrowserTestAccess {
    // The count is static and runs on from test to test, so it is useful only as a difference
    // between two readings.
    static int pagings() { return BookBrowser::_pagingCount; }
};

// Runs a real MainWindow against settings and book files made for each test. A test stores its
// library, current book and window values first, since the window reads them while it is being
// constructed. It then finds widgets by type or object name, acts on them, and compares both what
// they show and what ReaderConfig holds. Positions in the settings count from 0, the page boxes
// from 1.
class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyLibrary();
    void opensCurrentBookAtStoredPage();
    void startPagesCurrentBookOnce();
    void currentBookNotInLibrary();
    void deletedFileLeavesPreviousBook();
    void windowSettingsAtStart_data();
    void windowSettingsAtStart();
    void closeStoresWindowState();
    void closeWritesTheFileOnce();
    void controls_data();
    void controls();
    void titleMenuOpensDialogs_data();
    void titleMenuOpensDialogs();
    void storedShortcutsReplaceDefaults();
    void pageKeysActRightAfterStart();
    void pageNumberBox_data();
    void pageNumberBox();
    void ratioBox_data();
    void ratioBox();
    void markupInNamesIsPlainText();
    void escapeReturnsFocusToWindow();
    void fullScreenHidesAndRestoresBars();
    void trayIconTogglesWindow();
    void libraryButtonTogglesPanel();
    void appearanceControlsStoreValues();
    void engineChoiceStored();
    void everyConnectionResolves();
    void libraryKeysAsStored();
    void storedPositionAtLargestInt();

private:
    // Gives the path of the new file, or an empty string if it could not be written in full.
    QString writeBook(const QString &fileName, const QByteArray &bytes = threePages);
    // The book's name is the key and its path the value. Call it before startWindow(), which fills
    // the list from these keys.
    static void addToLibrary(const QString &name, const QString &path);
    static void setValue(const QString &group, const QString &key, const QVariant &value);
    static QVariant value(const QString &group, const QString &key);
    std::unique_ptr<MainWindow> startWindow();
    // The text of a line edit found by its object name, such as "currentpage".
    static QString box(const MainWindow &window, const char *name);

    // Holds the test's book files. A new directory is made for each test or data row, and the
    // files go with it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void MainWindowTest::init()
{
    // Removes whatever an earlier test or data row stored. Without this a current book or window
    // size left behind would change how the next window starts.
    QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void MainWindowTest::cleanup()
{
    // A "File not found" box left open by a failing test must not leak into the next one.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget))
            widget->close();
    }
    // Null is the state before any test; trayIconTogglesWindow puts its own function here.
    WindowHider::trayAvailable = nullptr;
    // Deletes the books now. The windows are locals of the tests, so they are already gone by this
    // time.
    m_dir.reset();
}

QString MainWindowTest::writeBook(const QString &fileName, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(fileName);
    QFile file(path);
    // A short write counts as a failure too. The empty path then gets no row in the library, so
    // the test fails on the missing book. On success the file is closed when the function returns,
    // before a window reads it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void MainWindowTest::addToLibrary(const QString &name, const QString &path)
{
    setValue(ConfigKeys::LibraryGroup, name, path);
}

void MainWindowTest::setValue(const QString &group, const QString &key, const QVariant &value)
{
    ReaderConfig::Instance()->setValue(group, key, value);
}

QVariant MainWindowTest::value(const QString &group, const QString &key)
{
    return ReaderConfig::Instance()->value(group, key);
}

std::unique_ptr<MainWindow> MainWindowTest::startWindow()
{
    return std::make_unique<MainWindow>();
}

QString MainWindowTest::box(const MainWindow &window, const char *name)
{
    auto *edit = window.findChild<QLineEdit *>(QLatin1String(name));
    // A missing box must not look like an empty one: emptyLibrary expects empty text and would
    // otherwise pass with no box at all.
    return edit ? edit->text() : QStringLiteral("<no box>");
}

void MainWindowTest::emptyLibrary()
{
    auto window = startWindow();
    QCOMPARE(window->findChild<QListWidget *>()->count(), 0);
    // With no book open the title falls back to the product name.
    QCOMPARE(window->windowTitle(), app()->productName());
    QVERIFY(window->findChild<TextContent *>()->text().isEmpty());
    // Both boxes stay blank, rather than showing 0 or 1.
    QCOMPARE(box(*window, "currentpage"), QString());
    QCOMPARE(box(*window, "totalpages"), QString());
}

void MainWindowTest::opensCurrentBookAtStoredPage()
{
    // Two books, so that the selection has to come from the stored name and not from there being a
    // single row.
    addToLibrary(QStringLiteral("other"), writeBook(QStringLiteral("other.txt")));
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("novel"));
    // Position 2 is the third page, which the box below shows as "3".
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 2);

    auto window = startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("novel"));
    // The row's text is the name alone; the path travels with it as user data.
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(),
             m_dir->filePath(QStringLiteral("novel.txt")));
    QCOMPARE(list->currentItem()->sizeHint(), QSize(100, 30));
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("3"));
    QCOMPARE(box(*window, "totalpages"), QStringLiteral("3"));
    // The word occurs on the third page alone, so this checks the text as well as the number.
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("page-three")));
    QCOMPARE(window->windowTitle(), QStringLiteral("novel"));
}

// The book the window opens first is the current book, which init_data then selects: it is
// paged once, and the selection still records it and shows its stored page.
void MainWindowTest::startPagesCurrentBookOnce()
{
    addToLibrary(QStringLiteral("other"), writeBook(QStringLiteral("other.txt")));
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("novel"));
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 1);
    // Makes sure that the one history entry found below comes from this start.
    ReaderConfig::Instance()->removeGroup(ConfigKeys::HistoryGroup);

    // Read directly before the start, so that the difference covers nothing else.
    const int before = BookBrowserTestAccess::pagings();
    auto window = startWindow();
    // Opening the book and then selecting its row must share one paging; paging again on selection
    // would give before + 2.
    QCOMPARE(BookBrowserTestAccess::pagings(), before + 1);
    const QStringList history = ReaderConfig::Instance()->allKeys(ConfigKeys::HistoryGroup);
    // The selection records the book, and does so once, even though the book was open already.
    QCOMPARE(history.size(), 1);
    QCOMPARE(ReaderConfig::Instance()->readingHistoryItem(history.first()),
             QStringLiteral("novel"));
    QCOMPARE(window->windowTitle(), QStringLiteral("novel"));
    // Position 1 was stored, so the second page is shown: the selection did not reset it to the
    // first.
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("2"));
    QCOMPARE(box(*window, "totalpages"), QStringLiteral("3"));
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("page-two")));
}

void MainWindowTest::currentBookNotInLibrary()
{
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    // An empty path, to be left out of the list.
    addToLibrary(QStringLiteral("nopath"), QString());
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("elsewhere"));
    // Counted before the start, because the start itself must add no opening here.
    const int historyBefore = ReaderConfig::Instance()->childKeys(ConfigKeys::HistoryGroup).size();

    auto window = startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->count(), 1); // a key without a path gets no row
    // -1 is Qt's value for no current row: no other book is selected in place of the unknown one.
    QCOMPARE(list->currentRow(), -1);
    QCOMPARE(box(*window, "totalpages"), QString());
    QVERIFY(window->findChild<TextContent *>()->text().isEmpty());
    QCOMPARE(ReaderConfig::Instance()->childKeys(ConfigKeys::HistoryGroup).size(), historyBefore);
    // The unknown name stays stored; the start does not replace it with a book from the list.
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("elsewhere"));
}

void MainWindowTest::deletedFileLeavesPreviousBook()
{
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    const QString gone = writeBook(QStringLiteral("gone.txt"));
    addToLibrary(QStringLiteral("gone"), gone);
    // The file goes while its library entry stays, so the list still has a row for it.
    QVERIFY(QFile::remove(gone));
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("novel"));
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 1);

    auto window = startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("2"));
    // Kept from before the selection, to show later that the page text did not change.
    const QString shown = window->findChild<TextContent *>()->text();

    // Changing the current row is what opens a book. With no match value(0) gives null instead of
    // reading past the end of the list.
    list->setCurrentItem(list->findItems(QStringLiteral("gone"), Qt::MatchExactly).value(0));
    // The selection has returned while the box is still open, so the box does not block and can be
    // looked up by name.
    auto *message = window->findChild<QMessageBox *>(QStringLiteral("filenotfound"));
    QVERIFY(message);
    QVERIFY(message->isVisible());
    QCOMPARE(message->windowTitle(), QStringLiteral("File not found"));
    QCOMPARE(message->text(), QStringLiteral("The following file was not found:\n") + gone);
    // Plain text keeps a path with '<' or '&' in it readable as it stands.
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QCOMPARE(message->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    message->button(QMessageBox::Ok)->click();

    // The pages of "novel" are still there: position 1 of three, shown as 2 and 3.
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("2"));
    QCOMPARE(box(*window, "totalpages"), QStringLiteral("3"));
    QCOMPARE(window->findChild<TextContent *>()->text(), shown);
    // The book still becomes the current one and its name is the title.
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("gone"));
    QCOMPARE(window->windowTitle(), QStringLiteral("gone"));
}

void MainWindowTest::windowSettingsAtStart_data()
{
    // "stored" holds the keys written before the start, the other columns what the window must
    // then look like. A library width of -1 means that the width is not checked.
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("toolbar");
    QTest::addColumn<bool>("statusbar");
    QTest::addColumn<bool>("library");
    QTest::addColumn<int>("libraryWidth");

    // With nothing stored the tool bar is hidden while the status bar and the library are shown.
    QTest::newRow("defaults") << QVariantMap() << QSize(1000, 600) << false << true << true << 200;
    // 300 lies within the panel's limits of 150 and 500 and is taken as it is.
    QTest::newRow("all bars shown, wider")
        << QVariantMap{{"Width", 1200}, {"Height", 800}, {"ToolbarState", 1}, {"SidebarWidth", 300}}
        << QSize(1200, 800) << true << true << true << 300;
    // A hidden panel has no width on screen to compare, hence -1.
    QTest::newRow("bars hidden") << QVariantMap{{"StatusbarState", 0}, {"SidebarState", 0}}
                                 << QSize(1000, 600) << false << false << false << -1;
    // 0 is a stored value and not a missing one: it is raised to 150 rather than replaced by the
    // default of 200.
    QTest::newRow("width 0 is the minimum")
        << QVariantMap{{"SidebarWidth", 0}} << QSize(1000, 600) << false << true << true << 150;
    // Above the upper limit, so 800 becomes 500.
    QTest::newRow("width 800 is limited")
        << QVariantMap{{"SidebarWidth", 800}} << QSize(1000, 600) << false << true << true << 500;
    // 300 by 200 is raised to 1000 by 600, and the panel keeps its default width.
    QTest::newRow("size below the minimum") << QVariantMap{{"Width", 300}, {"Height", 200}}
                                            << QSize(1000, 600) << false << true << true << 200;
}

void MainWindowTest::windowSettingsAtStart()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QSize, size);
    QFETCH(bool, toolbar);
    QFETCH(bool, statusbar);
    QFETCH(bool, library);
    QFETCH(int, libraryWidth);
    // Keys that are not in the row stay unset, so the window uses its defaults for them.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        setValue(ConfigKeys::WindowGroup, it.key(), it.value());

    auto window = startWindow();
    window->show();
    // A child of a window that is not shown never counts as visible, and sizes are final only
    // after layout, so wait before reading either.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->size(), size);
    QCOMPARE(window->findChild<QToolBar *>()->isVisible(), toolbar);
    QCOMPARE(window->statusBar()->isVisible(), statusbar);
    auto *panel = window->findChild<QDockWidget *>();
    QCOMPARE(panel->isVisible(), library);
    // Skips the rows marked -1.
    if (libraryWidth >= 0)
        QCOMPARE(panel->width(), libraryWidth);
    // The view menu's entries start as the bars do.
    QCOMPARE(child<QAction>(*window, QStringLiteral("toolbar"))->isChecked(), toolbar);
    QCOMPARE(child<QAction>(*window, QStringLiteral("statusbar"))->isChecked(), statusbar);
    QCOMPARE(child<QAction>(*window, QStringLiteral("library"))->isChecked(), library);
}

void MainWindowTest::closeStoresWindowState()
{
    // 260 differs from the default of 200, so finding it again below means that it was kept.
    setValue(ConfigKeys::WindowGroup, ConfigKeys::SidebarWidth, 260);
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1100, 700);
    // The three bars are each put in the opposite of their default state, so a value that was not
    // stored would show up as the default.
    window->findChild<QToolBar *>()->show();
    window->statusBar()->hide();
    window->findChild<QDockWidget *>()->hide();
    // True means that the close was accepted.
    QVERIFY(window->close());

    using namespace ConfigKeys;
    // Read after close() has returned: the values are stored by then.
    QCOMPARE(value(WindowGroup, Width).toInt(), 1100);
    QCOMPARE(value(WindowGroup, Height).toInt(), 700);
    QCOMPARE(value(WindowGroup, State).toInt(), 0);
    QCOMPARE(value(WindowGroup, ToolbarState).toInt(), 1);
    QCOMPARE(value(WindowGroup, StatusbarState).toInt(), 0);
    QCOMPARE(value(WindowGroup, SidebarState).toInt(), 0);
    // A hidden panel keeps the width it last had.
    QCOMPARE(value(WindowGroup, SidebarWidth).toInt(), 260);

    // The next start reads back what was stored.
    auto next = startWindow();
    // The second window knows the first one's state only through the settings.
    next->show();
    QVERIFY(QTest::qWaitForWindowExposed(next.get()));
    QCOMPARE(next->size(), QSize(1100, 700));
    QVERIFY(next->findChild<QToolBar *>()->isVisible());
    QVERIFY(!next->statusBar()->isVisible());
    QVERIFY(!next->findChild<QDockWidget *>()->isVisible());
}

// Closing stores seven values of the window in one write of the settings file, on disk when
// close() returns: the same keys and values the window has.
void MainWindowTest::closeWritesTheFileOnce()
{
    setValue(ConfigKeys::WindowGroup, ConfigKeys::SidebarWidth, 260);
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(1150, 720);
    window->findChild<QToolBar *>()->show();
    window->statusBar()->hide();
    const QString file =
        QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName();
    // Starts watching after the setup has stored its value and the window is up, so that what it
    // counts comes from closing.
    FileWrites writes(file);
    QVERIFY(writes.isValid());
    QVERIFY(window->close());
    // One write for all seven values; a write for each value would be counted as several.
    QCOMPARE(writes.count(), 1);
    // Values are compared as text, the form they have in the file. The whole group is compared, so
    // a missing key or an extra one fails as well.
    const QMap<QString, QString> expected = {
        {QStringLiteral("Width"), QStringLiteral("1150")},
        {QStringLiteral("Height"), QStringLiteral("720")},
        {QStringLiteral("State"), QStringLiteral("0")},
        {QStringLiteral("SidebarState"), QStringLiteral("1")},
        {QStringLiteral("SidebarWidth"),
         QString::number(window->findChild<QDockWidget *>()->width())},
        {QStringLiteral("ToolbarState"), QStringLiteral("1")},
        {QStringLiteral("StatusbarState"), QStringLiteral("0")},
    };
    // Reads the file and not ReaderConfig: a value still waiting in memory would be missed here.
    QCOMPARE(groupOnDisk(file, ConfigKeys::WindowGroup), expected);
}

void MainWindowTest::controls_data()
{
    // For a command the caption is the action's text; for a box it is the text or placeholder
    // shown.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("checkable");

    const QKeySequence none;
    // One expected command. The caption is UTF-8, as some of them end in "…", and is decoded when
    // the row is made.
    struct Pinned {
        const char *name;
        const char *caption;
        QKeySequence key;
        bool checkable;
    };
    // Every command of the bars with its caption and default key, written out here rather than
    // taken from the window's table, so that a change to the table shows up as a failure.
    const Pinned pinned[] = {
        {"viewcontents", "View Contents", QKeySequence(Qt::Key_F6), false},
        {"addbookmark", "Add BookMark", QKeySequence(Qt::Key_F3), false},
        {"showlibrary", "Book Library", QKeySequence(Qt::Key_F2), false},
        {"searchinbook", "Search in Book", QKeySequence(QStringLiteral("Ctrl+Shift+F")), false},
        {"chapterrules", "Chapter Rules…", none, false},
        {"textcleaning", "Text Cleaning…", none, false},
        {"statistics", "Reading Statistics…", none, false},
        {"sync", "Sync…", none, false},
        {"syncnow", "Sync Now", none, false},
        {"font", "Font", none, false},
        {"textcolor", "Text Color", none, false},
        {"backgroundcolor", "Background Color", none, false},
        {"darkmode", "Dark Mode", QKeySequence(Qt::Key_F10), true},
        {"fullscreen", "Full Screen", QKeySequence(Qt::Key_F11), true},
        {"autoscroll", "Auto Scrolling", QKeySequence(Qt::Key_ScrollLock), true},
        {"findtext", "Find text", QKeySequence(QKeySequence::Find), false},
        {"search", "Search", none, false},
        {"bosskey", "Boss Key", none, false},
        {"prevpage", "Previous Page", QKeySequence(Qt::Key_Left), false},
        {"nextscreen", "Next Screen", QKeySequence(Qt::Key_Space), false},
        {"nextpage", "Next Page", QKeySequence(Qt::Key_Right), false},
        {"bosskey_real", "", QKeySequence(QStringLiteral("Alt+Z")), false},
    };
    // The rows are the table's commands: a command added without being pinned here fails.
    QCOMPARE(windowCommands().size(), std::size(pinned));
    for (const WindowCommand &command : windowCommands()) {
        // Matched by name, so the two tables may list the commands in different orders.
        const auto it = std::find_if(std::begin(pinned), std::end(pinned), [&](const Pinned &p) {
            return qstrcmp(p.name, command.name) == 0;
        });
        // Has to come before the row is built, which reads through the iterator; on a miss it
        // leaves the function and reports the name of the command that is not pinned.
        QVERIFY2(it != std::end(pinned), command.name);
        // The name is taken from the window's table, the caption, key and checkable state from the
        // pinned one.
        QTest::newRow(command.name)
            << command.objectName() << QString::fromUtf8(it->caption) << it->key << it->checkable;
    }
    // View menu entries.
    QTest::newRow("toolbar") << "toolbar"
                             << "ToolBar" << none << true;
    QTest::newRow("statusbar") << "statusbar"
                               << "StatusBar" << none << true;
    QTest::newRow("library") << "library"
                             << "Library" << none << true;
    // Tool bar boxes: the caption column holds their text or placeholder.
    QTest::newRow("autoscroll_interval") << "autoscroll_interval"
                                         << "500" << none << false;
    QTest::newRow("jumptoratio") << "jumptoratio"
                                 << "Ratio" << none << false;
    QTest::newRow("texttofind") << "texttofind"
                                << "Input to find" << none << false;
    // With no engine stored the box shows the default engine's name as its placeholder.
    QTest::newRow("searchtext") << "searchtext"
                                << "Baidu" << none << false;
}

void MainWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, key);
    QFETCH(bool, checkable);

    auto window = startWindow();
    // Gathers all objects of that name, so a second control with the same name is noticed by the
    // size checks below.
    const QList<QObject *> found = window->findChildren<QObject *>(name);
    // Three kinds of control follow: commands from the table, view menu entries, which are plain
    // actions, and tool-bar boxes.
    if (const WindowCommand *command = findWindowCommand(name)) {
        // A command's action, and for the title bar the button that holds its key too.
        QAction *action = window->commands()->action(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), key);
        QCOMPARE(action->isCheckable(), checkable);
        // Keys that must work with their bar hidden belong to the window itself.
        QCOMPARE(window->actions().contains(action), command->onWindow);
        // Outside the title bar the action is the only object with this name.
        if (command->placement != WindowCommand::TitleBar) {
            QCOMPARE(found, QList<QObject *>{action});
            return;
        }
        // In the title bar a button carries the same name, caption and key as the action, so
        // exactly two objects are expected.
        auto *button = window->titlebar()->findChild<QAbstractButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->shortcut(), key);
        QCOMPARE(found.size(), 2);
        QVERIFY(found.contains(action) && found.contains(button));
        return;
    }
    QCOMPARE(found.size(), 1);
    QObject *control = found.first();
    // A view menu entry: it is not in the command table, but has the same three properties to
    // check.
    if (auto *action = qobject_cast<QAction *>(control)) {
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), key);
        QCOMPARE(action->isCheckable(), checkable);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // The interval box starts with the text "500", while the others start empty and show a
        // placeholder such as "Ratio". One column covers both.
        QCOMPARE(edit->text().isEmpty() ? edit->placeholderText() : edit->text(), caption);
        // The box may sit inside another widget of the tool bar, so any depth counts.
        QVERIFY(window->findChild<QToolBar *>()->isAncestorOf(edit));
    } else {
        QFAIL("not a control");
    }
}

void MainWindowTest::titleMenuOpensDialogs_data()
{
    // "command" is the action's name, "dialog" the class name of what it must open.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("chapter rules") << "chapterrules"
                                   << "ChapterRulesDialog";
    QTest::newRow("text cleaning") << "textcleaning"
                                   << "CleaningRulesDialog";
    QTest::newRow("statistics") << "statistics"
                                << "StatisticsDialog";
    QTest::newRow("sync") << "sync"
                          << "SyncSettingsDialog";
    // Nothing to sync with yet: "Sync Now" asks where.
    QTest::newRow("sync now without a server") << "syncnow"
                                               << "SyncSettingsDialog";
}

// Each entry of the title-bar menu opens its own dialog, and is in the menu.
void MainWindowTest::titleMenuOpensDialogs()
{
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook, QStringLiteral("novel"));
    auto window = startWindow();
    QStringList opened;
    // Takes the place of running the dialog modally, so trigger() returns at once. The class name
    // is noted, and 0 is what a rejected dialog returns.
    ModalSeam::replacements.execDialog = [&opened](QDialog *shown) {
        opened.append(QString::fromLatin1(shown->metaObject()->className()));
        return 0;
    };
    QAction *action = window->commands()->action(command);
    QVERIFY(action);
    // The action must be in the menu itself: being registered as a command is not enough.
    QVERIFY(window->titlebar()->menu()->actions().contains(action));
    action->trigger();
    // The replacement refers to the local list, so it is taken out before that list goes away.
    ModalSeam::replacements.execDialog = nullptr;
    // Comparing the whole list also fails if no dialog opened, or if a second one followed.
    QCOMPARE(opened, QStringList{dialog});
}

void MainWindowTest::storedShortcutsReplaceDefaults()
{
    using ConfigKeys::ShotcutsGroup;
    // Stored under "bosskey" but applied to "bosskey_real", the action that holds the key; the
    // visible "bosskey" entry stays without one.
    setValue(ShotcutsGroup, QStringLiteral("bosskey"), QStringLiteral("Ctrl+B"));
    setValue(ShotcutsGroup, QStringLiteral("viewcontents"), QStringLiteral("Ctrl+T"));
    // This is also the default key of "searchinbook"; "font" must get it all the same.
    setValue(ShotcutsGroup, QStringLiteral("font"), QStringLiteral("Ctrl+Shift+F"));
    setValue(ShotcutsGroup, QStringLiteral("prevpage"), QStringLiteral("Ctrl+Left"));
    // Stored but empty, which is different from a key that was never stored.
    setValue(ShotcutsGroup, QStringLiteral("nextpage"), QString());

    auto window = startWindow();
    QCOMPARE(window->commands()->action(QStringLiteral("bosskey_real"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+B")));
    QVERIFY(window->commands()->action(QStringLiteral("bosskey"))->shortcut().isEmpty());
    // For a title-bar command the button is checked, as it holds the key too.
    QCOMPARE(child<QAbstractButton>(*window, QStringLiteral("viewcontents"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+T")));
    QCOMPARE(window->commands()->action(QStringLiteral("font"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    QCOMPARE(window->commands()->action(QStringLiteral("prevpage"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+Left")));
    // An empty value keeps the default.
    QCOMPARE(window->commands()->action(QStringLiteral("nextpage"))->shortcut(),
             QKeySequence(Qt::Key_Right));
}

// The page keys are window shortcuts: they must not land in a status-bar or tool-bar box.
void MainWindowTest::pageKeysActRightAfterStart()
{
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("novel"));
    // The tool bar is hidden by default; shown, its boxes could take the focus, which is the case
    // to test.
    setValue(ConfigKeys::WindowGroup, ConfigKeys::ToolbarState, 1);

    auto window = startWindow();
    window->show();
    // Waits for the window to be active, not merely exposed, because there is no focus widget
    // before that.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget *focus = QApplication::focusWidget();
    // The window itself has the focus. A line edit in its place would use the arrow keys to move
    // its cursor.
    QCOMPARE(focus, window.get());

    QTest::keyClick(focus, Qt::Key_Right);
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("2"));
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("page-two")));
    // The focus widget is asked for again before each key, as the key must go wherever the last
    // page turn left the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("2"));
    // The page shown as 2 is stored as position 1.
    QCOMPARE(ReaderConfig::Instance()->bookPosition(QStringLiteral("novel")), 1);

    // Clicking into the page leaves the keys working.
    auto *view = window->findChild<TextContent *>();
    // A scroll area gets its mouse events through its viewport, so the click is sent there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("3"));
}

void MainWindowTest::pageNumberBox_data()
{
    // What is typed, what the box reads after Return, and the position stored, counted from 0.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("position");

    // The spaces do not matter for the number: 3 gives position 2. The text stays as typed.
    QTest::newRow("spaces around") << " 3 "
                                   << " 3 " << 2;
    // Pages start at 1, so 0 is refused and the box goes back to the page shown.
    QTest::newRow("zero") << "0"
                          << "1" << 0;
    // The book has three pages; a number past them does not jump to the last one but leaves the
    // first.
    QTest::newRow("past the end") << "99"
                                  << "1" << 0;
    // Text that is not a number is ignored and left in the box, unlike a number out of range.
    QTest::newRow("letters") << "abc"
                             << "abc" << 0;
    // Taking 1 off this number to get a position would overflow an int, so it must be refused like
    // any other number below 1.
    QTest::newRow("smallest int") << "-2147483648"
                                  << "1" << 0;
}

void MainWindowTest::pageNumberBox()
{
    QFETCH(QString, typed);
    // Hides the helper box() within this function, which is why the line edit is looked up through
    // child().
    QFETCH(QString, box);
    QFETCH(int, position);
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("novel"));

    auto window = startWindow();
    auto *edit = child<QLineEdit>(*window, QStringLiteral("currentpage"));
    edit->setText(typed);
    // Return commits the number; setText() alone turns no page.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), box);
    QCOMPARE(ReaderConfig::Instance()->bookPosition(QStringLiteral("novel")), position);
}

void MainWindowTest::ratioBox_data()
{
    // "box" is the page number box after the jump, not the ratio box. It is emptied first, so an
    // empty value means that no page was shown.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");

    // 100 percent of three pages is the last page.
    QTest::newRow("end") << "100"
                         << "3";
    // Out of range, the page that is open is shown again, which fills the box with 1.
    QTest::newRow("out of range") << "150"
                                  << "1";
    // Qt parses "nan" as a double without an error, so a check for valid numbers alone would let
    // it through.
    QTest::newRow("not a number") << "nan"
                                  << "";
    QTest::newRow("letters") << "abc"
                             << "";
}

void MainWindowTest::ratioBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, box);
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("novel"));

    auto window = startWindow();
    auto *page = child<QLineEdit>(*window, QStringLiteral("currentpage"));
    page->clear(); // shows whether the page was shown again
    auto *edit = child<QLineEdit>(*window, QStringLiteral("jumptoratio"));
    edit->setText(typed);
    // The jump happens on Return, as with the page number box.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(page->text(), box);
}

void MainWindowTest::markupInNamesIsPlainText()
{
    const QString name = QStringLiteral("<b>x</b>");
    // The name contains a '/', which a file name cannot, so the file is called something else.
    addToLibrary(name, writeBook(QStringLiteral("x.txt")));
    // No file is made at this path, so selecting the book brings up the message.
    const QString gonePath = m_dir->filePath(QStringLiteral("<i>gone.txt"));
    addToLibrary(QStringLiteral("<i>gone"), gonePath);
    ReaderConfig::Instance()->setCurrentBook(name);

    auto window = startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->currentItem()->text(), name);
    QCOMPARE(window->windowTitle(), name);
    // The format itself is checked, on all labels found: under automatic detection a name like
    // this one would be drawn in bold, without its tags.
    for (QLabel *label : window->titlebar()->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    for (QLabel *label : window->statusBar()->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);

    list->setCurrentItem(list->findItems(QStringLiteral("<i>gone"), Qt::MatchExactly).value(0));
    auto *message = window->findChild<QMessageBox *>(QStringLiteral("filenotfound"));
    QVERIFY(message);
    QCOMPARE(message->textFormat(), Qt::PlainText);
    // The path is in the message as it is, tags included.
    QVERIFY(message->text().endsWith(gonePath));
    message->close();
}

void MainWindowTest::escapeReturnsFocusToWindow()
{
    // The find box is on the tool bar, which is hidden by default and could not take the focus
    // then.
    setValue(ConfigKeys::WindowGroup, ConfigKeys::ToolbarState, 1);
    // Wide enough for the find box to be on the tool bar rather than in its overflow menu.
    setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 2400);
    auto window = startWindow();
    window->show();
    // Focus can be given and read only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *find = child<QLineEdit>(*window, QStringLiteral("texttofind"));
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("abc"));
    // Makes sure that the focus really was in the box, or the check after Escape would prove
    // nothing.
    QCOMPARE(QApplication::focusWidget(), find);
    QTest::keyClick(find, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), window.get());
    // Escape leaves the box but does not empty it.
    QCOMPARE(find->text(), QStringLiteral("abc"));
}

void MainWindowTest::fullScreenHidesAndRestoresBars()
{
    // Shown before full screen, so that there is a tool bar to hide and to bring back.
    setValue(ConfigKeys::WindowGroup, ConfigKeys::ToolbarState, 1);
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *toolbar = window->findChild<QToolBar *>();
    auto *panel = window->findChild<QDockWidget *>();
    // The panel hidden through the view menu stays hidden after full screen.
    child<QAction>(*window, QStringLiteral("library"))->trigger();
    QVERIFY(!panel->isVisible());

    // One checkable action does both: the first trigger enters full screen, the second leaves it.
    auto *fullScreen = window->commands()->action(QStringLiteral("fullscreen"));
    fullScreen->trigger();
    QVERIFY(window->isFullScreen());
    QVERIFY(!toolbar->isVisible());
    QVERIFY(!window->statusBar()->isVisible());

    fullScreen->trigger();
    QVERIFY(!window->isFullScreen());
    QVERIFY(toolbar->isVisible());
    QVERIFY(window->statusBar()->isVisible());
    // Leaving brings back the bars that were visible before, not all of them.
    QVERIFY(!panel->isVisible());
}

void MainWindowTest::trayIconTogglesWindow()
{
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The signals of the icon are emitted by hand below, so no real tray is needed.
    auto *tray = window->findChild<QSystemTrayIcon *>();
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), app()->productName());

    // The very first single click never toggles.
    emit tray->activated(QSystemTrayIcon::Trigger);
    QVERIFY(window->isVisible());
    // Double clicks toggle: this one hides the window, and the one further down shows it again.
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!window->isVisible());
    // A request for the icon's context menu must not bring the hidden window back.
    emit tray->activated(QSystemTrayIcon::Context);
    QVERIFY(!window->isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(window->isVisible());

    // The boss key hides the window, as the desktop has a tray to bring it back.
    WindowHider::trayAvailable = [] { return true; };
    // Triggers the action that holds the key, not the "bosskey" entry of the same caption.
    window->commands()->action(QStringLiteral("bosskey_real"))->trigger();
    QVERIFY(!window->isVisible());
}

void MainWindowTest::libraryButtonTogglesPanel()
{
    auto window = startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *panel = window->findChild<QDockWidget *>();
    // The panel is shown by default, so the first click has to hide it.
    QVERIFY(panel->isVisible());
    // The type asks for the button: the action of the same name would match a search for QAction.
    child<QAbstractButton>(*window, QStringLiteral("showlibrary"))->click();
    QVERIFY(!panel->isVisible());
    child<QAbstractButton>(*window, QStringLiteral("showlibrary"))->click();
    QVERIFY(panel->isVisible());
}

void MainWindowTest::appearanceControlsStoreValues()
{
    // Both values are stored before the start, so the controls and the page have to take them from
    // the settings.
    setValue(ConfigKeys::ReadingGroup, ConfigKeys::DarkMode, true);
    setValue(ConfigKeys::ReadingGroup, ConfigKeys::LineSpace, 1.5);
    auto window = startWindow();
    auto *view = window->findChild<TextContent *>();
    auto *dark = window->commands()->action(QStringLiteral("darkmode"));
    // The action and the page must agree from the start, or the first trigger would switch to the
    // mode already shown.
    QVERIFY(dark->isChecked());
    QVERIFY(view->darkMode());
    auto *spin = child<QDoubleSpinBox>(*window, QStringLiteral("linespace"));
    QCOMPARE(spin->value(), 1.5);
    QCOMPARE(spin->minimum(), 1.0);
    QCOMPARE(spin->maximum(), 3.0);
    QCOMPARE(spin->singleStep(), 0.05);

    dark->trigger();
    QVERIFY(!view->darkMode());
    // Stored as soon as it is switched, without waiting for the window to close.
    QCOMPARE(value(ConfigKeys::ReadingGroup, ConfigKeys::DarkMode).toBool(), false);
    // One step from 1.5 is 1.55. Comparing doubles with QCOMPARE allows for the rounding in that
    // sum.
    spin->stepUp();
    QCOMPARE(view->lineSpacing(), 1.55);
    QCOMPARE(value(ConfigKeys::ReadingGroup, ConfigKeys::LineSpace).toDouble(), 1.55);
}

void MainWindowTest::engineChoiceStored()
{
    setValue(ConfigKeys::WebGroup, ConfigKeys::SearchEngine, QStringLiteral("Bing"));
    auto window = startWindow();
    auto *search = child<QLineEdit>(*window, QStringLiteral("searchtext"));
    QCOMPARE(search->placeholderText(), QStringLiteral("Bing"));
    // The tool button is made by the tool bar for the action, so it is reached through the action.
    // With no widget this is null, then the menu is null too, and the check below fails without a
    // crash.
    auto *button =
        window->commands()->action(QStringLiteral("search"))->associatedWidgets().value(0);
    auto *menu =
        qobject_cast<QToolButton *>(button) ? qobject_cast<QToolButton *>(button)->menu() : nullptr;
    QVERIFY(menu);
    QAction *google = nullptr;
    for (QAction *entry : menu->actions()) {
        // Holds for each entry: the stored engine is marked and the others are not.
        QCOMPARE(entry->isChecked(), entry->text() == QStringLiteral("Bing"));
        if (entry->text() == QStringLiteral("Google"))
            google = entry;
    }
    QVERIFY(google);
    google->trigger();
    // The placeholder follows the choice at once, and the setting with it.
    QCOMPARE(search->placeholderText(), QStringLiteral("Google"));
    QCOMPARE(value(ConfigKeys::WebGroup, ConfigKeys::SearchEngine).toString(),
             QStringLiteral("Google"));
}

// A misspelt slot or signal name in a string-based connection only logs a warning at run time.
void MainWindowTest::everyConnectionResolves()
{
    writeBook(QStringLiteral("book.txt"));
    // A book is open at the start, so connections made while opening one are covered as well.
    setValue(ConfigKeys::LibraryGroup, QStringLiteral("book"), m_dir->filePath("book.txt"));
    setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook, QStringLiteral("book"));

    {
        // The capture must see such a warning at all, or the check below proves nothing.
        MessageCapture capture;
        QObject probe;
        // A slot that does not exist: this must give exactly one warning. The block ends the first
        // capture, so that warning is not counted against the window.
        QObject::connect(&probe, SIGNAL(destroyed()), &probe, SLOT(no_such_slot()));
        QCOMPARE(unresolvedConnections(capture).size(), 1);
    }
    // Begins before the window is built, since its constructor is where many connections are made.
    MessageCapture capture;
    auto window = startWindow();
    // Menus whose entries are made when they open connect them then.
    for (QMenu *menu : window->findChildren<QMenu *>())
        emit menu->aboutToShow();
    // On failure the warnings themselves are printed, one to a line.
    QVERIFY2(unresolvedConnections(capture).isEmpty(),
             qPrintable(unresolvedConnections(capture).join('\n')));
}

// Library keys as existing settings files hold them, in the settings layer's own INI text: a
// backslash is part of the name, and '%' is no escape.
void MainWindowTest::libraryKeysAsStored()
{
    // The file is named a\b.txt, with one backslash.
    const QString backslashed = writeBook(QStringLiteral("a\\b.txt"));
    // Two pages instead of three, so the page count tells this book from the next one, whose name
    // differs only in the case of one letter.
    const QString upper = writeBook(QStringLiteral("x%2Fy.txt"),
                                    QByteArrayLiteral("upper-zero\n第一章\nupper-one\n"));
    const QString lower = writeBook(QStringLiteral("x%2fy.txt"));
    QByteArray escaped = backslashed.toLatin1();
    // A backslash is written twice in an INI value, so the path needs this before it goes into the
    // text.
    escaped.replace("\\", "\\\\");
    // In keys %5C stands for a backslash and %25 for '%', so "x%252Fy" is the book "x%2Fy". The
    // value of CurrentBook is not encoded that way and names the lower-case book directly; the
    // last line stores position 1 for it.
    const QByteArray ini = "[Library]\na%5Cb=" + escaped + "\nx%252Fy=" + upper.toLatin1() +
                           "\nx%252fy=" + lower.toLatin1() +
                           "\n\n[Reading]\nCurrentBook=x%2fy\nx%252fy=1\n";
    {
        QFile file(
            QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName());
        // Written straight to the file, past ReaderConfig, which would do the encoding itself. The
        // block closes the file before the window starts.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(ini), qint64(ini.size()));
    }

    auto window = startWindow();
    auto *list = window->findChild<QListWidget *>();
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    // Both spellings of the name have a row of their own; ignoring case would merge them into one.
    QCOMPARE(rows, QStringList(
                       {QStringLiteral("a\\b"), QStringLiteral("x%2Fy"), QStringLiteral("x%2fy")}));
    // Row 2 is the lower-case book, as CurrentBook says.
    QCOMPARE(list->currentRow(), 2);
    // Position 1 was found under the same encoded name, so the second page is shown.
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("2"));
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("page-two")));

    // The upper-case row must open its own file: two pages, not the three of its lower-case
    // neighbour.
    list->setCurrentRow(1);
    QCOMPARE(box(*window, "totalpages"), QStringLiteral("2"));
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("upper-zero")));
    // The name with the backslash leads to its file too, which shows that the doubled backslashes
    // of the path were read back as single ones.
    list->setCurrentRow(0);
    QCOMPARE(box(*window, "totalpages"), QStringLiteral("3"));
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("page-one")));
}

// The page shown is numbered from 1: a stored position of the largest int still has a number.
void MainWindowTest::storedPositionAtLargestInt()
{
    addToLibrary(QStringLiteral("novel"), writeBook(QStringLiteral("novel.txt")));
    ReaderConfig::Instance()->setCurrentBook(QStringLiteral("novel"));
    // Stored by its plain key, in the place where the window looks for the book's position.
    setValue(ConfigKeys::ReadingGroup, QStringLiteral("novel"), std::numeric_limits<int>::max());

    auto window = startWindow();
    // Adding 1 to this position would overflow an int, so the number shown stays at the largest
    // int, 2147483647.
    QCOMPARE(box(*window, "currentpage"), QStringLiteral("2147483647"));
    QCOMPARE(box(*window, "totalpages"), QStringLiteral("3"));
    // There is no such page in a book of three, so the text is empty; the last page is not shown
    // in its place.
    QVERIFY(window->findChild<TextContent *>()->text().isEmpty());
    // The start leaves the stored position as it was.
    QCOMPARE(value(ConfigKeys::ReadingGroup, QStringLiteral("novel")).toInt(),
             std::numeric_limits<int>::max());
}

// Prepares the environment, then creates the application and runs the tests. The order matters:
// the paths, the language and the platform have to be set before the application object exists.
int main(int argc, char **argv)
{
    // Never the user's own settings, even when run by hand outside CTest.
    QTemporaryDir scratch;
    // Without the directory the settings would go to their usual place, so nothing is run.
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    // The tests compare English captions, so the language of the desktop must not decide them.
    qputenv("LC_ALL", "C");
    qunsetenv("LANGUAGE");
    // A platform chosen by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the scratch directory and so destroyed before it: the directory outlives the
    // application.
    Application app(argc, argv);
    MainWindowTest test;
    // The result is the number of failed tests, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
