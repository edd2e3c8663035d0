// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "core/book/bookfingerprint.h"
#include "core/settings/readerconfig.h"
#include "core/settings/synckeys.h"
#include "core/sync/syncrecord.h"
#include "core/sync/syncsession.h"
#include "core/sync/webdavclient.h"
#include "webdavtestserver.h"

#include <memory>

namespace
{
const QString User = QStringLiteral("reader");
const QString Password = QStringLiteral("s3cret-pass");
// Two levels deep on purpose of the check: init() creates just "dav" on the server, so the sync
// has to make "reading" and "sync" itself before the first record can be stored.
const QString Folder = QStringLiteral("reading/sync");

// Waits for the machine's sync to have nothing left under way or queued.
#define SETTLE(machine) QTRY_VERIFY_WITH_TIMEOUT(!(machine).session->isBusy(), 30000)

// One simulated computer. The session is built on *config and works with it from then on, so
// config is declared first and destroyed last. Both sit behind unique_ptr, so moving a Machine
// leaves the objects, and the session's link to the config, where they were.
struct Machine {
    std::unique_ptr<ReaderConfig> config;
    std::unique_ptr<SyncSession> session;
    QString book;

    // Raw content of the settings file on disk, for comparing before and after a sync. The
    // temporary QSettings serves to find the file's path from the same two names ReaderConfig
    // uses. A file that cannot be opened gives an empty array.
    QByteArray settingsBytes() const
    {
        QSettings settings(config->organizationName(), config->applicationName());
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Bookmark keys begin with the book's name and an underscore, and that part differs between
    // machines. It is cut off here: for the book "santi", "santi_第三章_2" becomes "第三章_2", so lists
    // from two machines can be compared directly.
    QStringList bookmarks() const
    {
        QStringList mine;
        for (const QString &key : config->allKeys(ConfigKeys::BookmarkGroup)) {
            if (key.startsWith(book + QLatin1Char('_')))
                mine.append(key.mid(book.size() + 1));
        }
        // Sorted by character code, not by page, so expected lists in the tests must be written in
        // that order too.
        mine.sort();
        return mine;
    }
};
} // namespace

// Runs sync sessions against a WebDAV server on this computer. A test makes its machines with
// machine(), changes a config as a reader would, tells the session that a book was opened or
// closed or calls syncAll(), waits for it to finish, then checks the other machine's config, the
// signals, or the files in the server's folder. Qt Test calls init() and cleanup() around each
// test and each data row.
class TestWebDavSync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageReadOnOneAppearsOnTheOther();
    void bookmarksOfBothMachinesMerge();
    void sharedSettingsOnlyWhenTicked();
    void serverStoppedMidPushLosesNothing();
    void wrongPasswordGivesOneMessageAndStoresNothing();
    void newSettingsMidExchangeLoseNothing();
    void addressOfNoFolderIsReportedOnce();
    void garbageAnswersChangeNothing_data();
    void garbageAnswersChangeNothing();
    void addressesAllowed_data();
    void addressesAllowed();
    void plainHttpElsewhereIsRefused();

private:
    Machine machine(const QString &machineName, const QString &fileName, const QString &server,
                    const QString &password = Password);
    // The path must match the "dav" folder that init() creates under the server's root, and the
    // one recordFile() looks in.
    QString serverUrl(quint16 port) const
    {
        return QStringLiteral("http://127.0.0.1:%1/dav/").arg(port);
    }
    QString recordFile(const Machine &machine) const;
    std::optional<SyncRecord> recordOnServer(const Machine &machine) const;
    QStringList filesOnServer() const;

    QTemporaryDir m_configHome;
    QTemporaryDir m_books;
    // Replaced by init() before each test or data row, so no records carry over from one to the
    // next.
    std::unique_ptr<QTemporaryDir> m_serverDir;
    RcloneServer m_rclone;
    QByteArray m_bookBytes;
    // Set by the latest machine() call. One value serves all machines of a test because their
    // copies have the same bytes; this relies on the fingerprint not depending on the file name.
    QString m_fingerprint;
    // Counts on through the whole run and is not reset between tests, so no two machines get the
    // same application name and with it the same settings file.
    int m_machines = 0;
};

// The environment variable has to be set before the first QSettings exists, because Qt works out
// its default paths once and keeps them.
void TestWebDavSync::initTestCase()
{
    QVERIFY(m_configHome.isValid());
    QVERIFY(m_books.isValid());
    // Settings files and sync state of this run only.
    qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel-webdav-test"));
    // Twelve chapters of one heading and 40 equal lines each, 492 lines in all. The text is built
    // once and written out by machine() for each copy.
    for (int chapter = 1; chapter <= 12; ++chapter)
        m_bookBytes += QStringLiteral("第%1章 风起\n").arg(chapter).toUtf8() +
                       QByteArray("山色空蒙雨亦奇。\n").repeated(40);
}

void TestWebDavSync::init()
{
    // The name comes without the data row's tag, so one comparison covers all rows of a
    // data-driven test. qstrcmp gives 0 on a match, hence the "!= 0" for tests that do want
    // rclone. The three named here bring their own server or need none, and so run without rclone
    // installed.
    const char *const test = QTest::currentTestFunction();
    const bool needsRclone = qstrcmp(test, "garbageAnswersChangeNothing") != 0 &&
                             qstrcmp(test, "addressesAllowed") != 0 &&
                             qstrcmp(test, "plainHttpElsewhereIsRefused") != 0;
    m_serverDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_serverDir->isValid());
    // The address given to the machines is a folder of the server, as with most providers.
    QVERIFY(QDir(m_serverDir->path()).mkpath(QStringLiteral("dav")));
    if (!needsRclone)
        return;
    // Skipping in init() skips the test itself, so a computer without rclone reports skipped tests
    // rather than failed ones.
    if (RcloneServer::executable().isEmpty())
        QSKIP("SKIP: rclone is not installed (Debian package rclone); the quick start installs it");
    QString error;
    QVERIFY2(m_rclone.start(m_serverDir->path(), User, Password, &error), qPrintable(error));
}

void TestWebDavSync::cleanup()
{
    // Also reached after tests that did not start rclone or had already stopped it, so stop() has
    // to cope with a server that is not running.
    m_rclone.stop();
}

// A machine: a settings file of its own (ReaderConfig takes the application's names when it is
// made), the book copied under `fileName` into a folder of its own, sync set up and started.
Machine TestWebDavSync::machine(const QString &machineName, const QString &fileName,
                                const QString &server, const QString &password)
{
    Machine made;
    // Counted up before use, so the first machine is "machine-1". The same name serves as
    // application name, and so settings file, and as the book's folder.
    const QString app = QStringLiteral("machine-%1").arg(++m_machines);
    QCoreApplication::setApplicationName(app);
    made.config = std::make_unique<ReaderConfig>();
    QDir(m_books.path()).mkpath(app);
    const QString path = m_books.path() + QLatin1Char('/') + app + QLatin1Char('/') + fileName;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(m_bookBytes);
    // Closing writes out what QFile still buffers. Without it, addBook() and bookFingerprint()
    // below could read an incomplete book.
    file.close();
    made.config->addBook(path);
    // The name without its extension, "santi" for "santi.txt", is the key under which positions
    // and bookmarks are kept in the config and by which the session knows the book.
    made.book = QFileInfo(path).baseName();
    m_fingerprint = bookFingerprint(path);

    SyncSession::Settings settings;
    settings.server = server;
    settings.user = User;
    settings.folder = Folder;
    // Stored before the session is made, so that it starts with this server, user and folder. The
    // choices for sharing appearance and rules keep their defaults here.
    SyncSession::storeSettings(*made.config, settings);
    made.config->setValue(SyncKeys::SyncGroup, SyncKeys::MachineName, machineName);
    made.session = std::make_unique<SyncSession>(*made.config);
    // Milliseconds, kept short so that tests with a failing server end soon.
    // serverStoppedMidPushLosesNothing() waits for the 400, so change both together.
    made.session->setRetryDelays(100, 400);
    made.session->client().setTimeout(5000);
    made.session->start();
    // The password is handed to the session directly and is not part of the stored settings.
    made.session->setPassword(password);
    return made;
}

// Each book has a folder named by its fingerprint, and each machine one file in it named by its
// id: dav/reading/sync/<fingerprint>/<machine id>.json. Two machines therefore write to different
// files for the same book.
QString TestWebDavSync::recordFile(const Machine &machine) const
{
    return m_serverDir->path() + QStringLiteral("/dav/") + Folder + QLatin1Char('/') +
           m_fingerprint + QLatin1Char('/') + machine.session->profile().machineId() +
           QStringLiteral(".json");
}

// Reads the server's folder from disk instead of asking the server, so it also works while the
// server is stopped. No value means that the record's file could not be opened.
std::optional<SyncRecord> TestWebDavSync::recordOnServer(const Machine &machine) const
{
    QFile file(recordFile(machine));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SyncRecord::fromJson(file.readAll());
}

QStringList TestWebDavSync::filesOnServer() const
{
    QStringList files;
    // Hidden files are included so that leftovers of an upload cannot go unnoticed. Folders are
    // not listed, so an empty result still allows for empty folders.
    QDirIterator it(m_serverDir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(m_serverDir->path()).relativeFilePath(it.next()));
    files.sort();
    return files;
}

void TestWebDavSync::pageReadOnOneAppearsOnTheOther()
{
    // The two machines hold the same bytes under different file names, so the book can be matched
    // by its fingerprint alone.
    Machine study =
        machine(QStringLiteral("书房"), QStringLiteral("三体.txt"), serverUrl(m_rclone.port()));
    Machine laptop =
        machine(QStringLiteral("laptop"), QStringLiteral("santi.txt"), serverUrl(m_rclone.port()));

    // Read on the first machine, up to page 6 (index 5), 200 characters into it.
    study.config->setCurrentBook(study.book);
    // Opening first and waiting lets that exchange finish before the page changes, so the record
    // checked below comes from the closing.
    study.session->bookOpened(study.book);
    SETTLE(study);
    study.config->setBookPosition(study.book, 5);
    study.config->setBookPlace(study.book, 5, 200);
    study.session->bookClosed(study.book);
    SETTLE(study);
    const std::optional<SyncRecord> sent = recordOnServer(study);
    QVERIFY(sent);
    QCOMPARE(sent->page, 5);
    QCOMPARE(sent->machineName, QStringLiteral("书房"));

    // The second machine opens the same book under its own name: the place is offered.
    QSignalSpy offers(laptop.session.get(), &SyncSession::positionOffered);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    laptop.config->setCurrentBook(laptop.book);
    laptop.session->bookOpened(laptop.book);
    QTRY_COMPARE_WITH_TIMEOUT(offers.count(), 1, 30000);
    SETTLE(laptop);
    // The offer uses the receiving machine's own name for the book, followed by the page index,
    // the other machine's name and the time of reading.
    QCOMPARE(offers[0][0].toString(), QStringLiteral("santi"));
    QCOMPARE(offers[0][1].toInt(), 5);
    QCOMPARE(offers[0][2].toString(), QStringLiteral("书房"));
    // The time must be when the page was read on the first machine, not when it was offered: no
    // later than the moment just before the second machine opened the book, and at most a minute
    // older.
    const qint64 offered = offers[0][3].toDateTime().toMSecsSinceEpoch();
    QVERIFY(offered <= before && offered > before - 60 * 1000);
    // Page indexes count from 0 while the question counts from 1, so 5 becomes "page 6". Just the
    // start is compared, as the rest depends on the time.
    const QString question =
        SyncSession::offerQuestion(5, QStringLiteral("书房"), offers[0][3].toDateTime());
    QVERIFY2(question.startsWith(QStringLiteral("Continue from page 6, read on 书房 at ")),
             qPrintable(question));
    // Offered, not taken, until the user says so.
    QVERIFY(!laptop.config->hasBookPosition(laptop.book));
    // Accepting writes both the page and the exact place within it, so the offset of 200 must
    // arrive along with page 5.
    QVERIFY(laptop.session->acceptOffer(laptop.book));
    QCOMPARE(laptop.config->bookPosition(laptop.book), 5);
    QCOMPARE(laptop.config->bookPlace(laptop.book).page, 5);
    QCOMPARE(laptop.config->bookPlace(laptop.book).offset, 200);
    laptop.session->bookClosed(laptop.book);
    SETTLE(laptop);

    // Read further on the first machine; "Sync now" on the second, where the book is not open,
    // takes the page without asking.
    study.config->setCurrentBook(study.book);
    study.session->bookOpened(study.book);
    SETTLE(study);
    // Opening the book again must not move the first machine's own page, although the second has
    // since accepted that place and synced.
    QCOMPARE(study.config->bookPosition(study.book), 5);
    study.config->setBookPosition(study.book, 9);
    study.config->setBookPlace(study.book, 9, 17);
    study.session->bookClosed(study.book);
    SETTLE(study);
    laptop.session->syncAll();
    SETTLE(laptop);
    QCOMPARE(laptop.config->bookPosition(laptop.book), 9);
    QCOMPARE(laptop.config->bookPlace(laptop.book).offset, 17);
    // Still the one offer from before: the jump to page 9 came without a question.
    QCOMPARE(offers.count(), 1);

    // And back: the first machine opens the book and is asked about nothing (it read last).
    QSignalSpy studyOffers(study.session.get(), &SyncSession::positionOffered);
    study.session->bookOpened(study.book);
    SETTLE(study);
    QCOMPARE(studyOffers.count(), 0);
}

void TestWebDavSync::bookmarksOfBothMachinesMerge()
{
    Machine study =
        machine(QStringLiteral("study"), QStringLiteral("三体.txt"), serverUrl(m_rclone.port()));
    Machine laptop =
        machine(QStringLiteral("laptop"), QStringLiteral("santi.txt"), serverUrl(m_rclone.port()));

    study.config->addBookmark(study.book, 2, QStringLiteral("第三章"));
    study.config->addBookmark(study.book, 4, QStringLiteral("第五章"));
    study.session->bookClosed(study.book);
    SETTLE(study);

    laptop.session->syncAll();
    SETTLE(laptop);
    // The titles and pages arrive under the laptop's own book name, which bookmarks() has cut off.
    QCOMPARE(laptop.bookmarks(), (QStringList{"第三章_2", "第五章_4"}));

    // The second machine removes one and adds one.
    laptop.config->removeKey(ConfigKeys::BookmarkGroup,
                             ReaderConfig::bookmarkKey(laptop.book, 4, QStringLiteral("第五章")));
    laptop.config->addBookmark(laptop.book, 7, QStringLiteral("第八章"));
    laptop.session->bookClosed(laptop.book);
    SETTLE(laptop);
    // Meanwhile the first adds another.
    study.config->addBookmark(study.book, 10, QStringLiteral("第十一章"));

    // The study machine holds pages 2, 4 and 10; the laptop has 2 and 7 and has removed 4. The
    // result must be 2, 7 and 10, so the removal has to travel as well: simply joining both lists
    // would bring page 4 back.
    study.session->syncAll();
    SETTLE(study);
    const QStringList expected{"第三章_2", "第八章_7", "第十一章_10"};
    QCOMPARE(study.bookmarks(), expected);
    // Page 10 reached the server with the study machine's last sync, after the laptop's, so the
    // laptop has to sync once more to get it.
    laptop.session->syncAll();
    SETTLE(laptop);
    QCOMPARE(laptop.bookmarks(), expected);
}

void TestWebDavSync::sharedSettingsOnlyWhenTicked()
{
    Machine study =
        machine(QStringLiteral("study"), QStringLiteral("三体.txt"), serverUrl(m_rclone.port()));
    Machine laptop =
        machine(QStringLiteral("laptop"), QStringLiteral("santi.txt"), serverUrl(m_rclone.port()));
    // Starts from the stored settings so that server, user and folder stay as they are, and just
    // the two choices change. reloadSettings() is needed because the session is already running.
    auto tick = [](Machine &machine, bool appearance, bool rules) {
        SyncSession::Settings settings = SyncSession::settings(*machine.config);
        settings.syncAppearance = appearance;
        settings.syncRules = rules;
        SyncSession::storeSettings(*machine.config, settings);
        machine.session->reloadSettings();
    };
    tick(study, true, true);
    tick(laptop, true, false);
    QSignalSpy laptopSettings(laptop.session.get(), &SyncSession::settingsUpdated);

    const QString reading = ConfigKeys::ReadingGroup;
    study.config->setValue(reading, ConfigKeys::FontSize, 17.5);
    study.config->setValue(reading, ConfigKeys::DarkMode, true);
    study.config->setValue(QStringLiteral("Typesetting"), QStringLiteral("ColumnWidth"), 30);
    study.config->setValue(QStringLiteral("ChapterRules"), QStringLiteral("DisabledBuiltIns"),
                           QStringList{"arabic", "volumes"});
    study.config->setBookPosition(study.book, 8); // a book's page: not appearance
    // The study machine has to finish uploading before the laptop asks, or the laptop would find
    // nothing to take.
    study.session->syncAll();
    SETTLE(study);

    laptop.session->syncAll();
    SETTLE(laptop);
    // One signal for the whole update, naming the kind of settings that changed rather than the
    // single keys.
    QCOMPARE(laptopSettings.count(), 1);
    QCOMPARE(laptopSettings[0][0].toStringList(), QStringList{"appearance"});
    QCOMPARE(laptop.config->value(reading, ConfigKeys::FontSize).toDouble(), 17.5);
    QVERIFY(laptop.config->value(reading, ConfigKeys::DarkMode).toBool());
    QCOMPARE(laptop.config->value("Typesetting", "ColumnWidth").toInt(), 30);
    QVERIFY(laptop.config->allKeys(QStringLiteral("ChapterRules")).isEmpty()); // not ticked here
    // Looks for the study machine's book name, not the laptop's. Pages are kept in the same group
    // as font size and dark mode, so copying the whole group would leave "三体" here.
    QVERIFY(!laptop.config->value(reading, study.book).isValid());

    // Ticked later: the rules come too.
    tick(laptop, true, true);
    laptop.session->syncAll();
    SETTLE(laptop);
    QCOMPARE(laptop.config->value("ChapterRules", "DisabledBuiltIns").toStringList(),
             (QStringList{"arabic", "volumes"}));

    // A change on the laptop is the newest and goes back; a setting back at its default there
    // (its key removed) is removed here too.
    laptop.config->setValue(reading, ConfigKeys::FontSize, 20);
    laptop.config->removeKey(QStringLiteral("Typesetting"), QStringLiteral("ColumnWidth"));
    laptop.session->syncAll();
    SETTLE(laptop);
    study.session->syncAll();
    SETTLE(study);
    QCOMPARE(study.config->value(reading, ConfigKeys::FontSize).toDouble(), 20.0);
    QVERIFY(!study.config->value("Typesetting", "ColumnWidth").isValid());
    // The laptop did not touch dark mode, and the study machine's own page is no shared setting;
    // both must survive the changes coming back.
    QVERIFY(study.config->value(reading, ConfigKeys::DarkMode).toBool());
    QCOMPARE(study.config->bookPosition(study.book), 8);
}

void TestWebDavSync::serverStoppedMidPushLosesNothing()
{
    TcpRelay relay;
    QVERIFY(relay.listen());
    relay.setTarget(m_rclone.port());
    // The machine is given the relay's port, not the server's, so its address stays valid when
    // rclone is started again, even on another port.
    Machine study =
        machine(QStringLiteral("study"), QStringLiteral("三体.txt"), serverUrl(relay.port()));
    QSignalSpy problems(study.session.get(), &SyncSession::problem);
    QSignalSpy recovered(study.session.get(), &SyncSession::recovered);

    study.config->setBookPosition(study.book, 5);
    study.session->bookClosed(study.book);
    SETTLE(study);
    // A complete exchange first, with no cut set, leaves a whole record with page 5 on the server.
    // That is what the broken upload must not damage.
    QCOMPARE(recordOnServer(study)->page, 5);

    // The server stops as the record is being moved into place: the upload is there, the move
    // never happens.
    relay.cut = [](const QByteArray &piece) { return piece.startsWith("MOVE "); };
    relay.onCut = [this] { m_rclone.stop(); };
    study.config->setBookPosition(study.book, 7);
    study.session->bookClosed(study.book);
    // (Qt sends a request again once when a reused connection closes under it: one cut or two.)
    QTRY_VERIFY_WITH_TIMEOUT(relay.cuts() >= 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 1, 30000);
    // Tried again, and again, while the server is down: still one message.
    QTRY_COMPARE_WITH_TIMEOUT(study.session->nextRetryDelay(), 400, 30000);
    QCOMPARE(problems.count(), 1);
    // A session waiting for its next try counts as busy, so SETTLE would run into its time limit
    // here.
    QVERIFY(study.session->isBusy());
    // Nothing lost: the record in place is the whole previous one, the page here is the new one.
    QCOMPARE(recordOnServer(study)->page, 5);
    QCOMPARE(study.config->bookPosition(study.book), 7);

    QString error;
    // Started on the same folder, so the old record and whatever the broken upload left behind are
    // still there.
    QVERIFY2(m_rclone.start(m_serverDir->path(), User, Password, &error), qPrintable(error));
    relay.cut = nullptr;
    // Traffic is led to the restarted server here; the session's own retry then finds it, with no
    // call from the test.
    relay.setTarget(m_rclone.port());
    QTRY_COMPARE_WITH_TIMEOUT(recovered.count(), 1, 30000);
    SETTLE(study);
    const std::optional<SyncRecord> sent = recordOnServer(study);
    QVERIFY(sent);
    QCOMPARE(sent->page, 7);
    // The cut upload's temporary file is swept away.
    QTRY_COMPARE_WITH_TIMEOUT(
        filesOnServer(), QStringList{QDir(m_serverDir->path()).relativeFilePath(recordFile(study))},
        30000);
    QCOMPARE(problems.count(), 1);
}

void TestWebDavSync::wrongPasswordGivesOneMessageAndStoresNothing()
{
    Machine study = machine(QStringLiteral("study"), QStringLiteral("三体.txt"),
                            serverUrl(m_rclone.port()), QStringLiteral("not-the-password"));
    // A refused password has a signal of its own and must not show up as a general problem as
    // well.
    QSignalSpy refused(study.session.get(), &SyncSession::authenticationFailed);
    QSignalSpy problems(study.session.get(), &SyncSession::problem);
    study.config->setBookPosition(study.book, 3);
    study.config->addBookmark(study.book, 3, QStringLiteral("第四章"));
    // Taken after the page and bookmark are set, so a later difference could come from the sync
    // alone.
    const QByteArray settings = study.settingsBytes();

    study.session->bookOpened(study.book);
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 30000);
    // Closing, opening and closing again give the session three more occasions to sync, none of
    // which may report the refusal a second time. SETTLE passing shows that it is not left waiting
    // to retry either.
    study.session->bookClosed(study.book);
    study.session->bookOpened(study.book);
    study.session->bookClosed(study.book);
    SETTLE(study);
    QCOMPARE(refused.count(), 1);
    QVERIFY(refused[0][0].toString().contains(QLatin1String("authentication failed")));
    QCOMPARE(problems.count(), 0);
    QCOMPARE(study.settingsBytes(), settings);
    // Nothing at all may be on the server, not even a temporary file.
    QCOMPARE(filesOnServer(), QStringList());

    // The right password: what was kept goes out.
    study.session->setPassword(Password);
    study.session->syncAll();
    SETTLE(study);
    QVERIFY(recordOnServer(study));
    QCOMPARE(recordOnServer(study)->page, 3);
    QCOMPARE(refused.count(), 1);
}

void TestWebDavSync::addressOfNoFolderIsReportedOnce()
{
    // A mistyped address: the server has no such folder, and cannot make one under it.
    Machine study =
        machine(QStringLiteral("study"), QStringLiteral("三体.txt"),
                QStringLiteral("http://127.0.0.1:%1/no-such-user/").arg(m_rclone.port()));
    QSignalSpy problems(study.session.get(), &SyncSession::problem);
    study.config->setBookPosition(study.book, 3);
    study.session->bookClosed(study.book);
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 1, 30000);
    // Unlike a server that is down, this problem leaves the session idle: a pending retry would
    // keep it busy.
    SETTLE(study);
    QVERIFY(problems[0][0].toString().contains(QLatin1String("server address")));
    // Not tried again and again: it cannot get better by itself.
    study.session->bookClosed(study.book);
    SETTLE(study);
    QCOMPARE(problems.count(), 1);
    QCOMPARE(filesOnServer(), QStringList());
}

void TestWebDavSync::newSettingsMidExchangeLoseNothing()
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    Machine study = machine(QStringLiteral("study"), QStringLiteral("三体.txt"),
                            serverUrl(silent.serverPort()));
    // Longer than the 30 seconds the test waits for anything, so a timeout cannot end the stuck
    // exchange. The new settings have to do it.
    study.session->client().setTimeout(60000);
    study.config->setBookPosition(study.book, 4);
    study.session->bookClosed(study.book);
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 30000);
    QVERIFY(study.session->isBusy());

    // The user corrects the address while that exchange waits: it goes to the new server.
    SyncSession::Settings settings = SyncSession::settings(*study.config);
    settings.server = serverUrl(m_rclone.port());
    SyncSession::storeSettings(*study.config, settings);
    study.session->reloadSettings();
    // Another server: the password is asked again.
    QVERIFY(!study.session->hasPassword());
    study.session->setPassword(Password);
    // The test does not close the book or ask for a sync again: the interrupted work must still be
    // queued and go out once the password is set.
    SETTLE(study);
    QVERIFY(recordOnServer(study));
    QCOMPARE(recordOnServer(study)->page, 4);
}

void TestWebDavSync::garbageAnswersChangeNothing_data()
{
    QTest::addColumn<QString>("kind");
    // Whether the user should get a message. A record cut short is passed over silently, while the
    // other answers mean that the exchange itself failed.
    QTest::addColumn<bool>("reported");
    QTest::newRow("a proxy's login page") << "proxy" << true;
    QTest::newRow("a redirect to a login page") << "redirect" << true;
    QTest::newRow("a gateway that cannot reach the server") << "gateway" << true;
    QTest::newRow("a listing that is not XML") << "listing" << true;
    QTest::newRow("a record cut short") << "truncated" << false;
}

void TestWebDavSync::garbageAnswersChangeNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, reported);

    CannedHttpServer server;
    QVERIFY(server.listen());
    Machine study =
        machine(QStringLiteral("study"), QStringLiteral("三体.txt"), serverUrl(server.port()));

    // What another machine would have said, had its file come whole: page 40, a bookmark.
    SyncRecord other;
    // Carries the fingerprint of the study machine's book, so a whole record would apply to it.
    // Page 40 and a bookmark on 39 lie far from the local page 3 and would be easy to spot.
    other.fingerprint = m_fingerprint;
    other.machineId = QStringLiteral("feedface-0000-1111");
    other.machineName = QStringLiteral("elsewhere");
    other.written = QDateTime::currentMSecsSinceEpoch();
    other.page = 40;
    other.positionTime = other.written;
    other.bookmarks = {{39, QStringLiteral("第四十章"), other.written, false}};
    const QByteArray whole = other.toJson();

    const QByteArray html =
        "<!DOCTYPE html><html><body><form>Sign in to the network</form></body></html>";
    if (kind == QLatin1String("proxy")) {
        server.setAnswer("*", 200, "text/html", html);
    } else if (kind == QLatin1String("redirect")) {
        server.setAnswer("*", 302, "text/html", html);
    } else if (kind == QLatin1String("gateway")) {
        server.setAnswer("*", 502, "text/html", html);
    } else if (kind == QLatin1String("listing")) {
        // The status is the right one for a listing and just the body is wrong, so checking the
        // status alone would not catch this case.
        server.setAnswer("PROPFIND", 207, "application/xml", html);
    } else {
        // The paths in the listing must be those the client asks for: the server path, the sync
        // folder and the fingerprint. The listing holds the folder itself and one file of another
        // machine.
        const QByteArray folder = "/dav/" + Folder.toUtf8() + '/' + m_fingerprint.toUtf8() + '/';
        server.setAnswer(
            "PROPFIND", 207, "application/xml; charset=utf-8",
            "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">"
            "<D:response><D:href>" +
                folder +
                "</D:href><D:propstat><D:prop><D:resourcetype>"
                "<D:collection/></D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                "</D:propstat></D:response>"
                "<D:response><D:href>" +
                folder + other.machineId.toUtf8() +
                ".json</D:href>"
                "<D:propstat><D:prop><D:resourcetype/><D:getlastmodified>" +
                QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toUtf8() +
                "</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                "</D:response></D:multistatus>");
        // Two thirds of the record, 200 bytes of 300 for example, leaves the JSON unclosed though
        // the status says 200.
        server.setAnswer("GET", 200, "application/json", whole.left(whole.size() * 2 / 3));
        // Other requests succeed, so the shortened record is the one thing wrong in this case. The
        // answers set for PROPFIND and GET must take precedence over "*".
        server.setAnswer("*", 201, QByteArray(), QByteArray());
    }

    QSignalSpy problems(study.session.get(), &SyncSession::problem);
    QSignalSpy offers(study.session.get(), &SyncSession::positionOffered);
    QSignalSpy updated(study.session.get(), &SyncSession::bookUpdated);
    QSignalSpy idle(study.session.get(), &SyncSession::idle);
    study.config->setCurrentBook(study.book);
    study.config->setBookPosition(study.book, 3);
    study.config->addBookmark(study.book, 3, QStringLiteral("第四章"));
    const QByteArray settings = study.settingsBytes();

    study.session->bookOpened(study.book);
    // Counts idle signals instead of using SETTLE, which would pass at once if nothing were under
    // way. The second one shows that the syncAll() round has ended too.
    QTRY_VERIFY_WITH_TIMEOUT(!idle.isEmpty(), 30000);
    study.session->syncAll();
    QTRY_VERIFY_WITH_TIMEOUT(idle.count() >= 2, 30000);

    // Two rounds met the same bad answer, yet one message is expected.
    QCOMPARE(problems.count(), reported ? 1 : 0);
    if (reported)
        QVERIFY(!problems[0][0].toString().isEmpty());
    QCOMPARE(offers.count(), 0);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(study.settingsBytes(), settings);
    // Shows that the shortened record was really fetched; otherwise the checks above would pass
    // without testing it.
    if (kind == QLatin1String("truncated"))
        QVERIFY(server.methods().contains("GET"));
}

void TestWebDavSync::addressesAllowed_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowUnencrypted");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://cloud.example.org/remote.php/dav/files/me/" << false << true;
    QTest::newRow("http to this machine") << "http://127.0.0.1:8080/" << false << true;
    QTest::newRow("http to localhost") << "http://localhost/dav" << false << true;
    QTest::newRow("http to ::1") << "http://[::1]:8080/" << false << true;
    QTest::newRow("http to another machine") << "http://192.168.1.20/dav" << false << false;
    QTest::newRow("http to another machine, allowed") << "http://192.168.1.20/dav" << true << true;
    QTest::newRow("a name that only starts like localhost")
        << "http://localhost.example.org/" << false << false;
    // Refused even with the flag set: it permits plain http to other machines, not other schemes.
    QTest::newRow("ftp") << "ftp://example.org/" << true << false;
    QTest::newRow("no address") << "" << false << false;
    QTest::newRow("no scheme") << "nas.local/dav" << false << false;
}

void TestWebDavSync::addressesAllowed()
{
    QFETCH(QString, address);
    QFETCH(bool, allowUnencrypted);
    QFETCH(bool, allowed);
    // addressProblem() returns the reason for refusing, so an empty text means that the address is
    // allowed.
    QCOMPARE(WebDavClient::addressProblem(QUrl(address), allowUnencrypted).isEmpty(), allowed);
}

void TestWebDavSync::plainHttpElsewhereIsRefused()
{
    // A documentation address: were it contacted, the test would hang on it, not pass.
    Machine study = machine(QStringLiteral("study"), QStringLiteral("三体.txt"),
                            QStringLiteral("http://192.0.2.7/dav/"));
    // With a minute's timeout, a request sent out could not fail by timing out within the 5
    // seconds allowed below. A message in that time therefore comes from the check of the address.
    study.session->client().setTimeout(60000);
    QSignalSpy problems(study.session.get(), &SyncSession::problem);
    study.config->setBookPosition(study.book, 3);
    study.session->bookClosed(study.book);
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 1, 5000);
    QVERIFY(problems[0][0].toString().contains(QLatin1String("unencrypted")));
    // A second attempt at the same address must not repeat the message, and must not leave the
    // session busy.
    study.session->bookClosed(study.book);
    SETTLE(study);
    QCOMPARE(problems.count(), 1);
}

// Makes a QCoreApplication, which gives the sessions the event loop they need without a display.
// The .moc file is included below because a class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestWebDavSync)
#include "tst_webdavsync.moc"
