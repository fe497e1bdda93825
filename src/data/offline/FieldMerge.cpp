/*
 * Merges a client row changed both here and on the server, one column at a time. The result starts
 * as the server's row. A column changed only here takes the local value. A column changed on both
 * sides is merged for the comment log or the last-modified day, and otherwise reported as a
 * conflict. changedColumns compares two rows the same way, leaving the bookkeeping columns out.
 */
#include "data/offline/FieldMerge.h"

namespace data::offline {
namespace {

bool isBookkeeping(const QString& column)
{
    for (const char* name : {"ClientID", "RowVersion", "ChangedBy", "ChangedAt", "SyncStamp"}) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool is(const QString& column, const char* name)
{
    return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> mergeLog(const QString& base, const QString& mine, const QString& theirs)
{
    // With base "B", mine "A|B" and theirs "C|B", the result is "A|C|B".
    if (!mine.endsWith(base))
        return std::nullopt;
    // Each block was put before the log as it stood, with its separator: what mine
    // has before base's text is those blocks, separators included.
    return mine.left(mine.size() - base.size()) + theirs;
}

RowMerge mergeClientRow(const RowTexts& base, const RowTexts& mine, const RowTexts& theirs)
{
    // Starting from theirs means every column that is skipped keeps the server's value,
    // bookkeeping included.
    RowMerge result{theirs, {}};
    const auto& columns = clientColumns();
    for (std::size_t i = 0; i < columns.size() && i < mine.size(); ++i) {
        const QString& column = columns[i].name;
        if (isBookkeeping(column) || mine[i] == base[i] || mine[i] == theirs[i])
            continue;
        // Only this side changed it, so the local value stands.
        if (theirs[i] == base[i]) {
            result.merged[i] = mine[i];
            continue;
        }
        if (is(column, "Comments")) {
            if (const auto log =
                    mergeLog(base[i].value_or(QString()), mine[i].value_or(QString()), theirs[i].value_or(QString()))) {
                result.merged[i] = *log;
                continue;
            }
        }
        if (is(column, "LastModifiedOn")) {
            // The day of the last change: the later one, whoever made it.
            result.merged[i] = std::max(mine[i].value_or(QString()), theirs[i].value_or(QString()));
            continue;
        }
        // A conflicting column stays at the server's value in merged until the user answers.
        result.conflicts.push_back(static_cast<int>(i));
    }
    return result;
}

std::vector<int> changedColumns(const RowTexts& from, const RowTexts& to)
{
    std::vector<int> changed;
    const auto& columns = clientColumns();
    for (std::size_t i = 0; i < columns.size() && i < from.size() && i < to.size(); ++i) {
        if (!isBookkeeping(columns[i].name) && from[i] != to[i])
            changed.push_back(static_cast<int>(i));
    }
    return changed;
}

} // namespace data::offline
