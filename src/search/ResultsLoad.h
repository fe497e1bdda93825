#pragma once

#include "data/clients/SearchFilter.h"
#include "search/ResultsGrid.h"
#include "ui/PackedRows.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace data {
class ClientResultsStream;
class ConnectionScope;
} // namespace data

namespace search {

// Fills the results grid while the window goes on answering: the rows are read and
// packed on a thread of their own and join the grid in batches, the first screenful
// at once. Where the database cannot be read on a second connection, the rows are
// read in one go through the shared connection instead.
class ResultsLoad : public QObject {
    Q_OBJECT
public:
    explicit ResultsLoad(ui::Grid* grid, QObject* parent = nullptr);
    // Cancels a load still running.
    ~ResultsLoad() override;

    // Starts filling the grid. Returns once the first rows are in it, the load is
    // over, or a moment has passed, whichever comes first. Throws DbError when the
    // shared connection fails (a failure while reading later comes with finished).
    void start(const data::ConnectionScope& connection, const data::SearchFilter& filter);
    // Stops reading; the rows already in the grid stay. finished is not signalled.
    void cancel();
    bool isRunning() const { return m_running; }

    // How long start waits for the first rows. Tests wait for whole loads, so that a
    // screen is complete once it is built.
    static void setFirstRowsWait(std::chrono::milliseconds wait);
    static void waitForWholeLoads(bool whole);

signals:
    void rowsArrived(int rows);
    // The load is over: every row is in the grid, or reading failed (the driver's
    // text) and the rows read until then are.
    void finished(int rows, const QString& failure);

private:
    // Reading thread.
    void packRow(const data::ClientResultTexts& row);
    void handOverIfDue(bool force);
    void readingEnded(const QString& failure);
    // Window thread.
    void takeArrivals();

    ui::Grid* m_grid;
    std::unique_ptr<data::ClientResultsStream> m_stream;
    bool m_running = false;

    // Shared between the threads.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<ui::PackedRows> m_arrivals;
    bool m_readingEnded = false;
    QString m_failure;
    std::atomic<bool> m_takePosted{false};

    // The reading thread's own.
    ResultsRowPacker m_packer;
    ui::PackedRows m_batch;
    std::chrono::steady_clock::time_point m_lastHandOver;
    int m_batchRows = 0;
    int m_handedOver = 0;
};

} // namespace search
