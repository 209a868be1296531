// Finding a place by name on the data server and adding it to the server's city list, for the city weather
// dialog's place search. CPlaceFinder is the interface the search box talks to; CServerPlaceFinder asks the
// data server the frog fetches its weather from (its search and places paths below the data files' folder),
// with the data server's account, on a worker thread of its own. Both live on the user-interface thread and
// answer there through their signals; a finder that is destroyed stops its worker first.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "transfer/transfer_settings.h"

namespace platform {
class HttpAbortSignal;
class HttpClient;
}  // namespace platform

struct FoundPlace {
    qint64 id = 0;  // the geocoder's id, which Add takes
    QString name;
    QString region;
    QString country;
    QString countryCode;
};

class CPlaceFinder : public QObject {
    Q_OBJECT
public:
    /// Why a search or an addition came to nothing; the search box says it in one translated sentence.
    enum class Failure {
        kUnreachable,  // no answer from the data server (offline, not running)
        kNoSearch,     // the server answered, but has no place search (an older or a static web server)
        kUnavailable,  // the search is there but cannot answer now (too many searches, geocoder down)
        kRefused,      // the server refused the place
    };
    Q_ENUM(Failure)

    using QObject::QObject;

    /// Asks for places named like `name` in `language` (a data file language column, "eng", "deu", ...).
    /// Only the answer to the latest question arrives: Found, or Failed.
    virtual void Search(const QString& name, const QString& language) = 0;
    /// Adds the place with the geocoder id `id` to the server's cities: Added with the city id, or Failed.
    virtual void Add(qint64 id) = 0;

signals:
    void Found(const QString& name, const QList<FoundPlace>& places);
    void Added(int cityId);
    void Failed(CPlaceFinder::Failure failure);
};

class CServerPlaceFinder final : public CPlaceFinder {
    Q_OBJECT
public:
    /// `dataFolderUrl`: the address the data files are fetched below ("http://host:port/plimbo/").
    CServerPlaceFinder(std::string dataFolderUrl, CTransferSettings settings, platform::HttpClient& client,
                       QObject* parent = nullptr);
    ~CServerPlaceFinder() override;

    void Search(const QString& name, const QString& language) override;
    void Add(qint64 id) override;

    struct Answer {
        int error = 0;   // the HTTP client's error number; 0 when the server answered
        int status = 0;  // the HTTP status
        std::string contentType;
        std::string body;
    };
    /// One request to the server (GET, or a POST without a body: what it changes is in `object`'s query),
    /// on the calling thread.
    Answer Request(const std::string& object, const std::string& method = "GET");

private:
    struct Task {
        QString name;  // a search when set
        QString language;
        qint64 id = 0;  // an addition when set
    };
    void StartWorker();
    void Run();
    void Deliver(const Task& task, const Answer& answer);

    const std::string url_;
    const CTransferSettings settings_;
    platform::HttpClient& client_;

    std::mutex mutex_;
    std::condition_variable wake_;                      // with mutex_
    std::optional<Task> search_;                        // guarded by mutex_: the latest search not yet asked
    std::optional<Task> add_;                           // guarded by mutex_
    bool stopping_ = false;                             // guarded by mutex_
    std::shared_ptr<platform::HttpAbortSignal> abort_;  // set once; Abort from the destructor
    std::thread worker_;  // the user-interface thread's; started by the first Search or Add
};

/// The failure an answer of the server means; nothing for a good answer.
std::optional<CPlaceFinder::Failure> PlaceFailureOf(int error, int status, const std::string& contentType);
/// The places of a search's JSON answer; nothing when it is no such answer.
std::optional<QList<FoundPlace>> ReadFoundPlaces(const std::string& body);
