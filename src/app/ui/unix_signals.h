#pragma once
// Unix signals delivered through the event loop: the handler only writes the signal's
// number into a socket pair; a notifier on the other end runs the callbacks in the
// thread that owns the watcher (the main thread), where any Qt call is safe.
#include <QObject>

#include <functional>
#include <map>

class QSocketNotifier;

class UnixSignalWatcher : public QObject {
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // Installs the handler of the signal; the callback runs in the event loop, once
    // per delivery (deliveries that come together may be merged by the system).
    void watch(int signalNumber, std::function<void()> callback);

private:
    void onReadable();

    QSocketNotifier* notifier_ = nullptr;
    std::map<int, std::function<void()>> callbacks_;
};
