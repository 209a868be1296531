#include "citywx/place_finder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include "build_config.h"
#include "platform/http_client.h"

namespace {

constexpr uint32_t kRequestTimeoutMs = 20000;
constexpr uint32_t kLargestAnswer = 256 * 1024;

QByteArray FormValue(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

}  // namespace

std::optional<CPlaceFinder::Failure> PlaceFailureOf(int error, int status, const std::string& contentType) {
    if (error != platform::http_error::kNone) return CPlaceFinder::Failure::kUnreachable;
    const bool json = QByteArray::fromStdString(contentType).toLower().startsWith("application/json");
    if (status == 200 || status == 201) {
        return json ? std::nullopt : std::optional(CPlaceFinder::Failure::kNoSearch);
    }
    // A server without the search answers 404 or 405, a static web server perhaps 403; ours explains its
    // refusals in JSON.
    if (!json) return CPlaceFinder::Failure::kNoSearch;
    if (status == 429 || status >= 500) return CPlaceFinder::Failure::kUnavailable;
    return CPlaceFinder::Failure::kRefused;
}

std::optional<QList<FoundPlace>> ReadFoundPlaces(const std::string& body) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    if (!document.isObject() || !document.object().value(QStringLiteral("places")).isArray())
        return std::nullopt;
    QList<FoundPlace> places;
    for (const QJsonValue& value : document.object().value(QStringLiteral("places")).toArray()) {
        const QJsonObject object = value.toObject();
        FoundPlace place;
        place.id = object.value(QStringLiteral("id")).toInteger();
        place.name = object.value(QStringLiteral("name")).toString();
        place.region = object.value(QStringLiteral("region")).toString();
        place.country = object.value(QStringLiteral("country")).toString();
        place.countryCode = object.value(QStringLiteral("country_code")).toString();
        if (place.id > 0 && !place.name.isEmpty()) places.append(place);
    }
    return places;
}

CServerPlaceFinder::CServerPlaceFinder(std::string dataFolderUrl, CTransferSettings settings,
                                       platform::HttpClient& client, QObject* parent)
    : CPlaceFinder(parent),
      url_(std::move(dataFolderUrl)),
      settings_(std::move(settings)),
      client_(client),
      abort_(std::make_shared<platform::HttpAbortSignal>()) {}

CServerPlaceFinder::~CServerPlaceFinder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    abort_->Abort();
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void CServerPlaceFinder::Search(const QString& name, const QString& language) {
    {
        std::lock_guard lock(mutex_);
        search_ = Task{name, language, 0};
    }
    StartWorker();
    wake_.notify_all();
}

void CServerPlaceFinder::Add(qint64 id) {
    {
        std::lock_guard lock(mutex_);
        add_ = Task{{}, {}, id};
    }
    StartWorker();
    wake_.notify_all();
}

void CServerPlaceFinder::StartWorker() {
    // Started by the first question: a city dialog that is opened and closed again costs no thread.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
}

void CServerPlaceFinder::Run() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || search_ || add_; });
            if (stopping_) return;
            // An addition goes first: the user chose a place, the suggestions no longer matter.
            if (add_) {
                task = *add_;
                add_.reset();
            } else {
                task = *search_;
                search_.reset();
            }
        }
        Answer answer;
        if (task.id > 0) {
            answer = Request("places?id=" + std::to_string(task.id), "POST");
        } else {
            answer = Request("search?name=" + FormValue(task.name).toStdString() +
                             "&language=" + FormValue(task.language).toStdString());
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // A newer question came while this one was asked: its answer is the one that counts.
            if (task.id == 0 && search_) continue;
        }
        Deliver(task, answer);
    }
}

void CServerPlaceFinder::Deliver(const Task& task, const Answer& answer) {
    // Queued to this object: dropped by Qt if the finder is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, task, answer] {
            const std::optional<Failure> failure =
                PlaceFailureOf(answer.error, answer.status, answer.contentType);
            if (failure) {
                emit Failed(*failure);
                return;
            }
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer.body));
            if (task.id > 0) {
                const int cityId = document.object().value(QStringLiteral("id")).toInt();
                if (cityId > 0) {
                    emit Added(cityId);
                } else {
                    emit Failed(Failure::kNoSearch);
                }
                return;
            }
            const std::optional<QList<FoundPlace>> places = ReadFoundPlaces(answer.body);
            if (places) {
                emit Found(task.name, *places);
            } else {
                emit Failed(Failure::kNoSearch);
            }
        },
        Qt::QueuedConnection);
}

CServerPlaceFinder::Answer CServerPlaceFinder::Request(const std::string& object, const std::string& method) {
    Answer answer;
    const QUrl base(QString::fromStdString(url_));
    if (!base.isValid() || base.host().isEmpty() || (base.scheme() != "http" && base.scheme() != "https")) {
        answer.error = platform::http_error::kInvalidUrl;
        return answer;
    }
    const bool secure = base.scheme() == "https";
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith('/')) path += '/';

    platform::HttpSessionConfig config;
    config.agent = std::string("plimbo/") + build_config::kVersion + " (+" + build_config::kAgentUrl + ")";
    config.abort = abort_;
    if (settings_.m_bUseProxy) {
        config.accessType = platform::kAccessProxy;
        config.proxyName = settings_.m_strProxyHost + ":" + std::to_string(settings_.m_nProxyPort);
    }
    auto session = client_.OpenSession(config);
    if (!session.handle) {
        answer.error = session.error;
        return answer;
    }
    session.handle->SetOption(platform::HttpOption::kRequestTimeout, kRequestTimeoutMs);
    session.handle->SetOption(platform::HttpOption::kMaxBodySize, kLargestAnswer);
    auto connection = session.handle->GetHttpConnection(base.host().toStdString(),
                                                        uint16_t(base.port(secure ? 443 : 80)), secure);
    if (!connection.handle) {
        answer.error = connection.error;
        return answer;
    }
    if (!settings_.m_strServerUserName.empty()) {
        connection.handle->SetServerAccount(settings_.m_strServerUserName, settings_.m_strServerPassword);
    }
    if (settings_.m_bUseProxy && settings_.m_bProxyNeedsAccount) {
        connection.handle->SetProxyAccount(settings_.m_strProxyUserName, settings_.m_strProxyPassword);
    }
    auto request = connection.handle->OpenRequest(path.toStdString() + object);
    if (!request.handle) {
        answer.error = request.error;
        return answer;
    }
    if (method != "GET" && !request.handle->SetMethod(method, {})) {
        answer.error = platform::http_error::kInternalError;
        return answer;
    }
    answer.error = request.handle->Send();
    if (answer.error != platform::http_error::kNone) return answer;
    answer.status = request.handle->StatusCode();
    answer.contentType = request.handle->ContentType();
    char buffer[16 * 1024];
    for (;;) {
        size_t count = 0;
        answer.error = request.handle->Read(buffer, sizeof buffer, count);
        if (answer.error != platform::http_error::kNone || count == 0) break;
        answer.body.append(buffer, count);
    }
    return answer;
}
