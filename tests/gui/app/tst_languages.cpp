// SPDX-License-Identifier: GPL-3.0-or-later
// The program in the reader's language: run once each with QB_TEST_LANG set to C, zh_CN and
// zh_TW (the test's own runs in CTest), it checks the product's texts and a sample of captions
// of the window and each dialog, and that the "Remove" entries, found by their translated
// caption, still act.
#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "gui/dialogs/bookcontents.h"
#include "gui/dialogs/bookmarks.h"
#include "gui/dialogs/shotcutsettings.h"
#include "windowfixture.h"

namespace
{
// The variable is read afresh at each call, so main() has to set it before a test runs. An unset
// variable gives an empty string, which expected() answers with the English text.
QString language()
{
    return QString::fromLocal8Bit(qgetenv("QB_TEST_LANG"));
}

// The expected text in the language of this run: C, zh_CN, zh_TW.
QString expected(const char *english, const char *simplified, const char *traditional)
{
    // Only the start of the value is compared, so a name with an encoding after it, such as
    // zh_CN.UTF-8, picks the same text as plain zh_CN.
    const QString lang = language();
    if (lang.startsWith(QLatin1String("zh_CN")))
        return QString::fromUtf8(simplified);
    // Hong Kong shares the traditional text with Taiwan.
    if (lang.startsWith(QLatin1String("zh_TW")) || lang.startsWith(QLatin1String("zh_HK")))
        return QString::fromUtf8(traditional);
    // Every other value, C included, ends up here with the English text.
    return QString::fromUtf8(english);
}

// The whole caption has to match, so an untranslated or differently translated entry is not found.
// The result is then nullptr, which the execMenu replacements below hand on as "nothing chosen".
QAction *actionWithText(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
} // namespace

// Qt Test calls init() and cleanup() around each slot, so a book or bookmark stored by one test
// must not be expected in the next.
class LanguagesTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void productTexts();
    void windowCaptions();
    void dialogCaptions();
    void libraryRemoveByCaption();
    void bookmarkRemoveByCaption();

private:
    WindowFixture m_fixture;
};

void LanguagesTest::productTexts()
{
    auto *app = qobject_cast<Application *>(QCoreApplication::instance());
    QCOMPARE(app->productName(), expected("Quorvel Bramoli", "阅读器", "閱讀器"));
    QCOMPARE(app->applicationDescription(), expected("A Chinese novel reader for txt files.",
                                                     "一款阅读 txt 格式中文小说的阅读器。",
                                                     "一款閱讀 txt 格式中文小說的閱讀器。"));
}

// The widgets and actions are looked up by object name, which is the same in every language; only
// the captions compared with expected() change from run to run.
void LanguagesTest::windowCaptions()
{
    auto window = m_fixture.startWindow();
    QCOMPARE(window->findChild<QAbstractButton *>(QStringLiteral("viewcontents"))->text(),
             expected("View Contents", "目录", "目錄"));
    QCOMPARE(window->commands()->action(QStringLiteral("nextpage"))->text(),
             expected("Next Page", "下一页", "下一頁"));
    QCOMPARE(window->commands()->action(QStringLiteral("fullscreen"))->text(),
             expected("Full Screen", "全屏", "全螢幕"));
    QCOMPARE(window->findChild<QAction *>(QStringLiteral("library"))->text(),
             expected("Library", "书库", "書庫"));
}

void LanguagesTest::dialogCaptions()
{
    m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(3), true);
    auto window = m_fixture.startWindow();

    StoredBook book{QString()};
    BookContents contents(&book, window.get());
    QCOMPARE(contents.title(), expected("View Book Contents", "目录", "目錄"));

    // At least one bookmark has to be stored before the dialog is built. With none the table gets
    // no model, and the header check below would go through a null pointer.
    ReaderConfig::Instance()->addBookmark(QStringLiteral("novel"), 1,
                                          QStringLiteral("第1章 标题1"));
    Bookmarks bookmarks(window.get());
    QCOMPARE(bookmarks.title(), expected("Bookmark List", "书签列表", "書籤清單"));
    auto *table = bookmarks.findChild<QTableView *>(QStringLiteral("bookmarktable"));
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(),
             expected("Book Name", "书名", "書名"));

    ShotcutSettings shortcuts(window->commands(), window.get());
    QCOMPARE(shortcuts.title(), expected("Shotcuts", "快捷键", "快捷鍵"));
}

// Two books are listed so that the test can tell the removal of one row from the emptying of the
// list.
void LanguagesTest::libraryRemoveByCaption()
{
    m_fixture.addBook(QStringLiteral("first"), WindowFixture::pagedBook(2), true);
    m_fixture.addBook(QStringLiteral("second"), WindowFixture::pagedBook(2), false);
    auto window = m_fixture.startWindow();
    auto *list = window->findChild<QListWidget *>();
    QCOMPARE(list->count(), 2);

    // The library's entry reads 移除 in both Chinese runs, while the bookmark list's entry of the
    // same English name reads 删除 or 刪除. The two captions are separate translations.
    const QString remove = expected("Remove", "移除", "移除");
    bool shown = false;
    // Takes the place of the running menu and returns the entry as if the user had clicked it. If
    // no menu is asked for, `shown` stays false and the check after the signal fails.
    ModalSeam::replacements.execMenu = [&](QMenu *menu, const QPoint &) {
        QAction *action = actionWithText(menu, remove);
        shown = action && action->isVisible();
        return action;
    };
    // A question asked during the removal is answered with Yes, so no real message box waits for a
    // user.
    ModalSeam::replacements.question = [](QWidget *, const QString &, const QString &) {
        return QMessageBox::Yes;
    };
    // The signal carries a position in the view's own coordinates, so the centre of row 0's
    // rectangle points at the first book without a real mouse event.
    const QPoint overFirstRow = list->visualItemRect(list->item(0)).center();
    emit list->customContextMenuRequested(overFirstRow);
    QVERIFY(shown);
    QCOMPARE(list->count(), 1);
    // The row's disappearance is not enough: the book's key has to be gone from the stored library
    // too.
    QVERIFY(!ReaderConfig::Instance()->allKeys(ConfigKeys::LibraryGroup).contains("first"));
}

void LanguagesTest::bookmarkRemoveByCaption()
{
    // The keys are made by ReaderConfig itself here, from book, page index and title. Two of them
    // are stored so that one must be left after the removal.
    ReaderConfig::Instance()->addBookmark(QStringLiteral("novel"), 0, QStringLiteral("序言"));
    ReaderConfig::Instance()->addBookmark(QStringLiteral("novel"), 2, QStringLiteral("第2章"));
    Bookmarks dialog(nullptr);
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("bookmarktable"));
    // The current row and the point clicked below both name row 0, so the menu and the removal
    // refer to the same bookmark.
    table->setCurrentIndex(table->model()->index(0, 0));

    const QString remove = expected("Remove", "删除", "刪除");
    bool shown = false;
    ModalSeam::replacements.execMenu = [&](QMenu *menu, const QPoint &) {
        QAction *action = actionWithText(menu, remove);
        shown = action && action->isVisible();
        return action;
    };
    // Two pixels below the upper edge of row 0 and five from the left, which is inside the first
    // row's first cell.
    const QPoint overFirstRow(5, table->rowViewportPosition(0) + 2);
    emit table->customContextMenuRequested(overFirstRow);
    QVERIFY(shown);
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(ReaderConfig::Instance()->allKeys(ConfigKeys::BookmarkGroup).size(), 1);
}

// The environment has to be complete before Application is built, because Qt picks its platform
// plugin and locale from it at that time.
int main(int argc, char **argv)
{
    // Never the user's own settings; the language is the one this run is for.
    QTemporaryDir scratch;
    // Without a scratch directory the run ends with a failure code before any settings are
    // touched.
    if (!scratch.isValid())
        return 1;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    // An unset or empty variable becomes C and is written back, so that language() and the locale
    // variables below hold the same value.
    const QByteArray lang = qgetenv("QB_TEST_LANG").isEmpty() ? "C" : qgetenv("QB_TEST_LANG");
    qputenv("QB_TEST_LANG", lang);
    // LC_ALL outranks LANG and the single LC_ variables, so a locale left in the caller's
    // environment cannot change the run's language.
    qputenv("LC_ALL", lang);
    qputenv("LANG", lang);
    // LANGUAGE can hold a list of preferred languages that goes before the locale, so it must not
    // be inherited.
    qunsetenv("LANGUAGE");
    // Without a platform named by the caller, the windows are drawn off screen and no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built after `scratch` and therefore destroyed before it, so the settings directory exists
    // for the application's whole life.
    Application app(argc, argv);
    LanguagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
