#pragma once

#include <QString>
#include <vector>

namespace clients {

// The fixed columns of the results grid that the client screens read and write.
namespace ResultColumn {
constexpr int ClientId = 2;
constexpr int ClientName = 3;
constexpr int Company = 4;
constexpr int Status = 5;
constexpr int FollowUpOn = 6;
constexpr int LastModifiedOn = 9;
constexpr int Designation = 10;
constexpr int Email = 11;
constexpr int Phone = 12;
constexpr int City = 13;
constexpr int Country = 14;
constexpr int CompanyType = 16;
constexpr int CompanySize = 17;
constexpr int FollowUpTime = 18;
} // namespace ResultColumn

// A text for one cell of the client's grid row.
struct GridCell {
    int column = 0;
    QString text;
    bool operator==(const GridCell&) const = default;
};
using GridCells = std::vector<GridCell>;

} // namespace clients
