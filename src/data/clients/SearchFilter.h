#pragma once

#include "data/engine/Dialect.h"

#include <QString>
#include <QVariantList>
#include <vector>

namespace data {

// The fields of a client that a search selects on.
enum class SearchField {
    ClientId,
    ClientName,
    Company,
    CompanyType,
    CompanySize,
    Designation,
    Email,
    Phone,
    Comments,
    StatusId,
    CityId,
    CountryId,
    FollowUpOn,
    LastModifiedOn,
    OwnerId, // the owner's account (logindata.UserId)
};

// How a field is compared with a criterion's values.
enum class SearchMatch {
    Equals,   // one value
    Prefix,   // one text the field starts with
    Contains, // one text found anywhere in the field
    Suffix,   // one text the field ends with
    In,       // any one of the values
    Between,  // two values, both ends included
};

// One condition a client must meet. Texts are the user's own: a % in them matches
// any run of characters, every other character (_ and \ included) only itself, and
// letter case does not count. Dates are QDate values; a client identifier is a
// number, and one that no client can have (a fraction, beyond the identifiers'
// range) matches nothing.
struct SearchCriterion {
    SearchField field;
    SearchMatch match;
    QVariantList values;
    bool operator==(const SearchCriterion&) const = default;
};

// The selection handed to the results screen: the clients meeting every criterion,
// or every client when there is none.
struct SearchFilter {
    std::vector<SearchCriterion> criteria;

    bool isEmpty() const { return criteria.empty(); }
    void clear() { criteria.clear(); }
    bool operator==(const SearchFilter&) const = default;
};

// Statement text with "?" marks and the values bound to them, in order.
struct BoundSql {
    QString text;
    QVariantList values;
};

// The filter as a condition for the engine in use (no leading "where"; the empty
// text for every client). It names ClientDetails, Status, City and Country, so the
// statement joins them.
BoundSql searchCondition(const SearchFilter& filter, const Dialect& dialect);

// Where the text matches of a search are looked up on a server. A server may not use a
// text index for a match that comes before a row-security condition (the match is not
// marked leak-proof), so under the owner rule a Normal User's text search would read
// every row.
enum class TextLookup {
    InTable,               // the matches as conditions on the clients' rows
    ThroughVisibleMatches, // one match looked up by quorvendale_visible_matches()
};

// A search as the clients it reads from and the condition they meet. clients is the
// table ClientDetails, or through ThroughVisibleMatches on a server the rows of one text
// criterion as quorvendale_visible_matches() finds them (through the index, keeping to
// the owner rule itself), named ClientDetails too; condition is then the rest of the
// filter. clients' values come before condition's in a statement.
struct SearchParts {
    BoundSql clients;
    BoundSql condition;
};

SearchParts searchParts(const SearchFilter& filter, const Dialect& dialect, TextLookup textLookup);

// The pattern a text match binds; it goes with the escape character '\'.
QString likePattern(const QString& typed, SearchMatch match);

} // namespace data
