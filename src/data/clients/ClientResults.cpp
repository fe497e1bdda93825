/*
 * Reads the client results grid. One select list is built from the kResultColumns entries that
 * have a source, joined through Status, City and Country and logindata, and ordered by ClientID.
 * Each row's values are placed by grid position into an array of byte views, so visitors see
 * ClientResultTexts. Rows are read by the native SQLite or PostgreSQL row reader when one handles
 * the statement, and otherwise by the generic driver, whose values are turned into the same text.
 * ClientResultsStream runs a search on its own thread: on a file with a private SqliteReader, on a
 * server through ServerSearch. ServerSearch prefers a standby, may retry once, and keeps its idle
 * link for the next search.
 */
#include "data/clients/ClientResults.h"

#include "data/clients/ClientVisibility.h"
#include "data/clients/ResultRows.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/NativePostgres.h"
#include "data/engine/NativeSqlite.h"
#include "data/engine/Sql.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>

namespace data {
namespace {

// The select list follows the results columns: every column read from the
// database, in grid order.
QString selectList()
{
    QString list;
    for (const ResultColumnDef& column : kResultColumns) {
        // Columns with no source are filled by no database value and are left out of the list.
        if (column.source.empty())
            continue;
        if (!list.isEmpty())
            list += QStringLiteral(", ");
        list += QLatin1String(column.source.data(), static_cast<qsizetype>(column.source.size()));
    }
    return list;
}

} // namespace

BoundSql selectFromJoins(const BoundSql& clients)
{
    // clients.text takes the place of the ClientDetails table, and its values come first. The
    // inner joins leave out a client whose status or city has no match; the left join keeps a
    // client with no owner.
    return {QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ((") + clients.text +
                QStringLiteral(" INNER JOIN Status ON ClientDetails.StatusID = Status.StatusID) "
                               "INNER JOIN (City INNER JOIN Country ON City.CountryID = Country.CountryID) "
                               "ON ClientDetails.City = City.CityID) "
                               "LEFT JOIN logindata ON ClientDetails.OwnerID = logindata.UserId"),
            clients.values};
}

const QString& selectFromJoins()
{
    // Built once, over the plain table, with no values.
    static const QString statement = selectFromJoins({QStringLiteral("ClientDetails"), {}}).text;
    return statement;
}

namespace {

// Grid column of each select-list value, in order.
const std::vector<int>& readColumns()
{
    // Entry i is the grid position of select-list field i, in kResultColumns order, so it matches
    // selectList.
    static const std::vector<int> columns = [] {
        std::vector<int> read;
        for (const ResultColumnDef& column : kResultColumns) {
            if (!column.source.empty())
                read.push_back(column.position);
        }
        return read;
    }();
    return columns;
}

// Spreads one row of select-list values over the results columns.
class RowSpreader {
public:
    // The views do not own their bytes; they point into the row being read and are valid only
    // while that row is visited.
    RowSpreader() { clear(); }
    void clear()
    {
        for (QByteArrayView& value : m_values)
            value = QByteArrayView();
    }
    // Grid positions that are never set keep the empty view from clear().
    void set(std::size_t field, QByteArrayView value) { m_values[readColumns()[field]] = value; }
    ClientResultTexts texts() const { return ClientResultTexts{m_values}; }

private:
    QByteArrayView m_values[ResultColumn::Count];
};

// A value of the generic driver path as the text the native path would give.
QByteArray utf8Text(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        // This matches the text form the native readers give for the same types, so every path
        // hands visitors the same bytes.
        return value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

void visitUtf8Row(const Utf8Row& row, RowSpreader& spreader, const std::function<void(const ClientResultTexts&)>& visit)
{
    // Every field of the row is set again, so values from an earlier row are not left behind.
    for (int field = 0; field < row.count; ++field)
        spreader.set(static_cast<std::size_t>(field), row.cells[field]);
    visit(spreader.texts());
}

} // namespace

BoundSql clientResultsStatement(const SearchFilter& filter, const BoundSql& limit, TextLookup textLookup)
{
    // The identifier order is the table's own on SQLite (no sorting needed for a full
    // read); on a server it makes the order the same as on a file.
    static const QString order = QStringLiteral(" ORDER BY ClientDetails.ClientID");
    // The search's own values (clients, then condition) come before the limit's values, in the
    // order their placeholders appear in the text.
    const SearchParts parts = searchParts(filter, currentDialect(), textLookup);
    BoundSql condition = parts.condition;
    if (!limit.text.isEmpty()) {
        // An empty search condition leaves just the limit, and the two are joined by "and"
        // otherwise.
        condition.text = condition.text.isEmpty() ? limit.text : condition.text + QStringLiteral(" and ") + limit.text;
        condition.values += limit.values;
    }
    BoundSql statement = selectFromJoins(parts.clients);
    if (!condition.text.isEmpty())
        statement.text += QStringLiteral(" Where ") + condition.text;
    statement.text += order;
    statement.values += condition.values;
    return statement;
}

void readResultRows(const BoundSql& statement, const std::function<void(const ClientResultTexts&)>& visit)
{
    RowSpreader spreader;
    const auto visitTexts = [&](const Utf8Row& row) {
        visitUtf8Row(row, spreader, visit);
    };
    // Each native reader returns true when it handled the statement; otherwise the generic driver
    // reads it.
    if (forEachNativeSqliteRow(statement.text, statement.values, visitTexts) ||
        forEachNativePostgresRow(statement.text, statement.values, visitTexts))
        return;
    const std::size_t fields = readColumns().size();
    // One buffer per field keeps the bytes a view points to alive until visit returns. The next
    // row overwrites them.
    std::vector<QByteArray> texts(fields);
    forEachRow(statement.text, statement.values, [&](const RowReader& row) {
        for (std::size_t field = 0; field < fields; ++field) {
            const int index = static_cast<int>(field);
            // Null is handed on as the empty view, not as converted text.
            if (row.isNull(index)) {
                spreader.set(field, QByteArrayView());
                continue;
            }
            texts[field] = utf8Text(row.value(index));
            spreader.set(field, QByteArrayView(texts[field].constData(), texts[field].size()));
        }
        visit(spreader.texts());
    });
}

void readResultRows(PostgresReader& reader, const BoundSql& statement,
                    const std::function<void(const ClientResultTexts&)>& visit, const std::function<bool()>& keepGoing)
{
    RowSpreader spreader;
    // Unlike the overload above, this one has no generic fallback and stops when keepGoing says
    // so.
    reader.forEachRow(
        statement.text, statement.values, [&](const Utf8Row& row) { visitUtf8Row(row, spreader, visit); }, keepGoing);
}

void readClientResults(const ConnectionScope&, const SearchFilter& filter,
                       const std::function<void(const ClientResultTexts&)>& visit)
{
    // Visibility enters as the limit, joined to the search condition by "and".
    readResultRows(clientResultsStatement(filter, visibleClientsCondition(), searchTextLookup()), visit);
}

bool readClientResult(const ConnectionScope&, qint64 clientId,
                      const std::function<void(const ClientResultTexts&)>& visit)
{
    bool found = false;
    // The visibility condition is added to this statement, so a client this account cannot see
    // reads as not found.
    BoundSql statement{selectFromJoins() + QStringLiteral(" WHERE ClientDetails.ClientID = ?"), {clientId}};
    limitToVisibleClients(statement.text, statement.values);
    readResultRows(statement, [&](const ClientResultTexts& row) {
        found = true;
        visit(row);
    });
    return found;
}

// Shared between the stream and its thread. On a server the thread holds its own share, so the
// state lives on after the stream.
struct ClientResultsStream::Running {
    // Set only on the file path, and released by the thread before finished runs.
    std::unique_ptr<SqliteReader> reader;
    std::atomic<bool> cancelled{false};
    std::thread thread;
    // A server's read: handlers run under the lock and not once cancelled is set, so
    // the thread may outlive the stream.
    bool onServer = false;
    // Lets cancel() wait for a handler under way before it sets cancelled.
    std::mutex handlerMutex;
};

namespace {

std::mutex g_searchServerMutex;
// The port and standby flag of the link the last server search read from, read back by
// lastSearchServer.
SearchServer g_searchServer;

void noteSearchServer(const PostgresReader& reader, bool standby)
{
    std::lock_guard lock(g_searchServerMutex);
    g_searchServer = SearchServer{reader.port(), standby};
}

// The reading link of the last search that ended well, and what it was opened with.
std::mutex g_idleMutex;
std::unique_ptr<PostgresReader> g_idleReader;
QString g_idleFor;

std::unique_ptr<PostgresReader> takeIdleReader(const QString& connectionString)
{
    std::lock_guard lock(g_idleMutex);
    // Only a link opened with the same connection string that is still connected is reused.
    if (!g_idleReader || g_idleFor != connectionString || g_idleReader->connectionLost())
        return nullptr;
    // Ownership moves to the caller, so two searches never share one link.
    return std::move(g_idleReader);
}

void keepIdleReader(std::unique_ptr<PostgresReader> reader, const QString& connectionString)
{
    // Declared before the lock, so the replaced link is destroyed after the mutex is released.
    std::unique_ptr<PostgresReader> previous;
    std::lock_guard lock(g_idleMutex);
    previous = std::move(g_idleReader);
    g_idleReader = std::move(reader);
    g_idleFor = connectionString;
}

// The select-list field that holds the client's identifier.
std::size_t clientIdField()
{
    const std::vector<int>& columns = readColumns();
    // This is the field's index in readColumns, which is also its index in a row's cells.
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), int(ResultColumn::ClientId)) -
                                    columns.begin());
}

qint64 idOf(QByteArrayView text)
{
    qint64 id = 0;
    // On text that is not a number, from_chars leaves id at 0.
    std::from_chars(text.data(), text.data() + text.size(), id);
    return id;
}

// A search on a server, run on the stream's thread.
class ServerSearch {
public:
    ServerSearch(BoundSql statement, QString preferStandby, QString primary, std::atomic<bool>& cancelled,
                 const ClientResultsStream::Handlers& handlers)
        : m_statement(std::move(statement)), m_preferStandby(std::move(preferStandby)), m_primary(std::move(primary)),
          m_cancelled(cancelled), m_handlers(handlers)
    {
    }

    // The driver's text when the search failed; empty when read or cancelled.
    QString run()
    {
        try {
            // Kept links are filed under the prefer-standby string, which is also the string they
            // are looked up by.
            std::unique_ptr<PostgresReader> reader = takeIdleReader(m_preferStandby);
            const bool kept = reader != nullptr;
            if (!kept)
                reader = std::make_unique<PostgresReader>(m_preferStandby);
            bool standby = reader->onStandby();
            // A standby that has not replayed this program's last write is dropped for a fresh
            // primary link, so a search does not miss the program's own changes.
            if (standby && !readsOwnWrites(*reader)) {
                reader = std::make_unique<PostgresReader>(m_primary);
                standby = false;
            }
            noteSearchServer(*reader, standby);
            try {
                read(*reader);
            } catch (const DbError&) {
                // Only one retry happens: on standby trouble it goes to the primary, and on a kept
                // link the server dropped it opens the same string again. Every other failure, and
                // any failure after cancel, is thrown on.
                const bool lost = reader->connectionLost();
                const bool standbyTrouble = standby && isStandbyTrouble(reader->lastSqlState(), lost);
                // A kept link the server dropped meanwhile is made afresh.
                if (m_cancelled.load() || (!standbyTrouble && !(kept && lost)))
                    throw;
                // Quietly on the primary (or afresh), after the last client already shown.
                reader = std::make_unique<PostgresReader>(standbyTrouble ? m_primary : m_preferStandby);
                standby = reader->onStandby();
                noteSearchServer(*reader, standby);
                // The retry skips rows by m_lastId, so clients already handed on are not shown
                // twice.
                read(*reader);
            }
            // Kept for the next search: connecting costs more than a small search. Without
            // a standby both strings are the same; with one, only a standby's link is kept,
            // so that searches return to it once it is back.
            if (!m_cancelled.load() && (standby || m_preferStandby == m_primary))
                keepIdleReader(std::move(reader), m_preferStandby);
        } catch (const DbError& error) {
            // A failure after cancel is reported as the empty text, the same as a clean end.
            return m_cancelled.load() ? QString() : error.message();
        }
        return QString();
    }

private:
    // Whether the standby has replayed this program's last write; a standby that
    // cannot tell counts as behind.
    static bool readsOwnWrites(PostgresReader& reader)
    {
        const QString position = unreplayedWritePosition();
        // An empty position means no write is waiting to be replayed.
        if (position.isEmpty())
            return true;
        bool replayed = false;
        try {
            reader.forEachRow(
                QStringLiteral("select pg_last_wal_replay_lsn() >= ?::pg_lsn"), {position},
                [&](const Utf8Row& row) { replayed = row.count == 1 && row.cells[0] == QByteArrayView("t"); },
                [] { return true; });
        } catch (const DbError&) {
            return false;
        }
        // The position is handed to standbyReplayed only once a standby has confirmed it.
        if (replayed)
            standbyReplayed(position);
        return replayed;
    }

    void read(PostgresReader& reader)
    {
        const std::size_t idField = clientIdField();
        reader.forEachRow(
            m_statement.text, m_statement.values,
            [&](const Utf8Row& row) {
                // After cancel, rows are skipped here, and keepGoing below ends the read.
                if (m_cancelled.load(std::memory_order_relaxed))
                    return;
                // Clients come in identifier order, so a read started again skips
                // those already handed on.
                const qint64 id = idOf(row.cells[idField]);
                // m_anyRow lets the first row through whatever its number; after that only larger
                // numbers pass. With 10, 11 and 12 read before a failure, the retry starts showing
                // at 13.
                if (m_anyRow && id <= m_lastId)
                    return;
                m_anyRow = true;
                m_lastId = id;
                visitUtf8Row(row, m_spreader, m_handlers.row);
            },
            [this] {
                if (m_cancelled.load(std::memory_order_relaxed))
                    return false;
                // The idle handler runs each time the reader asks whether to go on.
                m_handlers.idle();
                return true;
            });
    }

    BoundSql m_statement;
    QString m_preferStandby;
    QString m_primary;
    std::atomic<bool>& m_cancelled;
    const ClientResultsStream::Handlers& m_handlers;
    RowSpreader m_spreader;
    bool m_anyRow = false;
    qint64 m_lastId = 0;
};

} // namespace

SearchServer lastSearchServer()
{
    std::lock_guard lock(g_searchServerMutex);
    return g_searchServer;
}

std::unique_ptr<ClientResultsStream> ClientResultsStream::startOnServer(const SearchFilter& filter, Handlers handlers)
{
    // A null result tells the caller there is no server stream to run.
    if (currentDialect().engine() != Engine::PostgreSQL)
        return nullptr;
    const std::optional<QString> preferStandby = serverReadConnectionString(ServerRole::PreferStandby);
    const std::optional<QString> primary = serverReadConnectionString(ServerRole::Primary);
    if (!preferStandby || !primary)
        return nullptr;
    // Shared, because the thread may be detached and outlive the stream.
    auto running = std::make_shared<Running>();
    running->onServer = true;
    // Each handler only while the stream is not cancelled, checked under the lock that
    // cancel() takes.
    const auto guarded = [running](auto handler) {
        return [r = running, handler](const auto&... args) {
            std::lock_guard lock(r->handlerMutex);
            if (!r->cancelled.load())
                handler(args...);
        };
    };
    Handlers safe{guarded(std::move(handlers.row)), guarded(std::move(handlers.idle)),
                  guarded(std::move(handlers.finished))};
    // The statement is built here, on the caller's thread, and copied into the thread.
    running->thread = std::thread([running, statement = clientResultsStatement(filter, {}, searchTextLookup()),
                                   standby = *preferStandby, primary = *primary, safe = std::move(safe)] {
        ServerSearch search(statement, standby, primary, running->cancelled, safe);
        const QString failure = search.run();
        // finished runs once after run(), with the failure text or the empty text; the guard drops
        // it after cancel.
        safe.finished(failure);
    });
    return std::unique_ptr<ClientResultsStream>(new ClientResultsStream(std::move(running)));
}

std::unique_ptr<ClientResultsStream> ClientResultsStream::start(const ConnectionScope&, const SearchFilter& filter,
                                                                Handlers handlers)
{
    // The empty name means the database is not a file, so the server path is tried.
    const QString file = nativeSqliteFile();
    if (file.isEmpty())
        return startOnServer(filter, std::move(handlers));
    auto running = std::make_shared<Running>();
    try {
        running->reader = std::make_unique<SqliteReader>(file);
    } catch (const DbError&) {
        return nullptr; // the shared connection reads instead, and reports what fails there
    }
    // A plain pointer is enough here: for a file search the destructor joins the thread, so
    // Running outlives it.
    Running* r = running.get();
    const BoundSql statement = clientResultsStatement(filter, visibleClientsCondition());
    running->thread = std::thread([r, sql = statement.text, values = statement.values, handlers = std::move(handlers)] {
        QString failure;
        RowSpreader spreader;
        // Checked by the reader as it goes; returning false ends the statement early.
        const std::function<bool()> keepGoing = [r, &handlers] {
            if (r->cancelled.load(std::memory_order_relaxed))
                return false;
            handlers.idle();
            return true;
        };
        try {
            r->reader->forEachRow(
                sql, values,
                [&](const Utf8Row& row) {
                    if (!r->cancelled.load(std::memory_order_relaxed))
                        visitUtf8Row(row, spreader, handlers.row);
                },
                keepGoing);
        } catch (const DbError& error) {
            failure = error.message();
        }
        // A cancelled search reports no failure, even if the read threw.
        if (r->cancelled.load())
            failure.clear();
        // The file link closes before finished runs.
        r->reader.reset();
        handlers.finished(failure);
    });
    return std::unique_ptr<ClientResultsStream>(new ClientResultsStream(std::move(running)));
}

ClientResultsStream::ClientResultsStream(std::shared_ptr<Running> running) : m_running(std::move(running)) {}

ClientResultsStream::~ClientResultsStream()
{
    // Cancel comes first, so the thread stops passing rows on before it is joined or let go.
    cancel();
    if (!m_running->thread.joinable())
        return;
    if (m_running->onServer)
        m_running->thread.detach(); // it stops the statement and ends on its own
    else
        m_running->thread.join();
}

void ClientResultsStream::cancel()
{
    if (m_running->onServer) {
        // Waits for a handler under way; none runs after this.
        std::lock_guard lock(m_running->handlerMutex);
        // Set under the lock, so a handler is either finished or will never start.
        m_running->cancelled.store(true);
        return;
    }
    m_running->cancelled.store(true);
}

std::optional<ClientNotes> readClientNotes(const ConnectionScope&, const QString& clientId)
{
    bool ok = false;
    // Surrounding spaces are ignored. Text that is not a whole number finds nothing.
    const qint64 id = clientId.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    QString sql = QStringLiteral("Select Comments, CompanyDescription from ClientDetails where ClientID = ?");
    QVariantList values{id};
    limitToVisibleClients(sql, values);
    RecordSet rs = query(sql, values);
    // A missing client and one outside the visibility condition both give no notes.
    if (rs.eof())
        return std::nullopt;
    return ClientNotes{rs.text(QStringLiteral("Comments")), rs.text(QStringLiteral("CompanyDescription"))};
}

} // namespace data
