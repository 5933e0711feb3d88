/*
 * Builds the user agent from fixed text and the kernel release, or plain "Linux" without one, cut
 * to 255 characters.
 */
#include "cloud/s3/S3UserAgent.h"

#include <sys/utsname.h>

namespace cloud::s3 {

std::string S3UserAgent() {
    std::string system = "Linux";
    utsname name{};
    if (uname(&name) == 0 && name.release[0] != '\0') system += std::string(" ") + name.release;
    std::string agent = "Mozilla/4.0 (Compatible; Vistrelle; s3client 3.1.4; " + system + ")";
    if (agent.size() > 255) agent.resize(255);
    return agent;
}

}  // namespace cloud::s3
