#pragma once

#include "catalogue/MediaType.h"

#include <QStringList>

#include <array>

// What the file-type list and the setup dialog's type options currently select. The
// two controls always name the same selection; this is its one description.
struct TypeSelection
{
    QString comboText;        // text of the file-type list
    bool allTypes = false;    // the hidden "all file types" option is on
    const MediaType *single = nullptr; // the one type option that is on, if any

    bool operator==(const TypeSelection &) const = default;
};

// The fixed table of media types, the three group selections, extension
// classification and the help texts. Compiled in; the user cannot edit it.
class MediaCatalogue
{
public:
    static constexpr int kTypeCount = 21;
    static constexpr int kPictureSlots = 22; // slot 12 belongs to no type

    static inline const QString kAllTypes = QStringLiteral("*ALL File Types");
    static inline const QString kAudioTypes = QStringLiteral("*Audio Files");
    static inline const QString kVideoTypes = QStringLiteral("*Video Files");

    static const std::array<MediaType, kTypeCount> &types();

    static const MediaType *byDisplayName(const QString &displayName);
    static const MediaType *bySetupOption(const QString &optionName);
    static const MediaType *bySettingsKey(const QString &settingsKey);

    // Appends the 24 entries of the file-type list in their fixed order: the three
    // groups, then the single types. The list control sorts them for display.
    static void FillTypeList(QStringList &list);

    // Query code of the single type named by the file-type list's text; empty for a
    // group or any other text (the request builder handles groups itself).
    static QString MediaTypeCode(const QString &comboText);

    // Query code of a group entry ("ALL", "Audio", "Video"); empty otherwise.
    static QString groupCode(const QString &comboText);

    enum class ExtensionKind { None, Media, Archive };
    struct ExtensionClass
    {
        ExtensionKind kind = ExtensionKind::None;
        const MediaType *type = nullptr; // set for Media only
    };
    // `upperExtension` is the link's extension already upper-cased, dot included
    // (".MP3"). The comparison is exact: ".MP3?X=1" is no media extension.
    static ExtensionClass classifyExtension(const QString &upperExtension);

    // Choosing an entry of the file-type list (or restoring it at start): an empty
    // text becomes "*Audio Files"; "*ALL File Types" turns the all-types option on; a
    // group turns every type option off; a type name turns its own option on.
    static TypeSelection chooseFileType(const QString &comboText);

    // Whether the selection wants results of `type`.
    static bool isWanted(const MediaType &type, const TypeSelection &selection);

    // Help text of a help key; empty for an unknown key.
    static QString helpText(const QString &helpKey);
};
