#pragma once

#include <QString>

// The desktop's application entries (".desktop" files), read as far as the program needs
// them: which program an entry starts. Used where a file must reach the program registered
// for another type (an animation plays in the web browser) with an argument of our making.
namespace DesktopEntry {

// The entry file of a desktop file id ("firefox-esr.desktop") in the "applications"
// folders of XDG_DATA_HOME, then XDG_DATA_DIRS; an id "vendor-app.desktop" may also sit
// at "vendor/app.desktop". Empty when there is none.
QString locate(const QString &desktopId);

// The program of an Exec value: its first word, with the entry format's escapes and
// double quotes undone. Field codes ("%u", "%F") and any other arguments are dropped.
// Empty when the value names no program.
QString execProgram(const QString &exec);

// The program of the [Desktop Entry] group's Exec key in `file`; empty when the file
// cannot be read or has no such key.
QString programOf(const QString &file);

} // namespace DesktopEntry
