// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "gui/dialogs/booksearch.h"
#include "core/book/bookbrowser.h"
#include "messagecapture.h"
#include "unresolvedconnections.h"
#include "novelgen.h"
#include "showntooltip.h"
#include "gui/reading/textcontent.h"
#include "windowfixture.h"

#include <atomic>
#include <memory>

namespace
{
QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Five pages with 呼兰河 in the first page, twice at the end of page 2, in the title that opens
// page 3, and on the last line of the book; none in page 4.
QByteArray knownBook()
{
    return str(u"序言 呼兰河在北方\n"
               u"第1章 起头\n正文一\n末尾呼兰河，又是呼兰河\n"
               u"第2章 呼兰河\n正文二\n"
               u"第3章 中间\n没有\n"
               u"第4章 结尾\n最后是呼兰河\n")
        .toUtf8();
}

BookSearch *panel(const MainWindow &window)
{
    return window.findChild<BookSearch *>(QStringLiteral("booksearch"));
}

QTreeWidget *results(const QWidget &panel)
{
    return panel.findChild<QTreeWidget *>(QStringLiteral("searchresults"));
}

QString status(const QWidget &panel)
{
    auto *label = panel.findChild<QLabel *>(QStringLiteral("searchstatus"));
    return label ? label->text() : QStringLiteral("<no status>");
}

// Opens the panel through the window's command and starts a search for `query`.
BookSearch *startSearch(MainWindow &window, const QString &query)
{
    auto *command = window.commands()->action(QStringLiteral("searchinbook"));
    if (!command)
        return nullptr;
    command->trigger();
    BookSearch *search = panel(window);
    if (!search)
        return nullptr;
    auto *box = search->findChild<QLineEdit *>(QStringLiteral("searchquery"));
    box->setText(query);
    // Qt's clear button fades in through an animation that has no parent and frees itself only
    // once it has ended; a test that ended sooner would leave it behind at exit.
    if (auto *clear = box->findChild<QToolButton *>()) {
        if (!QTest::qWaitFor([clear] { return clear->property("opacity").toReal() >= 1.0; }))
            return nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    search->findChild<QPushButton *>(QStringLiteral("startsearch"))->click();
    return search;
}

QStringList column(const QTreeWidget &tree, int column)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts.append(tree.topLevelItem(i)->text(column));
    return texts;
}

TextContent *view(const MainWindow &window)
{
    return window.findChild<TextContent *>();
}
} // namespace

class BookSearchTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup()
    {
        BookSearcher::afterStep = nullptr;
        m_fixture.tearDown();
    }

    void listsEveryPlace();
    void notFound();
    void emptyQuery();
    void choosingResultSelectsMatch_data();
    void choosingResultSelectsMatch();
    void resultCap();
    void stopButton();
    void windowServesEventsWhileSearching();
    void otherBookDropsResults();
    void repagedBookDropsOldPages_data();
    void repagedBookDropsOldPages();
    void chapterTipShowsTitleAsWritten_data();
    void chapterTipShowsTitleAsWritten();
    void commandKeyAndModeless();
    void everyConnectionResolves();

private:
    WindowFixture m_fixture;
    // A generated novel of some tens of MB, made once: long enough a search to watch.
    QTemporaryDir m_bigDir;
    QString m_bigBook;
};

void BookSearchTest::initTestCase()
{
    QVERIFY(m_bigDir.isValid());
    NovelSpec spec;
    spec.targetBytes = 48 * 1000 * 1000;
    m_bigBook = m_bigDir.filePath(QStringLiteral("big.txt"));
    QVERIFY(writeNovel(m_bigBook, spec));
}

void BookSearchTest::listsEveryPlace()
{
    m_fixture.addBook(QStringLiteral("novel"), knownBook(), true);
    auto window = m_fixture.startWindow();
    BookSearch *search = startSearch(*window, str(u"呼兰河"));
    QVERIFY(search);
    QVERIFY(search->isVisible());
    QTRY_VERIFY(!search->isSearching());
    QTreeWidget *tree = results(*search);
    QCOMPARE(column(*tree, 0),
             (QStringList{QStringLiteral("First Page"), str(u"第1章 起头"), str(u"第1章 起头"),
                          str(u"第2章 呼兰河"), str(u"第4章 结尾")}));
    QCOMPARE(
        column(*tree, 1),
        (QStringList{str(u"序言 呼兰河在北方"), str(u"末尾呼兰河，又是呼兰河"),
                     str(u"末尾呼兰河，又是呼兰河"), str(u"第2章 呼兰河"), str(u"最后是呼兰河")}));
    QCOMPARE(column(*tree, 2), (QStringList{"1", "2", "2", "3", "5"}));
    QCOMPARE(status(*search), QStringLiteral("5 found in the whole book."));
}

void BookSearchTest::notFound()
{
    m_fixture.addBook(QStringLiteral("novel"), knownBook(), true);
    auto window = m_fixture.startWindow();
    BookSearch *search = startSearch(*window, str(u"松花江"));
    QTRY_VERIFY(!search->isSearching());
    QCOMPARE(results(*search)->topLevelItemCount(), 0);
    QCOMPARE(status(*search), QStringLiteral("Not found in this book."));
}

void BookSearchTest::emptyQuery()
{
    m_fixture.addBook(QStringLiteral("novel"), knownBook(), true);
    auto window = m_fixture.startWindow();
    BookSearch *search = startSearch(*window, QStringLiteral("  "));
    QVERIFY(!search->isSearching());
    QCOMPARE(status(*search), QStringLiteral("Type the text to look for."));
}

// Choosing a result opens its page and selects it, the right one of two on a line, also while
// the book is shown in the other script.
void BookSearchTest::choosingResultSelectsMatch_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("selected");
    QTest::newRow("as written") << ConfigKeys::ScriptAsWritten << str(u"呼兰河") << str(u"呼兰河");
    QTest::newRow("traditional") << ConfigKeys::ScriptTraditional << str(u"呼兰河")
                                 << str(u"呼蘭河");
    QTest::newRow("traditional query")
        << ConfigKeys::ScriptTraditional << str(u"呼蘭河") << str(u"呼蘭河");
}

void BookSearchTest::choosingResultSelectsMatch()
{
    QFETCH(QString, script);
    QFETCH(QString, query);
    QFETCH(QString, selected);
    m_fixture.addBook(QStringLiteral("novel"), knownBook(), true);
    m_fixture.setValue(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript, script);
    auto window = m_fixture.startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    BookSearch *search = startSearch(*window, query);
    QTRY_VERIFY(!search->isSearching());
    QTreeWidget *tree = results(*search);
    QCOMPARE(tree->topLevelItemCount(), 5);
    // Rows show the chapter and the text in the script of the page.
    QCOMPARE(search->shownText(3, 0), str(u"第2章 ") + selected);
    QCOMPARE(search->shownText(4, 1), search->shownRow(4).at(1) + selected);
    QCOMPARE(search->shownRow(4).at(2), selected);

    for (const int row : {2, 4, 1}) {
        emit tree->itemActivated(tree->topLevelItem(row), 1);
        const int page = tree->topLevelItem(row)->text(2).toInt();
        QCOMPARE(WindowFixture::box(*window, "currentpage"), QString::number(page));
        QCOMPARE(ReaderConfig::Instance()->bookPosition(QStringLiteral("novel")), page - 1);
        const QTextCursor cursor = view(*window)->textCursor();
        QCOMPARE(cursor.selectedText(), selected);
        // The second of the two on its line, where it stands in the line.
        const QString line = cursor.block().text();
        const int column = cursor.selectionStart() - cursor.block().position();
        const QString before = row == 2   ? str(u"末尾呼兰河，又是")
                               : row == 4 ? str(u"最后是")
                                          : str(u"末尾");
        QCOMPARE(column, before.size());
        QCOMPARE(line.mid(column, 3), selected);
    }
}

// More places than the list takes: the first MaxHits are listed, and the panel says so.
void BookSearchTest::resultCap()
{
    QByteArray bytes = "preface\n";
    for (int i = 0; i < BookSearcher::MaxHits + 300; ++i)
        bytes += "word\n";
    m_fixture.addBook(QStringLiteral("many"), bytes, true);
    auto window = m_fixture.startWindow();
    BookSearch *search = startSearch(*window, QStringLiteral("WORD"));
    QTRY_VERIFY_WITH_TIMEOUT(!search->isSearching(), 30000);
    QCOMPARE(results(*search)->topLevelItemCount(), BookSearcher::MaxHits);
    QCOMPARE(status(*search),
             QStringLiteral("The first 10000 places are listed; the search stopped there."));
}

// Stop, pressed while the search is under way: it stops long before the end of a big book, and
// says so. The search is held after its first step until Stop has been pressed: left to run, it
// could end before the click (the whole book searched on a fast machine) or not have begun
// (stopped before it read anything), and the test would prove nothing either way.
void BookSearchTest::stopButton()
{
    m_fixture.setValue(ConfigKeys::LibraryGroup, QStringLiteral("big"), m_bigBook);
    m_fixture.setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook, QStringLiteral("big"));
    auto window = m_fixture.startWindow();
    auto stopPressed = std::make_shared<QSemaphore>();
    auto steps = std::make_shared<std::atomic<int>>(0);
    BookSearcher::afterStep = [stopPressed, steps] {
        if (++*steps == 1)
            stopPressed->tryAcquire(1, 60000);
    };
    // However the test leaves, the search is not left waiting (the panel waits for it to end).
    const auto release = qScopeGuard([stopPressed] { stopPressed->release(); });
    BookSearch *search = startSearch(*window, str(u"第二天"));
    QVERIFY(search->isSearching());
    auto *stop = search->findChild<QPushButton *>(QStringLiteral("stopsearch"));
    QVERIFY(stop->isEnabled());
    QTRY_COMPARE(steps->load(), 1);
    stop->click();
    stopPressed->release();
    QTRY_VERIFY(!search->isSearching());
    // Told to stop while held, it read no further.
    QCOMPARE(steps->load(), 1);
    QVERIFY2(status(*search).startsWith(QLatin1String("Stopped.")), qPrintable(status(*search)));
    QVERIFY(!stop->isEnabled());
    const int stoppedAt = results(*search)->topLevelItemCount();

    // The whole book has many more.
    search->findChild<QPushButton *>(QStringLiteral("startsearch"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!search->isSearching(), 60000);
    QVERIFY(status(*search).endsWith(QLatin1String("found in the whole book.")));
    QVERIFY(results(*search)->topLevelItemCount() > stoppedAt + 100);
}

// The search runs beside the window: the window's thread goes on serving events (a timer of
// its own ticks) while the search is held after its first step until those ticks have come, and
// a page can be turned meanwhile. Were the search run on the window's thread, the ticks would
// never come while it runs, and the hold would give up.
void BookSearchTest::windowServesEventsWhileSearching()
{
    m_fixture.setValue(ConfigKeys::LibraryGroup, QStringLiteral("big"), m_bigBook);
    m_fixture.setValue(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook, QStringLiteral("big"));
    auto window = m_fixture.startWindow();
    std::atomic<int> ticks{0};
    std::atomic<int> ticksWhileHeld{-1};
    BookSearcher::afterStep = [&ticks, &ticksWhileHeld] {
        if (ticksWhileHeld >= 0)
            return;
        QElapsedTimer held;
        held.start();
        while (ticks < 3 && held.elapsed() < 10000)
            QThread::yieldCurrentThread();
        ticksWhileHeld = ticks.load();
    };
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    BookSearch *search = startSearch(*window, str(u"第二天"));
    QVERIFY(search->isSearching());
    auto *progress = search->findChild<QProgressBar *>(QStringLiteral("searchprogress"));
    QSignalSpy progressed(progress, SIGNAL(valueChanged(int)));
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(!search->isSearching(), 60000);
    ticker.stop();
    BookSearcher::afterStep = nullptr;
    QVERIFY2(ticksWhileHeld >= 3, qPrintable(QString::number(ticksWhileHeld)));
    QVERIFY(progressed.count() >= 1);
    QVERIFY(results(*search)->topLevelItemCount() > 100);
    QVERIFY(status(*search).endsWith(QLatin1String("found in the whole book.")));
}

void BookSearchTest::otherBookDropsResults()
{
    m_fixture.addBook(QStringLiteral("novel"), knownBook(), true);
    m_fixture.addBook(QStringLiteral("other"), str(u"序言\n呼兰河\n").toUtf8());
    auto window = m_fixture.startWindow();
    BookSearch *search = startSearch(*window, str(u"呼兰河"));
    QTRY_VERIFY(!search->isSearching());
    QCOMPARE(results(*search)->topLevelItemCount(), 5);
    QVERIFY(search->title().contains(QLatin1String("novel")));

    auto *list = window->findChild<QListWidget *>();
    list->setCurrentItem(list->findItems(QStringLiteral("other"), Qt::MatchExactly).first());
    QCOMPARE(results(*search)->topLevelItemCount(), 0);
    QVERIFY(search->title().contains(QLatin1String("other")));
    search->findChild<QPushButton *>(QStringLiteral("startsearch"))->click();
    QTRY_VERIFY(!search->isSearching());
    QCOMPARE(column(*results(*search), 2), QStringList{"1"});
}

// "Text Encoding" or "Chapter Headings" pages the open book again: the panel drops the results of
// the old pages (they would open the wrong page) and searches the book as it now reads.
void BookSearchTest::repagedBookDropsOldPages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("pagesBefore");
    QTest::addColumn<QStringList>("pagesAfter");

    // Read as GBK, the UTF-8 book holds no such text any more.
    QTest::newRow("text encoding") << knownBook() << str(u"呼兰河") << "encodingmenu_GBK"
                                   << QStringList{"1", "2", "2", "3", "5"} << QStringList();
    // One page either way: the page table is the same, the text is not.
    QTest::newRow("text encoding, one page")
        << str(u"呼兰河在北方\n又是呼兰河\n").toUtf8() << str(u"呼兰河") << "encodingmenu_GBK"
        << QStringList{"1", "1"} << QStringList();
    // The wider rule finds the heading behind the label: text-c moves from page 3 to page 4.
    QTest::newRow("chapter headings")
        << QByteArray("序言 text-0\n第1章 甲\ntext-a\n"
                      "正文 第2章 乙\ntext-b\n第3章 丙\ntext-c\n")
        << "text-c"
        << "headingsmenu_labels" << QStringList{"3"} << QStringList{"4"};
}

void BookSearchTest::repagedBookDropsOldPages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, query);
    QFETCH(QString, entry);
    QFETCH(QStringList, pagesBefore);
    QFETCH(QStringList, pagesAfter);
    m_fixture.addBook(QStringLiteral("novel"), bytes, true);
    // A book with a reading position keeps the standard heading rule when it opens.
    m_fixture.setValue(ConfigKeys::ReadingGroup, QStringLiteral("novel"), 0);
    auto window = m_fixture.startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    BookSearch *search = startSearch(*window, query);
    QTRY_VERIFY(!search->isSearching());
    QCOMPARE(column(*results(*search), 2), pagesBefore);

    // The choice, made in the library's menu on the book's row.
    auto *list = window->findChild<QListWidget *>();
    ModalSeam::replacements.execMenu = [&entry](QMenu *menu, const QPoint &) {
        return menu->findChild<QAction *>(entry);
    };
    emit list->customContextMenuRequested(list->visualItemRect(list->item(0)).center());
    ModalSeam::replacements.execMenu = nullptr;
    QCOMPARE(results(*search)->topLevelItemCount(), 0);

    search->findChild<QPushButton *>(QStringLiteral("startsearch"))->click();
    QTRY_VERIFY(!search->isSearching());
    QCOMPARE(column(*results(*search), 2), pagesAfter);
    if (pagesAfter.isEmpty()) {
        QCOMPARE(status(*search), QStringLiteral("Not found in this book."));
        return;
    }
    // A result opens the page it names, where the text is.
    emit results(*search)->itemActivated(results(*search)->topLevelItem(0), 1);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), pagesAfter.first());
    QCOMPARE(view(*window)->textCursor().selectedText(), query);
}

// A chapter title that looks like markup is a title all the same: its tip shows it as written.
void BookSearchTest::chapterTipShowsTitleAsWritten_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("picture") << str(u"第1章 <img src=\"cover.png\">");
    QTest::newRow("bold") << str(u"第1章 <b>夜</b> &amp;");
}

void BookSearchTest::chapterTipShowsTitleAsWritten()
{
    QFETCH(QString, title);
    m_fixture.addBook(QStringLiteral("novel"),
                      (str(u"序言\n") + title + str(u"\n呼兰河\n")).toUtf8(), true);
    auto window = m_fixture.startWindow();
    BookSearch *search = startSearch(*window, str(u"呼兰河"));
    QVERIFY(QTest::qWaitForWindowExposed(search));
    QTRY_VERIFY(!search->isSearching());
    QTreeWidget *tree = results(*search);
    QCOMPARE(column(*tree, 0), QStringList{title});
    QCOMPARE(toolTipOfCell(tree, tree->model()->index(0, 0)), title);
}

void BookSearchTest::commandKeyAndModeless()
{
    m_fixture.addBook(QStringLiteral("novel"), knownBook(), true);
    auto window = m_fixture.startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *command = window->commands()->action(QStringLiteral("searchinbook"));
    QVERIFY(window->actions().contains(command));
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    BookSearch *search = panel(*window);
    QVERIFY(search);
    QTRY_VERIFY(search->isVisible());
    QVERIFY(!search->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The window still takes its commands.
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
}

void BookSearchTest::everyConnectionResolves()
{
    m_fixture.addBook(QStringLiteral("novel"), knownBook(), true);
    m_fixture.addBook(QStringLiteral("other"), knownBook());
    {
        // The capture must see such a warning at all, or the check below proves nothing.
        MessageCapture capture;
        QObject probe;
        QObject::connect(&probe, SIGNAL(destroyed()), &probe, SLOT(no_such_slot()));
        QCOMPARE(unresolvedConnections(capture).size(), 1);
    }
    MessageCapture capture;
    {
        auto window = m_fixture.startWindow();
        BookSearch *search = startSearch(*window, str(u"呼兰河"));
        QTRY_VERIFY(!search->isSearching());
        emit results(*search)->itemActivated(results(*search)->topLevelItem(1), 0);
        search->findChild<QPushButton *>(QStringLiteral("startsearch"))->click();
        search->findChild<QPushButton *>(QStringLiteral("stopsearch"))->click();
        window->findChild<QListWidget *>()->setCurrentRow(1);
        search->close();
    }
    QCOMPARE(unresolvedConnections(capture), QStringList());
}

QB_WINDOW_TEST_MAIN(BookSearchTest)
#include "tst_booksearch.moc"
