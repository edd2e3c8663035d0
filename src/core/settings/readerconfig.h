// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class QSettings;
class QTimer;

// Group and key names of the settings file, with their defaults, written once here.
namespace ConfigKeys
{
inline const QString WindowGroup = QStringLiteral("Window");
inline const QString Width = QStringLiteral("Width");
inline const QString Height = QStringLiteral("Height");
inline const QString State = QStringLiteral("State");
inline const QString ToolbarState = QStringLiteral("ToolbarState");
inline const QString StatusbarState = QStringLiteral("StatusbarState");
inline const QString SidebarState = QStringLiteral("SidebarState");
inline const QString SidebarWidth = QStringLiteral("SidebarWidth");
constexpr int DefaultWidth = 1000;
constexpr int DefaultHeight = 600;
constexpr int DefaultState = 0;
constexpr int DefaultToolbarState = 0;
constexpr int DefaultStatusbarState = 1;
constexpr int DefaultSidebarState = 1;
constexpr int DefaultSidebarWidth = 200;

inline const QString ReadingGroup = QStringLiteral("Reading");
inline const QString CurrentBook = QStringLiteral("CurrentBook");
inline const QString FontFamily = QStringLiteral("FontFamily");
inline const QString FontSize = QStringLiteral("FontSize");
inline const QString LineSpace = QStringLiteral("LineSpace");
inline const QString CharacterSpace = QStringLiteral("CharacterSpace");
inline const QString ParagraphSpace = QStringLiteral("ParagraphSpace");
inline const QString RemoveEmptyLine = QStringLiteral("RemoveEmptyLine");
inline const QString DarkMode = QStringLiteral("DarkMode");
inline const QString TextColorR = QStringLiteral("TextColorR");
inline const QString TextColorG = QStringLiteral("TextColorG");
inline const QString TextColorB = QStringLiteral("TextColorB");
inline const QString TextColorA = QStringLiteral("TextColorA");
inline const QString BackgroundColorR = QStringLiteral("BackgroundColorR");
inline const QString BackgroundColorG = QStringLiteral("BackgroundColorG");
inline const QString BackgroundColorB = QStringLiteral("BackgroundColorB");
inline const QString BackgroundColorA = QStringLiteral("BackgroundColorA");
// The script the book is shown in: "AsWritten", "Simplified" or "Traditional".
inline const QString ChineseScript = QStringLiteral("ChineseScript");
inline const QString DefaultFontFamily = QString();
constexpr double DefaultFontSize = 12.0;
constexpr double DefaultLineSpace = 1.1;
constexpr double DefaultCharacterSpace = 1.0;
constexpr int DefaultParagraphSpace = 2;
constexpr bool DefaultRemoveEmptyLine = false;
constexpr bool DefaultDarkMode = false;
constexpr int DefaultTextColor[4] = {0, 0, 0, 255};             // opaque black
constexpr int DefaultBackgroundColor[4] = {204, 250, 226, 255}; // opaque pale green
inline const QString ScriptAsWritten = QStringLiteral("AsWritten");
inline const QString ScriptSimplified = QStringLiteral("Simplified");
inline const QString ScriptTraditional = QStringLiteral("Traditional");
inline const QString DefaultChineseScript = ScriptAsWritten;

inline const QString WebGroup = QStringLiteral("Web");
inline const QString SearchEngine = QStringLiteral("SearchEngine");
inline const QString TranslateEngine = QStringLiteral("TranslateEngine");
inline const QString DefaultSearchEngine = QStringLiteral("Baidu");
inline const QString DefaultTranslateEngine = QStringLiteral("Youdao");

inline const QString LibraryGroup = QStringLiteral("Library");
inline const QString HistoryGroup = QStringLiteral("History");
inline const QString BookmarkGroup = QStringLiteral("Bookmark");
inline const QString ShotcutsGroup = QStringLiteral("Shotcuts");
// Where the view stood in a book's page when it was left: key the book name, value
// "page:offset", the page index and the character offset of its first visible line.
inline const QString OffsetGroup = QStringLiteral("Offset");

// Per book, under its name: the encoding chosen for it ("UTF-8", "GBK", "Big5", "UTF-16"; no key
// for the automatic decision) and the heading rule it is paged with (no key: decided when the
// book opens).
inline const QString EncodingGroup = QStringLiteral("Encoding");
inline const QString HeadingsGroup = QStringLiteral("Headings");
inline const QString StandardHeadings = QStringLiteral("standard");
inline const QString LabelledHeadings = QStringLiteral("labels");

inline const QString TimestampFormat = QStringLiteral("yyyyMMddHHmmss");
} // namespace ConfigKeys

// Where the settings file is, typed accessors with their defaults, and the reading records.
//
// Every store is written to the file before it returns, unless writes are deferred (the
// reader's application defers them, setWritesDeferred): rewriting the whole file (hundreds of
// KiB for a long history) would hold up the page a turn shows, and the first window. Deferred
// changes wait in one pending change of the file and are written together, once, WriteDelayMs
// after the first of them, or earlier: when a batch ends, when another book is made current,
// at flush(), when the application is about to quit, when the application object or this
// configuration is destroyed. Without an event loop to wait in (no application object,
// another thread, or the application quitting) a store is written at once all the same.
// Every read sees what was stored, also through a QSettings opened elsewhere in the process
// (Qt shares a file's pending keys between its objects; opening one writes them). A write that
// fails keeps the changes pending and readable, to be tried again with the next store and at
// every one of those moments. A change made to the file by another program is seen by the next
// read: while nothing is pending every access opens the file afresh, and while something is,
// a read that finds the file changed writes what is pending into it first (outside a batch).
class ReaderConfig
{
public:
    static ReaderConfig *Instance();
    ReaderConfig();
    // Writes what is pending.
    ~ReaderConfig();
    ReaderConfig(const ReaderConfig &) = delete;
    ReaderConfig &operator=(const ReaderConfig &) = delete;

    // How long a store waits at most before it is written with those that follow it.
    static constexpr int WriteDelayMs = 300;

    // While one lives, setValue, removeKey and removeGroup write into the pending change of the
    // file, and the file is written once, when the outermost Batch ends, with whatever was
    // pending before: what a closing window or the shortcut editor stores takes one write
    // instead of one per key, and is on disk when the batch ends. Reads in the meantime see
    // the pending values. Nested batches join the outer one. (A QSettings opened elsewhere in
    // the meantime would write the pending values when it reads the file.)
    class Batch
    {
    public:
        explicit Batch(const ReaderConfig *config = ReaderConfig::Instance());
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        const ReaderConfig *m_config;
    };

    QString organizationName() const { return m_organizationName; }
    QString applicationName() const { return m_applicationName; }
    // The settings file's path, found without opening the file afresh (which would write what
    // is pending).
    QString fileName() const;

    // Off until turned on; turning it off writes what is pending.
    void setWritesDeferred(bool deferred);
    bool writesDeferred() const { return m_deferWrites; }
    // Writes what is pending now, unless a batch is open (it writes when it ends). True when
    // nothing is left unwritten.
    bool flush() const;
    bool hasPendingWrite() const { return bool(m_pending); }

    // One access: a fresh QSettings, one group, one key.
    QVariant value(const QString &group, const QString &key,
                   const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &group, const QString &key, const QVariant &value) const;
    QStringList childKeys(const QString &group) const;
    // Every key of the group, also those that hold '/' (a page title in a bookmark key can):
    // the settings layer keeps such a key as a sub-key, which childKeys() does not list.
    QStringList allKeys(const QString &group) const;
    // Every key of the group with its value as a string, in the order allKeys() gives, read in
    // one access: a library of thousands of books is listed without an access per book.
    QList<QPair<QString, QString>> stringValues(const QString &group) const;
    void removeKey(const QString &group, const QString &key) const;
    void removeGroup(const QString &group) const;

    QSize windowSize() const;
    void setWindowSize(const QSize &size) const;
    int toolbarState() const;
    int statusbarState() const;
    int sidebarState() const;
    double lineSpace() const;
    bool darkMode() const;
    QColor textColor() const;
    void setTextColor(const QColor &color) const;
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color) const;
    QString searchEngine() const;
    QString chineseScript() const;

    void addBook(const QString &path) const;
    // What addBook gives for each path in turn, with the settings file written once: an
    // import of thousands of books would otherwise rewrite the whole file once per book.
    void addBooks(const QStringList &paths) const;
    void setCurrentBook(const QString &name) const;
    QString currentBook() const;
    QString readingHistoryItem(const QString &key) const;
    void addBookmark(const QString &book, int page, const QString &title) const;

    // A book's stored page; a name that is also a setting key of "Reading" has none.
    int bookPosition(const QString &book) const;
    bool setBookPosition(const QString &book, int page) const;
    bool hasBookPosition(const QString &book) const;
    static bool isReservedReadingKey(const QString &name);

    // Where the view stood in a book: the page it showed and the character offset, in that
    // page's text as written, of its first visible line. Not stored (false) for an empty name.
    struct Place {
        bool valid = false;
        int page = 0;
        int offset = 0;
    };
    Place bookPlace(const QString &book) const;
    bool setBookPlace(const QString &book, int page, int offset) const;

    // The key of a bookmark: "book_title_page".
    static QString bookmarkKey(const QString &book, int page, const QString &title);

    // The encoding and the heading rule stored for a book, empty when none is; storing an empty
    // one removes the key.
    QString bookEncoding(const QString &book) const;
    void setBookEncoding(const QString &book, const QString &encoding) const;
    QString bookHeadings(const QString &book) const;
    void setBookHeadings(const QString &book, const QString &rule) const;

private:
    QColor readColor(const std::array<QString, 4> &keys, const int defaults[4]) const;
    void writeColor(const std::array<QString, 4> &keys, const QColor &color) const;
    // Keeps the file of `access` parsed in Qt's cache between accesses (see the .cpp).
    void holdFile(const QSettings &access) const;
    // The access that holds what is not written yet, made when first needed.
    QSettings &pending() const;
    void noteFileOnDisk() const;
    bool fileChangedOnDisk() const;
    // Writes what is pending now; true when it is on disk (or nothing was pending).
    bool commit() const;
    // Has what is pending written later, or now where nothing could wait for it.
    void scheduleWrite() const;
    bool canDefer() const;
    static void flushAtExit();
    // An access to the file: the pending one while there is one, else one of its own.
    void read(const std::function<void(QSettings &)> &use) const;
    void write(const std::function<void(QSettings &)> &change) const;
    void writeInGroup(const QString &group, const std::function<void(QSettings &)> &change) const;

    QString m_organizationName;
    QString m_applicationName;
    mutable std::unique_ptr<QSettings> m_held;
    // The changes not on disk yet (those of an open batch among them), and how many batches
    // are open.
    mutable std::unique_ptr<QSettings> m_pending;
    mutable int m_batchDepth = 0;
    // The file's size and time when the pending object last read it.
    mutable qint64 m_fileSize = 0;
    mutable QDateTime m_fileTime;
    // Fires WriteDelayMs after the first store that is still pending; made in the thread of
    // the first store that waits.
    mutable std::unique_ptr<QTimer> m_writeTimer;
    bool m_deferWrites = false;
    mutable bool m_quitting = false;
    static ReaderConfig *_inst;
};
