// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/menus/websearchbox.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include <DToolButton>

#include "core/settings/readerconfig.h"
#include "core/web/webengines.h"

// Puts a web search field and a button with a menu of search engines on a tool bar. Return in the
// field starts a search for its trimmed text with the engine stored in the settings. Choosing an
// engine stores its name and shows it as the field's placeholder, so the settings carry the choice
// from the menu to the next search.
DWIDGET_USE_NAMESPACE

WebSearchBox::WebSearchBox(QToolBar *bar, QAction *command) : QObject(bar)
{
    ReaderConfig *config = ReaderConfig::Instance();
    m_box = new QLineEdit(bar);
    m_box->setObjectName(QStringLiteral("searchtext"));
    m_box->setFixedWidth(150);
    bar->addWidget(m_box);
    m_box->setPlaceholderText(QCoreApplication::translate("MainWindow", "Input to search"));
    connect(m_box, &QLineEdit::returnPressed, this, &WebSearchBox::search);

    auto *button = new DToolButton(bar);
    button->setDefaultAction(command);
    // A click triggers the command; holding the button down opens the engine menu.
    button->setPopupMode(QToolButton::DelayedPopup);
    auto *engineMenu = new QMenu(button);
    button->setMenu(engineMenu);
    const QString engine = config->searchEngine();
    if (!engine.isEmpty())
        m_box->setPlaceholderText(engine);
    auto *engines = new QActionGroup(bar->parent());
    engines->setExclusive(true);
    connect(engines, &QActionGroup::triggered, this, &WebSearchBox::chooseEngine);
    for (const QString &name : searchEngines()) {
        QAction *entry = engineMenu->addAction(name);
        entry->setCheckable(true);
        engines->addAction(entry);
        // setChecked() does not emit triggered, so restoring the choice does not run
        // chooseEngine(). A stored name that matches no entry leaves them all unchecked.
        entry->setChecked(!engine.isEmpty() && engine == name);
    }
    bar->addWidget(button);
}

void WebSearchBox::search()
{
    const QString text = m_box->text().trimmed();
    if (text.isEmpty())
        return;
    // Read at each search: the engine menu may have changed it since the last one.
    startWebSearch(text, ReaderConfig::Instance()->searchEngine());
}

void WebSearchBox::chooseEngine(QAction *action)
{
    if (!action)
        return;
    // The entry's text is also the stored value, compared with the engine names when the box is
    // next built.
    m_box->setPlaceholderText(action->text());
    ReaderConfig::Instance()->setValue(ConfigKeys::WebGroup, ConfigKeys::SearchEngine,
                                       action->text());
}
