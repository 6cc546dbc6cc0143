#include "app/SetupRules.h"

#include "app/Settings.h"
#include "websearch/EngineList.h"

#include <cmath>

namespace SetupRules {

Connections connectionsOnLeave(const QString &typed)
{
    const std::optional<double> value = Settings::toNumber(typed);
    if (value && std::isfinite(*value)) {
        // Half-way values go to the even neighbour, as the old field's rounding did.
        const double rounded = std::nearbyint(*value);
        if (rounded >= 1 && rounded <= Settings::kMaxConnections)
            return {typed, static_cast<int>(rounded)};
    }
    return {QString::number(Settings::kMaxConnections), Settings::kMaxConnections};
}

std::optional<int> connectionsOnSave(const QString &typed)
{
    return Settings::toWholeNumber(typed);
}

bool isPortText(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int proxyPortValue(const QString &fieldText)
{
    // The field takes digits only; a text from elsewhere that is no port counts as none.
    const QString trimmed = fieldText.trimmed();
    if (!isPortText(trimmed))
        return 0;
    return Settings::toWholeNumber(trimmed).value_or(0);
}

bool isAcceptableEmail(const QString &text)
{
    return text.contains(u'@');
}

bool isUsenetSearchEngine(const QString &name)
{
    return name.contains(u"USENET SEARCH", Qt::CaseInsensitive);
}

EngineToggle toggleEngine(int itemNumber, const QString &name, bool usenetNotesShown)
{
    EngineToggle result;
    result.number = itemNumber == 0 ? 1 : 0;
    result.picture =
        result.number == 1 ? EngineList::kCheckedPicture : EngineList::kUncheckedPicture;
    const bool usenet = isUsenetSearchEngine(name);
    result.tickNntp = usenet;
    result.showUsenetNotes = usenet && result.number == 0 && !usenetNotesShown;
    return result;
}

QString engineField(const QString &typed)
{
    QString clean;
    clean.reserve(typed.size());
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        // C0 controls, DEL, C1 controls and the Unicode line and paragraph separators.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            continue;
        clean.append(c);
    }
    return clean;
}

} // namespace SetupRules
