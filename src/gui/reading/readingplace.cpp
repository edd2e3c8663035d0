// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/readingplace.h"

#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include "core/book/bookbrowser.h"
#include "core/settings/readerconfig.h"
#include "gui/reading/textcontent.h"

ReadingPlace::ReadingPlace(QWidget *window, TextContent *view,
                           std::function<const BookBrowser *()> book)
    : QObject(window), m_window(window), m_view(view), m_viewport(view->viewport()),
      m_book(std::move(book))
{
    connect(m_view, &TextContent::pageTextAboutToChange, this,
            &ReadingPlace::view_pageTextAboutToChange);
    connect(m_view, &TextContent::pageTextChanged, this, &ReadingPlace::view_pageTextChanged);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ReadingPlace::scrollbar_valueChanged);
    // The page laid out anew for its look: the restored place goes back to the top.
    connect(m_view, &TextContent::pageRelaidOut, this, [this]() {
        if (m_anchor >= 0)
            _apply();
    });
    m_window->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

bool ReadingPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        store();
    } else if (watched == m_viewport && event->type() == QEvent::Resize && m_anchor >= 0) {
        // After the view has laid the page out for its new size.
        if (!m_reapplyPending) {
            m_reapplyPending = true;
            QTimer::singleShot(0, this, &ReadingPlace::_reapply);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ReadingPlace::store()
{
    if (m_shownBook.isEmpty())
        return;
    ReaderConfig::Instance()->setBookPlace(m_shownBook, m_shownPage, m_view->firstVisibleOffset());
}

void ReadingPlace::view_pageTextAboutToChange()
{
    // Leaving the book whose page is in view (the window has opened another one already).
    const BookBrowser *book = m_book();
    if (!m_shownBook.isEmpty() && (!book || book->bookName != m_shownBook))
        store();
}

void ReadingPlace::view_pageTextChanged()
{
    const BookBrowser *book = m_book();
    const QString name = book ? book->bookName : QString();
    const bool opened = name != m_shownBook;
    m_shownBook = name;
    m_shownPage = book ? book->currentPage : 0;
    m_anchor = -1;
    if (!opened || name.isEmpty())
        return;
    const ReaderConfig::Place place = ReaderConfig::Instance()->bookPlace(name);
    // A place stored for another page, or past the end of this one (the file changed since),
    // is no place in what is shown now.
    if (!place.valid || place.page != m_shownPage || place.offset == 0 ||
        place.offset >= m_view->text().size())
        return;
    m_anchor = place.offset;
    _apply();
}

void ReadingPlace::scrollbar_valueChanged()
{
    // The reader has moved: the restored place is theirs to leave.
    if (!m_applying && !m_reapplyPending && !m_view->isRelaying())
        m_anchor = -1;
}

void ReadingPlace::_reapply()
{
    m_reapplyPending = false;
    if (m_anchor >= 0)
        _apply();
}

void ReadingPlace::_apply()
{
    m_applying = true;
    m_view->scrollToOffset(m_anchor);
    m_applying = false;
}
