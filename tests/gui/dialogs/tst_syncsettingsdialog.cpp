// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include "core/settings/readerconfig.h"
#include "core/settings/synckeys.h"
#include "core/sync/syncsession.h"
#include "gui/dialogs/syncsettingsdialog.h"
#include "webdavtestserver.h"
#include "windowfixture.h"

namespace
{
// Works a SyncSettingsDialog through its named widgets, as a user would, then checks what reached
// the configuration, the settings file and the sync session. The configuration is one shared
// object, so init() clears its sync group before a test function or data row. Values are typed or
// stored beforehand, a button is clicked, and SyncSession::settings() reads back what was kept.
// The last test goes further and sends a request to a local server that refuses the password.
ReaderConfig &config()
{
    return *ReaderConfig::Instance();
}

// Returns the raw bytes rather than single values, so a test can search or compare the whole file
// whatever key a text is stored under. A file that cannot be opened gives an empty array.
QByteArray settingsFile()
{
    QSettings settings(config().organizationName(), config().applicationName());
    // Writes out pending changes first, so that the file read next is up to date.
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Null when no child has both this name and the type T.
template <typename T> T *child(const QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

// QVERIFY2 returns from this helper only: a missing button is recorded as a failure, but the
// calling test runs on.
void click(const QWidget &dialog, const char *button)
{
    QAbstractButton *found = child<QAbstractButton>(dialog, button);
    QVERIFY2(found, button);
    found->click();
}
} // namespace

class SyncSettingsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void storedSettingsAreShownAndStoredBack();
    void cancelStoresNothing();
    void plainHttpNeedsConsent_data();
    void plainHttpNeedsConsent();
    void passwordNeverInTheSettingsFile();
    void syncNowShowsARefusedPassword();
};

void SyncSettingsDialogTest::init()
{
    // Without this a row would see what the one before it stored. The row "http elsewhere" expects
    // no server afterwards, while the row before it has just stored one.
    config().removeGroup(SyncKeys::SyncGroup);
}

void SyncSettingsDialogTest::storedSettingsAreShownAndStoredBack()
{
    SyncSession::Settings stored;
    stored.server = QStringLiteral("https://cloud.example.org/remote.php/dav/files/me/");
    stored.user = QStringLiteral("me");
    stored.folder = QStringLiteral("books/sync");
    stored.syncAppearance = true;
    SyncSession::storeSettings(config(), stored);
    // The machine's name is not part of SyncSession::Settings and is stored under its own key.
    config().setValue(SyncKeys::SyncGroup, SyncKeys::MachineName, QStringLiteral("书房"));

    SyncSettingsDialog dialog(config(), nullptr, nullptr);
    QCOMPARE(child<QLineEdit>(dialog, "syncserver")->text(), stored.server);
    QCOMPARE(child<QLineEdit>(dialog, "syncuser")->text(), stored.user);
    QCOMPARE(child<QLineEdit>(dialog, "syncfolder")->text(), stored.folder);
    QCOMPARE(child<QLineEdit>(dialog, "syncmachinename")->text(), QStringLiteral("书房"));
    // Left at its default in the stored settings, while the appearance was switched on, so the two
    // boxes cannot be mixed up unnoticed.
    QVERIFY(!child<QCheckBox>(dialog, "syncrules")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "syncappearance")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "syncallowunencrypted")->isChecked());
    QVERIFY(child<QLabel>(dialog, "syncaddresswarning")->text().isEmpty());

    // Only the user, the machine name and the rules are changed. The server, the folder and the
    // appearance must come back as they were.
    child<QLineEdit>(dialog, "syncuser")->setText(QStringLiteral("reader"));
    child<QLineEdit>(dialog, "syncmachinename")->clear();
    child<QCheckBox>(dialog, "syncrules")->setChecked(true);
    click(dialog, "syncok");
    // result() is an int and QCOMPARE wants both sides of one type, hence the cast.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const SyncSession::Settings back = SyncSession::settings(config());
    QCOMPARE(back.server, stored.server);
    QCOMPARE(back.user, QStringLiteral("reader"));
    QCOMPARE(back.folder, stored.folder);
    QVERIFY(back.syncRules);
    QVERIFY(back.syncAppearance);
    // An empty name: the host's name again.
    QVERIFY(!config().value(SyncKeys::SyncGroup, SyncKeys::MachineName).isValid());
}

void SyncSettingsDialogTest::cancelStoresNothing()
{
    // Taken before the dialog exists, so neither opening it nor typing into it may change the
    // file.
    const QByteArray before = settingsFile();
    SyncSettingsDialog dialog(config(), nullptr, nullptr);
    child<QLineEdit>(dialog, "syncserver")->setText(QStringLiteral("https://example.org/dav/"));
    child<QLineEdit>(dialog, "syncpassword")->setText(QStringLiteral("secret"));
    click(dialog, "synccancel");
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(settingsFile(), before);
}

void SyncSettingsDialogTest::plainHttpNeedsConsent_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("warning"); // a word the warning shown holds; empty: none shown
    QTest::newRow("https") << "https://nas.example.org/dav/" << false << true << "";
    // The loopback address needs no consent, as the data does not leave the machine.
    QTest::newRow("http on this machine") << "http://127.0.0.1:8080/" << false << true << "";
    QTest::newRow("http elsewhere")
        << "http://192.168.1.20/dav/" << false << false << "unencrypted";
    QTest::newRow("http elsewhere, allowed")
        << "http://192.168.1.20/dav/" << true << true << "Warning";
    // Consent is given here and still does not help: an address without a scheme is refused, and
    // the warning names the one to use.
    QTest::newRow("no scheme") << "nas.local/dav" << true << false << "https://";
    QTest::newRow("no address: sync off") << "" << false << true << "";
}

void SyncSettingsDialogTest::plainHttpNeedsConsent()
{
    QFETCH(QString, address);
    QFETCH(bool, allow);
    QFETCH(bool, accepted);
    QFETCH(QString, warning);

    SyncSettingsDialog dialog(config(), nullptr, nullptr);
    dialog.show();
    child<QLineEdit>(dialog, "syncserver")->setText(address);
    child<QCheckBox>(dialog, "syncallowunencrypted")->setChecked(allow);
    QLabel *shown = child<QLabel>(dialog, "syncaddresswarning");
    // The warning follows the typed address and the check box at once, before OK is clicked.
    QCOMPARE(shown->isVisible(), !warning.isEmpty());
    // Any text contains an empty word, so for the rows without a warning it is the visibility
    // check above that counts.
    QVERIFY2(shown->text().contains(warning), qPrintable(shown->text()));

    click(dialog, "syncok");
    QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    // Rejected is also the result of a dialog that has not been closed yet. Only this check shows
    // that a refused address keeps the dialog open for correction.
    QCOMPARE(dialog.isVisible(), !accepted);
    // A refused address must not be stored, even though OK was clicked.
    QCOMPARE(SyncSession::settings(config()).server, accepted ? address : QString());
}

void SyncSettingsDialogTest::passwordNeverInTheSettingsFile()
{
    SyncSession session(config());
    SyncSettingsDialog dialog(config(), &session, nullptr);
    child<QLineEdit>(dialog, "syncserver")->setText(QStringLiteral("https://example.org/dav/"));
    child<QLineEdit>(dialog, "syncuser")->setText(QStringLiteral("reader"));
    child<QLineEdit>(dialog, "syncpassword")->setText(QStringLiteral("pa55-word-xyz"));
    click(dialog, "syncok");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The password goes to the session, which is why this test passes one to the dialog.
    QVERIFY(session.hasPassword());
    QVERIFY(!settingsFile().contains("pa55-word-xyz"));
    // Shows that the file was really written and read. With an empty array the check for the
    // password would pass without proving anything.
    QVERIFY(settingsFile().contains("reader"));
    // Without a secret store the user is told the password lasts for this session.
    QVERIFY(child<QLabel>(dialog, "syncstatus")->text().contains(QLatin1String("this session")));
}

void SyncSettingsDialogTest::syncNowShowsARefusedPassword()
{
    CannedHttpServer server;
    QVERIFY(server.listen());
    // 401 is the HTTP status for missing or refused credentials.
    server.setAnswer("*", 401, "text/plain", "Unauthorized");
    config().addBook(QStringLiteral(QB_SOURCE_DIR "/data/sample/qingshan.txt"));
    SyncSession session(config());
    SyncSettingsDialog dialog(config(), &session, nullptr);
    dialog.show();
    child<QLineEdit>(dialog, "syncserver")
        ->setText(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
    child<QLineEdit>(dialog, "syncuser")->setText(QStringLiteral("reader"));
    child<QLineEdit>(dialog, "syncpassword")->setText(QStringLiteral("wrong"));
    click(dialog, "syncnow");
    // Unlike OK, this button leaves the dialog open, so the outcome can be shown in it.
    QVERIFY(dialog.isVisible());
    // The answer arrives later, through the event loop, so the text is polled for up to 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(dialog, "syncstatus")
                                 ->text()
                                 .contains(QLatin1String("authentication failed")),
                             30000);
    // Shows that the message followed a real request and not just a check inside the dialog.
    QVERIFY(server.requests() >= 1);
}

QB_WINDOW_TEST_MAIN(SyncSettingsDialogTest)
#include "tst_syncsettingsdialog.moc"
