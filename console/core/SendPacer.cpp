/*
 * Paces sends with one turn per agent with queued jobs, kept in a min-heap ordered by due time,
 * then queue order. Queue pushes a turn only when an agent's list becomes non-empty. TakeReady
 * pops the earliest due turn, hands out that agent's front job and, while jobs remain, pushes its
 * next turn one pause after now. Clear drops turns and lists but keeps each LastSend.
 */
#include "console/core/SendPacer.h"

#include <utility>

namespace harlune::core {

TPaceClock::time_point NextSendAllowed(std::optional<TPaceClock::time_point> lastSend, TPaceClock::time_point now,
                                       std::chrono::milliseconds pause) {
  if (!lastSend) return now;
  const TPaceClock::time_point allowed = *lastSend + pause;
  return allowed > now ? allowed : now;
}

void TSendPacer::Queue(const std::string& agent, TPacedJob job, TPaceClock::time_point now) {
  TAgent& state = Agents[agent];
  state.Jobs.push_back(job);
  // A later job only joins the list and waits for the turn of the one before it; with a 500 ms
  // pause, a last send at 0 and a queue at 200, the turn falls at 500.
  if (state.Jobs.size() == 1) Ready.push({NextSendAllowed(state.LastSend, now, Pause), NextOrder++, agent});
}

std::optional<TPacedJob> TSendPacer::TakeReady(TPaceClock::time_point now) {
  if (Ready.empty() || Ready.top().At > now) return std::nullopt;
  TTurn turn = Ready.top();
  Ready.pop();
  TAgent& state = Agents[turn.Agent];
  const TPacedJob job = state.Jobs.front();
  state.Jobs.pop_front();
  state.LastSend = now;
  if (!state.Jobs.empty()) Ready.push({NextSendAllowed(state.LastSend, now, Pause), NextOrder++, std::move(turn.Agent)});
  return job;
}

std::optional<TPaceClock::time_point> TSendPacer::NextReadyAt() const {
  if (Ready.empty()) return std::nullopt;
  return Ready.top().At;
}

void TSendPacer::Clear() {
  Ready = {};
  for (auto& [agent, state] : Agents) state.Jobs.clear();
}

void TSendPacer::ForgetIdleAgents(TPaceClock::time_point now) {
  std::erase_if(Agents, [&](const auto& entry) {
    const TAgent& state = entry.second;
    return state.Jobs.empty() && NextSendAllowed(state.LastSend, now, Pause) <= now;
  });
}

}  // namespace harlune::core
