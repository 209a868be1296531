#include "platform/message_box.h"

#include <QtGlobal>
#include <atomic>

namespace platform {
namespace {

LoggingMessageBoxService& LoggingService() {
    static LoggingMessageBoxService service;
    return service;
}

std::atomic<MessageBoxService*> g_service{nullptr};

}  // namespace

MessageBoxService& MessageBoxes() {
    MessageBoxService* service = g_service.load();
    return service ? *service : LoggingService();
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    return g_service.exchange(service);
}

QString DefaultCaption() {
    return QStringLiteral("Plimbo");
}

MessageAnswer ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageButtons buttons,
                          MessageIcon icon) {
    return MessageBoxes().Show(owner, {text, caption.isEmpty() ? DefaultCaption() : caption, buttons, icon});
}

MessageAnswer LoggingMessageBoxService::Show(QWidget*, const MessageRequest& request) {
    qWarning("%s: %s", qUtf8Printable(request.caption), qUtf8Printable(request.text));
    return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

// previous_ is the last member, so the mutex, the record and the queue already exist when the
// exchange makes this object reachable.
ScriptedMessageBoxes::ScriptedMessageBoxes() : previous_(SetMessageBoxService(this)) {}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    SetMessageBoxService(previous_);
}

MessageAnswer ScriptedMessageBoxes::Show(QWidget*, const MessageRequest& request) {
    MessageAnswer answer = request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(request);
        // Only Yes/No boxes use up answers. With Yes queued, an Ok box, a Yes/No box and another
        // Yes/No box return Ok, Yes and No.
        if (request.buttons == MessageButtons::YesNo && !answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
    }
    // Runs after the lock is released, because the callback may call Count() or QueueAnswer() here
    // and the mutex is not recursive. An answer queued now serves a later box, since this one's is
    // already chosen.
    if (onShow) onShow(request);
    return answer;
}

void ScriptedMessageBoxes::QueueAnswer(MessageAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<MessageRequest> ScriptedMessageBoxes::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<QString> ScriptedMessageBoxes::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<QString> texts;
    for (const auto& r : shown_) texts.push_back(r.text);
    return texts;
}

size_t ScriptedMessageBoxes::Count() const {
    std::lock_guard lock(mutex_);
    return shown_.size();
}

void ScriptedMessageBoxes::Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

}  // namespace platform
