// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages raised while it lives, so a test can tell how many there were and
// what they said. Not for nesting.
class MessageCapture
{
public:
    MessageCapture() : m_previous(qInstallMessageHandler(&MessageCapture::handle))
    {
        s_messages.clear();
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<QPair<QtMsgType, QString>> messages() const { return s_messages; }
    QStringList debugLines() const
    {
        QStringList lines;
        for (const auto &message : s_messages) {
            if (message.first == QtDebugMsg)
                lines.append(message.second);
        }
        return lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        s_messages.append(qMakePair(type, message));
    }
    static inline QList<QPair<QtMsgType, QString>> s_messages;
    QtMessageHandler m_previous;
};
