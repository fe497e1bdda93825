// Measures the trigram index that "contains" searches read on a database file, before
// and after the upgrade that makes it keep only which rows hold each piece:
//
//   quorvendale-bench-textindex CLIENTS WORK_FOLDER
//
// A copy of the generated database WORK_FOLDER/clients-CLIENTS.mdb is given the index
// of version 10 (which columns hold each piece), rebuilt by the sqlite3 tool, and
// marked version 10. For that index and then for the one the program's upgrade makes,
// it prints the index's size against the indexed texts' (dbstat pages), and the
// sqlite3 tool's time for the program's own "contains" statements (first 40 rows and
// every row) against the same tool reading every row with like only. The upgrade runs
// through the program's first open, timed in wall clock and processor time, with the
// progress reports it made. Prints markdown table rows.

#include "BenchSupport.h"
#include "data/clients/ClientResults.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/schema/Schema.h"
#include "data/schema/SchemaUpgrade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <sys/resource.h>

namespace {

QTextStream out(stdout);

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ToolRun {
    QString output;
    double seconds = 0;
    double cpu = 0;
};

// The sqlite3 tool on the file with the given arguments (dot commands, statements).
ToolRun sqlite3(const QString& file, const QStringList& args)
{
    QProcess tool;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    tool.start(QStringLiteral("sqlite3"), QStringList{file} + args);
    tool.waitForFinished(-1);
    if (tool.exitCode() != 0)
        qFatal("sqlite3: %s", tool.readAllStandardError().constData());
    return {QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), timer.nsecsElapsed() / 1e9,
            cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

// The statement with its values written in as literals, for the sqlite3 tool (its
// .param takes an expression, which a text with quotes is not).
QStringList boundArgs(const data::BoundSql& statement, const QString& wrapper)
{
    const QStringList parts = statement.text.split(u'?');
    QString text = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QVariant value = statement.values.value(i - 1);
        QString literal = value.toString();
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
            literal = u'\'' + literal.replace(u'\'', QStringLiteral("''")) + u'\'';
        text += literal + parts.at(i);
    }
    return {wrapper.arg(text)};
}

struct Search {
    QString label;
    data::SearchField field;
    QString column;
    QString typed;
};

const QList<Search> kSearches = {
    {QStringLiteral("comments containing \"references\""), data::SearchField::Comments, QStringLiteral("Comments"),
     QStringLiteral("references")},
    {QStringLiteral("name containing \"karthik\""), data::SearchField::ClientName, QStringLiteral("ClientName"),
     QStringLiteral("karthik")},
    {QStringLiteral("company containing \"redwood\""), data::SearchField::Company, QStringLiteral("Company"),
     QStringLiteral("redwood")},
};

void printSearches(const QString& file, const QString& index)
{
    for (const Search& s : kSearches) {
        const data::SearchFilter filter{{{s.field, data::SearchMatch::Contains, {s.typed}}}};
        const data::BoundSql statement = data::clientResultsStatement(filter);
        const ToolRun first = sqlite3(file, boundArgs(statement, QStringLiteral("select count(*) from (%1 limit 40)")));
        const ToolRun all = sqlite3(file, boundArgs(statement, QStringLiteral("select count(*) from (%1)")));
        const ToolRun scan = sqlite3(
            file, {QStringLiteral("select count(*) from ClientDetails where %1 like '%%2%'").arg(s.column, s.typed)});
        out << QStringLiteral("| %1 | %2 | %3 s | %4 s (%5 rows) | %6 s (%7 rows) | %8× |\n")
                   .arg(index, s.label)
                   .arg(first.seconds, 0, 'f', 3)
                   .arg(all.seconds, 0, 'f', 3)
                   .arg(all.output)
                   .arg(scan.seconds, 0, 'f', 3)
                   .arg(scan.output)
                   .arg(all.seconds / scan.seconds, 0, 'f', 2);
    }
}

void printSize(const QString& file, const QString& index)
{
    const data::schema::TextIndex& text = data::schema::clientTextIndex();
    QStringList lengths;
    for (const QString& column : text.columns)
        lengths << QStringLiteral("coalesce(length(cast(%1 as blob)), 0)").arg(column);
    const ToolRun bytes = sqlite3(file, {QStringLiteral("select sum(%1) from %2").arg(lengths.join(u'+'), text.table)});
    const ToolRun pages =
        sqlite3(file, {QStringLiteral("select sum(pgsize) from dbstat where name like '%1%'").arg(text.name)});
    const double textMb = bytes.output.toDouble() / 1e6;
    const double indexMb = pages.output.toDouble() / 1e6;
    out << QStringLiteral("| %1 | index %2 MB | indexed texts %3 MB | **%4×** | file %5 MB |\n")
               .arg(index)
               .arg(indexMb, 0, 'f', 1)
               .arg(textMb, 0, 'f', 1)
               .arg(indexMb / textMb, 0, 'f', 2)
               .arg(QFile(file).size() / 1e6, 0, 'f', 1);
}

// Version 10's index, which kept which columns hold each piece, made by the sqlite3
// tool from the stored rows (the reference for the program's upgrade).
ToolRun makeVersionTenIndex(const QString& file)
{
    const data::schema::TextIndex& index = data::schema::clientTextIndex();
    QStringList statements;
    for (const QString& trigger : data::schema::textIndexTriggerNames())
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(trigger);
    statements << QStringLiteral("DROP TABLE IF EXISTS %1;").arg(index.name);
    sqlite3(file, {statements.join(u' ')});
    statements.clear();
    for (QString statement : data::schema::createTextIndexStatements(data::Dialect(data::Engine::SQLite)))
        statements << statement.replace(QStringLiteral("detail='none'"), QStringLiteral("detail='column'")) + u';';
    statements << QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild');").arg(index.name)
               << QStringLiteral("UPDATE SchemaVersion SET Version = 10;");
    return sqlite3(file, {QStringLiteral("BEGIN; ") + statements.join(u' ') + QStringLiteral(" COMMIT;")});
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: quorvendale-bench-textindex CLIENTS WORK_FOLDER\n";
        return 2;
    }
    data::useProgramSchema();
    const int clients = QString::fromLocal8Bit(argv[1]).toInt();
    QDir work(QString::fromLocal8Bit(argv[2]));
    work.mkpath(QStringLiteral("."));
    const QString generated = bench::generatedDatabase(work, clients);
    const QString file = work.absoluteFilePath(QStringLiteral("textindex-%1.mdb").arg(clients));
    QFile::remove(file);
    QFile::copy(generated, file);

    const ToolRun rebuild = makeVersionTenIndex(file);
    out << QStringLiteral("| %1 clients | sqlite3 rebuilds the version 10 index: %2 s (processor %3 s) |\n")
               .arg(clients)
               .arg(rebuild.seconds, 0, 'f', 1)
               .arg(rebuild.cpu, 0, 'f', 1);
    printSize(file, QStringLiteral("version 10 (columns)"));
    printSearches(file, QStringLiteral("version 10 (columns)"));

    bench::pointDataSourceAtFile(work, file);
    int reports = 0;
    qint64 lastDone = 0;
    qint64 lastTotal = 0;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    {
        const data::UpgradeProgressScope progress([&](qint64 done, qint64 total) {
            ++reports;
            lastDone = done;
            lastTotal = total;
        });
        const data::ConnectionScope connection;
    }
    out << QStringLiteral(
               "| upgrade at first open | %1 s (processor %2 s) | %3 progress reports, last %4 of %5 rows |\n")
               .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 1)
               .arg(cpuSeconds(RUSAGE_SELF) - cpuBefore, 0, 'f', 1)
               .arg(reports)
               .arg(lastDone)
               .arg(lastTotal);
    printSize(file, QStringLiteral("rows only"));
    printSearches(file, QStringLiteral("rows only"));
    return 0;
}
