#include "search/ResultsLoad.h"

#include "data/clients/ClientResults.h"
#include "data/engine/DbError.h"
#include "ui/Grid.h"

namespace search {
namespace {

// Enough rows to fill the grid's first screen: handed over at once.
constexpr int kFirstRows = 100;
// Later rows go over in batches about this far apart, so the window takes them in
// small bites and stays quick to answer.
constexpr auto kHandOverEvery = std::chrono::milliseconds(60);
constexpr int kLargestBatch = 200000;

std::chrono::milliseconds g_firstRowsWait{80};
bool g_wholeLoads = false;

} // namespace

void ResultsLoad::setFirstRowsWait(std::chrono::milliseconds wait)
{
    g_firstRowsWait = wait;
}

void ResultsLoad::waitForWholeLoads(bool whole)
{
    g_wholeLoads = whole;
}

ResultsLoad::ResultsLoad(ui::Grid* grid, QObject* parent) : QObject(parent), m_grid(grid) {}

ResultsLoad::~ResultsLoad()
{
    cancel();
}

void ResultsLoad::start(const data::ConnectionScope& connection, const data::SearchFilter& filter)
{
    cancel();
    m_readingEnded = false;
    m_failure.clear();
    m_arrivals.clear();
    m_batch.clear();
    m_batchRows = kFirstRows;
    m_handedOver = 0;
    m_lastHandOver = std::chrono::steady_clock::now();
    m_running = true;

    data::ClientResultsStream::Handlers handlers;
    handlers.row = [this](const data::ClientResultTexts& row) {
        packRow(row);
    };
    handlers.idle = [this] {
        handOverIfDue(false);
    };
    handlers.finished = [this](const QString& failure) {
        readingEnded(failure);
    };
    m_stream = data::ClientResultsStream::start(connection, filter, std::move(handlers));
    if (!m_stream) {
        // One go through the shared connection (any driver other than native SQLite).
        try {
            const int rows = loadResults(connection, m_grid, filter);
            m_running = false;
            emit rowsArrived(rows);
            emit finished(rows, QString());
        } catch (const data::DbError&) {
            m_running = false;
            throw;
        }
        return;
    }
    {
        std::unique_lock lock(m_mutex);
        const auto ready = [this] {
            return m_readingEnded || (!g_wholeLoads && !m_arrivals.empty());
        };
        if (g_wholeLoads)
            m_arrived.wait(lock, ready);
        else
            m_arrived.wait_for(lock, g_firstRowsWait, ready);
    }
    takeArrivals();
}

void ResultsLoad::cancel()
{
    if (!m_stream)
        return;
    m_stream.reset(); // stops the thread and waits for it
    m_running = false;
}

void ResultsLoad::packRow(const data::ClientResultTexts& row)
{
    m_packer.pack(row, m_batch);
    if (m_batch.size() >= m_batchRows)
        handOverIfDue(true);
    else if ((m_batch.size() & 0x3FF) == 0)
        handOverIfDue(false);
}

void ResultsLoad::handOverIfDue(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_batch.isEmpty() || (!force && now - m_lastHandOver < kHandOverEvery))
        return;
    m_handedOver += m_batch.size();
    m_lastHandOver = now;
    // After the first screenful, batches grow with the rows already read, so a large
    // result goes over in a few dozen steps.
    m_batchRows = std::clamp(m_handedOver, kFirstRows, kLargestBatch);
    {
        std::lock_guard lock(m_mutex);
        m_arrivals.push_back(m_batch.takeRowsKeepingOpenBlock());
    }
    m_arrived.notify_all();
    if (!m_takePosted.exchange(true))
        QMetaObject::invokeMethod(this, &ResultsLoad::takeArrivals, Qt::QueuedConnection);
}

void ResultsLoad::readingEnded(const QString& failure)
{
    handOverIfDue(true);
    {
        std::lock_guard lock(m_mutex);
        // The block the last rows were packed into goes with them.
        m_arrivals.push_back(std::move(m_batch));
        m_readingEnded = true;
        m_failure = failure;
    }
    m_arrived.notify_all();
    if (!m_takePosted.exchange(true))
        QMetaObject::invokeMethod(this, &ResultsLoad::takeArrivals, Qt::QueuedConnection);
}

void ResultsLoad::takeArrivals()
{
    m_takePosted.store(false);
    if (!m_running)
        return;
    std::vector<ui::PackedRows> arrivals;
    bool ended = false;
    QString failure;
    {
        std::lock_guard lock(m_mutex);
        arrivals.swap(m_arrivals);
        ended = m_readingEnded;
        failure = m_failure;
    }
    if (!arrivals.empty()) {
        ui::PackedRows joined = std::move(arrivals.front());
        for (std::size_t i = 1; i < arrivals.size(); ++i)
            joined.append(std::move(arrivals[i]));
        m_grid->gridModel()->appendRows(std::move(joined));
        emit rowsArrived(m_grid->gridModel()->rowCount());
    }
    if (!ended)
        return;
    m_grid->gridModel()->squeezeRows();
    m_stream.reset();
    m_running = false;
    emit finished(m_grid->gridModel()->rowCount(), failure);
}

} // namespace search
