// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cleaning/cleanedtext.h"

#include <QCoreApplication>

#include <algorithm>

CleanedText::CleanedText(const QString &source) : m_text(source), m_sourceLength(source.size()) {}

QString CleanedText::StoppedRule::message() const
{
    const char *text = nullptr;
    switch (reason) {
    case Reason::OverBudget:
        text = QT_TRANSLATE_NOOP("CleanedText",
                                 "The rule \"%1\" took too long on this page and was not applied.");
        break;
    case Reason::EmptiesText:
        text = QT_TRANSLATE_NOOP("CleanedText",
                                 "The rule \"%1\" would remove all the text and was not applied.");
        break;
    case Reason::TooMuchOutput:
        text = QT_TRANSLATE_NOOP(
            "CleanedText", "The rule \"%1\" would make this page far longer and was not applied.");
        break;
    case Reason::PageOverBudget:
        text = QT_TRANSLATE_NOOP("CleanedText", "Cleaning this page took too long: the rule "
                                                "\"%1\" and those after it were not applied.");
        break;
    case Reason::Invalid:
        text = QT_TRANSLATE_NOOP(
            "CleanedText", "The pattern of the rule \"%1\" is not valid; it was not applied.");
        break;
    }
    return QCoreApplication::translate("CleanedText", text).arg(name);
}

int CleanedText::sourceOffset(int cleanedOffset) const
{
    cleanedOffset = qBound(0, cleanedOffset, m_text.size());
    // The last edit that starts at or before the place.
    auto next = std::upper_bound(m_edits.cbegin(), m_edits.cend(), cleanedOffset,
                                 [](int offset, const Edit &e) { return offset < e.cleaned; });
    if (next == m_edits.cbegin())
        return qMin(cleanedOffset, m_sourceLength);
    const Edit &edit = *(next - 1);
    if (cleanedOffset < edit.cleaned + edit.cleanedLength)
        return edit.source;
    return qMin(m_sourceLength, cleanedOffset - edit.cleaned - edit.cleanedLength + edit.source +
                                    edit.sourceLength);
}

int CleanedText::cleanedOffset(int sourceOffset) const
{
    sourceOffset = qBound(0, sourceOffset, m_sourceLength);
    auto next = std::upper_bound(m_edits.cbegin(), m_edits.cend(), sourceOffset,
                                 [](int offset, const Edit &e) { return offset < e.source; });
    if (next == m_edits.cbegin())
        return qMin(sourceOffset, m_text.size());
    const Edit &edit = *(next - 1);
    if (sourceOffset < edit.source + edit.sourceLength)
        return edit.cleaned;
    return qMin(m_text.size(),
                sourceOffset - edit.source - edit.sourceLength + edit.cleaned + edit.cleanedLength);
}

// The edits so far take the text as written to the current text; `later` take the current
// text to the new one. Where edits of either touch or overlap (in the current text) they become
// one edit, from the text as written straight to the new text; elsewhere each keeps its place,
// shifted by what the other changed before it.
void CleanedText::apply(const QString &text, const QVector<Edit> &later)
{
    QVector<Edit> composed;
    composed.reserve(m_edits.size() + later.size());
    int i = 0; // m_edits: current text is their cleaned side
    int j = 0; // later: current text is their source side
    // What the edits before the sweep point add to a current offset to give the offset as
    // written (`toSource`) and in the new text (`toNew`).
    int toSource = 0;
    int toNew = 0;
    while (i < m_edits.size() || j < later.size()) {
        auto startOf = [&](bool earlier) {
            return earlier ? m_edits.at(i).cleaned : later.at(j).source;
        };
        const bool firstEarlier =
            j >= later.size() || (i < m_edits.size() && startOf(true) <= startOf(false));
        const int left = startOf(firstEarlier);
        int right = left;
        const int sourceLeft = left + toSource;
        const int newLeft = left + toNew;
        // Take every edit of either list that starts before or at the cluster's end.
        for (;;) {
            if (i < m_edits.size() && m_edits.at(i).cleaned <= right) {
                const Edit &e = m_edits.at(i);
                right = qMax(right, e.cleaned + e.cleanedLength);
                toSource += e.sourceLength - e.cleanedLength;
                ++i;
            } else if (j < later.size() && later.at(j).source <= right) {
                const Edit &e = later.at(j);
                right = qMax(right, e.source + e.sourceLength);
                toNew += e.cleanedLength - e.sourceLength;
                ++j;
            } else {
                break;
            }
        }
        Edit edit;
        edit.source = sourceLeft;
        edit.sourceLength = right + toSource - sourceLeft;
        edit.cleaned = newLeft;
        edit.cleanedLength = right + toNew - newLeft;
        composed.append(edit);
    }
    m_edits = std::move(composed);
    m_text = text;
}
