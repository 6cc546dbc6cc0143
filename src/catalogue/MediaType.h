#pragma once

#include <QString>
#include <QStringList>

// One of the 21 media types the program searches for. Display name, query code and
// help key are three separate words on purpose ("Quicktime Files" / "MOV" / "QT"):
// never derive one from another.
struct MediaType
{
    QString displayName;  // entry of the main window's file-type list
    QString queryCode;    // word sent to the search server
    QString setupOption;  // option button name in the setup dialog
    QString caption;      // that option's caption
    QString settingsKey;  // key the option's state is stored under
    QString helpKey;      // key of its help text
    QStringList extensions; // upper case, with the leading dot
    bool audio = false;   // member of "*Audio Files"
    bool video = false;   // member of "*Video Files"
    int pictureSlot = -1; // index of the result picture, 0..21
    QString iconExtension; // whose desktop icon fills that picture slot
};
