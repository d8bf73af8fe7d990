#include "platform/ui/MessageWindow.h"

#include <QCoreApplication>
#include <QEvent>

namespace jov::platform::ui {
namespace {

const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    explicit MessageEvent(const Message& message) : QEvent(kMessageEventType), message_(message) {}
    const Message& message() const { return message_; }

private:
    Message message_;
};

// Lives in the registry of platform/messages.h. deliver() runs on the posting
// thread under the registry's lock, and the window unregisters (taking that
// lock) before it is destroyed, so `window` is alive for every delivery.
class QtReceiver : public MessageReceiver {
public:
    explicit QtReceiver(QObject* window) : window_(window) {}
    void deliver(const Message& message) override {
        // postEvent is thread-safe and keeps the order of the events posted
        // to one object.
        QCoreApplication::postEvent(window_, new MessageEvent(message));
    }

private:
    QObject* window_;
};

}  // namespace

MessageWindow::MessageWindow(QObject* parent) : QObject(parent) {
    handle_ = RegisterReceiver(std::make_shared<QtReceiver>(this));
}

MessageWindow::~MessageWindow() {
    UnregisterReceiver(handle_);
    // Events queued before unregistering are removed with this object.
    QCoreApplication::removePostedEvents(this, kMessageEventType);
}

void MessageWindow::customEvent(QEvent* event) {
    if (event->type() != kMessageEventType) return QObject::customEvent(event);
    emit received(static_cast<MessageEvent*>(event)->message());
}

}  // namespace jov::platform::ui
