// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "core/cleaning/typesetting.h"
#include "core/settings/typesettingkeys.h"

using namespace Typesetting;
// Checks page layout and the reading of layout settings through data-driven Qt tests, where a data
// slot fills a table and the slot of the same name runs once per row. One test compares the
// paragraphs lay makes of a text with the expected ones, another takes each line start to its
// paragraph and column and back to a text offset, and the last turns stored values into Options
// and names into Options again. Options travels through the tables as a column type, so it has to
// be declared to the meta-type system before any slot uses it.
Q_DECLARE_METATYPE(Typesetting::Options)

namespace
{

// The default arguments let a row name only the setting it changes.
Options options(Indent indent, BlankLines blank = BlankLines::Keep, bool join = false)
{
    Options o;
    o.indent = indent;
    o.blankLines = blank;
    o.joinWrappedLines = join;
    return o;
}

// The paragraphs as the page shows them, blank ones as "_".
QStringList shown(const Page &page)
{
    QStringList out;
    // A blank paragraph shows as "_" whatever its text is, so the rows do not check which white
    // space it keeps.
    for (const Paragraph &p : page.paragraphs)
        out << (p.blank ? QStringLiteral("_") : p.text);
    return out;
}

} // namespace

// QtTest finds the data slot by its name, so renaming a test means renaming its _data slot too.
class TestTypesetting : public QObject
{
    Q_OBJECT

private slots:
    void paragraphs_data();
    void paragraphs();
    void everyLineStartIsFoundAgain_data();
    void everyLineStartIsFoundAgain();
    void settingsValues_data();
    void settingsValues();
};

void TestTypesetting::paragraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Options>("options");
    QTest::addColumn<QStringList>("expected");

    const Options defaults;
    // Seven lines that differ in their indent: none, four spaces, two full-width spaces, a tab.
    // Line two ends in CR LF, and no expected text keeps the CR. An empty line and one of white
    // space alone both count as blank, and the last line has no line feed.
    const QString page = QStringLiteral("第一章 山雨\n"
                                        "    四个空格。\r\n"
                                        "\n"
                                        " \u3000\n"
                                        "没有缩进。\n"
                                        "\u3000\u3000两个全角。\n"
                                        "\t制表符。");
    QTest::newRow("defaults: each line as written, as the page has always shown it")
        << page << defaults
        << QStringList{"第一章 山雨", "    四个空格。",         "_",         "_",
                       "没有缩进。",  "\u3000\u3000两个全角。", "\t制表符。"};
    // The new indent replaces the written one instead of adding to it, so a line that already had
    // two full-width spaces stays the same.
    QTest::newRow("indent of two full-width spaces, the title left alone")
        << page << options(Indent::TwoFullWidth)
        << QStringList{"第一章 山雨",
                       "\u3000\u3000四个空格。",
                       "_",
                       "_",
                       "\u3000\u3000没有缩进。",
                       "\u3000\u3000两个全角。",
                       "\u3000\u3000制表符。"};
    QTest::newRow("blank lines collapsed")
        << page << options(Indent::AsWritten, BlankLines::Collapse)
        << QStringList{"第一章 山雨", "    四个空格。",         "_",
                       "没有缩进。",  "\u3000\u3000两个全角。", "\t制表符。"};
    QTest::newRow("blank lines removed")
        << page << options(Indent::AsWritten, BlankLines::Remove)
        << QStringList{"第一章 山雨", "    四个空格。", "没有缩进。", "\u3000\u3000两个全角。",
                       "\t制表符。"};
    QTest::newRow("a text ending in a line feed has no empty line after it")
        << QStringLiteral("一\n二\n") << defaults << QStringList{"一", "二"};
    // Even with every option set, an empty text gives no paragraph at all, not one blank one.
    QTest::newRow("empty page") << QString()
                                << options(Indent::TwoFullWidth, BlankLines::Collapse, true)
                                << QStringList();

    // Each break tests one reason to join or not: a line that stops mid-sentence before an
    // unindented one, a colon before a quotation, an indented line, a blank line, and Latin words.
    const QString wrapped = QStringLiteral("第二章 渡口\n"
                                           "\u3000\u3000茶铺在镇子东头，挨着\n"
                                           "渡口。门板上的漆已经剥\n"
                                           "落了大半。\n"
                                           "\u3000\u3000她说：\n"
                                           "“到了”\n"
                                           "\u3000\u3000下一段\n"
                                           "\n"
                                           "不接空行之后\n"
                                           "\u3000\u3000Latin words\n"
                                           "wrapped here\n");
    QTest::newRow("hard-wrapped lines left alone by default")
        << wrapped << defaults
        << QStringList{"第二章 渡口",
                       "\u3000\u3000茶铺在镇子东头，挨着",
                       "渡口。门板上的漆已经剥",
                       "落了大半。",
                       "\u3000\u3000她说：",
                       "“到了”",
                       "\u3000\u3000下一段",
                       "_",
                       "不接空行之后",
                       "\u3000\u3000Latin words",
                       "wrapped here"};
    // Eleven lines become eight paragraphs: three Chinese lines merge without a space between
    // them, and the two Latin ones merge with a space.
    QTest::newRow("hard-wrapped lines joined")
        << wrapped << options(Indent::AsWritten, BlankLines::Keep, true)
        << QStringList{"第二章 渡口",
                       "\u3000\u3000茶铺在镇子东头，挨着渡口。门板上的漆已经剥落了大半。",
                       "\u3000\u3000她说：",
                       "“到了”",
                       "\u3000\u3000下一段",
                       "_",
                       "不接空行之后",
                       "\u3000\u3000Latin words wrapped here"};
    QTest::newRow("the title is never joined") << QStringLiteral("第三章 归来\n正文没有缩进")
                                               << options(Indent::AsWritten, BlankLines::Keep, true)
                                               << QStringList{"第三章 归来", "正文没有缩进"};
}

void TestTypesetting::paragraphs()
{
    QFETCH(QString, text);
    // From here on the name means the row's value and hides the helper function options.
    QFETCH(Options, options);
    QFETCH(QStringList, expected);
    const Page page = lay(text, options);
    QCOMPARE(shown(page), expected);
    // The paragraphs cover the page text in order, with nothing left over.
    int at = 0;
    for (const Paragraph &p : page.paragraphs) {
        // Gaps are allowed, since line breaks and removed blank lines may belong to no paragraph,
        // but ranges must not overlap or run backwards.
        QVERIFY(p.begin >= at);
        // This holds for blank paragraphs too: each must cover at least one character of the text.
        QVERIFY(p.end > p.begin);
        at = p.end;
    }
    // With no paragraphs the loop is skipped and at is still 0, so the empty page passes.
    QVERIFY(at <= text.size());
}

void TestTypesetting::everyLineStartIsFoundAgain_data()
{
    QTest::addColumn<Options>("options");
    QTest::newRow("defaults") << Options();
    QTest::newRow("indent") << options(Indent::TwoFullWidth);
    QTest::newRow("collapse") << options(Indent::TwoFullWidth, BlankLines::Collapse);
    QTest::newRow("remove and join") << options(Indent::TwoFullWidth, BlankLines::Remove, true);
}

void TestTypesetting::everyLineStartIsFoundAgain()
{
    // The reading place is the start of a line as written: laid out in any way, the line's
    // first word is where the place leads, and the place found there is the line's start
    // (or, for a line joined to the one before, inside the same paragraph).
    QFETCH(Options, options);
    // The text has to end in a line feed. Without one, indexOf in the loop below would return -1
    // and start would go back to 0, so the loop would not end.
    const QString text = QStringLiteral("第二章 渡口\n"
                                        "    茶铺在镇子东头，挨着\n"
                                        "渡口。\n"
                                        "\n"
                                        "\n"
                                        "\u3000\u3000柜台上还摆着\n"
                                        "外公的搪瓷杯。\n");
    const Page page = lay(text, options);
    for (int start = 0; start < text.size(); start = text.indexOf(QLatin1Char('\n'), start) + 1) {
        int wordStart = start;
        // A line feed is white space as well, so it is excluded by name; otherwise a blank line
        // would run on into the next line's word.
        while (text.at(wordStart).isSpace() && text.at(wordStart) != QLatin1Char('\n'))
            ++wordStart;
        // Blank lines are left out because they have no word to look for, and some rows remove
        // them from the page.
        if (text.at(wordStart) == QLatin1Char('\n'))
            continue; // a blank line
        const QString word = text.mid(wordStart, 2);
        int paragraph = -1;
        int column = -1;
        QVERIFY(page.locate(start, &paragraph, &column));
        const QString shownText = page.paragraphs.at(paragraph).text;
        // The column may point at the shown indent, whose width can differ from the written one,
        // so the indent is skipped before the words are compared.
        int shownWord = column;
        while (shownWord < shownText.size() && shownText.at(shownWord).isSpace())
            ++shownWord;
        QCOMPARE(shownText.mid(shownWord, 2), word);
        const int back = page.textOffset(paragraph, column);
        // Any offset within the written indent is accepted. The second line starts at 7 and its
        // word at 11, so 7 to 11 all pass; a line without an indent must come back exactly.
        QVERIFY2(back >= start && back <= wordStart,
                 qPrintable(QStringLiteral("line at %1 came back as %2").arg(start).arg(back)));
    }
}

void TestTypesetting::settingsValues_data()
{
    QTest::addColumn<QString>("indent");
    QTest::addColumn<QString>("blank");
    QTest::addColumn<bool>("removeEmptyLine");
    QTest::addColumn<Options>("expected");

    QTest::newRow("nothing stored") << QString() << QString() << false << Options();
    QTest::newRow("older switch to remove empty lines")
        << QString() << QString() << true << options(Indent::AsWritten, BlankLines::Remove);
    // Here the older switch is on, yet the expected result is the defaults, because Keep is stored
    // explicitly.
    QTest::newRow("a stored value wins over the older switch")
        << QString() << TypesettingKeys::BlankLinesKeep << true << Options();
    QTest::newRow("collapse") << QString() << TypesettingKeys::BlankLinesCollapse << false
                              << options(Indent::AsWritten, BlankLines::Collapse);
    QTest::newRow("indent") << TypesettingKeys::IndentTwoFullWidth << QString() << false
                            << options(Indent::TwoFullWidth);
    QTest::newRow("unknown values read as the defaults")
        << QStringLiteral("Wide") << QStringLiteral("Some") << false << Options();
}

void TestTypesetting::settingsValues()
{
    QFETCH(QString, indent);
    QFETCH(QString, blank);
    QFETCH(bool, removeEmptyLine);
    QFETCH(Options, expected);
    QVERIFY(optionsFromSettings(indent, blank, removeEmptyLine, false) == expected);
    // The round trip passes false for the older switch, so a row expecting Remove must get it from
    // the name alone.
    const Options read = optionsFromSettings(indentName(expected.indent),
                                             blankLinesName(expected.blankLines), false, false);
    QVERIFY(read == expected);
}

// No application object is created, so the code tested here has to work without one.
QTEST_APPLESS_MAIN(TestTypesetting)
#include "tst_typesetting.moc"
