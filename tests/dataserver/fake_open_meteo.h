// Test support: a fake Open-Meteo forecast API on 127.0.0.1 and a free port. It answers /v1/forecast from
// the recorded JSON in tests/dataserver/openmeteo/: scripted answers first (any status, body, headers,
// delay), then answers it puts together from a recorded place for whatever places are asked. It records every
// request. Construct and script it on the test's thread; it answers on the HTTP library's threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace dataserver_test {

class FakeOpenMeteo {
public:
    struct Answer {
        int status = 200;
        std::string body;                                          // a recording: Recording("partial.json")
        std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Retry-After", "120"}
        std::chrono::milliseconds delay{0};                        // before answering (cut short at the end)
        bool assembled = false;  // answer as the fake does once the script is done (body ignored)
    };
    static Answer Reply(int status, std::string body,
                        std::vector<std::pair<std::string, std::string>> headers = {}) {
        Answer answer;
        answer.status = status;
        answer.body = std::move(body);
        answer.headers = std::move(headers);
        return answer;
    }
    /// An answer put together for the places asked, after `delay`.
    static Answer Assembled(std::chrono::milliseconds delay = {}) {
        Answer answer;
        answer.assembled = true;
        answer.delay = delay;
        return answer;
    }
    struct Request {
        std::string path;
        std::string latitudes;  // the query values as sent
        std::string longitudes;
        std::string current;
        std::string timezone;
        std::string userAgent;
        std::string via;  // the Via header a proxy adds
        int places = 0;
    };
    /// What the fake reports for a place it puts together (a function of the coordinates asked).
    struct Weather {
        double celsius;
        int weatherCode;
        bool isDay;
        std::string time;  // local, "2026-06-01T12:00"
    };

    FakeOpenMeteo();
    ~FakeOpenMeteo();
    FakeOpenMeteo(const FakeOpenMeteo&) = delete;
    FakeOpenMeteo& operator=(const FakeOpenMeteo&) = delete;

    /// "http://127.0.0.1:PORT", the --source-url to give.
    std::string BaseUrl() const;

    /// Answers the next requests with these, in order, before it goes back to putting answers together.
    void Script(std::vector<Answer> answers);
    /// While held, every request waits (until released or the fake ends) before it is answered.
    void Hold(bool hold);
    /// Holds, but lets `count` more requests be answered first.
    void Allow(int count);

    std::vector<Request> Requests() const;
    /// Waits (up to a generous limit; only a broken program waits that long) for `count` requests.
    bool WaitForRequests(std::size_t count) const;

    /// The contents of tests/dataserver/openmeteo/<name>.
    static std::string Recording(const std::string& name);
    static Weather WeatherAt(double latitude, double longitude);

private:
    std::string Respond(const Request& request, int& status,
                        std::vector<std::pair<std::string, std::string>>& headers,
                        std::chrono::milliseconds& delay);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    const std::string placeTemplate_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;  // with mutex_: a request came, the hold ended, the fake ends
    std::deque<Answer> script_;                // guarded by mutex_
    std::vector<Request> requests_;            // guarded by mutex_
    int allowance_ = -1;                       // guarded by mutex_: requests still answered; -1: all of them
    bool ending_ = false;                      // guarded by mutex_
};

}  // namespace dataserver_test
