// The Qt receiver of window messages. While a MessageWindow lives it is
// registered under a handle of platform/messages.h; every post to that handle,
// from any thread, arrives on the GUI thread as a queued event, in the order
// the posts were made, and is handed on as the `received` signal.
//
// A post to a window that is gone is dropped: the destructor unregisters the
// handle first (waiting for a post in progress), and Qt discards the events
// still queued for a destroyed object, so no handler runs once the
// destructor has begun.
#pragma once

#include <QObject>
#include <memory>

#include "platform/messages.h"

namespace jov::platform::ui {

class MessageWindow : public QObject {
    Q_OBJECT
public:
    explicit MessageWindow(QObject* parent = nullptr);
    ~MessageWindow() override;

    // The handle that workers post to.
    WindowHandle handle() const { return handle_; }

signals:
    void received(const jov::platform::Message& message);

protected:
    void customEvent(QEvent* event) override;

private:
    WindowHandle handle_ = kNoWindow;
};

}  // namespace jov::platform::ui

Q_DECLARE_METATYPE(jov::platform::Message)
