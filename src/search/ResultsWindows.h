#pragma once

#include "core/TableExport.h"
#include "data/clients/ClientResultsWindow.h"
#include "search/ResultsGrid.h"
#include "ui/RowWindowSource.h"

#include <QObject>
#include <map>
#include <memory>

namespace data {
class ConnectionScope;
} // namespace data

namespace search {

// From how many clients, by the server's estimate, a search on a server shows its
// results a window at a time instead of holding every row on the desk.
qint64 windowedResultsFrom();
void setWindowedResultsFrom(qint64 clients);

// The rows of a large result on a server, read a window at a time in the order shown
// as the grid asks for them. Headers sort on the server.
class ResultsWindows : public QObject, public ui::RowWindowSource {
    Q_OBJECT
public:
    // The grid must stop showing this source's rows before it goes (see
    // GridModel::showWindowedRows).
    explicit ResultsWindows(ui::Grid* grid, QObject* parent = nullptr);
    ~ResultsWindows() override;

    // Shows the result a window at a time when it is large enough (the server's
    // estimate as the number of rows until the count is done) and returns true; does
    // nothing and returns false otherwise. Throws DbError.
    bool start(const data::ConnectionScope& connection, const data::SearchFilter& filter);
    // Whether the grid shows this source's rows.
    bool isActive() const;
    // The number of clients: counted, or the server's estimate until then.
    qint64 clients() const { return m_clients; }
    bool counted() const { return m_counted; }

    // Orders the rows by the column from the first row on; false when the server
    // cannot order by it (the grid's own blank column).
    bool sortBy(int column, bool descending);
    const data::ResultsOrder& order() const { return m_order; }

    // Every client of the result, in the order shown, the columns given by grid column
    // with their captions: read window after window on a connection of its own, so an
    // export on another thread sees the whole result. Counts the clients first when
    // they are not counted yet. Throws DbError.
    core::ExportTable wholeResult(const QStringList& captions, const std::vector<int>& columns);

    ui::PackedRows readRows(int first, int count) override;
    void forgetPositions() override;

signals:
    // The count came, or reading found the result to end elsewhere.
    void clientsChanged();
    void readFailed(const QString& failure);

private:
    void setClients(qint64 clients, bool counted);

    ui::Grid* m_grid;
    data::SearchFilter m_filter;
    data::ResultsOrder m_order;
    // For a row's place, the client just before it, where a window from there starts,
    // and the client at it, where a window ending just before it is read back from.
    std::map<int, data::ResultsKey> m_keyBefore;
    std::map<int, data::ResultsKey> m_keyAt;
    std::unique_ptr<data::ClientResultsCount> m_count;
    qint64 m_clients = 0;
    bool m_counted = false;
    ResultsRowPacker m_packer;
};

} // namespace search
