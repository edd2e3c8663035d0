// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>

#include "gui/window/mainwindow.h"
#include "core/settings/readerconfig.h"
#include "windowfixture.h"

// Full screen, the boss key and the tray icon, driven through the window's keys, menus and
// tray signals; the tray's clock is a fake one set by the test.
class WindowDisplayTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup()
    {
        m_window.reset();
        m_fixture.tearDown();
    }

    void twoTrayClicks_data();
    void twoTrayClicks();
    void firstTrayClickNeverToggles();
    void trayDoubleClickAndOtherReasons();
    void bossKeyHidesTrayBringsBack();
    void bossKeyHidesEveryWindow_data();
    void bossKeyHidesEveryWindow();
    void bossKeyInSearchPanel();
    void bossKeyWithoutTrayMinimises();
    void fullScreenKeepsPanelHiddenByViewMenu();
    void fullScreenAfterLibraryButton();
    void fullScreenToolbarShownThenViewMenu();

private:
    bool showWindow(bool forKeys);
    QToolBar *toolbar() const { return m_window->findChild<QToolBar *>(); }
    QDockWidget *panel() const { return m_window->findChild<QDockWidget *>(); }
    QStatusBar *statusbar() const { return m_window->statusBar(); }
    QSystemTrayIcon *tray() const { return m_window->findChild<QSystemTrayIcon *>(); }
    QWidget *searchPanel() const
    {
        return m_window->findChild<QWidget *>(QStringLiteral("booksearch"));
    }
    QWidget *missingFileBox() const
    {
        return m_window->findChild<QWidget *>(QStringLiteral("filenotfound"));
    }
    QWidget *openSearchPanel()
    {
        m_window->commands()->action(QStringLiteral("searchinbook"))->trigger();
        return searchPanel();
    }
    // Every window of the program on the screen, by object name (the main window has none).
    static QStringList shownWindows()
    {
        QStringList shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !widget->isMinimized())
                shown.append(widget->objectName());
        }
        shown.sort();
        return shown;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_window.get(), Qt::Key(key), modifiers);
    }
    // A right click on the bar, as the desktop delivers it.
    void rightClick(QWidget *widget)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                widget->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(widget, &event);
    }

    WindowFixture m_fixture;
    std::unique_ptr<MainWindow> m_window;
    QDateTime m_now = QDateTime(QDate(2024, 3, 1), QTime(12, 0));
};

// Keys reach the window's shortcuts only when it is active; the tray needs it shown only.
bool WindowDisplayTest::showWindow(bool forKeys)
{
    m_window = WindowFixture::startWindow();
    m_window->setClock([this] { return m_now; });
    m_window->show();
    return forKeys ? QTest::qWaitForWindowActive(m_window.get())
                   : QTest::qWaitForWindowExposed(m_window.get());
}

void WindowDisplayTest::twoTrayClicks_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("toggles");

    QTest::newRow("200 ms") << 200 << true;
    QTest::newRow("at once") << 0 << true;
    QTest::newRow("299 ms") << 299 << true;
    QTest::newRow("300 ms") << 300 << false;
    QTest::newRow("400 ms") << 400 << false;
    QTest::newRow("clock set back an hour") << -3600 * 1000 << false;
}

void WindowDisplayTest::twoTrayClicks()
{
    QFETCH(int, gap);
    QFETCH(bool, toggles);
    QVERIFY(showWindow(false));

    emit tray()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible());
    m_now = m_now.addMSecs(gap);
    emit tray()->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(m_window->isVisible(), !toggles);

    // A hidden window comes back the same way.
    if (toggles) {
        m_now = m_now.addSecs(10);
        emit tray()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!m_window->isVisible());
        m_now = m_now.addMSecs(gap);
        emit tray()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(m_window->isVisible());
    }
}

void WindowDisplayTest::firstTrayClickNeverToggles()
{
    QVERIFY(showWindow(false));
    // Whatever the clock says, there is no click before the first.
    m_now = QDateTime::fromMSecsSinceEpoch(0);
    emit tray()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible());
    // A double click is no single click: the next single click counts from the first.
    m_now = m_now.addMSecs(500);
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!m_window->isVisible());
    m_now = m_now.addMSecs(100);
    emit tray()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!m_window->isVisible());
}

void WindowDisplayTest::trayDoubleClickAndOtherReasons()
{
    QVERIFY(showWindow(false));
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!m_window->isVisible());
    for (auto reason :
         {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
        emit tray()->activated(reason);
        QVERIFY(!m_window->isVisible());
    }
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(m_window->isVisible());
    QVERIFY(!tray()->contextMenu());
}

void WindowDisplayTest::bossKeyHidesTrayBringsBack()
{
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    WindowFixture::setTray(true);
    QVERIFY(showWindow(true));
    key(Qt::Key_Z, Qt::AltModifier);
    QVERIFY(!m_window->isVisible());
    QVERIFY(tray()->isVisible());
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("novel"));
}

// The boss key takes every window of the reader off the screen, not the main window alone; the
// tray brings back exactly those that were shown.
void WindowDisplayTest::bossKeyHidesEveryWindow_data()
{
    QTest::addColumn<bool>("missingFile"); // a "File not found" box shown from the start
    QTest::addColumn<bool>("panelShown");  // the "Search in Book" panel shown
    QTest::addColumn<bool>("panelClosed"); // shown once and closed again before the key

    QTest::newRow("main window alone") << false << false << false;
    QTest::newRow("search panel") << false << true << false;
    QTest::newRow("search panel closed before") << false << true << true;
    QTest::newRow("file not found") << true << false << false;
    QTest::newRow("file not found and search panel") << true << true << false;
}

void WindowDisplayTest::bossKeyHidesEveryWindow()
{
    QFETCH(bool, missingFile);
    QFETCH(bool, panelShown);
    QFETCH(bool, panelClosed);
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), !missingFile);
    if (missingFile) {
        WindowFixture::setValue(ConfigKeys::LibraryGroup, QStringLiteral("gone"),
                                m_fixture.dir->filePath(QStringLiteral("gone.txt")));
        WindowFixture::setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook,
                                QStringLiteral("gone"));
    }
    WindowFixture::setTray(true);
    QVERIFY(showWindow(false));
    if (panelShown)
        QVERIFY(openSearchPanel());
    if (panelClosed)
        QVERIFY(searchPanel()->close());

    const QStringList before = shownWindows();
    QCOMPARE(before.contains(QStringLiteral("booksearch")), panelShown && !panelClosed);
    QCOMPARE(before.contains(QStringLiteral("filenotfound")), missingFile);
    QVERIFY(before.contains(QString()));

    m_window->commands()->action(QStringLiteral("bosskey_real"))->trigger();
    QCOMPARE(shownWindows(), QStringList());
    QVERIFY(!m_window->isVisible());

    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(shownWindows(), before);
    QVERIFY(m_window->isVisible());

    // And away again, all of them, with the tray.
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(shownWindows(), QStringList());
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(shownWindows(), before);
}

// The panel has the keyboard: the boss key works there too.
void WindowDisplayTest::bossKeyInSearchPanel()
{
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    WindowFixture::setTray(true);
    QVERIFY(showWindow(true));
    QWidget *panel = openSearchPanel();
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_Z, Qt::AltModifier);
    QCOMPARE(shownWindows(), QStringList());
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(shownWindows(), (QStringList{QString(), QStringLiteral("booksearch")}));
}

// A desktop without a tray could never bring a hidden reader back: the boss key minimises the
// main window instead (maximised, it comes back maximised), and the other windows are hidden
// until it is restored.
void WindowDisplayTest::bossKeyWithoutTrayMinimises()
{
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    WindowFixture::setTray(false);
    QVERIFY(showWindow(true));
    m_window->setWindowState(Qt::WindowMaximized);
    QVERIFY(openSearchPanel());
    QCOMPARE(shownWindows(), (QStringList{QString(), QStringLiteral("booksearch")}));

    key(Qt::Key_Z, Qt::AltModifier);
    QVERIFY(m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    QVERIFY(!searchPanel()->isVisible());
    QCOMPARE(shownWindows(), QStringList());

    // Restored from the desktop's task bar.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    QCOMPARE(shownWindows(), (QStringList{QString(), QStringLiteral("booksearch")}));
    QCOMPARE(m_window->windowState() & ~Qt::WindowActive, Qt::WindowStates(Qt::WindowMaximized));
}

void WindowDisplayTest::fullScreenKeepsPanelHiddenByViewMenu()
{
    WindowFixture::setValue(ConfigKeys::WindowGroup, ConfigKeys::ToolbarState, 1);
    QVERIFY(showWindow(true));
    QVERIFY(toolbar()->isVisible() && statusbar()->isVisible() && panel()->isVisible());
    // The panel hidden through the view menu, opened by a right click on the status bar.
    ModalSeam::replacements.execMenu = [](QMenu *menu, const QPoint &) {
        return menu->findChild<QAction *>(QStringLiteral("library"));
    };
    rightClick(statusbar());
    QVERIFY(!panel()->isVisible());

    key(Qt::Key_F11);
    QVERIFY(m_window->isFullScreen());
    QVERIFY(!toolbar()->isVisible());
    QVERIFY(!statusbar()->isVisible());
    QVERIFY(!panel()->isVisible());
    key(Qt::Key_F11);
    QVERIFY(!m_window->isFullScreen());
    QVERIFY(toolbar()->isVisible());
    QVERIFY(statusbar()->isVisible());
    QVERIFY(!panel()->isVisible());
}

void WindowDisplayTest::fullScreenAfterLibraryButton()
{
    QVERIFY(showWindow(true));
    QVERIFY(panel()->isVisible());
    // A click rather than its key F2: the key clicks the button only after an animation timer.
    QTest::mouseClick(m_window->findChild<QAbstractButton *>("showlibrary"), Qt::LeftButton);
    QVERIFY(!panel()->isVisible());

    key(Qt::Key_F11);
    QVERIFY(m_window->isFullScreen());
    key(Qt::Key_F11);
    QVERIFY(!m_window->isFullScreen());
    // The view menu has not opened since: its entry still reads the panel as shown.
    QVERIFY(panel()->isVisible());
    QVERIFY(statusbar()->isVisible());
    QVERIFY(!toolbar()->isVisible());
}

void WindowDisplayTest::fullScreenToolbarShownThenViewMenu()
{
    QVERIFY(showWindow(true));
    key(Qt::Key_F11);
    QVERIFY(m_window->isFullScreen());
    // The find command shows the tool bar, even in full screen.
    m_window->commands()->action(QStringLiteral("findtext"))->trigger();
    QVERIFY(toolbar()->isVisible());

    QList<bool> read;
    ModalSeam::replacements.execMenu = [&read](QMenu *menu, const QPoint &) {
        for (const char *name : {"toolbar", "statusbar", "library"})
            read.append(menu->findChild<QAction *>(QLatin1String(name))->isChecked());
        return static_cast<QAction *>(nullptr);
    };
    rightClick(toolbar());
    QCOMPARE(read, QList<bool>({true, false, false}));

    key(Qt::Key_F11);
    QVERIFY(!m_window->isFullScreen());
    QVERIFY(toolbar()->isVisible());
    QVERIFY(!statusbar()->isVisible());
    QVERIFY(!panel()->isVisible());
}

QB_WINDOW_TEST_MAIN(WindowDisplayTest)

#include "tst_windowdisplay.moc"
