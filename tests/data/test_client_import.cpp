#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientImport.h"
#include "data/engine/Connection.h"
#include "support/TestDatabase.h"

#include <QTest>

// An import's batch tells the number of each client it stored, so that a likely
// duplicate stored anyway can be paired with the client it resembles.
class ClientImportTest : public QObject {
    Q_OBJECT
private slots:
    void batchTellsTheNumberOfEachClient_data();
    void batchTellsTheNumberOfEachClient();
};

namespace {

std::vector<data::NewClient> namedClients(int count)
{
    std::vector<data::NewClient> clients(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        clients[i].clientName = QStringLiteral("Client %1").arg(i);
        clients[i].cityId = 20;
    }
    return clients;
}

// Another desk adds a client while the batch is under way: its number falls between
// the batch's own. Played by a trigger on a server, where desks do write at once.
void otherDeskAddsAClientMidway(TestDatabase& db)
{
    db.execute(QStringLiteral(
        "create function other_desk() returns trigger as $$ begin "
        "if new.ClientName = 'Client 2' then insert into ClientDetails (ClientName, Company, StatusID, City, Comments) "
        "values ('Other desk', '', 1, 20, ''); end if; return new; end $$ language plpgsql"));
    db.execute(QStringLiteral("create trigger other_desk after insert on ClientDetails for each row "
                              "execute function other_desk()"));
}

} // namespace

void ClientImportTest::batchTellsTheNumberOfEachClient_data()
{
    QTest::addColumn<bool>("odbc");
    QTest::addColumn<QString>("before"); // what happened to the stored clients first
    for (const bool odbc : {false, true}) {
        const char* driver = odbc ? "ODBC" : "native driver";
        QTest::addRow("%s", driver) << odbc << QString();
        // The numbers go on after the deleted one; they are never given twice.
        QTest::addRow("%s, newest client deleted", driver) << odbc << QStringLiteral("newest deleted");
        if (TestDatabase::onPostgreSql())
            QTest::addRow("%s, another desk adding meanwhile", driver) << odbc << QStringLiteral("other desk");
    }
}

void ClientImportTest::batchTellsTheNumberOfEachClient()
{
    QFETCH(bool, odbc);
    QFETCH(QString, before);
    TestDatabase db({.forceOdbc = odbc});
    data::CurrentUser().userName = QStringLiteral("importer");
    db.addClient(QStringLiteral("Stored"), QStringLiteral("Co"));
    const qint64 newest = db.addClient(QStringLiteral("Newest"), QStringLiteral("Co"));
    if (before == QLatin1String("newest deleted"))
        db.execute(QStringLiteral("delete from ClientDetails where ClientID = ?"), {newest});
    else if (before == QLatin1String("other desk"))
        otherDeskAddsAClientMidway(db);

    // A batch out of the middle of the import: clients 1 to 4.
    std::vector<qint64> numbers;
    {
        data::ConnectionScope connection;
        numbers = data::addClients(connection, namedClients(6), 1, 4);
    }
    QCOMPARE(numbers.size(), 4u);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        QVERIFY2(numbers[i] > newest, qPrintable(QString::number(numbers[i])));
        QCOMPARE(db.query(QStringLiteral("select ClientName from ClientDetails where ClientID = ?"), {numbers[i]})
                     .text(QStringLiteral("ClientName")),
                 QStringLiteral("Client %1").arg(i + 1));
    }
}

QTEST_MAIN(ClientImportTest)
#include "test_client_import.moc"
