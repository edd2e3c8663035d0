// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLatin1String>
#include <QStringList>

#include "messagecapture.h"

// The warnings among the captured messages that a connection by signal and slot name found no
// such slot or signal: such a connection only says so at run time.
inline QStringList unresolvedConnections(const MessageCapture &capture)
{
    QStringList found;
    for (const auto &message : capture.messages()) {
        // Qt's own tray code asks the offscreen platform for a signal it does not have.
        if (message.second.contains(QLatin1String("QPlatformNativeInterface")))
            continue;
        if (message.second.contains(QLatin1String("No such slot")) ||
            message.second.contains(QLatin1String("No such signal")))
            found.append(message.second);
    }
    return found;
}
