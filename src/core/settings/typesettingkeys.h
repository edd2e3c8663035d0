// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "core/settings/readerconfig.h"

// How the page is set, stored in a group of its own ("Reading" also holds one key per book
// name, which a new key there could collide with). Each value is written as named here; the
// defaults show a page as it has always been shown, apart from the text column.
namespace TypesettingKeys
{
inline const QString Group = QStringLiteral("Typesetting");

// The widest the text column may be, in full-width characters at the chosen font; 0 (off)
// fills the window.
inline const QString ColumnWidth = QStringLiteral("ColumnWidth");
constexpr int ColumnWidthOff = 0;
constexpr int DefaultColumnWidth = 40;
constexpr int MinimumColumnWidth = 10;
constexpr int MaximumColumnWidth = 200;

// "AsWritten" or "TwoFullWidth".
inline const QString ParagraphIndent = QStringLiteral("ParagraphIndent");
inline const QString IndentAsWritten = QStringLiteral("AsWritten");
inline const QString IndentTwoFullWidth = QStringLiteral("TwoFullWidth");
inline const QString DefaultParagraphIndent = IndentAsWritten;

// "Keep", "Collapse" or "Remove". Without this key, the older Reading/RemoveEmptyLine decides:
// true reads as "Remove", false as "Keep".
inline const QString BlankLines = QStringLiteral("BlankLines");
inline const QString BlankLinesKeep = QStringLiteral("Keep");
inline const QString BlankLinesCollapse = QStringLiteral("Collapse");
inline const QString BlankLinesRemove = QStringLiteral("Remove");

inline const QString JoinWrappedLines = QStringLiteral("JoinWrappedLines");
constexpr bool DefaultJoinWrappedLines = false;

// Paragraph spacing (pixels above and below a paragraph) and letter spacing (points) keep the
// keys and defaults they have always had, in "Reading".
inline const QString SpacingGroup = ConfigKeys::ReadingGroup;
inline const QString &ParagraphSpace = ConfigKeys::ParagraphSpace;
constexpr int DefaultParagraphSpace = ConfigKeys::DefaultParagraphSpace;
inline const QString &LetterSpace = ConfigKeys::CharacterSpace;
constexpr double DefaultLetterSpace = ConfigKeys::DefaultCharacterSpace;
} // namespace TypesettingKeys
