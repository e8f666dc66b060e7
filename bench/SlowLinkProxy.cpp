// A slow link between the updater and the catalogue, for a kernel without
// netem: a TCP proxy on 127.0.0.1 that delays every byte by half the round
// trip in each direction and paces each direction to a bandwidth shared by
// all connections. It can cut every connection once a given number of bytes
// has gone from the server to the client.
//
//     bench_slow_link [--port N] [--mbit 100] [--rtt-ms 20] [--cut-at BYTES] TARGET
//
// TARGET is HOST:PORT, or SOCKET_DIRECTORY:PORT for the server's Unix socket.
// Prints "port=N" once it listens; on SIGINT or SIGTERM it prints the bytes
// it carried each way and ends.

#include <arpa/inet.h>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <list>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Only the SIGINT/SIGTERM handler sets this. It is installed without SA_RESTART, so a signal
// during poll makes poll return EINTR and run() ends on its next check.
volatile std::sig_atomic_t stopRequested = 0;

// Over any longer time the rate holds exactly; within it, bytes may bunch.
constexpr double kBurstSeconds = 0.020;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Options {
    int port = 0;
    // 100 Mbit is 12.5e6 bytes per second; 0.010 s one way makes the 20 ms round trip.
    double bytesPerSecond = 100e6 / 8;
    double oneWaySeconds = 0.010;
    unsigned long long cutAt = 0; // 0: never
    std::string targetHost;
    std::string targetPort;
};

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void setNonBlocking(int fd)
{
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
        fail("fcntl");
}

int connectToTarget(const Options& options)
{
    int fd = -1;
    // A host starting with '/' is a socket directory; the path is built the way PostgreSQL names
    // its socket, e.g. /tmp with port 5432 gives /tmp/.s.PGSQL.5432.
    if (!options.targetHost.empty() && options.targetHost[0] == '/') {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = options.targetHost + "/.s.PGSQL." + options.targetPort;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            fail("connect " + path);
    } else {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(options.targetHost.c_str(), options.targetPort.c_str(), &hints, &found) != 0)
            throw std::runtime_error("cannot resolve " + options.targetHost);
        // Each resolved address is tried in order; a failed socket is closed and fd goes back to
        // -1, so the loop moves on to the next address.
        for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
            fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                close(fd);
                fd = -1;
            }
        }
        freeaddrinfo(found);
        if (fd < 0)
            fail("connect " + options.targetHost + ":" + options.targetPort);
        const int on = 1;
        // TCP_NODELAY makes small protocol messages leave at once, so the only delay is the one
        // the proxy adds.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    // Nonblocking sockets let read and send return EAGAIN, so one poll loop serves every link
    // without stalling on any socket.
    setNonBlocking(fd);
    return fd;
}

struct Chunk {
    // due is the earliest time the chunk's bytes may leave; sent counts the bytes already passed
    // on when a send takes only part of it.
    double due;
    std::vector<char> bytes;
    std::size_t sent = 0;
};

// One direction of one connection.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    // The bytes read from `from` and not yet sent to `to`, over all chunks; it is compared with
    // queueCap to decide whether to keep reading.
    std::size_t queued = 0;
    bool ended = false; // `from` has closed
};

struct Link {
    int client = -1;
    int server = -1;
    Direction up;   // client to server
    Direction down; // server to client
    // Set once both sockets are closed; the link stays in the list until run removes it after the
    // current pass.
    bool closed = false;
};

// What the wire holds in flight: about a bandwidth-delay product.
std::size_t queueCap(const Options& options)
{
    // At the defaults, 12.5e6 B/s × 0.010 s × 2 = 250000 bytes; at 1 Mbit and 20 ms it would be
    // 2500, so the 64 KiB floor applies.
    return std::max<std::size_t>(64 << 10, std::size_t(options.bytesPerSecond * options.oneWaySeconds * 2));
}

class Proxy {
public:
    explicit Proxy(Options options) : options_(std::move(options)) {}

    int listen()
    {
        // The proxy listens on loopback only. Port 0 lets the kernel choose, and getsockname reads
        // back the port actually bound, which main prints.
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(options_.port));
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 16) != 0)
            fail("listen");
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        setNonBlocking(listener_);
        return ntohs(address.sin_port);
    }

    void run()
    {
        while (!stopRequested) {
            // The poll set is rebuilt on every pass; fds[0] is always the listener, and without
            // other work the loop wakes every 10 ms.
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            double wakeAt = now() + 0.010;
            for (Link& link : links_) {
                for (Direction* d : {&link.up, &link.down}) {
                    short wantFrom = 0;
                    // Reading pauses while the queue is full, so the sender feels TCP
                    // backpressure; the fd is still added, only with no events.
                    if (!d->ended && d->queued < queueCap(options_))
                        wantFrom = POLLIN;
                    fds.push_back({d->from, wantFrom, 0});
                    if (!d->queue.empty()) {
                        // The head may leave only when its delay has passed and the shared pace
                        // allows; if either lies ahead, poll is woken by then instead of watching
                        // for POLLOUT.
                        const double ready = std::max(d->queue.front().due, linkFreeAt(*d, link));
                        if (ready <= now())
                            fds.push_back({d->to, POLLOUT, 0});
                        else
                            wakeAt = std::min(wakeAt, ready);
                    }
                }
            }
            // Rounding up to a whole millisecond keeps poll from returning just short of the due
            // time: 4.2 ms left gives 5 ms, and a time already past gives 0.
            const int timeoutMs = std::max(0, int((wakeAt - now()) * 1000.0 + 0.999));
            if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
                fail("poll");
            if (fds[0].revents & POLLIN)
                accept();
            // Every link is pumped after each poll, whatever revents say; nonblocking reads and
            // sends simply stop on EAGAIN.
            for (Link& link : links_) {
                pump(link, link.up, false);
                pump(link, link.down, true);
            }
            // Closed links are removed only here, after the pass, because pump may close links
            // (all of them at a cut) while the list is being walked.
            links_.remove_if([](const Link& link) { return link.closed; });
        }
        std::printf("bytes_to_client=%llu\nbytes_to_server=%llu\ncuts=%d\n", toClient_, toServer_, cuts_);
    }

private:
    // There is one pace per direction, shared by every link: all downloads compete for downFreeAt_
    // and all uploads for upFreeAt_, each holding the time the link may send again.
    double& linkFreeAt(const Direction& d, const Link& link) { return &d == &link.down ? downFreeAt_ : upFreeAt_; }

    void accept()
    {
        // Accepts until accept4 fails, which happens once no connection is pending; a client whose
        // server connection fails is closed while the others go on.
        for (;;) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
                return;
            const int on = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Link link;
            link.client = client;
            try {
                link.server = connectToTarget(options_);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "bench_slow_link: %s\n", error.what());
                close(client);
                continue;
            }
            link.up.from = link.down.to = link.client;
            link.up.to = link.down.from = link.server;
            links_.push_back(std::move(link));
        }
    }

    void closeLink(Link& link)
    {
        // Closing twice does no harm here, since a cut closes every link and pump can reach an
        // already closed one.
        if (link.closed)
            return;
        close(link.client);
        close(link.server);
        link.closed = true;
    }

    void pump(Link& link, Direction& d, bool toClient)
    {
        if (link.closed)
            return;
        // In: what the sender has written, stamped with when it may arrive.
        while (!d.ended && d.queued < queueCap(options_)) {
            // Each read gets a fresh 64 KiB buffer stamped with its arrival time; the cap is
            // checked before the read, so 240000 queued bytes against 250000 may grow to 305536.
            Chunk chunk{now() + options_.oneWaySeconds, std::vector<char>(64 << 10)};
            const ssize_t n = read(d.from, chunk.bytes.data(), chunk.bytes.size());
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                break;
            // A return of 0 (the peer closed) and any error other than EAGAIN or EINTR both end
            // this direction.
            if (n <= 0) {
                d.ended = true;
                break;
            }
            chunk.bytes.resize(std::size_t(n));
            d.queued += chunk.bytes.size();
            d.queue.push_back(std::move(chunk));
        }
        // Out: at the link's pace, once the delay has passed.
        double& freeAt = linkFreeAt(d, link);
        while (!d.queue.empty()) {
            Chunk& head = d.queue.front();
            const double t = now();
            if (head.due > t || freeAt > t)
                break;
            // Sends of at most 16 KiB keep the pace fine-grained: at 12.5e6 B/s, 16384 bytes move
            // freeAt by about 1.3 ms.
            const std::size_t size = std::min<std::size_t>(head.bytes.size() - head.sent, 16 << 10);
            const ssize_t n = send(d.to, head.bytes.data() + head.sent, size, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                break;
            if (n < 0) {
                closeLink(link);
                return;
            }
            // A wake-up that comes late (a busy machine) may catch up by up
            // to kBurstSeconds of the link's time, as a shaper's burst would.
            freeAt = std::max(freeAt, t - kBurstSeconds) + double(n) / options_.bytesPerSecond;
            head.sent += std::size_t(n);
            d.queued -= std::size_t(n);
            (toClient ? toClient_ : toServer_) += std::size_t(n);
            if (head.sent == head.bytes.size())
                d.queue.pop_front();
            // The cut fires at most once per process, when the total sent to clients over all
            // connections first reaches cutAt; every open link closes, and later connections pass
            // untouched.
            if (toClient && options_.cutAt && cuts_ == 0 && toClient_ >= options_.cutAt) {
                ++cuts_;
                for (Link& each : links_)
                    closeLink(each);
                return;
            }
        }
        // Once the sender has closed and its queue has been delivered, both sockets close, and any
        // bytes the other direction still holds go with them.
        if (d.ended && d.queue.empty())
            closeLink(link);
    }

    Options options_;
    int listener_ = -1;
    std::list<Link> links_;
    double downFreeAt_ = 0;
    double upFreeAt_ = 0;
    unsigned long long toClient_ = 0;
    unsigned long long toServer_ = 0;
    int cuts_ = 0;
};

Options parse(int argc, char** argv)
{
    Options options;
    std::string target;
    // Any argument that is not an option becomes the target, and the last such argument wins;
    // value() moves i past the value it consumes.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            return std::string(argv[++i]);
        };
        if (arg == "--port")
            options.port = std::stoi(value());
        else if (arg == "--mbit")
            options.bytesPerSecond = std::stod(value()) * 1e6 / 8;
        else if (arg == "--rtt-ms")
            options.oneWaySeconds = std::stod(value()) / 2000.0;
        else if (arg == "--cut-at")
            options.cutAt = std::stoull(value());
        else
            target = arg;
    }
    // The target is split at its last colon, so the host part may contain colons; a colon at 0
    // means there is no host.
    const auto colon = target.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw std::runtime_error("usage: bench_slow_link [--port N] [--mbit 100] [--rtt-ms 20] [--cut-at BYTES] HOST:PORT");
    options.targetHost = target.substr(0, colon);
    options.targetPort = target.substr(colon + 1);
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        Proxy proxy(parse(argc, argv));
        // Zero-initialised, so there are no flags and no SA_RESTART; the lambda captures nothing,
        // so it converts to a plain handler pointer.
        struct sigaction stop {};
        stop.sa_handler = [](int) { stopRequested = 1; };
        sigaction(SIGINT, &stop, nullptr);
        sigaction(SIGTERM, &stop, nullptr);
        // The port is printed and flushed before run starts, so a script reading a pipe learns it
        // before connecting.
        std::printf("port=%d\n", proxy.listen());
        std::fflush(stdout);
        proxy.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_slow_link: %s\n", error.what());
        return 1;
    }
    return 0;
}
