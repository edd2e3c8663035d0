// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/chapterrulesdialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "core/chapters/chapterrulematcher.h"
#include "core/settings/chapterrulestore.h"
#include "gui/dialogs/modalseam.h"

#include <algorithm>

namespace
{

// How long typing pauses before the rule is tried on the book.
constexpr int TrialDelayMs = 250;
// A JSON file of rules is small; anything larger is no rules file.
constexpr qint64 MaxRulesFileBytes = 4 * 1024 * 1024;

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, so without this Enter in
    // one of the line edits could click Add or Remove.
    b->setAutoDefault(false);
    return b;
}

QString jsonFilter()
{
    return ChapterRulesDialog::tr("Rule Files (*.json)");
}

} // namespace

// The dialog edits a working copy of the rules, m_rules, read once here; the store is written in
// save_clicked alone, so Cancel drops the edits by simply closing. Row i of the list stands for
// m_rules[i], and the handlers rely on that to turn a row into a rule. The row shown is also tried
// on the book, on a worker thread, whenever it is selected or its text is edited.
ChapterRulesDialog::ChapterRulesDialog(const QString &bookPath, QTextCodec *codec,
                                       const QString &bookName, QWidget *parent)
    : QDialog(parent), m_bookPath(bookPath), m_codec(codec), m_bookName(bookName),
      m_rules(ChapterRuleStore().rules())
{
    setObjectName(QStringLiteral("chapterrules"));
    setWindowTitle(tr("Chapter Rules"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("rules"));
    m_list->setMinimumWidth(220);
    auto *add = button(tr("Add"), "add", this);
    m_remove = button(tr("Remove"), "remove", this);
    m_up = button(tr("Move Up"), "moveup", this);
    m_down = button(tr("Move Down"), "movedown", this);
    auto *importButton = button(tr("Import…"), "import", this);
    auto *exportButton = button(tr("Export…"), "export", this);
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {add, m_remove, m_up, m_down})
        listButtons->addWidget(b);
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(importButton);
    fileButtons->addWidget(exportButton);
    fileButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);
    left->addLayout(fileButtons);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_pattern = new QLineEdit(this);
    m_pattern->setObjectName(QStringLiteral("pattern"));
    m_pattern->setPlaceholderText(tr("A regular expression over one line, such as ^\\s*卷\\d+"));
    m_example = new QLineEdit(this);
    m_example->setObjectName(QStringLiteral("example"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    // Plain text, because the message can quote rule names from an imported file, which a label
    // would otherwise be free to take for rich text. The trial label below is set the same way for
    // the chapter titles it shows.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setStyleSheet(QStringLiteral("color: #c0392b;"));
    m_trial = new QLabel(this);
    m_trial->setObjectName(QStringLiteral("trial"));
    m_trial->setWordWrap(true);
    m_trial->setTextFormat(Qt::PlainText);
    m_trial->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *form = new QFormLayout;
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Expression:"), m_pattern);
    form->addRow(tr("Example:"), m_example);
    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(m_problem);
    right->addWidget(m_trial, 1);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("save"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
    resize(820, 480);

    m_trialTimer = new QTimer(this);
    // With a single-shot timer each start() begins the wait again: edits at 0, 100 and 200 ms lead
    // to one trial, at 450 ms.
    m_trialTimer->setSingleShot(true);
    m_trialTimer->setInterval(TrialDelayMs);

    connect(m_list, &QListWidget::currentRowChanged, this,
            &ChapterRulesDialog::list_currentRowChanged);
    connect(m_list, &QListWidget::itemChanged, this, &ChapterRulesDialog::list_itemChanged);
    // textEdited comes from the user's typing and not from setText, so showing another rule in the
    // fields does not write back into m_rules.
    for (QLineEdit *edit : {m_name, m_pattern, m_example})
        connect(edit, &QLineEdit::textEdited, this, &ChapterRulesDialog::editor_textEdited);
    connect(add, &QPushButton::clicked, this, &ChapterRulesDialog::add_clicked);
    connect(m_remove, &QPushButton::clicked, this, &ChapterRulesDialog::remove_clicked);
    connect(m_up, &QPushButton::clicked, this, &ChapterRulesDialog::moveUp_clicked);
    connect(m_down, &QPushButton::clicked, this, &ChapterRulesDialog::moveDown_clicked);
    connect(importButton, &QPushButton::clicked, this, &ChapterRulesDialog::import_clicked);
    connect(exportButton, &QPushButton::clicked, this, &ChapterRulesDialog::export_clicked);
    connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this,
            &ChapterRulesDialog::save_clicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_trialTimer, &QTimer::timeout, this, &ChapterRulesDialog::trial_timeout);

    // This comes last because it runs through _showRule and _startTrial, which use the buttons,
    // the labels and the timer made above.
    _fillList(0);
}

ChapterRulesDialog::~ChapterRulesDialog()
{
    // A running QThread must not outlive its owner here: this cancels the trial and waits for it,
    // so closing takes as long as the trial needs to notice the flag.
    _stopTrial();
}

int ChapterRulesDialog::_builtInCount() const
{
    // The result is also used as the row of the first user rule, which holds as long as the
    // built-in rules stand before the user's in m_rules.
    int count = 0;
    for (const ChapterRule &rule : m_rules)
        count += rule.isBuiltIn() ? 1 : 0;
    return count;
}

bool ChapterRulesDialog::_isUserRow(int row) const
{
    // Row -1, the list's value for no selection, and a row past the end both give false, so
    // callers may pass currentRow() or a neighbour of it unchecked.
    return row >= 0 && row < m_rules.size() && !m_rules.at(row).isBuiltIn();
}

QList<ChapterRule> ChapterRulesDialog::_userRules() const
{
    // The order of the list is kept, so moving a rule changes the order that is saved and
    // exported.
    QList<ChapterRule> own;
    for (const ChapterRule &rule : m_rules) {
        if (!rule.isBuiltIn())
            own.append(rule);
    }
    return own;
}

void ChapterRulesDialog::_fillList(int current)
{
    // Clearing and filling the list emits the same signals as the user's clicks; while m_showing
    // is set the handlers ignore them and m_rules stays as it is.
    m_showing = true;
    m_list->clear();
    for (const ChapterRule &rule : qAsConst(m_rules)) {
        const QString text = rule.isBuiltIn() ? tr("%1 (built-in)").arg(rule.displayName())
                                              : (rule.name.isEmpty() ? tr("(no name)") : rule.name);
        auto *item = new QListWidgetItem(text, m_list);
        // The standard rule is always on: every book falls back to it.
        if (rule.kind == ChapterRule::Kind::Standard)
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        else
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a state gives the row a check box even without the checkable flag, so the
        // standard rule shows its tick but cannot be toggled.
        item->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
    }
    m_showing = false;
    // Clamps the wanted row: with 5 rules, 7 becomes 4, and with no rules the result is -1, no
    // selection.
    m_list->setCurrentRow(qBound(-1, current, int(m_rules.size()) - 1));
    // Called outright because currentRowChanged is not emitted when the row stays the same, for
    // example at -1.
    _showRule(m_list->currentRow());
}

void ChapterRulesDialog::_showRule(int row)
{
    const bool valid = row >= 0 && row < m_rules.size();
    const ChapterRule rule = valid ? m_rules.at(row) : ChapterRule();
    m_showing = true;
    m_name->setText(rule.isBuiltIn() ? rule.displayName() : rule.name);
    m_pattern->setText(rule.isBuiltIn() ? tr("(built-in test)") : rule.pattern);
    m_example->setText(rule.example);
    m_showing = false;
    // Built-in rules are made read-only and not disabled, so their text can still be selected and
    // copied.
    const bool editable = _isUserRow(row);
    for (QLineEdit *edit : {m_name, m_pattern, m_example})
        edit->setReadOnly(!editable);
    m_name->setEnabled(valid);
    m_pattern->setEnabled(valid);
    m_example->setEnabled(valid);
    _updateButtons();
    _startTrial();
}

void ChapterRulesDialog::_updateButtons()
{
    const int row = m_list->currentRow();
    const bool own = _isUserRow(row);
    m_remove->setEnabled(own);
    // With 3 built-in rules in rows 0 to 2, the user rule in row 3 cannot move up, but the one in
    // row 4 can.
    m_up->setEnabled(own && row > _builtInCount());
    m_down->setEnabled(own && row + 1 < m_rules.size());
}

void ChapterRulesDialog::list_currentRowChanged(int row)
{
    if (!m_showing)
        _showRule(row);
}

void ChapterRulesDialog::list_itemChanged(QListWidgetItem *item)
{
    if (m_showing)
        return;
    const int row = m_list->row(item);
    // Just the working copy changes, and no trial starts, since ticking a rule does not alter what
    // it matches.
    if (row >= 0 && row < m_rules.size())
        m_rules[row].enabled = item->checkState() == Qt::Checked;
}

void ChapterRulesDialog::editor_textEdited()
{
    const int row = m_list->currentRow();
    if (m_showing || !_isUserRow(row))
        return;
    ChapterRule &rule = m_rules[row];
    rule.name = m_name->text();
    rule.pattern = m_pattern->text();
    rule.example = m_example->text();
    // Renaming the row emits itemChanged, which must not be taken for a click on the check box.
    m_showing = true;
    m_list->item(row)->setText(rule.name.isEmpty() ? tr("(no name)") : rule.name);
    m_showing = false;
    _startTrial();
}

void ChapterRulesDialog::add_clicked()
{
    ChapterRule rule;
    rule.name = tr("New Rule");
    m_rules.append(rule);
    _fillList(m_rules.size() - 1);
    m_pattern->setFocus();
}

void ChapterRulesDialog::remove_clicked()
{
    const int row = m_list->currentRow();
    if (!_isUserRow(row))
        return;
    m_rules.removeAt(row);
    // The rule that slides into the freed row is selected; after removing the last of 6, row 5,
    // the selection goes to row 4.
    _fillList(qMin(row, int(m_rules.size()) - 1));
}

void ChapterRulesDialog::_move(int by)
{
    const int row = m_list->currentRow();
    const int to = row + by;
    // Both ends must be user rows, so a swap cannot carry a user rule in among the built-in ones
    // or past the end of the list.
    if (!_isUserRow(row) || !_isUserRow(to))
        return;
    m_rules.swapItemsAt(row, to);
    _fillList(to);
}

void ChapterRulesDialog::moveUp_clicked()
{
    _move(-1);
}

void ChapterRulesDialog::moveDown_clicked()
{
    _move(1);
}

// Import is all or nothing: the file is read, parsed and validated into a separate list, and
// m_rules is touched once no reason to refuse has turned up.
void ChapterRulesDialog::import_clicked()
{
    const QStringList files =
        ModalSeam::openFileNames(this, tr("Import Chapter Rules"), QDir::homePath(), jsonFilter());
    if (files.isEmpty())
        return;
    QFile file(files.first());
    QString reason;
    QList<ChapterRule> incoming;
    // The size is checked before readAll, so an oversized file is refused without being loaded;
    // exactly 4 MiB still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxRulesFileBytes) {
        reason = tr("The file cannot be read as a rules file.");
    } else if (ChapterRuleStore::parseJson(file.readAll(), &incoming, &reason)) {
        for (int i = 0; i < incoming.size() && reason.isEmpty(); ++i) {
            const QString why = ChapterRuleStore::validate(incoming.at(i));
            // The name and the reason go into one arg() call, which fills both places at once;
            // chained calls would treat a "%3" inside a rule's name as a placeholder. Counting is
            // from 1, so index 2 is reported as rule 3.
            if (!why.isEmpty())
                reason =
                    tr("Rule %1 of the file (“%2”): %3").arg(i + 1).arg(incoming.at(i).name, why);
        }
    }
    // An empty reason is what counts as success, so parseJson has to fill it whenever it returns
    // false.
    if (!reason.isEmpty()) {
        m_problem->setText(tr("Nothing was imported. %1").arg(reason));
        return;
    }
    int added = 0;
    for (ChapterRule rule : qAsConst(incoming)) {
        // The comparison runs over m_rules as it grows, so a rule given twice in the file is added
        // once. Name and pattern must both be equal; a different example alone does not make a new
        // rule.
        const bool known =
            std::any_of(m_rules.cbegin(), m_rules.cend(), [&rule](const ChapterRule &r) {
                return !r.isBuiltIn() && r.name == rule.name && r.pattern == rule.pattern;
            });
        if (known)
            continue;
        rule.key.clear(); // a key of this profile is given when the rules are saved
        m_rules.append(rule);
        ++added;
    }
    // Selects the first rule added: 8 rules with 3 of them new gives row 5. If all were known
    // already, the current row is kept.
    _fillList(added > 0 ? m_rules.size() - added : m_list->currentRow());
    // Must follow _fillList, because the trial it starts rewrites m_problem.
    m_problem->setText(tr("%n rule(s) imported; they are kept once you save.", nullptr, added));
}

void ChapterRulesDialog::export_clicked()
{
    QFileDialog chooser(this, tr("Export Chapter Rules"), QDir::homePath(), jsonFilter());
    chooser.setObjectName(QStringLiteral("exportfile"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setDefaultSuffix(QStringLiteral("json"));
    chooser.selectFile(QStringLiteral("chapter-rules.json"));
    if (ModalSeam::execDialog(&chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    QString path = chooser.selectedFiles().first();
    // The chooser's default suffix is added only to names without one, so "rules.txt" arrives
    // unchanged and becomes "rules.txt.json" here, while "rules.JSON" is left alone.
    if (!path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        path += QStringLiteral(".json");
    QFile file(path);
    // Takes the working copy, so edits not yet saved are exported too.
    const QByteArray json = ChapterRuleStore::toJson(_userRules(), false);
    // A short write, as on a full disk, returns fewer bytes than asked and is reported like a
    // failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()) {
        m_problem->setText(tr("The rules could not be written to “%1”.").arg(path));
        return;
    }
    m_problem->clear();
}

void ChapterRulesDialog::save_clicked()
{
    const ChapterRuleStore store;
    QString reason;
    // The user's rules go first, since they can be refused; the dialog then stays open and no
    // built-in switch has been stored yet.
    if (!store.setUserRules(_userRules(), &reason)) {
        m_problem->setText(reason);
        return;
    }
    for (const ChapterRule &rule : qAsConst(m_rules)) {
        if (rule.isBuiltIn() && rule.kind != ChapterRule::Kind::Standard)
            store.setBuiltInEnabled(rule.key, rule.enabled);
    }
    emit rulesSaved();
    accept();
}

// The rule is tried once typing pauses: one paging of the book, on a thread of its own.
void ChapterRulesDialog::_startTrial()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rules.size()) {
        m_problem->clear();
        m_trial->clear();
        return;
    }
    const ChapterRule &rule = m_rules.at(row);
    const QString why = rule.isBuiltIn() ? QString() : ChapterRuleStore::validate(rule);
    // An empty result clears the last message, so this line also removes a problem that has just
    // been corrected.
    m_problem->setText(why);
    if (!why.isEmpty()) {
        _stopTrial();
        m_trial->clear();
        return;
    }
    // A mismatch with the example is only a warning: the rule is still tried on the book.
    if (!rule.example.isEmpty()) {
        const ChapterRuleMatcher matcher(rule);
        const auto session = matcher.newSession();
        const QString title = rule.example.trimmed();
        if (matcher.test(session.get(), rule.example, title) !=
            ChapterRuleMatcher::Verdict::Heading)
            m_problem->setText(tr("The rule does not take its own example."));
    }
    if (m_bookPath.isEmpty() || !m_codec) {
        m_trial->setText(tr("No book is open to try the rule on."));
        return;
    }
    m_trial->setText(tr("Trying the rule on “%1”…").arg(m_bookName));
    // The checks above run at each edit; just the paging of the book waits for the timer.
    m_trialTimer->start();
}

void ChapterRulesDialog::trial_timeout()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_rules.size())
        return;
    // Ends the previous trial first, so that no two trial threads run at once.
    _stopTrial();
    // The thread gets copies in local variables. Naming members inside the lambda would capture
    // this, and the worker would then read the dialog while the user edits it.
    const ChapterRule rule = m_rules.at(row);
    const quint64 generation = ++m_generation;
    // Each trial has its own flag, as the previous one may already be set. The lambda shares
    // ownership, which keeps the flag alive while the worker polls it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const QString path = m_bookPath;
    QTextCodec *codec = m_codec;
    const QString name = m_bookName;
    QPointer<ChapterRulesDialog> self(this);
    m_trialThread = QThread::create([=] {
        const TrialOutcome outcome = ChapterRuleTrial::run(rule, path, codec, name, cancel.get());
        if (cancel->load())
            return;
        // Widgets belong to the GUI thread, so the outcome is queued to qApp, which outlives the
        // dialog; the QPointer is tested there, in case the dialog has gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, outcome] {
                if (self)
                    self->_showTrial(generation, outcome);
            },
            Qt::QueuedConnection);
    });
    m_trialThread->start();
}

void ChapterRulesDialog::_stopTrial()
{
    m_trialTimer->stop();
    // The flag must be set before the wait, or the wait would last for the whole paging.
    if (m_cancel)
        m_cancel->store(true);
    if (m_trialThread) {
        // Deleting a QThread that still runs aborts the program; for one already finished, wait()
        // returns at once.
        m_trialThread->wait();
        delete m_trialThread;
        m_trialThread = nullptr;
    }
}

void ChapterRulesDialog::_showTrial(quint64 generation, const TrialOutcome &outcome)
{
    // An outcome may already be queued when a newer trial starts: if trial 2 reports after trial 3
    // began, 2 differs from 3 and it is dropped.
    if (generation != m_generation)
        return;
    if (!outcome.usable || outcome.stopped) {
        m_trial->setText(outcome.reason);
    } else {
        const QLocale locale;
        QString text = tr("%n chapter(s) in “%1”.", nullptr, outcome.chapters).arg(m_bookName);
        // With no chapters there are no first and last titles to show, but the longest part is
        // still reported below.
        if (outcome.chapters > 0)
            text += QLatin1Char('\n') + tr("First: %1").arg(outcome.firstTitle) +
                    QLatin1Char('\n') + tr("Last: %1").arg(outcome.lastTitle);
        text += QLatin1Char('\n') +
                tr("Longest: %1 (%2 characters)")
                    .arg(outcome.longestTitle, locale.toString(outcome.longestCharacters));
        m_trial->setText(text);
    }
    // Emitted for a refused or stopped outcome as well, but not for an outdated one.
    emit trialShown();
}
