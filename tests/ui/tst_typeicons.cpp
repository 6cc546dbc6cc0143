/*
 * Builds a small icon theme in a temporary folder and checks which picture LoadTypeIcons puts into
 * each of the 22 result-list slots. initTestCase writes index.theme and two solid-colour PNGs and
 * points Qt's theme search at them; each test then picks a theme name and reads the centre pixel
 * of one slot's decoration. The colour shows where the picture came from: the exact MIME icon, the
 * generic icon of its kind, the fallback, or the picture designed for slot 12.
 */
#include "components/ItemList.h"
#include "ui/ItemListView.h"
#include "ui/TypeIcons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QColor kExact(0, 160, 0); // the theme's icon for audio/mpeg
const QColor kGeneric(200, 0, 0); // its generic audio icon
const QColor kFallback(0, 0, 200);
const QColor kDesigned(220, 200, 0); // slot 12's own picture

QPixmap solid(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

// The result list's type pictures from an icon theme built for the test in a temporary
// data folder, so the answer does not depend on the icons of the machine.
class tst_TypeIcons final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void slotsFollowTheIconTheme_data();
    void slotsFollowTheIconTheme();
    void withoutThemeIconsEveryTypeGetsTheFallback();

private:
    // The colour slot `slot` shows after LoadTypeIcons on a fresh result list.
    QColor loadedColour(int slot);

    QTemporaryDir m_data;
};

void tst_TypeIcons::initTestCase()
{
    QVERIFY(m_data.isValid());
    const QString theme = m_data.path() + u"/icons/hwtest"_s;
    QVERIFY(QDir().mkpath(theme + u"/16x16/mimetypes"_s));
    QFile index(theme + u"/index.theme"_s);
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=hwtest\nDirectories=16x16/mimetypes\n\n"
                "[16x16/mimetypes]\nSize=16\nContext=MimeTypes\nType=Fixed\n");
    index.close();
    QVERIFY(solid(kExact).save(theme + u"/16x16/mimetypes/audio-mpeg.png"_s));
    QVERIFY(solid(kGeneric).save(theme + u"/16x16/mimetypes/audio-x-generic.png"_s));
    QIcon::setThemeSearchPaths({ m_data.path() + u"/icons"_s });
    // With no fallback paths, an icon not found in the theme cannot be picked up from anywhere
    // else.
    QIcon::setFallbackSearchPaths({});
}

QColor tst_TypeIcons::loadedColour(int slot)
{
    ItemList results;
    // One item per picture index 0 to 21, so row n shows picture n and model row n can be read as
    // slot n.
    for (int picture = 0; picture < 22; ++picture)
        results.insertItem(-1, u"result"_s, QString(), 0, picture);
    ItemListView view;
    view.setList(&results);
    // Slot 12 gets its own picture before LoadTypeIcons, and the tests expect it to survive that
    // call.
    view.setPicture(12, QIcon(solid(kDesigned)));

    TypeIcons::LoadTypeIcons(view, QIcon(solid(kFallback)));

    const QIcon icon
        = view.model()->data(view.model()->index(slot, 0), Qt::DecorationRole).value<QIcon>();
    // The centre pixel of a solid 16 by 16 pixmap gives its colour, for example kGeneric for slot
    // 4.
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

void tst_TypeIcons::slotsFollowTheIconTheme_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QColor>("colour");

    QTest::newRow(".MP3: the icon of its own type") << 0 << kExact;
    QTest::newRow(".WAV: the generic icon of its kind") << 4 << kGeneric;
    QTest::newRow(".AIFF: the generic icon of its kind") << 19 << kGeneric;
    QTest::newRow(".AVI: the theme has no video icon") << 8 << kFallback;
    QTest::newRow(".XDM: no MIME type for it") << 20 << kFallback;
    QTest::newRow("slot 12 keeps its picture") << 12 << kDesigned;
}

void tst_TypeIcons::slotsFollowTheIconTheme()
{
    QFETCH(int, slot);
    QIcon::setThemeName(u"hwtest"_s);
    QTEST(loadedColour(slot), "colour");
}

void tst_TypeIcons::withoutThemeIconsEveryTypeGetsTheFallback()
{
    // No theme of this name exists in the search path, so no theme lookup succeeds and only the
    // fallback and slot 12's picture remain.
    QIcon::setThemeName(u"no-such-theme"_s);
    for (int slot = 0; slot < 22; ++slot)
        QCOMPARE(loadedColour(slot), slot == 12 ? kDesigned : kFallback);
}

QTEST_MAIN(tst_TypeIcons)
#include "tst_typeicons.moc"
