/*
 * Runs statements directly through libpq and streams each result row to a callback as raw UTF-8
 * cells. Both paths work the same way. They turn '?' placeholders into numbered ones and send the
 * values as text, with NULL as a null pointer. Then they switch the connection to single-row mode
 * and drain every result until libpq returns none, so the connection takes the next statement even
 * after an error or an exception. PostgresReader owns a connection of its own and can be told to
 * stop while it waits, while forEachNativePostgresRow borrows the shared database's connection
 * when its handle is a libpq one; a server error is held until the results are drained and then
 * thrown as DbError.
 */
#include "data/engine/NativePostgres.h"

#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/StatementWatch.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QTime>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <vector>

namespace data {
namespace {

PGconn* sharedPostgresConnection()
{
    const QVariant handle = sharedDatabase().driver()->handle();
    if (!handle.isValid() || !isPostgresHandle(handle))
        return nullptr;
    // The driver's handle wraps the PGconn pointer itself, so constData points at that pointer.
    return *static_cast<PGconn* const*>(handle.constData());
}

// A bound value as the text the server reads it from; nothing for NULL.
std::optional<QByteArray> parameterText(const QVariant& value)
{
    // A null QVariant ends up as a null pointer in the values array, which libpq sends as SQL
    // NULL.
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // The server reads '1' and '0' as boolean true and false.
        return QByteArray(value.toBool() ? "1" : "0");
    case QMetaType::Double:
        // Seventeen significant digits parse back to the same double, e.g. 0.1 goes as
        // 0.10000000000000001.
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        // Seconds only; any milliseconds of the time are not sent.
        return value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate).toUtf8();
    default:
        // Anything else, integers and strings included, goes as its QString text in UTF-8.
        return value.toString().toUtf8();
    }
}

// Takes every result the server still has for the statement, so the connection is
// free for the next one; a statement left half read is cancelled first.
class PendingResults {
public:
    explicit PendingResults(PGconn* connection) : m_connection(connection) {}
    ~PendingResults()
    {
        // finished() is called only once PQgetResult has returned null; otherwise an exception
        // left results pending, and the cancel makes the server stop producing them before they
        // are drained.
        if (m_finished)
            return;
        if (PGcancel* cancel = PQgetCancel(m_connection)) {
            char error[256];
            PQcancel(cancel, error, static_cast<int>(sizeof error));
            PQfreeCancel(cancel);
        }
        // Draining until null lets the next PQsendQueryParams on this connection be accepted.
        while (PGresult* rest = PQgetResult(m_connection))
            PQclear(rest);
    }
    PendingResults(const PendingResults&) = delete;
    PendingResults& operator=(const PendingResults&) = delete;
    void finished() { m_finished = true; }

private:
    PGconn* m_connection;
    bool m_finished = false;
};

QString errorText(PGconn* connection, const PGresult* result)
{
    // A failed send has no result, so the connection's own message is used; trimming drops libpq's
    // trailing newline.
    const char* text = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    return QString::fromUtf8(text).trimmed();
}

// The statement's values as the client library takes them; the texts own the bytes.
struct ParameterTexts {
    explicit ParameterTexts(const QVariantList& params)
    {
        // Reserved to the exact count, so texts does not reallocate while values is filled from
        // it.
        texts.reserve(static_cast<std::size_t>(params.size()));
        for (const QVariant& value : params) {
            texts.push_back(parameterText(value));
            values.push_back(texts.back() ? texts.back()->constData() : nullptr);
        }
    }
    std::vector<std::optional<QByteArray>> texts;
    std::vector<const char*> values;
};

void visitSingleRow(const PGresult* result, std::vector<QByteArrayView>& cells,
                    const std::function<void(const Utf8Row&)>& visit)
{
    const int columns = PQnfields(result);
    // cells is reused from row to row; its views point into result and are valid only while visit
    // runs, before the caller clears result.
    cells.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        // A NULL cell is a null view, while an empty text is a non-null view of length 0, so visit
        // can tell the two apart.
        cells[static_cast<std::size_t>(c)] = PQgetisnull(result, 0, c)
                                                 ? QByteArrayView()
                                                 : QByteArrayView(PQgetvalue(result, 0, c), PQgetlength(result, 0, c));
    }
    visit(Utf8Row{cells.data(), columns});
}

// A cancel only asks the server to stop; the results still have to be read off the connection
// afterwards.
void cancelOnServer(PGconn* connection)
{
    if (PGcancel* cancel = PQgetCancel(connection)) {
        char error[256];
        PQcancel(cancel, error, static_cast<int>(sizeof error));
        PQfreeCancel(cancel);
    }
}

} // namespace

PostgresReader::PostgresReader(const QString& connectionString)
{
    m_connection = PQconnectdb(connectionString.toUtf8().constData());
    // PQconnectdb returns an object even on failure, so its message is read before that object is
    // freed.
    if (PQstatus(m_connection) != CONNECTION_OK) {
        const QString error = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
        // The destructor does not run for a constructor that throws, so the connection is freed
        // here.
        PQfinish(m_connection);
        m_connection = nullptr;
        throw DbError(QStringLiteral("Could not open the database: %1").arg(error));
    }
}

PostgresReader::~PostgresReader()
{
    PQfinish(m_connection);
}

bool PostgresReader::onStandby() const
{
    // Null when the server does not report this setting, which counts as not on standby.
    const char* standby = PQparameterStatus(m_connection, "in_hot_standby");
    return standby && qstrcmp(standby, "on") == 0;
}

QString PostgresReader::port() const
{
    return QString::fromUtf8(PQport(m_connection));
}

bool PostgresReader::connectionLost() const
{
    return PQstatus(m_connection) != CONNECTION_OK;
}

// Reads what the server sends until a whole result is there, asking keepGoing while
// it waits; false when keepGoing said to stop.
bool PostgresReader::waitForResult(const std::function<bool()>& keepGoing)
{
    // The 50 ms poll bounds how long keepGoing goes unasked; it is asked after every wait, even
    // when data arrived.
    while (PQisBusy(m_connection)) {
        pollfd socket{PQsocket(m_connection), POLLIN, 0};
        const int ready = ::poll(&socket, 1, 50);
        if (!keepGoing())
            return false;
        // ready is 0 on timeout; otherwise the waiting bytes are read, which may complete the
        // result and end the loop.
        if (ready != 0 && !PQconsumeInput(m_connection))
            return true; // the broken link shows in the next result
    }
    return true;
}

void PostgresReader::forEachRow(const QString& sql, const QVariantList& params,
                                const std::function<void(const Utf8Row&)>& visit,
                                const std::function<bool()>& keepGoing)
{
    // Cleared so that a state left by an earlier statement is not read as this one's.
    m_sqlState.clear();
    const ParameterTexts values(params);
    const QByteArray statement = numberedPlaceholders(sql).toUtf8();
    if (!PQsendQueryParams(m_connection, statement.constData(), static_cast<int>(values.values.size()), nullptr,
                           values.values.data(), nullptr, nullptr, 0))
        throw DbError(errorText(m_connection, nullptr));
    // Must follow the send before any result is taken; each row then comes as its own
    // PGRES_SINGLE_TUPLE, and the set ends with a PGRES_TUPLES_OK of no rows.
    PQsetSingleRowMode(m_connection);
    std::optional<QString> failure;
    std::vector<QByteArrayView> cells;
    bool stopped = false;
    while (true) {
        // Once stopped there is no more waiting here: PQgetResult blocks for the cancelled
        // statement's remaining results, which are then discarded.
        if (!stopped && !waitForResult(keepGoing)) {
            // The server stops working on it too, rather than reading to the end for nobody.
            stopped = true;
            cancelOnServer(m_connection);
        }
        PGresult* result = PQgetResult(m_connection);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        // Only the first failure is kept; later rows and errors are read just to empty the
        // connection.
        if (status == PGRES_SINGLE_TUPLE && !failure && !stopped) {
            try {
                visitSingleRow(result, cells, visit);
            } catch (...) {
                PQclear(result);
                cancelOnServer(m_connection);
                while (PGresult* rest = PQgetResult(m_connection))
                    PQclear(rest);
                throw;
            }
        } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK &&
                   !failure && !stopped) {
            failure = errorText(m_connection, result);
            m_sqlState = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        }
        PQclear(result);
    }
    // A stop asked for by keepGoing ends without an exception, unless an error came before it.
    if (failure)
        throw DbError(*failure);
}

// True for a lost link or any of the listed server states; an empty sqlState on a live connection
// gives false.
bool isStandbyTrouble(const QString& sqlState, bool connectionLost)
{
    // 40001: canceled by a conflict with recovery; 57P01..57P05: the server is shutting
    // down or was told to end the session; 08...: the link itself.
    return connectionLost || sqlState == QLatin1String("40001") || sqlState.startsWith(QLatin1String("57P")) ||
           sqlState.startsWith(QLatin1String("08"));
}

bool isPostgresHandle(const QVariant& handle)
{
    // The type is named by the struct behind libpq's typedef.
    const char* name = handle.typeName();
    return name && (qstrcmp(name, "pg_conn*") == 0 || qstrcmp(name, "PGconn*") == 0);
}

// Numbers each '?' outside quotes in order, e.g. select ? where a = '?' and b = ? becomes select
// $1 where a = '?' and b = $2; a doubled quote inside a literal closes and reopens it, which
// leaves the state right.
QString numberedPlaceholders(const QString& sql)
{
    QString numbered;
    numbered.reserve(sql.size() + 16);
    QChar quote;
    int next = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            numbered += u'$' + QString::number(++next);
            continue;
        }
        numbered += c;
    }
    return numbered;
}

bool forEachNativePostgresRow(const QString& sql, const QVariantList& params,
                              const std::function<void(const Utf8Row&)>& visit)
{
    PGconn* connection = sharedPostgresConnection();
    // False when the shared database does not run on libpq, so the caller can run the statement
    // another way.
    if (!connection)
        return false;
    StatementWatch watch;
    std::vector<std::optional<QByteArray>> texts;
    texts.reserve(static_cast<std::size_t>(params.size()));
    std::vector<const char*> values;
    for (const QVariant& value : params) {
        texts.push_back(parameterText(value));
        values.push_back(texts.back() ? texts.back()->constData() : nullptr);
    }
    const QByteArray statement = numberedPlaceholders(sql).toUtf8();
    if (!PQsendQueryParams(connection, statement.constData(), static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0))
        throw DbError(errorText(connection, nullptr));
    // Made only after a successful send; if visit throws, its destructor cancels the statement and
    // drains the connection.
    PendingResults pending(connection);
    PQsetSingleRowMode(connection);
    std::optional<QString> failure;
    std::vector<QByteArrayView> cells;
    while (PGresult* result = PQgetResult(connection)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE && !failure) {
            const int columns = PQnfields(result);
            cells.resize(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                cells[static_cast<std::size_t>(c)] =
                    PQgetisnull(result, 0, c) ? QByteArrayView()
                                              : QByteArrayView(PQgetvalue(result, 0, c), PQgetlength(result, 0, c));
            }
            try {
                visit(Utf8Row{cells.data(), columns});
            } catch (...) {
                PQclear(result);
                throw;
            }
            watch.answered();
        } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK &&
                   !failure) {
            failure = errorText(connection, result);
        }
        PQclear(result);
    }
    // Reached only after PQgetResult returned null, so the destructor has nothing left to do.
    pending.finished();
    if (failure)
        throw DbError(*failure);
    return true;
}

} // namespace data
