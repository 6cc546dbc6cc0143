/*
 * Builds the rank_key parts: the tier from a check outcome, the inverted day, and the packed key.
 */
#include "index/QualityOrder.h"

#include <algorithm>

namespace QualityOrder {

int tier(CheckOutcome lastCheck, bool vanished)
{
    if (vanished)
        return kVanishedTier;
    switch (lastCheck) {
    case CheckOutcome::Good:
        return 0;
    case CheckOutcome::Bad:
        return 2;
    case CheckOutcome::Unknown:
        break;
    }
    return 1;
}

qint64 dayField(const QDateTime &seenAt)
{
    // An invalid time counts as day 0, which gives the largest field. Day 19000 gives 1048575 -
    // 19000 = 1029575.
    const qint64 day = seenAt.isValid() ? seenAt.toSecsSinceEpoch() / 86400 : 0;
    return kMaxDay - std::clamp<qint64>(day, 0, kMaxDay);
}

qint64 key(int tier, qint64 dayField, qint64 id)
{
    // The id is masked to 40 bits so it cannot reach the day field.
    return (qint64(tier) << kTierShift) | (dayField << kDayShift) | (id & kIdMask);
}

QString tierSql(const QString &lastCheckColumn, const QString &vanishedColumn)
{
    return QStringLiteral("(CASE WHEN %2 <> 0 THEN 3 WHEN %1 = 1 THEN 0 WHEN %1 = 2 THEN 2 "
                          "ELSE 1 END)")
        .arg(lastCheckColumn, vanishedColumn);
}

} // namespace QualityOrder
