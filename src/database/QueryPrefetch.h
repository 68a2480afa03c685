#pragma once

#include "platform/Variant.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FbDatabase;
class FbQuery;

// A query of a run: its text and the values of its :NAME parameters.
struct TPlannedQuery {
    std::string Sql;
    std::vector<std::string> ParamNames;
    std::vector<Variant> ParamValues;
};

// The query on the data module's connection, executed and every row fetched.
std::unique_ptr<FbQuery> OpenPlannedQuery(const TPlannedQuery& planned);

// Fetches the rows of a run's queries, in the run's order, on two attachments of its own, so
// that the server works on one query while the rows of another travel and the run finds its
// rows waiting. Over a slow line most of a run's time is the server's work and the transfer,
// one after the other; here they overlap. A lane starts a query ahead of the one the run waits
// for only while the rows fetched and not yet taken hold less than `bytesAhead`, which bounds
// the memory a run needs beyond the rows it works on.
//
// The attachments are droppable: a termination signal ends their statements. A query that a
// lane could not fetch (no attachment, no thread, no memory, a failed statement) the run
// fetches itself on its own connection where it takes it, so that a lane's trouble never
// fails a run that would have succeeded without it, and a real error is the run's own.
class TQueryPrefetch {
public:
    static constexpr size_t kLanes = 2;
    static constexpr size_t kBytesAhead = size_t{64} << 20;

    // `like`: the connection whose database, login and wire settings the attachments take.
    TQueryPrefetch(const FbDatabase& like, std::vector<TPlannedQuery> queries, size_t bytesAhead = kBytesAhead);
    // Ends the attachments: a statement still running is dropped. Never throws.
    ~TQueryPrefetch();
    TQueryPrefetch(const TQueryPrefetch&) = delete;
    TQueryPrefetch& operator=(const TQueryPrefetch&) = delete;

    // The next query of the run with its rows, once they are fetched; `planned` is the query the
    // run expects there. While it waits, `waiting` is called every tenth of a second (the run's
    // message pump: its Cancel, its signals); what it raises ends the wait. Raises that, the
    // error of the run's own fetch, or ETerminationRequested.
    std::unique_ptr<FbQuery> TakeNext(const TPlannedQuery& planned, const std::function<void()>& waiting = {});

    // Seconds a lane waits for the server when attaching: a few times what the run's own
    // attachment took, so that a server that does not answer a lane holds the run up briefly
    // before the run fetches that query itself.
    static int LaneConnectTimeout(double runOpenSeconds, int runTimeout);

private:
    struct Fetched {
        std::unique_ptr<FbQuery> Query;  // none when the lane failed
        bool Done = false;
    };
    class Lane;

    void StartLane(const FbDatabase& like) noexcept;
    void RunLane(Lane& lane) noexcept;
    bool MayStartNext() const;
    bool NextIndex(size_t& index);
    void Deliver(size_t index, Fetched fetched);
    void StopLanes() noexcept;

    std::vector<TPlannedQuery> m_queries;
    std::vector<Fetched> m_fetched;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_next = 0;   // the next query a lane starts
    size_t m_taken = 0;  // queries the run has taken
    size_t m_bytesHeld = 0;  // rows fetched and not yet taken
    size_t m_bytesAhead;
    size_t m_lanesRunning = 0;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Lane>> m_lanes;
};
