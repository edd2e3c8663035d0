// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "core/chapters/chapterrule.h"
#include "core/chapters/chapterruletrial.h"

#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextCodec;
class QThread;
class QTimer;

// "Chapter Rules…": the rules that find chapter headings, the built-ins first, then the user's
// own. Each is switched on or off (an enabled rule takes part in choosing a new book's rule)
// by its check box; the user's rules are added, edited, reordered and removed here, and each is
// tried on the open book as it is typed: how many chapters, the first and the last title, the
// longest chapter. Nothing is stored until "Save"; a rule that does not compile or matches an
// empty line keeps the dialog open with the reason. Rules are imported from and exported to
// JSON files (chosen through the modal seam); a file that does not read is refused whole.
class ChapterRulesDialog : public QDialog
{
    Q_OBJECT
public:
    // The open book to try rules on; an empty path (or a null codec) when none is open.
    ChapterRulesDialog(const QString &bookPath, QTextCodec *codec, const QString &bookName,
                       QWidget *parent = nullptr);
    ~ChapterRulesDialog() override;

    // Every rule as edited, in its order: the built-ins, then the user's.
    QList<ChapterRule> rules() const { return m_rules; }

signals:
    // After "Save" has stored the rules.
    void rulesSaved();
    // A trial has shown its outcome (for tests).
    void trialShown();

private slots:
    void list_currentRowChanged(int row);
    void list_itemChanged(QListWidgetItem *item);
    void editor_textEdited();
    void add_clicked();
    void remove_clicked();
    void moveUp_clicked();
    void moveDown_clicked();
    void import_clicked();
    void export_clicked();
    void save_clicked();
    void trial_timeout();

private:
    void _fillList(int current);
    void _showRule(int row);
    void _updateButtons();
    void _move(int by);
    void _startTrial();
    void _stopTrial();
    void _showTrial(quint64 generation, const TrialOutcome &outcome);
    QList<ChapterRule> _userRules() const;
    int _builtInCount() const;
    bool _isUserRow(int row) const;

    QString m_bookPath;
    QTextCodec *m_codec;
    QString m_bookName;
    QList<ChapterRule> m_rules;
    bool m_showing = false;

    // The trial running on a thread of its own; a newer one cancels it, and an outcome that
    // comes back for an older generation is dropped.
    QThread *m_trialThread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
    QTimer *m_trialTimer = nullptr;

    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_pattern = nullptr;
    QLineEdit *m_example = nullptr;
    QLabel *m_problem = nullptr;
    QLabel *m_trial = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
};
