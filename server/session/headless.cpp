/*
 * Turns SIGTERM and SIGINT into an event-loop call through a socket pair. The handler writes one
 * byte to one end, and a QSocketNotifier on the other end runs stop(). The descriptors live at
 * file scope because the handler can reach no object.
 */
#include "server/session/headless.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "server/session/servercore.h"

namespace tessor::server {

namespace {
int pipeFds[2] = {-1, -1};

void onSignal(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[0], &b, 1);
}
}  // namespace

SignalStop::SignalStop(ServerCore& core, QObject* parent) : QObject(parent), core_(core) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeFds) != 0) {
        perror("socketpair");
        // Without the pair, no handlers are installed and both signals keep their default action.
        return;
    }
    notifier_ = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalStop::stop);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

SignalStop::~SignalStop() {
    // Default actions return before the descriptors close, so a late signal never writes to a
    // closed one.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    for (int& fd : pipeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void SignalStop::stop() {
    // Disabled first, so bytes from further signals start no second stop.
    notifier_->setEnabled(false);
    char b;
    [[maybe_unused]] const ssize_t n = ::read(pipeFds[1], &b, 1);
    printf("Tessorsrv stopping: disconnecting clients\n");
    fflush(stdout);
    core_.disconnectAll();
    QCoreApplication::quit();
}

}  // namespace tessor::server
