// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QPointer>
#include <QVector>

#include <DDialog>

#include "core/search/booksearcher.h"
#include "core/script/chineseconverter.h"

#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

// The "Search in Book" panel: a query, and every place of it in the open book (chapter, the text
// around it, page), listed as the search finds them. The search runs on a thread of its own over
// a copy of what it needs of the book, so the window goes on serving the reader meanwhile; it can
// be stopped, and stops by itself after BookSearcher::MaxHits matches. Choosing a result asks the
// window to show it (resultChosen). Not modal.
class BookSearch : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    explicit BookSearch(QWidget *parent);
    ~BookSearch() override;

    // The book to search; another book than before, or the same book paged again (another
    // encoding or heading rule), drops the results and any search running.
    void setBook(const SearchSource &source);
    QString bookName() const { return m_source.bookName; }
    // The script results are shown in; while it is not "as written" a query also finds its
    // other script.
    void setScript(TextScript::Script script);
    bool isSearching() const { return m_stop != nullptr; }
    // What a result row shows, in the panel's script: its chapter and its text (column 0, 1),
    // or the chapter, the text before the match, the match and the text after it (shownRow).
    QString shownText(int row, int column) const;
    QStringList shownRow(int row) const;

    // Item data roles of a result row (column 0).
    enum Role { PageRole = Qt::UserRole, OffsetRole, CharOffsetRole, MatchedRole };

signals:
    // The result chosen: its page index, its character offset in that page's text as written,
    // and the match as written.
    void resultChosen(int page, int charOffset, const QString &matched);

public slots:
    void startSearch();
    void stopSearch();

private slots:
    void searcher_hitsFound(int search, const QVector<SearchHit> &hits);
    void searcher_progressed(int search, int permille);
    void searcher_finished(int search, int outcome, int hits);
    void results_itemActivated(QTreeWidgetItem *item, int column);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void _detachSearch();
    void _clearResults();
    void _showCount(const QString &text);
    void _updateTitle();

    SearchSource m_source;
    TextScript::Script m_script = TextScript::AsWritten;
    QLineEdit *m_query = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stopButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QTreeWidget *m_results = nullptr;
    int m_searchId = 0;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QPointer<QThread> m_thread;
    // Threads of searches told to stop that may still be finishing.
    QVector<QPointer<QThread>> m_stopping;
    // Rows converted to the script shown so far, by row.
    mutable QHash<int, QStringList> m_shownRows;
};
