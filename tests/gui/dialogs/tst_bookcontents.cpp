// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QFocusEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QTextBrowser>

#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "gui/dialogs/bookcontents.h"
#include "messagecapture.h"
#include "unresolvedconnections.h"
#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{
// Takes a plain QWidget so that the execDialog replacement, which gets a QDialog, can use it as
// well. A dialog without such a list gives nullptr.
QListWidget *tocList(const QWidget &dialog)
{
    return dialog.findChild<QListWidget *>(QStringLiteral("toclist"));
}

QTextBrowser *preview(const QWidget &dialog)
{
    return dialog.findChild<QTextBrowser *>(QStringLiteral("preview"));
}
} // namespace

// The dialog tests build BookContents on a StoredBook without a window or an event loop of its
// own. The window tests trigger the "viewcontents" action and let a replaced ModalSeam::execDialog
// play the user.
class BookContentsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void listsTitlesAndHighlightsCurrentPage_data();
    void listsTitlesAndHighlightsCurrentPage();
    void storedPageBeyondLastHighlightsNothing();
    void highlightChangesOnlyThePreview();
    void contentTakesTheHeight();
    void doubleClickMovesBookAndAccepts();
    void storedViewContentsKeyCloses();
    void noStoredKeyNoShortcut();
    void markupChapterPreviewsAsText();
    void windowShowsChosenPage_data();
    void windowShowsChosenPage();
    void windowWithoutBookRowRunsNoDialog();
    void everyConnectionResolves();

private:
    // A five-page book "novel" in the library, stored at `page`.
    void addNovel(int page = 0)
    {
        // Each page of this book holds a word "page-N" counted from 1, while stored pages and list
        // rows count from 0: row 2 shows "page-3".
        m_fixture.addBook(QStringLiteral("novel"), WindowFixture::pagedBook(5), true);
        // The number is stored as given, without a check against the five pages, which lets a test
        // store page 9. It has to be in the store before the StoredBook is built.
        WindowFixture::setValue(ConfigKeys::ReadingGroup, QStringLiteral("novel"), page);
    }

    WindowFixture m_fixture;
};

// The middle page and both ends of the valid range 0 to 4.
void BookContentsTest::listsTitlesAndHighlightsCurrentPage_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("first page") << 0;
    QTest::newRow("middle page") << 2;
    QTest::newRow("last page") << 4;
}

void BookContentsTest::listsTitlesAndHighlightsCurrentPage()
{
    QFETCH(int, page);
    addNovel(page);
    StoredBook book(QStringLiteral("novel"));
    // The loop below reads five titles by index, so their number is settled first.
    QCOMPARE(book.pageTitles.size(), 5);
    BookContents dialog(&book, nullptr);

    QListWidget *list = tocList(dialog);
    QVERIFY(list);
    QCOMPARE(list->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(list->item(i)->text(), book.pageTitles.at(i));
    QCOMPARE(list->currentRow(), page);
    // Qt keeps the current row and the selection apart; a row can be current without being
    // selected, so both are checked.
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(page)});

    // The expected text comes from the same pagePreview() call with the same 800-byte limit, so
    // the next check makes sure on its own that it belongs to the right page.
    const QString expected = book.pagePreview(page, 800) + QStringLiteral("......\n");
    QVERIFY(expected.contains(QStringLiteral("page-%1").arg(page + 1)));
    QCOMPARE(preview(dialog)->toPlainText(), expected);
}

// Page 9 of a five-page book, where rows 0 to 4 exist: the dialog has to open without a highlight
// and with an empty preview.
void BookContentsTest::storedPageBeyondLastHighlightsNothing()
{
    addNovel(9);
    StoredBook book(QStringLiteral("novel"));
    BookContents dialog(&book, nullptr);
    QListWidget *list = tocList(dialog);
    QCOMPARE(list->currentRow(), -1);
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(preview(dialog)->toPlainText(), QString());

    // Getting the keyboard focus does not pick a row for the user.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // An item view without a current row makes its first one current when it gets the focus, which
    // would fill the preview with a page nobody picked. The event is delivered at once, so the
    // checks can follow directly.
    QApplication::sendEvent(list, &focusIn);
    QCOMPARE(list->currentRow(), -1);
    QCOMPARE(preview(dialog)->toPlainText(), QString());

    // A highlight made by the user still works from this state, and the stored page 9 is left as
    // it was.
    list->setCurrentRow(1);
    QVERIFY(preview(dialog)->toPlainText().contains(QLatin1String("page-2")));
    QCOMPARE(book.currentPage, 9);
}

// Moving the highlight from row 1 to row 3 changes the preview, while the page in the book object
// and the one in the store both stay 1.
void BookContentsTest::highlightChangesOnlyThePreview()
{
    addNovel(1);
    StoredBook book(QStringLiteral("novel"));
    BookContents dialog(&book, nullptr);
    tocList(dialog)->setCurrentRow(3);
    QVERIFY(preview(dialog)->toPlainText().contains(QLatin1String("page-4")));
    QVERIFY(preview(dialog)->toPlainText().endsWith(QLatin1String("......\n")));
    QCOMPARE(book.currentPage, 1);
    QCOMPARE(WindowFixture::value(ConfigKeys::ReadingGroup, QStringLiteral("novel")).toInt(), 1);
}

void BookContentsTest::contentTakesTheHeight()
{
    addNovel();
    StoredBook book(QStringLiteral("novel"));
    BookContents dialog(&book, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The fixed size gives the next check its number: 500 * 2 / 3 is 333, so the list has to be
    // taller than 333 pixels.
    QCOMPARE(dialog.size(), QSize(800, 500));
    // The dialog's title keeps the height of its line; the rest is the two boxes'.
    QVERIFY2(tocList(dialog)->height() > dialog.height() * 2 / 3,
             qPrintable(QString::number(tocList(dialog)->height())));
    QCOMPARE(preview(dialog)->height(), tocList(dialog)->height());
}

// The row of the double-clicked item becomes the page index, in the book object and in the store,
// and the dialog reports Accepted so that its caller knows to show the new page.
void BookContentsTest::doubleClickMovesBookAndAccepts()
{
    addNovel(0);
    StoredBook book(QStringLiteral("novel"));
    BookContents dialog(&book, nullptr);
    QListWidget *list = tocList(dialog);
    emit list->itemDoubleClicked(list->item(3));
    QCOMPARE(book.currentPage, 3);
    QCOMPARE(WindowFixture::value(ConfigKeys::ReadingGroup, QStringLiteral("novel")).toInt(), 3);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The key that opens the contents from the window closes them too. It is stored before the dialog
// is built, which is when the dialog has to pick it up.
void BookContentsTest::storedViewContentsKeyCloses()
{
    addNovel(2);
    WindowFixture::setValue(ConfigKeys::ShotcutsGroup, QStringLiteral("viewcontents"),
                            QStringLiteral("Ctrl+T"));
    StoredBook book(QStringLiteral("novel"));
    BookContents dialog(&book, nullptr);
    dialog.show();
    // Qt matches such a shortcut only in the active window, so the key must not be sent before the
    // activation has arrived.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(dialog.isVisible());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!dialog.isVisible());
    // A dialog that was not closed reports Rejected as well, so it is the visibility check above
    // that proves the closing.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(book.currentPage, 2);
}

// Without a stored key the closing action is still there and still belongs to the dialog, but it
// has no shortcut that could fire by accident.
void BookContentsTest::noStoredKeyNoShortcut()
{
    addNovel();
    StoredBook book(QStringLiteral("novel"));
    BookContents dialog(&book, nullptr);
    auto *close = dialog.findChild<QAction *>(QStringLiteral("closecontents"));
    QVERIFY(close);
    QVERIFY(close->shortcut().isEmpty());
    QVERIFY(dialog.actions().contains(close));
}

void BookContentsTest::markupChapterPreviewsAsText()
{
    m_fixture.addBook(QStringLiteral("markup"),
                      QByteArrayLiteral("<img src=x> hello\n第1章 起\n<b>bold</b>\n"), true);
    StoredBook book(QStringLiteral("markup"));
    // The text before the first chapter heading is a page of its own, so page 0 is the <img> line
    // and page 1 begins at 第1章.
    QCOMPARE(book.pageTitles.size(), 2);
    BookContents dialog(&book, nullptr);
    // A preview reads on past its page's end, up to 800 bytes.
    QCOMPARE(preview(dialog)->toPlainText(),
             QStringLiteral("<img src=x> hello\n第1章 起\n<b>bold</b>\n......\n"));

    // The second preview starts at its own heading. Had the text been taken as HTML, the <b> tags
    // would be missing from toPlainText().
    tocList(dialog)->setCurrentRow(1);
    QCOMPARE(preview(dialog)->toPlainText(), QStringLiteral("第1章 起\n<b>bold</b>\n......\n"));
}

// The book opens at index 1, shown as "2". Double-clicking row 3 must lead to "4", while closing
// after a mere highlight must leave "2".
void BookContentsTest::windowShowsChosenPage_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("pageBox");
    QTest::addColumn<QString>("word");
    QTest::newRow("double-click on page 4") << true << QStringLiteral("4") << "page-4";
    QTest::newRow("closed after highlighting page 4") << false << QStringLiteral("2") << "page-2";
}

void BookContentsTest::windowShowsChosenPage()
{
    QFETCH(bool, accept);
    QFETCH(QString, pageBox);
    QFETCH(QString, word);
    addNovel(1);
    int runs = 0;
    // Stands in for the dialog's modal loop: it acts on the list and returns the result that
    // exec() would have given the window.
    ModalSeam::replacements.execDialog = [&runs, accept](QDialog *dialog) {
        ++runs;
        QListWidget *list = tocList(*dialog);
        // -1 is neither Accepted nor Rejected, so a dialog of another kind is not taken for a
        // choice.
        if (qobject_cast<BookContents *>(dialog) == nullptr || !list)
            return -1;
        // Both data rows move the highlight; they differ only in the double-click that follows.
        list->setCurrentRow(3);
        if (accept)
            emit list->itemDoubleClicked(list->item(3));
        return dialog->result();
    };
    auto window = WindowFixture::startWindow();
    QCOMPARE(WindowFixture::box(*window, "currentpage"), QStringLiteral("2"));
    window->commands()->action(QStringLiteral("viewcontents"))->trigger();
    // The dialog must have been run exactly once, or the checks below would say nothing about it.
    QCOMPARE(runs, 1);
    QCOMPARE(WindowFixture::box(*window, "currentpage"), pageBox);
    QVERIFY(window->findChild<TextContent *>()->toPlainText().contains(word));
}

// With an empty library the action is triggered all the same, and the dialog must not be run at
// all.
void BookContentsTest::windowWithoutBookRowRunsNoDialog()
{
    int runs = 0;
    ModalSeam::replacements.execDialog = [&runs](QDialog *) {
        ++runs;
        return 0;
    };
    auto window = WindowFixture::startWindow();
    window->commands()->action(QStringLiteral("viewcontents"))->trigger();
    QCOMPARE(runs, 0);
}

// A connection made by signal and slot names is looked up at run time, and a wrong name gives just
// a warning. Building the dialog under a message capture turns that warning into a failure.
void BookContentsTest::everyConnectionResolves()
{
    {
        // The capture must see such a warning at all, or the check below proves nothing.
        MessageCapture capture;
        // A slot name that does not exist has to give exactly one captured message. The inner
        // block then ends this capture before the dialog's own one begins.
        QObject probe;
        QObject::connect(&probe, SIGNAL(destroyed()), &probe, SLOT(no_such_slot()));
        QCOMPARE(unresolvedConnections(capture).size(), 1);
    }
    addNovel(1);
    StoredBook book(QStringLiteral("novel"));
    // Started right before the dialog is built, so that the messages of its constructor are the
    // ones collected.
    MessageCapture capture;
    BookContents dialog(&book, nullptr);
    QVERIFY2(unresolvedConnections(capture).isEmpty(),
             qPrintable(unresolvedConnections(capture).join('\n')));
}

QB_WINDOW_TEST_MAIN(BookContentsTest)
#include "tst_bookcontents.moc"
