// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

// What a search of a book needs, copied from the open book so that the search never touches
// it: the file is opened afresh by the search, on its own thread.
struct SearchSource {
    QString bookName;
    QString path;
    QByteArray codecName;
    QList<qint64> pagePositions;
    QList<QString> pageTitles;
};

// One match.
struct SearchHit {
    int page = -1;
    qint64 offset = -1;  // the match's first byte in the file
    int charOffset = -1; // the match in its page's text as written; -1 until worked out
    QString matched;     // the match as written
    QString title;       // the page's title
    QString before;      // the text just before the match on its line, its start cut ("…")
    QString after;       // the text just after the match on its line, its end cut
};
Q_DECLARE_METATYPE(SearchHit)
Q_DECLARE_METATYPE(QVector<SearchHit>)

// Finds every place of a query in a book file, page by page in the order of the file: the
// encoded query's bytes where the encoding allows it (UTF-8, and the double-byte Chinese
// encodings, where a match must also begin on a character), else the decoded text of each page.
// Latin letters match in either case. Runs on the calling thread (run()) or as a worker moved
// to a thread of its own (start()); stop() may be called from any thread.
class BookSearcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxHits = 10000;
    enum Outcome { Finished, Stopped, Capped, Failed };

    // `forms` are the texts to look for: the query, and its other scripts. Everything a match
    // reports is as written (a view converts what it shows of it).
    BookSearcher(const SearchSource &source, const QStringList &forms);

    // The whole search. `found` gets the matches a batch at a time, in the order of the file;
    // `progress` the share of the file searched so far, in thousandths.
    Outcome run(const std::function<void(const QVector<SearchHit> &)> &found,
                const std::function<void(int)> &progress = {});
    void stop() { *m_stop = true; }
    // The flag stop() sets, for a caller that lets the worker delete itself: it outlives it.
    std::shared_ptr<std::atomic<bool>> stopFlag() const { return m_stop; }
    int hitCount() const { return m_hitCount; }
    // Told apart in the signals, so that a caller can drop what an earlier search still sends.
    void setSearchId(int id) { m_searchId = id; }

    // Where a match lies in its page's text as it is shown when read (the text the page reads
    // give), in characters; -1 when the file cannot be read.
    static int pageCharOffset(const SearchSource &source, int page, qint64 offset);

    // Bytes read per step; tests shrink it to put matches across the steps' edges.
    static qint64 blockSize;
    // Called on the searching thread after each step; tests use it to hold a search midway.
    static std::function<void()> afterStep;

public slots:
    // For a worker thread: run(), reporting through the signals below.
    void start();

signals:
    void hitsFound(int search, const QVector<SearchHit> &hits);
    void progressed(int search, int permille);
    void finished(int search, int outcome, int hits);

private:
    struct Pattern;
    enum class Mode { Utf8, DoubleByte, Decoded };

    Outcome _searchBytes(const std::function<void(const QVector<SearchHit> &)> &found,
                         const std::function<void(int)> &progress);
    Outcome _searchDecoded(const std::function<void(const QVector<SearchHit> &)> &found,
                           const std::function<void(int)> &progress);
    int _pageOf(qint64 offset) const;
    void _emit(const std::function<void(const QVector<SearchHit> &)> &found,
               const QVector<SearchHit> &batch) const;
    bool _accept(SearchHit &hit, QVector<SearchHit> &batch);

    SearchSource m_source;
    QStringList m_forms;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    int m_searchId = 0;
    int m_hitCount = 0;
};
