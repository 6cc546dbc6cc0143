#pragma once

#include "index/IndexStore.h"

#include <QDateTime>
#include <QString>

// The stored quality order of the index: one unique integer per file, smaller is better, kept
// in the file's row (column rank_key) with an index, so "the first N hits in quality order"
// is a scan that stops after N rows instead of a ranking of every hit (bm25 over a common
// word costs seconds; this costs microseconds).
//
//   bits 60..62  tier: 0 checked good, 1 not checked, 2 checked bad, 3 vanished
//   bits 40..59  day: kMaxDay minus the day (since 1970) the file was last seen, so recent first
//   bits  0..39  the file's id: makes the key unique; older files first within one day
//
// The key changes when a check outcome arrives, when a file vanishes or comes back, and when
// it is first seen on a new day; a re-crawl on the same day leaves it (and the full-text rows
// that hang on it) alone.
namespace QualityOrder {

constexpr int kTierShift = 60;
constexpr int kDayShift = 40;
constexpr qint64 kMaxDay = (qint64(1) << 20) - 1;
constexpr qint64 kIdMask = (qint64(1) << kDayShift) - 1;
constexpr qint64 kBelowTierMask = (qint64(1) << kTierShift) - 1;
constexpr int kVanishedTier = 3;

int tier(CheckOutcome lastCheck, bool vanished);
// kMaxDay minus the day `seenAt` falls on (UTC), clamped to the field.
qint64 dayField(const QDateTime &seenAt);
qint64 key(int tier, qint64 dayField, qint64 id);

// The same tier as an SQL expression over a row's columns last_check and vanished (both
// integers); identical in SQLite and PostgreSQL.
QString tierSql(const QString &lastCheckColumn = QStringLiteral("last_check"),
                const QString &vanishedColumn = QStringLiteral("vanished"));

} // namespace QualityOrder
