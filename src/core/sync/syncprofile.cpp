// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sync/syncprofile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QSysInfo>
#include <QUuid>

#include "core/book/bookfingerprint.h"
#include "core/settings/chapterrulestore.h"
#include "core/settings/cleaningrulestore.h"
#include "core/settings/readerconfig.h"
#include "core/settings/synckeys.h"
#include "core/settings/typesettingkeys.h"

#include <algorithm>

namespace
{
// Carries a book's reading state and shared settings between the settings file and the records
// that are synced. Library names lead to paths and paths to fingerprints, and the fingerprint
// names the small state file that holds the last record of a book. localRecord() compares the
// settings with that record to work out when something changed, then stores the new one; apply()
// writes a merged record into the settings and stores it with its merged times, so the next
// localRecord() sees nothing new. localSettings() and applySettings() work the same way on
// settings.json. Fingerprints are cached in memory and reach the disk when flush() is called.
const QString RecordKey = QStringLiteral("record");
const QString ObservedKey = QStringLiteral("observed");
const QString HistoryCutoffKey = QStringLiteral("historyCutoff");
const QString DismissedMachineKey = QStringLiteral("dismissedMachine");
const QString DismissedTimeKey = QStringLiteral("dismissedTime");

// A stored timestamp ("yyyyMMddHHmmss", local time) as milliseconds; 0 when it is none.
qint64 stampTime(const QString &stamp)
{
    const QDateTime when = QDateTime::fromString(stamp, ConfigKeys::TimestampFormat);
    return when.isValid() ? when.toMSecsSinceEpoch() : 0;
}

// The inverse of stampTime(), down to the second: the milliseconds are dropped, so two moments
// within one second give the same text.
QString timeStamp(qint64 when)
{
    return QDateTime::fromMSecsSinceEpoch(when).toString(ConfigKeys::TimestampFormat);
}

// Takes 8 to 64 letters, digits and hyphens; the 36-character UUID that machineId() makes fits.
bool validMachineId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9-]{8,64}$"));
    return pattern.match(id).hasMatch();
}

// A fingerprint names a file in the state folder and on the server: only what
// bookFingerprint() makes ("SIZE-HEX") is taken.
bool validFingerprint(const QString &fingerprint)
{
    // The pattern has no place for a slash or a dot, so the path statePath() builds from a match
    // stays inside the books folder.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,20}-[0-9a-f]{16,128}$"));
    return pattern.match(fingerprint).hasMatch();
}

// A file that is missing, unreadable or above 64 MiB gives empty bytes. These parse to an empty
// JSON object, so callers go on as if nothing had been stored yet.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return QByteArray();
    return file.readAll();
}

// QSaveFile writes to a temporary file and replaces the old one at commit(). When opening or
// writing fails, commit() is not reached and the former content stays. The folder is made first,
// as it does not exist before the first write.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A bookmark key of the book `name`: "name_title_page", the title not empty.
struct MarkKey {
    QString key;
    int page = 0;
    QString title;
};

// The title may hold underscores itself, so the page is whatever follows the last one. For the
// book "a", the key "a_b_title_3" has the lead "a_", its last separator at index 9, and so the
// title "b_title" and page 3.
std::optional<MarkKey> parseMarkKey(const QString &key, const QString &name)
{
    const QString lead = name + QLatin1Char('_');
    if (!key.startsWith(lead))
        return std::nullopt;
    const int lastSeparator = key.lastIndexOf(QLatin1Char('_'));
    // In "a_3" the last underscore, at index 1, is the one that ends the lead "a_" (size 2), so
    // there is no title between name and page. "a__3" passes here and is turned away below for its
    // empty title.
    if (lastSeparator < lead.size())
        return std::nullopt;
    bool ok = false;
    const QString number = key.mid(lastSeparator + 1);
    const int page = number.toInt(&ok, 10);
    // toInt() would also take "03" or "+3". Comparing with the number written back lets through
    // just the form from which the same key can be built again.
    if (!ok || page < 0 || number != QString::number(page))
        return std::nullopt;
    const QString title = key.mid(lead.size(), lastSeparator - lead.size());
    if (title.isEmpty())
        return std::nullopt;
    return MarkKey{key, page, title};
}
// What a settings part is made of: whole groups, and single keys ("Group/Key") of groups that
// hold other things too.
struct PartKeys {
    QStringList groups;
    QStringList keys;
};

// Appearance names its reading keys one by one, so other keys of that group are neither sent nor
// removed when the part is applied. An unknown part gives two empty lists, which localSettings()
// and applySettings() take as the sign to skip it.
PartKeys partKeys(const QString &part)
{
    if (part == SyncProfile::AppearancePart) {
        PartKeys appearance{{TypesettingKeys::Group}, {}};
        for (const QString &key :
             {ConfigKeys::FontFamily, ConfigKeys::FontSize, ConfigKeys::LineSpace,
              ConfigKeys::CharacterSpace, ConfigKeys::ParagraphSpace, ConfigKeys::RemoveEmptyLine,
              ConfigKeys::DarkMode, ConfigKeys::TextColorR, ConfigKeys::TextColorG,
              ConfigKeys::TextColorB, ConfigKeys::TextColorA, ConfigKeys::BackgroundColorR,
              ConfigKeys::BackgroundColorG, ConfigKeys::BackgroundColorB,
              ConfigKeys::BackgroundColorA, ConfigKeys::ChineseScript})
            appearance.keys.append(ConfigKeys::ReadingGroup + QLatin1Char('/') + key);
        return appearance;
    }
    if (part == SyncProfile::RulesPart)
        return PartKeys{{ChapterRuleKeys::Group, CleaningKeys::Group}, {}};
    return PartKeys();
}

// Filters keys that arrive in a merged record, so that a part can write nothing outside its own
// groups and keys. The group is what stands before the first slash; a key with no slash, or with
// nothing before or after it, belongs nowhere.
bool belongsTo(const PartKeys &part, const QString &groupKey)
{
    const int slash = groupKey.indexOf(QLatin1Char('/'));
    if (slash <= 0 || slash == groupKey.size() - 1)
        return false;
    return part.groups.contains(groupKey.left(slash)) || part.keys.contains(groupKey);
}

// A stored value as it travels: a list of strings stays a list, the rest is text (the settings
// file keeps numbers and truth values as text, and reads them back from it).
std::optional<QJsonValue> shareable(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
    if (!value.canConvert<QString>())
        return std::nullopt;
    return QJsonValue(value.toString());
}

// The inverse of shareable(). toString() gives an empty string for a JSON number or truth value,
// which is why shareable() sends these as text.
QVariant storable(const QJsonValue &value)
{
    if (!value.isArray())
        return value.toString();
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}
} // namespace

const QString SyncProfile::AppearancePart = QStringLiteral("appearance");
const QString SyncProfile::RulesPart = QStringLiteral("rules");

SyncProfile::SyncProfile(const ReaderConfig &config) : m_config(config) {}

// Makes and stores an id on first use, or when the stored one does not have the expected form;
// later calls return the stored one. The id has to stay the same, since merging and dismissed
// offers tell machines apart by it.
QString SyncProfile::machineId() const
{
    const QString stored = m_config.value(SyncKeys::SyncGroup, SyncKeys::MachineId).toString();
    if (validMachineId(stored))
        return stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_config.setValue(SyncKeys::SyncGroup, SyncKeys::MachineId, made);
    return made;
}

// Takes the name from the settings, else the host name, else the first 8 characters of the machine
// id; a valid id has at least that many.
QString SyncProfile::machineName() const
{
    const QString stored =
        m_config.value(SyncKeys::SyncGroup, SyncKeys::MachineName).toString().trimmed();
    if (!stored.isEmpty())
        return stored;
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? machineId().left(8) : host;
}

// A folder beside the settings file: for an application named "reader" it is "reader-sync". It
// holds the fingerprint cache, the pending list, the settings state and a books folder with one
// file for each fingerprint.
QString SyncProfile::stateDirectory() const
{
    return QFileInfo(m_config.fileName()).absolutePath() + QLatin1Char('/') +
           m_config.applicationName() + QStringLiteral("-sync");
}

// One access for a whole group: the history and the bookmarks can hold thousands of keys, and
// an access per key would open the settings file thousands of times.
QHash<QString, QVariant> SyncProfile::groupValues(const QString &group) const
{
    QSettings settings(m_config.organizationName(), m_config.applicationName());
    settings.beginGroup(group);
    QHash<QString, QVariant> values;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        values.insert(key, settings.value(key));
    return values;
}

QVector<SyncProfile::Book> SyncProfile::libraryBooks() const
{
    const QHash<QString, QVariant> library = groupValues(ConfigKeys::LibraryGroup);
    QVector<Book> books;
    books.reserve(library.size());
    for (auto entry = library.cbegin(); entry != library.cend(); ++entry)
        books.append(Book{entry.key(), entry.value().toString()});
    // A QHash has no fixed order; sorting by name gives callers the same order on every run.
    std::sort(books.begin(), books.end(),
              [](const Book &a, const Book &b) { return a.name < b.name; });
    return books;
}

QString SyncProfile::bookPath(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    return m_config.value(ConfigKeys::LibraryGroup, name).toString();
}

// Reads the cache once, at the first fingerprint asked for. The flag is set before reading, so a
// missing or broken file is not read again for each book.
void SyncProfile::loadFingerprints()
{
    if (m_fingerprintsLoaded)
        return;
    m_fingerprintsLoaded = true;
    const QJsonObject stored =
        QJsonDocument::fromJson(
            readSmallFile(stateDirectory() + QStringLiteral("/fingerprints.json")))
            .object();
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
        const QJsonObject fields = entry.value().toObject();
        const QString value = fields.value(QStringLiteral("fingerprint")).toString();
        if (!validFingerprint(value))
            continue;
        // An entry without a size gets -1, which no real file has, so fingerprint() works it out
        // anew. JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above
        // these sizes and millisecond times.
        m_fingerprints.insert(
            entry.key(),
            Fingerprint{qint64(fields.value(QStringLiteral("size")).toDouble(-1)),
                        qint64(fields.value(QStringLiteral("modified")).toDouble()), value});
    }
}

void SyncProfile::flush()
{
    if (!m_fingerprintsChanged)
        return;
    QJsonObject stored;
    for (auto entry = m_fingerprints.cbegin(); entry != m_fingerprints.cend(); ++entry)
        stored.insert(entry.key(),
                      QJsonObject{{QStringLiteral("size"), double(entry->size)},
                                  {QStringLiteral("modified"), double(entry->modified)},
                                  {QStringLiteral("fingerprint"), entry->value}});
    // The flag is cleared only once the file is written; after a failure the next flush() tries
    // again.
    if (writeFile(stateDirectory() + QStringLiteral("/fingerprints.json"),
                  QJsonDocument(stored).toJson(QJsonDocument::Compact)))
        m_fingerprintsChanged = false;
}

// The cache is keyed by path, and an entry counts while both the size and the modification time of
// the file match. The result is empty when the book is not in the library, its file is missing, or
// bookFingerprint() gives something of another form; callers have to allow for that.
QString SyncProfile::fingerprint(const QString &name)
{
    const QString path = bookPath(name);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    loadFingerprints();
    // Size and time are taken before the content is read. If the file changes during the reading,
    // the entry carries the earlier figures, fails to match next time and is worked out again.
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const auto known = m_fingerprints.constFind(path);
    if (known != m_fingerprints.cend() && known->size == size && known->modified == modified)
        return known->value;
    const QString value = bookFingerprint(path);
    if (!validFingerprint(value))
        return QString();
    m_fingerprints.insert(path, Fingerprint{size, modified, value});
    m_fingerprintsChanged = true;
    return value;
}

// The same content can be in the library under several names, and all of them are returned, in
// name order. An empty fingerprint has to be refused first, because fingerprint() returns an empty
// string for each book whose file is missing and those would all match. Each library book may have
// its fingerprint worked out here, so the first call can be slow.
QStringList SyncProfile::booksWithFingerprint(const QString &fingerprint)
{
    QStringList names;
    if (fingerprint.isEmpty())
        return names;
    for (const Book &book : libraryBooks()) {
        if (this->fingerprint(book.name) == fingerprint)
            names.append(book.name);
    }
    return names;
}

QString SyncProfile::statePath(const QString &fingerprint) const
{
    return stateDirectory() + QStringLiteral("/books/") + fingerprint + QStringLiteral(".json");
}

// A bad fingerprint or a missing file gives a default State, so callers need no case for a book
// seen for the first time.
SyncProfile::State SyncProfile::loadState(const QString &fingerprint) const
{
    State state;
    if (!validFingerprint(fingerprint))
        return state;
    const QJsonObject stored =
        QJsonDocument::fromJson(readSmallFile(statePath(fingerprint))).object();
    state.record = SyncRecord::fromJsonObject(stored.value(RecordKey).toObject());
    // A record that names another book is dropped, while the other fields of the state are still
    // read.
    if (state.record && state.record->fingerprint != fingerprint)
        state.record.reset();
    state.observed = qint64(stored.value(ObservedKey).toDouble());
    state.historyCutoff = qint64(stored.value(HistoryCutoffKey).toDouble());
    state.dismissedMachine = stored.value(DismissedMachineKey).toString();
    state.dismissedTime = qint64(stored.value(DismissedTimeKey).toDouble());
    return state;
}

// The whole file is replaced, so a caller has to start from loadState() and change what it needs;
// a State built from nothing would lose the history cutoff and the dismissed offer.
void SyncProfile::saveState(const QString &fingerprint, const State &state) const
{
    if (!validFingerprint(fingerprint))
        return;
    QJsonObject stored{{ObservedKey, double(state.observed)},
                       {HistoryCutoffKey, double(state.historyCutoff)}};
    if (state.record)
        stored.insert(RecordKey, state.record->toJsonObject());
    if (!state.dismissedMachine.isEmpty()) {
        stored.insert(DismissedMachineKey, state.dismissedMachine);
        stored.insert(DismissedTimeKey, double(state.dismissedTime));
    }
    writeFile(statePath(fingerprint), QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

std::optional<SyncRecord> SyncProfile::storedRecord(const QString &fingerprint) const
{
    return loadState(fingerprint).record;
}

// The bookmark keys of `name` among `keys`: a key that also reads as a bookmark of a longer
// library name ("a_b_title_3" for the books "a" and "a_b") is the longer one's.
QStringList SyncProfile::bookmarkTitlesKeys(const QString &name, const QStringList &keys) const
{
    // A longer name can claim the same key only if it continues this one with an underscore: "a_b"
    // competes with "a", but "ab" does not.
    QStringList longer;
    for (const Book &book : libraryBooks()) {
        if (book.name.size() > name.size() && book.name.startsWith(name + QLatin1Char('_')))
            longer.append(book.name);
    }
    QStringList mine;
    for (const QString &key : keys) {
        if (!parseMarkKey(key, name))
            continue;
        // The longer name must be able to read the key as a whole bookmark. "a_b_3" has no title
        // left for the book "a_b", so it stays with "a" as the title "b" on page 3.
        const bool other = std::any_of(longer.cbegin(), longer.cend(), [&](const QString &book) {
            return parseMarkKey(key, book).has_value();
        });
        if (!other)
            mine.append(key);
    }
    return mine;
}

// The settings hold the position, encoding and headings without a time of change, so each is
// compared with the last stored record: an equal value keeps its old time, a different one gets
// the time worked out in `changed`. The result is saved as the new state before it is returned, so
// each call is the base for the next.
SyncRecord SyncProfile::localRecord(const QString &name, const QString &fingerprint, qint64 now,
                                    Moment moment)
{
    State state = loadState(fingerprint);
    // This refers into `state`, so state.record must not be assigned until the comparisons below
    // are done.
    const std::optional<SyncRecord> &before = state.record;

    SyncRecord record;
    record.fingerprint = fingerprint;
    record.machineId = machineId();
    record.machineName = machineName();
    record.bookName = name;

    const QHash<QString, QVariant> openings = groupValues(ConfigKeys::HistoryGroup);
    for (auto entry = openings.cbegin(); entry != openings.cend(); ++entry) {
        if (entry.value().toString() != name)
            continue;
        const qint64 when = stampTime(entry.key());
        if (when > 0)
            record.history.append(when);
    }
    // The order matters twice: std::unique drops only neighbours that are equal, and the binary
    // search below needs sorted times.
    std::sort(record.history.begin(), record.history.end());
    record.history.erase(std::unique(record.history.begin(), record.history.end()),
                         record.history.end());

    // Openings that were here and are gone were cleared by the user: the other machines' copies
    // of them are not brought back.
    if (before) {
        // The cutoff rises to the newest opening that has gone. With 100, 200 and 300 in the last
        // record and 100 and 300 here now, it becomes 200, and apply() then skips every merged
        // opening at or before 200.
        for (qint64 when : before->history) {
            if (when > state.historyCutoff &&
                !std::binary_search(record.history.cbegin(), record.history.cend(), when))
                state.historyCutoff = when;
        }
    }

    // When an unseen change happened: see the header.
    // An opening in the last minute is the one that is happening.
    qint64 lastOpening = 0;
    for (qint64 when : record.history) {
        if (moment != Moment::Opening || when < now - 60 * 1000)
            lastOpening = std::max(lastOpening, when);
    }
    // On leaving, a change counts as made now. Otherwise it is dated to the last sign of use here,
    // the later of the last opening and the last record: an opening at 500000 and a record at
    // 300000 give 500000. Using `now` would let an old change beat newer ones from other machines.
    // The floor of 1 keeps it apart from 0, which means never set.
    const qint64 changed =
        moment == Moment::Leaving ? now : std::max<qint64>({lastOpening, state.observed, 1});

    if (m_config.hasBookPosition(name)) {
        record.page = std::max(0, m_config.bookPosition(name));
        const ReaderConfig::Place place = m_config.bookPlace(name);
        // An offset has meaning only on its own page. With the book at page 12 and a place stored
        // for page 10, the offset is -1, not known.
        record.offset = place.valid && place.page == record.page ? place.offset : -1;
        const bool seen = before && before->hasPosition() && before->page == record.page &&
                          before->offset == record.offset;
        record.positionTime = seen ? before->positionTime : changed;
    }

    // An empty encoding that never had a time is left unset and takes no part in a merge. One that
    // was set before and is now empty counts as a change and gets a time, so that clearing a
    // choice reaches the other machines too. The headings below follow the same rule.
    record.encoding = m_config.bookEncoding(name);
    if (before && before->encodingTime > 0 && before->encoding == record.encoding)
        record.encodingTime = before->encodingTime;
    else if (!record.encoding.isEmpty() || (before && before->encodingTime > 0))
        record.encodingTime = changed;
    record.headings = m_config.bookHeadings(name);
    if (before && before->headingsTime > 0 && before->headings == record.headings)
        record.headingsTime = before->headingsTime;
    else if (!record.headings.isEmpty() || (before && before->headingsTime > 0))
        record.headingsTime = changed;

    const QHash<QString, QVariant> marks = groupValues(ConfigKeys::BookmarkGroup);
    for (const QString &key : bookmarkTitlesKeys(name, marks.keys())) {
        // The result can be taken without a check because bookmarkTitlesKeys() returns only keys
        // that parse for this name.
        const MarkKey mark = *parseMarkKey(key, name);
        qint64 when = stampTime(marks.value(key).toString());
        if (when <= 0)
            when = changed;
        record.bookmarks.append(SyncBookmark{mark.page, mark.title, when, false});
    }
    if (before) {
        // A removed bookmark stays in the record as a tombstone, or the other machines would bring
        // it back. An older tombstone keeps its first time; renewing it with each record would
        // make it beat a later add elsewhere.
        for (const SyncBookmark &old : before->bookmarks) {
            const bool present =
                std::any_of(record.bookmarks.cbegin(), record.bookmarks.cend(),
                            [&](const SyncBookmark &mark) { return mark.sameMark(old); });
            if (present)
                continue;
            // Gone since the last record: removed here, unless it was a tombstone already.
            record.bookmarks.append(
                SyncBookmark{old.page, old.title, old.removed ? old.time : changed, true});
        }
    }
    std::sort(record.bookmarks.begin(), record.bookmarks.end(),
              [](const SyncBookmark &a, const SyncBookmark &b) {
                  return a.page != b.page ? a.page < b.page : a.title < b.title;
              });

    state.record = record;
    // The larger of the two, so a clock that was set back does not move `observed` back with it.
    state.observed = std::max(now, state.observed);
    saveState(fingerprint, state);
    return record;
}

// Writes what differs and reports what was changed. Bookmark times are compared with stamps made
// here and written as such, so the merged record has to be on this machine's clock, as
// withClockShifted() makes it.
SyncProfile::Applied SyncProfile::apply(const QString &name, const SyncRecord &merged,
                                        bool withPosition)
{
    Applied applied;
    if (name.isEmpty() || !validFingerprint(merged.fingerprint))
        return applied;
    State state = loadState(merged.fingerprint);
    // Starting from the stored record keeps the parts this merge does not decide.
    SyncRecord kept = state.record.value_or(SyncRecord());
    kept.fingerprint = merged.fingerprint;

    if (withPosition && merged.hasPosition())
        applied.position = writePosition(name, merged.page, merged.offset);
    // The state takes the merged position only when the settings were given it as well. Otherwise
    // the next localRecord() would find the settings differing from the state and date the old
    // position as a new change.
    if (withPosition && merged.hasPosition() && !ReaderConfig::isReservedReadingKey(name)) {
        kept.page = merged.page;
        kept.offset = merged.offset;
        kept.positionTime = merged.positionTime;
    }
    // A time of 0 means that no machine set an encoding, and the local one stays. An empty
    // encoding with a time is a decision and clears the local one. The time is kept even when the
    // values agree already.
    if (merged.encodingTime > 0) {
        if (m_config.bookEncoding(name) != merged.encoding) {
            m_config.setBookEncoding(name, merged.encoding);
            applied.encoding = true;
        }
        kept.encoding = merged.encoding;
        kept.encodingTime = merged.encodingTime;
    }
    if (merged.headingsTime > 0) {
        if (m_config.bookHeadings(name) != merged.headings) {
            m_config.setBookHeadings(name, merged.headings);
            applied.headings = true;
        }
        kept.headings = merged.headings;
        kept.headingsTime = merged.headingsTime;
    }

    // Bookmarks and openings can be many: one access writes them all.
    const QHash<QString, QVariant> marks = groupValues(ConfigKeys::BookmarkGroup);
    const QHash<QString, QVariant> history = groupValues(ConfigKeys::HistoryGroup);
    QHash<QString, QString> markWrites;
    QStringList markRemovals;
    for (const SyncBookmark &mark : merged.bookmarks) {
        const QString key = ReaderConfig::bookmarkKey(name, mark.page, mark.title);
        // A title that does not come back as itself from the key ("3_x" read as title "3") is
        // not written: it would be read here as another bookmark.
        const std::optional<MarkKey> parsed = parseMarkKey(key, name);
        if (!parsed || parsed->page != mark.page || parsed->title != mark.title)
            continue;
        const auto present = marks.constFind(key);
        if (!mark.removed && present == marks.cend()) {
            markWrites.insert(key, timeStamp(mark.time));
            ++applied.bookmarksAdded;
        } else if (mark.removed && present != marks.cend()) {
            const qint64 here = stampTime(present->toString());
            // A bookmark made here after the removal survives: stamped 12:00:05, it is left alone
            // by a removal of 12:00:03. At equal times the removal wins, as it does in the merge.
            if (here <= mark.time) {
                markRemovals.append(key);
                ++applied.bookmarksRemoved;
            }
        }
    }
    // The whole merged list is kept, tombstones included, so that the next record from here passes
    // the removals on.
    kept.bookmarks = merged.bookmarks;
    QHash<QString, QString> historyWrites;
    for (qint64 when : merged.history) {
        if (when <= state.historyCutoff)
            continue;
        const QString key = timeStamp(when);
        // The key is the second alone, shared by all books, so an entry already there is not
        // overwritten. Only openings that are written join the kept history; localRecord() would
        // take one missing from the settings as cleared and raise the cutoff.
        if (!history.contains(key) && !historyWrites.contains(key)) {
            historyWrites.insert(key, name);
            kept.history.append(when);
            ++applied.historyAdded;
        }
    }
    std::sort(kept.history.begin(), kept.history.end());
    kept.history.erase(std::unique(kept.history.begin(), kept.history.end()), kept.history.end());

    if (!markWrites.isEmpty() || !markRemovals.isEmpty() || !historyWrites.isEmpty()) {
        QSettings settings(m_config.organizationName(), m_config.applicationName());
        settings.beginGroup(ConfigKeys::BookmarkGroup);
        for (auto write = markWrites.cbegin(); write != markWrites.cend(); ++write)
            settings.setValue(write.key(), write.value());
        for (const QString &key : markRemovals)
            settings.remove(key);
        settings.endGroup();
        settings.beginGroup(ConfigKeys::HistoryGroup);
        for (auto write = historyWrites.cbegin(); write != historyWrites.cend(); ++write)
            settings.setValue(write.key(), write.value());
        settings.endGroup();
    }

    // What the book's entries now hold, with the merge's times, so that the next record here
    // does not take the applied values for changes of its own.
    state.record = kept;
    saveState(merged.fingerprint, state);
    return applied;
}

// The page, and the place in it when one is known; a place stored for another page is left, as
// the view only uses a place at its own page.
bool SyncProfile::writePosition(const QString &name, int page, int offset)
{
    if (ReaderConfig::isReservedReadingKey(name))
        return false;
    bool written = false;
    // Each value is written only when it differs, so a true result means that something changed. A
    // negative offset is not known and leaves the stored place alone.
    if (!m_config.hasBookPosition(name) || m_config.bookPosition(name) != page) {
        m_config.setBookPosition(name, page);
        written = true;
    }
    const ReaderConfig::Place place = m_config.bookPlace(name);
    if (offset >= 0 && !(place.valid && place.page == page && place.offset == offset)) {
        m_config.setBookPlace(name, page, offset);
        written = true;
    }
    return written;
}

// Takes over a position by itself, without the rest of a merge. The state gets the given time even
// if the settings held the position already, so that localRecord() goes on reporting that time.
// False means either refused or nothing to change.
bool SyncProfile::applyPosition(const QString &name, const QString &fingerprint, int page,
                                int offset, qint64 time)
{
    if (name.isEmpty() || !validFingerprint(fingerprint) || time <= 0 ||
        ReaderConfig::isReservedReadingKey(name))
        return false;
    const bool written = writePosition(name, page, offset);
    State state = loadState(fingerprint);
    SyncRecord kept = state.record.value_or(SyncRecord());
    kept.fingerprint = fingerprint;
    kept.page = page;
    kept.offset = offset;
    kept.positionTime = time;
    state.record = kept;
    saveState(fingerprint, state);
    return written;
}

// The names share one state file, and each apply() starts from what the one before it saved.
// Bookmarks are counted for each name, but an opening is written under the first name only, since
// its key then exists for the others.
SyncProfile::Applied SyncProfile::applyToLibrary(const SyncRecord &merged, bool withPosition)
{
    Applied total;
    for (const QString &name : booksWithFingerprint(merged.fingerprint)) {
        const Applied one = apply(name, merged, withPosition);
        total.position |= one.position;
        total.encoding |= one.encoding;
        total.headings |= one.headings;
        total.bookmarksAdded += one.bookmarksAdded;
        total.bookmarksRemoved += one.bookmarksRemoved;
        total.historyAdded += one.historyAdded;
    }
    return total;
}

// One dismissal is kept for each book; a new one replaces it.
void SyncProfile::dismissOffer(const QString &fingerprint, const QString &machineId,
                               qint64 positionTime)
{
    State state = loadState(fingerprint);
    state.dismissedMachine = machineId;
    state.dismissedTime = positionTime;
    saveState(fingerprint, state);
}

bool SyncProfile::offerDismissed(const QString &fingerprint, const QString &machineId,
                                 qint64 positionTime) const
{
    const State state = loadState(fingerprint);
    // Machine and time must both match, so a later position from the same machine is offered
    // again. Without the check for an empty id, a state with no dismissal would match an empty id
    // with time 0.
    return !machineId.isEmpty() && state.dismissedMachine == machineId &&
           state.dismissedTime == positionTime;
}

QHash<QString, QString> SyncProfile::pendingBooks() const
{
    QHash<QString, QString> pending;
    const QJsonObject stored =
        QJsonDocument::fromJson(readSmallFile(stateDirectory() + QStringLiteral("/pending.json")))
            .object();
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
        if (validFingerprint(entry.key()) && entry.value().isString())
            pending.insert(entry.key(), entry.value().toString());
    }
    return pending;
}

void SyncProfile::setPending(const QString &fingerprint, const QString &name, bool pending)
{
    if (!validFingerprint(fingerprint))
        return;
    QHash<QString, QString> books = pendingBooks();
    // Nothing is written when the list already says what is asked: the same name is pending, or
    // the book to remove is not there. Each fingerprint has one name, and another name replaces
    // it.
    if (pending ? books.value(fingerprint) == name : !books.contains(fingerprint))
        return;
    if (pending)
        books.insert(fingerprint, name);
    else
        books.remove(fingerprint);
    QJsonObject stored;
    for (auto entry = books.cbegin(); entry != books.cend(); ++entry)
        stored.insert(entry.key(), entry.value());
    writeFile(stateDirectory() + QStringLiteral("/pending.json"),
              QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

// Values are keyed "Group/Key" in a sorted map, so two machines' parts can be compared as a whole.
// A key that is not set is left out rather than sent empty, which lets applySettings() tell a
// missing key from an empty value.
QMap<QString, QJsonValue> SyncProfile::currentValues(const QString &part) const
{
    const PartKeys keys = partKeys(part);
    QMap<QString, QJsonValue> values;
    QSettings settings(m_config.organizationName(), m_config.applicationName());
    for (const QString &group : keys.groups) {
        settings.beginGroup(group);
        const QStringList inGroup = settings.allKeys();
        for (const QString &key : inGroup) {
            if (const auto value = shareable(settings.value(key)))
                values.insert(group + QLatin1Char('/') + key, *value);
        }
        settings.endGroup();
    }
    for (const QString &key : keys.keys) {
        if (!settings.contains(key))
            continue;
        if (const auto value = shareable(settings.value(key)))
            values.insert(key, *value);
    }
    return values;
}

std::optional<SyncSettingsRecord> SyncProfile::loadSettingsState() const
{
    return SyncSettingsRecord::fromJson(
        readSmallFile(stateDirectory() + QStringLiteral("/settings.json")));
}

void SyncProfile::saveSettingsState(const SyncSettingsRecord &state) const
{
    writeFile(stateDirectory() + QStringLiteral("/settings.json"), state.toJson());
}

// Times each part by comparing it with the stored state: equal values keep their time, changed
// ones get `now`. If a part was stored at 1000 and a font changed since, a call at 5000 dates it
// 5000, and a further call without changes still gives 5000, because the state is saved here.
SyncSettingsRecord SyncProfile::localSettings(const QStringList &parts, qint64 now)
{
    SyncSettingsRecord before = loadSettingsState().value_or(SyncSettingsRecord());
    SyncSettingsRecord record;
    record.machineId = machineId();
    record.machineName = machineName();
    for (const QString &part : parts) {
        if (partKeys(part).groups.isEmpty() && partKeys(part).keys.isEmpty())
            continue;
        SyncSettingsPart current{currentValues(part), now};
        const auto known = before.parts.constFind(part);
        if (known != before.parts.cend() && known->values == current.values)
            current.time = known->time;
        // Shared for the first time: when these were set is not known, so they are the oldest
        // (a machine that joins takes what the others share), and nothing set is nothing.
        else if (known == before.parts.cend())
            current.time = current.values.isEmpty() ? 0 : 1;
        record.parts.insert(part, current);
    }
    // Parts not shared now keep what was known of them, for when they are ticked again: an
    // old setting must not pass for a new one then.
    SyncSettingsRecord state = before;
    state.machineId = record.machineId;
    state.machineName = record.machineName;
    state.written = std::max<qint64>(1, now);
    for (auto part = record.parts.cbegin(); part != record.parts.cend(); ++part)
        state.parts.insert(part.key(), part.value());
    saveSettingsState(state);
    return record;
}

// Makes each part here equal to the merged one: differing values are written, and keys the merged
// part lacks are removed. A part that was not decided, or is unknown, is left as it is, in the
// settings and in the state.
QStringList SyncProfile::applySettings(const QMap<QString, SyncSettingsPart> &merged,
                                       const QStringList &parts)
{
    QStringList changed;
    SyncSettingsRecord state = loadSettingsState().value_or(SyncSettingsRecord());
    state.machineId = machineId();
    state.written = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch());
    for (const QString &part : parts) {
        const auto decided = merged.constFind(part);
        const PartKeys keys = partKeys(part);
        if (decided == merged.cend() || (keys.groups.isEmpty() && keys.keys.isEmpty()))
            continue;
        const QMap<QString, QJsonValue> here = currentValues(part);
        QMap<QString, QJsonValue> wanted;
        for (auto value = decided->values.cbegin(); value != decided->values.cend(); ++value) {
            if (belongsTo(keys, value.key()))
                wanted.insert(value.key(), value.value());
        }
        if (wanted != here) {
            QSettings settings(m_config.organizationName(), m_config.applicationName());
            for (auto value = wanted.cbegin(); value != wanted.cend(); ++value) {
                // A key not set here gives a null JSON value, which equals no string or list, so
                // it is written too.
                if (here.value(value.key()) != value.value())
                    settings.setValue(value.key(), storable(value.value()));
            }
            for (auto value = here.cbegin(); value != here.cend(); ++value) {
                if (!wanted.contains(value.key()))
                    settings.remove(value.key());
            }
            changed.append(part);
        }
        // Stored even when nothing differed, so that this machine takes over the decided time;
        // localSettings() then finds equal values and does not report them as a change made here.
        state.parts.insert(part, SyncSettingsPart{wanted, decided->time});
    }
    saveSettingsState(state);
    return changed;
}
