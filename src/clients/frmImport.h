#pragma once

#include "core/ImportFile.h"
#include "core/ImportMapping.h"
#include "core/ImportPlan.h"
#include "core/ImportWriter.h"
#include "core/ImportedDuplicates.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLayout;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace clients {

// Brings clients in from a spreadsheet saved as CSV or tab-separated text, or from a
// sheet of an Excel workbook: the text file's encoding and separator (guessed,
// changeable) or the workbook's sheet (the first, changeable), a preview, which column fills which
// field, and a check of every row before anything is stored. The import itself goes
// in whole batches with a progress dialog that can be cancelled.
class frmImport : public QDialog {
    Q_OBJECT
public:
    // Administrators may have unknown statuses and cities added to the lists.
    explicit frmImport(bool mayAddEntries, QWidget* parent = nullptr);

    // Reads the file and shows it; false (after telling the user) when it cannot be imported.
    bool openFile(const QString& path);
    // The dry run: fills the summary and enables Import when some row can be added.
    void checkRows();
    // Stores the checked rows; returns how the import ended. Likely duplicates stored
    // anyway join the list of pairs to merge.
    core::ImportOutcome importClients();
    // Opens the merge view on the pair chosen in that list.
    void mergeChosenPair();

    const core::ImportPlan& plan() const { return m_plan; }
    QString summary() const;
    QComboBox* encodingBox() const { return cmbEncoding; }
    QComboBox* separatorBox() const { return cmbSeparator; }
    QComboBox* sheetBox() const { return cmbSheet; }
    QComboBox* fieldBox(core::ImportField field) const { return m_fieldBoxes[static_cast<int>(field)]; }
    QComboBox* unknownStatusBox() const { return cmbUnknownStatus; }
    QComboBox* unknownCityBox() const { return cmbUnknownCity; }
    QComboBox* duplicatesBox() const { return cmbDuplicates; }
    QTableWidget* preview() const { return tblPreview; }
    const std::vector<core::ImportedDuplicate>& pairsToMerge() const { return m_pairs; }
    QListWidget* pairList() const { return lstPairs; }
    QPushButton* cmdMerge() const { return m_merge; }

private:
    void buildControls(bool mayAddEntries);
    void chooseFile();
    void showSheets(const QStringList& names);
    void guessTextReading();
    void reparse();
    core::ParsedTable parseChosen() const;
    void showPreview();
    void fillMappingBoxes();
    core::ColumnMapping chosenMapping() const;
    core::ImportOptions chosenOptions() const;
    bool addDuplicates() const;
    void planAgain();
    void invalidatePlan();
    QLayout* buildPairControls();
    void showPairs(int current);

    QLabel* lblFile;
    QComboBox* cmbEncoding;
    QComboBox* cmbSeparator;
    QComboBox* cmbSheet;
    QTableWidget* tblPreview;
    QComboBox* m_fieldBoxes[core::kImportFieldCount] = {};
    QComboBox* cmbUnknownStatus;
    QComboBox* cmbUnknownCity;
    QComboBox* cmbDuplicates;
    QPlainTextEdit* txtSummary;
    QPushButton* cmdCheck;
    QPushButton* cmdImport;
    QLabel* lblPairs;
    QListWidget* lstPairs;
    QPushButton* m_merge;

    QByteArray m_bytes;
    bool m_workbook = false;
    core::ImportTable m_table;
    core::ImportPlan m_plan;
    std::optional<core::ImportLookups> m_lookups;
    std::optional<core::DuplicateIndex> m_stored;
    std::vector<core::ImportedDuplicate> m_pairs;
    bool m_filling = false;
};

} // namespace clients
