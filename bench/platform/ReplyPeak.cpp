// Decodes a leaderboard reply of N rows (about 150 bytes each; default 55,000: 8.2 MB) as the
// client does and prints its size, the rows kept and the time. Peak memory: /usr/bin/time -v.
#include "platform/core/QuorvixJsonHelper.h"
#include "platform/net/Responses.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 55000;
    std::string body = R"({"success":"true","message":"","total_pages":1,"data":{"players":[)";
    for (int i = 0; i < rows; ++i) {
        if (i) body += ',';
        body += R"({"score":)" + std::to_string(100000 - i) + R"(,"username":"player number )" + std::to_string(i) +
                R"(","position":)" + std::to_string(i + 1) + R"(,"code":"C)" + std::to_string(1000000 + i) +
                R"(","image":"https://example.com/p/)" + std::to_string(i) +
                R"(.png","flag":"us","created_at":"2027-01-01 10:00:00","isCash":0,"payoutAmount":"0"})";
    }
    body += R"(],"me":null}})";
    const auto t0 = std::chrono::steady_clock::now();
    std::string why;
    auto reply = platform::QuorvixJsonHelper::FromJson<platform::ViewLeaderboardResponse>(body, &why);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%zu bytes, %d rows: %s, %zu rows kept, %.2f s\n", body.size(), rows, reply ? "decoded" : why.c_str(),
                reply && reply->data ? reply->data->players.size() : size_t{0}, s);
    return 0;
}
