#pragma once

#include "data/lists/Lookups.h"

#include <QList>
#include <QString>
#include <vector>

class QComboBox;
class QListWidget;

namespace ui {

// Combo and list boxes carry each entry's identifier as its item data (Qt::UserRole).
// A list marked sorted places every new entry at its position in reading order (see
// collatesBefore), with punctuation such as "<Any>" before digits and letters.

void setSorted(QComboBox* combo, bool sorted);
void setSorted(QListWidget* list, bool sorted);

// Adds an entry and returns its index.
int addEntry(QComboBox* combo, const QString& text, int itemData);
int addEntry(QListWidget* list, const QString& text, int itemData);
int itemData(const QComboBox* combo, int index);
int itemData(const QListWidget* list, int index);

void addEntries(QComboBox* combo, const std::vector<data::LookupEntry>& entries);
void addEntries(QListWidget* list, const std::vector<data::LookupEntry>& entries);

// The order in which people read a list, the same for every sorted list: that of the
// user's language (QLocale(), from the desktop's settings), so "Åland Islands" stands
// next to "Albania" in English and after "Zimbabwe" in Swedish. The C/POSIX locale
// of a bare system knows no language, only character codes; there the common
// Unicode order (as English uses it) stands in. Letter case and accents only break
// ties; texts the order counts as equal keep the order of their character codes.
bool collatesBefore(const QString& left, const QString& right);
// The same order as a three-way comparison: negative, zero (identical texts) or positive.
int collate(const QString& left, const QString& right);

// Selects the first entry whose text equals the value exactly; returns false (and
// leaves the selection) when there is none. Selecting counts as the user's choice.
bool SelectComboItem(QComboBox* combo, const QString& value);

// The lookup fills: add the rows' entries without emptying the list or changing its
// selection.
void FillCountryList(const data::ConnectionScope& open, QComboBox* list);
void FillCountryList(const data::ConnectionScope& open, QListWidget* list);
void FillCityList(const data::ConnectionScope& open, QComboBox* list, qint16 countryId);
void FillCityList(const data::ConnectionScope& open, QListWidget* list, qint16 countryId);
void FillStatusList(const data::ConnectionScope& open, QComboBox* list);
void FillStatusList(const data::ConnectionScope& open, QListWidget* list);

// The item data of the selected entries from the second entry on: the first entry of
// a search list ("<Any>") never counts.
QList<int> selectedIds(const QListWidget* list);
struct ListEntryState {
    bool selected = false;
    int itemData = 0;
};
QList<int> selectedIds(const std::vector<ListEntryState>& entries);

// The same joined by ","; the text is left as it was when nothing is selected.
// Returns whether any was.
bool GetSelectedIds(const QListWidget* list, QString& ids);
bool GetSelectedIds(const std::vector<ListEntryState>& entries, QString& ids);

} // namespace ui
