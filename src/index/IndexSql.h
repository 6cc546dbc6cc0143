#pragma once

#include <QString>

// SQL text both index back ends write the same way (SQLite and PostgreSQL read it alike).
namespace IndexSql {

// A file's check outcome after an upsert: the listing's when it knows one (not Unknown),
// else the one stored.
QString keptCheck();

// What an upsert of a known file refreshes: everything a listing shows, the vanished mark
// cleared, the check outcome as keptCheck(). Ends without a comma; the caller adds the
// rank key in its own placeholder style.
QString refreshedColumns();

} // namespace IndexSql
