// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input and faults as the user meets them in the window: books whose file is missing, not a
// file, unreadable, empty, noise, huge or oddly encoded; a book file that disappears and comes
// back, one that shrank below its stored page, a bookmark to a page a book no longer has, a log
// folder that cannot be made and file names the settings file and markup treat specially. No
// key press, ratio, page number, contents jump or bookmark may store a page the user did not
// reach.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QToolButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextCodec>
#include <QtTest>

#include "gui/dialogs/bookcontents.h"
#include "gui/dialogs/bookmarks.h"
#include "scratchmount.h"
#include "gui/reading/textcontent.h"
#include "windowfixture.h"

#include <QStandardItemModel>
#include <QTableView>

#include <sys/stat.h>
#include <sys/types.h>

namespace
{

QByteArray u8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

// Pages of the book "novel": a preface, then chapter i holds the word "page-<i+1>".
QByteArray pages(int count)
{
    return WindowFixture::pagedBook(count);
}

int storedPosition()
{
    return ReaderConfig::Instance()->bookPosition(QStringLiteral("novel"));
}

QString text(const MainWindow &window)
{
    return window.findChild<TextContent *>()->text();
}

QMessageBox *notFoundBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("filenotfound") && widget->isVisible())
            return qobject_cast<QMessageBox *>(widget);
    }
    return nullptr;
}

void press(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
}

// The title bar's "Add BookMark" button, as the user clicks it.
void addBookmark(MainWindow &window)
{
    auto *button = window.findChild<QToolButton *>(QStringLiteral("addbookmark"));
    QVERIFY(button);
    button->click();
}

void typeInto(MainWindow &window, const char *box, const QString &typed)
{
    auto *edit = window.findChild<QLineEdit *>(QLatin1String(box));
    QVERIFY(edit);
    edit->setFocus();
    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class BadInputWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void bookFile_data();
    void bookFile();
    void fileDisappearsAndComesBack();
    void fileRemovedAndWrittenAgain();
    void bookShrankBelowStoredPage();
    void bookmarkBeyondShrunkBook();
    void logFolderCannotBeMade();
    void specialFileNames_data();
    void specialFileNames();

private:
    // Shows the window with "novel" open and waits until it takes key presses.
    std::unique_ptr<MainWindow> showWindow();
    // Every command that moves or marks, one after another; after each, the stored page is the
    // one the window shows, or, while no page is shown, the page stored before.
    void everyMove(MainWindow &window, int storedBefore);
    void checkStoredIsShown(const MainWindow &window, int storedBefore, const char *after);
    QString makeBookFile(const QString &kind, QString *skipReason) const;

    WindowFixture m_fixture;
};

std::unique_ptr<MainWindow> BadInputWindowTest::showWindow()
{
    // Wide enough for every tool-bar box to be on the bar rather than in its overflow menu.
    m_fixture.setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, 2400);
    auto window = m_fixture.startWindow();
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

void BadInputWindowTest::checkStoredIsShown(const MainWindow &window, int storedBefore,
                                            const char *after)
{
    const QString box = WindowFixture::box(window, "currentpage");
    const int total = WindowFixture::box(window, "totalpages").toInt();
    const int shown = box.toInt() - 1;
    // A page is shown when the book has pages and the box names one of them.
    const bool pageShown = total > 0 && shown >= 0 && shown < total;
    const int expected = pageShown ? shown : storedBefore;
    QVERIFY2(storedPosition() == expected,
             qPrintable(QStringLiteral("after %1: stored %2, box %3 of %4")
                            .arg(QLatin1String(after))
                            .arg(storedPosition())
                            .arg(box)
                            .arg(total)));
    // Every bookmark names a page of the book.
    for (const QString &key : ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup)) {
        const Bookmarks::Key parsed = Bookmarks::parseKey(key, {QStringLiteral("novel")});
        QVERIFY2(parsed.readable, qPrintable(key));
        QVERIFY2(parsed.pageIndex.toInt() < total, qPrintable(key));
    }
}

void BadInputWindowTest::everyMove(MainWindow &window, int storedBefore)
{
    const auto check = [&](const char *after) { checkStoredIsShown(window, storedBefore, after); };
    window.setFocus();
    press(Qt::Key_Right);
    check("Right");
    press(Qt::Key_Left);
    check("Left");
    press(Qt::Key_Space);
    press(Qt::Key_Space);
    check("Space");
    addBookmark(window);
    check("add bookmark");
    typeInto(window, "jumptoratio", QStringLiteral("100"));
    check("ratio 100");
    typeInto(window, "jumptoratio", QStringLiteral("0"));
    check("ratio 0");
    typeInto(window, "currentpage", QStringLiteral("2"));
    check("page 2");
    typeInto(window, "currentpage", QStringLiteral("99"));
    check("page 99");
    ModalSeam::replacements.execDialog = [](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("toclist"));
        if (!list || list->count() == 0)
            return 0;
        emit list->itemDoubleClicked(list->item(list->count() - 1));
        return dialog->result();
    };
    window.commands()->action(QStringLiteral("viewcontents"))->trigger();
    check("contents");
    addBookmark(window);
    check("add bookmark after contents");
}

QString BadInputWindowTest::makeBookFile(const QString &kind, QString *skipReason) const
{
    if (kind == QLatin1String("missing"))
        return m_fixture.dir->filePath(QStringLiteral("missing.txt"));
    if (kind == QLatin1String("no permission")) {
        if (ScratchMount::isRoot()) {
            *skipReason = QStringLiteral("running as root, which reads a file without read "
                                         "permission all the same");
            return QString();
        }
        const QString path = m_fixture.writeBook(QStringLiteral("locked.txt"), pages(3));
        QFile::setPermissions(path, QFileDevice::Permissions());
        return path;
    }
    if (kind == QLatin1String("read error"))
        return QStringLiteral("/proc/self/mem");
    if (kind == QLatin1String("directory")) {
        const QString path = m_fixture.dir->filePath(QStringLiteral("folder.txt"));
        return QDir().mkdir(path) ? path : QString();
    }
    if (kind == QLatin1String("named pipe")) {
        const QString path = m_fixture.dir->filePath(QStringLiteral("pipe.txt"));
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("empty"))
        return m_fixture.writeBook(QStringLiteral("empty.txt"), QByteArray());
    if (kind == QLatin1String("noise")) {
        QRandomGenerator random(3);
        QByteArray bytes(32 * 1024, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        return m_fixture.writeBook(QStringLiteral("noise.txt"), bytes);
    }
    if (kind == QLatin1String("long line"))
        return m_fixture.writeBook(QStringLiteral("long.txt"), u8(u"字").repeated(2 * 1024 * 1024));
    if (kind == QLatin1String("no line end")) {
        // 100 MB: one line of a Chinese character repeated, written a megabyte at a time.
        const QString path = m_fixture.dir->filePath(QStringLiteral("huge.txt"));
        QFile file(path);
        const QByteArray block = u8(u"字").repeated(1024 * 1024 / 3);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        for (int i = 0; i < 100; ++i) {
            if (file.write(block) != block.size())
                return QString();
        }
        return path;
    }
    if (kind == QLatin1String("CR line ends"))
        return m_fixture.writeBook(QStringLiteral("cr.txt"), u8(u"序\r第一章\r正文\r"));
    if (kind == QLatin1String("UTF-8 BOM"))
        return m_fixture.writeBook(QStringLiteral("bom.txt"),
                                   "\xEF\xBB\xBF" + u8(u"第一章 开端\n正文\n第二章\n正文\n"));
    if (kind == QLatin1String("UTF-16")) {
        const QString content = QStringLiteral("第一章\n正文\n第二章\n正文\n");
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char *>(content.utf16()), content.size() * 2);
        return m_fixture.writeBook(QStringLiteral("utf16.txt"), bytes);
    }
    if (kind == QLatin1String("markup"))
        return m_fixture.writeBook(QStringLiteral("markup.txt"),
                                   "<b>bold</b> &amp; <img src=\"x\"> <a href=\"y\">link</a>\n");
    return QString();
}

void BadInputWindowTest::bookFile_data()
{
    // notFound: the window says the file was not found and shows no page; total: the total
    // pages box (empty when not found); shows: text the page must hold, as plain text.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("notFound");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("shows");

    QTest::newRow("missing file") << "missing" << true << ""
                                  << "";
    QTest::newRow("no read permission") << "no permission" << true << ""
                                        << "";
    QTest::newRow("read error") << "read error" << false << "1"
                                << "";
    QTest::newRow("directory") << "directory" << true << ""
                               << "";
    QTest::newRow("named pipe") << "named pipe" << true << ""
                                << "";
    QTest::newRow("device") << "device" << true << ""
                            << "";
    QTest::newRow("empty file") << "empty" << false << "1"
                                << "";
    QTest::newRow("random bytes") << "noise" << false << ""
                                  << "";
    QTest::newRow("2 MB line") << "long line" << false << "1"
                               << "字字字";
    QTest::newRow("100 MB without a line end") << "no line end" << false << "1"
                                               << "字字字";
    QTest::newRow("CR line ends only") << "CR line ends" << false << "1"
                                       << "序\r第一章\r正文";
    QTest::newRow("UTF-8 with BOM") << "UTF-8 BOM" << false << "3"
                                    << "第一章 开端\n正文\n";
    QTest::newRow("UTF-16 with BOM") << "UTF-16" << false << ""
                                     << "";
    QTest::newRow("markup in the text") << "markup" << false << "1"
                                        << "<b>bold</b> &amp;";
}

void BadInputWindowTest::bookFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, notFound);
    QFETCH(QString, total);
    QFETCH(QString, shows);

    QString skipReason;
    const QString path = makeBookFile(kind, &skipReason);
    if (!skipReason.isEmpty())
        QSKIP(qPrintable(skipReason));
    QVERIFY(!path.isEmpty());
    WindowFixture::setValue(ConfigKeys::LibraryGroup, QStringLiteral("novel"), path);
    WindowFixture::setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook,
                            QStringLiteral("novel"));
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 0);

    auto window = showWindow();
    QVERIFY(window);
    QMessageBox *box = notFoundBox();
    QCOMPARE(box != nullptr, notFound);
    if (notFound) {
        QVERIFY(box->text().endsWith(path));
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QString());
        QCOMPARE(text(*window), QString());
        box->close();
        QTest::qWait(0);
    } else {
        if (!total.isEmpty())
            QCOMPARE(WindowFixture::box(*window, "totalpages"), total);
        QVERIFY(WindowFixture::box(*window, "totalpages").toInt() >= 1);
        // The book's text is shown as it is: markup in it stays text.
        QVERIFY2(shows.isEmpty() || text(*window).startsWith(shows),
                 qPrintable(text(*window).left(80)));
        // A line of megabytes is shown whole and in order, laid out in pieces (as one
        // paragraph the layout took minutes).
        if (kind == QLatin1String("long line") || kind == QLatin1String("no line end")) {
            const QTextDocument *document = window->findChild<TextContent *>()->document();
            QVERIFY(document->blockCount() > 1);
            QCOMPARE(document->characterCount() - document->blockCount(), text(*window).size());
        }
        if (kind == QLatin1String("markup")) {
            const QString shown = window->findChild<TextContent *>()->toPlainText();
            QVERIFY2(shown.contains(QStringLiteral("<b>bold</b> &amp; <img src=\"x\">")),
                     qPrintable(shown));
        }
    }
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    everyMove(*window, 0);
    if (notFound) {
        QCOMPARE(storedPosition(), 0);
        QVERIFY(ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup).isEmpty());
    }
}

void BadInputWindowTest::fileDisappearsAndComesBack()
{
    const QString path = m_fixture.addBook(QStringLiteral("novel"), pages(6), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 2);
    auto window = showWindow();
    QVERIFY(window);
    QVERIFY(text(*window).contains(QStringLiteral("page-3")));

    // The disk goes away: the file is not there for a while.
    const QString away = path + QStringLiteral(".away");
    QVERIFY(QFile::rename(path, away));
    everyMove(*window, 2);
    QCOMPARE(storedPosition(), 2);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
    for (const QString &key : ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup))
        QVERIFY2(key.endsWith(QStringLiteral("_2")), qPrintable(key)); // only the page read

    // Back again: reading goes on from where it was.
    QVERIFY(QFile::rename(away, path));
    window->setFocus();
    press(Qt::Key_Right);
    QCOMPARE(storedPosition(), 3);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("4"));
    QVERIFY(text(*window).contains(QStringLiteral("page-4")));
}

void BadInputWindowTest::fileRemovedAndWrittenAgain()
{
    m_fixture.addBook(QStringLiteral("another"), pages(3));
    const QString path = m_fixture.addBook(QStringLiteral("novel"), pages(6), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 2);
    auto window = showWindow();
    QVERIFY(window);
    QVERIFY(QFile::remove(path));
    everyMove(*window, 2);
    QCOMPARE(storedPosition(), 2);

    // Written again under the same name (a download, a copy from elsewhere): the open book
    // stays the file that went away, so nothing moves until the book is opened again.
    QCOMPARE(m_fixture.writeBook(QStringLiteral("novel.txt"), pages(6)), path);
    window->setFocus();
    press(Qt::Key_Right);
    QCOMPARE(storedPosition(), 2);
    auto *list = window->findChild<QListWidget *>();
    list->setCurrentItem(list->findItems(QStringLiteral("another"), Qt::MatchExactly).first());
    list->setCurrentItem(list->findItems(QStringLiteral("novel"), Qt::MatchExactly).first());
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
    QVERIFY(text(*window).contains(QStringLiteral("page-3")));
    window->setFocus();
    press(Qt::Key_Right);
    QCOMPARE(storedPosition(), 3);
}

void BadInputWindowTest::bookShrankBelowStoredPage()
{
    m_fixture.addBook(QStringLiteral("novel"), pages(5), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 7);
    auto window = showWindow();
    QVERIFY(window);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("8"));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("5"));
    QCOMPARE(text(*window), QString());

    // Nothing past the end is stored or marked.
    press(Qt::Key_Right);
    QCOMPARE(storedPosition(), 7);
    addBookmark(*window);
    QVERIFY(ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup).isEmpty());
    typeInto(*window, "currentpage", QStringLiteral("9"));
    QCOMPARE(storedPosition(), 7);

    // Back lands on the last page, which is shown and so stored.
    window->setFocus();
    press(Qt::Key_Left);
    QCOMPARE(storedPosition(), 4);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("5"));
    QVERIFY(text(*window).contains(QStringLiteral("page-5")));
    everyMove(*window, 4);
}

void BadInputWindowTest::bookmarkBeyondShrunkBook()
{
    m_fixture.addBook(QStringLiteral("novel"), pages(5), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 2);
    // Marked when the book was longer.
    WindowFixture::setValue(ConfigKeys::BookmarkGroup, QStringLiteral("novel_第8章 标题8_8"),
                            QStringLiteral("20200930123456"));
    auto window = showWindow();
    QVERIFY(window);
    ModalSeam::replacements.execDialog = [](QDialog *dialog) {
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("bookmarktable"));
        if (!table || !table->model() || table->model()->rowCount() != 1)
            return -1;
        emit table->doubleClicked(table->model()->index(0, 0));
        return dialog->result();
    };
    window->navigator()->showBookmarks();
    // The page is not there: the reader stays where it was, and so does the stored page.
    QCOMPARE(storedPosition(), 2);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
    QVERIFY(text(*window).contains(QStringLiteral("page-3")));
}

void BadInputWindowTest::logFolderCannotBeMade()
{
    // The program's own log handler, for this test only (the test framework has its own).
    struct LogHandler {
        QtMessageHandler previous = qInstallMessageHandler(&Application::_messageOutput);
        QByteArray cache = qgetenv("XDG_CACHE_HOME");
        ~LogHandler()
        {
            qInstallMessageHandler(previous);
            qputenv("XDG_CACHE_HOME", cache);
        }
    } handler;
    const QByteArray saved = handler.cache;
    // Where the cache folder belongs there is a file.
    const QString blocker = m_fixture.writeBook(QStringLiteral("blocker"), "x");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker + QStringLiteral("/cache")));
    const QString log = Application::logFilePath();
    QVERIFY(log.startsWith(blocker));

    // Opening a book that is not there writes a message: it is dropped, and nothing breaks.
    WindowFixture::setValue(ConfigKeys::LibraryGroup, QStringLiteral("novel"),
                            m_fixture.dir->filePath(QStringLiteral("gone.txt")));
    WindowFixture::setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook,
                            QStringLiteral("novel"));
    auto window = m_fixture.startWindow();
    QVERIFY(notFoundBox());
    QVERIFY(!QFileInfo::exists(log));
    qputenv("XDG_CACHE_HOME", saved);

    // With a place for it again, the next message is written.
    const QString restored = Application::logFilePath();
    const qint64 before = QFileInfo(restored).size();
    qDebug("after the cache folder came back");
    QVERIFY(QFileInfo(restored).size() > before);
}

void BadInputWindowTest::specialFileNames_data()
{
    QTest::addColumn<QString>("fileName");
    for (const char *c : {"\\", "%", "=", ";", "#", "[", "&", "<", "\n"}) {
        const QString character = QString::fromLatin1(c);
        const QString row = character == QLatin1String("\n")
                                ? QStringLiteral("newline")
                                : QStringLiteral("'%1'").arg(character);
        QTest::newRow(qPrintable(row)) << QStringLiteral("前%1<b>后.txt").arg(character);
    }
    QTest::newRow("setting key of Reading") << "LineSpace.txt";
}

void BadInputWindowTest::specialFileNames()
{
    QFETCH(QString, fileName);
    const QString path = m_fixture.writeBook(fileName, pages(4));
    QVERIFY(!path.isEmpty());
    const QString name = QFileInfo(path).baseName();
    WindowFixture::setValue(ConfigKeys::ReadingGroup, ConfigKeys::LineSpace, 1.5);

    {
        auto window = showWindow();
        QVERIFY(window);
        ModalSeam::replacements.openFileNames = [path](QWidget *, const QString &, const QString &,
                                                       const QString &) {
            return QStringList{path};
        };
        window->library()->importFile();
        auto *list = window->findChild<QListWidget *>();
        QCOMPARE(list->currentItem()->text(), name);
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("4"));
        window->setFocus();
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
        addBookmark(*window);
        window->close();
    }
    // After a restart the book is there under its name and opens where it was left.
    const bool keyOfReading = ReaderConfig::isReservedReadingKey(name);
    auto window = showWindow();
    QVERIFY(window);
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), name);
    QCOMPARE(list->currentItem(), list->item(0));
    QCOMPARE(WindowFixture::box(*window, "currentpage"),
             keyOfReading ? QStringLiteral("1") : QStringLiteral("3"));
    QCOMPARE(ReaderConfig::Instance()->lineSpace(), 1.5);
    const QStringList marks = ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup);
    QCOMPARE(marks.size(), 1);
    const Bookmarks::Key parsed = Bookmarks::parseKey(marks.first(), {name});
    QVERIFY(parsed.readable);
    QCOMPARE(parsed.bookName, name);
    QCOMPARE(parsed.pageIndex, QStringLiteral("2"));
}

QB_WINDOW_TEST_MAIN(BadInputWindowTest)
#include "tst_badinput_window.moc"
