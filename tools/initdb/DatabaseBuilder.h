#pragma once

#include <QString>

// Makes a new Quorvendale database file (SQLite format) from the schema and the
// seed data kept as text beside it.
struct BuildOptions {
    QString databaseFile;
    QString sourceDir; // holds schema.sql and seed/
    QString adminUserName = QStringLiteral("admin");
    QString adminPassword;    // the first account's password
    bool withSeedRows = true; // countries, cities and statuses
};

// Returns an empty text on success, otherwise what went wrong. An existing file is
// never touched.
QString buildDatabase(const BuildOptions& options);
