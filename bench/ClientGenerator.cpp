/*
 * Fills the ClientDetails table of an already built SQLite file with made-up clients through Qt
 * SQL on a connection of its own. Each field is drawn from fixed word lists by a fixed-seed
 * generator, so the same count always yields the same rows. Every client refers to a city read
 * from the City table. All inserts run in one transaction with synchronous writes off. The result
 * is an empty text on success or the first error met.
 */
#include "ClientGenerator.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>

namespace {

const QStringList kFirst = {"Asha",   "Ravi",  "Meera", "John",   "Priya", "Karthik", "Sara",  "Vikram",
                            "Anita",  "David", "Leela", "Rahul",  "Nisha", "Arjun",   "Maria", "Suresh",
                            "Fatima", "Chen",  "Olga",  "Thomas", "Divya", "Imran",   "Grace", "Mohan"};
const QStringList kLast = {"Rao",       "Iyer",  "Sharma", "Smith",  "Nair",   "Menon", "Gupta", "Khan",
                           "Fernandes", "Reddy", "Das",    "Wilson", "Pillai", "Joshi", "Bose",  "Kumar"};
const QStringList kWords = {"Acme",   "Blue",    "Crest",  "Delta", "Evergreen", "Falcon", "Granite", "Horizon",
                            "Indigo", "Jupiter", "Kite",   "Lotus", "Meridian",  "Nimbus", "Orchid",  "Pinnacle",
                            "Quartz", "Redwood", "Summit", "Tidal", "Unity",     "Vertex", "Willow",  "Zenith"};
const QStringList kSuffix = {"Ltd", "Pvt Ltd", "Systems", "Technologies", "Industries", "Solutions", "Traders"};
const QStringList kDesignation = {
    "CEO",        "CTO",           "IT Manager",      "Purchase Manager", "Director",
    "Sales Head", "Administrator", "Finance Manager", "Team Lead",        "Operations Head"};
const QStringList kType = {"IT", "Manufacturing", "Retail", "Healthcare", "Education", "Finance", "Logistics"};
const QStringList kStatus = {"New Lead", "Contacted", "Demo Scheduled", "Demo Given", "Proposal Sent"};
const QStringList kRemarks = {
    "Discussed requirements for the accounts team; they want a quote before the end of the quarter and asked about "
    "the budget approval process.",
    "Called to follow up on the proposal. The client is comparing two vendors and wants references from similar "
    "companies in the region.",
    "Met the purchase manager, who asked for a revised price for fifty seats and a demo for the operations staff.",
    "Client asked to call back next week; decision maker travelling. Sent the brochure and the pricing sheet by mail."};

// The index is uniform over [0, size).
QString pick(QRandomGenerator& random, const QStringList& list)
{
    return list.at(static_cast<qsizetype>(random.bounded(static_cast<quint32>(list.size()))));
}

// The entry is dated a week before the follow-up, e.g. follow-up 15 Mar 2007 gives DATE 08 Mar
// 2007; the lines end in CR LF.
QString logText(QRandomGenerator& random, const QString& status, const QDate& followUp)
{
    return QStringLiteral("COMMENTS ADDED BY :%1\r\nDATE :  %2    TIME :  %3\r\nSTATUS : %4\r\n"
                          "Follow up date : %5   Follow Up time : 11:00 AM\r\n%6")
        .arg(pick(random, kFirst).toLower(), followUp.addDays(-7).toString(QStringLiteral("dd MMM yyyy")),
             QStringLiteral("10:15:00 AM"), status, followUp.toString(QStringLiteral("dd MMM yyyy")),
             pick(random, kRemarks));
}

} // namespace

QString generateClients(const QString& databaseFile, int clients)
{
    // The inner block ends the database and query handles before removeDatabase, which Qt expects
    // to be called with no handle of the connection left.
    const QString connection = QStringLiteral("bench-generator");
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databaseFile);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        // Turning synchronous writes off trades durability for speed; the result of this statement
        // is not checked.
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        QList<int> cities;
        q.exec(QStringLiteral("select CityID from City"));
        while (q.next())
            cities << q.value(0).toInt();
        // The fixed seed makes every run with the same count produce the same clients.
        QRandomGenerator random(20070305);
        db.transaction();
        q.prepare(QStringLiteral(
            "insert into ClientDetails (ClientName, Company, Designation, Email, Phone, CompanyType, CompanySize, "
            "CompanyDescription, Comments, StatusID, City, FollowUpOn, FollowUpTime, LastModifiedOn) "
            "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        const QDate base(2007, 1, 1);
        // The loop stops at the first failed insert and keeps that error.
        for (int i = 0; i < clients && failure.isEmpty(); ++i) {
            const QString first = pick(random, kFirst);
            const QString last = pick(random, kLast);
            const QString company = pick(random, kWords) + u' ' + pick(random, kWords) + u' ' + pick(random, kSuffix);
            // The index 0 to 4 names the status text in the log and is stored one higher, 1 to 5,
            // as StatusID.
            const int status = static_cast<int>(random.bounded(static_cast<quint32>(kStatus.size())));
            // Follow-ups fall within 1500 days from 1 Jan 2007.
            const QDate followUp = base.addDays(random.bounded(1500));
            q.addBindValue(first + u' ' + last);
            q.addBindValue(company);
            q.addBindValue(pick(random, kDesignation));
            q.addBindValue(QStringLiteral("%1.%2@%3.example").arg(first, last, company.section(u' ', 0, 0)).toLower());
            // The upper bound is exclusive, so the number always has eight digits.
            q.addBindValue(QStringLiteral("+91 80 %1").arg(random.bounded(10000000, 99999999)));
            q.addBindValue(pick(random, kType));
            // The company size ranges from 10 to 1000 in steps of 10.
            q.addBindValue(QString::number(10 * (1 + random.bounded(100))));
            q.addBindValue(QStringLiteral("%1 company with offices in three cities.").arg(pick(random, kType)));
            q.addBindValue(logText(random, kStatus.at(status), followUp));
            q.addBindValue(status + 1);
            q.addBindValue(cities.at(static_cast<qsizetype>(random.bounded(static_cast<quint32>(cities.size())))));
            q.addBindValue(followUp.toString(Qt::ISODate));
            // Hours 9 to 17 and minutes 0, 15, 30 or 45 give times from 09:00 to 17:45.
            q.addBindValue(QTime(9 + static_cast<int>(random.bounded(9)), 15 * static_cast<int>(random.bounded(4)))
                               .toString(QStringLiteral("HH:mm:ss")));
            // About one client in three has no LastModifiedOn; the others carry the date a week
            // before the follow-up.
            q.addBindValue(random.bounded(3) == 0 ? QVariant(QMetaType::fromType<QString>())
                                                  : QVariant(followUp.addDays(-7).toString(Qt::ISODate)));
            if (!q.exec())
                failure = q.lastError().text();
        }
        // The commit is attempted only when every insert succeeded.
        if (failure.isEmpty() && !db.commit())
            failure = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return failure;
}
