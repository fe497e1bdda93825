#pragma once

#include <QString>
#include <optional>

// Turns a PostgreSQL connection string, as psql takes it ("host=db port=5432
// dbname=sales user=owner sslmode=require" or "postgresql://owner@db:5432/sales"),
// into the ODBC connection string of the "PostgreSQL Unicode" driver. A password left
// out is found by the driver in ~/.pgpass. Returns nothing, with the reason in
// *problem, when the text cannot be read.
std::optional<QString> odbcConnectionString(const QString& connectionString, QString* problem);
