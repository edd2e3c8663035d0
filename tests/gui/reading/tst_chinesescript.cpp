// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <DTitlebar>

#include "gui/dialogs/bookcontents.h"
#include "gui/dialogs/bookmarks.h"
#include "gui/reading/textcontent.h"
#include "threadhold.h"
#include "windowfixture.h"

namespace
{
QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Words whose traditional form depends on the phrase: 发 is 髮 in 头发, 發 in 发展.
QByteArray simplifiedBook()
{
    QByteArray bytes = str(u"序言 头发与发展\n").toUtf8();
    for (int page = 1; page <= 3; ++page) {
        bytes += str(u"第%1章 头发\n").arg(page).toUtf8();
        for (int line = 0; line < 80; ++line)
            bytes += str(u"第%1行：她的头发很长，城市在发展。\n").arg(line).toUtf8();
    }
    return bytes;
}

TextContent *view(const MainWindow &window)
{
    return window.findChild<TextContent *>();
}

QAction *scriptEntry(const MainWindow &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

QString storedScript()
{
    return WindowFixture::value(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript).toString();
}
} // namespace

class ChineseScriptTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void menuEntries();
    void pageTitleAndContentsConverted();
    void asWrittenRestoresText();
    void storedAcrossRestart();
    void keepsTheLineRead();
    void bookmarksKeepTitleAsWritten();
    void pagesTurnedQuickly();

private:
    WindowFixture m_fixture;
};

void ChineseScriptTest::menuEntries()
{
    auto window = m_fixture.startWindow();
    auto *menu = window->findChild<QMenu *>(QStringLiteral("chinesescript"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Chinese Script"));
    QVERIFY(window->titlebar()->menu()->actions().contains(menu->menuAction()));
    QStringList captions;
    for (QAction *action : menu->actions())
        captions.append(action->text());
    QCOMPARE(captions, (QStringList{"As Written", "Simplified", "Traditional"}));
    QVERIFY(scriptEntry(*window, "script_aswritten")->isChecked());
    scriptEntry(*window, "script_simplified")->trigger();
    QVERIFY(!scriptEntry(*window, "script_aswritten")->isChecked());
    QCOMPARE(storedScript(), QStringLiteral("Simplified"));
}

// The page, the title bar and the contents dialog show the book converted; the page text the
// window keeps, and the book's name and titles, stay as written.
void ChineseScriptTest::pageTitleAndContentsConverted()
{
    m_fixture.addBook(QStringLiteral("头发"), simplifiedBook(), true);
    auto window = m_fixture.startWindow();
    scriptEntry(*window, "script_traditional")->trigger();
    QCOMPARE(storedScript(), QStringLiteral("Traditional"));

    TextContent *page = view(*window);
    QVERIFY(page->text().startsWith(str(u"序言 头发与发展")));
    QVERIFY(page->shownText().startsWith(str(u"序言 頭髮與發展")));
    QVERIFY(page->toPlainText().startsWith(str(u"序言 頭髮與發展")));
    QCOMPARE(window->windowTitle(), str(u"頭髮"));

    // Turning a page shows the next one converted too.
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    QVERIFY(page->toPlainText().startsWith(str(u"第1章 頭髮\n第0行：她的頭髮很長，城市在發展。")));

    QStringList titles;
    QString preview;
    ModalSeam::replacements.execDialog = [&](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("toclist"));
        for (int i = 0; list && i < list->count(); ++i)
            titles.append(list->item(i)->text());
        preview = dialog->findChild<QTextBrowser *>(QStringLiteral("preview"))->toPlainText();
        return 0;
    };
    window->findChild<QAbstractButton *>(QStringLiteral("viewcontents"))->click();
    QCOMPARE(titles, (QStringList{QStringLiteral("First Page"), str(u"第1章 頭髮"),
                                  str(u"第2章 頭髮"), str(u"第3章 頭髮")}));
    QVERIFY(preview.startsWith(str(u"第1章 頭髮\n")));
    QCOMPARE(ReaderConfig::Instance()->currentBook(), str(u"头发"));
}

void ChineseScriptTest::asWrittenRestoresText()
{
    m_fixture.addBook(QStringLiteral("头发"), simplifiedBook(), true);
    auto window = m_fixture.startWindow();
    TextContent *page = view(*window);
    const QString written = page->toPlainText();
    scriptEntry(*window, "script_traditional")->trigger();
    QVERIFY(page->toPlainText() != written);
    scriptEntry(*window, "script_aswritten")->trigger();
    QCOMPARE(page->toPlainText(), written);
    QCOMPARE(page->shownText(), page->text());
    QCOMPARE(window->windowTitle(), str(u"头发"));
    QCOMPARE(storedScript(), QStringLiteral("AsWritten"));
}

void ChineseScriptTest::storedAcrossRestart()
{
    m_fixture.addBook(QStringLiteral("頭髮"), str(u"序言 頭髮與發展\n").toUtf8(), true);
    m_fixture.setValue(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript,
                       ConfigKeys::ScriptSimplified);
    auto window = m_fixture.startWindow();
    QVERIFY(scriptEntry(*window, "script_simplified")->isChecked());
    QCOMPARE(view(*window)->toPlainText(), str(u"序言 头发与发展\n").trimmed());
    QCOMPARE(window->windowTitle(), str(u"头发"));
}

// Changing the script keeps the line being read at the top of the view.
void ChineseScriptTest::keepsTheLineRead()
{
    m_fixture.addBook(QStringLiteral("novel"), simplifiedBook(), true);
    ReaderConfig::Instance()->setBookPosition(QStringLiteral("novel"), 1);
    auto window = m_fixture.startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    TextContent *page = view(*window);
    QScrollBar *bar = page->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int offset = page->firstVisibleOffset();
    QVERIFY(offset > 0);
    scriptEntry(*window, "script_traditional")->trigger();
    QCOMPARE(page->firstVisibleOffset(), offset);
    scriptEntry(*window, "script_aswritten")->trigger();
    QCOMPARE(page->firstVisibleOffset(), offset);
}

// A bookmark made while the book is shown converted keeps the page title as written, and opens
// the same page.
void ChineseScriptTest::bookmarksKeepTitleAsWritten()
{
    m_fixture.addBook(QStringLiteral("novel"), simplifiedBook(), true);
    m_fixture.setValue(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript,
                       ConfigKeys::ScriptTraditional);
    auto window = m_fixture.startWindow();
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    window->commands()->action(QStringLiteral("nextpage"))->trigger();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
    window->findChild<QAbstractButton *>(QStringLiteral("addbookmark"))->click();
    const QStringList keys = ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup);
    QCOMPARE(keys, QStringList{str(u"novel_第2章 头发_2")});

    window->commands()->action(QStringLiteral("prevpage"))->trigger();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    ModalSeam::replacements.execDialog = [](QDialog *dialog) {
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("bookmarktable"));
        if (!table || !table->model())
            return -1;
        emit table->doubleClicked(table->model()->index(0, 0));
        return dialog->result();
    };
    window->navigator()->showBookmarks();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("3"));
    QVERIFY(view(*window)->toPlainText().startsWith(str(u"第2章 頭髮")));
}

// Pages turned faster than the next page is converted ahead: each page shown is its own text
// converted, none waits for the conversion done ahead, and no page is converted that is not
// shown or next to be (turning back to the page just left converts nothing).
void ChineseScriptTest::pagesTurnedQuickly()
{
    QByteArray bytes = str(u"序言 头发与发展\n").toUtf8();
    for (int page = 1; page <= 8; ++page) {
        bytes += str(u"第%1章 头发\n").arg(page).toUtf8();
        for (int line = 0; line < 60; ++line)
            bytes += str(u"她的头发很长，城市在发展（%1.%2）。\n").arg(page).arg(line).toUtf8();
    }
    m_fixture.addBook(QStringLiteral("novel"), bytes, true);
    m_fixture.setValue(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript,
                       ConfigKeys::ScriptTraditional);
    auto window = m_fixture.startWindow();
    TextContent *page = view(*window);
    QAction *next = window->commands()->action(QStringLiteral("nextpage"));
    QAction *previous = window->commands()->action(QStringLiteral("prevpage"));
    page->aheadThread()->waitForDone();

    const quint64 before = ChineseConverter::convertedTexts();
    {
        ThreadHold hold(page->aheadThread());
        for (int turn = 0; turn < 5; ++turn)
            next->trigger();
        previous->trigger();
        QVERIFY2(hold.release(), "a page turn waited for the conversion done ahead");
    }
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("5"));
    QVERIFY(page->text().startsWith(str(u"第4章 头发\n她的头发很长，城市在发展（4.0）。\n")));
    // The first page turned to was ready; the next four were converted as they were shown, while
    // the thread was held; the page turned back to was the one just left; the pages prepared
    // meanwhile were no longer wanted by the time the thread was free.
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(4));
    const QString shown = ChineseConverter::convert(page->text(), TextScript::Traditional);
    QVERIFY(shown.startsWith(str(u"第4章 頭髮\n她的頭髮很長，城市在發展（4.0）。\n")));
    QCOMPARE(page->shownText(), shown);
    QCOMPARE(page->toPlainText(), shown.trimmed());
}

QB_WINDOW_TEST_MAIN(ChineseScriptTest)
#include "tst_chinesescript.moc"
