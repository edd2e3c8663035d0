// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <DMainWindow>

class MainWindow : public Dtk::Widget::DMainWindow
{
    Q_OBJECT
public:
    MainWindow();
};
