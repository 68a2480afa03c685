#pragma once

#include <cstdint>

// The attachments that a termination signal drops, so that a statement running on any of them
// ends at once with an error. Safe from any thread: the watcher of the termination signals
// drops them while the program's own threads wait on the server.
namespace DroppableAttachments {

void Add(uint32_t handle);
// Once withdrawn, a handle is never dropped; withdraw before detaching.
void Withdraw(uint32_t handle);
// Drops one attachment if it is still listed.
void Drop(uint32_t handle);
void DropAll();

} // namespace DroppableAttachments
