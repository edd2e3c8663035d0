// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/booksearch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/dialogs/plaintooltip.h"

namespace
{

// Searches the open book for a text and lists the hits; activating one emits its place in the
// book. startSearch() puts a BookSearcher on a thread of its own, whose batches of hits, progress
// and end come back as signals and turn into rows, a bar and a status line. Signals carrying
// another id than m_searchId are dropped, which is how a new search or book cuts off the old one.
// Rows keep the text as found; shownRow() converts and caches it for MatchDelegate, and
// setScript() empties that cache when the script changes.
enum Column { ChapterColumn, TextColumn, PageColumn };

// Where the match lies in a row's text: the length of the text before it, and its own.
constexpr int BeforeLengthRole = Qt::UserRole + 10;
// Both count QString units of the unconverted text. Item data is kept per column: these sit on
// TextColumn, while the hit's position sits on ChapterColumn.
constexpr int MatchLengthRole = Qt::UserRole + 11;

// Draws a row's chapter and text in the script the panel shows (converted when first drawn:
// only the rows looked at pay for it), the match in bold, the end elided when the column is too
// narrow; the chapter's tip shows it whole.
class MatchDelegate : public QStyledItemDelegate
{
public:
    MatchDelegate(const BookSearch *panel, QObject *parent)
        : QStyledItemDelegate(parent), m_panel(panel)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (index.column() != ChapterColumn && index.column() != TextColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        // Must come before the text is set or cleared: it fills the option from the index, text
        // included.
        initStyleOption(&item, index);
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QStringList shown = m_panel->shownRow(index.row());
        if (index.column() == ChapterColumn) {
            item.text = shown.value(0);
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
            return;
        }
        // Drawn once without text for the background and selection; the three pieces then go on
        // top by hand, since one item text cannot mix two fonts.
        item.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        rect.adjust(3, 0, -3, 0);
        QFont bold = item.font;
        bold.setBold(true);
        painter->save();
        painter->setClipRect(rect);
        const bool selected = item.state & QStyle::State_Selected;
        // The style does not colour text drawn by hand, so the selected row's colour is chosen
        // here.
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        int x = rect.left();
        // Pieces 1 to 3 are the text before the match, the match and the text after it; piece 0 is
        // the chapter. With the right edge at 300, a first piece drawn from 0 and 120 wide leaves
        // 180 for the match. Once x reaches the edge, the remaining pieces are not drawn.
        for (int i = 1; i < 4 && x < rect.right(); ++i) {
            const QFont &font = i == 2 ? bold : item.font;
            const QFontMetrics metrics(font);
            painter->setFont(font);
            const int room = rect.right() - x;
            const QString piece = metrics.elidedText(shown.value(i), Qt::ElideRight, room);
            painter->drawText(QRect(x, rect.top(), room, rect.height()),
                              Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, piece);
            x += metrics.horizontalAdvance(piece);
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.column() == ChapterColumn) {
            QToolTip::showText(event->globalPos(),
                               plainToolTip(m_panel->shownRow(index.row()).value(0)), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    const BookSearch *m_panel;
};

} // namespace

BookSearch::BookSearch(QWidget *parent) : DDialog(parent)
{
    // The hits cross threads in queued signals, and Qt can queue an argument only if its type is
    // registered under the name used in the signal.
    qRegisterMetaType<SearchHit>("SearchHit");
    qRegisterMetaType<QVector<SearchHit>>("QVector<SearchHit>");

    setObjectName(QStringLiteral("booksearch"));
    setModal(false);
    // Room for a chapter title, a line of text around the match and the page number.
    setMinimumSize(800, 540);
    _updateTitle();

    auto *content = new QWidget(this);
    // The title keeps only the height it needs; the results take the rest.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    content->setSizePolicy(policy);
    addContent(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *queryRow = new QHBoxLayout;
    m_query = new QLineEdit(content);
    m_query->setObjectName(QStringLiteral("searchquery"));
    m_query->setPlaceholderText(tr("Text to search for in the whole book"));
    m_query->setClearButtonEnabled(true);
    connect(m_query, &QLineEdit::returnPressed, this, &BookSearch::startSearch);
    queryRow->addWidget(m_query, 1);
    m_start = new QPushButton(tr("Search"), content);
    m_start->setObjectName(QStringLiteral("startsearch"));
    connect(m_start, &QPushButton::clicked, this, &BookSearch::startSearch);
    queryRow->addWidget(m_start);
    m_stopButton = new QPushButton(tr("Stop"), content);
    m_stopButton->setObjectName(QStringLiteral("stopsearch"));
    m_stopButton->setEnabled(false);
    connect(m_stopButton, &QPushButton::clicked, this, &BookSearch::stopSearch);
    queryRow->addWidget(m_stopButton);
    layout->addLayout(queryRow);

    auto *statusRow = new QHBoxLayout;
    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("searchstatus"));
    m_status->setTextFormat(Qt::PlainText);
    statusRow->addWidget(m_status, 1);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("searchprogress"));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(200);
    m_progress->setVisible(false);
    statusRow->addWidget(m_progress);
    layout->addLayout(statusRow);

    m_results = new QTreeWidget(content);
    m_results->setObjectName(QStringLiteral("searchresults"));
    m_results->setColumnCount(3);
    m_results->setHeaderLabels({tr("Chapter"), tr("Text"), tr("Page")});
    m_results->setRootIsDecorated(false);
    // The view can then measure one row instead of each of them, which matters with long result
    // lists.
    m_results->setUniformRowHeights(true);
    m_results->setAlternatingRowColors(true);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not own its delegate; the parent given here does.
    m_results->setItemDelegate(new MatchDelegate(this, m_results));
    QHeaderView *header = m_results->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(ChapterColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(PageColumn, QHeaderView::ResizeToContents);
    m_results->setColumnWidth(ChapterColumn, 190);
    connect(m_results, &QTreeWidget::itemActivated, this, &BookSearch::results_itemActivated);
    layout->addWidget(m_results, 1);

    m_query->setFocus();
}

BookSearch::~BookSearch()
{
    // The search thread reads the book file: it is done before the panel (or the program) goes.
    _detachSearch();
    for (const QPointer<QThread> &thread : qAsConst(m_stopping)) {
        if (thread) {
            // The searcher's finished signal reaches quit() through this thread's event loop,
            // which wait() blocks, so quit() is called directly. Without it the worker's own event
            // loop would keep running and wait() would not return.
            thread->quit();
            thread->wait();
        }
    }
}

void BookSearch::setBook(const SearchSource &source)
{
    // Paged again with another encoding or heading rule, the book is another book to search:
    // its results point at old pages, and a search under way reads it with the old codec.
    const bool same = source.bookName == m_source.bookName && source.path == m_source.path &&
                      source.codecName == m_source.codecName &&
                      source.pagePositions == m_source.pagePositions &&
                      source.pageTitles == m_source.pageTitles;
    m_source = source;
    _updateTitle();
    // An equal source keeps the results and a search under way.
    if (same)
        return;
    _detachSearch();
    _clearResults();
    m_progress->setVisible(false);
    m_status->clear();
}

void BookSearch::setScript(TextScript::Script script)
{
    if (script != m_script) {
        m_script = script;
        // The rows hold the text as found, so a change of script needs no new search to redraw
        // them: the next paint fills the cache again.
        m_shownRows.clear();
        m_results->viewport()->update();
    }
    _updateTitle();
}

QStringList BookSearch::shownRow(int row) const
{
    QTreeWidgetItem *item = m_results->topLevelItem(row);
    if (!item)
        return {};
    // A row number can be the key because rows are appended at the end, and removed all at once
    // together with the cache in _clearResults().
    const auto cached = m_shownRows.constFind(row);
    if (cached != m_shownRows.cend())
        return *cached;
    const QString text = item->text(TextColumn);
    const int beforeLength = item->data(TextColumn, BeforeLengthRole).toInt();
    const int matchLength = item->data(TextColumn, MatchLengthRole).toInt();
    // Cut before converting, because the stored lengths count unconverted text. With 5 before and
    // 3 matched, the pieces are the first 5 characters, the 3 from offset 5, and the rest from 8.
    QStringList pieces{item->text(ChapterColumn), text.left(beforeLength),
                       text.mid(beforeLength, matchLength), text.mid(beforeLength + matchLength)};
    if (m_script != TextScript::AsWritten) {
        // One call for the row; no piece holds a line feed, so they come back one a line.
        const QStringList shown =
            ChineseConverter::convert(pieces.join(QLatin1Char('\n')), m_script)
                .split(QLatin1Char('\n'));
        // If the line count differs, the pieces can no longer be told apart and the row is shown
        // unconverted.
        if (shown.size() == pieces.size())
            pieces = shown;
    }
    m_shownRows.insert(row, pieces);
    return pieces;
}

QString BookSearch::shownText(int row, int column) const
{
    const QStringList shown = shownRow(row);
    if (shown.isEmpty())
        return QString();
    if (column == ChapterColumn)
        return shown.at(0);
    if (column == TextColumn)
        return shown.at(1) + shown.at(2) + shown.at(3);
    return m_results->topLevelItem(row)->text(column);
}

void BookSearch::_clearResults()
{
    m_results->clear();
    m_shownRows.clear();
}

void BookSearch::_updateTitle()
{
    const QString name = ChineseConverter::convert(m_source.bookName, m_script);
    setTitle(name.isEmpty() ? tr("Search in Book")
                            : tr("Search in Book") + QStringLiteral(" — ") + name);
}

void BookSearch::startSearch()
{
    // The old search is let go first, even when the checks below then start no new one.
    _detachSearch();
    _clearResults();
    const QString query = m_query->text().trimmed();
    if (query.isEmpty()) {
        m_status->setText(tr("Type the text to look for."));
        return;
    }
    if (m_source.path.isEmpty() || m_source.pagePositions.isEmpty()) {
        m_status->setText(tr("No book is open."));
        return;
    }
    // While the book is shown in another script, its text may hold either script.
    const QStringList forms = m_script == TextScript::AsWritten
                                  ? QStringList{query}
                                  : ChineseConverter::searchForms(query);

    auto *searcher = new BookSearcher(m_source, forms);
    // _detachSearch() has already raised the id once. If the old search was 3, the id is now 4,
    // which no search carries, and this one becomes 5.
    searcher->setSearchId(++m_searchId);
    m_stop = searcher->stopFlag();
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("booksearch"));
    // Works only because the searcher was made without a parent: Qt does not move a child object
    // to another thread.
    searcher->moveToThread(thread);
    connect(thread, &QThread::started, searcher, &BookSearcher::start);
    // The thread ends when the searcher does, and both objects are deleted after that, the
    // searcher as its thread winds down. The panel keeps track of the thread but does not delete
    // it.
    connect(searcher, &BookSearcher::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, searcher, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(searcher, &BookSearcher::hitsFound, this, &BookSearch::searcher_hitsFound);
    connect(searcher, &BookSearcher::progressed, this, &BookSearch::searcher_progressed);
    connect(searcher, &BookSearcher::finished, this, &BookSearch::searcher_finished);
    m_thread = thread;

    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_stopButton->setEnabled(true);
    _showCount(tr("Searching…"));
    thread->start(QThread::LowPriority);
}

void BookSearch::stopSearch()
{
    // The id stays, so hits already sent are still listed and the searcher's last signal still
    // updates the panel. The flag is set directly because a queued call would wait until start()
    // returns.
    if (m_stop)
        *m_stop = true;
}

// Lets go of the running search: told to stop, it finishes on its own thread, and what it
// still sends is dropped (another search id).
void BookSearch::_detachSearch()
{
    if (m_stop)
        *m_stop = true;
    m_stop.reset();
    // The destructor has to wait for threads still running, so this one moves to the list instead
    // of being forgotten.
    if (m_thread)
        m_stopping.append(m_thread);
    m_thread.clear();
    ++m_searchId;
    m_stopButton->setEnabled(false);
    m_progress->setVisible(false);
    // Threads that have finished are gone from the list.
    m_stopping.erase(std::remove_if(m_stopping.begin(), m_stopping.end(),
                                    [](const QPointer<QThread> &t) { return t.isNull(); }),
                     m_stopping.end());
}

void BookSearch::_showCount(const QString &text)
{
    // Counts the rows in the list, so new ones must be added before the call.
    m_status->setText(text + QLatin1Char(' ') + tr("%1 found").arg(m_results->topLevelItemCount()));
}

void BookSearch::searcher_hitsFound(int search, const QVector<SearchHit> &hits)
{
    if (search != m_searchId)
        return;
    QList<QTreeWidgetItem *> rows;
    rows.reserve(hits.size());
    for (const SearchHit &hit : hits) {
        auto *row = new QTreeWidgetItem;
        row->setText(ChapterColumn, hit.title);
        row->setData(ChapterColumn, PageRole, hit.page);
        row->setData(ChapterColumn, OffsetRole, hit.offset);
        row->setData(ChapterColumn, CharOffsetRole, hit.charOffset);
        row->setData(ChapterColumn, MatchedRole, hit.matched);
        row->setText(TextColumn, hit.before + hit.matched + hit.after);
        row->setData(TextColumn, BeforeLengthRole, hit.before.size());
        row->setData(TextColumn, MatchLengthRole, hit.matched.size());
        // Pages count from 0 inside and from 1 on screen: page 0 shows as 1.
        row->setText(PageColumn, QString::number(hit.page + 1));
        row->setTextAlignment(PageColumn, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
    }
    // One insertion per batch spares the view an update per row.
    m_results->addTopLevelItems(rows);
    _showCount(tr("Searching…"));
}

void BookSearch::searcher_progressed(int search, int permille)
{
    if (search == m_searchId)
        m_progress->setValue(permille);
}

void BookSearch::searcher_finished(int search, int outcome, int hits)
{
    if (search != m_searchId)
        return;
    // `finished` was connected to quit() before this slot, so the thread has already been told to
    // end. Dropping the flag makes a later stopSearch() do nothing.
    m_stop.reset();
    m_thread.clear();
    m_stopButton->setEnabled(false);
    m_progress->setVisible(false);
    switch (BookSearcher::Outcome(outcome)) {
    case BookSearcher::Finished:
        m_status->setText(hits == 0 ? tr("Not found in this book.")
                                    : tr("%1 found in the whole book.").arg(hits));
        break;
    case BookSearcher::Stopped:
        _showCount(tr("Stopped."));
        break;
    case BookSearcher::Capped:
        m_status->setText(tr("The first %1 places are listed; the search stopped there.")
                              .arg(BookSearcher::MaxHits));
        break;
    case BookSearcher::Failed:
        m_status->setText(tr("The book file could not be read."));
        break;
    }
}

void BookSearch::results_itemActivated(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    const int page = item->data(ChapterColumn, PageRole).toInt();
    int charOffset = item->data(ChapterColumn, CharOffsetRole).toInt();
    // A negative value means the character position is not known yet. It is worked out from the
    // hit's stored offset on activation and kept on the row, so the next activation need not do it
    // again. If it is still negative, nothing is emitted.
    if (charOffset < 0) {
        // m_source is still the book these rows came from, because setBook() clears them when the
        // book changes.
        charOffset = BookSearcher::pageCharOffset(
            m_source, page, item->data(ChapterColumn, OffsetRole).toLongLong());
        item->setData(ChapterColumn, CharOffsetRole, charOffset);
    }
    if (charOffset < 0)
        return;
    emit resultChosen(page, charOffset, item->data(ChapterColumn, MatchedRole).toString());
}

void BookSearch::hideEvent(QHideEvent *event)
{
    // A search nobody looks at only keeps the disk busy.
    stopSearch();
    DDialog::hideEvent(event);
}
