#include "webview/WireFormat.h"

#include <gtest/gtest.h>

namespace
{
std::vector<HelperMessage> decodeInPieces (const std::string& bytes, std::size_t piece)
{
    HelperMessageDecoder decoder;
    std::vector<HelperMessage> out;

    for (std::size_t at = 0; at < bytes.size(); at += piece)
    {
        decoder.append (bytes.data() + at, std::min (piece, bytes.size() - at));
        HelperMessage m;
        while (decoder.next (m))
            out.push_back (m);
    }

    EXPECT_FALSE (decoder.failed());
    return out;
}
} // namespace

TEST (WireFormat, MessagesSurviveAnySplitOfTheStream)
{
    const std::string binary ("\0\x01\xff zero and high bytes", 23);
    const auto a = makeHelperMessage (HelperMessageType::evaluate, 17, "script();");
    const auto b = makeHelperMessage (HelperMessageType::resourceReply, 3, 200, "image/png", binary);
    const auto c = makeHelperMessage (HelperMessageType::quit);
    const auto stream = encodeHelperMessage (a) + encodeHelperMessage (b) + encodeHelperMessage (c);

    for (const std::size_t piece : { (std::size_t) 1, (std::size_t) 3, (std::size_t) 7, stream.size() })
    {
        const auto got = decodeInPieces (stream, piece);
        ASSERT_EQ (got.size(), 3u) << "piece " << piece;
        EXPECT_EQ (got[0].type, HelperMessageType::evaluate);
        EXPECT_EQ (got[0].integer (0), 17);
        EXPECT_EQ (got[0].field (1), "script();");
        EXPECT_EQ (got[1].field (3), binary);
        EXPECT_EQ (got[1].field (2), "image/png");
        EXPECT_EQ (got[2].type, HelperMessageType::quit);
        EXPECT_TRUE (got[2].fields.empty());
    }
}

TEST (WireFormat, FieldsReadAsNumbersWithFallbacks)
{
    const auto m = makeHelperMessage (HelperMessageType::setZoom, 1.25, "12x", -4);
    EXPECT_DOUBLE_EQ (m.number (0), 1.25);
    EXPECT_EQ (m.integer (1, 99), 99) << "trailing junk is not a number";
    EXPECT_EQ (m.integer (2), -4);
    EXPECT_EQ (m.integer (5, 7), 7) << "a missing field takes the fallback";
    EXPECT_EQ (m.field (5), "");
}

TEST (WireFormat, MalformedFramesStopTheDecoder)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };

    auto frame = encodeHelperMessage (makeHelperMessage (HelperMessageType::loadUrl, "sonalto://app/"));
    auto unknownType = frame;
    unknownType[4] = (char) 200;
    auto fieldTooLong = frame;
    fieldTooLong[9] = (char) 0x7f; // first field length beyond the payload
    auto hugeCount = frame;
    hugeCount[5] = hugeCount[6] = hugeCount[7] = hugeCount[8] = (char) 0xff;
    const std::string oversize ("\xff\xff\xff\x7f", 4);

    for (const auto& c : { Case { "unknown type", unknownType }, Case { "field too long", fieldTooLong },
                           Case { "huge field count", hugeCount }, Case { "oversize frame", oversize } })
    {
        HelperMessageDecoder decoder;
        decoder.append (c.bytes.data(), c.bytes.size());
        HelperMessage m;
        EXPECT_FALSE (decoder.next (m)) << c.name;
        EXPECT_TRUE (decoder.failed()) << c.name;

        decoder.append (frame.data(), frame.size());
        EXPECT_FALSE (decoder.next (m)) << c.name << ": a failed decoder yields nothing more";
    }
}

TEST (WireFormat, IncompleteFrameWaitsForTheRest)
{
    const auto frame = encodeHelperMessage (makeHelperMessage (HelperMessageType::dragEnter, 1, "/a b/c.wav"));
    HelperMessageDecoder decoder;
    decoder.append (frame.data(), frame.size() - 1);
    HelperMessage m;
    EXPECT_FALSE (decoder.next (m));
    EXPECT_FALSE (decoder.failed());
    decoder.append (frame.data() + frame.size() - 1, 1);
    ASSERT_TRUE (decoder.next (m));
    EXPECT_EQ (m.field (1), "/a b/c.wav");
}

// Both sides write and read a message by its fields' names: what one side sets under a name the
// other reads under the same name after the frame's round trip, whatever order the fields are
// written in, with the fields not written reading empty.
TEST (WireFormat, FieldsAreWrittenAndReadByName)
{
    auto overlay = HelperMessage::of (HelperMessageType::showOverlay);
    overlay.set (ShowOverlayField::pixels, std::string ("\x01\x02", 2))
        .set (ShowOverlayField::overlayId, 7)
        .set (ShowOverlayField::height, 40)
        .set (ShowOverlayField::takesClicks, true)
        .set (ShowOverlayField::imageWidth, 120);
    auto reply = HelperMessage::of (HelperMessageType::resourceReply);
    reply.set (ResourceReplyField::requestId, "12").set (ResourceReplyField::status, 404).set (ResourceReplyField::body, "Not Found");
    auto zoom = HelperMessage::of (HelperMessageType::setZoom);
    zoom.set (SetZoomField::zoom, 1.5);

    HelperMessageDecoder decoder;
    const auto stream = encodeHelperMessage (overlay) + encodeHelperMessage (reply) + encodeHelperMessage (zoom);
    decoder.append (stream.data(), stream.size());
    HelperMessage got;

    ASSERT_TRUE (decoder.next (got));
    EXPECT_EQ (got.type, HelperMessageType::showOverlay);
    EXPECT_EQ (got.fields.size(), 9u);
    EXPECT_EQ (got.integer (ShowOverlayField::overlayId), 7);
    EXPECT_EQ (got.integer (ShowOverlayField::x, -1), -1) << "a field never written reads as missing";
    EXPECT_EQ (got.integer (ShowOverlayField::height), 40);
    EXPECT_EQ (got.field (ShowOverlayField::takesClicks), "1");
    EXPECT_EQ (got.integer (ShowOverlayField::imageWidth), 120);
    EXPECT_EQ (got.take (ShowOverlayField::pixels), std::string ("\x01\x02", 2));
    EXPECT_EQ (got.field (ShowOverlayField::pixels), "");

    ASSERT_TRUE (decoder.next (got));
    EXPECT_EQ (got.integer (ResourceReplyField::requestId), 12);
    EXPECT_EQ (got.integer (ResourceReplyField::status), 404);
    EXPECT_EQ (got.field (ResourceReplyField::mimeType), "");
    EXPECT_EQ (got.field (ResourceReplyField::body), "Not Found");
    EXPECT_EQ (got.take (ResourceReplyField::body), "Not Found");

    ASSERT_TRUE (decoder.next (got));
    EXPECT_DOUBLE_EQ (got.number (SetZoomField::zoom), 1.5);
    EXPECT_FALSE (decoder.next (got));
}
