/*
 * Sees to it that a GL name is deleted only while its own context is current. Delete acts at once
 * or queues the name, Enter and Leave count the instances per context, and the queue is emptied by
 * DeleteForCurrentContext or Leave. One mutex guards the queue and the counts.
 */
#include "ContextLeftovers.h"

#include <algorithm>

namespace ffglex {

ContextLeftovers& ContextLeftovers::Process() {
  // Freed when the library unloads, without GL calls: what is still kept then is left
  // to its context.
  static ContextLeftovers leftovers;
  return leftovers;
}

void ContextLeftovers::Delete(platform::ContextHandle context, Deleter deleter, GLuint name) {
  if (context == platform::CurrentGLContext()) {
    deleter(name);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (instances_.count(context)) kept_.push_back({context, deleter, name});
}

void ContextLeftovers::DeleteForCurrentContext() {
  std::vector<Kept> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.empty()) return;
    // Taken out under the lock but deleted after it, so GL calls never hold up other threads.
    due = TakeLocked(platform::CurrentGLContext());
  }
  for (const Kept& kept : due) kept.deleter(kept.name);
}

void ContextLeftovers::Enter(platform::ContextHandle context) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++instances_[context];
}

void ContextLeftovers::Leave(platform::ContextHandle context) {
  const bool current = context == platform::CurrentGLContext();
  std::vector<Kept> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = instances_.find(context);
    // A Leave without a matching Enter is ignored.
    if (found == instances_.end()) return;
    const bool last = --found->second == 0;
    if (last) instances_.erase(found);
    // Other instances may remain: then the names are taken only if they can be deleted now, and
    // otherwise stay queued.
    if (last || current) due = TakeLocked(context);
  }
  if (!current) return;  // the last instance left from elsewhere: forgotten
  for (const Kept& kept : due) kept.deleter(kept.name);
}

// The caller must hold mutex_. The partition moves matches to the tail and keeps the order: taking
// A from A1, B, A2 leaves B and returns A1, A2.
std::vector<ContextLeftovers::Kept> ContextLeftovers::TakeLocked(
    platform::ContextHandle context) {
  const auto taken = std::stable_partition(
      kept_.begin(), kept_.end(), [context](const Kept& kept) { return kept.context != context; });
  std::vector<Kept> result(taken, kept_.end());
  kept_.erase(taken, kept_.end());
  return result;
}

}  // namespace ffglex
