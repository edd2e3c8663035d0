// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "gui/window/mainwindow.h"
#include "core/settings/readerconfig.h"
#include "windowfixture.h"

#include <algorithm>

namespace
{
// A history entry of the year 2020, long before any opening the window itself records.
QString stamp(int n)
{
    // Two digits keep the text order of the keys equal to the number order: 2 ends in "0002" and
    // 10 in "0010", while a bare "2" would sort after "10". That holds up to 99.
    return QStringLiteral("202001010000%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Writes the openings in this order, oldest first.
void writeHistory(const QStringList &names)
{
    // The index becomes the key and the name the value, so a name listed twice keeps two entries.
    for (int i = 0; i < names.size(); ++i)
        WindowFixture::setValue(ConfigKeys::HistoryGroup, stamp(i), names.at(i));
}

QMenu *historyMenu(const MainWindow &window)
{
    for (QMenu *menu : window.findChildren<QMenu *>()) {
        if (menu->title() == QStringLiteral("Reading History"))
            return menu;
    }
    return nullptr;
}

// Opens the menu as the title bar would, without a modal loop.
QList<QAction *> openMenu(const MainWindow &window)
{
    QMenu *menu = historyMenu(window);
    // A missing menu gives the same empty list as a menu with no entries.
    if (!menu)
        return {};
    // The signal runs the window's slot at once, so the entries exist by the time the next line
    // reads them.
    emit menu->aboutToShow();
    return menu->actions();
}

// What the entries read on screen: the caption with its mnemonic marks taken out.
QStringList shownBooks(const QList<QAction *> &actions)
{
    QStringList books;
    for (QAction *action : actions) {
        // Only book entries are checkable, which leaves out the separator and "Clear".
        if (action->isCheckable())
            books.append(action->iconText());
    }
    return books;
}

// Takes the book's name as shown, not the escaped caption. With a book listed twice the first
// match, its newest run, is returned; null if there is none.
QAction *entry(const QList<QAction *> &actions, const QString &shown)
{
    for (QAction *action : actions) {
        if (action->iconText() == shown)
            return action;
    }
    return nullptr;
}
} // namespace

// Each test stores books and history first, starts a window on them, then reads the menu through
// openMenu(). Entries are triggered directly, and the outcome is checked in the window and in the
// settings.
class HistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void menu_data();
    void menu();
    void openingAnEntry();
    void entryForRemovedBook();
    void clear_data();
    void clear();
    void ampersandInName();

private:
    WindowFixture m_fixture;
};

void HistoryTest::menu_data()
{
    // "history" is oldest first, "shown" newest first; an empty "open" means that no book is open.
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QStringList>("shown");

    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.append(QStringLiteral("book%1").arg(i, 2, 10, QLatin1Char('0')));

    QTest::newRow("empty") << QStringList() << QString() << QStringList();
    // The opening recorded at start joins the two stored ones in a single run of C. That run
    // belongs to the open book and goes, so nothing is left.
    QTest::newRow("only the open book") << QStringList{"C", "C"} << "C" << QStringList();
    // The runs are A, B, A, C. C's goes, and the other three are listed backwards.
    QTest::newRow("runs once, open book's last run dropped")
        << QStringList{"A", "A", "B", "A", "C", "C"} << "C" << QStringList{"A", "B", "A"};
    QTest::newRow("open book earlier on stays")
        << QStringList{"A", "B", "A"} << "A" << QStringList{"B", "A"};
    // Index 20 is book21, so the slice is book21 to book30; reversed, it starts with book30.
    QStringList newestTen = thirty.mid(20);
    std::reverse(newestTen.begin(), newestTen.end());
    QTest::newRow("thirty books: the ten newest, newest first") << thirty << QString() << newestTen;
    QTest::newRow("eleven books: the first read drops out")
        << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"} << QString()
        << QStringList{"K", "J", "I", "H", "G", "F", "E", "D", "C", "B"};
    // No book is open, so no run is dropped and A is listed for both of its runs.
    QTest::newRow("a book read again comes first")
        << QStringList{"A", "B", "C", "A"} << QString() << QStringList{"A", "C", "B", "A"};
    // Fifteen openings make twelve runs, A to L; the ten newest are L down to C. Counting openings
    // instead would stop at F.
    QTest::newRow("runs do not count towards ten")
        << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "K", "K", "L", "L"}
        << QString() << QStringList{"L", "K", "J", "I", "H", "G", "F", "E", "D", "C"};
}

void HistoryTest::menu()
{
    QFETCH(QStringList, history);
    QFETCH(QString, open);
    QFETCH(QStringList, shown);
    writeHistory(history);
    if (!open.isEmpty())
        m_fixture.addBook(open, WindowFixture::pagedBook(2), true);

    auto window = WindowFixture::startWindow();
    // The title proves that the book was opened; otherwise no run would count as the open book's.
    if (!open.isEmpty())
        QCOMPARE(window->windowTitle(), open);
    const QList<QAction *> actions = openMenu(*window);
    QCOMPARE(shownBooks(actions), shown);
    if (shown.isEmpty()) {
        QVERIFY(actions.isEmpty()); // not even "Clear"
        return;
    }
    // The two extra actions are the separator and "Clear": with three books they sit at index 3
    // and 4.
    QCOMPARE(actions.size(), shown.size() + 2);
    QVERIFY(actions.at(shown.size())->isSeparator());
    QAction *clear = actions.last();
    QCOMPARE(clear->text(), QStringLiteral("Clear"));
    QVERIFY(!clear->isCheckable());
    for (QAction *action : actions) {
        QVERIFY(action->shortcut().isEmpty());
        QVERIFY(!action->isChecked());
    }

    // Built afresh each time it opens: the same entries again, not twice over.
    QCOMPARE(openMenu(*window).size(), actions.size());
}

void HistoryTest::openingAnEntry()
{
    // Three pages, so that the zero-based position 2 stored below exists; the box shows it as 3.
    m_fixture.addBook(QStringLiteral("A"), WindowFixture::pagedBook(3));
    m_fixture.addBook(QStringLiteral("B"), WindowFixture::pagedBook(2), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("A"), 2);
    writeHistory({"A", "B"});

    auto window = WindowFixture::startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->currentItem()->text(), QStringLiteral("B"));
    QAction *a = entry(openMenu(*window), QStringLiteral("A"));
    QVERIFY(a);
    a->trigger();
    // Triggering a checkable action flips its mark, so the window has to take it off again. The
    // pointer is used before the menu is reopened, which builds new entries.
    QVERIFY(!a->isChecked());
    QCOMPARE(list->currentItem()->text(), QStringLiteral("A"));
    QCOMPARE(window->windowTitle(), QStringLiteral("A"));
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("A"));
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));

    // A is open now: its last run goes, B (read last before it) comes first.
    QCOMPARE(shownBooks(openMenu(*window)), QStringList({"B", "A"}));
}

void HistoryTest::entryForRemovedBook()
{
    m_fixture.addBook(QStringLiteral("A"), WindowFixture::pagedBook(2), true);
    writeHistory({"gone", "A"});
    auto window = WindowFixture::startWindow();
    // Counted after the start, which records an opening of A itself; from here on only the trigger
    // could add one.
    const int historyBefore = ReaderConfig::Instance()->childKeys(ConfigKeys::HistoryGroup).size();

    QAction *gone = entry(openMenu(*window), QStringLiteral("gone"));
    QVERIFY(gone);
    gone->trigger();
    QVERIFY(!gone->isChecked());
    QCOMPARE(window->findChild<QListWidget *>()->currentItem()->text(), QStringLiteral("A"));
    QCOMPARE(ReaderConfig::Instance()->currentBook(), QStringLiteral("A"));
    QCOMPARE(ReaderConfig::Instance()->childKeys(ConfigKeys::HistoryGroup).size(), historyBefore);
}

void HistoryTest::clear_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
}

void HistoryTest::clear()
{
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    writeHistory({"A", "B"});
    auto window = WindowFixture::startWindow();

    QWidget *askedParent = nullptr;
    QString askedTitle;
    QString askedText;
    // Answers in place of the modal question and keeps what was asked, so it has to be set before
    // "Clear" is triggered.
    ModalSeam::replacements.question = [&](QWidget *parent, const QString &title,
                                           const QString &text) {
        askedParent = parent;
        askedTitle = title;
        askedText = text;
        return QMessageBox::StandardButton(answer);
    };
    const QList<QAction *> actions = openMenu(*window);
    QCOMPARE(actions.last()->text(), QStringLiteral("Clear"));
    actions.last()->trigger();
    QCOMPARE(askedParent, window.get());
    QCOMPARE(askedTitle, QStringLiteral("Confirm"));
    QCOMPARE(askedText, QStringLiteral("You are going to clear the reading history, continue?"));

    const QStringList keys = ReaderConfig::Instance()->childKeys(ConfigKeys::HistoryGroup);
    QCOMPARE(keys.isEmpty(), cleared);
    // No book is open, so after "No" both are still listed, newest first.
    QCOMPARE(shownBooks(openMenu(*window)), cleared ? QStringList() : QStringList({"B", "A"}));
    if (cleared)
        QVERIFY(openMenu(*window).isEmpty());
}

// '&' marks a mnemonic in a caption: the entry must still read, and open, the book's name.
void HistoryTest::ampersandInName()
{
    const QString name = QStringLiteral("Tom & Jerry");
    m_fixture.addBook(name, WindowFixture::pagedBook(2));
    m_fixture.addBook(QStringLiteral("other"), WindowFixture::pagedBook(2), true);
    // "other" is open and read last, so its run goes: "R&&D" lands at index 0 and the name under
    // test at index 1.
    writeHistory({name, "R&&D", "other"});
    auto window = WindowFixture::startWindow();

    const QList<QAction *> actions = openMenu(*window);
    QCOMPARE(shownBooks(actions), QStringList({"R&&D", name}));
    // The raw caption doubles the '&', which Qt then draws as a single one.
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Tom && Jerry"));
    actions.at(1)->trigger();
    QCOMPARE(window->findChild<QListWidget *>()->currentItem()->text(), name);
    QCOMPARE(window->windowTitle(), name);
}

QB_WINDOW_TEST_MAIN(HistoryTest)

#include "tst_history.moc"
