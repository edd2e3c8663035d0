// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reading/pagecleaning.h"

#include <QWidget>

#include "core/cleaning/textcleaner.h"
#include "core/settings/cleaningrulestore.h"
#include "gui/dialogs/cleaningrulesdialog.h"
#include "gui/dialogs/modalseam.h"
#include "gui/reading/textcontent.h"

#include <memory>

PageCleaning::PageCleaning(QWidget *window, TextContent *view,
                           std::function<void(const QString &)> showStatus, QObject *parent)
    : QObject(parent), m_window(window), m_view(view), m_showStatus(std::move(showStatus))
{
    connect(view, &TextContent::cleaningRuleStopped, this,
            [this](const QString &, const QString &message) { m_showStatus(message); });
}

void PageCleaning::bookOpened(const QString &name)
{
    if (name == m_book)
        return;
    m_book = name;
    applyRules();
}

void PageCleaning::editRules()
{
    CleaningRulesDialog dialog(m_book, m_view->text(), m_window);
    connect(&dialog, &CleaningRulesDialog::rulesSaved, this, &PageCleaning::applyRules);
    ModalSeam::execDialog(&dialog);
}

// Without a rule that does anything to this book the view shows the page as written, at no
// cost; a stored list that cannot be read cleans nothing and changes nothing stored.
void PageCleaning::applyRules()
{
    const auto cleaner = std::make_shared<const TextCleaner>(CleaningRuleStore().rules(), m_book);
    const bool cleans = cleaner->cleansText();
    // The page is laid out again only when there is something to clean, or to stop cleaning.
    if (!cleans && !m_cleans)
        return;
    m_cleans = cleans;
    m_view->setCleaner(cleans ? cleaner : nullptr);
}
