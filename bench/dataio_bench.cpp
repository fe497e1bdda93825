// Measures the client import, the results export and the add-client duplicate check
// on one generated database:
//
//   quorvendale-bench-dataio CLIENTS WORK_FOLDER [IMPORT_ROWS]
//
// The database WORK_FOLDER/clients-CLIENTS.mdb is generated once and reused (the
// results benchmark makes the same files). The import runs on a fresh copy of it:
// IMPORT_ROWS (default 100,000) generated rows, one in ten repeating a stored client's
// e-mail and one in twenty an earlier row of the file, checked and written with
// duplicate checking on. The export writes every stored client, as the results grid
// shows them, to CSV and (up to a sheet's rows) XLSX. Prints markdown table rows.

#include "BenchSupport.h"
#include "app/ScreenCatalog.h"
#include "core/DuplicateCheck.h"
#include "core/ImportFile.h"
#include "core/ImportMapping.h"
#include "core/ImportPlan.h"
#include "core/ImportSources.h"
#include "core/ImportWriter.h"
#include "data/clients/ClientImport.h"
#include "data/clients/SearchFilter.h"
#include "data/engine/Connection.h"
#include "data/schema/SchemaUpgrade.h"
#include "search/ResultsOutput.h"
#include "search/frmResults.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <ctime>

namespace {

QTextStream out(stdout);

// The import file: new leads, every tenth with a stored client's e-mail, every
// twentieth repeating the row twenty lines up.
QByteArray importFile(int rows)
{
    QStringList storedEmails;
    {
        data::ConnectionScope connection;
        data::forEachClientKey(connection, [&](const data::ClientKeyRow& row) {
            if (storedEmails.size() < rows / 10 + 1 && !row.email.isEmpty())
                storedEmails << row.email;
        });
    }
    QByteArray bytes("\xEF\xBB\xBF"
                     "Client Name;Company;Designation;Email;Phone;Status;City;Country;Comments\r\n");
    const QStringList statuses{"New Lead", "Contacted", "Interested"};
    const QStringList cities{"Mumbai", "Delhi", "Bangalore", "Chennai"};
    for (int i = 0; i < rows; ++i) {
        const int n = i % 20 == 19 ? i - 19 : i;
        QString email = QStringLiteral("lead%1@import%2.example").arg(n).arg(n % 97);
        if (i % 10 == 3 && !storedEmails.isEmpty())
            email = storedEmails[(i / 10) % storedEmails.size()];
        bytes += QStringLiteral("Lead %1 Imported;Import Co %2;Buyer;%3;+91 98%4;%5;%6;India;\"Met at the fair; "
                                "wants \"\"pricing\"\"\r\nand a demo\"\r\n")
                     .arg(n)
                     .arg(n / 3)
                     .arg(email)
                     .arg(10000000 + n)
                     .arg(statuses[n % statuses.size()], cities[n % cities.size()])
                     .toUtf8();
    }
    return bytes;
}

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// The process's own processor time: on a shared machine the wall clock also counts
// the time other programs had the processors.
double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void benchImport(int clients, int rows)
{
    const QByteArray bytes = importFile(rows);

    QElapsedTimer total;
    total.start();
    const double cpuStart = cpuSeconds();
    QElapsedTimer step;
    step.start();
    const QString text = core::decodeText(bytes, core::detectEncoding(bytes));
    const core::ParsedTable parsed = core::parseTable(text, core::detectSeparator(text));
    const double parse = seconds(step);
    step.restart();
    const core::ImportLookups lookups = core::loadImportLookups();
    const core::DuplicateIndex stored = core::loadStoredClients();
    const double load = seconds(step);
    step.restart();
    const core::ImportPlan plan =
        core::planImport(parsed.table, core::guessMapping(parsed.table.header, {}), lookups, stored, {});
    const double check = seconds(step);
    step.restart();
    const auto toWrite = core::clientsToWrite(plan, false, {QStringLiteral("bench"), {}, {}});
    const core::ImportOutcome outcome = core::writeClients(toWrite, [](qint64) { return true; });
    const double write = seconds(step);
    const double cpu = cpuSeconds() - cpuStart;
    out << QStringLiteral("| import | %1 stored | %2 rows (%3 MB) | read %4 s, stored keys %5 s, check %6 s, "
                          "write %7 s | **%8 s** (processor %12 s) | %9 added, %10 duplicates, %11 refused |\n")
               .arg(clients)
               .arg(rows)
               .arg(bytes.size() / 1e6, 0, 'f', 1)
               .arg(parse, 0, 'f', 2)
               .arg(load, 0, 'f', 2)
               .arg(check, 0, 'f', 2)
               .arg(write, 0, 'f', 2)
               .arg(seconds(total), 0, 'f', 2)
               .arg(outcome.added)
               .arg(plan.duplicates)
               .arg(plan.refused.size())
               .arg(cpu, 0, 'f', 2);
    out.flush();
}

void benchDuplicateCheck(int clients)
{
    core::NewClientEntries typed;
    typed.clientName = QStringLiteral("Nobody Like This");
    typed.company = QStringLiteral("Unheard Of Ltd");
    typed.email = QStringLiteral("nobody@unheard.example");
    typed.phone = QStringLiteral("+1 555 0199 1234");
    const int runs = 5;
    // The first check opens the database (and brings an older file up to date).
    core::findStoredDuplicate(typed);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        core::findStoredDuplicate(typed);
    out << QStringLiteral("| duplicate check | %1 stored | one new client | | **%2 ms** | each of %3 runs |\n")
               .arg(clients)
               .arg(timer.nsecsElapsed() / 1e6 / runs, 0, 'f', 1)
               .arg(runs);
    out.flush();
}

void benchExport(const QDir& work, int clients)
{
    search::frmResults results;
    results.search({});
    // The list arrives in the background; the export takes it whole.
    while (results.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const core::ExportTable table = search::tableFromView(results.grid());
    const std::pair<core::ExportFormat, QString> formats[] = {{core::ExportFormat::CsvSemicolon, "csv"},
                                                              {core::ExportFormat::Xlsx, "xlsx"}};
    for (const auto& [format, suffix] : formats) {
        if (format == core::ExportFormat::Xlsx && table.rows > core::kMostXlsxRows)
            continue;
        const QString file = work.absoluteFilePath(QStringLiteral("export-%1.%2").arg(clients).arg(suffix));
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuSeconds();
        const core::ExportOutcome outcome = core::exportTable(table, file, format, [](qint64) { return true; });
        const double cpu = cpuSeconds() - cpuStart;
        out << QStringLiteral(
                   "| export %1 | %2 stored | %3 rows × %4 columns | | **%5 s** (processor %8 s) | %6 MB%7 |\n")
                   .arg(suffix)
                   .arg(clients)
                   .arg(table.rows)
                   .arg(table.captions.size())
                   .arg(seconds(timer), 0, 'f', 2)
                   .arg(QFileInfo(file).size() / 1e6, 0, 'f', 1)
                   .arg(outcome.written ? QString() : QStringLiteral(", failed: ") + outcome.failure)
                   .arg(cpu, 0, 'f', 2);
        out.flush();
        QFile::remove(file);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        QTextStream(stderr)
            << "usage: quorvendale-bench-dataio CLIENTS WORK_FOLDER [IMPORT_ROWS | --duplicate-check]\n";
        return 2;
    }
    const int clients = args.at(1).toInt();
    const bool checkOnly = args.value(3) == QLatin1String("--duplicate-check");
    const int rows = args.size() > 3 && !checkOnly ? args.at(3).toInt() : 100000;
    QDir work(args.at(2));
    work.mkpath(QStringLiteral("."));
    bench::ProgramWindow window;
    // Everything runs on a fresh copy, so the generated database stays as it was.
    const QString copy = work.absoluteFilePath(QStringLiteral("dataio-%1.mdb").arg(clients));
    QFile::remove(copy);
    QFile::copy(bench::generatedDatabase(work, clients), copy);
    bench::pointDataSourceAtFile(work, copy);
    benchDuplicateCheck(clients);
    if (!checkOnly) {
        benchExport(work, clients);
        benchImport(clients, rows);
    }
    QFile::remove(copy);
    return 0;
}
