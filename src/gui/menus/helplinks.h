// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The title bar menu's "Instructions" and "Feedback": the user guide in the user's language
// and the product's web page, opened by the desktop.
namespace HelpLinks
{
void viewInstructions();
void sendFeedback();
} // namespace HelpLinks
