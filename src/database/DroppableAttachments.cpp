#include "DroppableAttachments.h"

#include <ibase.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The lock keeps a drop and the program's own detach of the same attachment apart.
std::mutex g_lock;
std::vector<uint32_t> g_handles;

void DropLocked(uint32_t handle)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle dropped = handle;
    // Dropping the attachment ends a running fetch at once; a cancel request would wait for
    // the server to reach a point where it looks for one, which in a stored procedure's sort
    // can take seconds.
    fb_cancel_operation(status, &dropped, fb_cancel_abort);
}

} // namespace

namespace DroppableAttachments {

void Add(uint32_t handle)
{
    if (handle == 0)
        return;
    const std::lock_guard lock(g_lock);
    g_handles.push_back(handle);
}

void Withdraw(uint32_t handle)
{
    const std::lock_guard lock(g_lock);
    g_handles.erase(std::remove(g_handles.begin(), g_handles.end(), handle), g_handles.end());
}

void Drop(uint32_t handle)
{
    const std::lock_guard lock(g_lock);
    if (std::find(g_handles.begin(), g_handles.end(), handle) != g_handles.end())
        DropLocked(handle);
}

void DropAll()
{
    const std::lock_guard lock(g_lock);
    for (const uint32_t handle : g_handles)
        DropLocked(handle);
}

} // namespace DroppableAttachments
