#include "websearch/FileLinkIndex.h"

#include "catalogue/MediaCatalogue.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype kLongestExtension = 5; // "MOVIE"

// An ASCII extension of up to five characters as one number, for comparisons without
// any text.
quint64 packed(QStringView upper)
{
    quint64 value = 0;
    for (const QChar c : upper)
        value = (value << 8) | (c.unicode() & 0xff);
    return (value << 3) | quint64(upper.size());
}

// Every beginning of a catalogue extension (without its dot, upper case, packed), sorted,
// each with whether it is a whole extension too. A text that begins no extension ends the
// look at once.
struct Known
{
    quint64 packed;
    bool whole;
    bool operator<(const Known &other) const { return packed < other.packed; }
};

const std::vector<Known> &known()
{
    static const std::vector<Known> sorted = [] {
        std::vector<Known> all;
        for (const MediaType &type : MediaCatalogue::types()) {
            for (const QString &extension : type.extensions) {
                const QStringView name = QStringView(extension).sliced(1);
                for (qsizetype n = 1; n <= name.size(); ++n)
                    all.push_back({packed(name.first(n)), n == name.size()});
            }
        }
        std::sort(all.begin(), all.end());
        // A beginning that is also a whole extension ("MP" of "MP3") keeps the whole mark.
        std::vector<Known> merged;
        for (const Known &k : all) {
            if (!merged.empty() && merged.back().packed == k.packed)
                merged.back().whole = merged.back().whole || k.whole;
            else
                merged.push_back(k);
        }
        return merged;
    }();
    return sorted;
}

// 0: begins no extension; 1: begins one; 3: is one (and may begin a longer one).
int lookUp(QStringView upper)
{
    if (upper.size() > kLongestExtension)
        return 0;
    for (const QChar c : upper) {
        if (c.unicode() >= 0x80)
            return 0; // every extension is ASCII
    }
    const std::vector<Known> &all = known();
    const Known wanted {packed(upper), false};
    const auto it = std::lower_bound(all.begin(), all.end(), wanted);
    if (it == all.end() || it->packed != wanted.packed)
        return 0;
    return it->whole ? 3 : 1;
}

bool isExtension(QStringView upper)
{
    return lookUp(upper) == 3;
}

size_t nameHash(QStringView address, qsizetype end)
{
    const qsizetype slash = address.first(end).lastIndexOf(u'/');
    return qHash(address.sliced(slash + 1, end - slash - 1));
}

} // namespace

unsigned FileLinkIndex::mediaExtensionLengths(QStringView text, qsizetype dot)
{
    unsigned lengths = 0;
    char16_t upper[kLongestExtension];
    for (qsizetype n = 1; n <= kLongestExtension && dot + n < text.size(); ++n) {
        const char16_t c = text.at(dot + n).unicode();
        if (c >= 0x80) {
            // Rare: letters outside ASCII may upper-case to ASCII ones; ask Qt.
            for (qsizetype m = n; m <= kLongestExtension && dot + m < text.size(); ++m) {
                if (isExtension(text.sliced(dot + 1, m).toString().toUpper()))
                    lengths |= 1u << m;
            }
            return lengths;
        }
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && (n == 1 || c < u'0' || c > u'9'))
            break; // every extension starts with a letter and holds no sign
        upper[n - 1] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        const int found = lookUp(QStringView(upper, n));
        if (found == 0)
            break;
        if (found == 3)
            lengths |= 1u << n;
    }
    return lengths;
}

void FileLinkIndex::clear()
{
    m_addresses.clear();
    m_names.clear();
}

void FileLinkIndex::add(const QString &address)
{
    const int id = int(m_addresses.size());
    m_addresses.push_back(address);
    const QStringView text(address);
    for (qsizetype dot = text.indexOf(u'.'); dot >= 0; dot = text.indexOf(u'.', dot + 1)) {
        const unsigned lengths = mediaExtensionLengths(text, dot);
        for (qsizetype n = 1; n <= kLongestExtension; ++n) {
            const qsizetype end = dot + 1 + n;
            if (!(lengths & (1u << n)) || text.first(end).lastIndexOf(u'/') < 0)
                continue;
            m_names.add(nameHash(text, end), id);
        }
    }
}

bool FileLinkIndex::anyContains(const QString &link) const
{
    const QStringView text(link);
    const qsizetype dot = text.lastIndexOf(u'.');
    const qsizetype length = dot >= 0 ? text.size() - dot - 1 : 0;
    const bool fileLink = length >= 1 && length <= kLongestExtension
        && text.first(dot).contains(u'/') && (mediaExtensionLengths(text, dot) & (1u << length));
    if (!fileLink) {
        for (const QString &address : m_addresses) {
            if (address.contains(link))
                return true;
        }
        return false;
    }
    return m_names.any(nameHash(text, text.size()), [&](int id) {
        return m_addresses[size_t(id)].contains(link);
    });
}
