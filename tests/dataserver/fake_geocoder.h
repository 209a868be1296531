// Test support: a fake of Open-Meteo's geocoding API on 127.0.0.1 that knows one place, Hebden Bridge
// (geocoder id 2647310, GB), in every language, and answers anything else as not found. Header only; it
// answers on the HTTP library's thread.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace dataserver_test {

class FakeGeocoder {
public:
    FakeGeocoder() {
        const nlohmann::json hebden = {{"id", 2647310},
                                       {"name", "Hebden Bridge"},
                                       {"latitude", 53.7413},
                                       {"longitude", -2.0127},
                                       {"country_code", "GB"},
                                       {"admin1", "England"},
                                       {"country", "United Kingdom"},
                                       {"timezone", "Europe/London"}};
        server_.Get("/v1/search", [hebden](const httplib::Request& request, httplib::Response& response) {
            const std::string name = request.get_param_value("name");
            const bool match = !name.empty() && std::string("Hebden Bridge").rfind(name, 0) == 0;
            response.set_content(
                match ? nlohmann::json{{"results", nlohmann::json::array({hebden})}}.dump() : "{}",
                "application/json");
        });
        server_.Get("/v1/get", [hebden](const httplib::Request& request, httplib::Response& response) {
            if (request.get_param_value("id") == "2647310") {
                response.set_content(hebden.dump(), "application/json");
            } else {
                response.status = 400;
                response.set_content(R"({"error":true,"reason":"Not found"})", "application/json");
            }
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FakeGeocoder() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace dataserver_test
