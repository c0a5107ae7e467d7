#pragma once

#include "webview/WireFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    Decodes bytes as one side of the helper's connection receives them, and checks the decoder
    on the way: the stream cut into small pieces gives the same messages as the stream at once,
    and the messages encoded again give back the bytes they came from.
*/
std::vector<HelperMessage> decodeHelperStream (const std::uint8_t* data, std::size_t size);
