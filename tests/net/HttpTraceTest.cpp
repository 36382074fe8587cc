#include "net/HttpTrace.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace {

// Each line in turn through one trace, so what earlier lines gave away is
// known to the later ones.
TEST(HttpTrace, EverySecretBecomesStars)
{
    TempHome home;
    wxString error;
    const std::shared_ptr<HttpTrace> trace = HttpTrace::Open(home.Path() + "/trace.txt", error);
    ASSERT_TRUE(trace) << error;
    const std::pair<std::string, std::string> cases[] = {
        // base64 of "demo-key:demo-secret"
        {"Authorization: Basic ZGVtby1rZXk6ZGVtby1zZWNyZXQ=", "Authorization: Basic ***"},
        {"  authorization:bearer Tok3nValue99", "  authorization: bearer ***"},
        {"Proxy-Authorization: Basic cHVzZXI6cHJveHktcGFzcw==", "Proxy-Authorization: Basic ***"},
        {"X-ACCESS-TOKEN: eyJhbGciOi.session", "X-ACCESS-TOKEN: ***"},
        {"x-access-token:other-session-9", "x-access-token: ***"},
        {"GET /api/pdf/downloadPdf/7?requestToken=abc%2Bdefgh&n=1", "GET /api/pdf/downloadPdf/7?requestToken=***&n=1"},
        {"{\"access_token\" : \"AaBbCcDd1234\",\n \"scope\" : \"core\"}", "{\"access_token\" : \"***\",\n \"scope\" : \"core\"}"},
        {"via proxy http://puser:pw-typed-1@proxy:8080", "via proxy http://***@proxy:8080"},
        {"echo demo-key demo-secret Tok3nValue99 proxy-pass eyJhbGciOi.session AaBbCcDd1234 pw-typed-1",
         "echo *** *** *** *** *** *** ***"},
        {"Host: ops.epo.org:443", "Host: ops.epo.org:443"},
    };
    for (const auto& [line, redacted] : cases)
        EXPECT_EQ(trace->Redact(line), redacted) << line;
}

// Entries written from several threads at once each stay whole.
TEST(HttpTrace, EntriesOfSeveralThreadsNeverMix)
{
    TempHome home;
    const std::string path = home.Path() + "/trace.txt";
    wxString error;
    const std::shared_ptr<HttpTrace> trace = HttpTrace::Open(path, error);
    ASSERT_TRUE(trace) << error;
    const int threads = 4, entries = 200, lines = 6;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&trace, t] {
            for (int e = 0; e < entries; ++e) {
                const std::string name = "T" + std::to_string(t) + "-" + std::to_string(e);
                std::string text;
                for (int l = 0; l < lines; ++l)
                    text += name + " line\n";
                trace->Write(trace->NewTransfer(), name, text);
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    std::istringstream in(ReadFile(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("FolioHarvester trace, started ", 0), 0u) << line;
    int whole = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const std::string name = line.substr(line.rfind(' ') + 1);
        for (int l = 0; l < lines && std::getline(in, line); ++l)
            ASSERT_EQ(line, "    " + name + " line");
        ++whole;
    }
    EXPECT_EQ(whole, threads * entries);
}

}  // namespace
