#pragma once

#include <QIODevice>
#include <QString>

class TestDatabase;

// Writes the text to the file (appending or replacing, as the mode says); a test that
// cannot write its own files stops at once.
void writeTestFile(const QString& path, const QString& text, QIODevice::OpenMode mode);

// Points the fixture's data source at a PostgreSQL server on a loopback port, as a
// desk's data source names a team server, and gives up on connecting after a second.
void useServerDataSource(const TestDatabase& db, quint16 port);

// A loopback port nothing listens on: connections to it are refused at once.
quint16 closedPort();
