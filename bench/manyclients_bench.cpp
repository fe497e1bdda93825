// The changes of many clients at once: a mass change of every generated client (its
// own version check and log block each) against one bare statement that changes the
// same rows in one transaction and against one plain statement a client, and a merge
// of two clients against a save of the details panel. They take turns, so the
// machine's other load weighs on each alike.

#include "BenchSupport.h"
#include "core/InteractionEntry.h"
#include "core/InteractionLog.h"
#include "core/LogMerge.h"
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientMerge.h"
#include "data/clients/ClientUpdates.h"
#include "data/clients/MassChange.h"
#include "data/engine/Connection.h"
#include "data/engine/Sql.h"
#include "data/schema/SchemaUpgrade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kMerges = 100;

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

std::vector<data::ShownClient> shownClients()
{
    std::vector<data::ShownClient> clients;
    data::ConnectionScope connection;
    data::forEachRow(QStringLiteral("select ClientID, RowVersion from ClientDetails order by ClientID"), {},
                     [&](const data::RowReader& r) {
                         clients.push_back({r.value(0).toLongLong(), r.value(1).toLongLong()});
                     });
    return clients;
}

// The mass change as the results screen runs it: the status of every client, with
// the block of a recorded interaction each.
double timeMassChange(const std::vector<data::ShownClient>& clients, qint16 statusId)
{
    const core::LogStamp stamp{QStringLiteral("sales1"), QStringLiteral("12 Mar 2007"), QStringLiteral("10:41:07 AM")};
    QElapsedTimer timer;
    timer.start();
    const data::MassChangeOutcome outcome = data::changeClients(
        clients, {.statusId = statusId, .lastModifiedOn = QDate::currentDate()},
        [&](const data::ClientAfterChange& after) {
            return core::prependBlock(
                core::interactionBlock(stamp, after.statusText, after.followUpOn, after.followUpTime, QString()),
                after.storedLog);
        },
        [](qsizetype) { return true; });
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (outcome.changed.size() != clients.size())
        qFatal("the mass change left %d clients alone", int(clients.size() - outcome.changed.size()));
    return seconds;
}

// The least the engine does for the same change: one statement over the same rows,
// the history triggers included, in one transaction.
double timeBareUpdate(qint16 statusId)
{
    QElapsedTimer timer;
    timer.start();
    data::ConnectionScope connection;
    data::runTransaction([&] {
        data::execute(QStringLiteral("update ClientDetails set StatusID = ?, Comments = ? || Comments, RowVersion = "
                                     "RowVersion + 1"),
                      {statusId, QStringLiteral("EVENT CHANGED BY :sales1\r\n\r\n")});
    });
    return timer.nsecsElapsed() / 1e9;
}

// The same rows written one statement each, as plainly as the data layer can.
double timeRowByRow(const std::vector<data::ShownClient>& clients, qint16 statusId)
{
    QElapsedTimer timer;
    timer.start();
    data::ConnectionScope connection;
    data::runTransaction([&] {
        for (const data::ShownClient& client : clients)
            data::execute(
                QStringLiteral("update ClientDetails set StatusID = ?, Comments = ? || Comments, RowVersion = "
                               "RowVersion + 1 where ClientID = ?"),
                {statusId, QStringLiteral("EVENT CHANGED BY :sales1\r\n\r\n"), client.clientId});
    });
    return timer.nsecsElapsed() / 1e9;
}

void benchMassChange()
{
    std::vector<double> mass;
    std::vector<double> bare;
    std::vector<double> rowByRow;
    qsizetype clients = 0;
    for (int round = 0; round < kRounds; ++round) {
        const qint16 status = static_cast<qint16>(2 + round % 2);
        const std::vector<data::ShownClient> shown = shownClients();
        clients = static_cast<qsizetype>(shown.size());
        mass.push_back(timeMassChange(shown, status));
        bare.push_back(timeBareUpdate(status));
        rowByRow.push_back(timeRowByRow(shown, status));
    }
    out() << QStringLiteral("mass change of %1 clients: median %2 s (goal 5 s); one bare statement: median %3 s "
                            "(ratio %4); one statement a client: median %5 s (ratio %6)\n")
                 .arg(clients)
                 .arg(median(mass), 0, 'f', 3)
                 .arg(median(bare), 0, 'f', 3)
                 .arg(median(mass) / median(bare), 0, 'f', 2)
                 .arg(median(rowByRow), 0, 'f', 3)
                 .arg(median(mass) / median(rowByRow), 0, 'f', 2);
}

double timeSave(const data::ShownClient& client)
{
    data::ClientDetailsUpdate base;
    base.clientId = client.clientId;
    base.shownVersion = client.shownVersion;
    data::ClientDetailsUpdate edited = base;
    edited.email = QStringLiteral("saved%1@example.com").arg(client.clientId);
    edited.lastModifiedOn = QDate::currentDate();
    QElapsedTimer timer;
    timer.start();
    data::updateClientDetails(edited, {}, base);
    return timer.nsecsElapsed() / 1e6;
}

// Merges of neighbouring clients, each with its own log, taking turns with saves of
// other clients.
void benchMerge()
{
    const std::vector<data::ShownClient> clients = shownClients();
    if (clients.size() < std::size_t(3 * kMerges))
        qFatal("a merge needs at least %d clients", 3 * kMerges);
    const core::LogStamp stamp{QStringLiteral("sales1"), QStringLiteral("12 Mar 2007"), QStringLiteral("10:41:07 AM")};
    std::vector<double> merges;
    std::vector<double> saves;
    for (int i = 0; i < kMerges; ++i) {
        const data::ShownClient& kept = clients[std::size_t(3 * i)];
        const data::ShownClient& other = clients[std::size_t(3 * i + 1)];
        const data::MergeRequest request{
            kept, other, {QStringLiteral("Email"), QStringLiteral("Phone")}, QDate::currentDate()};
        QElapsedTimer timer;
        timer.start();
        data::mergeClients(request, [&](const QString& keptLog, const QString& otherLog) {
            return core::prependBlock(core::mergeBlock(stamp, QStringLiteral("client %1").arg(other.clientId)),
                                      core::interleaveLogs(keptLog, otherLog));
        });
        merges.push_back(timer.nsecsElapsed() / 1e6);
        saves.push_back(timeSave(clients[std::size_t(3 * i + 2)]));
    }
    out() << QStringLiteral("merge of two clients: median %1 ms (goal 50 ms); a details save: median %2 ms; ratio "
                            "%3\n")
                 .arg(median(merges), 0, 'f', 2)
                 .arg(median(saves), 0, 'f', 2)
                 .arg(median(merges) / median(saves), 0, 'f', 1);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    data::useProgramSchema();
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: quorvendale-bench-manyclients CLIENTS WORK_FOLDER\n";
        return 2;
    }
    const int clients = args.at(1).toInt();
    QDir work(args.at(2));
    work.mkpath(QStringLiteral("."));
    bench::ProgramWindow window;
    data::CurrentUser().userName = QStringLiteral("sales1");
    // A fresh copy every run: the merges remove clients.
    const QString copy = work.absoluteFilePath(QStringLiteral("manyclients-%1.mdb").arg(clients));
    QFile::remove(copy);
    QFile::copy(bench::generatedDatabase(work, clients), copy);
    bench::pointDataSourceAtFile(work, copy);
    benchMassChange();
    benchMerge();
    return 0;
}
