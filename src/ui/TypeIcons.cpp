/*
 * Fills the result list's picture table from the desktop icon theme: each slot in kFillOrder leads
 * to a media type's icon extension, then a MIME type name, then a theme icon.
 */
#include "ui/TypeIcons.h"

#include "catalogue/MediaCatalogue.h"
#include "components/MimeRegistry.h"
#include "ui/ItemListView.h"

#include <QMimeDatabase>

namespace {

QString iconExtensionOf(int slot)
{
    // The first type with this slot wins; a slot no type claims gives an empty extension.
    for (const MediaType &type : MediaCatalogue::types()) {
        if (type.pictureSlot == slot)
            return type.iconExtension;
    }
    return QString();
}

QIcon iconForExtension(const QString &extension, const QIcon &fallback)
{
    const QString typeName = MimeRegistry::mimeTypeForExtension(extension);
    // Without a MIME type name the theme is never asked.
    if (typeName.isEmpty())
        return fallback;
    const QMimeType type = QMimeDatabase().mimeTypeForName(typeName);
    // Themes draw few exact types ("audio-x-vorbis+ogg") but nearly always the generic
    // ones ("audio-x-generic").
    for (const QString &iconName : { type.iconName(), type.genericIconName() }) {
        if (QIcon::hasThemeIcon(iconName))
            return QIcon::fromTheme(iconName);
    }
    return fallback;
}

} // namespace

void TypeIcons::LoadTypeIcons(ItemListView &view, const QIcon &fallback)
{
    for (const int slot : kFillOrder)
        view.setPicture(slot, iconForExtension(iconExtensionOf(slot), fallback));
}
