// Start-up of the windowed program: the holders in their order, the main
// window, and the event loop.
#pragma once

#include <QString>

int runApplication(int argc, char** argv);

// What the program says where there is no graphical display: how to start the same command on the
// same shop file on a virtual display.
QString noDisplayHint(const QString& command, QString shop);
