#include "webview/DisplayScale.h"

#include <gtest/gtest.h>

TEST (DisplayScale, WholeNumbersGoToGtkAndTheRestToZoom)
{
    struct Case
    {
        double scale;
        int gdkScale;
        double zoom;
    };

    for (const auto& c : { Case { 1.0, 1, 1.0 }, Case { 1.5, 1, 1.5 }, Case { 2.0, 2, 1.0 }, Case { 1.9999, 2, 0.99995 },
                           Case { 2.5, 2, 1.25 }, Case { 0.75, 1, 0.75 }, Case { 0.0, 1, 1.0 }, Case { -3.0, 1, 1.0 } })
    {
        const auto split = splitDisplayScale (c.scale);
        EXPECT_EQ (split.gdkScale, c.gdkScale) << c.scale;
        EXPECT_NEAR (split.zoom, c.zoom, 1.0e-9) << c.scale;
    }
}

TEST (DisplayScale, ZoomMakesUpForAHelperStartedAtAnotherScale)
{
    EXPECT_DOUBLE_EQ (zoomFor (1.0, 2), 0.5);
    EXPECT_DOUBLE_EQ (zoomFor (3.0, 2), 1.5);
    EXPECT_DOUBLE_EQ (zoomFor (1.5, 0), 1.5);
}
