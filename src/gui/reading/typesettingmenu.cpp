// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/typesettingmenu.h"

#include <QActionGroup>
#include <QMenu>

#include "core/cleaning/typesetting.h"
#include "core/settings/readerconfig.h"
#include "core/settings/typesettingkeys.h"
#include "gui/reading/textcontent.h"

namespace
{
// Keeps the typesetting choices in the stored settings and brings the page view in line with them.
// A choice in the menu is first written to ReaderConfig, then apply() reads the settings back and
// hands them to the view, so nothing is cached here. The menu's check marks come from the same
// readers, taken once when addMenu() builds it.
QVariant stored(const QString &key, const QVariant &fallback)
{
    return ReaderConfig::Instance()->value(TypesettingKeys::Group, key, fallback);
}

// Falls back to the default for a value that is no number, such as "abc", or is out of range. The
// view ignores a width out of range, so passing one on would leave its old column in place.
int storedColumnWidth()
{
    bool ok = false;
    const int width =
        stored(TypesettingKeys::ColumnWidth, TypesettingKeys::DefaultColumnWidth).toInt(&ok);
    // Off is tested apart because it is valid without lying between the minimum and the maximum.
    if (!ok ||
        (width != TypesettingKeys::ColumnWidthOff && (width < TypesettingKeys::MinimumColumnWidth ||
                                                      width > TypesettingKeys::MaximumColumnWidth)))
        return TypesettingKeys::DefaultColumnWidth;
    return width;
}

Typesetting::Options storedOptions()
{
    using namespace TypesettingKeys;
    ReaderConfig *config = ReaderConfig::Instance();
    const bool removeEmptyLine = config
                                     ->value(ConfigKeys::ReadingGroup, ConfigKeys::RemoveEmptyLine,
                                             ConfigKeys::DefaultRemoveEmptyLine)
                                     .toBool();
    // The older remove-empty-lines switch goes along with the blank-lines setting;
    // optionsFromSettings() settles what the two mean together.
    return Typesetting::optionsFromSettings(
        stored(ParagraphIndent, DefaultParagraphIndent).toString(),
        stored(BlankLines, QString()).toString(), removeEmptyLine,
        stored(JoinWrappedLines, DefaultJoinWrappedLines).toBool());
}

// A group of checkable entries under `menu`, one checked by `current`; choosing one stores
// its value under `key`.
void addChoices(QMenu *menu, const QString &key, const QList<QPair<QString, QVariant>> &entries,
                const QVariant &current, const std::function<void()> &changed)
{
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const auto &entry : entries) {
        QAction *action = menu->addAction(entry.first);
        action->setCheckable(true);
        // If no entry equals `current`, such as a stored width of 45 characters, none is checked.
        action->setChecked(entry.second == current);
        action->setData(entry.second);
        group->addAction(action);
    }
    // The group's triggered() comes from choosing an entry, not from setChecked(), so building the
    // menu stores nothing. `key` and `changed` are captured by copy because the references end
    // with this call.
    QObject::connect(group, &QActionGroup::triggered, menu, [key, changed](QAction *action) {
        ReaderConfig::Instance()->setValue(TypesettingKeys::Group, key, action->data());
        changed();
    });
}
} // namespace

TypesettingMenu::TypesettingMenu(TextContent *view, QObject *parent) : QObject(parent), m_view(view)
{
}

void TypesettingMenu::applyStored()
{
    apply();
}

// Sends all the choices again, whichever one changed.
void TypesettingMenu::apply()
{
    m_view->setTypesetting(storedOptions());
    m_view->setColumnWidth(storedColumnWidth());
}

QMenu *TypesettingMenu::addMenu(QMenu *parent)
{
    using namespace TypesettingKeys;
    QMenu *menu = parent->addMenu(tr("Typesetting"));
    menu->setObjectName(QStringLiteral("typesettingmenu"));
    const auto changed = [this]() { apply(); };
    const Typesetting::Options options = storedOptions();

    QMenu *column = menu->addMenu(tr("Text Column"));
    QList<QPair<QString, QVariant>> widths{{tr("Full Width"), ColumnWidthOff}};
    for (int width : {30, 40, 50, 60, 80})
        widths.append({tr("%1 Characters").arg(width), width});
    addChoices(column, ColumnWidth, widths, storedColumnWidth(), changed);

    QMenu *indent = menu->addMenu(tr("Paragraph Indent"));
    // The check follows the option as parsed and turned back into its name, not the raw stored
    // string, so it shows what the view really uses.
    addChoices(
        indent, ParagraphIndent,
        {{tr("As Written"), IndentAsWritten}, {tr("Two Full-Width Spaces"), IndentTwoFullWidth}},
        Typesetting::indentName(options.indent), changed);

    QMenu *blank = menu->addMenu(tr("Blank Lines"));
    addChoices(blank, BlankLines,
               {{tr("Keep"), BlankLinesKeep},
                {tr("Collapse to One"), BlankLinesCollapse},
                {tr("Remove"), BlankLinesRemove}},
               Typesetting::blankLinesName(options.blankLines), changed);

    QAction *join = menu->addAction(tr("Join Hard-Wrapped Lines"));
    join->setCheckable(true);
    join->setChecked(options.joinWrappedLines);
    // Connected after setChecked(), which emits toggled() when it changes the state and would
    // otherwise write the setting while the menu is built.
    connect(join, &QAction::toggled, this, [changed](bool on) {
        ReaderConfig::Instance()->setValue(TypesettingKeys::Group,
                                           TypesettingKeys::JoinWrappedLines, on);
        changed();
    });
    return menu;
}
