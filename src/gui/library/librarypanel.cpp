// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/library/librarypanel.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTextCodec>

#include <algorithm>

#include "core/book/bookbrowser.h"
#include "core/book/readingsession.h"
#include "core/chapters/headingchoice.h"
#include "core/chapters/headingcorrections.h"
#include "core/chapters/headingrules.h"
#include "core/cleaning/textcleaner.h"
#include "core/export/bookexport.h"
#include "core/script/chineseconverter.h"
#include "core/settings/chapterrulestore.h"
#include "core/settings/cleaningrulestore.h"
#include "core/encoding/bookencoding.h"
#include "core/settings/readerconfig.h"
#include "gui/dialogs/bookmarks.h"
#include "gui/dialogs/chapterrulesdialog.h"
#include "gui/dialogs/modalseam.h"
#include "gui/library/epubexport.h"
#include "gui/reading/shownbook.h"
#include "gui/reading/textcontent.h"

LibraryPanel::LibraryPanel(QMainWindow *window, QDockWidget *dock, ShownBook *shown,
                           QAction *bossKey)
    : QObject(window), m_window(window), m_dock(dock), m_shown(shown), m_bossKey(bossKey)
{
    ReaderConfig *config = ReaderConfig::Instance();
    dock->setWindowTitle(QCoreApplication::translate("MainWindow", "Library"));
    dock->setFeatures(QDockWidget::DockWidgetVerticalTitleBar);
    dock->setMinimumWidth(150);
    dock->setMaximumWidth(500);
    int width = config
                    ->value(ConfigKeys::WindowGroup, ConfigKeys::SidebarWidth,
                            ConfigKeys::DefaultSidebarWidth)
                    .toInt();
    if (width == 0)
        width = dock->minimumSize().width();
    window->resizeDocks({dock}, {width}, Qt::Horizontal);
    dock->setVisible(config->sidebarState() != 0);
    dock->setContextMenuPolicy(Qt::CustomContextMenu);

    m_bookList = new QListWidget(dock);
    // Every row has the same size: the view lays out thousands of them from the first alone.
    m_bookList->setUniformItemSizes(true);
    dock->setWidget(m_bookList);
    connect(m_bookList, &QListWidget::currentRowChanged, this, &LibraryPanel::_openCurrentRow);
    m_bookList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bookList, &QWidget::customContextMenuRequested, this, &LibraryPanel::showMenu);

    m_menu = new QMenu(m_bookList);
    m_menu->addAction(QCoreApplication::translate("MainWindow", "Import File..."), this,
                      &LibraryPanel::importFile);
    m_menu->addAction(QCoreApplication::translate("MainWindow", "Import Directory..."), this,
                      &LibraryPanel::importDirectory);
    m_menu->addSeparator();
    m_removeAction = m_menu->addAction(QCoreApplication::translate("MainWindow", "Remove"), this,
                                       &LibraryPanel::removeBook);
    m_menu->addSeparator();
    // The data of an entry is what the settings store for it; nothing for the automatic choice.
    QList<QPair<QString, QString>> encodings{
        {QCoreApplication::translate("MainWindow", "Automatic"), QString()}};
    for (const QString &encoding : chosenEncodings())
        encodings.append({encoding, encoding});
    m_encodingMenu =
        _addChoiceMenu(QCoreApplication::translate("MainWindow", "Text Encoding"),
                       QStringLiteral("encodingmenu"), &LibraryPanel::_encodingChosen, encodings);
    m_headingsMenu = _addChoiceMenu(
        QCoreApplication::translate("MainWindow", "Chapter Headings"),
        QStringLiteral("headingsmenu"), &LibraryPanel::_headingsChosen,
        {{QCoreApplication::translate("MainWindow", "Standard"), ConfigKeys::StandardHeadings},
         {QCoreApplication::translate("MainWindow", "With labels"), ConfigKeys::LabelledHeadings}});
    m_menu->addSeparator();
    m_export = new EpubExport(window);
    m_exportAction =
        m_menu->addAction(EpubExport::caption(), this, [this]() { exportBook(m_menuBook); });
    m_exportAction->setObjectName(QStringLiteral("exportepub"));
}

// A submenu of the library menu whose entries exclude each other; an entry is named after the
// menu and its stored value ("encodingmenu_GBK", "encodingmenu_" for the automatic choice).
QMenu *LibraryPanel::_addChoiceMenu(const QString &title, const QString &name,
                                    void (LibraryPanel::*chosen)(QAction *),
                                    const QList<QPair<QString, QString>> &entries)
{
    QMenu *menu = m_menu->addMenu(title);
    menu->setObjectName(name);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    connect(group, &QActionGroup::triggered, this, chosen);
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(entry.first);
        action->setObjectName(name + QLatin1Char('_') + entry.second);
        action->setCheckable(true);
        action->setData(entry.second);
        group->addAction(action);
    }
    return menu;
}

bool LibraryPanel::hasCurrentBook() const
{
    return m_bookList->currentRow() != -1;
}

void LibraryPanel::loadRows()
{
    ReaderConfig *config = ReaderConfig::Instance();
    const QList<QPair<QString, QString>> books = config->stringValues(ConfigKeys::LibraryGroup);
    if (books.isEmpty())
        return;
    const QString current = config->currentBook();
    // The current book's row is noted as the rows are made: looking for it among thousands
    // afterwards would compare every name once more.
    int currentRow = -1;
    for (const auto &book : books) {
        if (book.second.isEmpty())
            continue;
        if (currentRow < 0 && !current.isEmpty() && book.first == current)
            currentRow = m_bookList->count();
        _appendBookRow(book.first, book.second);
    }
    if (currentRow >= 0)
        m_bookList->setCurrentRow(currentRow);
}

void LibraryPanel::selectBook(const QString &name)
{
    const QList<QListWidgetItem *> rows = m_bookList->findItems(name, Qt::MatchExactly);
    if (!rows.isEmpty())
        m_bookList->setCurrentItem(rows.first());
}

void LibraryPanel::toggleVisible()
{
    m_dock->setVisible(!m_dock->isVisible());
}

void LibraryPanel::importFile()
{
    const QStringList paths = ModalSeam::openFileNames(
        m_window, QCoreApplication::translate("MainWindow", "Select Files"), QStringLiteral("."),
        QStringLiteral("Text Files (*.txt)"));
    if (paths.isEmpty())
        return;
    _importBooks(paths);
    _makeLastRowCurrent();
}

void LibraryPanel::importDirectory()
{
    const QString chosen = ModalSeam::existingDirectory(
        m_window, QCoreApplication::translate("MainWindow", "Select Directory"),
        QStringLiteral("."));
    if (chosen.isEmpty())
        return;
    // Only the files directly inside, in name order ignoring case; the pattern ignores case too,
    // so books saved as NAME.TXT come along.
    QDir dir(chosen);
    dir.setFilter(QDir::Files);
    dir.setNameFilters({QStringLiteral("*.txt")});
    QStringList paths;
    for (const QFileInfo &entry : dir.entryInfoList())
        paths.append(entry.absoluteFilePath());
    _importBooks(paths);
    _makeLastRowCurrent();
}

void LibraryPanel::removeBook()
{
    QListWidgetItem *row = m_bookList->currentItem();
    if (!row)
        return;
    if (ModalSeam::question(m_window, QCoreApplication::translate("MainWindow", "Remove Confirm"),
                            QCoreApplication::translate(
                                "MainWindow", "You are going to remove this item, continue?")) !=
        QMessageBox::Yes)
        return;
    // A second row of the same name (the same book imported twice) still opens through the
    // entry, so the entry goes with the last such row. Position, bookmarks and history stay
    // for a later import.
    if (m_bookList->findItems(row->text(), Qt::MatchExactly).size() == 1)
        ReaderConfig::Instance()->removeKey(ConfigKeys::LibraryGroup, row->text());
    // The neighbour is made current, and opened, before the row is taken out; taking out the
    // current row first would let the list choose a row by itself.
    const int removed = m_bookList->currentRow();
    if (removed > 0)
        m_bookList->setCurrentRow(removed - 1);
    else if (m_bookList->count() > 1)
        m_bookList->setCurrentRow(1);
    delete m_bookList->takeItem(removed);
}

void LibraryPanel::showMenu(const QPoint &pos)
{
    QListWidgetItem *row = m_bookList->itemAt(pos);
    m_removeAction->setVisible(row != nullptr);
    m_menuBook = row ? row->text() : QString();
    m_encodingMenu->menuAction()->setVisible(row != nullptr);
    m_headingsMenu->menuAction()->setVisible(row != nullptr);
    m_exportAction->setVisible(row != nullptr);
    if (row) {
        _fillHeadingsMenu();
        _checkBookChoices(m_menuBook);
    }
    ModalSeam::execMenu(m_menu, QCursor::pos());
}

// Checks the book's stored encoding (an unknown one reads as the automatic choice) and the rule
// its pages are found by: the open book's, else the stored one. A book without a stored rule
// that has a reading position keeps the standard rule; one without either has its rule decided
// when it opens, and neither entry is checked.
void LibraryPanel::_checkBookChoices(const QString &name)
{
    ReaderConfig *config = ReaderConfig::Instance();
    const QString encoding = config->bookEncoding(name);
    const QList<QAction *> encodings = m_encodingMenu->actions();
    const bool known = std::any_of(encodings.cbegin(), encodings.cend(), [&](QAction *action) {
        return action->data().toString() == encoding;
    });
    for (QAction *action : encodings)
        action->setChecked(action->data().toString() == (known ? encoding : QString()));

    QString rule = HeadingChoice::parse(config->bookHeadings(name)).ruleKey;
    const BookBrowser *book = m_shown->book();
    if (book && book->bookName == name && book->textCodec)
        rule = book->headingKey;
    else if (rule.isEmpty() && config->hasBookPosition(name))
        rule = ConfigKeys::StandardHeadings;
    for (QAction *action : m_headingsMenu->actions())
        action->setChecked(HeadingChoice::parse(action->data().toString()).ruleKey == rule);
}

// After the two rules every book has known, the other rules switched on, the built-ins' and
// the user's, as they are now. Choosing one of them also cuts the book's long chapters at the
// length set for new books.
void LibraryPanel::_fillHeadingsMenu()
{
    const QList<QAction *> actions = m_headingsMenu->actions();
    QActionGroup *group = actions.first()->actionGroup();
    for (int i = 2; i < actions.size(); ++i)
        delete actions.at(i);
    const ChapterRuleStore store;
    for (const ChapterRule &rule : store.enabledRules()) {
        if (rule.usesHeadingScanner())
            continue;
        QAction *action = m_headingsMenu->addAction(rule.displayName());
        action->setObjectName(QStringLiteral("headingsmenu_") + rule.key);
        action->setCheckable(true);
        action->setData(HeadingChoice{rule.key, store.chapterLimit()}.value());
        group->addAction(action);
    }
}

void LibraryPanel::editChapterRules()
{
    BookBrowser *book = m_shown->book();
    const bool open = book && book->textCodec && book->bookFile;
    ChapterRulesDialog dialog(open ? book->bookFile->fileName() : QString(),
                              open ? book->textCodec : nullptr, open ? book->bookName : QString(),
                              m_window);
    ModalSeam::execDialog(&dialog);
    book = m_shown->book();
    if (book && book->textCodec && !ReadingSession::reopen(*book))
        _repageBook(book->bookName, []() {});
}

void LibraryPanel::correctHeading(int offset, bool makeHeading)
{
    BookBrowser *book = m_shown->book();
    if (!book || !book->textCodec || !book->bookFile)
        return;
    const QString text = m_shown->view()->text();
    if (offset < 0 || offset > text.size())
        return;
    // The byte of a character in the middle of the line: a byte-order mark the decoding
    // dropped, or a character cut at either end, cannot take it into the next or the last line.
    const int lineStart = offset > 0 ? text.lastIndexOf(QLatin1Char('\n'), offset - 1) + 1 : 0;
    int lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0)
        lineEnd = text.size();
    const qint64 pageStart = book->pageContentStart(book->currentPage);
    if (pageStart < 0)
        return;
    const std::unique_ptr<QTextEncoder> encoder(
        book->textCodec->makeEncoder(QTextCodec::IgnoreHeader));
    const QString before = text.left(lineStart + (lineEnd - lineStart) / 2);
    const qint64 line = HeadingCorrections::lineStartAt(
        *book->bookFile, book->textCodec, pageStart + encoder->fromUnicode(before).size());
    if (line < 0)
        return;
    const QString name = book->bookName;
    const ChapterRuleStore store;
    HeadingCorrections corrections = store.corrections(name);
    if (makeHeading)
        corrections.makeHeading(line);
    else
        corrections.makeNotHeading(line);
    _repageBook(name, [&]() { store.setCorrections(name, corrections); });
}

void LibraryPanel::exportBook(const QString &name)
{
    if (name.isEmpty() || m_export->isRunning())
        return;
    std::unique_ptr<BookBrowser> closed;
    const BookBrowser *book = m_shown->book();
    if (!book || book->bookName != name) {
        closed = ReadingSession::open(name);
        book = closed.get();
    }
    if (!book->textCodec || !book->bookFile) {
        _reportMissingFile(
            ReaderConfig::Instance()->value(ConfigKeys::LibraryGroup, name).toString());
        return;
    }
    BookExport source;
    source.bookName = name;
    source.path = book->bookFile->fileName();
    source.codec = book->textCodec;
    source.pageTitles = book->pageTitles;
    source.pagePositions = book->pagePositions;
    // The book as the reader shows it: cleaned by its rules, in the script the page is shown in.
    showAsTheReaderDoes(source,
                        std::make_shared<const TextCleaner>(CleaningRuleStore().rules(), name),
                        m_shown->view()->chineseScript());
    m_export->start(source);
}

void LibraryPanel::_encodingChosen(QAction *action)
{
    _storeChoice(action, &ReaderConfig::bookEncoding, &ReaderConfig::setBookEncoding);
}

void LibraryPanel::_headingsChosen(QAction *action)
{
    _storeChoice(action, &ReaderConfig::bookHeadings, &ReaderConfig::setBookHeadings);
}

// The menu's book gets the entry's value, and is paged again, unless it has that value already.
void LibraryPanel::_storeChoice(QAction *action, Getter stored, Setter store)
{
    const QString book = m_menuBook;
    const QString value = action->data().toString();
    ReaderConfig *config = ReaderConfig::Instance();
    if (book.isEmpty() || (config->*stored)(book) == value)
        return;
    _repageBook(book, [&] { (config->*store)(book, value); });
}

// Pages the book again after a choice is stored. Its reading position and its bookmarks move
// to the page that holds the byte where their page began, so they keep pointing at the text
// they pointed at; a bookmark keeps its time under its new key. The open book is shown again.
void LibraryPanel::_repageBook(const QString &name, const std::function<void()> &storeChoice)
{
    const bool open = m_shown->book() && m_shown->book()->bookName == name;
    std::unique_ptr<BookBrowser> closed;
    if (!open)
        closed = ReadingSession::open(name);
    const BookBrowser &before = open ? *m_shown->book() : *closed;
    storeChoice();
    auto after = ReadingSession::open(name);
    const auto carried = [&before, &after](int page) {
        if (page < 0 || page >= before.pagePositions.size())
            return -1;
        return after->pageAtByte(before.pagePositions.at(page));
    };

    const int page = carried(before.currentPage);
    if (page >= 0 && page != after->currentPage)
        after->moveToPage(page);

    ReaderConfig *config = ReaderConfig::Instance();
    const QStringList library = config->allKeys(ConfigKeys::LibraryGroup);
    QList<QPair<QString, QString>> moves; // old key, new key
    for (const QString &key : config->allKeys(ConfigKeys::BookmarkGroup)) {
        const Bookmarks::Key bookmark = Bookmarks::parseKey(key, library);
        bool ok = false;
        const int moved = carried(bookmark.pageIndex.toInt(&ok, 10));
        if (!bookmark.readable || bookmark.bookName != name || !ok || moved < 0)
            continue;
        const QString movedKey = ReaderConfig::bookmarkKey(name, moved, after->pageTitle(moved));
        if (movedKey != key)
            moves.append({key, movedKey});
    }
    // All are read before any is written: a bookmark may move to where another one was.
    QList<QVariant> stamps;
    for (const auto &move : qAsConst(moves)) {
        stamps.append(config->value(ConfigKeys::BookmarkGroup, move.first));
        config->removeKey(ConfigKeys::BookmarkGroup, move.first);
    }
    for (int i = 0; i < moves.size(); ++i)
        config->setValue(ConfigKeys::BookmarkGroup, moves.at(i).second, stamps.at(i));

    if (!open)
        return;
    m_shown->setBook(std::move(after));
    if (m_shown->book()->textCodec) {
        m_shown->showCurrentPage();
        m_shown->showPageCount();
    }
    emit bookRepaged();
}

// A row for each path, whatever the library makes of it (a typed name of no file), so that the
// user sees what was chosen; such a row is gone at the next start. The library takes them all
// in one write of the settings file.
void LibraryPanel::_importBooks(const QStringList &paths)
{
    for (const QString &path : paths)
        _appendBookRow(QFileInfo(path).baseName(), path);
    ReaderConfig::Instance()->addBooks(paths);
}

void LibraryPanel::_appendBookRow(const QString &name, const QString &path)
{
    auto *row = new QListWidgetItem(name);
    row->setData(Qt::UserRole, path);
    row->setSizeHint(QSize(100, 30));
    m_bookList->addItem(row);
}

void LibraryPanel::openBooks(const QStringList &paths)
{
    QListWidgetItem *last = nullptr;
    for (const QString &given : paths) {
        const QFileInfo info(given);
        if (!info.isFile()) {
            _reportMissingFile(given);
            continue;
        }
        const QString path = info.absoluteFilePath();
        // Opened again from the file manager, a book already listed under this path keeps its
        // one row instead of gaining another each time.
        last = nullptr;
        for (QListWidgetItem *row : m_bookList->findItems(info.baseName(), Qt::MatchExactly)) {
            if (row->data(Qt::UserRole).toString() == path)
                last = row;
        }
        if (!last) {
            _importBooks({path});
            last = m_bookList->item(m_bookList->count() - 1);
        }
    }
    if (last)
        m_bookList->setCurrentItem(last);
}

// Opens the last row, unless it is current already.
void LibraryPanel::_makeLastRowCurrent()
{
    if (m_bookList->count() > 0)
        m_bookList->setCurrentRow(m_bookList->count() - 1);
}

void LibraryPanel::_openCurrentRow(int currentRow)
{
    QListWidgetItem *row = m_bookList->item(currentRow);
    if (!row)
        return;
    const QString name = row->text();
    const QString path = row->data(Qt::UserRole).toString();
    ReaderConfig::Instance()->setCurrentBook(name);

    // The old book goes before the new one is made, so only one is ever open. The book open
    // already stays when it is the very one a new object would page (at start, the book the
    // window opened first is the current book's row): same name, file, size and time.
    if (!m_shown->book() || !ReadingSession::reopen(*m_shown->book())) {
        m_shown->close();
        m_shown->setBook(ReadingSession::open(QString()));
    }
    emit titleChanged(m_shown->book()->bookName);

    if (m_shown->book()->textCodec) {
        m_shown->showCurrentPage();
        m_shown->showPageCount();
        return;
    }
    _reportMissingFile(path);
}

void LibraryPanel::_reportMissingFile(const QString &path)
{
    // Not modal-blocking: the window goes on, and the box closes itself.
    auto *box = new QMessageBox(
        QMessageBox::Information, QCoreApplication::translate("MainWindow", "File not found"),
        QCoreApplication::translate("MainWindow", "The following file was not found:\n%1")
            .arg(path),
        QMessageBox::Ok, m_window);
    box->setObjectName(QStringLiteral("filenotfound"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addAction(m_bossKey);
    box->open();
}
