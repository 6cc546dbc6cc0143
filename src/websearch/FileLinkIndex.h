#pragma once

#include "websearch/HashPostings.h"

#include <QString>
#include <QStringView>

#include <functional>

// Answers "does any stored address contain this file link?" exactly (case-sensitive) with
// one hash lookup, for the duplicate test of results.
//
// A file link ends in a media extension and holds a "/" (it has a scheme). Wherever it
// sits inside a stored address, the address has a dot where the link has its last one,
// the text after it begins with a media extension (the link's), and the text between the
// dot and the address's last "/" before it is the link's stem (its file name without the
// extension). So every stored address is filed under the stem before each dot that begins
// a media extension, and a link is looked up under its own stem; the few addresses found
// there get a real substring test. Links that are no file links fall back to a scan.
//
// The stem, not the name with its extension: ".mp" is an extension too, so "x.mp3" would
// be filed twice, and the second filing would cost a search a cache miss per result.
//
// The index keeps no copy of the addresses: the result list holds them already, and a
// second copy of a few hundred thousand addresses cost more (memory, page faults, cache)
// than the occasional look at the list. `holds(id, link)` tells whether the id-th address
// added since the last clear() contains the link; only hash hits and the scan ask.
class FileLinkIndex
{
public:
    using Holds = std::function<bool(int id, QStringView link)>;

    explicit FileLinkIndex(Holds holds);

    void clear();
    // `address` becomes the next id, and addressOf(id) must give it from then on.
    void add(QStringView address);
    qsizetype count() const { return m_count; }
    bool anyContains(QStringView link) const;

    // Lengths n (1 to 5) for which text[dot + 1 .. dot + n], upper-cased, is a media
    // extension of the catalogue ("MP3", "MOVIE", ...); bit n set for each.
    static unsigned mediaExtensionLengths(QStringView text, qsizetype dot);

private:
    Holds m_holds;
    int m_count = 0;
    HashPostings m_stems;
};
