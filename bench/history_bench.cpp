// The cost of the client history: a save with the history triggers against one
// without, and the reads of the History dialog on a database whose clients have ten
// recorded changes each.

#include "BenchSupport.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientHistory.h"
#include "data/clients/ClientImport.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/lists/Lookups.h"
#include "data/schema/HistoryTriggers.h"
#include "data/schema/SchemaUpgrade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

constexpr int kChangesPerClient = 10;
constexpr int kSamples = 300;
// Clients saved with and without the history, each twice: a save's cost is dominated
// by the file's flush to disk, which scatters by milliseconds, so many pairs are needed
// to tell a difference of one.
constexpr int kSavedClients = 1000;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() * 95 / 100];
}

// Ten changes for every client, spread over the last months, written straight as
// the triggers would write them.
void fillHistory(int clients)
{
    data::ConnectionScope connection;
    if (data::count(QStringLiteral("select count(*) from ClientHistory where OldValue like 'before %'")) >=
        qint64(clients) * kChangesPerClient)
        return;
    QElapsedTimer timer;
    timer.start();
    data::Transaction transaction;
    data::execute(QStringLiteral(
        "insert into ClientHistory (ClientID, ColumnName, OldValue, NewValue, ChangedBy, ChangedAt) "
        "select c.ClientID, 'ClientName', 'before ' || n.i, 'after ' || n.i, 'sales1', "
        "strftime('%Y-%m-%dT%H:%M:%SZ', '2024-01-01', '+' || ((c.ClientID * 7 + n.i * 86400) % 31536000) || ' "
        "seconds') from ClientDetails c, (with recursive k(i) as (select 1 union all select i + 1 from k where i < "
        "10) select i from k) n"));
    transaction.commit();
    out() << "history rows written: " << data::count(QStringLiteral("select count(*) from ClientHistory")) << " in "
          << timer.elapsed() / 1000.0 << " s\n";
}

std::vector<qint64> sampleClients(int clients, int samples)
{
    std::vector<qint64> ids;
    QRandomGenerator random(7);
    for (int i = 0; i < samples; ++i)
        ids.push_back(1 + random.bounded(clients));
    return ids;
}

// What the History dialog reads when it opens: the client's changes, and the
// statuses and cities that name their values.
void benchHistoryOpen(const std::vector<qint64>& ids)
{
    std::vector<double> ms;
    qint64 rows = 0;
    for (const qint64 id : ids) {
        QElapsedTimer timer;
        timer.start();
        data::ConnectionScope connection;
        rows += static_cast<qint64>(data::readClientHistory(connection, id).size());
        data::readStatuses(connection);
        data::readAllCities(connection);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    out() << QStringLiteral("History… reads: median %1 ms, 95th percentile %2 ms, %3 changes a client on average\n")
                 .arg(median(ms), 0, 'f', 2)
                 .arg(percentile95(ms), 0, 'f', 2)
                 .arg(double(rows) / double(ids.size()), 0, 'f', 1);
}

// A save of the details panel that changes two fields, as the results screen makes it.
std::vector<double> timeSaves(const std::vector<qint64>& ids, int round)
{
    std::vector<double> ms;
    for (const qint64 id : ids) {
        data::ClientDetailsUpdate base;
        {
            data::ConnectionScope connection;
            const std::optional<data::RowChange> change = data::readRowChange(id);
            base.shownVersion = change ? change->version : 0;
        }
        base.clientId = id;
        data::ClientDetailsUpdate edited = base;
        edited.clientName = QStringLiteral("Renamed %1 %2").arg(id).arg(round);
        edited.email = QStringLiteral("renamed%1@example.com").arg(round);
        edited.lastModifiedOn = QDate::currentDate();
        QElapsedTimer timer;
        timer.start();
        data::updateClientDetails(edited, {}, base);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return ms;
}

void setTriggers(bool on)
{
    data::ConnectionScope connection;
    if (!on) {
        data::execute(QStringLiteral("DROP TRIGGER IF EXISTS quorvendale_history_changed"));
        data::execute(QStringLiteral("DROP TRIGGER IF EXISTS quorvendale_history_added"));
        return;
    }
    for (const QString& statement : data::schema::historyTriggerStatements(data::currentDialect()))
        data::execute(statement);
}

// Each block of clients is saved once with the triggers and once without, the order
// taking turns from block to block, so that the machine's other load and the rows
// themselves weigh on both alike. Each client's two saves make a pair: the median of
// the pairs' differences is the history's own cost of a save, the figure the 2 ms
// bound is about.
void benchSaves(const std::vector<qint64>& ids)
{
    timeSaves(ids, 0); // warms the caches alike for both
    std::vector<double> with;
    std::vector<double> without;
    constexpr std::size_t kBlock = 50;
    for (std::size_t first = 0; first + kBlock <= ids.size(); first += kBlock) {
        const std::vector<qint64> block(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                        ids.begin() + static_cast<std::ptrdiff_t>(first + kBlock));
        const bool on = (first / kBlock) % 2 == 0;
        for (const bool history : {on, !on}) {
            setTriggers(history);
            for (const double ms : timeSaves(block, history ? 1 : 2))
                (history ? with : without).push_back(ms);
        }
    }
    setTriggers(true);
    std::vector<double> differences;
    for (std::size_t i = 0; i < with.size(); ++i)
        differences.push_back(with[i] - without[i]);
    out() << QStringLiteral("save with history: median %1 ms (95th %2); without: median %3 ms (95th %4)\n")
                 .arg(median(with), 0, 'f', 2)
                 .arg(percentile95(with), 0, 'f', 2)
                 .arg(median(without), 0, 'f', 2)
                 .arg(percentile95(without), 0, 'f', 2);
    out() << QStringLiteral("history's cost of a save: %1 ms (median of %2 paired saves, with minus without; "
                            "difference of the medians %3 ms); bound 2 ms: %4\n")
                 .arg(median(differences), 0, 'f', 2)
                 .arg(differences.size())
                 .arg(median(with) - median(without), 0, 'f', 2)
                 .arg(median(differences) <= 2.0 ? QStringLiteral("kept") : QStringLiteral("exceeded"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: quorvendale-bench-history CLIENTS WORK_FOLDER\n";
        return 2;
    }
    const int clients = args.at(1).toInt();
    QDir work(args.at(2));
    work.mkpath(QStringLiteral("."));
    bench::ProgramWindow window;
    data::CurrentUser().userName = QStringLiteral("sales1");
    // A copy of its own, kept for later runs: the history is written once.
    const QString copy = work.absoluteFilePath(QStringLiteral("history-%1.mdb").arg(clients));
    if (!QFile::exists(copy))
        QFile::copy(bench::generatedDatabase(work, clients), copy);
    bench::pointDataSourceAtFile(work, copy);
    fillHistory(clients);
    benchHistoryOpen(sampleClients(clients, kSamples));
    benchSaves(sampleClients(clients, kSavedClients));
    return 0;
}
