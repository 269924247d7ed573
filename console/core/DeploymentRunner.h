#pragma once
// The deployment thread: runs the agent installer on this PC, or on a remote PC through the
// remote tool, waits for it and posts each progress line as a TDeployProgressRec. It touches no
// database, list or settings; the window's handler does that work on the main thread.

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "console/core/DeploymentRules.h"

namespace harlune::core {

// Hands one progress record over; called on the deployment thread.
using TDeployProgressPoster = std::function<void(std::unique_ptr<TDeployProgressRec>)>;

// A poster that posts TDeployProgressEvent to receiver (which must outlive the deployments).
TDeployProgressPoster PostDeployProgressTo(QObject* receiver);

struct TDeploymentOrder {
  std::string Host;
  std::string UserName;
  std::string Password;  // cleared when the run has ended
  int32_t Kind = dkNone;
};

// Runs one deployment on the calling thread. The programs are started by their absolute path in
// consoleFolder, never through the search path; the password reaches the remote tool on its
// standard input only. The local installer runs with root rights (through pkexec when the console
// is no root); a failed local upgrade starts the agent service again. A failure is posted as the
// plain text of the program's exit code followed by the last lines it wrote on standard error.
void RunDeployment(const TDeploymentOrder& order, const std::filesystem::path& consoleFolder,
                   const TDeployProgressPoster& post);

// THLAgentDeploymentThread: starts RunDeployment on a thread of its own at once; the thread frees
// its copy of the order (the password overwritten first) when it ends. Nothing waits for it.
void StartDeploymentThread(TDeploymentOrder order, const std::filesystem::path& consoleFolder,
                           TDeployProgressPoster post);

}  // namespace harlune::core
