#pragma once

// A small HTTP server on 127.0.0.1 for the update tests and the desktop benchmark's page probe:
// each connection gets one answer from a handler the caller gives, possibly late or never.
// Nothing leaves the machine.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method, path, headers; // headers: the raw header lines, each ending in CR LF
        std::string body;                  // as many bytes as Content-Length announced
    };

    struct Response
    {
        int status = 200;
        std::string body;
        int delayMs = 0;         // wait this long before answering
        bool neverAnswer = false; // hold the connection open without a byte until the client leaves
        const std::atomic<bool>* holdUntil = nullptr; // answer only once this is true
    };

    using Handler = std::function<Response (const Request&)>;

    /** Listens on a free port of 127.0.0.1; check port() > 0. */
    explicit LoopbackHttpServer (Handler);
    ~LoopbackHttpServer();

    int port() const noexcept { return listenPort; }
    std::string url (const std::string& path) const;

    std::vector<Request> requests() const;
    /** Connections whose handling ended (answered, or left by the client). */
    int finishedConnections() const noexcept { return finished.load(); }

private:
    void acceptLoop();
    void serve (int socket);
    /** Appends what the peer sent next; false when it closed or the server stops. */
    bool receiveSome (int socket, std::string& into);

    Handler handler;
    int listener = -1;
    int listenPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> finished { 0 };
    mutable std::mutex mutex;
    std::vector<Request> received;
    std::vector<std::thread> connections;
    std::thread acceptor;
};
