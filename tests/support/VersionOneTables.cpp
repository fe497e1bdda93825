#include "support/VersionOneTables.h"

// Builds the statement list for one dialect so that tests can start from a database laid out the
// old way on any engine; the caller runs the statements in list order.
QStringList versionOneTables(const data::Dialect& dialect)
{
    // The identifier column's type comes from the dialect because each engine spells an
    // auto-numbered key differently; every CREATE TABLE substitutes it as %1.
    const QString id = dialect.autoIdColumn();
    // Only SQLite gets the case-insensitive collation on the company index; on other engines %1
    // becomes empty and the index is plain.
    const QString nocase = dialect.engine() == data::Engine::SQLite ? QStringLiteral(" COLLATE NOCASE") : QString();
    // The inserts rely on fresh tables numbering from 1: the city points at CountryID 1 and the
    // client at StatusID 1 and City 1, so the creates and inserts must run in this order.
    return {
        QStringLiteral("CREATE TABLE Country (CountryID %1, CountryName VARCHAR(255) NOT NULL)").arg(id),
        QStringLiteral("CREATE TABLE City (CityID %1, CityName VARCHAR(255), CountryID INTEGER NOT NULL)").arg(id),
        QStringLiteral("CREATE TABLE Status (StatusID %1, Status VARCHAR(255))").arg(id),
        QStringLiteral("CREATE TABLE logindata (UserId %1, Username VARCHAR(255), Password VARCHAR(255), "
                       "Usertype VARCHAR(255))")
            .arg(id),
        QStringLiteral("CREATE TABLE ClientDetails (ClientID %1, Slno INTEGER, ClientName TEXT, Company TEXT, "
                       "Designation TEXT, Email TEXT, Phone TEXT, CompanyType TEXT, CompanySize TEXT, "
                       "CompanyDescription TEXT, Comments TEXT, StatusID INTEGER, City INTEGER, FollowUpOn DATE, "
                       "FollowUpTime TIME, LastModifiedOn DATE, DemoScheduledon DATE, DemoGivenOn DATE, "
                       "ProposalSentOn DATE)")
            .arg(id),
        QStringLiteral("CREATE INDEX ix_city_country ON City (CountryID)"),
        QStringLiteral("CREATE INDEX ix_client_company ON ClientDetails (Company%1)").arg(nocase),
        QStringLiteral("INSERT INTO Country (CountryName) VALUES ('India')"),
        QStringLiteral("INSERT INTO City (CityName, CountryID) VALUES ('Delhi', 1)"),
        QStringLiteral("INSERT INTO Status (Status) VALUES ('New Lead')"),
        QStringLiteral("INSERT INTO logindata (Username, Password, Usertype) VALUES ('admin', 'x', 'Administrator')"),
        QStringLiteral("INSERT INTO ClientDetails (ClientName, Company, StatusID, City) VALUES ('Asha', 'Acme', 1, 1)"),
    };
}
