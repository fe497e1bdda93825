// Another desk of the sales team: a second program on the same data source, for the
// tests of several users at once. It runs the program's own data layer with its own
// shared connection, exactly as a second Quorvendale would.
//
//   qv_other_desk USER save CLIENT VERSION NAME   saves a new client name over VERSION
//   qv_other_desk USER blocks CLIENT COUNT        adds COUNT interaction blocks
//
// "blocks" opens its connection, prints "ready" and waits for a line on its input, so
// that the test can start several desks at the same moment. It ends by printing how
// many times it started a write again. A failure goes to the error output, exit 1;
// a save refused because the client changed meanwhile prints who changed it, exit 2.
#include "data/accounts/CurrentUser.h"
#include "data/clients/ClientUpdates.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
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
    try {
        if (args.at(2) == QLatin1String("save") && args.size() == 6)
            return save(args.at(3).toLongLong(), args.at(4).toLongLong(), args.at(5));
        if (args.at(2) == QLatin1String("blocks") && args.size() == 5)
            return addBlocks(args.at(3).toLongLong(), args.at(4).toInt());
    } catch (const data::DbError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::fprintf(stderr, "unknown command\n");
    return 1;
}
