#pragma once

#include "data/engine/Dialect.h"

#include <QStringList>

// The statements that make the tables as databases were made before the version was
// recorded (no version table, no unique names, search indexes for SQLite's like
// only), with a country, a city, a status, the account "admin" and the client "Asha"
// of "Acme".
QStringList versionOneTables(const data::Dialect& dialect);
