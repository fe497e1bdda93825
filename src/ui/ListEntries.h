#pragma once

#include "data/Lookups.h"

#include <QList>
#include <QString>
#include <vector>

class QComboBox;
class QListWidget;

namespace ui {

// Combo and list boxes carry each entry's identifier as its item data (Qt::UserRole).
// A list marked sorted places every new entry at its alphabetical position, with
// punctuation such as "<Any>" before digits and letters.

void setSorted(QComboBox* combo, bool sorted);
void setSorted(QListWidget* list, bool sorted);

// Adds an entry and returns its index.
int addEntry(QComboBox* combo, const QString& text, int itemData);
int addEntry(QListWidget* list, const QString& text, int itemData);
int itemData(const QComboBox* combo, int index);
int itemData(const QListWidget* list, int index);

void addEntries(QComboBox* combo, const std::vector<data::LookupEntry>& entries);
void addEntries(QListWidget* list, const std::vector<data::LookupEntry>& entries);

// The alphabetical order of sorted lists.
bool collatesBefore(const QString& left, const QString& right);

// Selects the first entry whose text equals the value exactly; returns false (and
// leaves the selection) when there is none. Selecting counts as the user's choice.
bool SelectComboItem(QComboBox* combo, const QString& value);

// The lookup fills: add the rows' entries without emptying the list or changing its
// selection. They need the shared connection open.
void FillCountryList(QComboBox* list);
void FillCountryList(QListWidget* list);
void FillCityList(QComboBox* list, qint16 countryId);
void FillCityList(QListWidget* list, qint16 countryId);
void FillStatusList(QComboBox* list);
void FillStatusList(QListWidget* list);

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
