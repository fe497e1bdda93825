#pragma once

#include "data/clients/SearchFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace core {

// What the search screen holds when "Search" is pressed: the nine boxes exactly as
// typed, the identifiers picked in the three lists (the first, "<Any>", never
// counts) and the four date pickers (no value when unticked).
struct SearchCriteria {
    QString clientId;
    QString clientName;
    QString company;
    QString companyType;
    QString companySize;
    QString designation;
    QString email;
    QString phone;
    QString comments;
    QList<int> statusIds;
    QList<int> cityIds;
    QList<int> countryIds;
    std::optional<QDate> followUpFrom;
    std::optional<QDate> followUpTo;
    std::optional<QDate> lastModifiedFrom;
    std::optional<QDate> lastModifiedTo;
    // The owner's account picked in the owner list; none for "<Any>".
    std::optional<qint64> ownerId;
};

struct SearchRequest {
    // Built once the client identifier and e-mail have passed, even when a date
    // range is then refused.
    std::optional<data::SearchFilter> filter;
    // The refusal to show, or the empty text when the search may go ahead.
    QString refusal;
};

// Checks the criteria and turns them into the filter of the results query.
SearchRequest buildSearchRequest(const SearchCriteria& criteria);

// The open ends of a date range.
QDate rangeFrom(const std::optional<QDate>& date);
QDate rangeTo(const std::optional<QDate>& date);

// An optional sign, ASCII digits with at most one decimal point, and ASCII blanks
// (space, tab, line ends) around them; checked in one pass, however long the text.
bool isNumericText(const QString& text);

} // namespace core
