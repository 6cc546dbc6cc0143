#pragma once

#include <QIcon>

#include <array>

class ItemListView;

// The pictures in front of result rows. Each media type's picture slot shows the icon the
// desktop's icon theme gives files of that type, so a result looks like the file it will
// become; a type the theme has no icon for gets the fallback picture.
class TypeIcons
{
public:
    // The slots in the order they are filled. Slot 12 belongs to no type and keeps the
    // picture it has.
    static constexpr std::array<int, 21> kFillOrder { 17, 0, 1, 2, 19, 20, 3, 4, 5, 6, 7, 8, 9, 10,
        11, 13, 21, 14, 15, 16, 18 };

    // Fills the type slots of `view` (the result list), once at start-up: the icon of the
    // MIME type of each slot's icon extension, else that type's generic icon, else
    // `fallback`.
    static void LoadTypeIcons(ItemListView &view, const QIcon &fallback);
};
