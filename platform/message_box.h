// Message boxes behind a small interface, so that tests can answer them and read what was shown. The
// interface needs no widgets: until a program installs the Qt service (platform/qt_message_box.h) a box is
// written to the log and answered Ok (No for a question). ScriptedMessageBoxes records every request and
// answers from a queue. Show() runs on the user-interface thread only (workers hand their boxes over to it).
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class QWidget;

namespace platform {

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Information, Question, Exclamation, Error };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    QString text;
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    /// Shows the box modally, owned by `owner` (may be null), and returns the button pressed.
    virtual MessageAnswer Show(QWidget* owner, const MessageRequest& request) = 0;
};

/// The service in use: the one installed last, else the logging one.
MessageBoxService& MessageBoxes();
/// Installs `service` (not owned; null restores the logging service) and returns the previous one.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

/// The caption of a box that names none: the display name "Plimbo".
QString DefaultCaption();

/// Shortcut for MessageBoxes().Show(...); an empty caption becomes DefaultCaption().
MessageAnswer ShowMessage(QWidget* owner, const QString& text, const QString& caption = {},
                          MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);

/// Writes the box to the log (warning category) and answers Ok, or No to a question.
class LoggingMessageBoxService final : public MessageBoxService {
public:
    MessageAnswer Show(QWidget* owner, const MessageRequest& request) override;
};

/// Records every request and answers from a queue (Ok for an Ok box, otherwise the queued answer or No).
/// Installs itself for its lifetime. `onShow`, when set, runs while the "box is open". Thread-safe reads.
class ScriptedMessageBoxes final : public MessageBoxService {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;

    MessageAnswer Show(QWidget* owner, const MessageRequest& request) override;

    void QueueAnswer(MessageAnswer answer);
    std::vector<MessageRequest> Shown() const;
    std::vector<QString> Texts() const;
    size_t Count() const;
    void Clear();

    std::function<void(const MessageRequest&)> onShow;

private:
    mutable std::mutex mutex_;
    std::vector<MessageRequest> shown_;  // guarded by mutex_
    std::deque<MessageAnswer> answers_;  // guarded by mutex_
    MessageBoxService* previous_ = nullptr;
};

}  // namespace platform
