#include "tests/dataserver/fake_open_meteo.h"

#include <httplib.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace dataserver_test {
namespace {

constexpr int kDocumentedCodes[] = {0,  1,  2,  3,  45, 48, 51, 53, 55, 56, 57, 61, 63, 65,
                                    66, 67, 71, 73, 75, 77, 80, 81, 82, 85, 86, 95, 96, 99};

std::vector<double> Numbers(const std::string& list) {
    std::vector<double> numbers;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) numbers.push_back(std::strtod(item.c_str(), nullptr));
    return numbers;
}

}  // namespace

FakeOpenMeteo::FakeOpenMeteo()
    : server_(std::make_unique<httplib::Server>()), placeTemplate_(Recording("place_template.json")) {
    server_->Get("/v1/forecast", [this](const httplib::Request& req, httplib::Response& res) {
        Request request;
        request.path = req.path;
        request.latitudes = req.get_param_value("latitude");
        request.longitudes = req.get_param_value("longitude");
        request.current = req.get_param_value("current");
        request.timezone = req.get_param_value("timezone");
        request.userAgent = req.get_header_value("User-Agent");
        request.via = req.get_header_value("Via");
        request.places = static_cast<int>(Numbers(request.latitudes).size());
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::chrono::milliseconds delay{0};
        std::string body = Respond(request, status, headers, delay);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return allowance_ != 0 || ending_; });
            if (allowance_ > 0) --allowance_;
            changed_.wait_for(lock, delay, [this] { return ending_; });
        }
        res.status = status;
        for (const auto& [name, value] : headers) res.set_header(name, value);
        res.set_content(body, "application/json; charset=utf-8");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is lost on a server whose accept loop has not begun, so the fake is ready only once it runs.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeOpenMeteo::~FakeOpenMeteo() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string FakeOpenMeteo::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeOpenMeteo::Script(std::vector<Answer> answers) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto& answer : answers) script_.push_back(std::move(answer));
}

void FakeOpenMeteo::Hold(bool hold) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        allowance_ = hold ? 0 : -1;
    }
    changed_.notify_all();
}

void FakeOpenMeteo::Allow(int count) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        allowance_ = std::max(allowance_, 0) + count;
    }
    changed_.notify_all();
}

std::vector<FakeOpenMeteo::Request> FakeOpenMeteo::Requests() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool FakeOpenMeteo::WaitForRequests(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return requests_.size() >= count; });
}

std::string FakeOpenMeteo::Recording(const std::string& name) {
    std::ifstream in(std::string(PLIMBO_OPENMETEO_RECORDINGS) + "/" + name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

FakeOpenMeteo::Weather FakeOpenMeteo::WeatherAt(double latitude, double longitude) {
    Weather weather;
    weather.celsius = std::round((25 - std::fabs(latitude) * 0.5) * 10) / 10;
    const long spread = std::lround(std::fabs(latitude) * 100 + std::fabs(longitude) * 100);
    weather.weatherCode = kDocumentedCodes[spread % std::size(kDocumentedCodes)];
    weather.isDay = longitude < 100;
    // East of 150 degrees it is already the next day there.
    weather.time = longitude > 150 ? "2026-06-02T00:30" : "2026-06-01T12:00";
    return weather;
}

std::string FakeOpenMeteo::Respond(const Request& request, int& status,
                                   std::vector<std::pair<std::string, std::string>>& headers,
                                   std::chrono::milliseconds& delay) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        if (!script_.empty()) {
            Answer scripted = std::move(script_.front());
            script_.pop_front();
            delay = scripted.delay;
            if (!scripted.assembled) {
                status = scripted.status;
                headers = std::move(scripted.headers);
                return scripted.body;
            }
        }
    }
    // As the real API: one object for one place, a list for several, each on its grid cell (0.25 degrees).
    const std::vector<double> latitudes = Numbers(request.latitudes);
    const std::vector<double> longitudes = Numbers(request.longitudes);
    const nlohmann::json placeTemplate = nlohmann::json::parse(placeTemplate_);
    nlohmann::json places = nlohmann::json::array();
    for (std::size_t i = 0; i < latitudes.size() && i < longitudes.size(); ++i) {
        nlohmann::json place = placeTemplate;
        const Weather weather = WeatherAt(latitudes[i], longitudes[i]);
        place["latitude"] = std::round(latitudes[i] * 4) / 4;
        place["longitude"] = std::round(longitudes[i] * 4) / 4;
        place["current"]["temperature_2m"] = weather.celsius;
        place["current"]["weather_code"] = weather.weatherCode;
        place["current"]["is_day"] = weather.isDay ? 1 : 0;
        place["current"]["time"] = weather.time;
        places.push_back(std::move(place));
    }
    status = 200;
    return (places.size() == 1 ? places[0] : places).dump();
}

}  // namespace dataserver_test
