// How the card utility waits for a console: the request runs on a worker
// thread over a link that a Cancel can cut, while the user-interface
// thread keeps the window painted and answering, shows the busy cursor
// and lets the Cancel button work. The engine's blocking calls stay as
// they are; only where they run changes.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <utility>

#include "serial/byte_link.h"
#include "serial/card_protocol.h"

class QAbstractButton;

namespace ab::gui {

// A link that forwards to another until cancel(); from then on nothing is
// sent or taken and every clock reading jumps an hour ahead, so each wait
// of the protocol ends at its next look at the clock.
class CancellableLink : public yx::serial::ByteLink {
public:
    explicit CancellableLink(yx::serial::ByteLink& inner) : inner_(inner) {}

    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_.load(); }

    bool send_byte(std::uint8_t byte) override;
    bool send_bytes(const std::uint8_t* bytes, std::size_t count) override;
    bool take_byte(std::uint8_t& byte) override;
    void clear_ring() override { inner_.clear_ring(); }
    std::int64_t now_ms() override;
    void pause_ms(int ms) override;
    void wait_for_data(int ms) override;
    // A line that closed ends the wait as it would without the cancel.
    bool closed() override { return !cancelled() && inner_.closed(); }

private:
    yx::serial::ByteLink& inner_;
    std::atomic<bool> cancelled_{false};
    std::int64_t jump_ = 0;  // only the worker reads the clock
};

struct LinkResult {
    yx::serial::Outcome outcome;
    bool cancelled = false;
};

// Runs `request` on a worker thread over `link` and returns when it has
// ended; meanwhile the events of the user-interface thread go on, the
// cursor is the busy one and `cancel` (may be null) cancels the request.
LinkResult run_off_ui(yx::serial::ByteLink& link, QAbstractButton* cancel,
                      const std::function<yx::serial::Outcome(CancellableLink&)>& request);

// Runs `fn` on the thread of `receiver` (the user-interface thread), after
// what was queued before it; from a worker, widgets are touched only so.
template <typename Fn>
void on_ui_thread(QObject* receiver, Fn fn) {
    QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
}

}  // namespace ab::gui
