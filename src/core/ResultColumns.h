#pragma once

#include "data/clients/ResultColumnTable.h"

#include <QString>
#include <vector>

namespace core {

// The columns of the results grid that the client screens read and write, as the one
// results column table defines them.
namespace ResultColumn = data::ResultColumn;

// A text for one cell of the client's grid row.
struct GridCell {
    int column = 0;
    QString text;
    bool operator==(const GridCell&) const = default;
};
using GridCells = std::vector<GridCell>;

} // namespace core
