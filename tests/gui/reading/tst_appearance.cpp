// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QDoubleSpinBox>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include "core/settings/readerconfig.h"
#include "drawnfaces.h"
#include "gui/reading/textcontent.h"
#include "windowfixture.h"

namespace
{
using namespace ConfigKeys;

// What the settings file holds for a key, as text: "1.3" rather than a double near it.
QString storedText(const QString &group, const QString &key)
{
    // A separate QSettings under the config's own names reads the stored value without going
    // through ReaderConfig's typed getters. A missing key gives an empty string.
    QSettings settings(ReaderConfig::Instance()->organizationName(),
                       ReaderConfig::Instance()->applicationName());
    settings.beginGroup(group);
    return settings.value(key).toString();
}

QStringList readingKeys()
{
    return ReaderConfig::Instance()->childKeys(ReadingGroup);
}

// The page's text as the page draws it: in what weight and style each fragment is set, and in
// which faces its glyphs are drawn, against the same text set in `font` alone.
void checkDrawnIn(TextContent *view, const QFont &font)
{
    // The QVERIFY and QCOMPARE macros return only from this helper when they fail, so a caller
    // that goes on afterwards has to ask QTest::currentTestFailed().
    const QString text = view->toPlainText();
    // An empty page would have no fragments or glyphs to compare.
    QVERIFY(!text.isEmpty());
    const QList<QFont> fonts = DrawnFaces::fragmentFonts(view->document());
    QVERIFY(!fonts.isEmpty());
    // Family, size, weight and slant are compared one by one, so other font attributes may differ
    // without failing the test.
    for (const QFont &drawn : fonts) {
        QCOMPARE(drawn.family(), font.family());
        QCOMPARE(drawn.pointSizeF(), font.pointSizeF());
        QCOMPARE(drawn.weight(), font.weight());
        QCOMPARE(drawn.italic(), font.italic());
    }
    // A QFont only states what was requested. Comparing the faces the glyphs came from also
    // catches a fallback font standing in for the requested one.
    const QStringList faces = DrawnFaces::ofDocument(view->document());
    QVERIFY(!faces.isEmpty());
    QCOMPARE(faces, DrawnFaces::ofText(text, font));
}

// True when a font on this system draws every character of the text (a missing glyph is
// glyph 0): otherwise a width measured for the text says nothing about what the user sees.
bool drawable(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    // Glyph runs can be read only once the text has been laid out, and one line is enough for a
    // short caption.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // No runs means nothing would be drawn, so the text counts as not drawable.
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun &run : runs) {
        // Qt has already tried its fallback fonts by now, so a remaining glyph 0 means none of
        // them has the character.
        if (run.glyphIndexes().contains(0))
            return false;
    }
    return true;
}
} // namespace

// Drives the appearance controls through a real window: fonts, colours, dark mode, line spacing
// and the tool bar's fit. Modal dialogs would block a test, so lambdas in ModalSeam::replacements
// answer in their place and record what they were offered. Results are then compared in the view
// and in the stored settings.
class AppearanceTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture.setUp()); }
    void cleanup() { fixture.tearDown(); }

    void fontChoice_data();
    void fontChoice();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void chosenColour_data();
    void chosenColour();
    void darkModeKeyTwice();
    void lineSpacingSteps();
    void toolbarShowsEveryItem_data();
    void toolbarShowsEveryItem();

private:
    WindowFixture fixture;
};

void AppearanceTest::fontChoice_data()
{
    QTest::addColumn<QFont>("chosen");
    // The size as text, so that 15 points must be stored as "15" and not in some longer form of
    // the same number.
    QTest::addColumn<QString>("storedSize");

    QFont boldItalic(QStringLiteral("DejaVu Serif"));
    boldItalic.setPointSizeF(15);
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    QTest::newRow("bold italic 15 points") << boldItalic << "15";

    QFont fractional(QStringLiteral("DejaVu Sans"));
    // A half point shows up any place where the size is rounded to a whole number.
    fractional.setPointSizeF(10.5);
    QTest::newRow("10.5 points") << fractional << "10.5";
}

void AppearanceTest::fontChoice()
{
    QFETCH(QFont, chosen);
    QFETCH(QString, storedSize);

    // Latin letters, which the DejaVu families draw themselves.
    fixture.addBook(QStringLiteral("river"),
                    "Hulan River\nWinter comes early, and the ground cracks open.\n", true);
    auto window = WindowFixture::startWindow();
    window->show(); // the page is laid out as wide as it is shown
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *view = window->findChild<TextContent *>();
    // Taken before the action runs, to check that the dialog opens on the font in use.
    const QFont before = view->font();
    QFont offered;
    QWidget *dialogParent = nullptr;
    // Captures locals by reference, so it may run only while this function does; the trigger below
    // calls it before returning.
    ModalSeam::replacements.font = [&](bool *ok, const QFont &initial, QWidget *parent) {
        offered = initial;
        dialogParent = parent;
        *ok = true;
        return chosen;
    };
    window->commands()->action(QStringLiteral("font"))->trigger();

    // The dialog must start from the current font and have the window as its parent.
    QCOMPARE(offered, before);
    QCOMPARE(dialogParent, window.get());
    // The page takes the whole font at once: it is drawn in the chosen face at the chosen size.
    QCOMPARE(view->font(), chosen);
    checkDrawnIn(view, chosen);
    // A failure inside checkDrawnIn() does not end this function, so it is asked for here.
    if (QTest::currentTestFailed())
        return;
    // Only the family and the size are stored (besides the book open).
    QCOMPARE(readingKeys(), QStringList({CurrentBook, FontFamily, FontSize}));
    QCOMPARE(storedText(ReadingGroup, FontFamily), chosen.family());
    QCOMPARE(storedText(ReadingGroup, FontSize), storedSize);

    // The first window is gone before the second starts, so what the second shows comes from the
    // settings. The old view pointer dangles from here until it is looked up again below.
    window.reset();
    window = WindowFixture::startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    view = window->findChild<TextContent *>();
    QCOMPARE(view->fontFamily(), chosen.family());
    QCOMPARE(view->fontPointSize(), chosen.pointSizeF());
    // Weight and slant are not stored, so the bold italic row comes back upright and at normal
    // weight, with only its family and 15 points kept.
    QCOMPARE(view->fontWeight(), int(QFont::Normal));
    QVERIFY(!view->fontItalic());
    // The expected font is built from the family and size alone, as the chosen font may still be
    // bold and italic.
    QFont restored(chosen.family());
    restored.setPointSizeF(chosen.pointSizeF());
    checkDrawnIn(view, restored);
}

void AppearanceTest::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("font") << "font";
    QTest::newRow("text colour") << "textcolor";
    QTest::newRow("background colour") << "backgroundcolor";
}

void AppearanceTest::cancelledDialogChangesNothing()
{
    QFETCH(QString, control);
    auto window = WindowFixture::startWindow();
    auto *view = window->findChild<TextContent *>();
    const QString html = view->generatedHtml();
    const QFont font = view->font();
    const QColor text = view->textColor();
    const QColor background = view->backgroundColor();
    // Counts both kinds of dialog, so a control that opens the wrong one as well gives 2.
    int asked = 0;
    ModalSeam::replacements.font = [&](bool *ok, const QFont &initial, QWidget *) {
        ++asked;
        *ok = false;
        // What a cancelled dialog hands back is not to be used.
        return QFont(QStringLiteral("DejaVu Serif"), initial.pointSize() + 5, QFont::Bold);
    };
    ModalSeam::replacements.color = [&](const QColor &, QWidget *) {
        ++asked;
        // An invalid colour is what QColorDialog::getColor() returns when the user cancels.
        return QColor();
    };

    window->commands()->action(control)->trigger();
    // Proves that a dialog was reached; otherwise the checks below would pass for a control that
    // does nothing.
    QCOMPARE(asked, 1);
    QCOMPARE(view->font(), font);
    QCOMPARE(view->textColor(), text);
    QCOMPARE(view->backgroundColor(), background);
    QCOMPARE(view->generatedHtml(), html);
    // No book was added, so the reading group starts empty and a single key in it would mean the
    // cancelled choice was stored.
    QVERIFY(readingKeys().isEmpty());
}

void AppearanceTest::chosenColour_data()
{
    QTest::addColumn<QString>("control");
    // A channel letter is appended to this to form the stored key, so "TextColor" becomes
    // "TextColorR" for red.
    QTest::addColumn<QString>("keyPrefix");
    QTest::newRow("text colour") << "textcolor"
                                 << "TextColor";
    QTest::newRow("background colour") << "backgroundcolor"
                                       << "BackgroundColor";
}

void AppearanceTest::chosenColour()
{
    QFETCH(QString, control);
    QFETCH(QString, keyPrefix);
    const bool isText = control == QLatin1String("textcolor");
    // Not the default, so the stored value is the chosen one.
    WindowFixture::setValue(ReadingGroup, isText ? TextColorG : BackgroundColorG, 100);

    auto window = WindowFixture::startWindow();
    auto *view = window->findChild<TextContent *>();
    const QColor shown = isText ? view->textColor() : view->backgroundColor();
    // Only the green channel was stored, so finding 100 here shows that the window read it at
    // start.
    QCOMPARE(shown.green(), 100);
    const QColor chosen(10, 20, 30);
    QColor offered;
    QWidget *dialogParent = nullptr;
    ModalSeam::replacements.color = [&](const QColor &initial, QWidget *parent) {
        offered = initial;
        dialogParent = parent;
        return chosen;
    };
    window->commands()->action(control)->trigger();

    // The dialog must open on the colour in use, with its green of 100.
    QCOMPARE(offered, shown);
    QCOMPARE(dialogParent, window.get());
    QCOMPARE(isText ? view->textColor() : view->backgroundColor(), chosen);
    // The page's HTML must be generated again with the new colour, not just the view's property
    // changed.
    QVERIFY(view->generatedHtml().contains(QStringLiteral("rgb(10,20,30);")));
    ReaderConfig *config = ReaderConfig::Instance();
    QCOMPARE(isText ? config->textColor() : config->backgroundColor(), chosen);
    QCOMPARE(storedText(ReadingGroup, keyPrefix + QLatin1Char('R')), QStringLiteral("10"));
    // QColor(10, 20, 30) is opaque, so its alpha is stored as 255.
    QCOMPARE(storedText(ReadingGroup, keyPrefix + QLatin1Char('A')), QStringLiteral("255"));
    // The other colour is left alone.
    QCOMPARE(isText ? config->backgroundColor() : config->textColor(),
             isText ? view->backgroundColor() : view->textColor());
}

void AppearanceTest::darkModeKeyTwice()
{
    auto window = WindowFixture::startWindow();
    window->show();
    // Waits for an active window, not just an exposed one: without activation there may be no
    // focus widget to receive the key, and shortcuts do not fire.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *view = window->findChild<TextContent *>();
    auto *action = window->commands()->action(QStringLiteral("darkmode"));

    // The key goes to whichever widget has the focus, so this covers the shortcut as a user
    // reaches it, not a direct trigger of the action.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(action->isChecked());
    QVERIFY(view->darkMode());
    QCOMPARE(storedText(ReadingGroup, DarkMode), QStringLiteral("true"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QVERIFY(!action->isChecked());
    QVERIFY(!view->darkMode());
    // Switching off writes "false" explicitly instead of removing the key.
    QCOMPARE(storedText(ReadingGroup, DarkMode), QStringLiteral("false"));
    QCOMPARE(ReaderConfig::Instance()->darkMode(), false);
}

void AppearanceTest::lineSpacingSteps()
{
    auto window = WindowFixture::startWindow();
    auto *view = window->findChild<TextContent *>();
    auto *spin = window->findChild<QDoubleSpinBox *>(QStringLiteral("linespace"));
    // The starting value the steps are counted from: 1.1 plus 0.05 gives 1.15, the first expected
    // step.
    QCOMPARE(spin->value(), 1.1);

    // Every step is applied and stored, not only the last.
    const QStringList steps = {QStringLiteral("1.15"), QStringLiteral("1.2"),
                               QStringLiteral("1.25"), QStringLiteral("1.3")};
    for (const QString &step : steps) {
        spin->stepUp();
        // Compared as text because repeated adding of 0.05 can drift; a stored 1.1500000000000001
        // would fail here though it equals 1.15 to within rounding.
        QCOMPARE(storedText(ReadingGroup, LineSpace), step);
        QCOMPARE(view->lineSpacing(), step.toDouble());
    }
    // Four steps up from 1.1 end at 1.3, which the page's HTML must carry as well.
    QVERIFY(view->generatedHtml().contains(QStringLiteral("line-height:1.3;")));
    QCOMPARE(ReaderConfig::Instance()->lineSpace(), 1.3);
}

void AppearanceTest::toolbarShowsEveryItem_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fontCaption");
    QTest::addColumn<bool>("shownAtStart");
    // An empty language means that no translator is loaded, so the captions stay as in the source.
    QTest::newRow("English") << QString() << "Font" << true;
    QTest::newRow("Chinese") << "zh_CN" << QString::fromUtf8("字体") << true;
    // A bar that is hidden at start is laid out only once it is shown, so its fit is checked
    // separately.
    QTest::newRow("English, shown from the view menu") << QString() << "Font" << false;
}

// At the window's smallest width every item of the tool bar is on the bar, none in the menu
// of items that do not fit.
void AppearanceTest::toolbarShowsEveryItem()
{
    QFETCH(QString, language);
    QFETCH(QString, fontCaption);
    QFETCH(bool, shownAtStart);
    // Declared before the window, so it outlives the window that uses its texts.
    QTranslator translator;
    if (!language.isEmpty()) {
        const QString file = QStringLiteral(QB_BINARY_DIR "/translations/quorvel-bramoli_");
        QVERIFY2(translator.load(file + language), qPrintable(file + language));
        // Has to come before the window is started, so that the captions are translated as they
        // are created.
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // Removes the translator on every way out, including the early return of a failed check, so
    // that later rows do not inherit it. Removing one that was never installed does no harm.
    const auto removeTranslator =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    WindowFixture::setValue(WindowGroup, ToolbarState, shownAtStart ? 1 : 0);

    auto window = WindowFixture::startWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->width(), DefaultWidth);
    auto *bar = window->findChild<QToolBar *>();
    if (!shownAtStart) {
        QVERIFY(!bar->isVisible());
        window->findChild<QAction *>(QStringLiteral("toolbar"))->trigger();
        // Delivers the layout requests that showing the bar has posted, so that the positions
        // measured below are up to date.
        QCoreApplication::sendPostedEvents();
        QVERIFY(bar->isVisible());
    }
    // Confirms that the translation took effect, as otherwise the Chinese row would measure
    // English captions.
    QCOMPARE(window->commands()->action(QStringLiteral("font"))->text(), fontCaption);

    int items = 0;
    for (QAction *action : bar->actions()) {
        if (!action->isVisible())
            continue; // the boss key's holder
        ++items;
        // Gives the widget that stands for the action on the bar: a tool button for a plain
        // action, or the embedded widget for a box or label.
        QWidget *item = bar->widgetForAction(action);
        QVERIFY(item);
        // Labels failures with the item's position and caption, or with its class name when the
        // action has no text.
        const QString name =
            QStringLiteral("item %1 (%2)")
                .arg(items)
                .arg(action->text().isEmpty() ? item->metaObject()->className() : action->text());
        QVERIFY2(item->isVisible(), qPrintable(name + QStringLiteral(" is not on the bar")));
        // QRect::right() is left + width - 1, hence the strict comparison: an item 40 wide at 60
        // has its right edge at 99 and just fits a bar 100 wide.
        QVERIFY2(item->geometry().left() >= 0 && item->geometry().right() < bar->width(),
                 qPrintable(name + QStringLiteral(" ends at %1 of %2")
                                       .arg(item->geometry().right())
                                       .arg(bar->width())));
        // Boxes keep their fixed widths.
        if (qobject_cast<QAbstractSpinBox *>(item) || qobject_cast<QLineEdit *>(item))
            QCOMPARE(item->width(), item->maximumWidth());
        // The measurement means something only if the captions are drawn with real glyphs.
        QString caption;
        if (auto *button = qobject_cast<QToolButton *>(item))
            caption = button->text();
        else if (auto *label = qobject_cast<QLabel *>(item))
            caption = label->text();
        // Separators and input boxes have no caption to check.
        if (!caption.isEmpty()) {
            // simplified() turns line breaks and runs of spaces into single spaces, so that the
            // caption fits the single line drawable() lays out.
            QVERIFY2(drawable(caption.simplified(), item->font()),
                     qPrintable(name + QStringLiteral(": no font draws it")));
        }
    }
    // A fixed total, so an item that is missing or hidden, and so skipped by the loop, still fails
    // the test.
    QCOMPARE(items, 24);
    // The object name QToolBar gives its own overflow button, which appears when items do not fit.
    // It must exist, so that its being hidden means something.
    auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(extension);
    QVERIFY(!extension->isVisible());
}

QB_WINDOW_TEST_MAIN(AppearanceTest)

#include "tst_appearance.moc"
