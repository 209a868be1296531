// Fuzz target: any bytes as the address of a data file. Splitting it must keep every piece inside the
// address, find a server and an object without the account, and the shown address must hold nothing of the
// account: no '@' after the scheme. Aborts on any disagreement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "transfer/transfer_job.h"
#include "transfer/transfer_thread.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The worker needs a client to exist; splitting an address never uses it.
class NoHttpClient final : public platform::HttpClient {
public:
    platform::HttpOpened<platform::HttpSession> OpenSession(const platform::HttpSessionConfig&) override {
        return {nullptr, platform::http_error::kInternalError};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string address(reinterpret_cast<const char*>(data), size);
    const std::string_view view(address);

    const CAddressParts parts = SplitAddressParts(view);
    for (std::string_view piece : {parts.scheme, parts.account, parts.authority, parts.path}) {
        Require(piece.empty() ||
                (piece.data() >= view.data() && piece.data() + piece.size() <= view.data() + view.size()));
    }
    Require(parts.authority.find('@') == std::string_view::npos &&
            parts.path.find('@') == std::string_view::npos);
    Require(parts.authority.find_first_of("/?#") == std::string_view::npos);
    Require(parts.path.empty() || parts.path.find_first_of("/?#") == 0);

    const std::string shown = DisplayAddress(view);
    const size_t scheme = shown.find("://");
    Require(!parts.hasAccount ||
            shown.find('@', scheme == std::string::npos ? 0 : scheme + 3) == std::string::npos);
    Require(parts.hasAccount || shown == address);

    static NoHttpClient client;
    auto job = CreateTransferJob(address, 1, {}, {});
    auto worker = CTransferThread::Create(job, client);
    Require(worker->SplitAddress(*job) == !address.empty());
    Require(job->m_strServer.find('@') == std::string::npos);
    Require(job->m_strObject.empty() || job->m_strObject.front() == '/');
    Require(job->m_nPort != 0);
    Require(job->m_strAddress == address);
    return 0;
}
