// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file of any bytes, read as the reader reads it: every typed accessor, the stored
// pages through the book's own loading, the bookmark keys by the bookmark list's rules and the
// stored key sequences by the window's. Reading never changes the file, and a write keeps
// every value the file held.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSettings>
#include <QTemporaryDir>

#include "core/book/bookbrowser.h"
#include "storedbook.h"
#include "gui/dialogs/bookmarks.h"
#include "fuzzcheck.h"
#include "core/settings/readerconfig.h"
#include "gui/window/windowcommands.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

namespace
{

std::unique_ptr<QTemporaryDir> scratch;
QString settingsPath;
qint64 generation = 0;
constexpr int MaxCheckedBooks = 16;
const QString WrittenBook = QStringLiteral("fuzz-written-book");

QStringList keysOf(ReaderConfig *config, const QString &group)
{
    const QStringList children = config->childKeys(group);
    const QStringList all = config->allKeys(group);
    for (const QString &key : children)
        FUZZ_CHECK(all.contains(key));
    return all;
}

void checkBookmarkKey(const QString &key, const QStringList &library)
{
    const Bookmarks::Key parsed = Bookmarks::parseKey(key, library);
    if (!parsed.readable)
        return;
    FUZZ_CHECK(!parsed.bookName.isEmpty() && !parsed.pageIndex.isEmpty());
    const QStringList fields = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (fields.size() == 3) {
        FUZZ_CHECK(fields == QStringList({parsed.bookName, parsed.pageTitle, parsed.pageIndex}));
    } else {
        // Read from both ends: the whole key, a book of the library, only digits at the end.
        FUZZ_CHECK(key == parsed.bookName + QLatin1Char('_') + parsed.pageTitle + QLatin1Char('_') +
                              parsed.pageIndex);
        FUZZ_CHECK(library.contains(parsed.bookName));
        for (const QChar c : parsed.pageIndex)
            FUZZ_CHECK(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    bool ok = false;
    parsed.pageIndex.toInt(&ok, 10);
}

// A book opened by this name loads its stored page as the reader keeps it: in int, never
// the largest (its page number must fit), 0 for a name that is a reading setting.
void checkPositionLoad(ReaderConfig *config, const QString &name)
{
    const QString current = config->currentBook();
    const QString effective = name.isEmpty() ? current : name;
    // A book the file gives a path would be opened from wherever that points.
    if (!config->value(ConfigKeys::LibraryGroup, effective, QString()).toString().isEmpty())
        return;
    const StoredBook book(name);
    FUZZ_CHECK(book.bookName == effective);
    FUZZ_CHECK(book.pageTitles.isEmpty() && !book.textCodec);
    if (effective.isEmpty()) {
        FUZZ_CHECK(book.currentPage == 0);
        return;
    }
    const int stored = config->bookPosition(effective);
    if (ReaderConfig::isReservedReadingKey(effective))
        FUZZ_CHECK(stored == 0);
    FUZZ_CHECK(book.currentPage == qMin(stored, std::numeric_limits<int>::max() - 1));
}

// A key of one of the reader's groups, as the reader can write it. The settings layer reads a
// group or key name with an empty part ("=value", "[a\\\\b]") but cannot write such a name back,
// and the reader never makes one.
bool isReadersKey(const QString &key)
{
    static const QStringList groups = {ConfigKeys::WindowGroup,  ConfigKeys::ReadingGroup,
                                       ConfigKeys::WebGroup,     ConfigKeys::LibraryGroup,
                                       ConfigKeys::HistoryGroup, ConfigKeys::BookmarkGroup,
                                       ConfigKeys::ShotcutsGroup};
    const QStringList parts = key.split(QLatin1Char('/'));
    return parts.size() >= 2 && groups.contains(parts.first()) && !parts.contains(QString());
}

QByteArray fileBytes()
{
    QFile file(settingsPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    scratch = std::make_unique<QTemporaryDir>(scratchTemplate());
    if (!scratch->isValid())
        std::abort();
    // Never the user's own settings. A stored value may be any type the settings layer
    // knows, images too, which need the application a window has.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch->filePath(QStringLiteral("config"))));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run, never destroyed: the platform it loads is Qt's to tidy up.
    new QGuiApplication(*argc, *argv);
    // The settings layer's warnings about odd keys are expected here, run after run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    settingsPath = scratch->filePath(QStringLiteral("config/quorvel/quorvel-bramoli.conf"));
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
    ReaderConfig::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(settingsPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(input) != input.size())
            std::abort();
        // The settings layer keeps a parsed file while its size and time stay the same: every
        // input gets a time of its own.
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++generation),
                         QFileDevice::FileModificationTime);
    }

    ReaderConfig *config = ReaderConfig::Instance();
    using namespace ConfigKeys;
    config->windowSize();
    config->toolbarState();
    config->statusbarState();
    config->sidebarState();
    config->lineSpace();
    config->darkMode();
    config->textColor();
    config->backgroundColor();
    config->searchEngine();
    config->value(WindowGroup, State, DefaultState).toInt();
    config->value(WindowGroup, SidebarWidth, DefaultSidebarWidth).toInt();
    config->value(ReadingGroup, FontFamily, DefaultFontFamily).toString();
    config->value(ReadingGroup, FontSize, DefaultFontSize).toDouble();
    config->value(ReadingGroup, CharacterSpace, DefaultCharacterSpace).toDouble();
    config->value(ReadingGroup, ParagraphSpace, DefaultParagraphSpace).toInt();
    config->value(ReadingGroup, RemoveEmptyLine, DefaultRemoveEmptyLine).toBool();
    config->value(WebGroup, TranslateEngine, DefaultTranslateEngine).toString();

    const QStringList library = keysOf(config, LibraryGroup);
    for (const QString &key : keysOf(config, HistoryGroup))
        config->readingHistoryItem(key);
    for (const QString &key : keysOf(config, BookmarkGroup))
        checkBookmarkKey(key, library);
    for (const QString &key : keysOf(config, ShotcutsGroup)) {
        const QKeySequence sequence =
            storedKeySequence(config->value(ShotcutsGroup, key, QString()).toString());
        for (int i = 0; i < sequence.count(); ++i)
            FUZZ_CHECK((sequence[i] & ~Qt::KeyboardModifierMask) != Qt::Key_unknown);
    }

    checkPositionLoad(config, QString());
    const QStringList reading = keysOf(config, ReadingGroup);
    for (int i = 0; i < reading.size() && i < MaxCheckedBooks; ++i)
        checkPositionLoad(config, reading.at(i));

    // Every key with its value as read, for the write below.
    QMap<QString, QVariant> before;
    {
        QSettings settings(config->organizationName(), config->applicationName());
        for (const QString &key : settings.allKeys())
            before.insert(key, settings.value(key));
    }
    FUZZ_CHECK(fileBytes() == input);

    // One position stored, as a page turn stores it: every other value stays.
    config->setBookPosition(WrittenBook, 1);
    FUZZ_CHECK(config->bookPosition(WrittenBook) == 1);
    QSettings settings(config->organizationName(), config->applicationName());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!isReadersKey(it.key()) || it.key() == ReadingGroup + QLatin1Char('/') + WrittenBook)
            continue;
        const bool kept =
            settings.contains(it.key()) &&
            (it.value().userType() != QMetaType::QString || settings.value(it.key()) == it.value());
        if (!kept)
            std::fprintf(stderr, "lost: %s\n", qPrintable(it.key()));
        FUZZ_CHECK(kept);
    }
    return 0;
}
