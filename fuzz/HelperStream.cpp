#include "HelperStream.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstring>

namespace
{
bool sameMessage (const HelperMessage& a, const HelperMessage& b)
{
    return a.type == b.type && a.fields == b.fields;
}
} // namespace

std::vector<HelperMessage> decodeHelperStream (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    std::vector<HelperMessage> messages;

    HelperMessageDecoder whole;
    whole.append (bytes, size);
    for (HelperMessage m; whole.next (m);)
        messages.push_back (std::move (m));

    // As a socket delivers it: pieces of varying size, each drained before the next arrives.
    HelperMessageDecoder pieces;
    std::size_t matched = 0;
    for (std::size_t at = 0, piece = 1; at < size; at += piece, piece = piece % 13 + 1)
    {
        pieces.append (bytes + at, std::min (piece, size - at));
        for (HelperMessage m; pieces.next (m); ++matched)
            fuzzRequire (matched < messages.size() && sameMessage (m, messages[matched]),
                         "the stream in pieces decodes differently from the stream at once");
    }
    fuzzRequire (matched == messages.size(), "the stream in pieces gives fewer messages");
    fuzzRequire (pieces.failed() == whole.failed(), "the stream in pieces fails differently");

    std::size_t consumed = 0;
    for (const auto& m : messages)
    {
        const auto frame = encodeHelperMessage (m);
        fuzzRequire (consumed + frame.size() <= size && std::memcmp (frame.data(), bytes + consumed, frame.size()) == 0,
                     "a decoded message does not encode back to its frame");
        consumed += frame.size();
    }
    return messages;
}
