// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextCodec>

#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{

// A book with a standard heading, a heading behind a label and another standard heading:
// the standard rule pages it First Page, 第1章, 第3章; the wider rule adds 正文 第2章.
QByteArray mixedBook()
{
    return QByteArray("序言 text-0\n"
                      "第1章 甲\ntext-a\n"
                      "正文 第2章 乙\ntext-b\n"
                      "第3章 丙\ntext-c\n");
}

// "第1回 ..." lines in UTF-16LE without a byte-order mark, which the automatic decision takes
// for GBK: its Korean first line does not read as a Chinese novel's text.
QByteArray utf16WithoutMark()
{
    const QString text =
        QStringLiteral("한국어판 서문\n前言 text-0\n第1回 春\ntext-a\n第2回 夏\ntext-b\n");
    return QTextCodec::codecForName("UTF-16LE")->fromUnicode(text).mid(2);
}

// What the library menu showed for a row: the checked entries of its two submenus.
struct Shown {
    QStringList checked;
    bool encodingMenu = false;
    bool headingsMenu = false;
};

} // namespace

class BookChoicesTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void menuShowsTheBooksChoices_data();
    void menuShowsTheBooksChoices();
    void noChoicesBelowTheRows();
    void headingRuleCarriesPositionAndBookmarks();
    void encodingStoredAndAppliedAtNextStart();
    void choiceForABookNotOpen();
    void otherRuleFromTheMenu();
    void exportFromTheMenu();
    void headingCorrectedFromThePage();

private:
    std::unique_ptr<MainWindow> shownWindow();
    // Right-clicks the row of the book and picks the entry of that object name (none: only
    // looks); returns what the menu showed.
    Shown choose(MainWindow &window, const QString &book, const QString &entry = QString());
    static QString shownText(const MainWindow &window)
    {
        return window.findChild<TextContent *>()->text();
    }
    static QString stored(const QString &group, const QString &book)
    {
        return WindowFixture::value(group, book).toString();
    }
    static QStringList bookmarks()
    {
        QStringList keys = ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup);
        keys.sort();
        return keys;
    }

    WindowFixture m_fixture;
};

std::unique_ptr<MainWindow> BookChoicesTest::shownWindow()
{
    auto window = m_fixture.startWindow();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

Shown BookChoicesTest::choose(MainWindow &window, const QString &book, const QString &entry)
{
    auto *list = window.findChild<QListWidget *>();
    const QList<QListWidgetItem *> rows = list->findItems(book, Qt::MatchExactly);
    Shown shown;
    if (rows.isEmpty())
        return shown;
    ModalSeam::replacements.execMenu = [&](QMenu *menu, const QPoint &) -> QAction * {
        for (const char *name : {"encodingmenu", "headingsmenu"}) {
            auto *submenu = menu->findChild<QMenu *>(QLatin1String(name));
            const bool visible = submenu && submenu->menuAction()->isVisible();
            (name[0] == 'e' ? shown.encodingMenu : shown.headingsMenu) = visible;
            for (QAction *action : submenu ? submenu->actions() : QList<QAction *>()) {
                if (action->isChecked())
                    shown.checked.append(action->objectName());
            }
        }
        return entry.isEmpty() ? nullptr : menu->findChild<QAction *>(entry);
    };
    emit list->customContextMenuRequested(list->visualItemRect(rows.first()).center());
    return shown;
}

void BookChoicesTest::menuShowsTheBooksChoices_data()
{
    QTest::addColumn<QString>("encoding"); // stored before the start
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("nothing stored")
        << QString() << QString() << QStringList{"encodingmenu_", "headingsmenu_standard"};
    QTest::newRow("both stored") << "GBK"
                                 << "labels"
                                 << QStringList{"encodingmenu_GBK", "headingsmenu_labels"};
    QTest::newRow("unknown encoding reads as automatic")
        << "Latin-1"
        << "standard" << QStringList{"encodingmenu_", "headingsmenu_standard"};
}

void BookChoicesTest::menuShowsTheBooksChoices()
{
    QFETCH(QString, encoding);
    QFETCH(QString, rule);
    QFETCH(QStringList, checked);
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    if (!encoding.isEmpty())
        WindowFixture::setValue(ConfigKeys::EncodingGroup, QStringLiteral("novel"), encoding);
    if (!rule.isEmpty())
        WindowFixture::setValue(ConfigKeys::HeadingsGroup, QStringLiteral("novel"), rule);
    auto window = shownWindow();
    QVERIFY(window);
    const Shown shown = choose(*window, QStringLiteral("novel"));
    QVERIFY(shown.encodingMenu);
    QVERIFY(shown.headingsMenu);
    QCOMPARE(shown.checked, checked);
}

void BookChoicesTest::noChoicesBelowTheRows()
{
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    auto window = shownWindow();
    QVERIFY(window);
    auto *list = window->findChild<QListWidget *>();
    bool encodingMenu = true;
    bool headingsMenu = true;
    ModalSeam::replacements.execMenu = [&](QMenu *menu, const QPoint &) -> QAction * {
        encodingMenu = menu->findChild<QMenu *>("encodingmenu")->menuAction()->isVisible();
        headingsMenu = menu->findChild<QMenu *>("headingsmenu")->menuAction()->isVisible();
        return nullptr;
    };
    emit list->customContextMenuRequested(QPoint(5, list->viewport()->height() - 5));
    QVERIFY(!encodingMenu);
    QVERIFY(!headingsMenu);
}

// The open book paged by the standard rule (it has a reading position) is paged with labels,
// and back: the position and the bookmarks go with the byte where their page began, and the
// choice holds at the next start.
void BookChoicesTest::headingRuleCarriesPositionAndBookmarks()
{
    const QString book = QStringLiteral("mixed");
    m_fixture.addBook(book, mixedBook(), true);
    WindowFixture::setValue(ConfigKeys::ReadingGroup, book, 2);
    WindowFixture::setValue(ConfigKeys::BookmarkGroup, book + "_第3章 丙_2", "20240101120000");
    WindowFixture::setValue(ConfigKeys::BookmarkGroup, book + "_第1章 甲_1", "20240202120000");
    const QStringList standardMarks{book + "_第1章 甲_1", book + "_第3章 丙_2"};
    const QStringList labelMarks{book + "_第1章 甲_1", book + "_第3章 丙_3"};
    {
        auto window = shownWindow();
        QVERIFY(window);
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
        QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
        QVERIFY(shownText(*window).contains("text-c"));

        choose(*window, book, QStringLiteral("headingsmenu_labels"));
        QCOMPARE(stored(ConfigKeys::HeadingsGroup, book), ConfigKeys::LabelledHeadings);
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("4"));
        QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("4"));
        QVERIFY(shownText(*window).contains("text-c"));
        QCOMPARE(WindowFixture::value(ConfigKeys::ReadingGroup, book).toInt(), 3);
        QCOMPARE(bookmarks(), labelMarks);
        // Each bookmark keeps its time under its new key.
        QCOMPARE(stored(ConfigKeys::BookmarkGroup, book + "_第3章 丙_3"),
                 QStringLiteral("20240101120000"));
        QCOMPARE(stored(ConfigKeys::BookmarkGroup, book + "_第1章 甲_1"),
                 QStringLiteral("20240202120000"));
        QCOMPARE(choose(*window, book).checked,
                 (QStringList{"encodingmenu_", "headingsmenu_labels"}));
    }
    {
        auto window = shownWindow();
        QVERIFY(window);
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("4"));
        QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("4"));

        choose(*window, book, QStringLiteral("headingsmenu_standard"));
        QCOMPARE(stored(ConfigKeys::HeadingsGroup, book), ConfigKeys::StandardHeadings);
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
        QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
        QCOMPARE(bookmarks(), standardMarks);
        QCOMPARE(stored(ConfigKeys::BookmarkGroup, book + "_第3章 丙_2"),
                 QStringLiteral("20240101120000"));
    }
}

// A UTF-16 file without a byte-order mark reads as GBK until UTF-16 is chosen for it; the
// choice is stored and holds at the next start; "Automatic" removes it again.
void BookChoicesTest::encodingStoredAndAppliedAtNextStart()
{
    const QString book = QStringLiteral("wide");
    m_fixture.addBook(book, utf16WithoutMark(), true);
    {
        auto window = shownWindow();
        QVERIFY(window);
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("1"));
        QVERIFY(!shownText(*window).contains("text-0"));

        choose(*window, book, QStringLiteral("encodingmenu_UTF-16"));
        QCOMPARE(stored(ConfigKeys::EncodingGroup, book), QStringLiteral("UTF-16"));
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
        QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("1"));
        QVERIFY(shownText(*window).contains("text-0"));
        // The book had no reading position: none was stored for it.
        QVERIFY(!WindowFixture::value(ConfigKeys::ReadingGroup, book).isValid());
        QCOMPARE(choose(*window, book).checked,
                 (QStringList{"encodingmenu_UTF-16", "headingsmenu_standard"}));
    }
    {
        auto window = shownWindow();
        QVERIFY(window);
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
        QVERIFY(shownText(*window).contains("text-0"));

        choose(*window, book, QStringLiteral("encodingmenu_"));
        QVERIFY(ReaderConfig::Instance()->allKeys(ConfigKeys::EncodingGroup).isEmpty());
        QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("1"));
        QVERIFY(!shownText(*window).contains("text-0"));
    }
}

// A choice for another row than the open book: stored, that book's position and bookmarks
// moved, the open book left as it is.
void BookChoicesTest::choiceForABookNotOpen()
{
    const QString other = QStringLiteral("mixed");
    m_fixture.addBook(QStringLiteral("open"), WindowFixture::pagedBook(3), true);
    m_fixture.addBook(other, mixedBook());
    WindowFixture::setValue(ConfigKeys::ReadingGroup, other, 2);
    WindowFixture::setValue(ConfigKeys::BookmarkGroup, other + "_第3章 丙_2", "20240101120000");
    auto window = shownWindow();
    QVERIFY(window);
    const QString text = shownText(*window);
    QVERIFY(text.contains("page-1"));
    // Not open, without a stored rule, with a position: the standard rule.
    QCOMPARE(choose(*window, other).checked,
             (QStringList{"encodingmenu_", "headingsmenu_standard"}));

    choose(*window, other, QStringLiteral("headingsmenu_labels"));
    QCOMPARE(stored(ConfigKeys::HeadingsGroup, other), ConfigKeys::LabelledHeadings);
    QCOMPARE(WindowFixture::value(ConfigKeys::ReadingGroup, other).toInt(), 3);
    QCOMPARE(bookmarks(), QStringList{other + "_第3章 丙_3"});
    QCOMPARE(shownText(*window), text);
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
    QCOMPARE(window->findChild<QListWidget *>()->currentItem()->text(), QStringLiteral("open"));

    choose(*window, other, QStringLiteral("encodingmenu_GBK"));
    QCOMPARE(stored(ConfigKeys::EncodingGroup, other), QStringLiteral("GBK"));
    QCOMPARE(choose(*window, other).checked,
             (QStringList{"encodingmenu_GBK", "headingsmenu_labels"}));
}

// A book whose headings the standard rule misses, read before (it has a position): "Chapter N"
// chosen from the menu pages it, its long chapters cut at the length set for new books, and the
// menu checks it afterwards.
void BookChoicesTest::otherRuleFromTheMenu()
{
    const QString book = QStringLiteral("english");
    QByteArray bytes = "Snow\n";
    for (int i = 1; i <= 4; ++i)
        bytes += "Chapter " + QByteArray::number(i) + " Snow\ntext-" + QByteArray::number(i) + "\n";
    m_fixture.addBook(book, bytes, true);
    WindowFixture::setValue(ConfigKeys::ReadingGroup, book, 0);
    auto window = shownWindow();
    QVERIFY(window);
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("1"));
    QCOMPARE(choose(*window, book).checked,
             (QStringList{"encodingmenu_", "headingsmenu_standard"}));

    choose(*window, book, QStringLiteral("headingsmenu_english"));
    QCOMPARE(stored(ConfigKeys::HeadingsGroup, book), QStringLiteral("english;50000"));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("5"));
    QCOMPARE(choose(*window, book).checked, (QStringList{"encodingmenu_", "headingsmenu_english"}));
}

// "Export as EPUB…" on a row writes that book where the user says, and says so.
void BookChoicesTest::exportFromTheMenu()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString target = out.filePath(QStringLiteral("novel.epub"));
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    auto window = shownWindow();
    QVERIFY(window);
    ModalSeam::replacements.saveFileName = [&](QWidget *, const QString &, const QString &,
                                               const QString &) { return target; };
    QString told;
    ModalSeam::replacements.information = [&](QWidget *, const QString &, const QString &text) {
        told = text;
    };
    QString warned;
    ModalSeam::replacements.warning = [&](QWidget *, const QString &, const QString &text) {
        warned = text;
    };
    choose(*window, QStringLiteral("novel"), QStringLiteral("exportepub"));
    QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty() || !warned.isEmpty(), 30000);
    QCOMPARE(warned, QString());
    QVERIFY(told.contains(QStringLiteral("novel.epub")));
    QFile epub(target);
    QVERIFY(epub.open(QIODevice::ReadOnly));
    // The archive opens with its type, stored uncompressed, as e-readers look for it.
    QCOMPARE(epub.read(58).mid(30), QByteArray("mimetypeapplication/epub+zip"));
}

// The page's context menu makes the line under the pointer a chapter heading, or takes a heading
// back: stored for the book by the line's first byte, the book paged again, the reader's page
// carried with its text.
void BookChoicesTest::headingCorrectedFromThePage()
{
    const QString book = QStringLiteral("novel");
    const QByteArray bytes("序 text-0\n第1章 甲\ntext-a\n插曲 一\ntext-b\n第2章 乙\ntext-c\n");
    m_fixture.addBook(book, bytes, true);
    WindowFixture::setValue(ConfigKeys::ReadingGroup, book, 1);
    auto window = shownWindow();
    QVERIFY(window);
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
    auto *view = window->findChild<TextContent *>();
    const auto chooseOnLine = [view](const QString &line, const char *entry) {
        const QTextCursor found = view->document()->find(line);
        if (found.isNull())
            return false;
        emit view->customContextMenuRequested(view->cursorRect(found).center());
        auto *action = view->findChild<QAction *>(QLatin1String(entry));
        if (!action || !action->isVisible())
            return false;
        action->trigger();
        return true;
    };

    QVERIFY(chooseOnLine(QStringLiteral("插曲 一"), "makeheading"));
    const QString interlude = QString::number(bytes.indexOf("插曲"));
    QCOMPARE(stored(QStringLiteral("HeadingCorrections"), book), QLatin1Char('+') + interlude);
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("4"));
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    QVERIFY(shownText(*window).contains(QStringLiteral("text-a")));
    QVERIFY(!shownText(*window).contains(QStringLiteral("text-b")));

    QVERIFY(chooseOnLine(QStringLiteral("第1章 甲"), "notheading"));
    QCOMPARE(stored(QStringLiteral("HeadingCorrections"), book),
             QStringLiteral("+%1 -%2").arg(interlude).arg(bytes.indexOf("第1章")));
    QCOMPARE(WindowFixture::box(*window, "totalpages"), QStringLiteral("3"));
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("1"));
    QVERIFY(shownText(*window).contains(QStringLiteral("text-0")));
    QVERIFY(shownText(*window).contains(QStringLiteral("text-a")));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu *>(widget))
            widget->close();
    }
}

QB_WINDOW_TEST_MAIN(BookChoicesTest)
#include "tst_bookchoices.moc"
