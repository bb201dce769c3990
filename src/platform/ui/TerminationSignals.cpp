#include "platform/ui/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kv::ui {

namespace {

// The signals reach one thread of ours, which only writes a byte; the event loop reads
// it and does the work.
int g_pipe[2] = {-1, -1};

std::function<void()>& request() {
    static std::function<void()> f;
    return f;
}

void notify(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
}

extern "C" void onSignal(int signal) {
    notify(signal);
}

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void HandleTerminationSignals(std::function<void()> onRequest) {
    request() = std::move(onRequest);
    if (g_pipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) return;
        ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
        auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char bytes[16];
            [[maybe_unused]] const ssize_t n = ::read(g_pipe[1], bytes, sizeof bytes);
            if (request()) request()();
        });
        // Blocked here, the signals stay blocked in every thread started later (the
        // engine's among them, whose waits they would otherwise interrupt); one thread
        // of ours takes them.
        const sigset_t set = terminationSet();
        ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread([set] {
            for (;;) {
                int signal = 0;
                if (::sigwait(&set, &signal) == 0) notify(signal);
            }
        }).detach();
    }
    // A thread started before this one took the signals could still receive one.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace kv::ui
