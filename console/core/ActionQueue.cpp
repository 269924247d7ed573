/*
 * Keeps the waiting agent actions in a list alongside a parallel vector of serials, so index i of
 * both always describes the same action. Append either merges a request into a matching waiting
 * action or adds it with a fresh serial. IndexOf, Remove and Clear keep the two containers in
 * step.
 */
#include "console/core/ActionQueue.h"

#include <algorithm>

namespace harlune::core {

TActionSerial TActionQueue::Append(std::unique_ptr<model::THLAction> action) {
  for (int32_t i = 0; i < List.Count(); ++i) {
    model::THLAction& waiting = List.GetItem(i);
    if (waiting.ActionType == action->ActionType && waiting.AgentId == action->AgentId &&
        waiting.AgentName == action->AgentName && waiting.InProgress != 1) {
      waiting.DepType = action->DepType;
      waiting.DepUserName = std::move(action->DepUserName);
      waiting.DepPassword = std::move(action->DepPassword);
      return SerialAt(i);
    }
  }
  // Reserving first means push_back cannot fail after List has grown, so List and Serials never
  // differ in length.
  Serials.reserve(Serials.size() + 1);
  List.Add(std::move(action));
  Serials.push_back(NextSerial);
  // Serials start at 1, only increase and are never reused, so a removed action's serial never
  // matches a later one.
  return NextSerial++;
}

int32_t TActionQueue::IndexOf(TActionSerial serial) const {
  const auto found = std::find(Serials.begin(), Serials.end(), serial);
  return found == Serials.end() ? -1 : static_cast<int32_t>(found - Serials.begin());
}

void TActionQueue::Remove(TActionSerial serial) {
  const int32_t index = IndexOf(serial);
  // An unknown serial, such as one already removed, leaves the queue unchanged.
  if (index < 0) return;
  List.Delete(index);
  Serials.erase(Serials.begin() + index);
}

void TActionQueue::Clear() {
  List.Clear();
  Serials.clear();
}

}  // namespace harlune::core
