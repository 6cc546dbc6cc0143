/*
 * Checks MediaCatalogue, the table of media file types, and the lookups built on it. Each type
 * carries a display name, a query code, a setup option, a caption, a settings key, a help key, its
 * upper-case extensions, audio and video flags, a picture slot and an icon extension. Several rows
 * pin types where these names differ from one another. Further cases cover the list of entries
 * offered for choice and the codes sent for a chosen entry. They also cover sorting an extension
 * into media, archive or neither, turning a chosen entry into a selection, deciding whether a file
 * is wanted under that selection, and the help text for each type.
 */
#include "catalogue/MediaCatalogue.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_MediaCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attributes_data();
    void attributes();
    void tableIsConsistent();
    void fillTypeList();
    void mediaTypeCode_data();
    void mediaTypeCode();
    void classifyExtension_data();
    void classifyExtension();
    void chooseFileType_data();
    void chooseFileType();
    void wanted_data();
    void wanted();
    void helpTexts_data();
    void helpTexts();
};

void tst_MediaCatalogue::attributes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("helpKey");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("iconExtension");

    // Quicktime has four different names: query code MOV, option and key chkQT, and help key QT.
    // Its icon extension is one of its own extensions.
    QTest::newRow("name, code and help key all differ")
        << u"Quicktime Files"_s << u"MOV"_s << u"chkQT"_s << u"Quicktime"_s << u"chkQT"_s
        << u"QT"_s << QStringList{u".AVR"_s, u".DV"_s, u".QT"_s, u".MOV"_s, u".MOVIE"_s}
        << false << true << 7 << u".MOV"_s;
    // Here the setup option and the settings key differ, which is why the lookups by each are
    // checked separately at the end of attributes.
    QTest::newRow("option chkMIDI stored as chkMID")
        << u"MIDI Files"_s << u"MID"_s << u"chkMIDI"_s << u"MIDI"_s << u"chkMID"_s << u"MIDI"_s
        << QStringList{u".MID"_s, u".MIDI"_s} << true << false << 3 << u".MID"_s;
    // RealAudio is flagged both audio and video, and its icon extension is .RAM rather than the
    // first one in its list.
    QTest::newRow("option chkREAL stored as chkRA, in both groups")
        << u"RealAudio Files"_s << u"RA"_s << u"chkREAL"_s << u"RealAudio"_s << u"chkRA"_s
        << u"RA"_s
        << QStringList{u".SMIL"_s, u".RMM"_s, u".RAM"_s, u".RM"_s, u".RA"_s, u".SMI"_s} << true
        << true << 6 << u".RAM"_s;
    // An icon extension need not be one of the type's own extensions.
    QTest::newRow("option chkShock stored as chkSHOCK, html icon")
        << u"Shockwave Animation Files"_s << u"SWF"_s << u"chkShock"_s << u"Shockwave"_s
        << u"chkSHOCK"_s << u"SWF"_s << QStringList{u".SWF"_s, u".DCR"_s} << false << true << 16
        << u".HTML"_s;
    // The SND type's option, settings key and help key all use AU rather than its query code SND.
    QTest::newRow("SND type has the AU option and help key")
        << u"SND Files"_s << u"SND"_s << u"chkAU"_s << u"AU/SND"_s << u"chkAU"_s << u"AU"_s
        << QStringList{u".SND"_s, u".AU"_s} << true << false << 5 << u".SND"_s;
    // Slot 12 is left free, and tableIsConsistent checks that no type uses it.
    QTest::newRow("slot 13 after the unused 12")
        << u"Microsoft Media Files"_s << u"ASX"_s << u"chkASX"_s << u"Microsoft Media"_s
        << u"chkASX"_s << u"ASX"_s
        << QStringList{u".ASX"_s, u".ASF"_s, u".WMA"_s, u".WMV"_s, u".WAX"_s} << true << true
        << 13 << u".ASX"_s;
    QTest::newRow("last slot") << u"VDOLive Files"_s << u"VDO"_s << u"chkVDO"_s << u"VDOLive"_s
                               << u"chkVDO"_s << u"VDO"_s << QStringList{u".VDO"_s} << false
                               << true << 21 << u".VDO"_s;
    // Playlist extensions are listed under MP3, so classifyExtension maps them to this type.
    QTest::newRow("playlists count as MP3")
        << u"MP3 Files"_s << u"MP3"_s << u"chkMP3"_s << u"MP3"_s << u"chkMP3"_s << u"MP3"_s
        << QStringList{u".MP3"_s, u".M3U"_s, u".PLS"_s} << true << false << 0 << u".MP3"_s;
}

void tst_MediaCatalogue::attributes()
{
    QFETCH(QString, name);
    const MediaType *type = MediaCatalogue::byDisplayName(name);
    QVERIFY(type);
    QTEST(type->queryCode, "code");
    QTEST(type->setupOption, "option");
    QTEST(type->caption, "caption");
    QTEST(type->settingsKey, "key");
    QTEST(type->helpKey, "helpKey");
    QTEST(type->extensions, "extensions");
    QTEST(type->audio, "audio");
    QTEST(type->video, "video");
    QTEST(type->pictureSlot, "slot");
    QTEST(type->iconExtension, "iconExtension");
    // Looking a type up by its own setup option or settings key must return the same table entry,
    // compared by pointer.
    QCOMPARE(MediaCatalogue::bySetupOption(type->setupOption), type);
    QCOMPARE(MediaCatalogue::bySettingsKey(type->settingsKey), type);
}

void tst_MediaCatalogue::tableIsConsistent()
{
    QSet<QString> names, keys, extensions;
    QSet<int> slots;
    // Display names, settings keys and picture slots must each be unique across all kTypeCount
    // types. Every type must be audio, video or both, with a non-empty help text. Every extension
    // must be unique across the whole table, start with a dot and be upper case.
    for (const MediaType &t : MediaCatalogue::types()) {
        names.insert(t.displayName);
        keys.insert(t.settingsKey);
        slots.insert(t.pictureSlot);
        QVERIFY2(t.audio || t.video, qPrintable(t.displayName));
        QVERIFY2(!MediaCatalogue::helpText(t.helpKey).isEmpty(), qPrintable(t.helpKey));
        for (const QString &ext : t.extensions) {
            QVERIFY2(!extensions.contains(ext), qPrintable(ext));
            extensions.insert(ext);
            QVERIFY(ext.startsWith(u'.') && ext == ext.toUpper());
        }
    }
    QCOMPARE(names.size(), MediaCatalogue::kTypeCount);
    QCOMPARE(keys.size(), MediaCatalogue::kTypeCount);
    QCOMPARE(slots.size(), MediaCatalogue::kTypeCount);
    // Slot 12 must stay free, and every slot must fall between 0 and kPictureSlots − 1.
    QVERIFY(!slots.contains(12));
    for (int slot : slots)
        QVERIFY(slot >= 0 && slot < MediaCatalogue::kPictureSlots);
}

void tst_MediaCatalogue::fillTypeList()
{
    // FillTypeList appends, so the existing entry stays first and the catalogue entries follow it.
    QStringList list{u"kept"_s};
    MediaCatalogue::FillTypeList(list);
    // The three starred group entries come first, then one entry per type in this fixed order.
    const QStringList expected = {
        u"kept"_s, u"*ALL File Types"_s, u"*Audio Files"_s, u"*Video Files"_s,
        u"MP2 Files"_s, u"MP3 Files"_s, u"VDOLive Files"_s, u"MP4 Files"_s, u"VQF Files"_s,
        u"AIFF Files"_s, u"XDM Xing StreamWorks Files"_s, u"MIDI Files"_s, u"WAV Files"_s,
        u"SND Files"_s, u"RealAudio Files"_s, u"Quicktime Files"_s, u"AVI Video Files"_s,
        u"VIVO Video Files"_s, u"AAC Files"_s, u"MPEG Video Files"_s,
        u"Microsoft Media Files"_s, u"MOD Files"_s, u"VOC Files"_s, u"MIDI Karaoke Files"_s,
        u"Shockwave Animation Files"_s};
    QCOMPARE(list, expected);
    // Every single-type entry names a type of the table.
    for (qsizetype i = 4; i < list.size(); ++i)
        QVERIFY2(MediaCatalogue::byDisplayName(list.at(i)), qPrintable(list.at(i)));
}

void tst_MediaCatalogue::mediaTypeCode_data()
{
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("group");
    // MediaTypeCode gives the query code for a single-type entry, and groupCode gives ALL, Audio
    // or Video for the starred entries. Each returns an empty string for the other kind of entry,
    // for unknown text and for empty text; the lower-case row shows that the match is case
    // sensitive.
    QTest::newRow("Quicktime sends MOV") << u"Quicktime Files"_s << u"MOV"_s << QString();
    QTest::newRow("MIDI sends MID") << u"MIDI Files"_s << u"MID"_s << QString();
    QTest::newRow("SND sends SND") << u"SND Files"_s << u"SND"_s << QString();
    QTest::newRow("all types") << u"*ALL File Types"_s << QString() << u"ALL"_s;
    QTest::newRow("audio group") << u"*Audio Files"_s << QString() << u"Audio"_s;
    QTest::newRow("video group") << u"*Video Files"_s << QString() << u"Video"_s;
    QTest::newRow("other text") << u"mp3 files"_s << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void tst_MediaCatalogue::mediaTypeCode()
{
    QFETCH(QString, comboText);
    QTEST(MediaCatalogue::MediaTypeCode(comboText), "code");
    QTEST(MediaCatalogue::groupCode(comboText), "group");
}

void tst_MediaCatalogue::classifyExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("type");
    // The kind enum is compared as an int, so the data column holds plain ints.
    const int none = int(MediaCatalogue::ExtensionKind::None);
    const int media = int(MediaCatalogue::ExtensionKind::Media);
    const int archive = int(MediaCatalogue::ExtensionKind::Archive);
    QTest::newRow("MP3") << u".MP3"_s << media << u"MP3 Files"_s;
    QTest::newRow("playlist M3U") << u".M3U"_s << media << u"MP3 Files"_s;
    QTest::newRow("RealAudio RA") << u".RA"_s << media << u"RealAudio Files"_s;
    // .RM and .RMM are each listed extensions of RealAudio, and each must be found on its own.
    QTest::newRow("RM is not RMM") << u".RM"_s << media << u"RealAudio Files"_s;
    QTest::newRow("MP is MPEG") << u".MP"_s << media << u"MPEG Video Files"_s;
    QTest::newRow("TSP is WAV") << u".TSP"_s << media << u"WAV Files"_s;
    // Matching is exact and case sensitive: lower case, a trailing query string or a missing dot
    // all give None.
    QTest::newRow("lower case is not matched") << u".mp3"_s << none << QString();
    QTest::newRow("query string spoils it") << u".MP3?X=1"_s << none << QString();
    QTest::newRow("no dot") << u"MP3"_s << none << QString();
    QTest::newRow("web page") << u".HTML"_s << none << QString();
    QTest::newRow("empty") << QString() << none << QString();
    // Archives get their own kind but no type, so they never reach isWanted.
    QTest::newRow("zip archive") << u".ZIP"_s << archive << QString();
    QTest::newRow("gz archive") << u".GZ"_s << archive << QString();
    QTest::newRow("hqx archive") << u".HQX"_s << archive << QString();
    QTest::newRow("arc archive") << u".ARC"_s << archive << QString();
}

void tst_MediaCatalogue::classifyExtension()
{
    QFETCH(QString, extension);
    QFETCH(QString, type);
    const auto result = MediaCatalogue::classifyExtension(extension);
    QTEST(int(result.kind), "kind");
    // A null type is compared as an empty display name.
    QCOMPARE(result.type ? result.type->displayName : QString(), type);
}

void tst_MediaCatalogue::chooseFileType_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<bool>("allTypes");
    QTest::addColumn<QString>("option");
    // chooseFileType returns the text to show, whether all types are chosen and, for a single
    // type, its table entry. An empty choice falls back to the audio group.
    QTest::newRow("empty text becomes audio group")
        << QString() << u"*Audio Files"_s << false << QString();
    QTest::newRow("all types selects the hidden option")
        << u"*ALL File Types"_s << u"*ALL File Types"_s << true << QString();
    // A group entry sets neither allTypes nor a single type; the group travels in the combo text
    // alone.
    QTest::newRow("video group clears every option")
        << u"*Video Files"_s << u"*Video Files"_s << false << QString();
    QTest::newRow("Quicktime selects chkQT")
        << u"Quicktime Files"_s << u"Quicktime Files"_s << false << u"chkQT"_s;
    // The selected entry gives back the type's setup option, which is chkAU for SND and chkREAL
    // for RealAudio, not the query code.
    QTest::newRow("SND selects chkAU") << u"SND Files"_s << u"SND Files"_s << false << u"chkAU"_s;
    QTest::newRow("RealAudio selects chkREAL")
        << u"RealAudio Files"_s << u"RealAudio Files"_s << false << u"chkREAL"_s;
}

void tst_MediaCatalogue::chooseFileType()
{
    QFETCH(QString, chosen);
    QFETCH(QString, option);
    const TypeSelection selection = MediaCatalogue::chooseFileType(chosen);
    QTEST(selection.comboText, "comboText");
    QTEST(selection.allTypes, "allTypes");
    QCOMPARE(selection.single ? selection.single->setupOption : QString(), option);
}

void tst_MediaCatalogue::wanted_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("wanted");
    // RealAudio carries both flags, so it is wanted under either group.
    QTest::newRow("RA under audio") << u".RA"_s << u"*Audio Files"_s << true;
    QTest::newRow("RA under video") << u".RA"_s << u"*Video Files"_s << true;
    QTest::newRow("AVI under video") << u".AVI"_s << u"*Video Files"_s << true;
    QTest::newRow("AVI not under audio") << u".AVI"_s << u"*Audio Files"_s << false;
    QTest::newRow("MP3 not under video") << u".MP3"_s << u"*Video Files"_s << false;
    QTest::newRow("anything under all") << u".VOC"_s << u"*ALL File Types"_s << true;
    QTest::newRow("own type") << u".MOV"_s << u"Quicktime Files"_s << true;
    QTest::newRow("other single type") << u".MP3"_s << u"Quicktime Files"_s << false;
    // Unknown selection text yields no group and no single type, so nothing is wanted.
    QTest::newRow("unknown list text wants nothing") << u".MP3"_s << u"Nonsense"_s << false;
    QTest::newRow("zip never, even under all") << u".ZIP"_s << u"*ALL File Types"_s << false;
    QTest::newRow("unknown extension never") << u".EXE"_s << u"*ALL File Types"_s << false;
}

void tst_MediaCatalogue::wanted()
{
    QFETCH(QString, extension);
    QFETCH(QString, selection);
    const auto result = MediaCatalogue::classifyExtension(extension);
    const TypeSelection chosen = MediaCatalogue::chooseFileType(selection);
    // Archives and unknown extensions have no type, so the result is false without isWanted being
    // called, even under all types.
    const bool wanted = result.type && MediaCatalogue::isWanted(*result.type, chosen);
    QTEST(wanted, "wanted");
}

void tst_MediaCatalogue::helpTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // Help texts must match word for word, including double blanks and unusual spellings.
    QTest::newRow("short one") << u"VOC"_s << u"Proprietary MS-DOS based sound format."_s;
    QTest::newRow("double blank and ampersand")
        << u"AAC"_s
        << u"Superior sound quality file format developed by AT&T.  Players for these files are available as shareware on the www."_s;
    QTest::newRow("original spelling kept")
        << u"SWF"_s
        << u"This proprieatry media format, developed by Macromedia minimizes file size easing accessibility through a browser.  A plug in from Macromedia is available for viewing files created with Macromedia Director.  While Shockwave files created in Flash are automatiy accessed with version 4.0 browsers and higher. 'Shocked' pages that incorporate documents created in Director can usually only be enjoyed by users with an ISDN or faster connection."_s;
    QTest::newRow("help key, not query code") << u"MIDI"_s
        << u"A musical instrument digital interface used to communicate note and effect information between synthesisers, computers, music keyboards, controllers and other electronic music devices creates these audio files."_s;
    // Lookup is by help key only, so MID, the MIDI query code, finds nothing.
    QTest::newRow("query code is no help key") << u"MID"_s << QString();
    QTest::newRow("unknown") << u"XYZ"_s << QString();
}

void tst_MediaCatalogue::helpTexts()
{
    QFETCH(QString, key);
    QTEST(MediaCatalogue::helpText(key), "text");
}

QTEST_GUILESS_MAIN(tst_MediaCatalogue)
#include "tst_mediacatalogue.moc"
