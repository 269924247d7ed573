#pragma once
// A website job whose server takes the request and never answers, at the default settings: from
// the send to the stored "not responded", beside a bare fetch of the same address with the agent's
// limit; then the same job to an agent that is down, which must store nothing.

#include <string>

namespace harlune::bench {

void HangingWebsite(const std::string& agentPort, int rounds);

}  // namespace harlune::bench
