#include "websearch/FileLinkIndex.h"

#include "catalogue/MediaCatalogue.h"

#include <algorithm>
#include <array>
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

// The same extensions as a trie over A-Z and 0-9, for the ASCII text nearly every address
// is: one step a character instead of a search of the sorted list. An extension holding
// any other character could never be reached through the characters an extension may
// hold, so it is left out.
constexpr int kTrieWidth = 36;

int trieSlot(char16_t upper)
{
    if (upper >= u'A' && upper <= u'Z')
        return upper - u'A';
    if (upper >= u'0' && upper <= u'9')
        return 26 + (upper - u'0');
    return -1;
}

struct TrieNode
{
    std::array<qint16, kTrieWidth> next {}; // 0: no such continuation (0 is the root)
    bool whole = false;
};

const std::vector<TrieNode> &trie()
{
    static const std::vector<TrieNode> nodes = [] {
        std::vector<TrieNode> built(1);
        for (const MediaType &type : MediaCatalogue::types()) {
            for (const QString &extension : type.extensions) {
                const QStringView name = QStringView(extension).sliced(1);
                bool reachable = !name.isEmpty() && name.size() <= kLongestExtension;
                for (const QChar c : name)
                    reachable = reachable && trieSlot(c.unicode()) >= 0;
                if (!reachable)
                    continue;
                size_t node = 0;
                for (const QChar c : name) {
                    const int slot = trieSlot(c.unicode());
                    if (built[node].next[size_t(slot)] == 0) {
                        built[node].next[size_t(slot)] = qint16(built.size());
                        built.emplace_back();
                    }
                    node = size_t(built[node].next[size_t(slot)]);
                }
                built[node].whole = true;
            }
        }
        return built;
    }();
    return nodes;
}

// The hash of the stem that ends at the dot `dot`, after the last "/" before it (at
// `slash`).
size_t stemHash(QStringView address, qsizetype slash, qsizetype dot)
{
    return HashPostings::hashOf(address.sliced(slash + 1, dot - slash - 1));
}

} // namespace

unsigned FileLinkIndex::mediaExtensionLengths(QStringView text, qsizetype dot)
{
    unsigned lengths = 0;
    const std::vector<TrieNode> &nodes = trie();
    size_t node = 0;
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
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        node = size_t(nodes[node].next[size_t(trieSlot(upper))]);
        if (node == 0)
            break; // begins no extension
        if (nodes[node].whole)
            lengths |= 1u << n;
    }
    return lengths;
}

FileLinkIndex::FileLinkIndex(Holds holds)
    : m_holds(std::move(holds))
{
}

void FileLinkIndex::clear()
{
    m_count = 0;
    m_stems.clear();
}

void FileLinkIndex::add(QStringView address)
{
    const int id = m_count++;
    const QStringView text = address;
    for (qsizetype dot = text.indexOf(u'.'); dot >= 0; dot = text.indexOf(u'.', dot + 1)) {
        if (mediaExtensionLengths(text, dot) == 0)
            continue;
        const qsizetype slash = text.first(dot).lastIndexOf(u'/');
        if (slash >= 0)
            m_stems.add(stemHash(text, slash, dot), id);
    }
}

bool FileLinkIndex::anyContains(QStringView link) const
{
    const QStringView text = link;
    const qsizetype dot = text.lastIndexOf(u'.');
    const qsizetype length = dot >= 0 ? text.size() - dot - 1 : 0;
    const qsizetype slash = dot >= 0 ? text.first(dot).lastIndexOf(u'/') : -1;
    const bool fileLink = length >= 1 && length <= kLongestExtension && slash >= 0
        && (mediaExtensionLengths(text, dot) & (1u << length));
    if (!fileLink) {
        for (int id = 0; id < m_count; ++id) {
            if (m_holds(id, link))
                return true;
        }
        return false;
    }
    return m_stems.any(stemHash(text, slash, dot),
                       [&](int id) { return m_holds(id, link); });
}
