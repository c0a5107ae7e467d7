#pragma once

// The framing that the host and the sonalto-webview helper speak over their socket.
// Plain C++ (no JUCE, no GTK): both sides compile this file.
//
// A frame is a 4-byte little-endian payload length followed by the payload: one byte of message
// type, a 4-byte field count, then each field as a 4-byte length and its bytes. Fields are byte
// strings; numbers travel as decimal text. Frames longer than maxPayloadBytes are refused, so a
// broken peer cannot make the other side allocate without bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class HelperMessageType : std::uint8_t
{
    // host -> helper
    configure = 1,      // scheme, root, dataFolder ("" = nothing kept), background "#rrggbbaa",
                        // developerTools "0"/"1", zoom, then per page script: world ("" = the
                        // page's own), source; all run at document start, in this order
    loadUrl,            // url
    evaluate,           // id ("0" = no answer wanted), script
    resourceReply,      // request id, HTTP status, MIME type, body
    setZoom,            // zoom factor of the page
    setBackground,      // "#rrggbbaa"
    showOverlay,        // overlay id, x, y, width, height (device pixels), takes clicks "0"/"1",
                        // image width, image height, premultiplied ARGB32 pixels, row by row
    hideOverlay,        // overlay id
    dragAnswer,         // drag id, accept "0"/"1"
    quit,

    // helper -> host
    ready = 64,         // X11 window id of the plug, GDK scale of the helper
    pageCommitted,      // page id, uri
    pageLoaded,         // page id, uri
    pageFailed,         // page id, uri, error text
    pageMessage,        // page id, uri, message text
    evaluateResult,     // id, status ("ok", "exception", "unsupported"), text
    resourceRequest,    // request id, uri
    externalLink,       // uri
    navigationRefused,  // uri
    dragEnter,          // drag id, paths...
    dragLeave,          // drag id
    drop                // drag id, paths...
};

/** Names both sides must agree on. */
namespace HelperProtocol
{
/** The isolated script world that alone can post to the helper (page scripts cannot reach it). */
inline constexpr const char* bridgeWorld = "sonalto-bridge";
/** The script message handler registered in that world. */
inline constexpr const char* messageHandler = "sonaltoHost";
} // namespace HelperProtocol

/** The fields of each message by name, in their order on the wire. Both sides read and write
    fields only through these names, so a field added to a message moves every later one on
    both sides at once. */
enum class ConfigureField : std::size_t { scheme, root, dataFolder, background, developerTools, zoom, firstScript };
enum class LoadUrlField : std::size_t { url };
enum class EvaluateField : std::size_t { id, script };
enum class ResourceReplyField : std::size_t { requestId, status, mimeType, body };
enum class SetZoomField : std::size_t { zoom };
enum class SetBackgroundField : std::size_t { colour };
enum class ShowOverlayField : std::size_t { overlayId, x, y, width, height, takesClicks, imageWidth, imageHeight, pixels };
enum class HideOverlayField : std::size_t { overlayId };
enum class DragAnswerField : std::size_t { dragId, accept };
enum class ReadyField : std::size_t { plugWindow, gdkScale };
/** pageCommitted and pageLoaded (pageId, uri), pageFailed (text: the error), pageMessage. */
enum class PageField : std::size_t { pageId, uri, text };
enum class EvaluateResultField : std::size_t { id, status, text };
enum class ResourceRequestField : std::size_t { requestId, uri };
/** externalLink and navigationRefused. */
enum class LinkField : std::size_t { uri };
/** dragEnter and drop carry the paths from firstPath on; dragLeave only the drag id. */
enum class DragField : std::size_t { dragId, firstPath };

namespace helper_message_detail
{
template <typename Field>
concept WireField = std::is_enum_v<Field> && std::is_same_v<std::underlying_type_t<Field>, std::size_t>;
} // namespace helper_message_detail

struct HelperMessage
{
    HelperMessageType type {};
    std::vector<std::string> fields;

    /** An empty message of a type, to be written field by field with set(). */
    static HelperMessage of (HelperMessageType t)
    {
        HelperMessage m;
        m.type = t;
        return m;
    }

    /** Field i, or an empty string when the message has fewer fields. */
    const std::string& field (std::size_t i) const;

    /** Field i read as a decimal integer; fallback when missing or not a number. */
    std::int64_t integer (std::size_t i, std::int64_t fallback = 0) const;

    /** Field i read as a decimal number; fallback when missing or not a number. */
    double number (std::size_t i, double fallback = 0.0) const;

    /** The same, by the field's name. */
    template <helper_message_detail::WireField Field>
    const std::string& field (Field f) const { return field (static_cast<std::size_t> (f)); }
    template <helper_message_detail::WireField Field>
    std::int64_t integer (Field f, std::int64_t fallback = 0) const { return integer (static_cast<std::size_t> (f), fallback); }
    template <helper_message_detail::WireField Field>
    double number (Field f, double fallback = 0.0) const { return number (static_cast<std::size_t> (f), fallback); }

    /** Moves a (large) field out, leaving it empty; empty when the message has fewer fields. */
    template <helper_message_detail::WireField Field>
    std::string take (Field f)
    {
        const auto i = static_cast<std::size_t> (f);
        return i < fields.size() ? std::move (fields[i]) : std::string();
    }

    /** Writes a field by its name (strings, integers, booleans as "0"/"1", numbers), making room
        for it; returns the message, so that a message is written as a chain of set() calls. */
    template <helper_message_detail::WireField Field, typename Value>
    HelperMessage& set (Field f, Value&& value);
};

inline constexpr std::size_t maxPayloadBytes = 512u * 1024u * 1024u;

/** The whole frame for one message, length prefix included. */
std::string encodeHelperMessage (const HelperMessage&);

/** Builds a message from fields in wire order, for tests of the framing; the protocol's own
    messages are written by field name with HelperMessage::set(). */
template <typename... Fields>
HelperMessage makeHelperMessage (HelperMessageType type, Fields&&... fields);

/**
    Cuts a byte stream into messages. Feed it whatever arrived; take messages out with next().
    Once it has seen a malformed frame it stays failed and yields nothing more.
*/
class HelperMessageDecoder
{
public:
    void append (const char* data, std::size_t size);

    /** Moves the next complete message into out; false when none is complete (or failed). */
    bool next (HelperMessage& out);

    bool failed() const noexcept { return broken; }

private:
    bool decodePayload (std::string_view payload, HelperMessage& out);

    std::string buffer;
    std::size_t readPosition = 0;
    bool broken = false;
};

//==============================================================================
namespace helper_message_detail
{
inline std::string toField (std::string s) { return s; }
inline std::string toField (std::string_view s) { return std::string (s); }
inline std::string toField (const char* s) { return s != nullptr ? std::string (s) : std::string(); }
inline std::string toField (bool b) { return b ? "1" : "0"; }
inline std::string toField (int v) { return std::to_string (v); }
inline std::string toField (long v) { return std::to_string (v); }
inline std::string toField (long long v) { return std::to_string (v); }
inline std::string toField (unsigned v) { return std::to_string (v); }
inline std::string toField (unsigned long v) { return std::to_string (v); }
inline std::string toField (unsigned long long v) { return std::to_string (v); }
std::string toField (double v);
} // namespace helper_message_detail

template <helper_message_detail::WireField Field, typename Value>
HelperMessage& HelperMessage::set (Field f, Value&& value)
{
    const auto i = static_cast<std::size_t> (f);
    if (fields.size() <= i)
        fields.resize (i + 1);
    fields[i] = helper_message_detail::toField (std::forward<Value> (value));
    return *this;
}

template <typename... Fields>
HelperMessage makeHelperMessage (HelperMessageType type, Fields&&... fields)
{
    HelperMessage m;
    m.type = type;
    m.fields.reserve (sizeof... (fields));
    (m.fields.push_back (helper_message_detail::toField (std::forward<Fields> (fields))), ...);
    return m;
}
