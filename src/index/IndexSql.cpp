/*
 * Builds fixed SQL fragments for the conflict update of a file upsert, where `excluded` is the
 * offered row and `files` the stored one.
 */
#include "index/IndexSql.h"

namespace IndexSql {

QString keptCheck()
{
    // last_check 0 is Unknown, so it keeps the stored value.
    return QStringLiteral(
        "(CASE WHEN excluded.last_check <> 0 THEN excluded.last_check ELSE files.last_check END)");
}

QString refreshedColumns()
{
    return QStringLiteral("site_id = excluded.site_id, folder = excluded.folder, "
                          "name = excluded.name, extension = excluded.extension, "
                          "type_code = excluded.type_code, size = excluded.size, "
                          "size_rounded = excluded.size_rounded, last_seen = excluded.last_seen, "
                          "vanished = 0, last_check = ")
        + keptCheck();
}

} // namespace IndexSql
