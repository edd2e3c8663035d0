// SPDX-License-Identifier: GPL-3.0-or-later
// Books handed to the program on its command line, as a file manager's "Open with" does.
#include <QDir>
#include <QListWidget>
#include <QMessageBox>

#include "gui/reading/textcontent.h"
#include "windowfixture.h"

// Passes file paths to MainWindow::openBooks() and checks what comes of them in the book list, the
// stored library and the page shown. Each test writes its files into the fixture's folder and
// starts a window before handing over the paths. A new file is listed and stored under its file
// name without the suffix, a known path reuses its row, and a missing one is only reported. The
// last file that exists ends up open. The windows are never shown, as no check depends on focus or
// visibility.
class OpenBooksTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void importsAndOpens();
    void severalFilesLastOpens();
    void missingFileStoresNothing();
    void bookAlreadyListedKeepsItsRow();
    void relativePathStoredAbsolute();

private:
    static QStringList rows(const MainWindow &window);
    static QMessageBox *notFoundBox(const MainWindow &window);
    WindowFixture m_fixture;
};

QStringList OpenBooksTest::rows(const MainWindow &window)
{
    // The names come in the order of the list, so comparing them also checks where a new book was
    // put.
    QStringList names;
    auto *list = window.findChild<QListWidget *>();
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

QMessageBox *OpenBooksTest::notFoundBox(const MainWindow &window)
{
    // Null means that no missing file was reported. The box has to be a descendant of the window
    // to be found, and it has to be still there once openBooks() has returned, so it must not hold
    // up the call until it is closed.
    return window.findChild<QMessageBox *>(QStringLiteral("filenotfound"));
}

void OpenBooksTest::importsAndOpens()
{
    // A book that is already listed shows that the new one is added after it and takes over as the
    // current book.
    m_fixture.addBook(QStringLiteral("old"), WindowFixture::pagedBook(2), true);
    const QString path =
        m_fixture.writeBook(QStringLiteral("new.txt"), WindowFixture::pagedBook(4));
    auto window = m_fixture.startWindow();

    window->openBooks({path});
    QCOMPARE(rows(*window), QStringList({QStringLiteral("old"), QStringLiteral("new")}));
    QCOMPARE(WindowFixture::value(ConfigKeys::LibraryGroup, QStringLiteral("new")).toString(),
             path);
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("new"));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("4"));
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("page-1")));
}

void OpenBooksTest::severalFilesLastOpens()
{
    // Each file has a text of its own, so the view tells which of them is open.
    const QString first = m_fixture.writeBook(QStringLiteral("first.txt"), "序言 first-text\n");
    const QString second = m_fixture.writeBook(QStringLiteral("second.txt"), "序言 second-text\n");
    auto window = m_fixture.startWindow();

    // The missing path stands in the middle to show that it does not stop the files after it, and
    // that it leaves neither a row nor a library entry.
    window->openBooks({first, m_fixture.dir->filePath(QStringLiteral("gone.txt")), second});
    QCOMPARE(rows(*window), QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(ReaderConfig::Instance()->allKeys(ConfigKeys::LibraryGroup),
             QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("second"));
    QVERIFY(window->findChild<TextContent *>()->text().contains(QStringLiteral("second-text")));
    // The missing one in the middle was reported.
    QVERIFY(notFoundBox(*window));
}

void OpenBooksTest::missingFileStoresNothing()
{
    auto window = m_fixture.startWindow();
    const QString gone = m_fixture.dir->filePath(QStringLiteral("gone.txt"));

    window->openBooks({gone});
    QVERIFY(rows(*window).isEmpty());
    QMessageBox *box = notFoundBox(*window);
    QVERIFY(box);
    QVERIFY(box->text().contains(gone));
    // Reads the settings directly and as a whole, so that a stray position or current book would
    // be noticed as well as a library entry.
    QSettings settings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli"));
    QVERIFY(settings.allKeys().isEmpty());
}

void OpenBooksTest::bookAlreadyListedKeepsItsRow()
{
    const QString path =
        m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), false);
    m_fixture.addBook(QStringLiteral("other"), WindowFixture::pagedBook(2), true);
    // Position 2 counts from 0, so the page box has to show "3" once the book is open.
    WindowFixture::setValue(ConfigKeys::ReadingGroup, QStringLiteral("novel"), 2);
    auto window = m_fixture.startWindow();

    window->openBooks({path});
    QCOMPARE(rows(*window).size(), 2);
    QCOMPARE(window->findChild<QListWidget *>()->currentItem()->text(), QStringLiteral("novel"));
    // Opened where it was left.
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));

    // The same name under another path is another file: it comes in as the panel imports it.
    QDir(m_fixture.dir->path()).mkdir(QStringLiteral("copy"));
    // This file gives the name "novel" again. The list grows to three rows, while the library
    // holds one path for each name, so the entry now points to the copy.
    const QString copy = m_fixture.writeBook(QStringLiteral("copy/novel.txt"), "序言 copy-text\n");
    window->openBooks({copy});
    QCOMPARE(rows(*window).size(), 3);
    QCOMPARE(WindowFixture::value(ConfigKeys::LibraryGroup, QStringLiteral("novel")).toString(),
             copy);
}

void OpenBooksTest::relativePathStoredAbsolute()
{
    const QString path = m_fixture.writeBook(QStringLiteral("here.txt"), "序言 here-text\n");
    auto window = m_fixture.startWindow();
    // The current folder belongs to the whole process. It is put back before the comparison,
    // because a failing QCOMPARE returns at once and would leave later tests in the fixture's
    // folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_fixture.dir->path());
    window->openBooks({QStringLiteral("here.txt")});
    QDir::setCurrent(previous);
    // The library must find the book again from any folder the program is started in.
    QCOMPARE(WindowFixture::value(ConfigKeys::LibraryGroup, QStringLiteral("here")).toString(),
             QFileInfo(path).absoluteFilePath());
}

QB_WINDOW_TEST_MAIN(OpenBooksTest)

#include "tst_openbooks.moc"
