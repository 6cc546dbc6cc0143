/*
 * Holds the compiled-in table of 21 media types and answers lookups over it. Display name, setup
 * option and settings key go through one linear scan, and file extensions go through a hash built
 * on first use. The file-type list's text becomes a TypeSelection, which isWanted tests each type
 * against, and becomes query codes for single types or groups. Help texts sit in their own keyed
 * table, looked up by a type's helpKey. Every returned MediaType pointer points into the static
 * table and stays valid for the program's run.
 */
#include "catalogue/MediaCatalogue.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Fields follow MediaType's order: display name, query code, setup option, caption, settings key,
// help key, extensions, audio, video, picture slot, icon extension. The columns are not copies of
// each other: SND Files uses "chkAU" for its option and settings key but "AU" as its help key, and
// MIDI Files names its option "chkMIDI" but stores its state under "chkMID".
const std::array<MediaType, MediaCatalogue::kTypeCount> kTypes = {{
    {u"MP3 Files"_s, u"MP3"_s, u"chkMP3"_s, u"MP3"_s, u"chkMP3"_s, u"MP3"_s, {u".MP3"_s, u".M3U"_s, u".PLS"_s}, true, false, 0, u".MP3"_s},
    {u"MP4 Files"_s, u"MP4"_s, u"chkMP4"_s, u"MP4"_s, u"chkMP4"_s, u"MP4"_s, {u".MP4"_s}, true, false, 1, u".MP4"_s},
    {u"VQF Files"_s, u"VQF"_s, u"chkVQF"_s, u"VQF"_s, u"chkVQF"_s, u"VQF"_s, {u".VQF"_s}, true, false, 2, u".VQF"_s},
    {u"MIDI Files"_s, u"MID"_s, u"chkMIDI"_s, u"MIDI"_s, u"chkMID"_s, u"MIDI"_s, {u".MID"_s, u".MIDI"_s}, true, false, 3, u".MID"_s},
    {u"WAV Files"_s, u"WAV"_s, u"chkWAV"_s, u"WAV"_s, u"chkWAV"_s, u"WAV"_s, {u".WAV"_s, u".TSP"_s}, true, false, 4, u".WAV"_s},
    {u"SND Files"_s, u"SND"_s, u"chkAU"_s, u"AU/SND"_s, u"chkAU"_s, u"AU"_s, {u".SND"_s, u".AU"_s}, true, false, 5, u".SND"_s},
    {u"RealAudio Files"_s, u"RA"_s, u"chkREAL"_s, u"RealAudio"_s, u"chkRA"_s, u"RA"_s, {u".SMIL"_s, u".RMM"_s, u".RAM"_s, u".RM"_s, u".RA"_s, u".SMI"_s}, true, true, 6, u".RAM"_s},
    {u"Quicktime Files"_s, u"MOV"_s, u"chkQT"_s, u"Quicktime"_s, u"chkQT"_s, u"QT"_s, {u".AVR"_s, u".DV"_s, u".QT"_s, u".MOV"_s, u".MOVIE"_s}, false, true, 7, u".MOV"_s},
    {u"AVI Video Files"_s, u"AVI"_s, u"chkAVI"_s, u"AVI"_s, u"chkAVI"_s, u"AVI"_s, {u".AVI"_s}, false, true, 8, u".AVI"_s},
    {u"VIVO Video Files"_s, u"VIVO"_s, u"chkVIVO"_s, u"VIVO"_s, u"chkVIVO"_s, u"VIVO"_s, {u".VIV"_s, u".VIVO"_s}, false, true, 9, u".VIV"_s},
    {u"AAC Files"_s, u"AAC"_s, u"chkAAC"_s, u"AAC"_s, u"chkAAC"_s, u"AAC"_s, {u".AAC"_s}, true, false, 10, u".AAC"_s},
    {u"MPEG Video Files"_s, u"MPEG"_s, u"chkMP"_s, u"MPEG"_s, u"chkMP"_s, u"MPEG"_s, {u".MP"_s, u".MPG"_s, u".MPEG"_s}, false, true, 11, u".MPG"_s},
    {u"Microsoft Media Files"_s, u"ASX"_s, u"chkASX"_s, u"Microsoft Media"_s, u"chkASX"_s, u"ASX"_s, {u".ASX"_s, u".ASF"_s, u".WMA"_s, u".WMV"_s, u".WAX"_s}, true, true, 13, u".ASX"_s},
    {u"MOD Files"_s, u"MOD"_s, u"chkMOD"_s, u"MOD"_s, u"chkMOD"_s, u"MOD"_s, {u".MOD"_s, u".XM"_s, u".S3M"_s}, true, false, 14, u".MOD"_s},
    {u"VOC Files"_s, u"VOC"_s, u"chkVOC"_s, u"VOC"_s, u"chkVOC"_s, u"VOC"_s, {u".VOC"_s}, true, false, 15, u".VOC"_s},
    {u"Shockwave Animation Files"_s, u"SWF"_s, u"chkShock"_s, u"Shockwave"_s, u"chkSHOCK"_s, u"SWF"_s, {u".SWF"_s, u".DCR"_s}, false, true, 16, u".HTML"_s},
    {u"MP2 Files"_s, u"MP2"_s, u"chkMP2"_s, u"MP2"_s, u"chkMP2"_s, u"MP2"_s, {u".MP2"_s}, true, false, 17, u".MP2"_s},
    {u"MIDI Karaoke Files"_s, u"KAR"_s, u"chkKAR"_s, u"KAR"_s, u"chkKAR"_s, u"KAR"_s, {u".KAR"_s}, true, false, 18, u".KAR"_s},
    {u"AIFF Files"_s, u"AIFF"_s, u"chkAIFF"_s, u"AIFF"_s, u"chkAIFF"_s, u"AIFF"_s, {u".AIFF"_s}, true, false, 19, u".AIFF"_s},
    {u"XDM Xing StreamWorks Files"_s, u"XDM"_s, u"chkXDM"_s, u"StreamWorks"_s, u"chkXDM"_s, u"XDM"_s, {u".XDM"_s}, true, false, 20, u".XDM"_s},
    {u"VDOLive Files"_s, u"VDO"_s, u"chkVDO"_s, u"VDOLive"_s, u"chkVDO"_s, u"VDO"_s, {u".VDO"_s}, false, true, 21, u".VDO"_s},
}};

// Kept apart from the type table: several help keys differ from query codes and names.
const QHash<QString, QString> &helpTexts()
{
    // Built on the first call and kept for the program's run; the keys are the types' help keys,
    // such as "QT" for Quicktime Files.
    static const QHash<QString, QString> texts = {
        {u"MP2"_s,
         u"A variant of the MPEG video and audio compression file format, optimised for broadcast quality video. MPEG-2 was designed to transmit interlaced images at 4 Mbps or higher for use in broadcast digital TV and DVD. An MPEG-2 player can handle MPEG-1 data as well. MPEG-2 has been approved as International Standard IS-13818."_s},
        {u"RA"_s,
         u"A web browser plug-in or add-on can play these files, which allow the stream of data sent from the server to be uncompressed and output using the normal sound facilities of the computer, such as a sound card. A 14.4 KBps or better modem is required, and a 28.8 KBps connection is recommended for music-quality sound."_s},
        {u"MP3"_s,
         u"A variant of the MPEG video and audio compression file format. MPEG-3 was intended as an extension of MPEG-2 to cater for HDTV but was eventually merged into MPEG-2."_s},
        {u"ASX"_s,
         u"A proprietary multimedia format developed by Microsoft.  Benefits include easy accessibility with built-in media player found in Win95, Win98 and WinNT operating systems."_s},
        {u"MP4"_s,
         u"A video compression standard developed in late 1998. MPEG-4 extends the earlier MPEG-1 and MPEG-2 capabilities with synthesis of speech and video, fractal compression, computer visualisation and artificial intelligence-based image processing techniques."_s},
        {u"SWF"_s,
         u"This proprieatry media format, developed by Macromedia minimizes file size easing accessibility through a browser.  A plug in from Macromedia is available for viewing files created with Macromedia Director.  While Shockwave files created in Flash are automatiy accessed with version 4.0 browsers and higher. 'Shocked' pages that incorporate documents created in Director can usually only be enjoyed by users with an ISDN or faster connection."_s},
        {u"VQF"_s,
         u"Yamaha's compression technology creates files that are approximately 30 percent smaller than the benchmark MP3 format, and its proponents claim the sound is noticeably better, especially in the treble range. The file sizes are also noticeably smaller (indicating shorter download times)."_s},
        {u"QT"_s,
         u"Apple Computer's standard for integrating full-motion video and digitized sound into application programs."_s},
        {u"WAV"_s,
         u"A sound format developed by Microsoft and used extensively in Microsoft Windows. Conversion tools are available to allow most other operating systems to play wav files. Wav files are also supported by some MIDI sequencers as add-on audio. That is, pre-recorded wav files are played back by control commands written in the sequence script."_s},
        {u"MPEG"_s,
         u"MPEG-1 is optimised for CD-ROM and high quality video broadcast."_s},
        {u"MOD"_s,
         u"The filename extension for a sampled music file format that originated on the Commodore Amiga. A .MOD file is composed of digitized sound samples, arranged in patterns to create a song. There are .MOD players for most personal computers including Amiga, Archimedes, IBM PC, and Macintosh."_s},
        {u"AVI"_s,
         u"An audio-video standard designed by Microsoft. Apparently proprietary and Microsoft Windows-specific."_s},
        {u"MIDI"_s,
         u"A musical instrument digital interface used to communicate note and effect information between synthesisers, computers, music keyboards, controllers and other electronic music devices creates these audio files."_s},
        {u"AU"_s,
         u"Computers (and audio compact discs and digital audio tape) handle sound by storing a sequence of discrete samples. The continuous sound waveform from the original source is sampled tens of thousands of times a second. The Au extension denotes a Unix compatible file, while SND indicates compatibility with MS-Dos or Windows platforms."_s},
        {u"AAC"_s,
         u"Superior sound quality file format developed by AT&T.  Players for these files are available as shareware on the www."_s},
        {u"AIFF"_s,
         u"A format developed by Apple Computer Inc. for storing high-quality sampled audio and musical instrument information. It is also used by SGI and several professional audio packages."_s},
        {u"KAR"_s,
         u"An extension of the Midi file format denoting Karaoke content."_s},
        {u"VIVO"_s,
         u"Proprietary media type of Vivo Software, this format offers streaming audio and visual reproduction, and more specifiy targeted toward website publishing.  The Vivo file format can be used on both Windows-based systems and Power Macintosh systems."_s},
        {u"XDM"_s,
         u"Proprietary media type of X-ing Software for stream audio and video on the Internet using Streamworks player/decoder."_s},
        {u"VOC"_s,
         u"Proprietary MS-DOS based sound format."_s},
        {u"VDO"_s,
         u"Proprietary Codec by VDOnet designed for video conferencing, messaging, and streaming media."_s},
    };
    return texts;
}

// Compares the chosen string field of each row in table order and returns the first row that
// equals `value` exactly, letter case included; nullptr when none does.
const MediaType *findType(QString MediaType::*field, const QString &value)
{
    for (const MediaType &t : kTypes) {
        if (t.*field == value)
            return &t;
    }
    return nullptr;
}

} // namespace

const std::array<MediaType, MediaCatalogue::kTypeCount> &MediaCatalogue::types()
{
    // Returns the table itself, in the order listed above, not a copy.
    return kTypes;
}

const MediaType *MediaCatalogue::byDisplayName(const QString &displayName)
{
    // Exact, case-sensitive display name, so the group texts give nullptr.
    return findType(&MediaType::displayName, displayName);
}

const MediaType *MediaCatalogue::bySetupOption(const QString &optionName)
{
    return findType(&MediaType::setupOption, optionName);
}

const MediaType *MediaCatalogue::bySettingsKey(const QString &settingsKey)
{
    return findType(&MediaType::settingsKey, settingsKey);
}

void MediaCatalogue::FillTypeList(QStringList &list)
{
    // This order is what the list receives; the control itself sorts for display.
    static const char *const kOrder[] = {
        "*ALL File Types", "*Audio Files", "*Video Files", "MP2 Files", "MP3 Files",
        "VDOLive Files", "MP4 Files", "VQF Files", "AIFF Files", "XDM Xing StreamWorks Files",
        "MIDI Files", "WAV Files", "SND Files", "RealAudio Files", "Quicktime Files",
        "AVI Video Files", "VIVO Video Files", "AAC Files", "MPEG Video Files",
        "Microsoft Media Files", "MOD Files", "VOC Files", "MIDI Karaoke Files",
        "Shockwave Animation Files"};
    // Appends without clearing, so entries already in the list stay. Each single-type name here
    // equals a display name in the table, which is what lets byDisplayName resolve the list's
    // text.
    for (const char *name : kOrder)
        list.append(QString::fromLatin1(name));
}

QString MediaCatalogue::MediaTypeCode(const QString &comboText)
{
    const MediaType *type = byDisplayName(comboText);
    // Example: "Quicktime Files" gives "MOV"; "*Audio Files" is no display name and gives an empty
    // string.
    return type ? type->queryCode : QString();
}

QString MediaCatalogue::groupCode(const QString &comboText)
{
    // Only the three exact group texts have codes; a single type's name falls through to an empty
    // string.
    if (comboText == kAllTypes)
        return u"ALL"_s;
    if (comboText == kAudioTypes)
        return u"Audio"_s;
    if (comboText == kVideoTypes)
        return u"Video"_s;
    return {};
}

MediaCatalogue::ExtensionClass MediaCatalogue::classifyExtension(const QString &upperExtension)
{
    // Maps each listed extension to its type once, on the first call; were an extension listed
    // twice, insert would keep the later row.
    static const QHash<QString, const MediaType *> byExtension = [] {
        QHash<QString, const MediaType *> map;
        for (const MediaType &t : kTypes) {
            for (const QString &ext : t.extensions)
                map.insert(ext, &t);
        }
        return map;
    }();
    // Example: ".RAM" finds RealAudio; ".ram" finds nothing, because the key must already be upper
    // case.
    if (const MediaType *type = byExtension.value(upperExtension))
        return {ExtensionKind::Media, type};
    static const QStringList archives = {u".GZ"_s, u".ZIP"_s, u".HQX"_s, u".ARC"_s};
    // Archives are recognised but carry no type.
    if (archives.contains(upperExtension))
        return {ExtensionKind::Archive, nullptr};
    // Anything else, an empty string included, is None with no type.
    return {};
}

TypeSelection MediaCatalogue::chooseFileType(const QString &comboText)
{
    TypeSelection selection;
    // An empty text falls back to the audio group, so the selection always names an entry.
    selection.comboText = comboText.isEmpty() ? kAudioTypes : comboText;
    selection.allTypes = selection.comboText == kAllTypes;
    // Null for the three groups and for any text that is not a display name.
    selection.single = byDisplayName(selection.comboText);
    return selection;
}

bool MediaCatalogue::isWanted(const MediaType &type, const TypeSelection &selection)
{
    // single is compared by address, so `type` must be a row of the table itself, not a copy.
    if (selection.allTypes || selection.single == &type)
        return true;
    // Example: "*Audio Files" wants RealAudio, which has audio set, but not Quicktime, which is
    // video only.
    if (selection.comboText == kAudioTypes)
        return type.audio;
    if (selection.comboText == kVideoTypes)
        return type.video;
    // A single type's text wants only that type; unknown text wants none.
    return false;
}

QString MediaCatalogue::helpText(const QString &helpKey)
{
    // value() returns an empty string for a key that is not in the table.
    return helpTexts().value(helpKey);
}
