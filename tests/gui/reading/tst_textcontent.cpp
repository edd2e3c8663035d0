// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/script/chineseconverter.h"
#include "drawnfaces.h"
#include "gui/reading/textcontent.h"
#include "threadhold.h"

namespace
{

// Cuts html from the end of the first `from` to the next `to`. A marker that isn't found gives a
// text naming it instead of an empty string: an empty body is a valid expected result in these
// tests, so an empty return could let a broken document pass.
QString between(const QString &html, const QString &from, const QString &to)
{
    const int start = html.indexOf(from);
    if (start < 0)
        return QStringLiteral("<missing %1>").arg(from);
    // The search for `to` starts after `from`, so an earlier occurrence of the closing marker
    // can't be picked up.
    const int begin = start + from.size();
    const int end = html.indexOf(to, begin);
    if (end < 0)
        return QStringLiteral("<missing %1>").arg(to);
    return html.mid(begin, end - begin);
}

// The body element's content: the paragraphs.
QString paragraphs(const TextContent &view)
{
    // This cut depends on the page text being escaped. A literal </body> in the text would end it
    // early, and the comparison in escaping() would then fail.
    return between(view.generatedHtml(), QStringLiteral("<body>"), QStringLiteral("</body>"));
}

// Works because the p rule follows the body rule directly in the style sheet. The result has no
// braces but keeps its last semicolon, so the tests can check with endsWith() which declarations
// come last.
QString bodyDeclarations(const TextContent &view)
{
    return between(view.generatedHtml(), QStringLiteral("body{"), QStringLiteral("}p{"));
}

// The markers tie this to the p rule being the last one in the style sheet.
QString paragraphDeclarations(const TextContent &view)
{
    return between(view.generatedHtml(), QStringLiteral("}p{"), QStringLiteral("}</style>"));
}

// What the editor itself shows, bypassing the view's own members.
QString shownText(TextContent &view)
{
    // toPlainText() is not virtual in QTextEdit, so the static type of the reference decides which
    // function runs.
    return static_cast<QTextEdit &>(view).toPlainText();
}

// Puts a marker into the editor through the base class, which does not rebuild the document:
// if the marker is still shown after a setter call, that call ran no refresh.
void showMarker(TextContent &view)
{
    // The view's own text and generated HTML are not touched by this, so a later refresh puts the
    // page back over the marker.
    static_cast<QTextEdit &>(view).setPlainText(QStringLiteral("marker"));
}

// Names the setter a data row is about. The rows carry it as an int, since the enum is not
// registered as a metatype for a test column.
enum Setter {
    TextColor,
    BackgroundColor,
    FontFamily,
    PointSize,
    LineSpacing,
    CharSpacing,
    ParagraphSpacing
};

void apply(TextContent &view, int setter, const QVariant &value)
{
    switch (setter) {
    case TextColor:
        view.setTextColor(value.value<QColor>());
        break;
    case BackgroundColor:
        view.setBackgroundColor(value.value<QColor>());
        break;
    case FontFamily:
        view.setFontFamily(value.toString());
        break;
    case PointSize:
        view.setFontPointSize(value.toDouble());
        break;
    case LineSpacing:
        view.setLineSpacing(value.toDouble());
        break;
    case CharSpacing:
        view.setCharSpacing(value.toDouble());
        break;
    case ParagraphSpacing:
        view.setParagraphSpaceing(value.toInt());
        break;
    }
}

} // namespace

// Qt Test runs each slot that has a _data partner once per row of it. The class has no fields and
// every test builds its own views, so tests share no view state. What they do share is the
// converter's running count of texts, which is why the counting tests compare differences with a
// value read at their start, not absolute numbers.
class TestTextContent : public QObject
{
    Q_OBJECT
private slots:
    void initialDocument();
    void lines_data();
    void lines();
    void escaping_data();
    void escaping();
    void darkModeOverStoredColours();
    void paragraphSpacing();
    void numberFormat_data();
    void numberFormat();
    void percentSignsInValues();
    void fontPartsStayInTheView();
    void rejectedValues_data();
    void rejectedValues();
    void acceptedBoundaries_data();
    void acceptedBoundaries();
    void focusGoesToParent();
    void contextMenu_data();
    void contextMenu();
    void contextMenuActions();
    void selectMatch_data();
    void selectMatch();
    void placesKeptInAnyLayout_data();
    void placesKeptInAnyLayout();
    void scriptShownTextKept();
    void drawnFace_data();
    void drawnFace();
    void stalePagesNotConverted();
    void preparedPageConvertedOnce();
    void pageLeftConvertsNothing();
    void scriptChangeDropsPrepared();
    void longPageBeginningFirst_data();
    void longPageBeginningFirst();
    void longPagePlaces_data();
    void longPagePlaces();
};

// Compares the complete document and not just parts of it, so a change in the order of the
// declarations or in a default value shows up here.
void TestTextContent::initialDocument()
{
    TextContent view;
    // Null, not merely empty: a view never given a text is a state of its own, and contextMenu()
    // expects no menu in it while an empty text does get one.
    QVERIFY(view.plainText().isNull());
    QCOMPARE(view.fontPointSize(), 12.0);
    QCOMPARE(view.lineSpacing(), 1.1);
    QCOMPARE(view.charSpacing(), 2.0);
    QCOMPARE(view.paragraphSpaceing(), 0);
    // No text colour is stored at first, yet the style sheet expected below still spells out
    // black.
    QVERIFY(!view.textColor().isValid());
    QCOMPARE(view.backgroundColor(), QColor(204, 250, 226));
    QVERIFY(view.backgroundImage().isNull());
    QVERIFY(!view.removeEmptyLine());
    QVERIFY(!view.darkMode());
    QVERIFY(view.isReadOnly());
    QCOMPARE(view.minimumWidth(), 300);
    QCOMPARE(view.frameShape(), QFrame::NoFrame);

    // The family is read from the view because the default font depends on the machine; the rest
    // of the document is fixed.
    const QString expected =
        QStringLiteral("<html><head><style>body{white-space:pre-wrap;font-family:'%1';"
                       "font-size:12pt;font-weight:400;font-style:normal;line-height:1.1;"
                       "letter-spacing:2pt;"
                       "color:rgb(0,0,0);background-color:rgb(204,250,226);}"
                       "p{margin:0px 6px 0px 6px;}</style></head><body></body></html>")
            .arg(view.fontFamily());
    // Built once during construction, while the text is still null.
    QCOMPARE(view.generatedHtml(), expected);

    // An empty (not null) text gives the same empty body and full style sheet.
    view.setText(QStringLiteral(""));
    // QStringLiteral("") is empty but not null, so this goes through setText() with a real text
    // and must still end in the same document.
    QCOMPARE(view.generatedHtml(), expected);
    // QString compares null and empty as equal, so this line checks only that nothing is shown,
    // not which of the two it is.
    QCOMPARE(shownText(view), QString());
}

// `expected` is the generated HTML of the body and `shown` is what the editor makes of it.
// Checking both catches a paragraph that is generated correctly but swallowed or changed by the
// HTML import.
void TestTextContent::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("removeEmpty");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("shown");

    // Three lines: "a", an empty one, and " b" with a carriage return that is cut. The empty line
    // becomes a paragraph of one space, the leading space of " b" stays, and the line feed at the
    // end starts no fourth line.
    const QString example = QStringLiteral("a\n\n b\r\n");
    QTest::newRow("blank line kept as one space")
        << example << false << QStringLiteral("<p>a</p><p> </p><p> b</p>")
        << QStringLiteral("a\n \n b");
    QTest::newRow("blank line removed")
        << example << true << QStringLiteral("<p>a</p><p> b</p>") << QStringLiteral("a\n b");
    // The blank line holds three characters, but a single ASCII space takes their place: blank
    // lines are normalised, not copied.
    QTest::newRow("ideographic spaces and tabs are blank")
        << QStringLiteral("\u3000\t\u3000\nx") << false << QStringLiteral("<p> </p><p>x</p>")
        << QStringLiteral(" \nx");
    QTest::newRow("ideographic blank removed") << QStringLiteral("\u3000\t\u3000\nx") << true
                                               << QStringLiteral("<p>x</p>") << QStringLiteral("x");
    // The shortest line with something in it: once the carriage return is gone, one character is
    // left, and the line must not count as blank.
    QTest::newRow("one character and CRLF")
        << QStringLiteral("x\r\n") << false << QStringLiteral("<p>x</p>") << QStringLiteral("x");
    // The last line has no line feed and is still a paragraph. The spaces survive on screen
    // because the body is styled white-space:pre-wrap.
    QTest::newRow("trailing spaces kept")
        << QStringLiteral("ab   \ncd  ") << false << QStringLiteral("<p>ab   </p><p>cd  </p>")
        << QStringLiteral("ab   \ncd  ");
    QTest::newRow("ideographic indentation kept")
        << QStringLiteral("\u3000\u3000第一章") << false
        << QStringLiteral("<p>\u3000\u3000第一章</p>") << QStringLiteral("\u3000\u3000第一章");
    // The first line arrives as "a" with two carriage returns; cutting only one would leave the
    // other in the paragraph.
    QTest::newRow("every CR before the line end dropped")
        << QStringLiteral("a\r\r\nb") << false << QStringLiteral("<p>a</p><p>b</p>")
        << QStringLiteral("a\nb");
    // The first line feed ends "a" and the second ends a blank line, which makes two paragraphs.
    // What follows the last feed is not a line.
    QTest::newRow("final line feed adds no line")
        << QStringLiteral("a\n\n") << false << QStringLiteral("<p>a</p><p> </p>")
        << QStringLiteral("a\n ");
    // All three lines are blank, one empty, one with a space and one with an ideographic space, so
    // the body ends up with no paragraph at all.
    QTest::newRow("only blank lines, removed")
        << QStringLiteral("\n \r\n\u3000\n") << true << QString() << QString();
}

// The stored text must come back unchanged, carriage returns and blank lines included, whatever
// was done to the paragraphs. Offsets into the page count characters of that text, so normalising
// it would shift them.
void TestTextContent::lines()
{
    QFETCH(QString, text);
    QFETCH(bool, removeEmpty);
    QFETCH(QString, expected);
    QFETCH(QString, shown);

    TextContent view;
    view.setRemoveEmptyLine(removeEmpty);
    view.setText(text);
    QCOMPARE(view.text(), text);
    QCOMPARE(view.plainText(), text);
    QCOMPARE(paragraphs(view), expected);
    QCOMPARE(shownText(view), shown);
}

void TestTextContent::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("image") << QStringLiteral("<img src=x>")
                           << QStringLiteral("<p>&lt;img src=x&gt;</p>");
    QTest::newRow("link") << QStringLiteral("<a href=y>go</a>")
                          << QStringLiteral("<p>&lt;a href=y&gt;go&lt;/a&gt;</p>");
    QTest::newRow("bold") << QStringLiteral("<b>x</b>")
                          << QStringLiteral("<p>&lt;b&gt;x&lt;/b&gt;</p>");
    QTest::newRow("entity") << QStringLiteral("&amp;") << QStringLiteral("<p>&amp;amp;</p>");
    // Unescaped, this text would close the style sheet and the body. The quotation mark is escaped
    // as well.
    QTest::newRow("quotes and end of style")
        << QStringLiteral("\"</style></body>")
        << QStringLiteral("<p>&quot;&lt;/style&gt;&lt;/body&gt;</p>");
    // A tag cut in two by the line end: each half is escaped in its own paragraph. The ideographic
    // space stays as it is because its line is not blank.
    QTest::newRow("markup over two lines")
        << QStringLiteral("<b\n>x&\u3000") << QStringLiteral("<p>&lt;b</p><p>&gt;x&amp;\u3000</p>");
}

void TestTextContent::escaping()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    TextContent view;
    view.setText(text);
    QCOMPARE(paragraphs(view), expected);
    // The editor shows the characters themselves: no image, link or bold was made of them.
    QCOMPARE(shownText(view), text);
    // toHtml() writes out what the editor holds after the import, so markup that had slipped
    // through would appear here as a real image, link or bold run. The generated HTML alone could
    // not show that.
    QVERIFY(!view.document()->toHtml().contains(QLatin1String("<img")));
    QVERIFY(!view.document()->toHtml().contains(QLatin1String("<a href")));
    QVERIFY(!view.document()->toHtml().contains(QLatin1String("font-weight:600")));
}

void TestTextContent::darkModeOverStoredColours()
{
    TextContent view;
    view.setTextColor(Qt::red);
    // The file need not exist, since only the path in the style sheet is compared.
    view.setBackgroundImage(QStringLiteral("/tmp/paper.png"));
    QVERIFY(bodyDeclarations(view).endsWith(
        QLatin1String("color:rgb(255,0,0);background-color:rgb(204,250,226);"
                      "background-image:url(/tmp/paper.png);")));

    view.setDarkMode(true);
    QVERIFY(view.darkMode());
    // Dark mode replaces both colours in the style sheet but leaves the background image where it
    // was.
    QVERIFY(bodyDeclarations(view).endsWith(
        QLatin1String("letter-spacing:2pt;color:rgb(200,200,200);background-color:rgb(50,60,50);"
                      "background-image:url(/tmp/paper.png);")));
    // The setter's value must still be the stored one: if dark mode wrote its own colour over it,
    // there would be nothing to return to.
    QCOMPARE(view.textColor(), QColor(Qt::red));

    // Leaving dark mode brings the stored colours back; an empty path drops the image.
    view.setDarkMode(false);
    view.setBackgroundImage(QString());
    // Ending on the background colour shows that an empty path leaves out the whole declaration
    // instead of writing an empty url().
    QVERIFY(bodyDeclarations(view).endsWith(
        QLatin1String("letter-spacing:2pt;color:rgb(255,0,0);background-color:rgb(204,250,226);")));
}

void TestTextContent::paragraphSpacing()
{
    TextContent view;
    view.setParagraphSpaceing(10);
    QCOMPARE(view.paragraphSpaceing(), 10);
    // The value goes to the top and bottom margins alike; the 6px at the sides do not depend on
    // it.
    QCOMPARE(paragraphDeclarations(view), QStringLiteral("margin:10px 6px 10px 6px;"));
}

void TestTextContent::numberFormat_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("declaration");

    QTest::newRow("size 12") << int(PointSize) << 12.0 << QStringLiteral("font-size:12pt;");
    QTest::newRow("size 10.5") << int(PointSize) << 10.5 << QStringLiteral("font-size:10.5pt;");
    QTest::newRow("line 1.1") << int(LineSpacing) << 1.1 << QStringLiteral("line-height:1.1;");
    QTest::newRow("line 2") << int(LineSpacing) << 2.0 << QStringLiteral("line-height:2;");
    QTest::newRow("line, six digits")
        << int(LineSpacing) << 1.23456789 << QStringLiteral("line-height:1.23457;");
    QTest::newRow("letter 0.25") << int(CharSpacing) << 0.25
                                 << QStringLiteral("letter-spacing:0.25pt;");
    QTest::newRow("letter 1") << int(CharSpacing) << 1.0 << QStringLiteral("letter-spacing:1pt;");
}

void TestTextContent::numberFormat()
{
    QFETCH(int, setter);
    QFETCH(double, value);
    QFETCH(QString, declaration);

    TextContent view;
    view.setCharSpacing(3.0); // something else than the value under test
    apply(view, setter, value);
    QVERIFY2(bodyDeclarations(view).contains(declaration), qPrintable(bodyDeclarations(view)));
}

// QString::arg() replaces the lowest-numbered marker it finds, including one that came in with an
// earlier value. The family, the image path and the page text each carry a different marker, so a
// document built by chaining arg() calls over them would break in one of the checks below.
void TestTextContent::percentSignsInValues()
{
    // A '%' followed by a digit in a value must not pull another part of the document into it.
    TextContent view;
    view.setFontFamily(QStringLiteral("Font %1"));
    view.setBackgroundImage(QStringLiteral("/tmp/p%2.png"));
    view.setText(QStringLiteral("50%3"));
    QVERIFY(bodyDeclarations(view).contains(QLatin1String("font-family:'Font %1';")));
    QVERIFY(bodyDeclarations(view).endsWith(QLatin1String("background-image:url(/tmp/p%2.png);")));
    QCOMPARE(paragraphDeclarations(view), QStringLiteral("margin:0px 6px 0px 6px;"));
    QCOMPARE(paragraphs(view), QStringLiteral("<p>50%3</p>"));
}

void TestTextContent::fontPartsStayInTheView()
{
    TextContent view;
    // Read before any setter runs, and through QWidget, because font() on the view returns the
    // view's own reading font.
    const QFont widgetFont = static_cast<QWidget &>(view).font();

    view.setFontItalic(true);
    view.setFontUnderline(true);
    // QFont's own weight scale, on which 75 is bold; the style sheet below must turn it into 600
    // on the CSS scale, as 50 turns into 400.
    view.setFontWeight(75);
    view.setFontFamily(QStringLiteral("Serif Test"));
    view.setFontPointSize(21.5);
    QVERIFY(view.fontItalic());
    QVERIFY(view.fontUnderline());
    QCOMPARE(view.fontWeight(), 75);
    QCOMPARE(view.fontFamily(), QStringLiteral("Serif Test"));
    QCOMPARE(view.fontPointSize(), 21.5);
    QCOMPARE(view.font().family(), QStringLiteral("Serif Test"));

    // Family, size, weight and italic reach the style sheet; underline does not.
    const QString body = bodyDeclarations(view);
    QVERIFY(body.contains(QLatin1String(
        "font-family:'Serif Test';font-size:21.5pt;font-weight:600;font-style:italic;")));
    QVERIFY(!body.contains(QLatin1String("underline")));

    // The widget's own font is left alone: the view's setters hide the base class's.
    QCOMPARE(static_cast<QWidget &>(view).font(), widgetFont);

    // A font that is neither italic nor bold: setFont() has to replace all parts set above, not
    // merge into them, so the slant and the weight must both fall back to normal.
    QFont replacement(QStringLiteral("Replacement"));
    replacement.setPointSizeF(9.5);
    view.setFont(replacement);
    QVERIFY(!view.fontItalic());
    QCOMPARE(view.fontPointSize(), 9.5);
    QVERIFY(bodyDeclarations(view).contains(
        QLatin1String("font-family:'Replacement';font-size:9.5pt;font-weight:400;"
                      "font-style:normal;")));
    QCOMPARE(static_cast<QWidget &>(view).font(), widgetFont);
}

// Values on the far side of each limit. The nearest accepted ones, 1.0 for line spacing and 0 for
// character and paragraph spacing, are covered by acceptedBoundaries().
void TestTextContent::rejectedValues_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("invalid text colour") << int(TextColor) << QVariant::fromValue(QColor());
    QTest::newRow("invalid background colour")
        << int(BackgroundColor) << QVariant::fromValue(QColor());
    QTest::newRow("empty family") << int(FontFamily) << QVariant(QString());
    QTest::newRow("point size 0") << int(PointSize) << QVariant(0.0);
    QTest::newRow("negative point size") << int(PointSize) << QVariant(-3.0);
    QTest::newRow("line spacing 0.9") << int(LineSpacing) << QVariant(0.9);
    QTest::newRow("char spacing -1") << int(CharSpacing) << QVariant(-1.0);
    QTest::newRow("paragraph spacing -1") << int(ParagraphSpacing) << QVariant(-1);
}

void TestTextContent::rejectedValues()
{
    QFETCH(int, setter);
    QFETCH(QVariant, value);

    TextContent view;
    // Values other than the defaults, so that a setter which answered a bad value by resetting to
    // the default would be noticed.
    view.setTextColor(QColor(10, 20, 30));
    view.setFontFamily(QStringLiteral("Kept Family"));
    view.setParagraphSpaceing(4);
    view.setText(QStringLiteral("page"));
    const QString before = view.generatedHtml();
    const QColor textColor = view.textColor();
    const QColor background = view.backgroundColor();

    // Must come after all the setup: setText() and each accepted setter rebuild the document and
    // would wipe the marker.
    showMarker(view);
    apply(view, setter, value);
    QCOMPARE(shownText(view), QStringLiteral("marker")); // no refresh ran
    QCOMPARE(view.generatedHtml(), before);
    QCOMPARE(view.textColor(), textColor);
    QCOMPARE(view.backgroundColor(), background);
    QCOMPARE(view.fontFamily(), QStringLiteral("Kept Family"));
    QCOMPARE(view.fontPointSize(), 12.0);
    QCOMPARE(view.lineSpacing(), 1.1);
    QCOMPARE(view.charSpacing(), 2.0);
    QCOMPARE(view.paragraphSpaceing(), 4);
}

void TestTextContent::acceptedBoundaries_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("declaration");

    QTest::newRow("line spacing 1.0")
        << int(LineSpacing) << QVariant(1.0) << QStringLiteral("line-height:1;");
    QTest::newRow("char spacing 0")
        << int(CharSpacing) << QVariant(0.0) << QStringLiteral("letter-spacing:0pt;");
    QTest::newRow("paragraph spacing 0")
        << int(ParagraphSpacing) << QVariant(0) << QStringLiteral("margin:0px 6px 0px 6px;");
    // An accepted value equal to the stored one still rebuilds the document.
    QTest::newRow("same line spacing")
        << int(LineSpacing) << QVariant(1.1) << QStringLiteral("line-height:1.1;");
}

// The counterpart of rejectedValues(): here the marker has to disappear, because taking the value
// rebuilds the document from the stored page.
void TestTextContent::acceptedBoundaries()
{
    QFETCH(int, setter);
    QFETCH(QVariant, value);
    QFETCH(QString, declaration);

    TextContent view;
    view.setText(QStringLiteral("page"));
    showMarker(view);
    apply(view, setter, value);
    QCOMPARE(shownText(view), QStringLiteral("page"));
    // Searches the whole document because the paragraph spacing is written in the p rule, outside
    // the body declarations.
    QVERIFY2(view.generatedHtml().contains(declaration), qPrintable(view.generatedHtml()));
}

void TestTextContent::focusGoesToParent()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *parent = new QWidget(&window);
    // A plain QWidget has the policy NoFocus, so the parent needs one that accepts focus by click
    // and by tabbing.
    parent->setFocusPolicy(Qt::StrongFocus);
    auto *parentLayout = new QVBoxLayout(parent);
    auto *view = new TextContent(parent);
    parentLayout->addWidget(view);
    // Somewhere else for the focus to start from. Without it the parent might hold the focus
    // already, and the checks would pass without any move.
    auto *edit = new QLineEdit(&window);
    layout->addWidget(parent);
    layout->addWidget(edit);
    view->setText(QStringLiteral("some page text\nsecond line"));
    window.resize(500, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // checks below need the activation to have happened.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QCOMPARE(QApplication::focusWidget(), parent);
    QVERIFY(!view->hasFocus());

    // The same again without a mouse event: focus given to the view directly is passed on too, so
    // the rule does not hang on how a click is handled.
    edit->setFocus();
    view->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), parent);

    // Key presses then reach the parent, not the view.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(QApplication::focusWidget(), parent);
}

// `setText` tells a view that never got a text from one given an empty text. Only the first
// refuses the menu; the empty page still shows it, without the entries that need a selection.
void TestTextContent::contextMenu_data()
{
    QTest::addColumn<bool>("setText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("selectionEntries");

    QTest::newRow("never given text") << false << QString() << false << false << false;
    QTest::newRow("empty text") << true << QStringLiteral("") << false << true << false;
    QTest::newRow("no selection") << true << QStringLiteral("hello world") << false << true
                                  << false;
    QTest::newRow("selection") << true << QStringLiteral("hello world") << true << true << true;
}

void TestTextContent::contextMenu()
{
    QFETCH(bool, setText);
    QFETCH(QString, text);
    QFETCH(bool, select);
    QFETCH(bool, shown);
    QFETCH(bool, selectionEntries);

    TextContent view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    if (setText)
        view.setText(text);
    if (select) {
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(0);
        // KeepAnchor leaves the anchor at 0, so the characters 0 to 4, "hello", are selected.
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    auto *menu = view.findChild<QMenu *>();
    QVERIFY(menu);
    QVERIFY(!menu->isVisible());

    const QPoint pointer = view.mapToGlobal(QPoint(120, 80));
    // Well away from the point sent with the request below, so the menu's position tells which of
    // the two was used.
    QCursor::setPos(pointer);
    // The point of the request is not used: the menu opens where the pointer is.
    emit view.customContextMenuRequested(QPoint(3, 3));
    QCOMPARE(menu->isVisible(), shown);
    if (shown) {
        QCOMPARE(menu->pos(), QCursor::pos());
        // Closes the popup before the view goes away; the checks that follow read the actions' own
        // flags, which do not depend on the menu being open.
        menu->hide();
    }
    // QAction::isVisible() says whether the entry would be listed, not whether it is on the
    // screen, so this holds for the row without a menu too.
    QCOMPARE(menu->findChild<QAction *>("selectall")->isVisible(), true);
    // Nothing is asked of the selection entries in a view without a text, where the menu does not
    // open.
    if (setText) {
        for (const char *name : {"copy", "websearch", "translate"})
            QCOMPARE(menu->findChild<QAction *>(name)->isVisible(), selectionEntries);
    }
}

void TestTextContent::contextMenuActions()
{
    TextContent view;
    auto *menu = view.findChild<QMenu *>();
    QVERIFY(menu);
    QCOMPARE(view.contextMenuPolicy(), Qt::CustomContextMenu);

    // Separators are recorded as "-", so the comparison below covers the grouping of the entries
    // as well as their order. The object names are also what the tests use to find the actions.
    QStringList names;
    QStringList captions;
    for (QAction *action : menu->actions()) {
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        if (!action->isSeparator())
            captions << action->text();
    }
    QCOMPARE(names, QStringList({"copy", "selectall", "-", "websearch", "-", "translate", "-",
                                 "makeheading", "notheading"}));
    QCOMPARE(captions, QStringList({"Copy", "Select All", "Web Search", "Web Translate",
                                    "Make this line a chapter heading", "This is not a heading"}));
    QCOMPARE(menu->findChild<QAction *>("copy")->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(menu->findChild<QAction *>("selectall")->shortcut(),
             QKeySequence(QKeySequence::SelectAll));
    QVERIFY(menu->findChild<QAction *>("websearch")->shortcut().isEmpty());

    // The actions also belong to the view, so their shortcuts work in its window.
    QStringList viewActions;
    for (QAction *action : view.actions())
        viewActions << action->objectName();
    // The two heading entries are not among them: they can be reached from the menu only, not
    // through the view's actions.
    QCOMPARE(viewActions, QStringList({"copy", "selectall", "websearch", "translate"}));

    // Copy and Select All act on the editor.
    view.setText(QStringLiteral("hello world"));
    menu->findChild<QAction *>("selectall")->trigger();
    QCOMPARE(view.textCursor().selectedText(), QStringLiteral("hello world"));
}

// A place in the page text as written selects the same characters in the document, whatever
// refresh() did to the lines around it (blank lines dropped or made a space, line ends cut).
void TestTextContent::selectMatch_data()
{
    // `word` is looked up in the page as written and `selected` is what the editor must then have
    // selected; they differ in the traditional rows.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("removeEmpty");
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("selected");
    // Before the first match stand carriage returns, an empty line and a line of mixed spaces, so
    // positions in the text and in the document drift apart. The match starts at 14 in the text,
    // at 10 in the document when blank lines are kept as one space, and at 6 when they are
    // removed.
    const QString text =
        QString::fromUtf16(u"序言\r\n\r\n  \u3000\r\n他说：头发<很长>&\r\n\n最后的头发\n");
    // Occurs twice, in the fourth line and again in the last. A selection made by searching for
    // the word alone would not show whether the right place was found.
    const QString hair = QString::fromUtf16(u"头发");
    const QString last = QString::fromUtf16(u"最后的头发");
    for (const bool remove : {false, true}) {
        const char *how = remove ? "empty lines removed" : "empty lines kept";
        QTest::addRow("first, %s", how)
            << text << remove << int(TextScript::AsWritten) << hair << hair;
        QTest::addRow("markup after it, %s", how)
            << text << remove << int(TextScript::AsWritten) << QStringLiteral("<很长>&")
            << QStringLiteral("<很长>&");
        QTest::addRow("last line, %s", how)
            << text << remove << int(TextScript::AsWritten) << last << last;
        QTest::addRow("traditional, %s", how) << text << remove << int(TextScript::Traditional)
                                              << last << QString::fromUtf16(u"最後的頭髮");
    }
}

void TestTextContent::selectMatch()
{
    QFETCH(QString, text);
    QFETCH(bool, removeEmpty);
    QFETCH(int, script);
    QFETCH(QString, word);
    QFETCH(QString, selected);
    TextContent view;
    view.setRemoveEmptyLine(removeEmpty);
    view.setChineseScript(TextScript::Script(script));
    view.setText(text);
    const int offset = text.indexOf(word);
    QVERIFY(offset >= 0);
    // Offset and length count characters of the page as written, whereas the list holds the word
    // as the chosen script shows it.
    view.selectMatch(offset, word.size(),
                     {ChineseConverter::convert(word, TextScript::Script(script))});
    QCOMPARE(view.textCursor().selectedText(), selected);
}

// The top line's place survives scrolling away and back, in either script and either way of
// treating empty lines.
void TestTextContent::placesKeptInAnyLayout_data()
{
    QTest::addColumn<bool>("removeEmpty");
    QTest::addColumn<int>("script");
    QTest::newRow("as written") << false << int(TextScript::AsWritten);
    QTest::newRow("empty lines removed") << true << int(TextScript::AsWritten);
    QTest::newRow("traditional, empty lines removed") << true << int(TextScript::Traditional);
}

void TestTextContent::placesKeptInAnyLayout()
{
    QFETCH(bool, removeEmpty);
    QFETCH(int, script);
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line-%1 ").arg(i, 3, 10, QLatin1Char('0')) +
                QString::fromUtf16(u"头发\r\n\r\n");
    TextContent view;
    view.resize(400, 300);
    view.setRemoveEmptyLine(removeEmpty);
    view.setChineseScript(TextScript::Script(script));
    view.setText(text);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (const int line : {0, 37, 150, 211}) {
        const int offset =
            text.indexOf(QStringLiteral("line-%1").arg(line, 3, 10, QLatin1Char('0')));
        view.scrollToOffset(offset);
        QCOMPARE(view.firstVisibleOffset(), offset);
        if (line > 0)
            QVERIFY(view.verticalScrollBar()->value() > 0);
    }
}

// The view keeps the page as written; only what it shows is converted, and back.
void TestTextContent::scriptShownTextKept()
{
    TextContent view;
    const QString text = QString::fromUtf16(u"头发与发展\n");
    view.setText(text);
    // Set after the text, so the page already on show has to be converted, not just the next one.
    view.setChineseScript(TextScript::Traditional);
    QCOMPARE(view.text(), text);
    // The same simplified character, used in both words, becomes a different traditional one in
    // each. Converting character by character could not give this.
    QCOMPARE(view.shownText(), QString::fromUtf16(u"頭髮與發展\n"));
    QVERIFY(view.generatedHtml().contains(QString::fromUtf16(u"<p>頭髮與發展</p>")));
    // A page prepared ahead is the one shown when it comes.
    const QString next = QString::fromUtf16(u"后来\n");
    view.prepareText(next);
    view.setText(next);
    QCOMPARE(view.shownText(), QString::fromUtf16(u"後來\n"));
    view.setChineseScript(TextScript::AsWritten);
    // Checked against the page as written: going back must restore exactly that text.
    QCOMPARE(view.shownText(), next);
    // trimmed() takes off the final line feed, which ends the line and is not part of the
    // paragraph.
    QVERIFY(view.generatedHtml().contains(QStringLiteral("<p>") + next.trimmed() +
                                          QStringLiteral("</p>")));
}

// The face the page is drawn in is the face of the font the view was given: weight and italic
// reach every fragment of the page, and the page is drawn as the font alone would be.
void TestTextContent::drawnFace_data()
{
    // `weight` is what the view's font is given; `drawnWeight` is what the document reports after
    // the weight has passed through the style sheet. They are the same except in the last row.
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("drawnWeight");
    // DejaVu Sans has an ExtraLight face (fonts-dejavu-extra) that a wrong weight falls into.
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    QTest::newRow("normal") << sans << int(QFont::Normal) << false << int(QFont::Normal);
    QTest::newRow("bold") << sans << int(QFont::Bold) << false << int(QFont::Bold);
    QTest::newRow("oblique") << sans << int(QFont::Normal) << true << int(QFont::Normal);
    QTest::newRow("bold italic serif") << serif << int(QFont::Bold) << true << int(QFont::Bold);
    QTest::newRow("light") << sans << int(QFont::Light) << false << int(QFont::Light);
    QTest::newRow("demibold") << sans << int(QFont::DemiBold) << false << int(QFont::DemiBold);
    QTest::newRow("black") << sans << int(QFont::Black) << false << int(QFont::Black);
    // A style sheet has no weight below 100, which reads back a little above ExtraLight.
    QTest::newRow("extralight") << sans << int(QFont::ExtraLight) << false << 13;
}

void TestTextContent::drawnFace()
{
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(int, drawnWeight);
    QFont font(family);
    // Not the view's default of 12, so a page that ignored the font's size would fail.
    font.setPointSizeF(13);
    font.setWeight(weight);
    font.setItalic(italic);
    const QString text =
        QStringLiteral("Hulan River\nWinter comes early, and the ground cracks.\n");

    TextContent view;
    view.resize(600, 300);
    view.setFont(font);
    view.setText(text);
    view.show(); // laid out as wide as it is shown
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QList<QFont> fonts = DrawnFaces::fragmentFonts(view.document());
    // One fragment for each of the two lines. More would mean that a paragraph was split into runs
    // of different formats.
    QCOMPARE(fonts.size(), 2);
    for (const QFont &drawn : fonts) {
        QCOMPARE(drawn.weight(), drawnWeight);
        QCOMPARE(drawn.italic(), italic);
        QCOMPARE(drawn.pointSizeF(), 13.0);
    }
    // The font to compare with takes the weight the page really ended up with; otherwise the
    // extra-light row would be compared with a face that the style sheet cannot ask for.
    QFont alone = font;
    alone.setWeight(drawnWeight);
    const QStringList faces = DrawnFaces::ofDocument(view.document());
    // Two empty lists would be equal in the next check and prove nothing.
    QVERIFY(!faces.isEmpty());
    QCOMPARE(faces, DrawnFaces::ofText(text, alone));
}

namespace
{
// Pages of a book in simplified Chinese whose traditional forms tell them apart.
QString bookPage(int page)
{
    // The page number stands in every line, so a page mixed up with another differs from it
    // throughout and not only in its heading.
    QString text = QString::fromUtf16(u"第%1页 头发\n").arg(page);
    for (int line = 0; line < 40; ++line)
        text +=
            QString::fromUtf16(u"第%1页第%2行：她的头发很长，城市在发展。\n").arg(page).arg(line);
    return text;
}

// Uses the same converter whose texts are counted. The counting tests below therefore compute
// their expected texts before they read the count, or after their last check of it.
QString traditional(const QString &text)
{
    return ChineseConverter::convert(text, TextScript::Traditional);
}
} // namespace

// Pages prepared one after another while the thread that converts ahead is busy: only the last
// is wanted. Showing it neither waits for that thread nor converts the others, then or later;
// nor does showing a page other than the one prepared.
void TestTextContent::stalePagesNotConverted()
{
    TextContent view;
    view.setChineseScript(TextScript::Traditional);
    const QString fourth = traditional(bookPage(4));
    const QString seventh = traditional(bookPage(7));
    const quint64 before = ChineseConverter::convertedTexts();
    {
        // Keeps the converting thread occupied for the whole block, so none of the pages prepared
        // here can be ready when one is shown.
        ThreadHold hold(view.aheadThread());
        for (int page = 1; page <= 4; ++page)
            view.prepareText(bookPage(page));
        // Page 4 was the last one asked for but is still waiting, so showing it has to convert it
        // at once. This is the first of the two conversions counted below.
        view.setText(bookPage(4));
        QCOMPARE(view.shownText(), fourth);
        // The document has no line for the final line feed, hence the trimmed text.
        QCOMPARE(view.toPlainText(), fourth.trimmed());
        view.prepareText(bookPage(5));
        view.prepareText(bookPage(6));
        // Neither of the pages prepared just before. It is converted for showing, the second
        // conversion, and the requests for 5 and 6 lose their purpose.
        view.setText(bookPage(7));
        QCOMPARE(view.shownText(), seventh);
        QVERIFY2(hold.release(), "showing the page waited for the thread that converts ahead");
    }
    // Two conversions for seven pages: 4 and 7. Pages 1, 2, 3, 5 and 6 must not add to the count.
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(2));
    QCOMPARE(view.shownText(), seventh);
}

// A page the thread has converted ahead is shown as it converted it, not converted again.
void TestTextContent::preparedPageConvertedOnce()
{
    TextContent view;
    view.setChineseScript(TextScript::Traditional);
    view.setText(bookPage(1));
    const quint64 before = ChineseConverter::convertedTexts();
    view.prepareText(bookPage(2));
    view.prepareText(bookPage(2)); // asked twice, converted once
    QTRY_COMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
    // The count can reach one while the job is still finishing, or before a second job has begun.
    // Waiting here settles both, so the count after setText() is final.
    view.aheadThread()->waitForDone();
    view.setText(bookPage(2));
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
    QCOMPARE(view.shownText(), traditional(bookPage(2)));
}

// Turning back to the page just left, or preparing it, converts nothing.
void TestTextContent::pageLeftConvertsNothing()
{
    const QStringList shown{traditional(bookPage(1)), traditional(bookPage(2)),
                            traditional(bookPage(3))};
    TextContent view;
    view.setChineseScript(TextScript::Traditional);
    view.setText(bookPage(1));
    view.setText(bookPage(2));
    // Read once page 2 is on show and page 1 is the one just left; both have been converted by
    // now.
    const quint64 before = ChineseConverter::convertedTexts();
    view.setText(bookPage(1));
    QCOMPARE(view.shownText(), shown.at(0));
    view.prepareText(bookPage(2));
    // A needless conversion would run on the other thread; waiting for it makes sure that it would
    // be counted below.
    view.aheadThread()->waitForDone();
    view.setText(bookPage(2));
    QCOMPARE(view.shownText(), shown.at(1));
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(0));
    // Another page is converted.
    view.setText(bookPage(3));
    QCOMPARE(view.shownText(), shown.at(2));
    QCOMPARE(ChineseConverter::convertedTexts() - before, quint64(1));
}

// A page prepared in one script is never shown in another.
void TestTextContent::scriptChangeDropsPrepared()
{
    TextContent view;
    view.setChineseScript(TextScript::Traditional);
    view.setText(bookPage(1));
    {
        // Holds back the preparation of page 2, so the request made in traditional script is still
        // pending when the script changes.
        ThreadHold hold(view.aheadThread());
        view.prepareText(bookPage(2));
        view.setChineseScript(TextScript::Simplified);
        view.setText(bookPage(2));
        QVERIFY(hold.release());
    }
    // The pages are written in simplified characters, so in that script the shown text equals the
    // written one. Any traditional character here would come from the outdated request.
    QCOMPARE(view.shownText(), bookPage(2));
    // And the page left, shown before in the other script, is shown in this one.
    view.setChineseScript(TextScript::Traditional);
    // Page 2 has just been on show in traditional script and now becomes the page left. When the
    // script changes and page 2 returns, its kept traditional form must not be used.
    view.setText(bookPage(3));
    view.setChineseScript(TextScript::Simplified);
    view.setText(bookPage(2));
    QCOMPARE(view.shownText(), bookPage(2));
    view.setChineseScript(TextScript::Traditional);
    view.prepareText(bookPage(3));
    // The same the other way round: page 3 was left while the view was in simplified script, and
    // has to appear in traditional.
    view.setText(bookPage(3));
    QCOMPARE(view.shownText(), traditional(bookPage(3)));
}

namespace
{

// A page far longer than a turn may take to convert and set whole: numbered lines, each with
// characters that differ in traditional Chinese.
QString longPage(const QString &tag)
{
    QString text;
    for (int i = 0; i < 9000; ++i)
        text += tag + QStringLiteral("-%1 ").arg(i, 5, 10, QLatin1Char('0')) +
                QString::fromUtf16(u"头发与发展的时候\r\n");
    return text;
}

} // namespace

// A long page on the screen shows its beginning first and then the whole page, just as a view
// that shows it whole at once (one not on the screen) shows it; its text is the whole page
// throughout.
void TestTextContent::longPageBeginningFirst_data()
{
    QTest::addColumn<int>("script");
    QTest::newRow("as written") << int(TextScript::AsWritten);
    QTest::newRow("traditional") << int(TextScript::Traditional);
}

void TestTextContent::longPageBeginningFirst()
{
    QFETCH(int, script);
    const QString text = longPage(QStringLiteral("line"));
    // Never shown, so it builds the page in one go and serves as the reference for the view on the
    // screen.
    TextContent whole;
    whole.setChineseScript(TextScript::Script(script));
    whole.setText(text);
    QVERIFY(!whole.isShowingBeginning());

    TextContent view;
    view.resize(400, 300);
    view.setChineseScript(TextScript::Script(script));
    // Has to come before setText(): only a view on the screen shows the beginning first.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setText(text);
    QVERIFY(view.isShowingBeginning());
    // The text is the whole page from the start; it is the document that lags behind.
    QCOMPARE(view.text(), text);
    const QString beginning = shownText(view);
    // The whole document has 179999 characters, so the beginning must stay under 44999, which is
    // less than 2250 of the 9000 lines. Longer, and showing it first would gain little.
    QVERIFY(beginning.size() < shownText(whole).size() / 4);
    // The beginning has to match the start of the full page exactly, or the lines being read would
    // change when the rest arrives.
    QVERIFY(shownText(whole).startsWith(beginning));
    QTRY_VERIFY(!view.isShowingBeginning());
    QCOMPARE(shownText(view), shownText(whole));
    QCOMPARE(view.shownText(), whole.shownText());
    QCOMPARE(view.generatedHtml(), whole.generatedHtml());
}

// Places in a long page are right while only its beginning is shown, and stay right when the
// whole page comes: a place past the beginning, a search hit there, the cursor and selection
// in the beginning, and a page turned to before the first one was whole.
void TestTextContent::longPagePlaces_data()
{
    // `place` picks the branch of the test. There are twelve rows, six situations in each of two
    // scripts; "page turned meanwhile" is the one handled by the final else.
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("place");
    for (const int script : {int(TextScript::AsWritten), int(TextScript::Traditional)}) {
        const char *name = script == TextScript::AsWritten ? "as written" : "traditional";
        for (const char *place : {"scrolled past the beginning", "match past the beginning",
                                  "selection in the beginning", "page turned meanwhile",
                                  "script changed meanwhile", "column set meanwhile"})
            QTest::addRow("%s, %s", place, name) << script << QString::fromLatin1(place);
    }
}

void TestTextContent::longPagePlaces()
{
    QFETCH(int, script);
    QFETCH(QString, place);
    TextScript::Script shownScript = TextScript::Script(script);
    QString text = longPage(QStringLiteral("line"));
    TextContent view;
    view.resize(400, 300);
    view.setChineseScript(shownScript);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setText(text);
    QVERIFY(view.isShowingBeginning());
    const int deep = text.indexOf(QStringLiteral("line-07000"));
    const QString word = QString::fromUtf16(u"头发与发展");
    int offset = -1;
    int length = -1;
    if (place == QLatin1String("scrolled past the beginning")) {
        // A place outside the beginning cannot wait: the call itself must bring the whole page, so
        // the next check does not wait either.
        view.scrollToOffset(deep);
        QVERIFY(!view.isShowingBeginning());
        QCOMPARE(view.firstVisibleOffset(), deep);
    } else if (place == QLatin1String("match past the beginning")) {
        const int at = text.indexOf(word, deep);
        view.selectMatch(at, word.size(), {ChineseConverter::convert(word, shownScript)});
        QVERIFY(!view.isShowingBeginning());
        QCOMPARE(view.textCursor().selectedText(), ChineseConverter::convert(word, shownScript));
        QVERIFY(view.selectedRange(&offset, &length));
        // Both numbers count the page as written. There the match is at 147011, while in the
        // document, which lacks a carriage return per line, it is at 140011.
        QCOMPARE(offset, at);
        QCOMPARE(length, word.size());
    } else if (place == QLatin1String("selection in the beginning")) {
        // Early enough to be in the beginning. The word stands at 53 in the text and at 51 in the
        // document, so even here a document position returned unconverted would be noticed.
        const int second = text.indexOf(QStringLiteral("line-00002"));
        const int at = text.indexOf(word, second);
        // Selected in the editor, as the reader drags over it.
        QTextCursor cursor = view.textCursor();
        // find() selects the line's tag; one more character skips the space after it and puts the
        // cursor on the first character of the word.
        cursor.setPosition(view.document()->find(QStringLiteral("line-00002")).selectionEnd() + 1);
        cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, word.size());
        view.setTextCursor(cursor);
        QVERIFY(view.selectedRange(&offset, &length));
        QCOMPARE(offset, at);
        QCOMPARE(length, word.size());
        QTRY_VERIFY(!view.isShowingBeginning());
        // Asked again once the document has been replaced by the whole page. Setting new content
        // clears the editor's cursor, so the selection must have been carried over.
        QVERIFY(view.selectedRange(&offset, &length));
        QCOMPARE(offset, at);
        QCOMPARE(length, word.size());
        QCOMPARE(view.textCursor().selectedText(), ChineseConverter::convert(word, shownScript));
    } else if (place == QLatin1String("script changed meanwhile")) {
        // Switches to the other script and keeps it in shownScript, because the checks after the
        // branches compare with the page in that script.
        shownScript =
            shownScript == TextScript::AsWritten ? TextScript::Traditional : TextScript::AsWritten;
        view.setChineseScript(shownScript);
        QVERIFY(!view.isShowingBeginning());
    } else if (place == QLatin1String("column set meanwhile")) {
        view.scrollToOffset(deep);
        // By now the scroll has already brought the whole page, as in the first branch. The new
        // column sets all its lines anew, which must neither drop back to the beginning nor move
        // the line at the top.
        view.setColumnWidth(40);
        QVERIFY(!view.isShowingBeginning());
        QCOMPARE(view.firstVisibleOffset(), deep);
    } else {
        // Replaces `text` too, so that the checks at the end are made against the page turned to.
        text = longPage(QStringLiteral("next"));
        view.setText(text);
        QTRY_VERIFY(!view.isShowingBeginning());
        QCOMPARE(view.text(), text);
        QCOMPARE(shownText(view).left(10), QStringLiteral("next-00000"));
        // The rest of the first page may still have been on its way when the page was turned. None
        // of its lines may arrive in the new one; the different tags make them easy to tell apart.
        QVERIFY(!shownText(view).contains(QStringLiteral("line-")));
    }
    // Whole now, the page stays as it is, and is what a view that showed it whole at once shows.
    QTRY_VERIFY(!view.isShowingBeginning());
    QCOMPARE(view.text(), text);
    // Converting the page in one piece must give the same text as the view reached by way of the
    // beginning, so the join between the two parts leaves no trace.
    QCOMPARE(view.shownText(), ChineseConverter::convert(text, shownScript));
    TextContent whole;
    whole.setChineseScript(shownScript);
    whole.setText(text);
    QCOMPARE(shownText(view), shownText(whole));
}

// Creates the main function with an application object and runs the slots. The moc output is
// included after it because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestTextContent)
#include "tst_textcontent.moc"
