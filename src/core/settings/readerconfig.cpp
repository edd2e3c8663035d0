// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/readerconfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QObject>
#include <QPair>
#include <QSettings>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <limits>
#include <memory>

ReaderConfig *ReaderConfig::_inst = nullptr;

ReaderConfig *ReaderConfig::Instance()
{
    if (!_inst)
        _inst = new ReaderConfig();
    return _inst;
}

ReaderConfig::ReaderConfig()
    : m_organizationName(QCoreApplication::organizationName()),
      m_applicationName(QCoreApplication::applicationName())
{
}

ReaderConfig::~ReaderConfig()
{
    commit();
}

// Qt keeps a parsed settings file in a per-process cache, but drops it after each access once
// the parsed part holds more than about 360 keys: every access then reads and parses the file
// again, and every write parses all of it before writing it out. A long reading history or
// many bookmarks make that a large part of a page turn, and a large library a large part of
// the start. An object that holds the file keeps it parsed. It never reads or writes a value;
// a change by another program is still noticed (Qt compares the file's size and time whenever
// an access opens it).
void ReaderConfig::holdFile(const QSettings &access) const
{
    if (!m_held || m_held->fileName() != access.fileName())
        m_held = std::make_unique<QSettings>(m_organizationName, m_applicationName);
}

QSettings &ReaderConfig::pending() const
{
    if (!m_pending) {
        m_pending = std::make_unique<QSettings>(m_organizationName, m_applicationName);
        holdFile(*m_pending);
        noteFileOnDisk();
    }
    return *m_pending;
}

// The file as the pending object last read it (opening an object reads a changed file).
void ReaderConfig::noteFileOnDisk() const
{
    const QFileInfo file(m_pending->fileName());
    m_fileSize = file.size();
    m_fileTime = file.lastModified();
}

// Changed by another program, or by a QSettings object of its own elsewhere in the process
// (which wrote what was pending when it opened the file).
bool ReaderConfig::fileChangedOnDisk() const
{
    const QFileInfo file(m_pending->fileName());
    return file.size() != m_fileSize || file.lastModified() != m_fileTime;
}

// Qt keeps the keys set and removed through any object on a file in one place per file and
// process, and writes all of them whenever an object on the file is opened or synced. So a new
// object writes what is pending, and its status, unlike that of the pending one (Qt never
// clears an error once set), tells this write's outcome. A write that fails leaves the keys
// where they were: the pending object stays, keeping them readable and for the next try.
bool ReaderConfig::commit() const
{
    if (m_writeTimer)
        m_writeTimer->stop();
    if (!m_pending)
        return true;
    if (m_batchDepth > 0)
        return false;
    QSettings writer(m_pending->fileName(), QSettings::IniFormat);
    writer.sync();
    if (writer.status() != QSettings::NoError) {
        // Tried again with the next store or flush, not at every read.
        noteFileOnDisk();
        return false;
    }
    m_pending.reset();
    return true;
}

bool ReaderConfig::flush() const
{
    return commit();
}

void ReaderConfig::setWritesDeferred(bool deferred)
{
    // Turned on again (the program's main turns it on first, while a thread of its own reads
    // the settings), it changes nothing.
    if (deferred && m_deferWrites)
        return;
    m_deferWrites = deferred;
    if (!deferred)
        commit();
}

// One write for every store within WriteDelayMs of the first: the timer is not started again
// by those that follow, so turning pages without a pause still writes every WriteDelayMs.
void ReaderConfig::scheduleWrite() const
{
    if (m_batchDepth > 0)
        return;
    if (!canDefer()) {
        commit();
        return;
    }
    if (!m_writeTimer) {
        m_writeTimer = std::make_unique<QTimer>();
        m_writeTimer->setSingleShot(true);
        m_writeTimer->setInterval(WriteDelayMs);
        QObject::connect(m_writeTimer.get(), &QTimer::timeout, m_writeTimer.get(),
                         [this] { commit(); });
        // After this the event loop is gone: what is pending is written, and every later store
        // (a window closing after the loop has ended) at once.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         m_writeTimer.get(), [this] {
                             m_quitting = true;
                             commit();
                         });
        // A program that never runs its event loop still has its stores written when its
        // application object goes.
        static bool exitFlushAdded = false;
        if (!exitFlushAdded) {
            exitFlushAdded = true;
            qAddPostRoutine(&ReaderConfig::flushAtExit);
        }
    }
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
}

bool ReaderConfig::canDefer() const
{
    const QCoreApplication *app = QCoreApplication::instance();
    return m_deferWrites && app && !m_quitting && !QCoreApplication::closingDown() &&
           QThread::currentThread() == app->thread() &&
           (!m_writeTimer || m_writeTimer->thread() == QThread::currentThread());
}

void ReaderConfig::flushAtExit()
{
    if (_inst) {
        _inst->m_quitting = true;
        _inst->commit();
        // The timer belongs to the thread data of the application going away.
        _inst->m_writeTimer.reset();
    }
}

QVariant ReaderConfig::value(const QString &group, const QString &key,
                             const QVariant &defaultValue) const
{
    QVariant found;
    read([&](QSettings &settings) {
        settings.beginGroup(group);
        found = settings.value(key, defaultValue);
        settings.endGroup();
    });
    return found;
}

QString ReaderConfig::fileName() const
{
    QString name;
    read([&](QSettings &settings) { name = settings.fileName(); });
    return name;
}

ReaderConfig::Batch::Batch(const ReaderConfig *config) : m_config(config)
{
    if (m_config->m_batchDepth++ == 0)
        m_config->pending();
}

ReaderConfig::Batch::~Batch()
{
    if (--m_config->m_batchDepth == 0)
        m_config->commit();
}

// While something is pending every access goes through the pending object: a fresh one would
// write the pending changes when it opens the file. Only when the file has changed since (it is
// then read, and what is pending merged into it, and written) is what is pending written
// before the read, so that a change made elsewhere is seen at once, as when nothing is pending;
// one look at the file's size and time, as opening an object takes.
void ReaderConfig::read(const std::function<void(QSettings &)> &use) const
{
    if (m_pending && m_batchDepth == 0 && fileChangedOnDisk())
        commit();
    if (m_pending) {
        use(*m_pending);
        return;
    }
    QSettings settings(m_organizationName, m_applicationName);
    holdFile(settings);
    use(settings);
}

void ReaderConfig::write(const std::function<void(QSettings &)> &change) const
{
    QSettings &settings = pending();
    change(settings);
    // A changed QSettings posts itself a request to write at the next pass of the event loop,
    // before the page it was changed for is painted: the write waits for the timer instead.
    QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest);
    scheduleWrite();
}

// One key, one group: the group is left again, so the pending access is at the top afterwards.
void ReaderConfig::writeInGroup(const QString &group,
                                const std::function<void(QSettings &)> &change) const
{
    write([&](QSettings &settings) {
        settings.beginGroup(group);
        change(settings);
        settings.endGroup();
    });
}

void ReaderConfig::setValue(const QString &group, const QString &key, const QVariant &value) const
{
    writeInGroup(group, [&](QSettings &settings) { settings.setValue(key, value); });
}

QStringList ReaderConfig::childKeys(const QString &group) const
{
    QStringList keys;
    read([&](QSettings &settings) {
        settings.beginGroup(group);
        keys = settings.childKeys();
        settings.endGroup();
    });
    return keys;
}

QStringList ReaderConfig::allKeys(const QString &group) const
{
    QStringList keys;
    read([&](QSettings &settings) {
        settings.beginGroup(group);
        keys = settings.allKeys();
        settings.endGroup();
    });
    return keys;
}

QList<QPair<QString, QString>> ReaderConfig::stringValues(const QString &group) const
{
    QList<QPair<QString, QString>> entries;
    read([&](QSettings &settings) {
        settings.beginGroup(group);
        const QStringList keys = settings.allKeys();
        entries.reserve(keys.size());
        for (const QString &key : keys)
            entries.append({key, settings.value(key).toString()});
        settings.endGroup();
    });
    return entries;
}

void ReaderConfig::removeKey(const QString &group, const QString &key) const
{
    // Inside a group, remove("") empties the whole group: an empty key must not do that.
    if (key.isEmpty())
        return;
    writeInGroup(group, [&](QSettings &settings) { settings.remove(key); });
}

void ReaderConfig::removeGroup(const QString &group) const
{
    writeInGroup(group, [](QSettings &settings) { settings.remove(QString()); });
}

QSize ReaderConfig::windowSize() const
{
    const int width =
        value(ConfigKeys::WindowGroup, ConfigKeys::Width, ConfigKeys::DefaultWidth).toInt();
    const int height =
        value(ConfigKeys::WindowGroup, ConfigKeys::Height, ConfigKeys::DefaultHeight).toInt();
    return QSize(width, height);
}

void ReaderConfig::setWindowSize(const QSize &size) const
{
    setValue(ConfigKeys::WindowGroup, ConfigKeys::Width, size.width());
    setValue(ConfigKeys::WindowGroup, ConfigKeys::Height, size.height());
}

int ReaderConfig::toolbarState() const
{
    return value(ConfigKeys::WindowGroup, ConfigKeys::ToolbarState, ConfigKeys::DefaultToolbarState)
        .toInt();
}

int ReaderConfig::statusbarState() const
{
    return value(ConfigKeys::WindowGroup, ConfigKeys::StatusbarState,
                 ConfigKeys::DefaultStatusbarState)
        .toInt();
}

int ReaderConfig::sidebarState() const
{
    return value(ConfigKeys::WindowGroup, ConfigKeys::SidebarState, ConfigKeys::DefaultSidebarState)
        .toInt();
}

double ReaderConfig::lineSpace() const
{
    return value(ConfigKeys::ReadingGroup, ConfigKeys::LineSpace, ConfigKeys::DefaultLineSpace)
        .toDouble();
}

bool ReaderConfig::darkMode() const
{
    return value(ConfigKeys::ReadingGroup, ConfigKeys::DarkMode, ConfigKeys::DefaultDarkMode)
        .toBool();
}

QColor ReaderConfig::textColor() const
{
    return readColor({ConfigKeys::TextColorR, ConfigKeys::TextColorG, ConfigKeys::TextColorB,
                      ConfigKeys::TextColorA},
                     ConfigKeys::DefaultTextColor);
}

void ReaderConfig::setTextColor(const QColor &color) const
{
    writeColor({ConfigKeys::TextColorR, ConfigKeys::TextColorG, ConfigKeys::TextColorB,
                ConfigKeys::TextColorA},
               color);
}

QColor ReaderConfig::backgroundColor() const
{
    return readColor({ConfigKeys::BackgroundColorR, ConfigKeys::BackgroundColorG,
                      ConfigKeys::BackgroundColorB, ConfigKeys::BackgroundColorA},
                     ConfigKeys::DefaultBackgroundColor);
}

void ReaderConfig::setBackgroundColor(const QColor &color) const
{
    writeColor({ConfigKeys::BackgroundColorR, ConfigKeys::BackgroundColorG,
                ConfigKeys::BackgroundColorB, ConfigKeys::BackgroundColorA},
               color);
}

// Red, green, blue and alpha, one key and one access each, in that order; no clamping: an
// out-of-range stored component goes to QColor's setter as it is.
QColor ReaderConfig::readColor(const std::array<QString, 4> &keys, const int defaults[4]) const
{
    QColor color;
    color.setRed(value(ConfigKeys::ReadingGroup, keys[0], defaults[0]).toInt());
    color.setGreen(value(ConfigKeys::ReadingGroup, keys[1], defaults[1]).toInt());
    color.setBlue(value(ConfigKeys::ReadingGroup, keys[2], defaults[2]).toInt());
    color.setAlpha(value(ConfigKeys::ReadingGroup, keys[3], defaults[3]).toInt());
    return color;
}

void ReaderConfig::writeColor(const std::array<QString, 4> &keys, const QColor &color) const
{
    const int components[4] = {color.red(), color.green(), color.blue(), color.alpha()};
    for (int i = 0; i < 4; ++i)
        setValue(ConfigKeys::ReadingGroup, keys[i], components[i]);
}

QString ReaderConfig::searchEngine() const
{
    return value(ConfigKeys::WebGroup, ConfigKeys::SearchEngine, ConfigKeys::DefaultSearchEngine)
        .toString();
}

QString ReaderConfig::chineseScript() const
{
    return value(ConfigKeys::ReadingGroup, ConfigKeys::ChineseScript,
                 ConfigKeys::DefaultChineseScript)
        .toString();
}

namespace
{
// The library key of the file at `path`: its book name; empty, with the log line, when the
// file gets no entry.
QString libraryKey(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug() << path << QObject::tr(" not exists") << "\n";
        return QString();
    }
    // A file called ".txt" has no book name, and an empty key would stand for the whole group.
    const QString name = info.baseName();
    if (name.isEmpty())
        qDebug() << path << QObject::tr(" has no book name, not added") << "\n";
    return name;
}
} // namespace

void ReaderConfig::addBook(const QString &path) const
{
    addBooks(QStringList{path});
}

void ReaderConfig::addBooks(const QStringList &paths) const
{
    // Book names and page titles are keys exactly as they are, as existing settings files
    // hold them: a backslash stays in the key, and a '/' (only a page title can hold one)
    // makes a sub-key, which allKeys() lists and which reads, writes and removals reach by
    // the key itself. A later path of the same book name replaces an earlier one, as one
    // write after the other would.
    QList<QPair<QString, QString>> entries;
    for (const QString &path : paths) {
        const QString name = libraryKey(path);
        if (!name.isEmpty())
            entries.append({name, path});
    }
    if (entries.isEmpty())
        return;
    writeInGroup(ConfigKeys::LibraryGroup, [&](QSettings &settings) {
        for (const auto &entry : qAsConst(entries))
            settings.setValue(entry.first, entry.second);
    });
}

// The current book and its history entry in one change. What is pending when another book is
// made current is the last of the book being left (its page): it is written first, before the
// other book is opened, which could go wrong in any way. At start nothing is pending yet, and
// the first window does not wait for the file.
void ReaderConfig::setCurrentBook(const QString &name) const
{
    if (m_pending && m_batchDepth == 0 && currentBook() != name)
        commit();
    const QString stamp = QDateTime::currentDateTime().toString(ConfigKeys::TimestampFormat);
    write([&](QSettings &settings) {
        settings.beginGroup(ConfigKeys::ReadingGroup);
        settings.setValue(ConfigKeys::CurrentBook, name);
        settings.endGroup();
        settings.beginGroup(ConfigKeys::HistoryGroup);
        settings.setValue(stamp, name);
        settings.endGroup();
    });
}

QString ReaderConfig::currentBook() const
{
    return value(ConfigKeys::ReadingGroup, ConfigKeys::CurrentBook, QString()).toString();
}

QString ReaderConfig::readingHistoryItem(const QString &key) const
{
    return value(ConfigKeys::HistoryGroup, key, QString()).toString();
}

void ReaderConfig::addBookmark(const QString &book, int page, const QString &title) const
{
    if (book.isEmpty())
        return;
    const QString stamp = QDateTime::currentDateTime().toString(ConfigKeys::TimestampFormat);
    setValue(ConfigKeys::BookmarkGroup, bookmarkKey(book, page, title), stamp);
}

QString ReaderConfig::bookmarkKey(const QString &book, int page, const QString &title)
{
    // Joined piece by piece rather than by successive arg() calls: a name or title holding "%1"
    // or "%2" would be taken for a later call's placeholder.
    return book + QLatin1Char('_') + title + QLatin1Char('_') + QString::number(page);
}

int ReaderConfig::bookPosition(const QString &book) const
{
    if (isReservedReadingKey(book))
        return 0;
    // A number beyond int does not convert, as text does not: toInt() would wrap it around
    // (4294967303 would open page 7).
    bool ok = false;
    const qlonglong page = value(ConfigKeys::ReadingGroup, book, 0).toLongLong(&ok);
    if (!ok || page < std::numeric_limits<int>::min() || page > std::numeric_limits<int>::max())
        return 0;
    return int(page);
}

bool ReaderConfig::setBookPosition(const QString &book, int page) const
{
    if (isReservedReadingKey(book))
        return false;
    setValue(ConfigKeys::ReadingGroup, book, page);
    return true;
}

bool ReaderConfig::hasBookPosition(const QString &book) const
{
    return !isReservedReadingKey(book) && value(ConfigKeys::ReadingGroup, book).isValid();
}

QString ReaderConfig::bookEncoding(const QString &book) const
{
    return value(ConfigKeys::EncodingGroup, book, QString()).toString();
}

void ReaderConfig::setBookEncoding(const QString &book, const QString &encoding) const
{
    if (encoding.isEmpty())
        removeKey(ConfigKeys::EncodingGroup, book);
    else if (!book.isEmpty())
        setValue(ConfigKeys::EncodingGroup, book, encoding);
}

QString ReaderConfig::bookHeadings(const QString &book) const
{
    return value(ConfigKeys::HeadingsGroup, book, QString()).toString();
}

void ReaderConfig::setBookHeadings(const QString &book, const QString &rule) const
{
    if (rule.isEmpty())
        removeKey(ConfigKeys::HeadingsGroup, book);
    else if (!book.isEmpty())
        setValue(ConfigKeys::HeadingsGroup, book, rule);
}

bool ReaderConfig::isReservedReadingKey(const QString &name)
{
    static const QStringList reserved = {
        ConfigKeys::CurrentBook,      ConfigKeys::FontFamily,       ConfigKeys::FontSize,
        ConfigKeys::LineSpace,        ConfigKeys::CharacterSpace,   ConfigKeys::ParagraphSpace,
        ConfigKeys::RemoveEmptyLine,  ConfigKeys::DarkMode,         ConfigKeys::TextColorR,
        ConfigKeys::TextColorG,       ConfigKeys::TextColorB,       ConfigKeys::TextColorA,
        ConfigKeys::BackgroundColorR, ConfigKeys::BackgroundColorG, ConfigKeys::BackgroundColorB,
        ConfigKeys::BackgroundColorA, ConfigKeys::ChineseScript,
    };
    return name.isEmpty() || reserved.contains(name);
}

ReaderConfig::Place ReaderConfig::bookPlace(const QString &book) const
{
    Place place;
    if (book.isEmpty())
        return place;
    // "page:offset", both decimal and not negative; anything else is no place.
    const QString stored = value(ConfigKeys::OffsetGroup, book, QString()).toString();
    const int colon = stored.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return place;
    bool pageOk = false;
    bool offsetOk = false;
    const int page = stored.leftRef(colon).toInt(&pageOk, 10);
    const int offset = stored.midRef(colon + 1).toInt(&offsetOk, 10);
    if (!pageOk || !offsetOk || page < 0 || offset < 0)
        return place;
    place.valid = true;
    place.page = page;
    place.offset = offset;
    return place;
}

bool ReaderConfig::setBookPlace(const QString &book, int page, int offset) const
{
    // An empty key would stand for the whole group.
    if (book.isEmpty() || page < 0 || offset < 0)
        return false;
    setValue(ConfigKeys::OffsetGroup, book,
             QString::number(page) + QLatin1Char(':') + QString::number(offset));
    return true;
}
