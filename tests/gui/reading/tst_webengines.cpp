// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <QUrlQuery>

#include "core/settings/readerconfig.h"
#include "gui/reading/textcontent.h"
#include "core/web/webengines.h"

namespace
{

// Text whose characters would reshape a URL if they reached it unencoded.
const QString Tricky = QStringLiteral("a&b#c?d%41 e");
// The '+' could be read as a space, '=' and ';' could split a query item and '/' could start a new
// path segment, which the other text does not test.
const QString TrickyToo = QStringLiteral("1+1=2/3;x");

// Takes the query still encoded, so that it is split at the real '&' and '=' first and decoded
// afterwards. An encoded "%26" therefore stays inside its value, and "%2541" comes back as "%41"
// rather than "A". A missing key gives an empty string.
QString queryValue(const QString &encodedQuery, const QString &key)
{
    return QUrlQuery(encodedQuery).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

// Receives every http and https URL the program asks the desktop to open, so no browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In order of arrival. It grows until a test or init() clears it.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name as a string, so it has to stay a slot that takes a
    // single QUrl.
    void open(const QUrl &url) { urls << url; }
};

class TestWebEngines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs this before each test function, and again before each row of a data-driven one.
    void init();

    // Qt Test runs these slots in the order of declaration. A slot ending in _data fills the table
    // for the slot of the same name without that ending.
    void engineLists();
    void nameConversions_data();
    void nameConversions();
    void search_data();
    void search();
    void translate_data();
    void translate();
    void byDisplayName_data();
    void byDisplayName();
    void opensNothing_data();
    void opensNothing();
    void everyTemplateIsSecure();

    void viewWebSearch();
    void viewTranslate();
    void viewWithoutSelection();

private:
    // The URL opened since the last clear, or an empty QUrl when there was none or more than one.
    QUrl openedOnce();
    void selectAll(TextContent &view);

    // Registered with QDesktopServices from initTestCase() to cleanupTestCase(), and shared by all
    // tests in between.
    UrlCatcher m_catcher;
};

void TestWebEngines::initTestCase()
{
    // Keep the settings away from the user's files even when run outside CTest.
    QStandardPaths::setTestModeEnabled(true);
    // QStandardPaths builds application paths from these two names, so they are set before a test
    // first asks for ReaderConfig::Instance().
    QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    // The slot name is looked up at run time, so renaming UrlCatcher::open() would still compile
    // but catch nothing.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
    // Plain http is caught too, so that an insecure URL shows up in the scheme checks instead of
    // going to a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
}

void TestWebEngines::cleanupTestCase()
{
    // Undoes the two registrations of initTestCase(). From here on such URLs would go to the
    // desktop again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestWebEngines::init()
{
    // Without this, URLs from an earlier row would add to the count and openedOnce() would return
    // an empty QUrl.
    m_catcher.urls.clear();
}

QUrl TestWebEngines::openedOnce()
{
    // No failure is raised here. The empty QUrl is not valid and has an empty host, so the
    // caller's next check fails, for a URL opened twice as well as for none.
    if (m_catcher.urls.size() != 1)
        return QUrl();
    return m_catcher.urls.first();
}

void TestWebEngines::selectAll(TextContent &view)
{
    // textCursor() returns a copy, so the selection reaches the view only through setTextCursor().
    QTextCursor cursor = view.textCursor();
    cursor.select(QTextCursor::Document);
    view.setTextCursor(cursor);
}

void TestWebEngines::engineLists()
{
    // The order counts as well as the content. Sogou is only a search engine and Youdao only a
    // translation engine, which later tests use to tell the two groups apart.
    QCOMPARE(searchEngines(), QStringList({"Baidu", "Bing", "Google", "Sogou"}));
    QCOMPARE(translateEngines(), QStringList({"Baidu", "Google", "Youdao"}));
}

void TestWebEngines::nameConversions_data()
{
    // Holds the name of the function under test as text. nameConversions() maps it to the real
    // call, so a new name here needs a branch there.
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // null when the name is unknown

    QTest::newRow("search key to name") << "searchEngineChineseName"
                                        << "Bing"
                                        << "必应";
    QTest::newRow("search key to name, Sogou") << "searchEngineChineseName"
                                               << "Sogou"
                                               << "搜狗";
    // Each conversion knows only its own group: "Youdao" is a valid key, but not for searching, so
    // the result is null.
    QTest::newRow("search name of a translate key") << "searchEngineChineseName"
                                                    << "Youdao" << QString();
    QTest::newRow("search name of a name") << "searchEngineChineseName"
                                           << "必应" << QString();
    QTest::newRow("translate key to name") << "translateEngineChineseName"
                                           << "Youdao"
                                           << "有道";
    QTest::newRow("translate name of a search key") << "translateEngineChineseName"
                                                    << "Bing" << QString();
    QTest::newRow("search name to key") << "serachEngineName"
                                        << "必应"
                                        << "Bing";
    // The conversions run one way only. A key given where a display name is expected is unknown,
    // not passed through.
    QTest::newRow("search key is not a name") << "serachEngineName"
                                              << "Bing" << QString();
    QTest::newRow("translate name given to search") << "serachEngineName"
                                                    << "有道" << QString();
    QTest::newRow("translate name to key") << "translateEngineName"
                                           << "有道"
                                           << "Youdao";
    QTest::newRow("translate name to key, Google") << "translateEngineName"
                                                   << "谷歌"
                                                   << "Google";
    QTest::newRow("search name given to translate") << "translateEngineName"
                                                    << "必应" << QString();
    // An empty name is unknown here and gives null, although startWebSearch() and
    // startWebTranslate() take an empty engine as Baidu.
    QTest::newRow("empty") << "translateEngineName"
                           << "" << QString();
}

void TestWebEngines::nameConversions()
{
    QFETCH(QString, function);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    QString result;
    if (function == QLatin1String("searchEngineChineseName"))
        result = searchEngineChineseName(input);
    else if (function == QLatin1String("translateEngineChineseName"))
        result = translateEngineChineseName(input);
    else if (function == QLatin1String("serachEngineName"))
        result = serachEngineName(input);
    else if (function == QLatin1String("translateEngineName"))
        result = translateEngineName(input);
    else
        QFAIL("unknown function");
    QCOMPARE(result, expected);
    // QCOMPARE treats a null and an empty QString as equal, so this second check is what tells
    // "unknown" from an empty answer.
    QCOMPARE(result.isNull(), expected.isNull());
}

void TestWebEngines::search_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("queryKey");

    // What each engine's URL must consist of: the host, the path and the one query key that
    // carries the text.
    const struct {
        const char *engine, *host, *path, *key;
    } engines[] = {{"Baidu", "www.baidu.com", "/s", "wd"},
                   {"Bing", "www.bing.com", "/search", "q"},
                   {"Google", "www.google.com", "/search", "q"},
                   {"Sogou", "www.sogou.com", "/sogou", "query"}};
    for (const auto &e : engines) {
        // Four engines with three texts make twelve rows, and the empty engine below adds a
        // thirteenth.
        for (const QString &text : {QStringLiteral("红楼梦"), Tricky, TrickyToo}) {
            // The text goes in through "%s" and is not part of the format, so the '%' in Tricky is
            // not taken as a conversion.
            QTest::addRow("%s %s", e.engine, qPrintable(text))
                << e.engine << text << e.host << e.path << e.key;
        }
    }
    QTest::newRow("empty engine is Baidu") << QString() << Tricky << "www.baidu.com"
                                           << "/s"
                                           << "wd";
}

void TestWebEngines::search()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QString, queryKey);

    // The registered handler has stored the URL by the time this call returns, so it can be read
    // without waiting.
    startWebSearch(text, engine);
    const QUrl url = openedOnce();
    // Also fails when nothing, or more than one URL, was opened, since openedOnce() then returns
    // an invalid one.
    QVERIFY2(url.isValid(), qPrintable(url.toString()));
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), host);
    QCOMPARE(url.path(), path);
    // A raw '#' in Tricky would end the query at "a&b" and push the rest into a fragment.
    QVERIFY(!url.hasFragment());
    // The text arrives whole as the one query value: '&', '#', '?' and '%' are its own.
    const QString query = url.query(QUrl::FullyEncoded);
    // A raw '&' would make two items of Tricky, "a" and "b...", so the count shows that it was
    // encoded.
    QCOMPARE(QUrlQuery(query).queryItems().size(), 1);
    QCOMPARE(queryValue(query, queryKey), text);
    // A raw '+' would be read as a space by the engine.
    QVERIFY(!url.toString(QUrl::FullyEncoded).contains(QLatin1Char('+')));
    // The URL built by webSearchUrl() must be the very one that startWebSearch() opens.
    QCOMPARE(QUrl(webSearchUrl(text, engine)), url);
}

void TestWebEngines::translate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");

    for (const char *engine : {"Baidu", "Google", "Youdao"}) {
        // Three engines with three texts give nine rows. Expected hosts and paths are not in the
        // table, because each engine carries the text in a different part of the URL and
        // translate() branches on that.
        for (const QString &text : {QStringLiteral("红楼梦"), Tricky, TrickyToo})
            QTest::addRow("%s %s", engine, qPrintable(text)) << engine << text;
    }
    QTest::newRow("empty engine is Baidu") << QString() << Tricky;
}

void TestWebEngines::translate()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);

    startWebTranslate(text, engine);
    const QUrl url = openedOnce();
    QVERIFY2(url.isValid(), qPrintable(url.toString()));
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QVERIFY(!url.toString(QUrl::FullyEncoded).contains(QLatin1Char('+')));
    QCOMPARE(QUrl(webTranslateUrl(text, engine)), url);

    // An empty engine must behave exactly as Baidu, so both share this branch.
    if (engine.isEmpty() || engine == QLatin1String("Baidu")) {
        QCOMPARE(url.host(), QStringLiteral("fanyi.baidu.com"));
        QCOMPARE(url.path(), QStringLiteral("/"));
        // The query is fixed and holds none of the text, which travels in the fragment after the
        // language pair.
        QCOMPARE(url.query(), QStringLiteral("aldtype=85"));
        // For Tricky the decoded fragment is "zh/en/a&b#c?d%41 e": the second '#' and the '?'
        // belong to the text.
        QCOMPARE(url.fragment(QUrl::FullyDecoded), QStringLiteral("zh/en/") + text);
    } else if (engine == QLatin1String("Google")) {
        QCOMPARE(url.host(), QStringLiteral("translate.google.com"));
        QCOMPARE(url.path(), QStringLiteral("/"));
        QVERIFY(!url.hasQuery());
        // The fragment is laid out like a query, so it is parsed as one. It is passed in encoded,
        // or an '&' in the text would start another item.
        const QUrlQuery fragment(url.fragment(QUrl::FullyEncoded));
        const QList<QPair<QString, QString>> expected = {
            {"view", "home"}, {"op", "translate"}, {"sl", "auto"}, {"tl", "en"}, {"text", text}};
        // Compares lists, so the order of the five items matters too.
        QCOMPARE(fragment.queryItems(QUrl::FullyDecoded), expected);
    } else {
        QCOMPARE(url.host(), QStringLiteral("dict.youdao.com"));
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
        // The text is one path segment, even when it holds a '/'.
        const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
        QCOMPARE(segments.size(), 3);
        QCOMPARE(segments.at(1), QStringLiteral("w"));
        QCOMPARE(QUrl::fromPercentEncoding(segments.at(2).toUtf8()), text);
    }
}

void TestWebEngines::byDisplayName_data()
{
    QTest::addColumn<bool>("translation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    QTest::newRow("search 百度") << false << "百度"
                                 << "Baidu";
    QTest::newRow("search 必应") << false << "必应"
                                 << "Bing";
    QTest::newRow("search 谷歌") << false << "谷歌"
                                 << "Google";
    QTest::newRow("search 搜狗") << false << "搜狗"
                                 << "Sogou";
    QTest::newRow("translate 百度") << true << "百度"
                                    << "Baidu";
    QTest::newRow("translate 谷歌") << true << "谷歌"
                                    << "Google";
    QTest::newRow("translate 有道") << true << "有道"
                                    << "Youdao";
}

void TestWebEngines::byDisplayName()
{
    QFETCH(bool, translation);
    QFETCH(QString, name);
    QFETCH(QString, key);

    // The conditional needs both functions to have the same type, so their signatures have to stay
    // alike.
    const auto start = translation ? startWebTranslate : startWebSearch;
    start(Tricky, name);
    start(Tricky, key);
    // Two URLs are expected, one by name and one by key, so openedOnce() is of no use here.
    QCOMPARE(m_catcher.urls.size(), 2);
    QCOMPARE(m_catcher.urls.at(0), m_catcher.urls.at(1));
}

void TestWebEngines::opensNothing_data()
{
    QTest::addColumn<bool>("translation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("engine");

    QTest::newRow("search, empty text") << false << ""
                                        << "Baidu";
    // An empty engine alone would mean Baidu, so here it is the missing text that stops the
    // search.
    QTest::newRow("search, null text, no engine") << false << QString() << QString();
    QTest::newRow("translate, empty text") << true << ""
                                           << "Youdao";
    // Keys are matched exactly: other letter case or a leading space makes the engine unknown, and
    // there is no fallback to Baidu.
    QTest::newRow("search, lower case key") << false << "text"
                                            << "baidu";
    QTest::newRow("search, upper case key") << false << "text"
                                            << "BING";
    QTest::newRow("search, unknown engine") << false << "text"
                                            << "Yahoo";
    QTest::newRow("search, key with a space") << false << "text"
                                              << " Baidu";
    QTest::newRow("search, translation name") << false << "text"
                                              << "有道";
    QTest::newRow("search, translation key") << false << "text"
                                             << "Youdao";
    QTest::newRow("translate, search key") << true << "text"
                                           << "Bing";
    QTest::newRow("translate, search name") << true << "text"
                                            << "必应";
    QTest::newRow("translate, lower case key") << true << "text"
                                               << "youdao";
}

void TestWebEngines::opensNothing()
{
    QFETCH(bool, translation);
    QFETCH(QString, text);
    QFETCH(QString, engine);

    if (translation) {
        startWebTranslate(text, engine);
        // The URL builder refuses the same input with an empty result, in step with nothing being
        // opened.
        QVERIFY(webTranslateUrl(text, engine).isEmpty());
    } else {
        startWebSearch(text, engine);
        QVERIFY(webSearchUrl(text, engine).isEmpty());
    }
    QVERIFY(m_catcher.urls.isEmpty());
}

void TestWebEngines::everyTemplateIsSecure()
{
    // Goes by the engine lists themselves, so an added engine is opened here without editing the
    // loops, once by key and once by display name.
    for (const QString &engine : searchEngines()) {
        startWebSearch(QStringLiteral("x"), engine);
        startWebSearch(QStringLiteral("x"), searchEngineChineseName(engine));
    }
    for (const QString &engine : translateEngines()) {
        startWebTranslate(QStringLiteral("x"), engine);
        startWebTranslate(QStringLiteral("x"), translateEngineChineseName(engine));
    }
    // Four search and three translation engines, each opened twice, make 14. Without the count, an
    // engine that opened nothing would slip past the scheme check below.
    QCOMPARE(m_catcher.urls.size(), 2 * (4 + 3));
    for (const QUrl &url : qAsConst(m_catcher.urls))
        QCOMPARE(url.scheme(), QStringLiteral("https"));
}

void TestWebEngines::viewWebSearch()
{
    ReaderConfig *config = ReaderConfig::Instance();
    TextContent view;
    view.setText(QStringLiteral("第一章 风起\n青萍之末"));
    QTextCursor cursor = view.textCursor();
    // Positions count from 0 and the space is at 3, so 4 to 6 selects the two characters "风起" on
    // the first line.
    cursor.setPosition(4);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    // The action is found by its object name among the view's children. findChild() gives null
    // when there is none, hence the check before it is triggered.
    QAction *search = view.findChild<QAction *>(QStringLiteral("websearch"));
    QVERIFY(search);

    // The setting is stored as a display name here and as a key further down. Both have to work.
    config->setValue(ConfigKeys::WebGroup, ConfigKeys::SearchEngine, QStringLiteral("搜狗"));
    search->trigger();
    QUrl url = openedOnce();
    QCOMPARE(url.host(), QStringLiteral("www.sogou.com"));
    QCOMPARE(queryValue(url.query(QUrl::FullyEncoded), QStringLiteral("query")),
             QStringLiteral("风起"));

    // The engine is read at each search, not once.
    m_catcher.urls.clear();
    config->setValue(ConfigKeys::WebGroup, ConfigKeys::SearchEngine, QStringLiteral("Bing"));
    search->trigger();
    QCOMPARE(openedOnce().host(), QStringLiteral("www.bing.com"));

    // Nothing stored: Baidu. A selection over two lines keeps its paragraph separator.
    m_catcher.urls.clear();
    // Removes the key instead of storing an empty value, so that the default for a missing setting
    // is tested.
    config->removeKey(ConfigKeys::WebGroup, ConfigKeys::SearchEngine);
    selectAll(view);
    search->trigger();
    url = openedOnce();
    QCOMPARE(url.host(), QStringLiteral("www.baidu.com"));
    QCOMPARE(queryValue(url.query(QUrl::FullyEncoded), QStringLiteral("wd")),
             QStringLiteral("第一章 风起\u2029青萍之末"));
}

void TestWebEngines::viewTranslate()
{
    ReaderConfig *config = ReaderConfig::Instance();
    config->removeKey(ConfigKeys::WebGroup, ConfigKeys::TranslateEngine);
    // Set to an engine that can also translate, to show that the translation does not borrow the
    // search setting: the URL below goes to Youdao, not to Google.
    config->setValue(ConfigKeys::WebGroup, ConfigKeys::SearchEngine, QStringLiteral("Google"));
    TextContent view;
    view.setText(QStringLiteral("a&b"));
    selectAll(view);
    QAction *translate = view.findChild<QAction *>(QStringLiteral("translate"));
    QVERIFY(translate);

    translate->trigger();
    QUrl url = openedOnce();
    // With nothing stored the view translates with Youdao, whereas an empty engine passed to
    // startWebTranslate() means Baidu.
    QCOMPARE(url.host(), QStringLiteral("dict.youdao.com"));
    QCOMPARE(url.path(QUrl::FullyDecoded), QStringLiteral("/w/a&b"));

    m_catcher.urls.clear();
    config->setValue(ConfigKeys::WebGroup, ConfigKeys::TranslateEngine, QStringLiteral("谷歌"));
    translate->trigger();
    QCOMPARE(openedOnce().host(), QStringLiteral("translate.google.com"));

    // A search engine's key is no translation engine: nothing opens.
    m_catcher.urls.clear();
    // The same value works for searching in viewWebSearch(), so only the group it is looked up in
    // makes it unknown.
    config->setValue(ConfigKeys::WebGroup, ConfigKeys::TranslateEngine, QStringLiteral("Bing"));
    translate->trigger();
    QVERIFY(m_catcher.urls.isEmpty());
    config->removeKey(ConfigKeys::WebGroup, ConfigKeys::TranslateEngine);
}

void TestWebEngines::viewWithoutSelection()
{
    TextContent view;
    view.setText(QStringLiteral("some text"));
    // Makes sure the starting point holds: setting the text must not have selected anything.
    QVERIFY(!view.textCursor().hasSelection());
    view.findChild<QAction *>(QStringLiteral("websearch"))->trigger();
    view.findChild<QAction *>(QStringLiteral("translate"))->trigger();
    QVERIFY(m_catcher.urls.isEmpty());

    // A selection made and then cleared again leaves nothing to look up either.
    selectAll(view);
    QTextCursor cursor = view.textCursor();
    // Drops the anchor on this copy of the cursor only. The view keeps its selection until the
    // cursor is set back.
    cursor.clearSelection();
    view.setTextCursor(cursor);
    view.findChild<QAction *>(QStringLiteral("websearch"))->trigger();
    QVERIFY(m_catcher.urls.isEmpty());
}

// Provides main(), which creates the application object and runs the private slots. The include
// below is needed because the Q_OBJECT classes are defined in a .cpp file.
QTEST_MAIN(TestWebEngines)
#include "tst_webengines.moc"
