/*
 * Fills Qt combo boxes and list widgets with lookup entries, storing each entry's identifier as
 * its item data, and reads the chosen identifiers back. A dynamic property set by setSorted tells
 * addEntry whether to append or to insert at the position a binary search finds among the existing
 * texts. All comparisons go through one shared collator, and a code-unit comparison breaks its
 * ties. The Fill functions pass rows from the data readers to addEntries. The selection helpers
 * first snapshot each list row's selected flag and item data, then collect identifiers from the
 * second row on.
 */
#include "ui/ListEntries.h"

#include "core/TextOrder.h"

#include <QCollator>
#include <QComboBox>
#include <QListWidget>
#include <QLocale>

namespace ui {
namespace {

// A widget never passed to setSorted has no such property; the invalid value reads as false, so
// its entries are appended.
const char* const kSortedProperty = "qvSorted";

// Built once per locale: a collator is costly to set up and sorted lists compare often.
// The grid's sorts read the same locale, so lists and sorted columns agree.
const QCollator& listCollator()
{
    static QCollator collator = core::readingCollator();
    // Checked on every call, so a change of reading locale after the first use takes effect at the
    // next comparison.
    if (collator.locale() != core::readingLocale())
        collator = core::readingCollator();
    return collator;
}

// Upper-bound search, assuming the first count texts are already in order; it returns 0 when count
// is 0. With "Albania", "Chad", "Chad" and new text "Chad": middle 1 gives low 2, middle 2 gives
// low 3, so the new entry goes after its equals.
template <typename TextAt> int sortedPosition(int count, const QString& text, TextAt textAt)
{
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (collatesBefore(text, textAt(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

int collate(const QString& left, const QString& right)
{
    // When the collator counts the texts as equal, QString::compare on UTF-16 code units decides,
    // so only identical texts give zero.
    const int order = listCollator().compare(left, right);
    return order != 0 ? order : left.compare(right);
}

bool collatesBefore(const QString& left, const QString& right)
{
    return collate(left, right) < 0;
}

void setSorted(QComboBox* combo, bool sorted)
{
    combo->setProperty(kSortedProperty, sorted);
}

void setSorted(QListWidget* list, bool sorted)
{
    list->setProperty(kSortedProperty, sorted);
}

int addEntry(QComboBox* combo, const QString& text, int itemData)
{
    int index = combo->count();
    // The sorted position is only right if every earlier entry was also added in order.
    if (combo->property(kSortedProperty).toBool())
        index = sortedPosition(combo->count(), text, [combo](int i) { return combo->itemText(i); });
    combo->insertItem(index, text, itemData);
    return index;
}

int addEntry(QListWidget* list, const QString& text, int itemData)
{
    int index = list->count();
    if (list->property(kSortedProperty).toBool())
        index = sortedPosition(list->count(), text, [list](int i) { return list->item(i)->text(); });
    // The item is created without a parent; insertItem makes the list its owner.
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, itemData);
    list->insertItem(index, item);
    return index;
}

int itemData(const QComboBox* combo, int index)
{
    return combo->itemData(index).toInt();
}

int itemData(const QListWidget* list, int index)
{
    const QListWidgetItem* item = list->item(index);
    // An index outside the list gives no item, and the result is then 0, as the combo overload
    // gives for an invalid variant.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void addEntries(QComboBox* combo, const std::vector<data::LookupEntry>& entries)
{
    // Adding entries must not change the choice: a combo shows no entry until one is picked,
    // and an editable one keeps the text typed into it (the first entry added to an empty
    // combo would otherwise replace it).
    const int selected = combo->currentIndex();
    const QString typed = combo->currentText();
    // Signals stay blocked until the function returns, so change handlers do not run while the
    // first entry briefly becomes current.
    const QSignalBlocker blocker(combo);
    for (const data::LookupEntry& entry : entries)
        addEntry(combo, entry.name, entry.id);
    // When an entry was already chosen, nothing is reset.
    if (selected < 0) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(typed);
    }
}

void addEntries(QListWidget* list, const std::vector<data::LookupEntry>& entries)
{
    for (const data::LookupEntry& entry : entries)
        addEntry(list, entry.name, entry.id);
}

bool SelectComboItem(QComboBox* combo, const QString& value)
{
    // Linear scan with a case-sensitive exact match; the first match wins.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == value) {
            combo->setCurrentIndex(i);
            // A user's pick and a programmatic one run the same handling.
            emit combo->activated(i);
            return true;
        }
    }
    return false;
}

void FillCountryList(const data::ConnectionScope& open, QComboBox* list)
{
    addEntries(list, data::readCountries(open));
}

void FillCountryList(const data::ConnectionScope& open, QListWidget* list)
{
    addEntries(list, data::readCountries(open));
}

void FillCityList(const data::ConnectionScope& open, QComboBox* list, qint16 countryId)
{
    addEntries(list, data::readCities(open, countryId));
}

void FillCityList(const data::ConnectionScope& open, QListWidget* list, qint16 countryId)
{
    addEntries(list, data::readCities(open, countryId));
}

void FillStatusList(const data::ConnectionScope& open, QComboBox* list)
{
    addEntries(list, data::readStatuses(open));
}

void FillStatusList(const data::ConnectionScope& open, QListWidget* list)
{
    addEntries(list, data::readStatuses(open));
}

namespace {

// A snapshot that decouples the selection logic from the widget, so selectedIds and GetSelectedIds
// can run on plain states.
std::vector<ListEntryState> entryStates(const QListWidget* list)
{
    std::vector<ListEntryState> entries;
    entries.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        entries.push_back({list->item(i)->isSelected(), itemData(list, i)});
    return entries;
}

} // namespace

QList<int> selectedIds(const std::vector<ListEntryState>& entries)
{
    QList<int> ids;
    // Starts at 1, so an empty list or one holding only its first entry yields no identifiers.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].selected)
            ids << entries[i].itemData;
    }
    return ids;
}

QList<int> selectedIds(const QListWidget* list)
{
    return selectedIds(entryStates(list));
}

bool GetSelectedIds(const QListWidget* list, QString& ids)
{
    return GetSelectedIds(entryStates(list), ids);
}

bool GetSelectedIds(const std::vector<ListEntryState>& entries, QString& ids)
{
    // For selected identifiers 3 and 12, ids becomes "3,12". When nothing is picked, ids keeps its
    // old text and the result is false.
    const QList<int> picked = selectedIds(entries);
    if (picked.isEmpty())
        return false;
    QStringList texts;
    for (int id : picked)
        texts << QString::number(id);
    ids = texts.join(u',');
    return true;
}

} // namespace ui
