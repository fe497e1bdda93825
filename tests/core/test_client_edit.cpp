/*
 * Tests the functions that turn one client's shown values into log blocks, database updates and
 * result-grid cells, with no database or widgets involved. shownClient() supplies the panel
 * values, and each test changes a few fields before calling a function. kStamp supplies the user,
 * date and time that head every block. cellText() finds a written cell by column and returns a
 * sentinel for a column that was not written at all, so a test can tell an absent cell from an
 * empty one.
 */
#include "core/ClientEdit.h"
#include "core/InteractionEntry.h"

#include <QTest>

using namespace core;

namespace {

// User, date and time go in as already formatted text; the block functions print them as given.
const LogStamp kStamp{QStringLiteral("sales1"), QStringLiteral("12 Mar 2007"), QStringLiteral("10:41:07 AM")};

// Fields not set here keep the values PanelValues starts with; emptiedFieldsAreStoredEmpty expects
// them to reach the update empty.
PanelValues shownClient()
{
    PanelValues panel;
    panel.clientId = 7;
    panel.clientName = QStringLiteral("Sample Client");
    panel.statusText = QStringLiteral("Contacted");
    panel.statusId = 2;
    panel.cityId = 21;
    panel.followUpOn = QDate(2007, 3, 15);
    // 15:07, which the grid shows as 3:07 PM.
    panel.followUpTime = QTime(15, 7);
    return panel;
}

// Returns the first cell for the column, or a text no real cell holds, so an absent cell is
// distinguishable from an empty one.
QString cellText(const GridCells& cells, int column)
{
    for (const GridCell& cell : cells) {
        if (cell.column == column)
            return cell.text;
    }
    return QStringLiteral("<not written>");
}

} // namespace

class ClientEditTest : public QObject {
    Q_OBJECT
private slots:
    void followUpChangeBlockOnlyForAChangedDate_data();
    void followUpChangeBlockOnlyForAChangedDate();
    void unchosenStatusAndCityFallBack();
    void emptiedFieldsAreStoredEmpty();
    void gridCellsAfterUpdate();
    void interactionBlocks_data();
    void interactionBlocks();
    void gridCellsAfterInteraction();
};

void ClientEditTest::followUpChangeBlockOnlyForAChangedDate_data()
{
    // The follow-up date when editing began and when saving, and whether a change block is
    // expected.
    QTest::addColumn<std::optional<QDate>>("atEdit");
    QTest::addColumn<std::optional<QDate>>("atSave");
    QTest::addColumn<bool>("due");
    const std::optional<QDate> none;
    // A block is due only when a date is saved and differs from the date at edit: a first date
    // counts as a change, but an emptied or never-set date does not.
    QTest::newRow("unchanged") << std::optional(QDate(2007, 3, 15)) << std::optional(QDate(2007, 3, 15)) << false;
    QTest::newRow("changed") << std::optional(QDate(2007, 3, 15)) << std::optional(QDate(2007, 3, 16)) << true;
    QTest::newRow("first follow-up") << none << std::optional(QDate(2007, 3, 16)) << true;
    QTest::newRow("picker emptied") << std::optional(QDate(2007, 3, 15)) << none << false;
    QTest::newRow("never any") << none << none << false;
}

void ClientEditTest::followUpChangeBlockOnlyForAChangedDate()
{
    QFETCH(std::optional<QDate>, atEdit);
    QFETCH(std::optional<QDate>, atSave);
    QFETCH(bool, due);
    PanelValues panel = shownClient();
    panel.followUpOn = atSave;
    // The date at edit arrives as text made by followUpAtEditText; the saved date is the one in
    // the panel.
    const QString block = updateLogBlock(kStamp, panel, followUpAtEditText(atEdit));
    if (!due) {
        QVERIFY(block.isEmpty());
        return;
    }
    // The change block is headed EVENT CHANGED and gives only the status and the new date, with no
    // follow-up time.
    QCOMPARE(block, QStringLiteral("EVENT CHANGED BY :sales1\r\nDATE :  12 Mar 2007    TIME :  10:41:07 AM\r\n"
                                   "STATUS : Contacted\r\nNew follow up date : 16 Mar 2007"));
}

void ClientEditTest::unchosenStatusAndCityFallBack()
{
    PanelValues panel = shownClient();
    // An unchosen status or city arrives as ID 0.
    panel.statusId = 0;
    panel.statusText.clear();
    panel.cityId = 0;
    const data::ClientDetailsUpdate update = detailsUpdate(panel, QDate(2007, 3, 12));
    // ID 0 falls back to status 1 and city 20.
    QCOMPARE(update.statusId, qint16(1));
    QCOMPARE(update.cityId, qint16(20));

    // Chosen IDs pass through unchanged, and the date passed in becomes LastModifiedOn.
    const data::ClientDetailsUpdate chosen = detailsUpdate(shownClient(), QDate(2007, 3, 12));
    QCOMPARE(chosen.statusId, qint16(2));
    QCOMPARE(chosen.cityId, qint16(21));
    QCOMPARE(chosen.lastModifiedOn, QDate(2007, 3, 12));
}

void ClientEditTest::emptiedFieldsAreStoredEmpty()
{
    PanelValues panel = shownClient();
    // Only the name is cleared; shownClient() never set the other text fields.
    panel.clientName.clear();
    const data::ClientDetailsUpdate update = detailsUpdate(panel, QDate(2007, 3, 12));
    // Every text field of the update comes out empty, the cleared name included.
    for (const QString* field : {&update.clientName, &update.email, &update.phone, &update.company, &update.companyType,
                                 &update.companySize, &update.designation, &update.companyDescription}) {
        QVERIFY(field->isEmpty());
    }
    // Follow-up values pass through exactly as the panel holds them.
    QCOMPARE(update.followUpOn, panel.followUpOn);
    QCOMPARE(update.followUpTime, panel.followUpTime);
}

void ClientEditTest::gridCellsAfterUpdate()
{
    PanelValues panel = shownClient();
    // The grid shows a phone number with a line break as it is, CR LF included.
    panel.phone = QStringLiteral("555\r\n556");
    const GridCells cells = core::gridCellsAfterUpdate(panel, QDate(2007, 3, 9));
    QCOMPARE(cellText(cells, ResultColumn::ClientName), QStringLiteral("Sample Client"));
    QCOMPARE(cellText(cells, ResultColumn::Phone), QStringLiteral("555\r\n556"));
    QCOMPARE(cellText(cells, ResultColumn::Email), QString()); // emptied, shown empty
    // Grid dates are day/month/year with leading zeros.
    QCOMPARE(cellText(cells, ResultColumn::FollowUpOn), QStringLiteral("15/03/2007"));
    QCOMPARE(cellText(cells, ResultColumn::FollowUpTime), QStringLiteral("3:07 PM"));
    // LastModifiedOn shows the date passed in, 9 Mar 2007.
    QCOMPARE(cellText(cells, ResultColumn::LastModifiedOn), QStringLiteral("09/03/2007"));
    QCOMPARE(cellText(cells, ResultColumn::Status), QStringLiteral("Contacted"));

    // With no follow-up date or time, those two columns are not written at all, rather than
    // written empty.
    panel.followUpOn.reset();
    panel.followUpTime.reset();
    const GridCells withoutFollowUp = core::gridCellsAfterUpdate(panel, QDate(2007, 3, 9));
    QCOMPARE(cellText(withoutFollowUp, ResultColumn::FollowUpOn), QStringLiteral("<not written>"));
    QCOMPARE(cellText(withoutFollowUp, ResultColumn::FollowUpTime), QStringLiteral("<not written>"));
}

void ClientEditTest::interactionBlocks_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<std::optional<QTime>>("time");
    QTest::addColumn<QString>("expected");
    // Shared head: the stamp line, the status and the date, up to the label the time follows.
    const QString head = QStringLiteral("DATE :  12 Mar 2007    TIME :  10:41:07 AM\r\nSTATUS : Contacted\r\n"
                                        "Follow up date : 15 Mar 2007   Follow Up time : ");
    QTest::newRow("comment") << QStringLiteral("Sent the price list") << std::optional(QTime(11, 0))
                             << QStringLiteral("COMMENTS ADDED BY :sales1\r\n") + head +
                                    QStringLiteral("11:00 AM\r\nSent the price list");
    // Block times use two-digit hours, so 9:05 becomes 09:05 AM and 15:30 becomes 03:30 PM, unlike
    // the grid's 9:05 AM.
    QTest::newRow("several lines") << QStringLiteral("one\r\ntwo") << std::optional(QTime(9, 5))
                                   << QStringLiteral("COMMENTS ADDED BY :sales1\r\n") + head +
                                          QStringLiteral("09:05 AM\r\none\r\ntwo");
    QTest::newRow("event") << QString() << std::optional(QTime(15, 30))
                           << QStringLiteral("EVENT CHANGED BY :sales1\r\n") + head + QStringLiteral("03:30 PM");
    // With no time, the block ends at the time label, with nothing after it.
    QTest::newRow("no time") << QString() << std::optional<QTime>()
                             << QStringLiteral("EVENT CHANGED BY :sales1\r\n") + head;
}

void ClientEditTest::interactionBlocks()
{
    QFETCH(QString, comment);
    QFETCH(std::optional<QTime>, time);
    QFETCH(QString, expected);
    QCOMPARE(interactionBlock(kStamp, QStringLiteral("Contacted"), QDate(2007, 3, 15), time, comment), expected);
}

void ClientEditTest::gridCellsAfterInteraction()
{
    RecordedInteraction recorded;
    recorded.statusText = QStringLiteral("Interested");
    recorded.followUpOn = QDate(2007, 3, 5);
    recorded.followUpTime = QTime(9, 5);
    recorded.dateOfChange = QDate(2007, 3, 12);
    // The whole list is compared, so an interaction writes exactly these four cells in this order.
    const GridCells expected{{ResultColumn::FollowUpOn, QStringLiteral("05/03/2007")},
                             {ResultColumn::LastModifiedOn, QStringLiteral("12/03/2007")},
                             {ResultColumn::FollowUpTime, QStringLiteral("9:05 AM")},
                             {ResultColumn::Status, QStringLiteral("Interested")}};
    QCOMPARE(core::gridCellsAfterInteraction(recorded), expected);
    recorded.followUpTime.reset();
    // A missing time is written as an empty cell, whereas gridCellsAfterUpdate leaves that column
    // out.
    QCOMPARE(cellText(core::gridCellsAfterInteraction(recorded), ResultColumn::FollowUpTime), QString());
}

// These functions need no widgets, so no QApplication is created.
QTEST_GUILESS_MAIN(ClientEditTest)
#include "test_client_edit.moc"
