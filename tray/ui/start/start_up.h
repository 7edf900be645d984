#pragma once
// The tray program from start to end, in this order: the CD/DVD device
// layer initialised and released once; the driver's control device opened
// (when that fails: a message with the caption "ERROR" and exit code 0); the
// application title; the command line's "/shext" forms (mount silently
// and/or end); the invisible main form with the tray icon; the event loop;
// the control device closed.
//
// "--quit" as the only argument asks every running tray program of the user
// to end instead (exit code 0 when one took the request, 1 when none runs).
#include <QStringList>

class QApplication;

namespace corv::ui {

// `arguments` without the program name. The exit code.
int run_corvadel(QApplication& application, const QStringList& arguments);

// Whether the tray icon can be shown; false puts the menu in a window.
// CORVADEL_NO_TRAY=1 forces the window (for desktops whose notification area
// does not work although it answers).
bool notification_area_available();

}  // namespace corv::ui
