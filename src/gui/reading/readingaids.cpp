// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/readingaids.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTextCodec>
#include <QWidget>

#include "core/book/bookbrowser.h"
#include "core/script/chineseconverter.h"
#include "core/settings/readerconfig.h"
#include "gui/dialogs/booksearch.h"
#include "gui/reading/readingplace.h"
#include "gui/reading/shownbook.h"
#include "gui/reading/textcontent.h"

// Ties the page view to script conversion, book search and the window title. The open book is
// fetched from the ShownBook at each use, since it is replaced as books change. A page put in the
// view comes back as pageTextChanged, which prepares the page after it. A script chosen in the
// menu goes to the settings, the view, the title and the search panel in turn. The panel is made
// at the first search and kept, so it is null until then.
ReadingAids::ReadingAids(QWidget *window, ShownBook *shown, QAction *bossKey,
                         std::function<bool()> hasBook)
    : QObject(window), m_window(window), m_shown(shown), m_bossKey(bossKey),
      m_hasBook(std::move(hasBook))
{
    // A child of the window: it lives as long as the view it watches.
    new ReadingPlace(window, shown->view(),
                     [shown]() -> const BookBrowser * { return shown->book(); });
    connect(shown->view(), &TextContent::pageTextChanged, this, &ReadingAids::_pageShown);
}

void ReadingAids::applyStoredScript()
{
    // The script first, so that the first page is shown in it; its tables load meanwhile.
    const TextScript::Script script =
        TextScript::fromSetting(ReaderConfig::Instance()->chineseScript());
    ChineseConverter::preload(script);
    m_shown->view()->setChineseScript(script);
}

QMenu *ReadingAids::addScriptMenu(QMenu *parent)
{
    // The check mark is read from the view once, here, so applyStoredScript() has to run first for
    // the menu to agree with it.
    const TextScript::Script script = m_shown->view()->chineseScript();
    auto *scriptMenu =
        new QMenu(QCoreApplication::translate("MainWindow", "Chinese Script"), parent);
    scriptMenu->setObjectName(QStringLiteral("chinesescript"));
    auto *scripts = new QActionGroup(scriptMenu);
    scripts->setExclusive(true);
    const std::pair<TextScript::Script, const char *> entries[] = {
        {TextScript::AsWritten, QT_TRANSLATE_NOOP("MainWindow", "As Written")},
        {TextScript::Simplified, QT_TRANSLATE_NOOP("MainWindow", "Simplified")},
        {TextScript::Traditional, QT_TRANSLATE_NOOP("MainWindow", "Traditional")},
    };
    for (const auto &entry : entries) {
        QAction *action =
            scriptMenu->addAction(QCoreApplication::translate("MainWindow", entry.second));
        action->setObjectName(QStringLiteral("script_") +
                              TextScript::settingValue(entry.first).toLower());
        action->setData(int(entry.first));
        action->setCheckable(true);
        action->setChecked(entry.first == script);
        scripts->addAction(action);
    }
    // Only triggered is connected: setChecked() above does not emit it, so building the menu
    // stores nothing.
    connect(scripts, &QActionGroup::triggered, this, &ReadingAids::_scriptChosen);
    return scriptMenu;
}

SearchSource ReadingAids::_searchSource() const
{
    // Needs an open book, as the pointer is used unchecked; without a codec or file the source
    // carries just the name.
    const BookBrowser *book = m_shown->book();
    SearchSource source;
    source.bookName = book->bookName;
    if (!book->textCodec || !book->bookFile)
        return source;
    source.path = book->bookFile->fileName();
    source.codecName = book->textCodec->name();
    source.pagePositions = book->pagePositions;
    source.pageTitles = book->pageTitles;
    return source;
}

void ReadingAids::_showBookTitle()
{
    // An unnamed book emits nothing, leaving the title as it was.
    if (!m_shown->book()->bookName.isEmpty())
        emit titleChanged(
            ChineseConverter::convert(m_shown->book()->bookName, m_shown->view()->chineseScript()));
}

void ReadingAids::bookOpened()
{
    _showBookTitle();
    bookRepaged();
}

void ReadingAids::bookRepaged()
{
    if (m_bookSearch)
        m_bookSearch->setBook(_searchSource());
}

// While the book is shown converted, the next page is converted ahead, as the reader reads this
// one: turning to it then shows it at once.
void ReadingAids::_pageShown()
{
    // By now setPlainText() has taken the page prepared earlier, so preparing another cannot
    // displace it.
    BookBrowser *book = m_shown->book();
    TextContent *view = m_shown->view();
    if (view->chineseScript() == TextScript::AsWritten || !book->textCodec)
        return;
    // Pages count from 0: of 10 pages, page 8 prepares 9, while page 9 gives 10 and prepares
    // nothing.
    const int next = book->currentPage + 1;
    if (next > 0 && next < book->pageTitles.size())
        view->prepareText(book->pageContent(next));
}

void ReadingAids::searchInBook()
{
    if (!m_bookSearch) {
        m_bookSearch = new BookSearch(m_window);
        m_bookSearch->addAction(m_bossKey);
        connect(m_bookSearch, &BookSearch::resultChosen, this, &ReadingAids::_resultChosen);
    }
    m_bookSearch->setScript(m_shown->view()->chineseScript());
    // m_hasBook() is asked first because _searchSource() reads the book; an empty source clears
    // the last one.
    m_bookSearch->setBook(m_hasBook() ? _searchSource() : SearchSource());
    m_bookSearch->show();
    m_bookSearch->raise();
    m_bookSearch->activateWindow();
    // Found by object name, so renaming the field in the panel would silently lose the focus.
    if (auto *query = m_bookSearch->findChild<QLineEdit *>(QStringLiteral("searchquery"))) {
        query->setFocus(Qt::OtherFocusReason);
        query->selectAll();
    }
}

void ReadingAids::_resultChosen(int page, int charOffset, const QString &matched)
{
    BookBrowser *book = m_shown->book();
    // Results of a book that is no longer open lead nowhere.
    if (!m_bookSearch || m_bookSearch->bookName() != book->bookName || !book->textCodec)
        return;
    if (!book->moveToPage(page))
        return;
    // The page must be in the view first, as selectMatch() resolves the offset within the page
    // shown.
    m_shown->showCurrentPage();
    TextContent *view = m_shown->view();
    const QString shown = ChineseConverter::convert(matched, view->chineseScript());
    // Offset and length count characters as written; in a converted page the view takes the form
    // nearest the place on its line. With the place at 40 and forms at 12 and 43, it selects 43.
    view->selectMatch(charOffset, matched.size(), {shown, matched});
}

void ReadingAids::_scriptChosen(QAction *action)
{
    if (!action)
        return;
    TextContent *view = m_shown->view();
    const auto script = TextScript::Script(action->data().toInt());
    ReaderConfig::Instance()->setValue(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript,
                                       TextScript::settingValue(script));
    // The reader stays on the line they were reading.
    const int offset = view->text().isEmpty() ? 0 : view->firstVisibleOffset();
    // This drops pages prepared for the old script and emits no pageTextChanged, so _pageShown()
    // waits for the next page. The offset counts written text, so it holds in either script.
    view->setChineseScript(script);
    if (offset > 0)
        view->scrollToOffset(offset);
    // After the view has the new script, because the title is converted to the view's.
    _showBookTitle();
    if (m_bookSearch)
        m_bookSearch->setScript(script);
}
