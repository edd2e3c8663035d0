// SPDX-License-Identifier: GPL-3.0-or-later
// Where "Instructions", "Feedback", the home page and the about dialog lead: the user guide that
// ships with the program, found from the program's own directory wherever it is installed, unless
// the build names other addresses or a translation names another instructions page.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <DAboutDialog>

#include "app/application.h"
#include "gui/menus/helplinks.h"
#include "windowfixture.h"

namespace
{
// Where a guide lies below a data directory: the rows put "xdg/" in front of it, and
// guideFromProgramDir points XDG_DATA_HOME at that folder.
const QString GuideInData = QStringLiteral("quorvel-bramoli/guide/index.html");

// Makes the parent folders first: section() from 0 to -2 drops the last part, so "a/b/index.html"
// gives "a/b". If mkpath fails, open fails too and the result is false.
bool writeFile(const QString &path)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
}

// cleanPath folds ".." parts, so an expected path that climbs out of the program's directory
// compares equal to a URL in its shortest form.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(path)).toString();
}
} // namespace

// Receives every URL the window asks the desktop to open, so no browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Registered by its name as a string in initTestCase, so it must stay a slot called "open"
    // taking a QUrl; a rename would still compile.
    void open(const QUrl &url) { urls << url; }
};

// A translation that gives the instructions page, and nothing else.
class InstructionsTranslator : public QTranslator
{
public:
    explicit InstructionsTranslator(const QString &address) : m_address(address) {}
    // A plain QTranslator with nothing loaded reports itself empty, and installTranslator then
    // returns false.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "MainWindow") == 0 && qstrcmp(sourceText, "instructions-address") == 0)
            return m_address;
        // A null string means "not translated here": Qt asks the next translator and at last uses
        // the source text.
        return QString();
    }

private:
    QString m_address;
};

class HelpLinksTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void guideFromProgramDir_data();
    void guideFromProgramDir();
    void guideOfThisBuild();
    void linksOpenTheHomePage();
    void aboutDialogNamesTheMaker();
    void translatedInstructions_data();
    void translatedInstructions();

private:
    QUrl openedOnce() const;
    void invoke(void (*link)());

    UrlCatcher m_catcher;
    WindowFixture m_fixture;
};

// The handlers stay for the whole run. The guide is a "file" URL, while a build or a translation
// may name a web address; a scheme not listed here would go to the real desktop.
void HelpLinksTest::initTestCase()
{
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_catcher, "open");
}

void HelpLinksTest::cleanupTestCase()
{
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void HelpLinksTest::init()
{
    QVERIFY(m_fixture.setUp());
    m_catcher.urls.clear();
}

void HelpLinksTest::cleanup()
{
    m_fixture.tearDown();
}

// No URL and several URLs both give an empty QUrl, so a link that opens the right page twice fails
// the compare as well.
QUrl HelpLinksTest::openedOnce() const
{
    return m_catcher.urls.size() == 1 ? m_catcher.urls.first() : QUrl();
}

// Clears first, so openedOnce() counts only what this one link opened, not what came before it.
void HelpLinksTest::invoke(void (*link)())
{
    m_catcher.urls.clear();
    link();
}

// Paths are relative to a scratch folder; "" for the data directories means none holds a guide.
void HelpLinksTest::guideFromProgramDir_data()
{
    // The macro is joined to its neighbours as a string literal at compile time. Paths stay
    // relative since Qt Test calls this function before init() sets up the fixture for a row.
    const QString installed =
        QStringLiteral("prefix/bin/" QB_DATA_FROM_PROGRAM "/guide/index.html");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QStringList>("guides");
    QTest::addColumn<QString>("expected");

    QTest::newRow("installed") << "prefix/bin" << QStringList{installed} << installed;
    QTest::newRow("build tree") << "build/src" << QStringList{"build/guide/index.html"}
                                << "build/guide/index.html";
    // Both copies exist here, so the row settles the order: the one found from the program's
    // directory wins.
    QTest::newRow("installed before the data directories")
        << "prefix/bin" << QStringList{installed, "xdg/" + GuideInData} << installed;
    QTest::newRow("only in the data directories")
        << "elsewhere/bin" << QStringList{"xdg/" + GuideInData} << "xdg/" + GuideInData;
    // Even with no guide on disk an address comes back, not an empty string.
    QTest::newRow("nowhere: where the installed copy belongs")
        << "prefix/bin" << QStringList() << installed;
}

void HelpLinksTest::guideFromProgramDir()
{
    QFETCH(QString, programDir);
    QFETCH(QStringList, guides);
    QFETCH(QString, expected);

    const QString root = m_fixture.dir->path() + QLatin1Char('/');
    // On disk, a path with ".." through this folder resolves only once the folder exists, even
    // when the guide lies outside it.
    QVERIFY(QDir().mkpath(root + programDir));
    for (const QString &guide : guides)
        QVERIFY(writeFile(root + guide));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("xdg")));
    // This folder is never made, so a guide installed on the machine running the test cannot be
    // found by accident.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("no-data")));
    const QString found = Application::guideUrl(root + programDir);
    // Put back before the compare, because a failing QCOMPARE returns at once and would leave
    // later tests with the scratch folders. A variable that was unset comes back empty, which
    // QStandardPaths treats alike.
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_DATA_DIRS", dataDirs);

    QCOMPARE(found, fileUrl(root + expected));
}

// Run from the build tree, as this test is, the guide is the build's copy.
void HelpLinksTest::guideOfThisBuild()
{
    QCOMPARE(Application::guideUrl(), fileUrl(QStringLiteral(QB_BINARY_DIR "/guide/index.html")));
    const QString homePage = QStringLiteral(QB_HOMEPAGE_URL);
    // Each address falls back on the one before it: maker to home page, home page to guide. With
    // neither macro set, all three are the guide.
    QCOMPARE(Application::homePageUrl(), homePage.isEmpty() ? Application::guideUrl() : homePage);
    const QString maker = QStringLiteral(QB_MAKER_URL);
    QCOMPARE(Application::makerUrl(), maker.isEmpty() ? Application::homePageUrl() : maker);
    auto *app = qobject_cast<Application *>(QCoreApplication::instance());
    QCOMPARE(app->applicationHomePage(), Application::homePageUrl());
}

void HelpLinksTest::linksOpenTheHomePage()
{
    const auto window = m_fixture.startWindow();
    const QUrl homePage(Application::homePageUrl());
    invoke(&HelpLinks::viewInstructions);
    QCOMPARE(openedOnce(), homePage);
    invoke(&HelpLinks::sendFeedback);
    QCOMPARE(openedOnce(), homePage);
}

void HelpLinksTest::aboutDialogNamesTheMaker()
{
    const auto window = m_fixture.startWindow();
    // Made when the title bar's "About" is first chosen, not with the window.
    QVERIFY(!window->findChild<Dtk::Widget::DAboutDialog *>());
    auto *app = qobject_cast<Application *>(QCoreApplication::instance());
    QVERIFY(app);
    app->handleAboutAction();
    auto *about = window->findChild<Dtk::Widget::DAboutDialog *>();
    QVERIFY(about);
    QCOMPARE(app->aboutDialog(), about);
    QVERIFY(about->isVisible());
    // Closed before the last compares so that a failure leaves no dialog open. They still read it,
    // so closing must not delete it.
    about->close();
    QCOMPARE(about->websiteName(), Application::makerUrl());
    QCOMPARE(about->websiteLink(), Application::homePageUrl());
}

// A translation may name the instructions page; feedback always goes to the home page.
void HelpLinksTest::translatedInstructions_data()
{
    const QUrl homePage(Application::homePageUrl());
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("full address") << "https://example.org/zh/guide.html"
                                  << QUrl(QStringLiteral("https://example.org/zh/guide.html"));
    // resolved() keeps the page and sets the fragment: ".../guide/index.html" becomes
    // ".../guide/index.html#zh". In the next row the last part is replaced, giving
    // ".../guide/guide_zh.html".
    QTest::newRow("part of the home page")
        << "#zh" << homePage.resolved(QUrl(QStringLiteral("#zh")));
    QTest::newRow("page beside the home page")
        << "guide_zh.html" << homePage.resolved(QUrl(QStringLiteral("guide_zh.html")));
    QTest::newRow("unfinished") << "" << homePage;
}

void HelpLinksTest::translatedInstructions()
{
    QFETCH(QString, translation);
    QFETCH(QUrl, expected);

    const auto window = m_fixture.startWindow();
    InstructionsTranslator translator(translation);
    // Installed after the window is built, so the address has to be looked up when the link is
    // chosen.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    invoke(&HelpLinks::viewInstructions);
    const QUrl instructions = openedOnce();
    invoke(&HelpLinks::sendFeedback);
    const QUrl feedback = openedOnce();
    // Both URLs are already held in locals, so the translator can go before a failing compare
    // leaves the function.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(instructions, expected);
    QCOMPARE(feedback, QUrl(Application::homePageUrl()));
}

QB_WINDOW_TEST_MAIN(HelpLinksTest)

#include "tst_helplinks.moc"
