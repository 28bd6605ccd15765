// The moderator that scripts/exchange-service made for the tests (its name and password in the
// file "moderator" beside the service's address file), signed in and acting on the service
// through the transfer library's own connection code.
#pragma once

#include "ServiceAddress.h"
#include "ServiceProtocol.h"

#include <string>
#include <vector>

class ServiceModerator {
public:
    // Signs in; Ready() says whether it did.
    ServiceModerator();
    bool Ready() const { return !m_token.empty(); }
    // Why it is not ready.
    const std::string& Problem() const { return m_problem; }

    // POST /v1/moderation/files/{name} {"action": action, "reason": reason}: the HTTP status
    // (0: no answer).
    unsigned ModerateFile(const std::string& name, const std::string& action,
                          const std::string& reason);

    // A report in the moderators' queue.
    struct QueuedReport {
        std::string reason;
        std::string text;
        std::string reporter;
    };
    // The open reports of the file name (as the service spells it) in the queue's order, every
    // page of it read; false when a page cannot be read.
    bool OpenReportsOf(const std::string& name, std::vector<QueuedReport>& reports);

private:
    orvfftp::ServiceAddress m_address;
    orvfftp::SecretText m_token;
    std::string m_problem;
};
