/*
 * Runs a blocking serial request on a worker thread while a local event loop serves the calling
 * thread. Cancel sets one atomic flag, which the worker meets at its next call on the wrapped
 * link. Once the request returns, the worker queues the loop's quit, and it is joined before its
 * result is handed back.
 */
#include "gui/serial_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <thread>

namespace ab::gui {

namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr int kPauseStepMs = 20;  // a pause looks at Cancel this often

}  // namespace

bool CancellableLink::send_byte(std::uint8_t byte) { return !cancelled() && inner_.send_byte(byte); }

bool CancellableLink::send_bytes(const std::uint8_t* bytes, std::size_t count) {
    return !cancelled() && inner_.send_bytes(bytes, count);
}

bool CancellableLink::take_byte(std::uint8_t& byte) { return !cancelled() && inner_.take_byte(byte); }

std::int64_t CancellableLink::now_ms() {
    // The jump grows at each reading, so a wait begun after the cancel ends too: with the inner
    // clock at 500, two readings give 3600500 and 7200500.
    if (cancelled()) jump_ += kHourMs;
    return inner_.now_ms() + jump_;
}

void CancellableLink::pause_ms(int ms) {
    while (ms > 0 && !cancelled()) {
        // A pause of 50 goes as 20, 20 and 10, with the flag looked at before each step.
        const int step = std::min(ms, kPauseStepMs);
        inner_.pause_ms(step);
        ms -= step;
    }
}

void CancellableLink::wait_for_data(int ms) {
    if (!cancelled()) inner_.wait_for_data(ms);
}

LinkResult run_off_ui(yx::serial::ByteLink& link, QAbstractButton* cancel,
                      const std::function<yx::serial::Outcome(CancellableLink&)>& request) {
    CancellableLink guarded(link);
    LinkResult result;
    QEventLoop loop;
    QMetaObject::Connection pressed;
    if (cancel) pressed = QObject::connect(cancel, &QAbstractButton::clicked, &loop, [&guarded] { guarded.cancel(); });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    std::thread worker([&] {
        result.outcome = request(guarded);
        // Queued after everything the request queued for the window.
        on_ui_thread(&loop, [&loop] { loop.quit(); });
    });
    // A quit queued before exec() starts stays in the event queue until then, so even a very short
    // request ends the loop.
    loop.exec();
    worker.join();
    QApplication::restoreOverrideCursor();
    if (pressed) QObject::disconnect(pressed);
    result.cancelled = guarded.cancelled();
    return result;
}

}  // namespace ab::gui
