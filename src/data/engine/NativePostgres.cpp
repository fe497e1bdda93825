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
#include <vector>

namespace data {
namespace {

PGconn* nativeHandle()
{
    const QVariant handle = sharedDatabase().driver()->handle();
    if (!handle.isValid() || !isPostgresHandle(handle))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// A bound value as the text the server reads it from; nothing for NULL.
std::optional<QByteArray> parameterText(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "1" : "0");
    case QMetaType::Double:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate).toUtf8();
    default:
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
        if (m_finished)
            return;
        if (PGcancel* cancel = PQgetCancel(m_connection)) {
            char error[256];
            PQcancel(cancel, error, static_cast<int>(sizeof error));
            PQfreeCancel(cancel);
        }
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
    const char* text = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    return QString::fromUtf8(text).trimmed();
}

} // namespace

bool isPostgresHandle(const QVariant& handle)
{
    // The type is named by the struct behind libpq's typedef.
    const char* name = handle.typeName();
    return name && (qstrcmp(name, "pg_conn*") == 0 || qstrcmp(name, "PGconn*") == 0);
}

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
    PGconn* connection = nativeHandle();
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
    pending.finished();
    if (failure)
        throw DbError(*failure);
    return true;
}

} // namespace data
