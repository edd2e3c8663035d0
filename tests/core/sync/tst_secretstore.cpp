// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include "core/sync/secretstore.h"

#include <cstdio>

namespace
{
// Turns this program into the child. The tests start their own executable with it, so the store
// runs in a process whose environment they control completely.
const QString ChildOption = QStringLiteral("--secret-child");
// Quotes, a dollar sign and non-ASCII characters show up any step that quotes or encodes the
// password wrongly on the way to the keyring and back.
const QString Secret = QStringLiteral("pw-测试-\"'$");

// The names become part of the child's output and are compared word for word by the tests. There
// is no default case, so compilers can warn when a new status is not handled.
const char *statusName(SecretStore::Status status)
{
    switch (status) {
    case SecretStore::Status::Ok:
        return "Ok";
    case SecretStore::Status::NotFound:
        return "NotFound";
    case SecretStore::Status::Unavailable:
        return "Unavailable";
    }
    return "?";
}

// The store as a program sees it in its own session: a read of a missing entry, a write, a
// read back, a removal and a last read; one line of results on the standard output.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Store, account and results live on this stack frame and are captured by reference. That
    // works because exec() below does not return until the last callback has quit the loop.
    SecretStore store(QStringLiteral("quorvel-secret-test"));
    const QString account = SecretStore::account(QStringLiteral("reader"),
                                                 QStringLiteral("https://cloud.example.org/dav/"));
    QStringList results;
    // The temporary stream flushes when it is destroyed at the end of the statement, so the line
    // is out before the program ends. quit() acts only on a running event loop, so the last answer
    // has to arrive after exec() has started.
    auto finish = [&results, &app] {
        QTextStream(stdout) << results.join(QLatin1Char(' ')) << '\n';
        app.quit();
    };
    // Each request is started from the answer to the one before it. Issued side by side, they
    // could be answered in another order and the first read might already find the password.
    store.readPassword(account, [&](const SecretStore::Answer &missing) {
        results << QStringLiteral("missing=") + statusName(missing.status);
        store.writePassword(account, Secret, [&](const SecretStore::Answer &written) {
            results << QStringLiteral("write=") + statusName(written.status);
            store.readPassword(account, [&](const SecretStore::Answer &read) {
                // The comparison is made here so that only yes or no leaves the process and the
                // password is not printed.
                results << QStringLiteral("read=") + statusName(read.status)
                        << QStringLiteral("same=") + (read.password == Secret
                                                          ? QStringLiteral("yes")
                                                          : QStringLiteral("no"));
                // The removal's own status is not reported; the read that follows shows whether
                // the entry is gone.
                store.removePassword(account, [&](const SecretStore::Answer &) {
                    store.readPassword(account, [&](const SecretStore::Answer &gone) {
                        results << QStringLiteral("afterRemoval=") + statusName(gone.status);
                        finish();
                    });
                });
            });
        });
    });
    return app.exec();
}
} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT
private slots:
    void withoutSecretServiceItSaysSo();
    void keyringStoresAndReads();

private:
    // Gives the child's last line of output, or a text in parentheses when there is none, so a
    // failed run shows its cause in the caller's QCOMPARE.
    QString runChildIn(const QProcessEnvironment &env, const QString &program,
                       const QStringList &arguments);
    // Searched for the password by the test without a secret service. The keyring test makes a
    // home of its own, so what it stores cannot turn up there.
    QTemporaryDir m_home;
};

QString TestSecretStore::runChildIn(const QProcessEnvironment &env, const QString &program,
                                    const QStringList &arguments)
{
    QProcess child;
    child.setProcessEnvironment(env);
    // Keeps warnings from libraries and D-Bus tools on the error channel out of the line of
    // results.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(program, arguments);
    // Bounded because a child whose answer never comes would stay in its event loop forever.
    if (!child.waitForFinished(60000)) {
        child.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        child.waitForFinished();
        return QStringLiteral("(no answer in time)");
    }
    // Without trimming, the final newline would make the last part of the split below empty.
    const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    if (out.isEmpty())
        return QStringLiteral("(nothing) ") + QString::fromLocal8Bit(child.readAllStandardError());
    // Programs started before the child may print lines of their own; the results come last.
    return out.split(QLatin1Char('\n')).last();
}

void TestSecretStore::withoutSecretServiceItSaysSo()
{
    QVERIFY(m_home.isValid());
    // No session bus and no display to start one from: as on a bare server or in a plain
    // terminal.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    // Home, configuration and data all point into the scratch folder, so a file written as a
    // fallback would land where the search below looks.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    const QString result = runChildIn(env, QCoreApplication::applicationFilePath(), {ChildOption});
    // A missing service must be told apart from a missing entry: even the first read says
    // Unavailable, not NotFound. The write must fail openly instead of seeming to succeed.
    QCOMPARE(result, QStringLiteral("missing=Unavailable write=Unavailable read=Unavailable "
                                    "same=no afterRemoval=Unavailable"));

    // And the password went nowhere else: no file under the home holds it.
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The search includes hidden files and subfolders, where configuration and data usually lie.
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened fails the test, since its content would otherwise go
        // unchecked.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(Secret.toUtf8()), qPrintable(file.fileName()));
    }
}

void TestSecretStore::keyringStoresAndReads()
{
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    // Without these tools there is nothing to test against, so the test is skipped rather than
    // failed.
    if (session.isEmpty() || keyring.isEmpty())
        QSKIP("SKIP: needs dbus-run-session and gnome-keyring-daemon (Debian packages "
              "dbus-daemon and gnome-keyring)");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // The runtime folder is expected to be accessible to its owner only.
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));

    // A session bus of its own with a keyring of its own, made and unlocked with a password of
    // the test, in a scratch home: the user's keyring is never touched.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // dbus-run-session provides the address of its own bus to what it starts.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // printf %s sends the password without a newline, which could otherwise become part of it. The
    // daemon's output is discarded to leave the child's line alone on the standard output, and
    // exec puts the child in the shell's place, so the session ends with it.
    const QString script = QStringLiteral(
        "printf %s keyring-unlock | \"$1\" --unlock --components=secrets >/dev/null 2>&1; "
        "exec \"$2\" \"$3\"");
    // "--" ends the options of dbus-run-session. The second "sh" only fills $0; the keyring
    // daemon, this executable and the child option then become $1, $2 and $3.
    const QString result = runChildIn(env, session,
                                      {QStringLiteral("--"), QStringLiteral("sh"),
                                       QStringLiteral("-c"), script, QStringLiteral("sh"), keyring,
                                       QCoreApplication::applicationFilePath(), ChildOption});
    // The first NotFound shows that the keyring is reachable and new, the last one that the
    // removal took effect.
    QCOMPARE(result, QStringLiteral("missing=NotFound write=Ok read=Ok same=yes "
                                    "afterRemoval=NotFound"));
}

int main(int argc, char **argv)
{
    // Checked before anything else: runChild() creates its own QCoreApplication, of which a
    // process may have only one, and qExec() would reject the option as unknown.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == ChildOption)
            return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestSecretStore test;
    // Returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secretstore.moc"
