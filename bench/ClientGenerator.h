#pragma once

#include <QString>

// Fills a new database file with generated clients that look like real ones:
// names, companies, designations, contact details, a status, a city, follow-up
// dates and times, and an interaction log of about 300 characters each.
// Returns an empty text on success, otherwise what went wrong.
QString generateClients(const QString& databaseFile, int clients);
