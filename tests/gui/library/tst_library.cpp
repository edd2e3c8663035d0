// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "core/book/bookbrowser.h"
#include "messagecapture.h"
#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{
// One page that names its book, so the view shows which book is open.
QByteArray bookOf(const QString &word)
{
    // The Chinese word puts multi-byte UTF-8 into the book, and the ASCII part is what the checks
    // look for. For the word "a" the page holds text-of-a.
    return "序言 text-of-" + word.toUtf8() + "\n";
}

// Texts from the top row down, so one comparison covers order, count and repeated names.
QStringList rowTexts(const QListWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

// The library as the settings file lists it: keys in order, each with its path.
QStringList libraryEntries()
{
    // Key and path are joined into one string, so comparing two such lists checks names, paths and
    // order together.
    QStringList entries;
    for (const QString &key : ReaderConfig::Instance()->allKeys(ConfigKeys::LibraryGroup))
        entries.append(key + QLatin1Char('=') +
                       ReaderConfig::Instance()->value(ConfigKeys::LibraryGroup, key).toString());
    return entries;
}

// Sorted, whatever order the settings file lists them in.
QStringList libraryKeys()
{
    // QStringList::sort minds case by default, so upper-case names come first: the keys a and B
    // come out as B, a, although the list widget shows a before B.
    QStringList keys = ReaderConfig::Instance()->childKeys(ConfigKeys::LibraryGroup);
    keys.sort();
    return keys;
}

// What a modal step was asked, for the checks after it.
struct Asked {
    // Stays 0 if the step was never reached, which tells "not asked" apart from "asked with empty
    // arguments".
    int times = 0;
    QWidget *parent = nullptr;
    QString caption;
    QString dir;
    QString filter;
    QString text;
};
} // namespace

// The engine's count of pagings.
struct BookBrowserTestAccess {
    // A static count that runs on across windows and tests, so a check has to compare it with a
    // value read beforehand and not with zero.
    static int pagings() { return BookBrowser::_pagingCount; }
};

// The tests put lambdas into ModalSeam::replacements where a dialog or menu would block, start a
// window through the fixture and act on its library. They then compare three things that can
// differ: the rows of the list, the entries in the settings, and the book on show.
class LibraryTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row.
    // If init fails, the body of that test is not run.
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void importDirectory();
    void importFilesOfOneName();
    void importMissingFileAddsRowOnly();
    void importStoresWhatOneByOneStores();
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name without the suffix once for each row of it.
    void openBookKeptWhileFileUnchanged_data();
    void openBookKeptWhileFileUnchanged();
    void cancelledImportChangesNothing_data();
    void cancelledImportChangesNothing();
    void contextMenuOffersRemoveOnRows_data();
    void contextMenuOffersRemoveOnRows();
    void removeCurrentRow_data();
    void removeCurrentRow();
    void removeOnlyRow();
    void removeAnsweredNo();
    void removeWithoutCurrentRowAsksNothing();
    void removeKeepsRecordsOfTheBook();
    void removeOneOfTwoRowsOfOneName();

private:
    QString makeDir(const QString &name) const;
    QString writeIn(const QString &dir, const QString &fileName, const QByteArray &bytes) const;
    // A window whose list holds the books one, two, three, imported from one directory.
    std::unique_ptr<MainWindow> windowWithThreeBooks();
    // Looked up by type, so the first QListWidget among the window's children is taken. The window
    // owns it, so the pointer must not be used after the window is gone.
    static QListWidget *bookList(const MainWindow &window)
    {
        return window.findChild<QListWidget *>();
    }
    // The view is looked up again on each call, so the text is that of the moment of the check.
    static QString shownText(const MainWindow &window)
    {
        return window.findChild<TextContent *>()->text();
    }
    // Installs the answer for the confirmation of removeBook. It stays installed, so a second
    // removal in the same test gets the same answer.
    static void answerQuestion(QMessageBox::StandardButton answer, Asked *asked)
    {
        // Captured by value because this function has returned by the time the question comes.
        // Only the pointer is copied, so the caller's Asked must outlive the last question.
        ModalSeam::replacements.question = [=](QWidget *parent, const QString &title,
                                               const QString &text) {
            ++asked->times;
            asked->parent = parent;
            asked->caption = title;
            asked->text = text;
            return answer;
        };
    }

    // One LibraryTest object serves the whole run, so this fixture is shared and has to be renewed
    // by init and cleanup around each test.
    WindowFixture m_fixture;
};

// mkpath also creates missing parents and succeeds on a directory that is already there, so nested
// names such as books/sub work. An empty string means failure.
QString LibraryTest::makeDir(const QString &name) const
{
    const QString path = m_fixture.dir->filePath(name);
    return QDir().mkpath(path) ? path : QString();
}

// Gives back the full path, or an empty string if the file can't be opened or fewer bytes than
// given were written. The file is closed when the function returns, so the content is on disk
// before a caller uses the path.
QString LibraryTest::writeIn(const QString &dir, const QString &fileName,
                             const QByteArray &bytes) const
{
    const QString path = QDir(dir).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The caller owns the window. After the import its last row, two, is current, because an import
// opens the last row it adds.
std::unique_ptr<MainWindow> LibraryTest::windowWithThreeBooks()
{
    const QString dir = makeDir(QStringLiteral("three"));
    // Written in an order that differs from the sorted one, so rows that come out as one, three,
    // two show that the import sorts by name.
    for (const char *name : {"one", "two", "three"})
        writeIn(dir, QLatin1String(name) + QStringLiteral(".txt"), bookOf(QLatin1String(name)));
    // The path is captured by value because the lambda stays installed after this function
    // returns.
    ModalSeam::replacements.existingDirectory = [dir](QWidget *, const QString &, const QString &) {
        return dir;
    };
    auto window = m_fixture.startWindow();
    // The callers check the rows: one, three, two, in name order.
    window->library()->importDirectory();
    return window;
}

void LibraryTest::importDirectory()
{
    const QString dir = makeDir(QStringLiteral("books"));
    // A sort that minds case would put B before a, so the pair a.txt and B.TXT tells the two kinds
    // of sorting apart.
    const QString a = writeIn(dir, QStringLiteral("a.txt"), bookOf(QStringLiteral("a")));
    const QString b = writeIn(dir, QStringLiteral("B.TXT"), bookOf(QStringLiteral("B")));
    writeIn(dir, QStringLiteral("c.text"), bookOf(QStringLiteral("c")));
    writeIn(dir, QStringLiteral(".hidden.txt"), bookOf(QStringLiteral("hidden")));
    writeIn(makeDir(QStringLiteral("books/sub")), QStringLiteral("d.txt"),
            bookOf(QStringLiteral("d")));
    // A directory that a filter on the name alone would take for a book. Its creation is checked
    // because the test would pass without it and prove nothing.
    QVERIFY(makeDir(QStringLiteral("books/folder.txt")).size() > 0);
    Asked asked;
    ModalSeam::replacements.existingDirectory = [&](QWidget *parent, const QString &caption,
                                                    const QString &start) {
        ++asked.times;
        asked.parent = parent;
        asked.caption = caption;
        asked.dir = start;
        return dir;
    };

    auto window = m_fixture.startWindow();
    window->library()->importDirectory();

    QCOMPARE(asked.times, 1);
    QCOMPARE(asked.parent, window.get());
    QCOMPARE(asked.caption, QStringLiteral("Select Directory"));
    // The dialog is told to start in the working directory of the process.
    QCOMPARE(asked.dir, QStringLiteral("."));
    QListWidget *list = bookList(*window);
    // Sorted ignoring case; upper-case .TXT is taken, .text, hidden files, the sub-folder's
    // books and folders are not.
    QCOMPARE(rowTexts(*list), (QStringList{QStringLiteral("a"), QStringLiteral("B")}));
    // Each row carries the path of its file as item data, apart from the name it shows.
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), a);
    QCOMPARE(list->item(1)->data(Qt::UserRole).toString(), b);
    QCOMPARE(list->item(1)->sizeHint(), QSize(100, 30));
    QCOMPARE(libraryKeys(), (QStringList{QStringLiteral("B"), QStringLiteral("a")}));
    QCOMPARE(m_fixture.value(ConfigKeys::LibraryGroup, QStringLiteral("B")).toString(), b);
    // The last row is current and open.
    QCOMPARE(list->currentRow(), 1);
    // The current book, the title and the page are checked one by one because they live in
    // different places: the settings, the window and the text view.
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("B"));
    QCOMPARE(window->windowTitle(), QStringLiteral("B"));
    QVERIFY(shownText(*window).contains(QStringLiteral("text-of-B")));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("1"));
}

// The book name stops at the first dot, so both files are "story": two rows, one entry, and
// the entry holds the file imported last.
void LibraryTest::importFilesOfOneName()
{
    const QString first = writeIn(makeDir(QStringLiteral("x")), QStringLiteral("story.txt"),
                                  bookOf(QStringLiteral("first")));
    const QString second = writeIn(makeDir(QStringLiteral("y")), QStringLiteral("story.v2.txt"),
                                   bookOf(QStringLiteral("second")));
    Asked asked;
    ModalSeam::replacements.openFileNames = [&](QWidget *parent, const QString &caption,
                                                const QString &start, const QString &filter) {
        ++asked.times;
        asked.parent = parent;
        asked.caption = caption;
        asked.dir = start;
        asked.filter = filter;
        // The order matters: the second file is added last, so its path replaces the first one
        // under the key story and its row becomes current.
        return QStringList{first, second};
    };

    auto window = m_fixture.startWindow();
    window->library()->importFile();

    QCOMPARE(asked.times, 1);
    QCOMPARE(asked.parent, window.get());
    QCOMPARE(asked.caption, QStringLiteral("Select Files"));
    QCOMPARE(asked.dir, QStringLiteral("."));
    QCOMPARE(asked.filter, QStringLiteral("Text Files (*.txt)"));
    QListWidget *list = bookList(*window);
    QCOMPARE(rowTexts(*list), (QStringList{QStringLiteral("story"), QStringLiteral("story")}));
    // The rows keep their own paths although they share one name and one entry.
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), first);
    QCOMPARE(list->item(1)->data(Qt::UserRole).toString(), second);
    QCOMPARE(libraryKeys(), QStringList{QStringLiteral("story")});
    QCOMPARE(m_fixture.value(ConfigKeys::LibraryGroup, QStringLiteral("story")).toString(), second);
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(shownText(*window).contains(QStringLiteral("text-of-second")));

    // Either row opens the file the entry holds.
    list->setCurrentRow(0);
    // Row 0 still carries the path of the first file, yet the second one is shown: a row is opened
    // through the library entry of its name, not through its own path.
    QVERIFY(shownText(*window).contains(QStringLiteral("text-of-second")));

    // After a restart one row remains.
    auto next = m_fixture.startWindow();
    // At start the rows come from the entries, one for each key, so the second row of the same
    // name is not restored.
    QCOMPARE(rowTexts(*bookList(*next)), QStringList{QStringLiteral("story")});
}

void LibraryTest::importMissingFileAddsRowOnly()
{
    // writeBook only creates the file and leaves the library alone, whereas addBook also makes the
    // library entry.
    const QString present =
        m_fixture.writeBook(QStringLiteral("present.txt"), bookOf(QStringLiteral("present")));
    // Only the path is formed here and no file is written, as when a name is typed into the
    // dialog.
    const QString missing = m_fixture.dir->filePath(QStringLiteral("typed.txt"));
    ModalSeam::replacements.openFileNames = [&](QWidget *, const QString &, const QString &,
                                                const QString &) {
        // The missing file comes last because the last row is the one opened, so the same import
        // also shows how a failed opening is reported.
        return QStringList{present, missing};
    };
    auto window = m_fixture.startWindow();
    // Created after the window has started, so the lines checked below come from the import.
    MessageCapture capture;
    window->library()->importFile();

    QCOMPARE(rowTexts(*bookList(*window)),
             (QStringList{QStringLiteral("present"), QStringLiteral("typed")}));
    // The missing file has a row but no entry, so its row would not come back at the next start.
    QCOMPARE(libraryKeys(), QStringList{QStringLiteral("present")});
    // The last row is opened all the same, and reported missing.
    auto *message = window->findChild<QMessageBox *>(QStringLiteral("filenotfound"));
    // The box is still a child of the window after importFile has returned, so it can be found by
    // its object name.
    QVERIFY(message);
    QVERIFY(message->text().endsWith(missing));
    QVERIFY(capture.debugLines().join('\n').contains(QStringLiteral(" not exists")));
}

// A directory imported into a library that holds books: a row for each file in order, and the
// library the settings file holds afterwards is what adding the files one by one gives.
void LibraryTest::importStoresWhatOneByOneStores()
{
    // The name story is taken before the import, and two imported files have it as well, so its
    // entry is replaced twice.
    const QString story = m_fixture.addBook(QStringLiteral("story"), bookOf(QStringLiteral("old")));
    // The last argument makes this the current book, the one the window opens at start.
    const QString zeta =
        m_fixture.addBook(QStringLiteral("zeta"), bookOf(QStringLiteral("z")), true);
    const QString dir = makeDir(QStringLiteral("many"));
    QStringList imported;
    // In the order the directory lists them: by name, ignoring case.
    for (const char *name :
         {"a.txt", "b.TXT", "story.txt", "story.v2.txt", "Vol.2.txt", "zeta.txt", "青山.txt"})
        imported.append(writeIn(dir, QString::fromUtf8(name), bookOf(QString::fromUtf8(name))));
    ModalSeam::replacements.existingDirectory = [dir](QWidget *, const QString &, const QString &) {
        return dir;
    };
    auto window = m_fixture.startWindow();
    window->library()->importDirectory();

    QListWidget *list = bookList(*window);
    // The import adds to the rows already there and merges none of them: two old rows and seven
    // new ones give nine, with story three times and zeta twice.
    QStringList names{QStringLiteral("story"), QStringLiteral("zeta")};
    QStringList paths{story, zeta};
    for (const QString &path : qAsConst(imported)) {
        names.append(QFileInfo(path).baseName());
        paths.append(path);
    }
    QCOMPARE(rowTexts(*list), names);
    // The comparison of the names has already fixed the number of rows, so paths.at(row) stays in
    // range.
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->data(Qt::UserRole).toString(), paths.at(row));
    // Read now, while the settings still lie where the window wrote them.
    const QStringList stored = libraryEntries();

    // The same books added one by one, in a settings file of their own.
    const QString home =
        QFileInfo(
            QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).fileName())
            .dir()
            .absolutePath();
    // Holds the second settings file and is deleted with it when the test returns.
    QTemporaryDir other;
    QVERIFY(other.isValid());
    // Written where they belong before the settings file changes place.
    QVERIFY(ReaderConfig::Instance()->flush());
    // setPath has no effect on QSettings objects that already exist, only on those created later.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, other.path());
    // The second library starts from the same two books as the first, so a difference can only
    // come from the way of adding.
    m_fixture.setValue(ConfigKeys::LibraryGroup, QStringLiteral("story"), story);
    m_fixture.setValue(ConfigKeys::LibraryGroup, QStringLiteral("zeta"), zeta);
    // Same files in the same order, because with equal names the later file wins.
    for (const QString &path : qAsConst(imported))
        ReaderConfig::Instance()->addBook(path);
    const QStringList oneByOne = libraryEntries();
    // Pending entries are written to the temporary directory first, before the path is switched
    // back.
    QVERIFY(ReaderConfig::Instance()->flush());
    // setPath wants the root above the organization's folder. For a settings file
    // root/org/app.conf, home is root/org, and its parent root is what has to be set again.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QFileInfo(home).path());
    // Compared only after the path is back in place, because a failed QCOMPARE returns at once and
    // would skip that step.
    QCOMPARE(stored, oneByOne);
    QCOMPARE(stored.size(), 6); // a, b, story (the later file), Vol, zeta (the imported one), 青山
}

void LibraryTest::openBookKeptWhileFileUnchanged_data()
{
    // Names what happens to the file between the two openings; an empty string leaves it as it is.
    QTest::addColumn<QString>("change");
    QTest::newRow("unchanged") << QString();
    QTest::newRow("grown") << QStringLiteral("grow");
    QTest::newRow("rewritten later") << QStringLiteral("touch");
}

// Two rows of one book (imported twice): moving from one to the other opens the same book,
// which is paged again only if its file changed in between (size or modification time). The
// page shown, the counters and the history are those of a fresh opening either way.
void LibraryTest::openBookKeptWhileFileUnchanged()
{
    QFETCH(QString, change);
    const QString path =
        m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    // Positions count from 0 while the page box counts from 1, so position 1 is page 2.
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 1);
    ModalSeam::replacements.openFileNames = [path](QWidget *, const QString &, const QString &,
                                                   const QString &) { return QStringList{path}; };
    auto window = m_fixture.startWindow();
    // Read after the start, so the paging done when the window opened its current book is already
    // included.
    const int started = BookBrowserTestAccess::pagings();
    window->library()->importFile();
    QListWidget *list = bookList(*window);
    QCOMPARE(list->currentRow(), 1);
    // The import has moved to the second row and opened the book again, but the file is the same,
    // so no paging was added.
    QCOMPARE(BookBrowserTestAccess::pagings(), started);

    // Changed in the settings only, so page 3 can appear below only if the next opening reads the
    // stored position again, even when the pages are reused.
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 2);
    QFile file(path);
    if (change == QLatin1String("grow")) {
        QVERIFY(file.open(QIODevice::Append));
        // Adds one chapter with one page, which takes the book from three pages to four and
        // changes its size.
        QVERIFY(file.write("第3章 标题3\npage-4\n") > 0);
    } else if (change == QLatin1String("touch")) {
        // Opened without truncating, because setFileTime needs an open file and the content must
        // stay the same. Only the time tells this file from the old one.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QFileInfo(file).lastModified().addSecs(5),
                                 QFileDevice::FileModificationTime));
    }
    // Writes out the appended text before the book is opened again. In the unchanged case the file
    // was never open and the call does nothing.
    file.close();
    // Emptied so that the single key counted below must come from the opening that follows.
    ReaderConfig::Instance()->removeGroup(ConfigKeys::HistoryGroup);
    list->setCurrentRow(0);

    // A changed file costs exactly one paging, however it changed.
    QCOMPARE(BookBrowserTestAccess::pagings(), started + (change.isEmpty() ? 0 : 1));
    QCOMPARE(ReaderConfig::Instance()->allKeys(ConfigKeys::HistoryGroup).size(), 1);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
    QCOMPARE(WindowFixture::box(*window, "totalpages"),
             change == QLatin1String("grow") ? QStringLiteral("4") : QStringLiteral("3"));
    QVERIFY(shownText(*window).contains(QStringLiteral("page-3")));
}

void LibraryTest::cancelledImportChangesNothing_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("files") << false;
    QTest::newRow("directory") << true;
}

void LibraryTest::cancelledImportChangesNothing()
{
    QFETCH(bool, directory);
    m_fixture.addBook(QStringLiteral("kept"), bookOf(QStringLiteral("kept")), true);
    m_fixture.addBook(QStringLiteral("other"), bookOf(QStringLiteral("other")));
    // Both dialogs raise the same counter, so a count of 1 also shows that the import did not go
    // on to ask with the other one.
    int asked = 0;
    ModalSeam::replacements.openFileNames = [&](QWidget *, const QString &, const QString &,
                                                const QString &) {
        ++asked;
        // Qt's file dialogs return an empty list, or a null string for a directory, when they are
        // cancelled.
        return QStringList();
    };
    ModalSeam::replacements.existingDirectory = [&](QWidget *, const QString &, const QString &) {
        ++asked;
        return QString();
    };
    auto window = m_fixture.startWindow();
    QListWidget *list = bookList(*window);
    const QStringList rows = rowTexts(*list);
    const int current = list->currentRow();
    // Taken after the start, since opening the current book has already added to the history by
    // then.
    const QStringList history = ReaderConfig::Instance()->childKeys(ConfigKeys::HistoryGroup);
    // Connected after the start, so selecting the current book is not counted.
    QSignalSpy rowChanges(list, &QListWidget::currentRowChanged);

    if (directory)
        window->library()->importDirectory();
    else
        window->library()->importFile();

    QCOMPARE(asked, 1);
    QCOMPARE(rowTexts(*list), rows);
    QCOMPARE(list->currentRow(), current);
    QCOMPARE(rowChanges.count(), 0);
    QCOMPARE(libraryKeys(), (QStringList{QStringLiteral("kept"), QStringLiteral("other")}));
    QCOMPARE(ReaderConfig::Instance()->childKeys(ConfigKeys::HistoryGroup), history);
    QVERIFY(shownText(*window).contains(QStringLiteral("text-of-kept")));
}

void LibraryTest::contextMenuOffersRemoveOnRows_data()
{
    QTest::addColumn<bool>("onRow");
    QTest::addColumn<QStringList>("entries");
    // The texts are compared in menu order, and separators and hidden actions are left out.
    QTest::newRow("on a row") << true << QStringList{"Import File...",   "Import Directory...",
                                                     "Remove",           "Text Encoding",
                                                     "Chapter Headings", "Export as EPUB…"};
    QTest::newRow("below the rows")
        << false << QStringList{"Import File...", "Import Directory..."};
}

void LibraryTest::contextMenuOffersRemoveOnRows()
{
    QFETCH(bool, onRow);
    QFETCH(QStringList, entries);
    m_fixture.addBook(QStringLiteral("novel"), bookOf(QStringLiteral("novel")), true);
    auto window = m_fixture.startWindow();
    // The window has to be laid out first, because the row rectangle and the viewport height used
    // below depend on it.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QListWidget *list = bookList(*window);
    // In viewport coordinates, as the signal of an item view expects. The second point lies 5
    // pixels in from the lower left corner, below the only row.
    const QPoint pos = onRow ? list->visualItemRect(list->item(0)).center()
                             : QPoint(5, list->viewport()->height() - 5);
    // Makes sure that the point hits or misses a row as intended before the menu is judged by it.
    QCOMPARE(list->itemAt(pos) != nullptr, onRow);

    QStringList shown;
    // The texts are read while the menu exists. Returning null is what QMenu::exec does when the
    // menu is closed without a choice, so no action runs.
    ModalSeam::replacements.execMenu = [&](QMenu *menu, const QPoint &) -> QAction * {
        for (QAction *action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator())
                shown.append(action->text());
        }
        return nullptr;
    };
    emit list->customContextMenuRequested(pos);
    QCOMPARE(shown, entries);
}

void LibraryTest::removeCurrentRow_data()
{
    // The row above takes over, or the row below if the first one goes. Without row 1 of one,
    // three, two, "one" at row 0 is opened; without row 0, "three" moves up to row 0.
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("opened");

    // The rows are one, three, two.
    QTest::newRow("first") << 0 << QStringList{"three", "two"} << 0 << "three";
    QTest::newRow("middle") << 1 << QStringList{"one", "two"} << 0 << "one";
    QTest::newRow("last") << 2 << QStringList{"one", "three"} << 1 << "three";
}

void LibraryTest::removeCurrentRow()
{
    QFETCH(int, removed);
    QFETCH(QStringList, rows);
    QFETCH(int, current);
    QFETCH(QString, opened);
    auto window = windowWithThreeBooks();
    QListWidget *list = bookList(*window);
    QCOMPARE(rowTexts(*list), (QStringList{"one", "three", "two"}));
    list->setCurrentRow(removed);
    // Read before the removal, because the item is gone afterwards.
    const QString name = list->currentItem()->text();
    Asked asked;
    answerQuestion(QMessageBox::Yes, &asked);
    // Created after the row was chosen, so only the changes made by the removal are counted.
    QSignalSpy rowChanges(list, &QListWidget::currentRowChanged);

    window->library()->removeBook();

    QCOMPARE(asked.times, 1);
    QCOMPARE(asked.parent, window.get());
    QCOMPARE(asked.caption, QStringLiteral("Remove Confirm"));
    QCOMPARE(asked.text, QStringLiteral("You are going to remove this item, continue?"));
    QCOMPARE(rowTexts(*list), rows);
    QCOMPARE(list->currentRow(), current);
    // The neighbour is opened once, and only it.
    QCOMPARE(rowChanges.count(), 1);
    QVERIFY(!libraryKeys().contains(name));
    QCOMPARE(libraryKeys().size(), 2);
    QCOMPARE(ReaderConfig::Instance()->currentBook(), opened);
    QCOMPARE(window->windowTitle(), opened);
    QVERIFY(shownText(*window).contains(QStringLiteral("text-of-") + opened));
}

void LibraryTest::removeOnlyRow()
{
    // With a single book there is no neighbour to open. Three pages and a stored position of 1 let
    // the checks tell the page left on show from a fresh start at page 1.
    m_fixture.addBook(QStringLiteral("only"), WindowFixture::pagedBook(3), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("only"), 1);
    auto window = m_fixture.startWindow();
    Asked asked;
    answerQuestion(QMessageBox::Yes, &asked);

    window->library()->removeBook();

    QCOMPARE(asked.times, 1);
    QCOMPARE(bookList(*window)->count(), 0);
    QVERIFY(libraryKeys().isEmpty());
    // Nothing else opens: the removed book stays on show, and the current one.
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("only"));
    QCOMPARE(window->windowTitle(), QStringLiteral("only"));
    QVERIFY(shownText(*window).contains(QStringLiteral("page-2")));
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
    // At the next start the library is empty.
    auto next = m_fixture.startWindow();
    QCOMPARE(bookList(*next)->count(), 0);
}

void LibraryTest::removeAnsweredNo()
{
    auto window = windowWithThreeBooks();
    QListWidget *list = bookList(*window);
    // Moves away from the last row, which the import left current, so a removal that changed the
    // row would be noticed.
    list->setCurrentRow(1);
    Asked asked;
    answerQuestion(QMessageBox::No, &asked);
    QSignalSpy rowChanges(list, &QListWidget::currentRowChanged);

    window->library()->removeBook();

    QCOMPARE(asked.times, 1);
    QCOMPARE(rowTexts(*list), (QStringList{"one", "three", "two"}));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(rowChanges.count(), 0);
    QCOMPARE(libraryKeys().size(), 3);
    QVERIFY(shownText(*window).contains(QStringLiteral("text-of-three")));
}

void LibraryTest::removeWithoutCurrentRowAsksNothing()
{
    // Added without being made current, so the window starts with a row but with none selected.
    m_fixture.addBook(QStringLiteral("novel"), bookOf(QStringLiteral("novel")));
    auto window = m_fixture.startWindow();
    QCOMPARE(bookList(*window)->currentRow(), -1);
    Asked asked;
    // The answer would be Yes, so a question put by mistake would also cost the row and the entry
    // checked below.
    answerQuestion(QMessageBox::Yes, &asked);

    window->library()->removeBook();

    QCOMPARE(asked.times, 0);
    QCOMPARE(bookList(*window)->count(), 1);
    QCOMPARE(libraryKeys(), QStringList{QStringLiteral("novel")});
}

// Only the library entry goes: imported again, the book opens where it was left.
void LibraryTest::removeKeepsRecordsOfTheBook()
{
    const QString path = m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(5));
    // The current book at start, and the neighbour that is opened once novel is removed.
    m_fixture.addBook(QStringLiteral("other"), bookOf(QStringLiteral("other")), true);
    auto window = m_fixture.startWindow();
    QListWidget *list = bookList(*window);
    // Found by name, so the test does not depend on the order of the rows. On an empty result
    // value(0) gives null, where an index would be out of range.
    list->setCurrentItem(list->findItems(QStringLiteral("novel"), Qt::MatchExactly).value(0));
    // Two steps take the book from position 0 to 2, and the bookmark is set there.
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    window->commands()->action(QStringLiteral("addbookmark"))->trigger();
    auto bookmarks = [] { return ReaderConfig::Instance()->childKeys(ConfigKeys::BookmarkGroup); };
    // The key joins the book name, the chapter heading and the position, so it stays readable
    // without the library entry.
    QCOMPARE(bookmarks(), QStringList{QStringLiteral("novel_第2章 标题2_2")});
    // Openings recorded earlier; those made in this test may share their second with the
    // removal's opening of the neighbour, which then takes their key.
    const QStringList earlier = {QStringLiteral("20200101080000"),
                                 QStringLiteral("20200102080000")};
    for (const QString &stamp : earlier)
        m_fixture.setValue(ConfigKeys::HistoryGroup, stamp, QStringLiteral("novel"));
    Asked asked;
    answerQuestion(QMessageBox::Yes, &asked);

    window->library()->removeBook();

    QCOMPARE(libraryKeys(), QStringList{QStringLiteral("other")});
    QCOMPARE(ReaderConfig::Instance()->bookPosition(QStringLiteral("novel")), 2);
    QCOMPARE(bookmarks(), QStringList{QStringLiteral("novel_第2章 标题2_2")});
    for (const QString &stamp : earlier)
        QCOMPARE(ReaderConfig::Instance()->readingHistoryItem(stamp), QStringLiteral("novel"));
    // Removing works on the library only and leaves the file on disk.
    QVERIFY(QFile::exists(path));

    ModalSeam::replacements.openFileNames = [&](QWidget *, const QString &, const QString &,
                                                const QString &) { return QStringList{path}; };
    window->library()->importFile();
    QCOMPARE(window->windowTitle(), QStringLiteral("novel"));
    // The stored position 2 is shown as page 3, so the new import found the old record by the
    // book's name.
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
}

// The same book imported twice: the entry stays while a row of its name is left, so that row
// still opens its book.
void LibraryTest::removeOneOfTwoRowsOfOneName()
{
    const QString path =
        m_fixture.writeBook(QStringLiteral("twice.txt"), bookOf(QStringLiteral("twice")));
    ModalSeam::replacements.openFileNames = [&](QWidget *, const QString &, const QString &,
                                                const QString &) {
        // The same path twice gives two rows but one entry, since both write to the same key.
        return QStringList{path, path};
    };
    auto window = m_fixture.startWindow();
    window->library()->importFile();
    QListWidget *list = bookList(*window);
    // The import left row 1 current. Removing row 0 makes the other row move up and take its
    // place.
    list->setCurrentRow(0);
    Asked asked;
    answerQuestion(QMessageBox::Yes, &asked);

    window->library()->removeBook();

    QCOMPARE(rowTexts(*list), QStringList{QStringLiteral("twice")});
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(libraryKeys(), QStringList{QStringLiteral("twice")});
    // Had the entry gone with the first row, opening the remaining one would have had no path to
    // go by.
    QVERIFY(!window->findChild<QMessageBox *>(QStringLiteral("filenotfound")));
    QVERIFY(shownText(*window).contains(QStringLiteral("text-of-twice")));

    // The last row of the name takes the entry with it.
    window->library()->removeBook();
    // The Yes installed above also answered this second removal.
    QCOMPARE(list->count(), 0);
    QVERIFY(libraryKeys().isEmpty());
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header. Without it the meta-object code of the class would be missing at link time.
QB_WINDOW_TEST_MAIN(LibraryTest)

#include "tst_library.moc"
