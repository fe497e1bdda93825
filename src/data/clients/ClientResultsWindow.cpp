#include "data/clients/ClientResultsWindow.h"

#include "data/clients/ClientVisibility.h"
#include "data/clients/ResultRows.h"
#include "data/engine/Connection.h"
#include "data/engine/DbError.h"
#include "data/engine/NativePostgres.h"
#include "data/engine/Sql.h"

#include <QRegularExpression>
#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>

namespace data {
namespace {

const QString kClientId = QStringLiteral("ClientDetails.ClientID");

QString sourceOf(int column)
{
    const std::string_view source = resultColumn(column).source;
    return QString::fromLatin1(source.data(), static_cast<qsizetype>(source.size()));
}

// The filter's clients, and its condition with the account's limit as one condition, in
// the words of the engine the shared connection last opened (worked out on the window's
// thread).
SearchParts matchingCondition(const SearchFilter& filter, const BoundSql& limit, TextLookup textLookup)
{
    SearchParts parts = searchParts(filter, currentDialect(), textLookup);
    BoundSql& condition = parts.condition;
    if (!condition.text.isEmpty())
        condition.text = QStringLiteral("(") + condition.text + QStringLiteral(")");
    if (!limit.text.isEmpty()) {
        condition.text += (condition.text.isEmpty() ? QString() : QStringLiteral(" AND ")) + limit.text;
        condition.values += limit.values;
    }
    return parts;
}

// The matching condition for the account logged in: the clients it may see (a file's
// limit; a server's row security applies its own) and its way of looking up texts.
// Needs the shared connection open.
SearchParts matchingForAccount(const SearchFilter& filter)
{
    return matchingCondition(filter, visibleClientsCondition(), searchTextLookup());
}

// The results' select of the matching clients, with any more conditions.
BoundSql selectMatching(const SearchParts& matching, const QStringList& more = {}, const QVariantList& moreValues = {})
{
    QStringList parts;
    if (!matching.condition.text.isEmpty())
        parts << matching.condition.text;
    parts += more;
    BoundSql statement = selectFromJoins(matching.clients);
    statement.values += matching.condition.values + moreValues;
    if (!parts.isEmpty())
        statement.text += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return statement;
}

// The stored text of a value, bound as the column's own type: a driver may bind every
// text as a character string, which the server does not compare with a date.
QString typedMark(int column)
{
    switch (resultColumn(column).kind) {
    case ColumnKind::Date:
        return QStringLiteral("CAST(? AS DATE)");
    case ColumnKind::Time:
        return QStringLiteral("CAST(? AS TIME)");
    default:
        return QStringLiteral("?");
    }
}

// A window is read in parts that each follow one index: on an ordering column that may
// be null, the clients with a value and those without are read apart, so that "after
// this client" stays one index condition (a row comparison) in each part.
enum class Part { WithValue, WithoutValue, Identifiers };

std::vector<Part> partsInOrder(const ResultsOrder& order)
{
    if (order.column == ResultColumn::ClientId)
        return {Part::Identifiers};
    if (order.descending)
        return {Part::WithoutValue, Part::WithValue};
    return {Part::WithValue, Part::WithoutValue};
}

Part partOf(const ResultsOrder& order, const ResultsKey& key)
{
    if (order.column == ResultColumn::ClientId)
        return Part::Identifiers;
    return key.value ? Part::WithValue : Part::WithoutValue;
}

BoundSql partStatement(const SearchParts& matching, const ResultsOrder& order, Part part, const ResultsKey* after,
                       int count)
{
    const QString column = sourceOf(order.column);
    const QString direction = order.descending ? QStringLiteral(" DESC") : QString();
    const QString beyond = order.descending ? QStringLiteral(" < ") : QStringLiteral(" > ");
    QStringList more;
    QVariantList values;
    QString orderBy;
    switch (part) {
    case Part::Identifiers:
        orderBy = kClientId + direction;
        break;
    case Part::WithValue:
        more << column + QStringLiteral(" IS NOT NULL");
        orderBy = column + direction + QStringLiteral(", ") + kClientId + direction;
        break;
    case Part::WithoutValue:
        more << column + QStringLiteral(" IS NULL");
        orderBy = kClientId + direction;
        break;
    }
    if (after && part == Part::WithValue) {
        more << QStringLiteral("(") + column + QStringLiteral(", ") + kClientId + QStringLiteral(")") + beyond +
                    QStringLiteral("(") + typedMark(order.column) + QStringLiteral(", ?)");
        values << QString::fromUtf8(*after->value) << after->clientId;
    } else if (after) {
        more << kClientId + beyond + QStringLiteral("?");
        values << after->clientId;
    }
    BoundSql statement = selectMatching(matching, more, values);
    statement.text += QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ") + QString::number(count);
    return statement;
}

// From a position on, in one statement: the server walks the order's index up to it.
BoundSql skippingStatement(const SearchParts& matching, const ResultsOrder& order, qint64 skip, int count)
{
    const QString direction = order.descending ? QStringLiteral(" DESC") : QString();
    QString orderBy = kClientId + direction;
    if (order.column != ResultColumn::ClientId)
        orderBy = sourceOf(order.column) + direction +
                  (order.descending ? QStringLiteral(" NULLS FIRST, ") : QStringLiteral(" NULLS LAST, ")) + orderBy;
    BoundSql statement = selectMatching(matching);
    statement.text += QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ") + QString::number(count) +
                      QStringLiteral(" OFFSET ") + QString::number(skip);
    return statement;
}

// Reads a window with the given reader of statements; returns the clients visited.
int readWindow(const SearchParts& matching, const ResultsOrder& order, const std::optional<ResultsKey>& after,
               qint64 skip, int count, const std::function<void(const ClientResultTexts&)>& visit,
               const std::function<void(const BoundSql&, const std::function<void(const ClientResultTexts&)>&)>& run)
{
    if (count <= 0)
        return 0;
    int visited = 0;
    const auto counted = [&](const ClientResultTexts& row) {
        ++visited;
        visit(row);
    };
    if (!after) {
        run(skippingStatement(matching, order, skip, count), counted);
        return visited;
    }
    const std::vector<Part> parts = partsInOrder(order);
    const Part first = partOf(order, *after);
    bool started = false;
    for (const Part part : parts) {
        started = started || part == first;
        if (!started || visited >= count)
            continue;
        run(partStatement(matching, order, part, part == first ? &*after : nullptr, count - visited), counted);
    }
    return visited;
}

qint64 firstNumber(const QByteArrayView text)
{
    qint64 number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

BoundSql countStatement(const SearchParts& matching)
{
    BoundSql statement = selectMatching(matching);
    statement.text = QStringLiteral("SELECT count(*) FROM (") + statement.text + QStringLiteral(") AS matching");
    return statement;
}

} // namespace

bool canOrderResultsBy(int column)
{
    return column >= 0 && column < ResultColumn::Count && !resultColumn(column).source.empty();
}

ResultsKey resultsKeyOf(const ResultsOrder& order, const ClientResultTexts& row)
{
    ResultsKey key;
    key.clientId = firstNumber(row[ResultColumn::ClientId]);
    const QByteArrayView value = row[order.column];
    if (value.data())
        key.value = value.toByteArray();
    return key;
}

std::optional<qint64> estimateClientResults(const ConnectionScope&, const SearchFilter& filter)
{
    if (currentDialect().engine() != Engine::PostgreSQL)
        return std::nullopt;
    BoundSql statement = selectMatching(matchingForAccount(filter));
    statement.text = QStringLiteral("EXPLAIN ") + statement.text;
    // The plan's first line is its top node, whose rows are the whole result.
    static const QRegularExpression rows(QStringLiteral(" rows=(\\d+) "));
    std::optional<qint64> estimate;
    const auto readLine = [&](const QString& line) {
        const QRegularExpressionMatch match = rows.match(line);
        if (!estimate && match.hasMatch())
            estimate = match.captured(1).toLongLong();
    };
    // Through the client library where it can: a driver that prepares statements by
    // name cannot prepare an EXPLAIN.
    try {
        if (!forEachNativePostgresRow(statement.text, statement.values,
                                      [&](const Utf8Row& row) { readLine(QString::fromUtf8(row.cells[0])); }))
            forEachRow(statement.text, statement.values,
                       [&](const RowReader& row) { readLine(row.value(0).toString()); });
    } catch (const DbError&) {
        return std::nullopt; // no guess: the result is read whole, as on a file
    }
    return estimate;
}

qint64 countClientResults(const ConnectionScope&, const SearchFilter& filter)
{
    const BoundSql statement = countStatement(matchingForAccount(filter));
    return count(statement.text, statement.values);
}

int readClientResultsWindow(const ConnectionScope&, const SearchFilter& filter, const ResultsOrder& order,
                            const std::optional<ResultsKey>& after, qint64 skip, int count,
                            const std::function<void(const ClientResultTexts&)>& visit)
{
    return readWindow(matchingForAccount(filter), order, after, skip, count, visit,
                      [](const BoundSql& statement, const std::function<void(const ClientResultTexts&)>& rows) {
                          readResultRows(statement, rows);
                      });
}

BoundSql clientResultsWindowStatement(const SearchFilter& filter, const ResultsOrder& order, qint64 skip, int count)
{
    // The benchmark's reference runs it as the superuser, who sees every row.
    return skippingStatement(matchingCondition(filter, visibleClientsCondition(), TextLookup::InTable), order, skip,
                             count);
}

struct ClientResultsCount::Running {
    std::atomic<bool> cancelled{false};
    std::mutex handlerMutex;
};

ClientResultsCount::ClientResultsCount(std::shared_ptr<Running> running) : m_running(std::move(running)) {}

std::unique_ptr<ClientResultsCount> ClientResultsCount::start(const ConnectionScope&, const SearchFilter& filter,
                                                              std::function<void(qint64)> counted)
{
    if (currentDialect().engine() != Engine::PostgreSQL)
        return nullptr;
    const std::optional<QString> server = serverReadConnectionString(ServerRole::Primary);
    if (!server)
        return nullptr;
    auto running = std::make_shared<Running>();
    // Row security on the server limits what the count sees, as the search's own read.
    std::thread([running, statement = countStatement(matchingForAccount(filter)), server = *server,
                 counted = std::move(counted)] {
        std::optional<qint64> clients;
        try {
            PostgresReader reader(server);
            reader.forEachRow(
                statement.text, statement.values,
                [&](const Utf8Row& row) {
                    if (row.count == 1)
                        clients = firstNumber(row.cells[0]);
                },
                [&] { return !running->cancelled.load(); });
        } catch (const DbError&) {
            // The exact number is a nicety: the estimate stays shown.
        }
        std::lock_guard lock(running->handlerMutex);
        if (clients && !running->cancelled.load())
            counted(*clients);
    }).detach();
    return std::unique_ptr<ClientResultsCount>(new ClientResultsCount(std::move(running)));
}

ClientResultsCount::~ClientResultsCount()
{
    std::lock_guard lock(m_running->handlerMutex);
    m_running->cancelled.store(true);
}

ClientResultsPages::ClientResultsPages(std::unique_ptr<PostgresReader> reader, SearchParts matching,
                                       const ResultsOrder& order)
    : m_reader(std::move(reader)), m_matching(std::move(matching)), m_order(order)
{
}

ClientResultsPages::~ClientResultsPages() = default;

std::unique_ptr<ClientResultsPages> ClientResultsPages::open(const ConnectionScope&, const SearchFilter& filter,
                                                             const ResultsOrder& order)
{
    if (currentDialect().engine() != Engine::PostgreSQL)
        return nullptr;
    const std::optional<QString> server = serverReadConnectionString(ServerRole::Primary);
    if (!server)
        return nullptr;
    return std::unique_ptr<ClientResultsPages>(
        new ClientResultsPages(std::make_unique<PostgresReader>(*server), matchingForAccount(filter), order));
}

void ClientResultsPages::restart()
{
    m_last.reset();
}

int ClientResultsPages::next(int count, const std::function<void(const ClientResultTexts&)>& visit)
{
    return readWindow(
        m_matching, m_order, m_last, 0, count,
        [&](const ClientResultTexts& row) {
            m_last = resultsKeyOf(m_order, row);
            visit(row);
        },
        [this](const BoundSql& statement, const std::function<void(const ClientResultTexts&)>& rows) {
            readResultRows(*m_reader, statement, rows, [] { return true; });
        });
}

} // namespace data
