#pragma once
// The queue of agent actions waiting to be sent, newest last; memory only. Every queued action
// has the Id -1 (actions are never stored), so the queue gives each one a serial number of its
// own by which a sending pass finds it again after the queue changed under it.

#include <cstdint>
#include <memory>
#include <vector>

#include "console/model/HLAction.h"
#include "console/model/HLActionList.h"

namespace harlune::core {

using TActionSerial = uint64_t;

class TActionQueue {
 public:
  // Appends the action, unless an action of the same type for the same agent is already
  // waiting: then that one stays in its place and takes over the newer request's deployment
  // kind and credentials, and its serial is returned.
  TActionSerial Append(std::unique_ptr<model::THLAction> action);

  int32_t Count() const { return List.Count(); }
  model::THLAction& At(int32_t index) { return List.GetItem(index); }
  const model::THLAction& At(int32_t index) const { return List.GetItem(index); }
  TActionSerial SerialAt(int32_t index) const { return Serials.at(static_cast<std::size_t>(index)); }
  // The index of the action with that serial; -1 when it left the queue.
  int32_t IndexOf(TActionSerial serial) const;
  void Remove(TActionSerial serial);
  void Clear();

 private:
  model::THLActionList List;
  std::vector<TActionSerial> Serials;  // parallel to List
  TActionSerial NextSerial = 1;
};

}  // namespace harlune::core
