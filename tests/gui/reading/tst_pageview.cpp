// SPDX-License-Identifier: GPL-3.0-or-later
// The page view as the reader sees it with text cleaning, typesetting and the text column: the
// words on the screen, where a kept place leads, how wide the lines are and what colour the
// margins are.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

#include "core/cleaning/textcleaner.h"
#include "core/script/chineseconverter.h"
#include "gui/reading/textcontent.h"

Q_DECLARE_METATYPE(Typesetting::Options)

namespace
{

const QString Notice = QString::fromUtf16(u"本书由XX网首发，请勿转载！");

CleaningRule rule(const QString &name, const QString &pattern, const QString &replacement,
                  bool isRegex)
{
    CleaningRule r;
    r.name = name;
    r.pattern = pattern;
    r.replacement = replacement;
    r.isRegex = isRegex;
    return r;
}

std::shared_ptr<const TextCleaner> cleaner(const QVector<CleaningRule> &rules)
{
    return std::make_shared<const TextCleaner>(rules, QStringLiteral("book"));
}

std::shared_ptr<const TextCleaner> noticeCleaner()
{
    return cleaner({rule(QStringLiteral("notice"), QStringLiteral("^.*首发.*$"), QString(), true)});
}

// What the editor shows, whatever the view keeps.
QString shownDocument(const TextContent &view)
{
    return view.document()->toPlainText();
}

// A page long enough to scroll: numbered lines, a site notice after every seventh, a blank
// line after every third, lines indented with ASCII spaces.
QString longPage()
{
    QString text = QString::fromUtf16(u"第一章 开始\n");
    for (int i = 0; i < 240; ++i) {
        text += QStringLiteral("    line-%1 ").arg(i, 3, 10, QLatin1Char('0')) +
                QString::fromUtf16(u"他走进了城里，看见很多人。\n");
        if (i % 7 == 6)
            text += Notice + QLatin1Char('\n');
        if (i % 3 == 2)
            text += QLatin1Char('\n');
    }
    return text;
}

// The text of the view's top line.
QString topLine(TextContent &view)
{
    QAbstractTextDocumentLayout *layout = view.document()->documentLayout();
    const int position =
        layout->hitTest(QPointF(0, view.verticalScrollBar()->value() + 2), Qt::FuzzyHit);
    const QTextBlock block = view.document()->findBlock(position);
    return block.text().trimmed();
}

// The first laid-out line of the first block that is at least `length` long.
QTextLine firstLongLine(const QTextDocument *document, int length, QTextBlock *found)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.length() > length && block.layout() && block.layout()->lineCount() > 0) {
            *found = block;
            return block.layout()->lineAt(0);
        }
    }
    return QTextLine();
}

} // namespace

class TestPageView : public QObject
{
    Q_OBJECT
private slots:
    void cleanedPageShown_data();
    void cleanedPageShown();
    void placesKeptAroundRemovedLines_data();
    void placesKeptAroundRemovedLines();
    void matchAfterRemovedLineSelected();
    void typesetParagraphsShown();
    void columnAtMostSoManyCharacters_data();
    void columnAtMostSoManyCharacters();
    void columnFollowsViewAndFont();
    void marginsTakeThePageBackground_data();
    void marginsTakeThePageBackground();
    void preparedPageCleanedAndConverted();
    void noRulesShowsThePageAsWritten();
};

// What the page shows with a rule of each kind, and which rule the view reports stopped.
void TestPageView::cleanedPageShown_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("isRegex");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stopped");

    const QString page =
        QString::fromUtf16(u"第一章\n他来了。\n") + Notice + QString::fromUtf16(u"\n她走了。\n");
    QTest::newRow("site notice line removed")
        << QStringLiteral("^.*首发.*$") << true << QString() << page
        << QString::fromUtf16(u"第一章\n他来了。\n她走了。") << QString();
    QTest::newRow("plain words replaced")
        << QString::fromUtf16(u"他") << false << QString::fromUtf16(u"老王") << page
        << QString::fromUtf16(u"第一章\n老王来了。\n") + Notice + QString::fromUtf16(u"\n她走了。")
        << QString();
    QTest::newRow("markup in a replacement shown as text")
        << QString::fromUtf16(u"来") << false << QStringLiteral("<b>&amp;</b>") << page
        << QString::fromUtf16(u"第一章\n他<b>&amp;</b>了。\n") + Notice +
               QString::fromUtf16(u"\n她走了。")
        << QString();
    const QString as = QString(30000, QLatin1Char('a')) + QLatin1Char('!');
    QTest::newRow("backtracking rule stopped, page as written")
        << QStringLiteral("(a+)+$") << true << QStringLiteral("x") << as + QStringLiteral("\nb")
        << as + QStringLiteral("\nb") << QStringLiteral("the rule");
    QTest::newRow("rule emptying the page stopped")
        << QStringLiteral("[\\s\\S]+") << true << QString() << page << page.left(page.size() - 1)
        << QStringLiteral("the rule");
}

void TestPageView::cleanedPageShown()
{
    QFETCH(QString, pattern);
    QFETCH(bool, isRegex);
    QFETCH(QString, replacement);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, stopped);

    TextContent view;
    QSignalSpy reports(&view, &TextContent::cleaningRuleStopped);
    view.setCleaner(cleaner({rule(QStringLiteral("the rule"), pattern, replacement, isRegex)}));
    view.setText(text);
    QCOMPARE(shownDocument(view), shown);
    QCOMPARE(view.text(), text);
    // Nothing the rule put there is read as markup: no fragment is drawn bold.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(it.fragment().charFormat().fontWeight() < QFont::Bold);
    }
    if (stopped.isEmpty()) {
        QCOMPARE(reports.size(), 0);
        QVERIFY(view.stoppedRules().isEmpty());
    } else {
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.at(0).at(0).toString(), stopped);
        QVERIFY(reports.at(0).at(1).toString().contains(stopped));
        QCOMPARE(view.stoppedRules().size(), 1);
    }
}

// The place kept before or after a line the rules removed still comes back to the same words,
// however the paragraphs are set.
void TestPageView::placesKeptAroundRemovedLines_data()
{
    QTest::addColumn<Typesetting::Options>("options");
    QTest::addColumn<int>("script");
    QTest::addColumn<int>("column");
    Typesetting::Options options;
    QTest::newRow("as written") << options << int(TextScript::AsWritten) << 0;
    QTest::newRow("traditional") << options << int(TextScript::Traditional) << 0;
    QTest::newRow("in a column") << options << int(TextScript::AsWritten) << 12;
    options.indent = Typesetting::Indent::TwoFullWidth;
    QTest::newRow("two full-width spaces") << options << int(TextScript::AsWritten) << 0;
    options.blankLines = Typesetting::BlankLines::Collapse;
    QTest::newRow("indent, blank lines collapsed") << options << int(TextScript::AsWritten) << 0;
    options.blankLines = Typesetting::BlankLines::Remove;
    options.joinWrappedLines = true;
    QTest::newRow("indent, blank lines removed, lines joined")
        << options << int(TextScript::Traditional) << 0;
    QTest::newRow("every option, in a column") << options << int(TextScript::Traditional) << 12;
}

void TestPageView::placesKeptAroundRemovedLines()
{
    QFETCH(Typesetting::Options, options);
    QFETCH(int, script);
    QFETCH(int, column);
    const QString text = longPage();
    TextContent view;
    view.resize(500, 300);
    view.setColumnWidth(column);
    view.setChineseScript(TextScript::Script(script));
    view.setTypesetting(options);
    view.setCleaner(noticeCleaner());
    view.setText(text);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(column == 0 || view.columnMargin() > 0);
    QVERIFY(!shownDocument(view).contains(QString::fromUtf16(u"首发")));

    // Lines 6 and 7 stand around the first notice, 146 and 147 around a later one.
    for (const int line : {6, 7, 146, 147, 200}) {
        const QString words = QStringLiteral("line-%1").arg(line, 3, 10, QLatin1Char('0'));
        const int offset = text.lastIndexOf(QLatin1Char('\n'), text.indexOf(words)) + 1;
        view.scrollToOffset(offset);
        QVERIFY(view.verticalScrollBar()->value() > 0);
        QVERIFY2(topLine(view).startsWith(words), qPrintable(topLine(view)));
        QCOMPARE(view.firstVisibleOffset(), offset);
    }
    // A place inside the removed notice leads to the words after it.
    view.scrollToOffset(text.indexOf(Notice) + 3);
    QVERIFY2(topLine(view).startsWith(QStringLiteral("line-007")), qPrintable(topLine(view)));
}

void TestPageView::matchAfterRemovedLineSelected()
{
    const QString text = longPage();
    TextContent view;
    view.resize(500, 300);
    view.setCleaner(noticeCleaner());
    view.setText(text);
    const QString word = QStringLiteral("line-147");
    view.selectMatch(text.indexOf(word), word.size(), {word});
    QCOMPARE(view.textCursor().selectedText(), word);
    // And what is selected is that place as written.
    int offset = -1;
    int length = -1;
    QVERIFY(view.selectedRange(&offset, &length));
    QCOMPARE(text.mid(offset, length), word);
    QTextCursor none = view.textCursor();
    none.clearSelection();
    view.setTextCursor(none);
    QVERIFY(!view.selectedRange(&offset, &length));
    QCOMPARE(text.mid(offset, length), word);
}

// Indents, blank lines and wrapped lines as the options say, on the page as cleaned; the
// older switch for empty lines still removes them.
void TestPageView::typesetParagraphsShown()
{
    const QString text = QString::fromUtf16(u"第一章 雨\n    他走进\n了城里。\n\n\n\t她说：\n") +
                         Notice + QStringLiteral("\n");
    TextContent view;
    view.setCleaner(noticeCleaner());
    view.setText(text);
    QCOMPARE(shownDocument(view),
             QString::fromUtf16(u"第一章 雨\n    他走进\n了城里。\n \n \n\t她说："));
    view.setRemoveEmptyLine(true);
    QCOMPARE(shownDocument(view), QString::fromUtf16(u"第一章 雨\n    他走进\n了城里。\n\t她说："));
    Typesetting::Options options;
    options.indent = Typesetting::Indent::TwoFullWidth;
    options.blankLines = Typesetting::BlankLines::Collapse;
    options.joinWrappedLines = true;
    view.setTypesetting(options);
    QVERIFY(!view.removeEmptyLine());
    QCOMPARE(shownDocument(view),
             QString::fromUtf16(u"第一章 雨\n\u3000\u3000他走进了城里。\n \n\u3000\u3000她说："));
    view.setRemoveEmptyLine(true);
    QCOMPARE(shownDocument(view),
             QString::fromUtf16(u"第一章 雨\n\u3000\u3000他走进了城里。\n\u3000\u3000她说："));
}

// The lines of a long paragraph hold at most the column's characters at the page's font,
// and the column stands in the middle of the view.
void TestPageView::columnAtMostSoManyCharacters_data()
{
    QTest::addColumn<int>("characters");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<double>("letterSpacing");
    QTest::addColumn<int>("width");
    QTest::newRow("40 at 12pt, 1600 wide") << 40 << 12.0 << 2.0 << 1600;
    QTest::newRow("20 at 16pt, 1000 wide") << 20 << 16.0 << 2.0 << 1000;
    QTest::newRow("30 at 10.5pt, no letter spacing") << 30 << 10.5 << 0.0 << 1200;
    QTest::newRow("10, wide letter spacing") << 10 << 14.0 << 8.0 << 900;
}

void TestPageView::columnAtMostSoManyCharacters()
{
    QFETCH(int, characters);
    QFETCH(double, pointSize);
    QFETCH(double, letterSpacing);
    QFETCH(int, width);
    const QString line = QString(400, QChar(0x6C49));
    TextContent view;
    view.resize(width, 400);
    view.setFontPointSize(pointSize);
    view.setCharSpacing(letterSpacing);
    view.setText(line);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.document()->documentLayout()->documentSize();
    QTextBlock block;
    // Without a column the line runs across the view.
    QVERIFY(firstLongLine(view.document(), 100, &block).textLength() > characters);

    view.setColumnWidth(characters);
    view.document()->documentLayout()->documentSize();
    const QTextLine first = firstLongLine(view.document(), 100, &block);
    QVERIFY(first.isValid());
    QVERIFY2(first.textLength() <= characters, qPrintable(QString::number(first.textLength())));
    QVERIFY2(first.textLength() >= characters - 1, qPrintable(QString::number(first.textLength())));
    // Centred: as much room at the left of the column as at its right.
    const qreal left = block.layout()->position().x() + first.x();
    const qreal right = view.viewport()->width() - (left + first.width());
    QVERIFY2(qAbs(left - right) <= 2, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    QVERIFY(left > 100);
    QVERIFY(first.naturalTextWidth() <= first.width());

    view.setColumnWidth(0);
    view.document()->documentLayout()->documentSize();
    QVERIFY(firstLongLine(view.document(), 100, &block).textLength() > characters);
}

// Narrowing the view below the column fills it; widening it again, or a larger font, brings
// the margins back as wide as they then must be.
void TestPageView::columnFollowsViewAndFont()
{
    const QString line = QString(400, QChar(0x6C49));
    TextContent view;
    view.resize(1400, 400);
    view.setColumnWidth(30);
    view.setText(line);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.columnMargin() > 50);
    const int wide = view.columnMargin();

    view.resize(400, 400);
    QTRY_COMPARE(view.columnMargin(), 0);
    view.resize(1400, 400);
    QTRY_COMPARE(view.columnMargin(), wide);

    // The line at the top stays there when the column changes with the view.
    const QString text = longPage();
    view.setText(text);
    const int place =
        text.lastIndexOf(QLatin1Char('\n'), text.indexOf(QStringLiteral("line-150"))) + 1;
    view.scrollToOffset(place);
    QCOMPARE(view.firstVisibleOffset(), place);
    view.resize(700, 400);
    QTRY_VERIFY(view.columnMargin() < wide);
    QCOMPARE(view.firstVisibleOffset(), place);
    view.setColumnWidth(20);
    QCOMPARE(view.firstVisibleOffset(), place);
    view.resize(1400, 400);
    QTRY_VERIFY(view.columnMargin() > wide); // a narrower column
    QCOMPARE(view.firstVisibleOffset(), place);
    view.setColumnWidth(30);
    view.setText(line);

    view.setFontPointSize(18);
    QVERIFY(view.columnMargin() < wide);
    view.document()->documentLayout()->documentSize();
    QTextBlock block;
    QVERIFY(firstLongLine(view.document(), 100, &block).textLength() <= 30);
    QVERIFY(firstLongLine(view.document(), 100, &block).textLength() >= 29);

    // Values out of range are ignored.
    view.setColumnWidth(5);
    QCOMPARE(view.columnWidth(), 30);
    view.setColumnWidth(-1);
    QCOMPARE(view.columnWidth(), 30);
}

// The margins beside the column are the page's background, in dark mode too: no band of
// another colour runs down either side.
void TestPageView::marginsTakeThePageBackground_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("imageColour");
    QTest::addColumn<QColor>("expected");
    const QColor none;
    QTest::newRow("dark mode") << true << QColor(250, 250, 250) << none << QColor(50, 60, 50);
    QTest::newRow("chosen colour") << false << QColor(10, 20, 30) << none << QColor(10, 20, 30);
    QTest::newRow("default colour") << false << none << none << QColor(204, 250, 226);
    QTest::newRow("background image")
        << false << QColor(10, 20, 30) << QColor(90, 40, 120) << QColor(90, 40, 120);
}

void TestPageView::marginsTakeThePageBackground()
{
    QFETCH(bool, dark);
    QFETCH(QColor, background);
    QFETCH(QColor, imageColour);
    QFETCH(QColor, expected);
    QTemporaryDir dir;
    TextContent view;
    if (imageColour.isValid()) {
        // An image of one colour: whatever part of it lands in a margin shows that colour.
        QImage tile(16, 16, QImage::Format_RGB32);
        tile.fill(imageColour);
        const QString path = dir.filePath(QStringLiteral("tile.png"));
        QVERIFY(tile.save(path));
        view.setBackgroundImage(path);
    }
    view.resize(1200, 300);
    view.setBackgroundColor(background);
    view.setDarkMode(dark);
    view.setColumnWidth(20);
    view.setText(QString(100, QChar(0x6C49)) + QStringLiteral("\nshort\n"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.columnMargin() > 100);
    const int margin = view.columnMargin();
    // The whole view, so that a band outside its viewport would show as well.
    const QImage image = view.grab().toImage();
    const int ratio = qRound(view.devicePixelRatioF());
    for (int y = 0; y < image.height(); y += 7) {
        for (const int x : {0, margin / 2, margin}) {
            QCOMPARE(QColor(image.pixel(x * ratio, y)), expected);
            QCOMPARE(QColor(image.pixel(image.width() - 1 - x * ratio, y)), expected);
        }
    }
}

// The next page is cleaned (and converted) ahead; showing it shows it cleaned and converted
// once, and reports its stopped rules when it is shown, not when it is prepared.
void TestPageView::preparedPageCleanedAndConverted()
{
    TextContent view;
    QSignalSpy reports(&view, &TextContent::cleaningRuleStopped);
    view.setChineseScript(TextScript::Traditional);
    view.setCleaner(cleaner(
        {rule(QStringLiteral("notice"), QStringLiteral("^.*首发.*$"), QString(), true),
         rule(QStringLiteral("slow"), QStringLiteral("(a+)+$"), QStringLiteral("x"), true)}));
    view.setText(QString::fromUtf16(u"头发\n"));
    const QString next = QString::fromUtf16(u"后来\n") + Notice + QStringLiteral("\n") +
                         QString(20000, QLatin1Char('a')) + QStringLiteral("!\n");
    const quint64 before = ChineseConverter::convertedTexts();
    view.prepareText(next);
    QTRY_COMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
    view.aheadThread()->waitForDone();
    QCOMPARE(reports.size(), 0);
    view.setText(next);
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
    QVERIFY(shownDocument(view).startsWith(QString::fromUtf16(u"後來\naaaa")));
    QVERIFY(!shownDocument(view).contains(QString::fromUtf16(u"首發")));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0).at(0).toString(), QStringLiteral("slow"));
}

// No cleaner, or one with no rules for page text, shows the page exactly as before, document
// and all; taking the rules away shows the page as written again.
void TestPageView::noRulesShowsThePageAsWritten()
{
    const QString text = longPage();
    TextContent plain;
    plain.setText(text);
    TextContent view;
    view.setCleaner(cleaner({}));
    view.setText(text);
    QCOMPARE(view.generatedHtml(), plain.generatedHtml());
    CleaningRule titles = rule(QStringLiteral("titles"), QStringLiteral("line"), QString(), false);
    titles.scope = CleaningRule::Scope::Titles;
    view.setCleaner(cleaner({titles}));
    QCOMPARE(view.generatedHtml(), plain.generatedHtml());
    view.setCleaner(noticeCleaner());
    QVERIFY(!shownDocument(view).contains(Notice));
    view.setCleaner(nullptr);
    QCOMPARE(view.generatedHtml(), plain.generatedHtml());
    QCOMPARE(shownDocument(view), shownDocument(plain));
}

QTEST_MAIN(TestPageView)
#include "tst_pageview.moc"
