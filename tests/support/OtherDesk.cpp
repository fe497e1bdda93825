// Another desk of the sales team: a second program on the same data source, for the
// tests of several users at once. It runs the program's own data layer with its own
// shared connection, exactly as a second Quorvendale would.
//
//   qv_other_desk USER save CLIENT VERSION NAME   saves a new client name over VERSION
//   qv_other_desk USER blocks CLIENT COUNT        adds COUNT interaction blocks
//   qv_other_desk USER pull COPY                  makes or brings up to date a local copy
//   qv_other_desk USER sync COPY mine|theirs restore|drop
//                                                 sends the copy's changes, answering every
//                                                 conflict and every client deleted on the
//                                                 server meanwhile alike
//
// QV_OTHER_DESK_SOURCE, when set, names the data source the desk uses instead of the
// program's own (a person's login on a server, say).
// "blocks" opens its connection, prints "ready" and waits for a line on its input, so
// that the test can start several desks at the same moment. It ends by printing how
// many times it started a write again. A failure goes to the error output, exit 1;
// a save refused because the client changed meanwhile prints who changed it, exit 2.
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/offline/LocalCopy.h"
#include "data/offline/Synchronise.h"
#include "data/schema/SchemaUpgrade.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int save(qint64 clientId, qint64 version, const QString& name)
{
    data::ClientDetailsUpdate update;
    update.clientId = clientId;
    update.shownVersion = version;
    update.clientName = name;
    update.lastModifiedOn = QDate::currentDate();
    try {
        const data::ClientWrite written = data::updateClientDetails(update);
        std::printf("saved %lld\n", static_cast<long long>(written.version));
    } catch (const data::ClientChangedError& changed) {
        std::printf("changed by %s\n", qPrintable(changed.stored().changedBy));
        return 2;
    }
    return 0;
}

int addBlocks(qint64 clientId, int count)
{
    {
        // The first open checks the tables; the race is about the writes only.
        data::ConnectionScope connection;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const QString author = data::CurrentUser().userName;
    for (int i = 1; i <= count; ++i) {
        const data::InteractionUpdate update{clientId, 2, QDate(2007, 3, 15), QTime(11, 0), QDate(2007, 3, 12)};
        const QString block = QStringLiteral("BLOCK %1 OF %2").arg(i).arg(author);
        data::addInteraction(update,
                             [&](const QString& stored) { return block + QStringLiteral("\r\n\r\n") + stored; });
    }
    std::printf("retries %d\n", data::concurrentWriteRetries());
    return 0;
}

int pull(const QString& copyPath)
{
    const data::offline::PullOutcome pulled = data::offline::pullFromServer(copyPath, {});
    std::printf("pulled %lld removed %lld\n", static_cast<long long>(pulled.clientsChanged),
                static_cast<long long>(pulled.clientsRemoved));
    return 0;
}

int sync(const QString& copyPath, const QString& conflicts, const QString& deleted)
{
    const data::offline::Resolution answer = conflicts == QLatin1String("mine") ? data::offline::Resolution::KeepMine
                                                                                : data::offline::Resolution::KeepTheirs;
    data::offline::SyncDecisions decisions;
    decisions.resolveConflicts = [&](const std::vector<data::offline::FieldConflict>& asked) {
        for (const data::offline::FieldConflict& conflict : asked)
            std::printf("conflict %lld %s\n", static_cast<long long>(conflict.clientId), qPrintable(conflict.column));
        return std::vector<data::offline::Resolution>(asked.size(), answer);
    };
    decisions.restoreDeleted = [&](const std::vector<data::offline::DeletedWhileEdited>& asked) {
        for (const data::offline::DeletedWhileEdited& client : asked)
            std::printf("deleted %lld by %s\n", static_cast<long long>(client.clientId), qPrintable(client.deletedBy));
        return std::vector<bool>(asked.size(), deleted == QLatin1String("restore"));
    };
    const data::offline::SyncOutcome outcome = data::offline::synchronise(copyPath, decisions, {});
    std::printf("sent %lld added %lld resolved %lld\n", static_cast<long long>(outcome.changesSent),
                static_cast<long long>(outcome.clientsAdded), static_cast<long long>(outcome.conflictsResolved));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    data::useProgramSchema();
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: qv_other_desk USER save CLIENT VERSION NAME | USER blocks CLIENT COUNT\n");
        return 1;
    }
    data::CurrentUser().userName = args.at(1);
    if (qEnvironmentVariableIsSet("QV_OTHER_DESK_SOURCE")) {
        data::ConnectionSettings settings;
        settings.dataSourceName = qEnvironmentVariable("QV_OTHER_DESK_SOURCE");
        data::configureConnection(settings);
    }
    try {
        if (args.at(2) == QLatin1String("save") && args.size() == 6)
            return save(args.at(3).toLongLong(), args.at(4).toLongLong(), args.at(5));
        if (args.at(2) == QLatin1String("blocks") && args.size() == 5)
            return addBlocks(args.at(3).toLongLong(), args.at(4).toInt());
        if (args.at(2) == QLatin1String("pull") && args.size() == 4)
            return pull(args.at(3));
        if (args.at(2) == QLatin1String("sync") && args.size() == 6)
            return sync(args.at(3), args.at(4), args.at(5));
    } catch (const data::DbError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::fprintf(stderr, "unknown command\n");
    return 1;
}
