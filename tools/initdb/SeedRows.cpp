/*
 * Reads the seed folder's three text files line by line. Blank lines and lines starting with `#`
 * are dropped. Countries must be unique, and each city must name a listed country, which is why
 * countries.txt is read before cities.tsv.
 */
#include "SeedRows.h"

#include "data/engine/DbError.h"

#include <QFile>

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw data::DbError(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

QStringList seedLines(const QString& path)
{
    QStringList lines;
    // Text mode turns CRLF line endings into `\n`, and `trimmed` removes any stray `\r` left over.
    for (const QString& line : readText(path).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines << trimmed;
    }
    return lines;
}

} // namespace

SeedRows readSeedRows(const QString& seedDir)
{
    SeedRows seed;
    for (const QString& country : seedLines(seedDir + QStringLiteral("/countries.txt"))) {
        if (seed.countries.contains(country))
            throw data::DbError(QStringLiteral("country listed twice: %1").arg(country));
        seed.countries << country;
    }
    for (const QString& line : seedLines(seedDir + QStringLiteral("/cities.tsv"))) {
        const QStringList fields = line.split(u'\t');
        // "France\tParis" becomes the pair (France, Paris). A line with one field or three fields,
        // or whose country is not in countries.txt, throws.
        if (fields.size() != 2 || !seed.countries.contains(fields.at(0).trimmed()))
            throw data::DbError(QStringLiteral("bad city line: %1").arg(line));
        seed.cities.append({fields.at(0).trimmed(), fields.at(1).trimmed()});
    }
    seed.statuses = seedLines(seedDir + QStringLiteral("/statuses.txt"));
    return seed;
}
