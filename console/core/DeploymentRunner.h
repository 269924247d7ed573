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
// is no root). After a failed upgrade the agent is started again where the rights allow it (the
// remote tool runs systemctl on the remote PC, unless login or sudo were what failed); the log
// says when it is left stopped and why. A failure is posted as the plain text of the program's
// exit code followed by the last lines it wrote on standard error.
void RunDeployment(const TDeploymentOrder& order, const std::filesystem::path& consoleFolder,
                   const TDeployProgressPoster& post);

// Tries, before an agent is asked to shut down for an upgrade (kinds 3 and 4), what the upgrade
// will need: the installer's check ("/CHECK") run with root rights on this PC, or through the
// remote tool on the remote PC (login, copy, sudo and its rules for the installer, the folders
// there). Posts what it found, the failure's lines first; true when the upgrade may go on.
bool CheckUpgradeRights(const TDeploymentOrder& order, const std::filesystem::path& consoleFolder,
                        const TDeployProgressPoster& post);

// Runs CheckUpgradeRights on a thread of its own; passed is called on that thread when the
// rights hold. The thread's copy of the password is overwritten when it ends.
void StartUpgradeCheckThread(TDeploymentOrder order, const std::filesystem::path& consoleFolder,
                             TDeployProgressPoster post, std::function<void()> passed);

// THLAgentDeploymentThread: starts RunDeployment on a thread of its own at once; the thread frees
// its copy of the order (the password overwritten first) when it ends. Nothing waits for it.
void StartDeploymentThread(TDeploymentOrder order, const std::filesystem::path& consoleFolder,
                           TDeployProgressPoster post);

}  // namespace harlune::core
