#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace
{
constexpr int pollTickMs = 50;

// Waits up to the timeout for the socket to be readable (or closed by its peer).
bool readable (int socket, int timeoutMs)
{
    pollfd p { socket, POLLIN, 0 };
    return ::poll (&p, 1, timeoutMs) > 0;
}

bool sendAll (int socket, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size())
    {
        const auto n = ::send (socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t) n;
    }
    return true;
}

LoopbackHttpServer::Request parseRequest (const std::string& text)
{
    LoopbackHttpServer::Request r;
    const auto lineEnd = text.find ("\r\n");
    const auto requestLine = text.substr (0, lineEnd);
    const auto firstSpace = requestLine.find (' ');
    const auto secondSpace = requestLine.find (' ', firstSpace + 1);
    r.method = requestLine.substr (0, firstSpace);
    r.path = requestLine.substr (firstSpace + 1, secondSpace - firstSpace - 1);
    r.headers = lineEnd == std::string::npos ? std::string() : text.substr (lineEnd + 2);
    return r;
}

/** The Content-Length header's value (any case), 0 without one. */
size_t contentLength (const std::string& headers)
{
    for (size_t start = 0; start < headers.size();)
    {
        const auto end = headers.find ("\r\n", start);
        const auto line = headers.substr (start, end - start);
        const std::string name = "content-length:";
        if (line.size() > name.size() && std::equal (name.begin(), name.end(), line.begin(),
                                                     [] (char a, char b) { return a == std::tolower ((unsigned char) b); }))
            return (size_t) std::strtoull (line.c_str() + name.size(), nullptr, 10);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return 0;
}

std::string statusLine (int status)
{
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 500 ? "Internal Server Error" : "Status";
    return "HTTP/1.1 " + std::to_string (status) + " " + reason + "\r\n";
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer (Handler h) : handler (std::move (h))
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof (address);
    if (listener < 0 || ::bind (listener, (sockaddr*) &address, sizeof (address)) != 0 || ::listen (listener, 16) != 0
        || ::getsockname (listener, (sockaddr*) &address, &length) != 0)
        return;
    listenPort = ntohs (address.sin_port);
    acceptor = std::thread ([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();
    for (auto& t : connections)
        t.join();
    if (listener >= 0)
        ::close (listener);
}

std::string LoopbackHttpServer::url (const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string (listenPort) + path;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    const std::lock_guard lock (mutex);
    return received;
}

void LoopbackHttpServer::acceptLoop()
{
    while (! stopping)
    {
        if (! readable (listener, pollTickMs))
            continue;
        const int socket = ::accept (listener, nullptr, nullptr);
        if (socket < 0)
            continue;
        const std::lock_guard lock (mutex);
        connections.emplace_back ([this, socket] {
            serve (socket);
            ::close (socket);
            ++finished;
        });
    }
}

bool LoopbackHttpServer::receiveSome (int socket, std::string& into)
{
    char buffer[4096];
    while (! stopping)
    {
        if (! readable (socket, pollTickMs))
            continue;
        const auto n = ::recv (socket, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return false;
        into.append (buffer, (size_t) n);
        return true;
    }
    return false;
}

void LoopbackHttpServer::serve (int socket)
{
    std::string text;
    while (text.find ("\r\n\r\n") == std::string::npos)
        if (! receiveSome (socket, text))
            return;
    const auto headerEnd = text.find ("\r\n\r\n");
    auto request = parseRequest (text.substr (0, headerEnd + 2));
    const auto wanted = contentLength (request.headers);
    request.body = text.substr (headerEnd + 4);
    while (request.body.size() < wanted)
        if (! receiveSome (socket, request.body))
            return;
    {
        const std::lock_guard lock (mutex);
        received.push_back (request);
    }
    const auto response = handler (request);

    char buffer[4096];
    if (response.neverAnswer)
    {
        // Until the client gives up (its end closes) or the test ends.
        while (! stopping)
            if (readable (socket, pollTickMs) && ::recv (socket, buffer, sizeof (buffer), 0) <= 0)
                return;
        return;
    }
    for (auto waited = 0; waited < response.delayMs && ! stopping; waited += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    while (response.holdUntil != nullptr && ! response.holdUntil->load() && ! stopping)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    sendAll (socket, statusLine (response.status) + "Content-Type: application/json\r\nContent-Length: "
                         + std::to_string (response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body);
}
