// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls of the page beside its look: the Typesetting menu and the cleaning
// rules that apply to the open book.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTextDocument>

#include "core/cleaning/cleaningrule.h"
#include "core/settings/cleaningrulestore.h"
#include "core/settings/readerconfig.h"
#include "core/settings/typesettingkeys.h"
#include "gui/reading/pagecleaning.h"
#include "gui/reading/textcontent.h"
#include "gui/reading/typesettingmenu.h"

namespace
{
// The entry `text` of the submenu `title` of `menu`.
QAction *entry(QMenu *menu, const QString &title, const QString &text)
{
    for (QAction *action : menu->actions()) {
        QMenu *submenu = action->menu();
        if (!title.isEmpty() && (!submenu || action->text() != title))
            continue;
        for (QAction *item : title.isEmpty() ? menu->actions() : submenu->actions()) {
            if (item->text() == text)
                return item;
        }
    }
    return nullptr;
}

QVariant stored(const QString &key)
{
    return ReaderConfig::Instance()->value(TypesettingKeys::Group, key);
}

CleaningRule rule(const QString &name, const QString &pattern, bool regex)
{
    CleaningRule r;
    r.name = name;
    r.pattern = pattern;
    r.isRegex = regex;
    return r;
}
} // namespace

class TestPageFeatures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The settings file the reader's settings layer reads.
        QCoreApplication::setOrganizationName(QStringLiteral("quorvel"));
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-bramoli"));
    }
    void init() { QSettings(QStringLiteral("quorvel"), QStringLiteral("quorvel-bramoli")).clear(); }
    void typesettingStoredAndShownAtOnce();
    void cleaningRulesOfTheOpenBook();
};

void TestPageFeatures::typesettingStoredAndShownAtOnce()
{
    TextContent view;
    view.resize(1200, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setText(QStringLiteral("第一章\n\n\n\n　　第一行\n第二行\n"));
    TypesettingMenu typesetting(&view);
    typesetting.applyStored();
    // Nothing stored: a column of 40 characters, narrower than the view.
    QTRY_VERIFY(view.columnMargin() > 0);

    QMenu parent;
    QMenu *menu = typesetting.addMenu(&parent);
    QAction *full = entry(menu, QStringLiteral("Text Column"), QStringLiteral("Full Width"));
    QVERIFY(full);
    full->trigger();
    QCOMPARE(stored(TypesettingKeys::ColumnWidth).toInt(), 0);
    QTRY_COMPARE(view.columnMargin(), 0);

    // Three blank lines kept, then one.
    const int lines = view.document()->blockCount();
    entry(menu, QStringLiteral("Blank Lines"), QStringLiteral("Collapse to One"))->trigger();
    QCOMPARE(stored(TypesettingKeys::BlankLines).toString(), TypesettingKeys::BlankLinesCollapse);
    QCOMPARE(view.document()->blockCount(), lines - 2);

    QAction *join = entry(menu, QString(), QStringLiteral("Join Hard-Wrapped Lines"));
    QVERIFY(join && !join->isChecked());
    join->trigger();
    QCOMPARE(stored(TypesettingKeys::JoinWrappedLines).toBool(), true);

    // A menu made afterwards (the next start) shows the stored choices.
    QMenu again;
    QMenu *next = TypesettingMenu(&view).addMenu(&again);
    QVERIFY(entry(next, QStringLiteral("Text Column"), QStringLiteral("Full Width"))->isChecked());
    QVERIFY(
        entry(next, QStringLiteral("Blank Lines"), QStringLiteral("Collapse to One"))->isChecked());
    QVERIFY(entry(next, QString(), QStringLiteral("Join Hard-Wrapped Lines"))->isChecked());
}

// The rules for the book opened clean its page; a rule for another book does not; a rule that
// has to be stopped is said in the status bar, and the page shows as written.
void TestPageFeatures::cleaningRulesOfTheOpenBook()
{
    CleaningRule notice = rule(QStringLiteral("notice"), QStringLiteral("本书由某网首发\n"), false);
    CleaningRule other = rule(QStringLiteral("other"), QStringLiteral("山"), false);
    other.books = QStringList{QStringLiteral("another")};
    QVERIFY(CleaningRuleStore().setRules({notice, other}));

    TextContent view;
    QStringList said;
    PageCleaning cleaning(&view, &view, [&said](const QString &message) { said.append(message); });
    const QString page = QStringLiteral("第一章 山\n本书由某网首发\n青山\n");
    view.setText(page);
    cleaning.bookOpened(QStringLiteral("novel"));
    QCOMPARE(view.document()->toPlainText(), QStringLiteral("第一章 山\n青山"));

    const QString line(200000, QLatin1Char('a'));
    QVERIFY(CleaningRuleStore().setRules(
        {rule(QStringLiteral("backtracks"), QStringLiteral("(a+)+$"), true)}));
    cleaning.bookOpened(QStringLiteral("long"));
    view.setText(line + QStringLiteral("b\n"));
    // As written: the long line only laid out in pieces.
    QString shown = view.document()->toPlainText();
    shown.remove(QLatin1Char('\n'));
    QCOMPARE(shown, line + QLatin1Char('b'));
    QVERIFY(!said.isEmpty());
    QVERIFY(said.last().contains(QStringLiteral("backtracks")));
}

QTEST_MAIN(TestPageFeatures)
#include "tst_pagefeatures.moc"
