#include "QueryPrefetch.h"

#include "AppMisc.h"
#include "DroppableAttachments.h"
#include "fb/FbDatabase.h"
#include "fb/FbQuery.h"
#include "fb/FbTransaction.h"
#include "platform/Exception.h"
#include "platform/TerminationSignals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

std::unique_ptr<FbQuery> OpenOn(FbDatabase& database, FbTransaction& transaction, const TPlannedQuery& planned)
{
    auto query = std::make_unique<FbQuery>(database, transaction);
    query->SetSQL(planned.Sql);
    SetQueryParams(*query, planned.ParamNames, planned.ParamValues);
    query->Open();
    return query;
}

} // namespace

std::unique_ptr<FbQuery> OpenPlannedQuery(const TPlannedQuery& planned)
{
    auto query = CreateQuery(planned.Sql);
    SetQueryParams(*query, planned.ParamNames, planned.ParamValues);
    query->Open();
    return query;
}

// One attachment with its transaction, and the thread that fetches on it.
class TQueryPrefetch::Lane {
public:
    explicit Lane(const FbDatabase& like, int connectTimeout) : m_transaction(m_database)
    {
        m_database.SetUpLike(like);
        m_database.SetConnectTimeout(connectTimeout);
    }

    bool Attached() const { return m_database.Connected(); }

    // Returns the handle a drop ends the attachment by.
    uint32_t Attach()
    {
        m_database.Open();
        DroppableAttachments::Add(*m_database.Handle());
        m_transaction.StartTransaction();
        return *m_database.Handle();
    }

    std::unique_ptr<FbQuery> Open(const TPlannedQuery& planned) { return OpenOn(m_database, m_transaction, planned); }

    // After the thread has ended and every query of the attachment is gone.
    void End(bool commit) noexcept
    {
        if (!Attached())
            return;
        DroppableAttachments::Withdraw(*m_database.Handle());
        try {
            if (m_transaction.InTransaction()) {
                if (commit)
                    m_transaction.Commit();
                else
                    m_transaction.Rollback();
            }
        } catch (...) {
            m_transaction.Reset();  // a dropped attachment has no transaction left to end
        }
        m_database.Close();
    }

    std::thread Thread;
    uint32_t Handle = 0;  // under the prefetch's lock

private:
    FbDatabase m_database;
    FbTransaction m_transaction;
};

TQueryPrefetch::TQueryPrefetch(const FbDatabase& like, std::vector<TPlannedQuery> queries, size_t bytesAhead)
    : m_queries(std::move(queries)), m_fetched(m_queries.size()), m_bytesAhead(bytesAhead)
{
    const size_t laneCount = std::min(kLanes, m_queries.size());
    for (size_t i = 0; i < laneCount; ++i)
        StartLane(like);
}

TQueryPrefetch::~TQueryPrefetch()
{
    StopLanes();
}

// A lane that cannot start (no thread, no memory) leaves its queries to the others, or to the
// run itself.
int TQueryPrefetch::LaneConnectTimeout(double runOpenSeconds, int runTimeout)
{
    const int ceiling = runTimeout > 0 ? runTimeout : 10;
    const int seconds = static_cast<int>(std::ceil(3 * std::max(0.0, runOpenSeconds)));
    return std::clamp(seconds, 1, std::max(1, ceiling));
}

void TQueryPrefetch::StartLane(const FbDatabase& like) noexcept
{
    try {
        auto lane = std::make_unique<Lane>(like, LaneConnectTimeout(like.OpenSeconds(), like.ConnectTimeout()));
        const std::lock_guard lock(m_mutex);
        Lane& started = *lane;
        m_lanes.push_back(std::move(lane));
        ++m_lanesRunning;
        try {
            started.Thread = std::thread([this, &started] { RunLane(started); });
        } catch (...) {
            --m_lanesRunning;
            m_lanes.pop_back();
        }
    } catch (...) {
    }
}

void TQueryPrefetch::StopLanes() noexcept
{
    bool abandoned = false;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        abandoned = m_taken < m_queries.size();
        // A statement still running ends at once instead of fetching rows nobody takes.
        if (abandoned)
            for (const auto& lane : m_lanes)
                if (lane->Handle != 0)
                    DroppableAttachments::Drop(lane->Handle);
    }
    m_changed.notify_all();
    for (const auto& lane : m_lanes)
        if (lane->Thread.joinable())
            lane->Thread.join();
    m_fetched.clear();  // the queries go before their attachments
    for (const auto& lane : m_lanes)
        lane->End(!abandoned);
    m_lanes.clear();
}

// Under the lock.
bool TQueryPrefetch::MayStartNext() const
{
    return m_next == m_taken || m_bytesHeld < m_bytesAhead;
}

bool TQueryPrefetch::NextIndex(size_t& index)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stopping || m_next >= m_queries.size() || MayStartNext(); });
    if (m_stopping || m_next >= m_queries.size())
        return false;
    index = m_next++;
    return true;
}

void TQueryPrefetch::Deliver(size_t index, Fetched fetched)
{
    {
        const std::lock_guard lock(m_mutex);
        fetched.Done = true;
        if (fetched.Query)
            m_bytesHeld += fetched.Query->CachedBytes();
        m_fetched[index] = std::move(fetched);
    }
    m_changed.notify_all();
}

void TQueryPrefetch::RunLane(Lane& lane) noexcept
{
    try {
        size_t index = 0;
        while (NextIndex(index)) {
            Fetched fetched;
            try {
                if (!lane.Attached()) {
                    const uint32_t handle = lane.Attach();
                    const std::lock_guard lock(m_mutex);
                    lane.Handle = handle;
                }
                fetched.Query = lane.Open(m_queries[index]);
            } catch (...) {
                // The run fetches this query itself, on its own connection: what failed here
                // (the attachment, a resource, the statement) fails there again with the run's
                // own error, or does not.
            }
            const bool failed = !fetched.Query;
            Deliver(index, std::move(fetched));
            if (failed)
                break;
        }
    } catch (...) {
        // the lane ends; the run fetches what it did not
    }
    {
        const std::lock_guard lock(m_mutex);
        --m_lanesRunning;
    }
    m_changed.notify_all();
}

std::unique_ptr<FbQuery> TQueryPrefetch::TakeNext(const TPlannedQuery& planned, const std::function<void()>& waiting)
{
    std::unique_lock lock(m_mutex);
    KREDORA_ASSERT(m_taken < m_queries.size() && m_queries[m_taken].Sql == planned.Sql,
                   "The run takes its queries in the order they were planned");
    const size_t index = m_taken;
    // No lane left to start it: the run fetches it itself.
    const auto ready = [this, index] {
        return m_fetched[index].Done || (index >= m_next && m_lanesRunning == 0);
    };
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(100), ready)) {
        lock.unlock();
        ThrowIfTerminationRequested();
        if (waiting)
            waiting();
        lock.lock();
    }
    m_next = std::max(m_next, index + 1);
    std::unique_ptr<FbQuery> query = std::move(m_fetched[index].Query);
    ++m_taken;
    if (query)
        m_bytesHeld -= query->CachedBytes();
    lock.unlock();
    m_changed.notify_all();
    if (query)
        return query;
    // A signal drops the lanes' attachments as well as the run's own.
    ThrowIfTerminationRequested();
    return OpenPlannedQuery(planned);
}
