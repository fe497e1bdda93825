#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The rows every new database starts with, kept as text in the source folder's seed/:
// countries, cities (each with its country's name) and statuses. Throws
// data::DbError when a file cannot be read or a line cannot be understood.
struct SeedRows {
    QStringList countries;
    QList<std::pair<QString, QString>> cities; // country name, city name
    QStringList statuses;
};

SeedRows readSeedRows(const QString& seedDir);
