// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Keys of the group "Sync": where the reading records are kept in step across machines, and
// this machine's name for it. The password is not here: it lives in the desktop's secret store.
namespace SyncKeys
{
inline const QString SyncGroup = QStringLiteral("Sync");
// The WebDAV address, as the user typed it: "https://host/remote.php/dav/files/user/". Empty:
// sync is off.
inline const QString Server = QStringLiteral("Server");
inline const QString User = QStringLiteral("User");
// The folder under the server address that holds one folder per book.
inline const QString Folder = QStringLiteral("Folder");
inline const QString DefaultFolder = QStringLiteral("quorvel-bramoli");
// Plain http to a host that is not this machine: only when the user allowed it.
inline const QString AllowUnencrypted = QStringLiteral("AllowUnencrypted");
constexpr bool DefaultAllowUnencrypted = false;
// What is synced besides the reading records of the books.
inline const QString SyncRules = QStringLiteral("SyncRules");
inline const QString SyncAppearance = QStringLiteral("SyncAppearance");
constexpr bool DefaultSyncRules = false;
constexpr bool DefaultSyncAppearance = false;
// Made once at random and kept: this machine's records are the files named after it.
inline const QString MachineId = QStringLiteral("MachineId");
// Shown to the other machines ("read on MACHINE"); empty: the host name.
inline const QString MachineName = QStringLiteral("MachineName");
} // namespace SyncKeys
